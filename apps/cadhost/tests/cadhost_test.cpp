// The cadhost program: opening, saving and plotting the sample, and refusing bad input without
// writing anything.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "cadhost" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}
int run(const std::string& args, std::string* out = nullptr) {
    auto r = platform::run_command(std::string(SUITE_BINARY_DIR) + "/bin/cadhost " + args + " 2>&1");
    if (out) *out = r.output;
    return r.status;
}
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Cadhost, OpensSavesAndPlotsTheSample) {
    auto dir = temp_dir("sample");
    std::string sample = std::string(SUITE_SOURCE_DIR) + "/samples/site.dxf";
    std::string out;
    ASSERT_EQ(run(q(sample) + " --out " + q(dir / "out.dxf") + " --plain " + q(dir / "plain.dxf") + " --plot " +
                  q(dir / "site.png"), &out), 0) << out;
    EXPECT_GT(fs::file_size(dir / "out.dxf"), 10000u);
    EXPECT_GT(fs::file_size(dir / "site.png"), 10000u);
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0) {
        std::string script = std::string(SUITE_SOURCE_DIR) + "/platform/host/tests/data/audit_dxf.py";
        EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " " + q(dir / "out.dxf") + " >/dev/null").c_str()), 0);
    }
}

TEST(Cadhost, BadInputWritesNothing) {
    auto dir = temp_dir("bad");
    {
        std::ofstream f(dir / "broken.dxf");
        f << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot-a-number\n";
    }
    struct Case { const char* name; std::string args; const char* message; };
    const Case cases[] = {
        {"damaged drawing", q(dir / "broken.dxf") + " --out " + q(dir / "out.dxf") + " --plot " + q(dir / "p.png"),
         "broken.dxf:7: section ENTITIES is not closed by ENDSEC"},
        {"missing drawing", q(dir / "none.dxf") + " --out " + q(dir / "out.dxf"), "cannot open"},
        {"option without value", "--out", "usage"},
        {"unknown option", "--frobnicate", "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_NE(run(c.args, &out), 0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir / "out.dxf"));
        EXPECT_FALSE(fs::exists(dir / "p.png"));
    }
}

}  // namespace

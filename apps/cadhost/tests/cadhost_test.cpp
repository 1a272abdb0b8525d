// The cadhost program: opening, saving and plotting the sample, and refusing bad input without
// writing anything.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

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

/// cadhost run after `shell` (limits) in the same shell.
int run_in_shell(const std::string& shell, const std::string& args, std::string* out) {
    auto r = platform::run_command(shell + std::string(SUITE_BINARY_DIR) + "/bin/cadhost " + args + " 2>&1");
    if (out) *out = r.output;
    return r.status;
}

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


std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

/// The names in `dir` and its subfolders, sorted.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(e.path().lexically_relative(dir).string());
    return out;
}

// A private drawing saved over, with --out and with SAVEAS to the name it was opened under, and the
// same drawing reached through a symbolic link: the file keeps its mode 0600 and the link stays a
// link to it, the drawing behind it replaced; no temporary file is left beside either.
TEST(Cadhost, SavingOverADrawingKeepsItsModeAndItsLink) {
    auto dir = temp_dir("keep-mode");
    fs::create_directories(dir / "store");
    const fs::path real = dir / "store" / "site.dxf";
    fs::copy_file(std::string(SUITE_SOURCE_DIR) + "/samples/site.dxf", real);
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("store/site.dxf", dir / "link.dxf");
    const std::string original = slurp(real);
    {
        std::ofstream(dir / "saveas.scr") << "LINE\n0,0\n10,0\n\nSAVEAS\nlink.dxf\n";
        std::ofstream(dir / "saveas-real.scr") << "LINE\n0,0\n0,10\n\nSAVEAS\nstore/site.dxf\n";
    }
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"--out over the file", "store/site.dxf --out store/site.dxf"},
        {"--out through the link", "link.dxf --out link.dxf"},
        {"SAVEAS through the link", "link.dxf --script saveas.scr"},
        {"SAVEAS to the same name", "store/site.dxf --script saveas-real.scr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_EQ(platform::run_command("cd " + q(dir) + " && " + std::string(SUITE_BINARY_DIR) + "/bin/cadhost " +
                                        c.args + " 2>&1").status, 0);
        EXPECT_TRUE(fs::is_symlink(dir / "link.dxf"));
        EXPECT_EQ(fs::read_symlink(dir / "link.dxf"), fs::path("store/site.dxf"));
        EXPECT_EQ(mode_of(real), 0600u);
        EXPECT_NE(slurp(real), original);
        EXPECT_NE(slurp(real).find("AC1024"), std::string::npos);   // written by cadhost
        EXPECT_EQ(names_in(dir), (std::set<std::string>{"link.dxf", "saveas-real.scr", "saveas.scr", "store",
                                                          "store/site.dxf"}));
    }
}

// Past the file-size limit cadhost is not ended by the signal: each write fails naming its file,
// the run fails, the files there before are as they were and no temporary file is left.
TEST(Cadhost, TheFileSizeLimitFailsTheRunAndLeavesNoTemporaryFile) {
    auto dir = temp_dir("size-limit");
    const std::string sample = std::string(SUITE_SOURCE_DIR) + "/samples/site.dxf";
    const std::string old = "the user's earlier result";
    for (const char* name : {"out.dxf", "plain.dxf", "site.png"}) std::ofstream(dir / name) << old;
    std::string out;
    const int status = run_in_shell("ulimit -f 4 && ", q(sample) + " --out " + q(dir / "out.dxf") + " --plain " +
                                                           q(dir / "plain.dxf") + " --plot " + q(dir / "site.png"),
                                    &out);
    EXPECT_EQ(status, 1) << out;
    struct Written {
        const char* name;
        const char* why;
    };
    for (const Written& w : {Written{"out.dxf", ": write failed: File too large"},
                             Written{"plain.dxf", ": write failed: File too large"},
                             Written{"site.png", ": cannot write the plot"}}) {
        SCOPED_TRACE(w.name);
        EXPECT_NE(out.find((dir / w.name).string() + w.why), std::string::npos) << out;
        EXPECT_EQ(slurp(dir / w.name), old);
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"out.dxf", "plain.dxf", "site.png"}));
}

// Cairo's PDF and SVG surfaces write the whole plot at the end and did not pass a failed write on:
// past the file-size limit each plot fails naming its file, the old plot keeps every byte and no
// temporary file is left.
TEST(Cadhost, APlotPastTheFileSizeLimitFailsAndKeepsTheOldPlot) {
    auto dir = temp_dir("plot-size-limit");
    const std::string sample = std::string(SUITE_SOURCE_DIR) + "/samples/site.dxf";
    for (const char* name : {"site.pdf", "site.svg"}) {
        SCOPED_TRACE(name);
        const std::string old = std::string("%PDF-1.5 the user's earlier plot of ") + name;
        std::ofstream(dir / name) << old;
        std::string out;
        EXPECT_EQ(run_in_shell("ulimit -f 10 && ", q(sample) + " --plot " + q(dir / name), &out), 1) << out;
        EXPECT_NE(out.find((dir / name).string() + ": cannot write the plot: File too large"), std::string::npos) << out;
        EXPECT_EQ(out.find("Plotted"), std::string::npos) << out;
        EXPECT_EQ(slurp(dir / name), old);
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"site.pdf", "site.svg"}));
    // Without the limit the same plot is a whole PDF.
    std::string out;
    ASSERT_EQ(run(q(sample) + " --plot " + q(dir / "site.pdf"), &out), 0) << out;
    const std::string pdf = slurp(dir / "site.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_GT(pdf.size(), 10u * 1024);
}

// A drawing named by a link to /dev/zero or a FIFO is refused at once (not read without end or
// waited on), with a message naming it; nothing is written. (timeout ends a run that would hang.)
TEST(Cadhost, ADrawingThatIsNoRegularFileIsRefused) {
    auto dir = temp_dir("not-regular");
    fs::create_symlink("/dev/zero", dir / "zero.dxf");
    ASSERT_EQ(::mkfifo((dir / "fifo.dxf").c_str(), 0600), 0);
    struct Case { const char* name; const char* why; };
    for (const Case& c : {Case{"zero.dxf", ": cannot open: it is a device"}, Case{"fifo.dxf", ": cannot open: it is a FIFO"}}) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(run_in_shell("timeout 60 ", q(dir / c.name) + " --out " + q(dir / "out.dxf"), &out), 1) << out;
        EXPECT_NE(out.find((dir / c.name).string() + c.why), std::string::npos) << out;
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"fifo.dxf", "zero.dxf"}));
}

}  // namespace

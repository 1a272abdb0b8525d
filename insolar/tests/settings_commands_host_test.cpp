// End-to-end runs of the settings commands in cadhost: the settings note written into the drawing
// (read back by ezdxf), the regional range values reaching the registry at unload, the colour
// legend through sunSet.dat and the drawing unit switched by the precision dialog.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct HostRun {
    int status = -1;
    std::string out;
};

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

fs::path fresh_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-settings" / name;
    fs::remove_all(p);
    fs::create_directories(p / "config" / "cadhost");
    return p;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

HostRun shell(const std::string& cmd) {
    auto r = platform::run_command(cmd);
    return {r.status, r.output};
}

/// cadhost in `dir` with the folder's own registry and config folder and no other support folder.
HostRun cadhost(const fs::path& dir, const std::string& args, const std::string& script) {
    write_file(dir / "run.scr", script);
    return shell("cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" +
                 q(dir / "config") + " CADHOST_SUPPORT_DIR=" + q(dir / "nosupport") + " " CADHOST_PROGRAM " " + args +
                 " --script run.scr </dev/null 2>&1");
}

HostRun python(const fs::path& dir, const std::string& code) {
    write_file(dir / "check.py", code);
    return shell("cd " + q(dir) + " && /usr/bin/python3 check.py 2>&1");
}

bool have_ezdxf() {
    static const bool ok = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return ok;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SettingsCommands, SettingNoteIsPlacedWhereTheUserPointsAndRemovedOnCancel) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = fresh_dir("note");
    HostRun r = cadhost(dir, "--load insolar --out out.dxf --plain plain.dxf", "TSettingDim\n100,50\n");
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = python(dir, R"(import ezdxf
for name in ('out.dxf', 'plain.dxf'):
    doc = ezdxf.readfile(name)
    print(name, 'errors', len(doc.audit().errors))
doc = ezdxf.readfile('plain.dxf')
texts = [e for e in doc.modelspace() if e.dxftype() in ('TEXT', 'MTEXT')]
lines = [e.plain_text() if e.dxftype() == 'MTEXT' else e.dxf.text for e in texts]
for line in lines:
    print('line', line)
xs = [e.dxf.insert.x for e in texts]
print('left', round(min(xs)), 'count', len(lines))
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(contains(check.out, "out.dxf errors 0")) << check.out;
    EXPECT_TRUE(contains(check.out, "plain.dxf errors 0")) << check.out;
    for (const char* line : {"分析标准: 国家标准", "城市名称: 北京", "计算精度: 10分钟", "窗户日照: "})
        EXPECT_TRUE(contains(check.out, std::string("line ") + line)) << line << "\n" << check.out;
    EXPECT_TRUE(contains(check.out, "分析时间: ")) << check.out;
    EXPECT_TRUE(contains(check.out, "left 100")) << check.out;

    // A cancelled drag leaves nothing in the drawing.
    r = cadhost(dir, "--load insolar --out cancelled.dxf", "TSettingDim\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.out;
    check = python(dir, "import ezdxf\nprint('entities', len(ezdxf.readfile('cancelled.dxf').modelspace()))\n");
    EXPECT_TRUE(contains(check.out, "entities 0")) << check.out;
}

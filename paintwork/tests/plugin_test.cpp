// End-to-end runs of cadhost with the paintwork plug-in: its commands and flags, the demand-load
// entries of the first table (none under the kernel's custom flag 8, none over a damaged registry
// file), its LISP functions after --load and APPLOAD, refused call lines, and unloading.
#include "platform/host_run.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

fs::path temp_dir(const std::string& name) { return fresh_dir("paintwork", name); }

constexpr const char* kCommandsKey = "[HKEY_CURRENT_USER\\Software\\cadhost\\Applications\\PAINTWORK\\Commands]";

/// The value names under the registry key `key` of a .reg text.
std::set<std::string> values_of(const std::string& reg, const std::string& key) {
    std::set<std::string> names;
    size_t at = reg.find(key + "\n");
    if (at == std::string::npos) return names;
    std::istringstream lines(reg.substr(at + key.size() + 1));
    for (std::string line; std::getline(lines, line) && !line.empty() && line[0] != '[';)
        if (line[0] == '"') names.insert(line.substr(1, line.find('"', 1) - 1));
    return names;
}

}  // namespace

TEST(PaintworkPlugin, RegistersElevenCommandsAndDemandLoadEntriesForTheFirstTable) {
    fs::path dir = temp_dir("list");
    HostRun r = cadhost(dir, "--load paintwork --list-commands", "");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::map<std::string, int> expected = {
        {"PAINTWORK", 2}, {"TMatMan", 0}, {"TMaterial", 0}, {"TMkBlk3d", 0}, {"TListMat", 0}, {"TImpMli", 0},
        {"TMatAtt", 0},   {"TImgMan", 0}, {"TImgGrey", 0},  {"THardGL", 0},  {"VSKMAT", 2},
    };
    EXPECT_EQ(commands_of(r.out, "PAINTWORK"), expected) << r.out;
    // The "C:" functions are commands too (the host lists them in its group "LISP").
    const std::map<std::string, int> lisp = {{"DragAttachMat", 0}, {"PickBlk", 0}, {"RESETMAT", 0}, {"ResetGroupName", 0}};
    EXPECT_EQ(commands_of(r.out, "LISP"), lisp) << r.out;

    const std::string reg = read_file(dir / "registry.reg");
    EXPECT_NE(reg.find("libpaintwork.so\""), std::string::npos) << reg;
    EXPECT_EQ(values_of(reg, kCommandsKey), (std::set<std::string>{"PAINTWORK", "TMatMan", "TMaterial", "TMkBlk3d"}))
        << reg;

    // A new session without --load: typing a command of the first table loads the plug-in and runs
    // it (the group bar opens and posts its first refresh), and the script goes on.
    r = cadhost(dir, "", "TMkBlk3d\nLINE\n0,0\n1,1\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (C:ResetGroupName)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1,1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Unknown command"), std::string::npos) << r.out;
}

TEST(PaintworkPlugin, WritesNoEntriesUnderCustomFlag8OrIntoADamagedRegistry) {
    struct Case {
        const char* name;
        std::string registry;
        const char* message;   // what the run says, if anything
    } cases[] = {
        {"custom flag 8",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\nexcore]\n\"CustomFlag\"=dword:00000008\n",
         nullptr},
        {"damaged file", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\nexcore]\nthis is no value\n",
         "registry.reg, line 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The commands still run: the group bar opens and its posted refresh runs.
        for (const char* line : {"TMkBlk3d", "(C:ResetGroupName)"}) {
            SCOPED_TRACE(line);
            fs::path dir = temp_dir("no_entries");
            write_file(dir / "registry.reg", c.registry);
            HostRun r = cadhost(dir, "--load paintwork", std::string(line) + "\n");
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("Command: (C:ResetGroupName)"), std::string::npos) << r.out;
            if (c.message) {
                EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
            }
            EXPECT_EQ(read_file(dir / "registry.reg"), c.registry);   // not one byte written
        }
    }
}

TEST(PaintworkPlugin, LispFunctionsAreDefinedAfterLoadAndAfterAppload) {
    // Every one of the eleven answers by its name; those with "C:" are commands as well. None of
    // them returns a value, so nothing is printed for it; without its bar each does nothing (no
    // prompt, no message) and the script goes on.
    const char* const calls[] = {
        "(startupReset)",
        R"((TBlkInsMat "旧材质" "C:\\材质\\a.qzk"))",
        R"((TInsMat "" "b.qzk"))",
        R"((TDetachMat "墙"))",
        R"((TDetachBlkMat "组1"))",
        R"((TResetLayer "x"))",
        R"((IPickEnt "组1"))",
        "(C:ResetGroupName)",
        "(C:PickBlk)",
        "(C:RESETMAT)",
        "(C:DragAttachMat)",
        "RESETMAT",
        "ResetGroupName",
    };
    struct Case {
        const char* name;
        const char* args;
        std::string before;   // the lines before the call
    } cases[] = {
        {"--load", "--load paintwork", ""},
        {"APPLOAD with the drawing open", "", "APPLOAD\npaintwork\n"},
    };
    for (const Case& c : cases) {
        for (const char* call : calls) {
            SCOPED_TRACE(std::string(c.name) + ": " + call);
            fs::path dir = temp_dir("lisp");
            HostRun r = cadhost(dir, c.args, c.before + call + "\nLINE\n0,0\n1,1\n\n");
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.out.find("\nnil"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("本版本尚未提供此命令"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("请选择"), std::string::npos) << r.out;   // no bar: nothing is asked
            EXPECT_NE(r.out.find("1,1"), std::string::npos) << r.out;   // the next command runs
        }
    }
}

TEST(PaintworkPlugin, AtATerminalTMkBlk3dOpensTheGroupBarAndTheSessionGoesOn) {
    fs::path dir = temp_dir("terminal");
    auto r = capture("cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" +
                     q(dir / "config") + " /usr/bin/python3 " SUITE_SOURCE_DIR
                     "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM " --load paintwork --steps"
                     " 'Command: ' 'TMkBlk3d\\r' 'Command: ' 'QUIT\\r' '<Yes>: ' 'No\\r' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (C:ResetGroupName)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("本版本尚未提供此命令"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EXIT 0"), std::string::npos) << r.out;
}

TEST(PaintworkPlugin, CallLinesThatAreNoPlainCallRunNothing) {
    for (const char* line : {R"((TResetLayer "a") (C:RESETMAT))", R"((TResetLayer (C:RESETMAT)))", R"((TResetLayer "a")))"}) {
        SCOPED_TRACE(line);
        fs::path dir = temp_dir("refused");
        HostRun r = cadhost(dir, "--load paintwork", std::string(line) + "\n");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Malformed function call"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("run.scr:1:"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("本版本尚未提供此命令"), std::string::npos) << r.out;
    }
}

TEST(PaintworkPlugin, AfterUnloadItsCommandsAndFunctionsAreUnknown) {
    struct Case {
        const char* after;
        const char* message;
    } cases[] = {
        {"TMatMan", "Unknown command \"TMATMAN\""},
        {"RESETMAT", "Unknown command \"RESETMAT\""},
        {"(C:RESETMAT)", "Unknown function \"C:RESETMAT\""},
        {"(TResetLayer \"x\")", "Unknown function \"TResetLayer\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        fs::path dir = temp_dir("unload");
        HostRun r = cadhost(dir, "--load paintwork", std::string("APPUNLOAD\npaintwork\n") + c.after + "\n");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("run.scr:3:"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("本版本尚未提供此命令"), std::string::npos) << r.out;
    }
}

namespace {

/// The "OptimizeOpenGL" line of a .reg text ("" when absent).
std::string optimize_value(const std::string& reg) {
    const size_t at = reg.find("\"OptimizeOpenGL\"=");
    return at == std::string::npos ? "" : reg.substr(at, reg.find('\n', at) - at);
}

}  // namespace

TEST(PaintworkPlugin, HardGLStoresTheAnswerAndACancelWritesBackTheValueRead) {
    struct Case {
        const char* name;
        std::string before;  // "OptimizeOpenGL" before the run, "" for none
        std::string answer;
        std::string after;
    } cases[] = {
        {"no", "", "N", "dword:00000000"},
        {"yes after no", "dword:00000000", "Y", "dword:00000001"},
        {"Enter takes the stored no", "dword:00000000", "", "dword:00000000"},
        {"Enter without a value is yes", "", "", "dword:00000001"},
        {"escape keeps the stored no", "dword:00000000", "@ESC", "dword:00000000"},
        {"escape without a value writes yes", "", "@ESC", "dword:00000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = temp_dir("hardgl");
        if (!c.before.empty())
            write_file(dir / "registry.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\nexcore\\Settings]\n"
                                             "\"OptimizeOpenGL\"=" + c.before + "\n");
        HostRun r = cadhost(dir, "--load paintwork", "THardGL\n" + c.answer + "\n");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("是否使用OpenGL硬件加速"), std::string::npos) << r.out;
        EXPECT_EQ(optimize_value(read_file(dir / "registry.reg")), "\"OptimizeOpenGL\"=" + c.after);
    }
}

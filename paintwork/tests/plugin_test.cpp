// End-to-end runs of cadhost with the paintwork plug-in: its commands and flags, the demand-load
// entries of the first table (none under the kernel's custom flag 8, none over a damaged registry
// file), its LISP functions after --load and APPLOAD, refused call lines, and unloading.
#include "host_run.h"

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

std::string unavailable(const std::string& name) { return name + ": this command is not available in this build."; }

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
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

    // A new session without --load: typing a command of the first table loads the plug-in.
    r = cadhost(dir, "", "TMatMan\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(unavailable("TMatMan")), std::string::npos) << r.out;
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
        fs::path dir = temp_dir("no_entries");
        write_file(dir / "registry.reg", c.registry);
        HostRun r = cadhost(dir, "--load paintwork", "TMatMan\nVSKMAT\n(C:RESETMAT)\n");
        EXPECT_EQ(r.status, 0) << r.out;
        // The commands still run.
        for (const char* name : {"TMatMan", "VSKMAT", "C:RESETMAT"})
            EXPECT_NE(r.out.find(unavailable(name)), std::string::npos) << name << "\n" << r.out;
        if (c.message) {
            EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        }
        EXPECT_EQ(read_file(dir / "registry.reg"), c.registry);   // not one byte written
    }
}

TEST(PaintworkPlugin, LispFunctionsAreDefinedAfterLoadAndAfterAppload) {
    // Every one of the eleven answers by its name; those with "C:" are commands as well. None of
    // them returns a value, so nothing but its message is printed.
    const std::string calls = R"((startupReset)
(TBlkInsMat "旧材质" "C:\\材质\\a.qzk")
(TInsMat "" "b.qzk")
(TDetachMat "墙")
(TDetachBlkMat "组1")
(TResetLayer "x")
(IPickEnt "组1")
(C:ResetGroupName)
(C:PickBlk)
(C:RESETMAT)
(C:DragAttachMat)
RESETMAT
)";
    const char* names[] = {"startupReset", "TBlkInsMat", "TInsMat", "TDetachMat", "TDetachBlkMat", "TResetLayer",
                           "IPickEnt", "C:ResetGroupName", "C:PickBlk", "C:DragAttachMat"};
    struct Case {
        const char* name;
        const char* args;
        std::string script;
    } cases[] = {
        {"--load", "--load paintwork", calls},
        {"APPLOAD with the drawing open", "", "APPLOAD\npaintwork\n" + calls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = temp_dir("lisp");
        HostRun r = cadhost(dir, c.args, c.script);
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* name : names) EXPECT_EQ(count_of(r.out, unavailable(name)), 1u) << name << "\n" << r.out;
        EXPECT_EQ(count_of(r.out, unavailable("C:RESETMAT")), 2u) << r.out;   // the call and the command
        EXPECT_EQ(r.out.find("\nnil"), std::string::npos) << r.out;
    }
}

TEST(PaintworkPlugin, CallLinesThatAreNoPlainCallRunNothing) {
    for (const char* line : {R"((TResetLayer "a") (C:RESETMAT))", R"((TResetLayer (C:RESETMAT)))", R"((TResetLayer "a")))"}) {
        SCOPED_TRACE(line);
        fs::path dir = temp_dir("refused");
        HostRun r = cadhost(dir, "--load paintwork", std::string(line) + "\n");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Malformed function call"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("run.scr:1:"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("not available"), std::string::npos) << r.out;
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
        EXPECT_EQ(r.out.find("not available"), std::string::npos) << r.out;
    }
}

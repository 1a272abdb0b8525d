// The hostprep program driven by scripts, on standard input and with --script.
#include "hostprep/flow.h"
#include "pe_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace hostprep {
namespace {

using namespace hostprep::testing;

// The hostprep binary from the build tree, started through the shell in each case.
const std::string kProgram = std::string(SUITE_BINARY_DIR) + "/bin/hostprep";

TEST(HostprepProgram, ScriptedRuns) {
    struct Case {
        const char* name;
        const char* arguments;  // after the program; "SCRIPT" reads the script with --script
        const char* script;
        int status;
        // Whether acad.exe must differ from the built fixture afterwards.
        bool removed;
        const char* backup;     // the backup file expected, or nullptr for none
        const char* output;     // a part of the output
    } cases[] = {
        {"backup under the proposed name", "", "@3\n@1\n@OK\n@2\n", 0, true, "acad.exb", "优化成功!"},
        {"backup name edited by its label", "", "@3\n@备份为=keep.bak\n@备份\n@退出\n", 0, true,
         "keep.bak", "1001 edit      \"备份为\" = \"acad.exb\""},
        {"the button 不备份 is @2", "", "@3\n@2\n@2\n", 0, true, nullptr, "优化成功!"},
        {"the close box calls it off", "", "@3\n@CANCEL\n@2\n", 0, false, nullptr, "Dialog \"选择备份\""},
        {"an empty line in the backup dialog is OK", "", "@3\n\n@退出\n", 0, true, "acad.exb", "优化成功!"},
        // The executable was not fixed: exit status 1, whatever the dialogs showed.
        {"a missing executable", "other.exe", "@3\n@2\n", 1, false, nullptr, "找不到该EXE文件!"},
        {"a file that is not an executable", "run.scr", "@3\n@2\n", 1, false, nullptr,
         "该文件不是有效的EXE文件!"},
        {"nothing to remove", "plain.exe", "@3\n@2\n", 1, false, nullptr, "该EXE文件不需要优化!"},
        {"the backup cannot be written", "", "@3\n@备份为=no/such/folder/acad.exb\n@备份\n@OK\n@2\n", 1,
         false, nullptr, "备份失败,未进行优化!"},
        {"the latest attempt counts", "", "@3\n@2\n@OK\n@3\n@OK\n@2\n", 1, true, nullptr,
         "该EXE文件不需要优化!"},
        {"quitting at once changes nothing", "", "@2\n", 0, false, nullptr, "HOSTPREP"},
        {"script file with comments", "SCRIPT", "; remove it\n@执行优化\n@不备份\n@OK\n@退出\n", 0, true, nullptr,
         "优化成功!"},
        {"a file without manifest is not taken", "", "@1000\nplain.exe\n@3\n@2\n@2\n", 0, true, nullptr,
         "该EXE文件不需要优化!"},
        {"unknown control stops the script", "", "@3\n@99\n", 1, false, nullptr,
         "standard input:2: dialog \"选择备份\" has no control 99"},
        {"read-only path edit", "", "@1001=x.exe\n", 1, false, nullptr, "is read-only"},
        {"script ends in the backup dialog", "", "@3\n", 1, false, nullptr,
         "end of input while dialog \"选择备份\" waits"},
        {"the file dialog is cancelled", "", "@1000\n@CANCEL\n@3\n@2\n@2\n", 0, true, nullptr,
         "File dialog \"Open\" (open) filter: *.exe *.exe  default: acad.exe"},
    };
    const std::string original = build_executable(kTriplets[1], standard_rc());
    std::string plain_rc = standard_rc();
    // plain.exe is built from the standard script without its first line, the manifest entry.
    const std::string plain = build_executable(kTriplets[1], plain_rc.substr(plain_rc.find('\n') + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = scratch_dir();
        copy(original, dir + "/acad.exe");
        copy(plain, dir + "/plain.exe");
        std::ofstream(dir + "/run.scr") << c.script;
        std::string arguments = c.arguments;
        std::string command = "cd " + quoted(dir) + " && " + quoted(kProgram) + " ";
        // With --script, standard input is /dev/null, so only the file can drive the dialogs.
        if (arguments == "SCRIPT") command += "--script run.scr </dev/null";
        else command += arguments + " < run.scr";
        auto r = run(command);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
        EXPECT_EQ(read_bytes(dir + "/acad.exe") != read_bytes(original), c.removed) << r.output;
        // A backup must hold the untouched fixture byte for byte.
        if (c.backup) { EXPECT_EQ(read_bytes(dir + "/" + c.backup), read_bytes(original)); }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
        // acad.exe, plain.exe and run.scr make three files, and a backup makes four; any other
        // count means a stray or missing file.
        EXPECT_EQ(files, c.backup ? 4u : 3u) << "a backup or a stray file";
    }
}

// The About item of the system menu, chosen by script: it is listed after a separator, opens the
// About box, and once that is closed the main dialog goes on as before. Close on the same menu is
// the close box.
TEST(HostprepProgram, TheSystemMenusAboutItemOpensTheAboutBox) {
    const std::string original = build_executable(kTriplets[1], standard_rc());
    const std::string dir = scratch_dir();
    copy(original, dir + "/acad.exe");
    // "@0:sysmenu=16" chooses command 16 from the main dialog's system menu. @OK then closes the
    // About box, and the rest of the script runs the removal.
    std::ofstream(dir + "/about.scr") << "@0:sysmenu=16\n@OK\n@3\n@2\n@OK\n@2\n";
    auto r = run("cd " + quoted(dir) + " && " + quoted(kProgram) + " < about.scr");
    EXPECT_EQ(r.status, 0) << r.output;
    // 61456 and 61536 are the standard Windows system commands for Move and Close; the About item,
    // command 16, comes after the second separator.
    const std::size_t menu = r.output.find(
        "Dialog \"HOSTPREP\" (102)\n"
        "  system menu: 61456 \"移动(&M)\", -, 61536 \"关闭(&C)\", -, 16 \"关于 HOSTPREP(&A)...\"\n");
    const std::size_t about = r.output.find("Dialog \"关于 HOSTPREP\" (100)\n");
    const std::size_t backup = r.output.find("Dialog \"选择备份\" (129)");
    const std::size_t done = r.output.find("优化成功!");
    EXPECT_NE(menu, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"HOSTPREP 1.0 版\"", about), std::string::npos) << r.output;
    // In order: the main dialog, the About box, then "执行优化" works as without it.
    EXPECT_TRUE(menu < about && about < backup && backup < done && done != std::string::npos) << r.output;
    // The first run must actually change the file.
    EXPECT_NE(read_bytes(dir + "/acad.exe"), read_bytes(original)) << "the manifest was removed";

    struct Case {
        const char* name;
        const char* script;
        int status;
        const char* output;
    } cases[] = {
        {"Close on the system menu is the close box", "@0:sysmenu=61536\n", 0, nullptr},
        {"a command the menu does not have stops the script", "@0:sysmenu=17\n", 1,
         "standard input:1: the system menu of dialog \"HOSTPREP\" has no command 17 (it has 61456 \"移动(&M)\", -, "
         "61536 \"关闭(&C)\", -, 16 \"关于 HOSTPREP(&A)...\")"},
        {"the system menu is the dialog's", "@3:sysmenu=16\n", 1, "@0:sysmenu=COMMANDID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir + "/about.scr") << c.script;
        auto run_case = run("cd " + quoted(dir) + " && " + quoted(kProgram) + " < about.scr");
        EXPECT_EQ(run_case.status, c.status) << run_case.output;
        EXPECT_EQ(run_case.output.find("关于 HOSTPREP\" (100)"), std::string::npos) << run_case.output;
        if (c.output) EXPECT_NE(run_case.output.find(c.output), std::string::npos) << run_case.output;
    }
}

// Argument errors exit with status 2: a missing script file is named in the output, and an unknown
// option prints the usage text.
TEST(HostprepProgram, BadArguments) {
    auto missing_script = run(quoted(kProgram) + " --script /nonexistent/run.scr");
    EXPECT_EQ(missing_script.status, 2);
    EXPECT_NE(missing_script.output.find("/nonexistent/run.scr"), std::string::npos) << missing_script.output;
    auto unknown = run(quoted(kProgram) + " --frobnicate </dev/null");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("usage: hostprep"), std::string::npos);
}

}  // namespace
}  // namespace hostprep

// cadhost at a terminal, driven through a pseudo-terminal as a user types: line editing and
// history, Tab completion, Esc and Ctrl-C, questions asked again, help, Enter repeating the last
// command and QUIT offering to save. The transcript is the screen the user saw.
#include "../test_support.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using host_test::q;
using host_test::read_file;
using host_test::temp_dir;

namespace {

struct Screen {
    int status = -1;       // of the driver: 0 when every step saw its text
    std::string text;      // the screen, ending with "EXIT <cadhost's status>"
};

/// A step: wait for the screen to show `wait_for`, then type `keys` (\r Enter, \t Tab, \e Esc,
/// \c Ctrl-C, \u Up).
using Step = std::pair<std::string, std::string>;

std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Screen terminal(const fs::path& dir, const std::string& args, const std::vector<Step>& steps) {
    std::string cmd = "cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") +
                      " XDG_CONFIG_HOME=" + q(dir / "config") + " CADHOST_PLUGIN_PATH=" EDTEST_PLUGIN_DIR
                      " /usr/bin/python3 " SUITE_SOURCE_DIR "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM
                      " " + args + " --steps";
    for (const auto& [wait_for, keys] : steps) cmd += " " + shell_quote(wait_for) + " " + shell_quote(keys);
    auto r = platform::run_command(cmd + " 2>&1");
    return {r.status, r.output};
}

/// The position of `what` in `text` at or after `from`; fails the test when it is missing.
size_t expect_after(const std::string& text, const std::string& what, size_t from) {
    size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << "missing \"" << what << "\" after offset " << from << " in\n" << text;
    return at == std::string::npos ? from : at + what.size();
}

TEST(CadhostTerminal, AsksAgainCancelsRepeatsAndRecalls) {
    fs::path dir = temp_dir("terminal_edit");
    Screen s = terminal(dir, "--out out.dxf",
                        {{"Command: ", "CIRCLE\\r"},
                         {"center point for circle: ", "0,0\\r"},
                         {"radius of circle: ", "abc\\r"},     // not a distance: asked again
                         {"radius of circle: ", "5\\r"},
                         {"Command: ", "\\r"},                 // Enter repeats CIRCLE
                         {"center point for circle: ", "\\e"},  // Esc cancels
                         {"Command: ", "UNDO\\r"},
                         {"[Mark/Back]: ", "?\\r"},            // "?" lists the keywords
                         {"[Mark/Back]: ", "\\c"},             // Ctrl-C cancels
                         {"Command: ", "\\u\\u\\r"},           // Up twice: "?", then "UNDO"
                         {"[Mark/Back]: ", "M\\r"},
                         {"Command: ", "QUIT\\r"}});           // --out writes it: nothing asked
    ASSERT_EQ(s.status, 0) << s.text;
    const std::string& t = s.text;
    size_t at = expect_after(t, "Specify radius of circle: abc\nInvalid distance: abc\nSpecify radius of circle: 5\n", 0);
    at = expect_after(t, "Command:\nSpecify center point for circle:\n*Cancel*\nCommand: UNDO\n", at);
    at = expect_after(t, "[Mark/Back]: ?\nKeywords: Mark/Back\nEnter an option [Mark/Back]:\n*Cancel*\n", at);
    at = expect_after(t, "Command: UNDO\nEnter an option [Mark/Back]: M\nCommand: QUIT\n", at);
    expect_after(t, "EXIT 0", at);
    EXPECT_EQ(t.find("Save changes"), std::string::npos) << t;
    // One circle of radius 5 was made; the history was kept for the next session.
    std::string dxf = read_file(dir / "out.dxf");
    size_t circle = dxf.find("AcDbCircle\n");
    ASSERT_NE(circle, std::string::npos);
    EXPECT_EQ(dxf.find("AcDbCircle\n", circle + 1), std::string::npos);
    EXPECT_NE(dxf.find("\n 40\n5.0\n", circle), std::string::npos);
    std::string history = read_file(dir / "config" / "cadhost" / "history");
    EXPECT_NE(history.find("CIRCLE\n"), std::string::npos) << history;

    // Up three times: QUIT, M, then UNDO of the session before.
    Screen again = terminal(dir, "", {{"Command: ", "\\u\\u\\u\\r"}, {"Enter an option [Mark/Back]: ", "\\e"},
                                      {"Command: ", "QUIT\\r"}});
    ASSERT_EQ(again.status, 0) << again.text;
    expect_after(again.text, "Command: UNDO\nEnter an option [Mark/Back]:", 0);
}

TEST(CadhostTerminal, TabCompletesCommandsAndKeywordsAndHelpListsGroups) {
    fs::path dir = temp_dir("terminal_tab");
    Screen s = terminal(dir, "--load edtestplug",
                        {{"Command: ", "edpa\\t\\e"},   // completed, then Esc drops the line
                         {"Command: ", "UNDO\\r"},
                         {"[Mark/Back]: ", "ma\\t\\r"},
                         {"Command: ", "HELP\\r"},
                         {"Command: ", "QUIT\\r"}});
    ASSERT_EQ(s.status, 0) << s.text;
    const std::string& t = s.text;
    size_t at = expect_after(t, "Command: EDPANEL", 0);
    at = expect_after(t, "Enter an option [Mark/Back]: Mark\nCommand: HELP\n", at);
    size_t host = t.find("HOST:\n", at), edtest = t.find("EDTEST:\n", at);
    ASSERT_NE(host, std::string::npos) << t;
    ASSERT_NE(edtest, std::string::npos) << t;
    EXPECT_NE(t.find("EDASK EDINSERT EDPANEL EDPICK EDVARS", edtest), std::string::npos) << t;
}

TEST(CadhostTerminal, QuitOffersToSaveChangesNotWrittenAnywhere) {
    fs::path dir = temp_dir("terminal_quit");
    // A new drawing: Yes (Enter) asks for a file name.
    Screen s = terminal(dir, "", {{"Command: ", "CIRCLE\\r"}, {"for circle: ", "0,0\\r"}, {"of circle: ", "2\\r"},
                                  {"Command: ", "QUIT\\r"}, {"[Yes/No] <Yes>: ", "\\r"},
                                  {"Enter file name: ", "kept\\r"}});
    ASSERT_EQ(s.status, 0) << s.text;
    expect_after(s.text, "EXIT 0", 0);
    ASSERT_TRUE(fs::exists(dir / "kept.dxf")) << s.text;
    const std::string kept = read_file(dir / "kept.dxf");

    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool asks;
    } cases[] = {
        {"nothing changed", {{"Command: ", "QUIT\\r"}}, false},
        {"saved by SAVEAS", {{"Command: ", "CIRCLE\\r"}, {"for circle: ", "5,5\\r"}, {"of circle: ", "1\\r"},
                             {"Command: ", "SAVEAS\\r"}, {"file name: ", "copy.dxf\\r"}, {"Command: ", "QUIT\\r"}}, false},
        {"Esc keeps the session", {{"Command: ", "ERASE\\r"}, {"objects: ", "ALL\\r"}, {"objects: ", "\\r"},
                                   {"Command: ", "QUIT\\r"}, {"<Yes>: ", "\\e"}, {"Command: ", "QUIT\\r"},
                                   {"<Yes>: ", "No\\r"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen r = terminal(dir, "kept.dxf", c.steps);
        ASSERT_EQ(r.status, 0) << r.text;
        expect_after(r.text, "EXIT 0", 0);
        EXPECT_EQ(r.text.find("Save changes") != std::string::npos, c.asks) << r.text;
        EXPECT_EQ(read_file(dir / "kept.dxf"), kept);   // only Yes writes the drawing's file
    }
}

}  // namespace

// cadhost at a terminal, driven through a pseudo-terminal as a user types: line editing and
// history, Tab completion, Esc and Ctrl-C, questions asked again, help, Enter repeating the last
// command, QUIT (and Ctrl-D) offering to save, and a failed --out asking for another name. The
// transcript is the screen the user saw.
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

// The result of one scripted terminal session. Each test asserts `status` before reading `text`,
// so that a step whose wait text never appeared fails the test with the whole screen attached
// instead of a series of string mismatches.
struct Screen {
    int status = -1;       // of the driver: 0 when every step saw its text
    std::string text;      // the screen, ending with "EXIT <cadhost's status>"
};

/// A step: wait for the screen to show `wait_for`, then type `keys` (\r Enter, \t Tab, \e Esc,
/// \c Ctrl-C, \u Up).
using Step = std::pair<std::string, std::string>;

// Wraps `s` in single quotes for the shell, where nothing else is special. Each quote inside
// becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'. Key escapes such as \r
// reach the driver as a backslash and a letter, because the test literals write "\\r", and the
// driver turns them into keys.
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs cadhost under the Python pseudo-terminal driver in `dir`, with the registry and
// XDG_CONFIG_HOME both inside `dir`. The history file therefore lands at
// dir/config/cadhost/history, where the tests read it. `args` is pasted in unquoted, so it may
// hold several words such as "--out out.dxf". Stderr is merged into the output so that cadhost's
// error lines appear in the transcript. The returned status is the driver's, not cadhost's;
// cadhost's own status is the "EXIT n" line at the end of the text.
Screen terminal(const fs::path& dir, const std::string& args, const std::vector<Step>& steps) {
    std::string cmd = "cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") +
                      " XDG_CONFIG_HOME=" + q(dir / "config") + " CADHOST_PLUGIN_PATH=" EDTEST_PLUGIN_DIR
                      " /usr/bin/python3 " SUITE_SOURCE_DIR "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM
                      " " + args + " --steps";
    // Each step adds two arguments in order, the text to wait for and then the keys, so the driver
    // sees alternating pairs after --steps.
    for (const auto& [wait_for, keys] : steps) cmd += " " + shell_quote(wait_for) + " " + shell_quote(keys);
    auto r = platform::run_command(cmd + " 2>&1");
    return {r.status, r.output};
}

/// The position of `what` in `text` at or after `from`; fails the test when it is missing.
size_t expect_after(const std::string& text, const std::string& what, size_t from) {
    // On a hit, the return value is just past the match, so the next expectation must appear later
    // on the screen; "ab cd" searched for "ab" from 0 returns 2. On a miss, the failure is
    // recorded but `from` is returned unchanged, so the remaining checks still run from the same
    // place.
    size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << "missing \"" << what << "\" after offset " << from << " in\n" << text;
    return at == std::string::npos ? from : at + what.size();
}

TEST(CadhostTerminal, AsksAgainCancelsRepeatsAndRecalls) {
    fs::path dir = temp_dir("terminal_edit");
    // Wait texts are only the tail of a prompt: "radius of circle: " also matches "Specify radius
    // of circle: ".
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
    // A nonzero driver status means some wait text never showed up, and everything after that
    // point would be meaningless.
    ASSERT_EQ(s.status, 0) << s.text;
    const std::string& t = s.text;
    // The screen shows each typed answer echoed after its prompt, so an answer appears on the
    // prompt's own line, followed by a line end.
    size_t at = expect_after(t, "Specify radius of circle: abc\nInvalid distance: abc\nSpecify radius of circle: 5\n", 0);
    // Enter on an empty command line prints a bare "Command:" and starts CIRCLE again; Esc at its
    // first question prints "*Cancel*".
    at = expect_after(t, "Command:\nSpecify center point for circle:\n*Cancel*\nCommand: UNDO\n", at);
    // Answering "?" prints the keyword list and then the keyword prompt again; Ctrl-C cancels that
    // prompt the same way Esc does.
    at = expect_after(t, "[Mark/Back]: ?\nKeywords: Mark/Back\nEnter an option [Mark/Back]:\n*Cancel*\n", at);
    // Up twice skips the "?" line and recalls "UNDO", which shows on the command line as if it had
    // been typed.
    at = expect_after(t, "Command: UNDO\nEnter an option [Mark/Back]: M\nCommand: QUIT\n", at);
    expect_after(t, "EXIT 0", at);
    // Because --out names the file to write, QUIT saves there without asking a question.
    EXPECT_EQ(t.find("Save changes"), std::string::npos) << t;
    // One circle of radius 5 was made; the history was kept for the next session.
    std::string dxf = read_file(dir / "out.dxf");
    // Exactly one circle must be in the file: the Esc-cancelled repeat of CIRCLE must not have
    // added a second one. Group code 40 after the circle's subclass marker holds its radius.
    size_t circle = dxf.find("AcDbCircle\n");
    ASSERT_NE(circle, std::string::npos);
    EXPECT_EQ(dxf.find("AcDbCircle\n", circle + 1), std::string::npos);
    EXPECT_NE(dxf.find("\n 40\n5.0\n", circle), std::string::npos);
    // History lives under XDG_CONFIG_HOME, which `terminal` set to dir/config.
    std::string history = read_file(dir / "config" / "cadhost" / "history");
    EXPECT_NE(history.find("CIRCLE\n"), std::string::npos) << history;

    // Up three times: QUIT, M, then UNDO of the session before.
    Screen again = terminal(dir, "", {{"Command: ", "\\u\\u\\u\\r"}, {"Enter an option [Mark/Back]: ", "\\e"},
                                      {"Command: ", "QUIT\\r"}});
    ASSERT_EQ(again.status, 0) << again.text;
    // The recalled UNDO runs and shows its prompt, which proves that lines from the earlier
    // session were loaded; Esc then drops it before QUIT.
    expect_after(again.text, "Command: UNDO\nEnter an option [Mark/Back]:", 0);
}

TEST(CadhostTerminal, TabCompletesCommandsAndKeywordsAndHelpListsGroups) {
    fs::path dir = temp_dir("terminal_tab");
    // --load makes the plug-in's EDTEST commands known, so "edpa" has a completion to find.
    Screen s = terminal(dir, "--load edtestplug",
                        {{"Command: ", "edpa\\t\\e"},   // completed, then Esc drops the line
                         {"Command: ", "UNDO\\r"},
                         {"[Mark/Back]: ", "ma\\t\\r"},
                         {"Command: ", "HELP\\r"},
                         {"Command: ", "QUIT\\r"}});
    ASSERT_EQ(s.status, 0) << s.text;
    const std::string& t = s.text;
    // Tab expands "edpa" to the full upper-case name; Esc then drops the line, so the panel
    // command never runs.
    size_t at = expect_after(t, "Command: EDPANEL", 0);
    // Tab on "ma" at a keyword prompt completes to the keyword's spelling "Mark", and Enter
    // accepts it.
    at = expect_after(t, "Enter an option [Mark/Back]: Mark\nCommand: HELP\n", at);
    // HELP prints one heading per command group; both headings are searched only after the HELP
    // line.
    size_t host = t.find("HOST:\n", at), edtest = t.find("EDTEST:\n", at);
    ASSERT_NE(host, std::string::npos) << t;
    ASSERT_NE(edtest, std::string::npos) << t;
    // The find matches a run of the group's command names in sorted order, starting at the EDTEST
    // heading; further names after EDVARS on the same line do not matter.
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
    // The bytes of this first save are the reference that every later case must leave untouched.
    const std::string kept = read_file(dir / "kept.dxf");

    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Whether the "Save changes" question should appear during the case.
        bool asks;
    } cases[] = {
        {"nothing changed", {{"Command: ", "QUIT\\r"}}, false},
        {"saved by SAVEAS", {{"Command: ", "CIRCLE\\r"}, {"for circle: ", "5,5\\r"}, {"of circle: ", "1\\r"},
                             {"Command: ", "SAVEAS\\r"}, {"file name: ", "copy.dxf\\r"}, {"Command: ", "QUIT\\r"}}, false},
        {"Esc keeps the session", {{"Command: ", "ERASE\\r"}, {"objects: ", "ALL\\r"}, {"objects: ", "\\r"},
                                   {"Command: ", "QUIT\\r"}, {"<Yes>: ", "\\e"}, {"Command: ", "QUIT\\r"},
                                   {"<Yes>: ", "No\\r"}}, true},
    };
    // Every case reopens kept.dxf in the same folder, so each one starts from the saved drawing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "saved by SAVEAS" changes the drawing but writes it to copy.dxf, so QUIT asks nothing.
        // "Esc keeps the session" erases everything, Esc at the question returns to Command:, and
        // the second QUIT is answered No.
        Screen r = terminal(dir, "kept.dxf", c.steps);
        ASSERT_EQ(r.status, 0) << r.text;
        expect_after(r.text, "EXIT 0", 0);
        EXPECT_EQ(r.text.find("Save changes") != std::string::npos, c.asks) << r.text;
        // None of these cases answers Yes, so the opened file must keep exactly the bytes of the
        // first save.
        EXPECT_EQ(read_file(dir / "kept.dxf"), kept);   // only Yes writes the drawing's file
    }
}

/// How often `what` occurs in `text`.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Counts non-overlapping matches, because the search resumes after each whole match: "aaaa"
    // holds "aa" twice, not three times.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(CadhostTerminal, CtrlDAtCommandIsQuitWithItsQuestion) {
    fs::path dir = temp_dir("terminal_ctrl_d");
    // Steps that change a new drawing, so that quitting has something to offer to save.
    const std::vector<Step> draw = {{"Command: ", "CIRCLE\\r"}, {"for circle: ", "0,0\\r"}, {"of circle: ", "2\\r"}};
    struct Case {
        const char* name;
        bool draws;
        std::vector<Step> steps;
        bool asks;
        const char* saved;   // the file Yes wrote, or null
    } cases[] = {
        {"nothing changed: leaves at once", false, {{"Command: ", "\\d"}}, false, nullptr},
        {"No leaves", true, {{"Command: ", "\\d"}, {"<Yes>: ", "No\\r"}}, true, nullptr},
        {"Esc keeps the session", true,
         {{"Command: ", "\\d"}, {"<Yes>: ", "\\e"}, {"Command: ", "\\d"}, {"<Yes>: ", "No\\r"}}, true, nullptr},
        {"Yes saves", true, {{"Command: ", "\\d"}, {"<Yes>: ", "\\r"}, {"Enter file name: ", "kept\\r"}}, true, "kept.dxf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that draw get the circle steps first, then their own keys.
        std::vector<Step> steps = c.draws ? draw : std::vector<Step>{};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        Screen r = terminal(dir, "", steps);
        ASSERT_EQ(r.status, 0) << r.text;
        // Ctrl-D at the command prompt is echoed as the QUIT command, so every case, including the
        // one with no changes, shows this line.
        size_t at = expect_after(r.text, "Command: QUIT\n", 0);
        // The save question appears only when a circle was drawn.
        EXPECT_EQ(r.text.find("Save changes to the drawing? [Yes/No] <Yes>:") != std::string::npos, c.asks) << r.text;
        expect_after(r.text, "EXIT 0", at);
        if (c.saved) {
            // The file name answered "kept" is reported with its .dxf extension and holds the
            // circle.
            expect_after(r.text, std::string("Saved ") + c.saved + "\n", at);
            EXPECT_NE(read_file(dir / c.saved).find("AcDbCircle\n"), std::string::npos);
        }
    }
}

TEST(CadhostTerminal, AFailedOutAsksForAnotherNameAndEscLeavesOnlyAfterASecondQuestion) {
    fs::path dir = temp_dir("terminal_out");
    // A folder nobody can write, root included: a path through a regular file.
    host_test::write_file(dir / "plain-file", "not a folder\n");
    // Opening this path fails with the system's "Not a directory" error because its parent is a
    // regular file, whatever the user's permissions are.
    const std::string out = "plain-file/out.dxf";
    // Draw a circle, then QUIT, which tries to write to the --out path and fails.
    const std::vector<Step> work = {{"Command: ", "CIRCLE\\r"}, {"for circle: ", "0,0\\r"}, {"of circle: ", "3\\r"},
                                    {"Command: ", "QUIT\\r"}};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The cadhost exit status expected on the EXIT line; the driver itself must still report
        // 0.
        int status;
        // The file that a successful save wrote, or null when the session leaves unsaved.
        const char* saved;
    } cases[] = {
        {"another name", {{"save the drawing: ", "kept\\r"}}, 0, "kept.dxf"},
        {"Esc, No, then a name",
         {{"save the drawing: ", "\\e"}, {"[Yes/No] <No>: ", "\\r"}, {"save the drawing: ", "second.dxf\\r"}}, 0,
         "second.dxf"},
        {"Esc, Yes: leaves unsaved", {{"save the drawing: ", "\\e"}, {"[Yes/No] <No>: ", "Yes\\r"}}, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps = work;
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        Screen r = terminal(dir, "--out " + out, steps);
        // This is the driver's status, so it is 0 even in the case where cadhost exits 1.
        ASSERT_EQ(r.status, 0) << r.text;
        // The failure names the path and the reason before the question.
        size_t at = expect_after(r.text, "Command: QUIT\n" + out + ":", 0);
        at = expect_after(r.text, "Not a directory\nEnter another file name to save the drawing:", at);
        if (c.saved) {
            at = expect_after(r.text, std::string("Saved ") + c.saved + "\n", at);
            EXPECT_NE(read_file(dir / c.saved).find("AcDbCircle\n"), std::string::npos);
        } else {
            // Esc at the name question asks whether to leave, with No as the default. Enter (No)
            // goes back to asking for a name, as the middle case shows. Yes prints cadhost's
            // message naming the path and exits with status 1.
            at = expect_after(r.text, "Leave without saving the drawing? [Yes/No] <No>: Yes\ncadhost: " + out, at);
        }
        expect_after(r.text, "EXIT " + std::to_string(c.status), at);
    }
}

TEST(CadhostTerminal, QuestionMarkListsSelectionFormsAndRefusedAnswersShowTheirPromptAgain) {
    fs::path dir = temp_dir("terminal_forms");
    Screen s = terminal(dir, "--load edtestplug",
                        {{"Command: ", "CIRCLE\\r"}, {"for circle: ", "0,0\\r"}, {"of circle: ", "2\\r"},
                         {"Command: ", "ERASE\\r"},
                         {"Select objects: ", "?\\r"},
                         {"Select objects: ", "zz\\r"},
                         {"Select objects: ", "ALL\\r"},
                         {"Select objects: ", "\\e"},
                         // A prompt the command printed itself, then a read with none of its own.
                         {"Command: ", "EDWAIT\\r"},
                         {"wait at: ", "abc\\r"},
                         {"wait at: ", "1,2\\r"},
                         // A system variable typed as a command.
                         {"Command: ", "LUPREC\\r"},
                         {"<4>: ", "q\\r"},
                         {"<4>: ", "\\e"},
                         {"Command: ", "QUIT\\r"},
                         {"<Yes>: ", "No\\r"}});
    ASSERT_EQ(s.status, 0) << s.text;
    const std::string& t = s.text;
    // "?" at Select objects prints the list of selection forms, then the prompt again.
    size_t at = expect_after(t, "Select objects: ?\nSelection forms:\n", 0);
    for (const char* form : {"ALL ", "W p1 p2 ", "C p1 p2 ", "F p1 p2 ...", "L ", "P ", "R / A ", "x,y ", "Enter "}) {
        SCOPED_TRACE(form);
        // Each form must start an indented line after the heading. Searching from at - 1 lets the
        // newline that ends "Selection forms:" serve as the "\n" before the first form.
        expect_after(t, std::string("\n  ") + form, at - 1);
    }
    // The Enter form is the last line of the list; the refused "zz" comes right after it.
    at = expect_after(t, "  Enter            end the selection\nSelect objects: zz\n", at);
    // A refused selection shows the prompt again; ALL then finds the single circle drawn earlier.
    at = expect_after(t, "Invalid selection: zz\nSelect objects: ALL\n1 found, 1 total\nSelect objects:", at);
    // EDWAIT printed "Point to wait at: " itself and then read with no prompt. After "abc" is
    // refused, the host shows that same printed prompt again. The plug-in's report line carries
    // the return code and the point.
    at = expect_after(t, "Point to wait at: abc\nInvalid point: abc\nPoint to wait at: 1,2\nEDTEST wait 5100 1,2,0\n", at);
    // Typing a system variable's name asks for a new value with the current one in angle brackets;
    // "q" is refused and the prompt is shown again.
    at = expect_after(t, "Enter new value for LUPREC <4>: q\nInvalid value for LUPREC: q\nEnter new value for LUPREC <4>:", at);
    expect_after(t, "EXIT 0", at);
}

TEST(CadhostTerminal, HistoryKeepsTheLinesOfTwoSessionsOnOneConfigFolder) {
    fs::path dir = temp_dir("terminal_history");
    fs::path history = dir / "config" / "cadhost" / "history";
    fs::create_directories(history.parent_path());
    // A full history: the oldest lines go, the file keeps its size.
    std::string old;
    // 1100 lines, OLD0 to OLD1099, more than the history keeps.
    for (int i = 0; i < 1100; ++i) old += "OLD" + std::to_string(i) + "\n";
    host_test::write_file(history, old);

    // The first session reads the history, then waits while the second one runs and quits.
    auto session = [&](const std::string& steps) {
        return "CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" + q(dir / "config") +
               " PTY_SESSION_GATE=" + q(dir / "gate") + " /usr/bin/python3 " SUITE_SOURCE_DIR
               "/platform/host/tests/editor/pty_session.py " CADHOST_PROGRAM " --steps " + steps;
    };
    // The first session runs in the background and is held by the \g key before its QUIT. The
    // second session runs to the end, then `touch gate` releases the first. The loop polls up to
    // 100 times, 0.2 s apart, for the first session's EXIT line, then prints both transcripts.
    auto r = platform::run_command(
        "cd " + q(dir) + " && (" + session("'Command: ' 'FIRSTLINE\\r' 'Command: ' '\\gQUIT\\r'") + " > first.txt 2>&1 &) && " +
        session("'Command: ' 'SECONDLINE\\r' 'Command: ' 'QUIT\\r'") +
        " > second.txt 2>&1; touch gate; for i in $(seq 100); do grep -q EXIT first.txt && break; sleep 0.2; done; "
        "cat first.txt second.txt");
    ASSERT_EQ(count_of(r.output, "EXIT 0"), 2u) << r.output;
    const std::string kept = read_file(history);
    // The first session writes last, yet the second session's lines must survive, so that write
    // has to keep lines added after the first session read the file.
    EXPECT_NE(kept.find("FIRSTLINE\nQUIT\n"), std::string::npos) << kept.substr(kept.size() - 200);
    EXPECT_NE(kept.find("SECONDLINE\nQUIT\n"), std::string::npos) << kept.substr(kept.size() - 200);
    // 1100 old lines plus 4 new ones make 1104; keeping 1000 drops the 104 oldest, OLD0 to OLD103,
    // while OLD1099 stays.
    EXPECT_EQ(count_of(kept, "\n"), 1000u);
    EXPECT_EQ(kept.find("OLD0\n"), std::string::npos);
    EXPECT_NE(kept.find("OLD1099\n"), std::string::npos);
}

}  // namespace

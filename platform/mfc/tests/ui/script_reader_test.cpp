// The answer reader: comments, escapes, line numbers, peeking and the terminal/script difference.
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

namespace {

TEST(ScriptReader, SkipsCommentsAndUnescapesLeadingCharacters) {
    std::istringstream in("; a comment\n  ;indented comment\nfirst\r\n\\;semi\n\\@at\n\\#hash\n@OK\n\n\\x\n");
    std::ostringstream out;
    ui::ScriptReader r(in, /*terminal=*/false, "t.scr", &out);
    struct Expect {
        const char* text;
        int number;
        bool escaped;
        bool command;
    };
    const Expect expected[] = {{"first", 3, false, false}, {";semi", 4, true, false}, {"@at", 5, true, false},
                               {"#hash", 6, true, false},  {"@OK", 7, false, true},   {"", 8, false, false},
                               {"\\x", 9, false, false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        // Peeking returns the next line without consuming it, so next_line returns the same text.
        auto peeked = r.peek_line();
        auto line = r.next_line();
        ASSERT_TRUE(line);
        ASSERT_TRUE(peeked);
        EXPECT_EQ(peeked->text, line->text);
        EXPECT_EQ(line->text, e.text);
        EXPECT_EQ(line->number, e.number);
        // line_number follows the last line returned.
        EXPECT_EQ(r.line_number(), e.number);
        EXPECT_EQ(line->escaped, e.escaped);
        EXPECT_EQ(line->is_command(), e.command);
    }
    EXPECT_FALSE(r.next_line());
    EXPECT_TRUE(r.at_end());
}

TEST(ScriptReader, ScriptStopsNamingTheLineAndReadsNothingAfter) {
    std::istringstream in("one\ntwo\nthree\n");
    std::ostringstream out;
    ui::ScriptReader r(in, /*terminal=*/false, "run.scr", &out);
    r.next_line();
    r.next_line();
    // In a script a rejection returns false and stops the reader; the failure names the file and
    // the number of the last line read, 2.
    EXPECT_FALSE(r.reject("bad value"));
    EXPECT_TRUE(r.stopped());
    EXPECT_EQ(r.failure(), "run.scr:2: bad value");
    EXPECT_NE(out.str().find("run.scr:2: bad value"), std::string::npos);
    // Once stopped, nothing more is read, though "three" is still in the stream.
    EXPECT_FALSE(r.next_line());
    EXPECT_FALSE(r.peek_line());
}

TEST(ScriptReader, TerminalAsksAgainInsteadOfStopping) {
    std::istringstream in("x\ny\n");
    std::ostringstream out;
    ui::ScriptReader r(in, /*terminal=*/true, "standard input", &out);
    r.next_line();
    // At a terminal a rejection returns true, prints only the message without file and line, and
    // leaves the reader going, so the next line is "y".
    EXPECT_TRUE(r.reject("try again"));
    EXPECT_FALSE(r.stopped());
    EXPECT_EQ(out.str(), "try again\n");
    auto line = r.next_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "y");
}

// The line source is handed the prompt, the text written to out since the last newline; it returns
// nullopt for the end of input, and an empty string for Enter.
TEST(ScriptReader, ALineEditorGetsThePromptOnTheOpenLine) {
    for (bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "script");
        std::istringstream in("from the stream\n");
        std::ostringstream out;
        ui::ScriptReader r(in, terminal, "standard input", &out);
        std::vector<std::string> prompts;
        std::vector<std::string> typed = {"typed", ""};
        r.set_line_source([&](const std::string& prompt) -> std::optional<std::string> {
            prompts.push_back(prompt);
            if (typed.empty()) return std::nullopt;
            std::string t = typed.front();
            typed.erase(typed.begin());
            return t;
        });
        EXPECT_TRUE(r.at_line_start());
        r.out() << "a message\nCommand: " << std::flush;
        // The output no longer ends with a newline, so "Command: " is the open line.
        EXPECT_FALSE(r.at_line_start());
        auto line = r.next_line();
        ASSERT_TRUE(line);
        // A script reads the stream and never calls the line source.
        if (!terminal) {   // a script never asks the editor
            EXPECT_EQ(line->text, "from the stream");
            EXPECT_TRUE(prompts.empty());
            continue;
        }
        EXPECT_EQ(line->text, "typed");
        EXPECT_EQ(prompts, std::vector<std::string>{"Command: "});
        EXPECT_TRUE(r.at_line_start());   // the editor ended the line
        // The typed answer is not written to out; only the prompt text is.
        EXPECT_EQ(out.str(), "a message\nCommand: ");
        r.out() << "Next: " << std::flush;
        EXPECT_EQ(r.next_line()->text, "");   // an empty line is Enter
        EXPECT_FALSE(r.next_line());          // then the end of input
        // The third prompt is empty because the line "Next: " was already ended when the last read
        // asked.
        EXPECT_EQ(prompts, (std::vector<std::string>{"Command: ", "Next: ", ""}));
    }
}

TEST(ScriptReader, CurrentReaderIsScopedAndFilesOpenOrFail) {
    std::istringstream in("a\n");
    ui::ScriptReader r(in, false, "x");
    {
        ui::ReaderScope scope(r);
        // A ReaderScope makes its reader the current one only while the scope lives.
        EXPECT_EQ(&ui::current_reader(), &r);
    }
    EXPECT_NE(&ui::current_reader(), &r);
    // Opening a missing file gives an error whose message names the path.
    auto missing = ui::ScriptReader::open_file("/nonexistent/dir/run.scr");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/dir/run.scr"), std::string::npos);
}

// clip_for_display keeps texts of up to kMaxShownChars characters whole and cuts longer ones to
// that many plus `ellipsis`, counting UTF-8 characters, so a three-byte character is never split.
TEST(ScriptReader, LongLinesAreShownByTheirFirstCharactersWholeCharactersOnly) {
    const std::string han = "\xE6\x97\xA5";   // one Chinese character: three bytes
    auto repeat = [](const std::string& unit, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += unit;
        return out;
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"empty", "", ""},
        {"at the limit: kept", repeat("x", ui::kMaxShownChars), repeat("x", ui::kMaxShownChars)},
        {"one past: cut", repeat("x", ui::kMaxShownChars + 1), repeat("x", ui::kMaxShownChars) + ellipsis},
        {"wide characters counted as characters", repeat(han, ui::kMaxShownChars + 5),
         repeat(han, ui::kMaxShownChars) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::clip_for_display(c.text), c.shown);
    }
    // The echo of a script line and the failure naming it are cut alike.
    std::istringstream in("CIRCLE\n" + repeat("7", 100000) + "\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
    // With echo on, each line read is also written to out, clipped like the failure, which keeps
    // out under 1000 bytes.
    reader.set_echo(true);
    reader.next_line();
    auto line = reader.next_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text.size(), 100000u);   // the answer itself is whole
    // stop records the failure with the prefix "t.scr:2:", the line just read.
    reader.stop("Invalid point: " + line->text);
    EXPECT_LT(out.str().size(), 1000u);
    EXPECT_NE(out.str().find("t.scr:2: Invalid point: 777"), std::string::npos) << out.str();
    EXPECT_NE(reader.failure().find("7" + ellipsis), std::string::npos);
}

}  // namespace

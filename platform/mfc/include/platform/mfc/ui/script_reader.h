#pragma once
// The one reader of user answers: a terminal, a script file or piped standard input. Dialogs, message
// boxes and the host's command prompts all take their lines from the process-wide current reader, so a
// script is one stream of answers in the order the program asks for them.
#include <functional>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/result.h"

namespace ui {

/// The most characters of an answer line that echoes and messages show: a longer line (a runaway
/// paste, a damaged script) is cut there and ended with "…".
inline constexpr std::size_t kMaxShownChars = 300;
/// `text` (UTF-8) cut to kMaxShownChars characters, at a character boundary, with "…" after it.
std::string clip_for_display(const std::string& text);

/// One answer line as the reader hands it out.
struct ScriptLine {
    std::string text;      ///< UTF-8, line end removed; a leading escape (`\;` `\@` `\#`) is removed
    int number = 0;        ///< 1-based physical line number in the input
    bool escaped = false;  ///< the line began with `\;`, `\@` or `\#`: its first character is literal

    /// An unescaped line whose first non-blank character is '@' (a driver or prompt command).
    bool is_command() const;
    /// The text without surrounding blanks.
    std::string trimmed() const;
};

/// Reads answer lines from a stream. Comment lines (first non-blank character ';') are skipped; a
/// line that must start with ';', '@' or '#' is written with a backslash before it. A reader is either
/// a terminal (invalid input is reported and asked again) or a script (invalid input stops the run
/// naming the line); input that is not a terminal counts as a script.
class ScriptReader {
public:
    /// Reads `in`, which must outlive the reader. `name` names the input in messages ("run.scr").
    /// Messages and echoes go to `out` (std::cout when null).
    ScriptReader(std::istream& in, bool terminal, std::string name, std::ostream* out = nullptr);
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    /// A script reader over a file. Fails naming the path when it cannot be opened.
    [[nodiscard]] static Result<std::unique_ptr<ScriptReader>> open_file(const std::string& path,
                                                                       std::ostream* out = nullptr);
    /// A reader over standard input: a terminal when standard input is one, else a script.
    static std::unique_ptr<ScriptReader> standard_input(std::ostream* out = nullptr);
    /// What a program's command line asks for: the file given with --script, else standard input.
    [[nodiscard]] static Result<std::unique_ptr<ScriptReader>> for_program(const std::string* script_path,
                                                                         std::ostream* out = nullptr);

    /// The next answer line, or nothing at the end of input or after `stop`.
    std::optional<ScriptLine> next_line();
    /// The line `next_line` would return, without consuming it.
    std::optional<ScriptLine> peek_line();
    /// True when no further line can be read (end of input or stopped).
    bool at_end();

    /// Number of the line last returned by `next_line` (0 before the first).
    int line_number() const { return line_number_; }
    bool is_terminal() const { return terminal_; }
    const std::string& name() const { return name_; }
    /// Where dialogs, prompts and messages are printed.
    std::ostream& out() const { return *out_; }
    /// At a terminal, take lines from `source` (a line editor) instead of reading the stream. The
    /// source gets the text already printed on the current output line (the prompt) and returns the
    /// line typed, or nothing at the end of input.
    using LineSource = std::function<std::optional<std::string>(const std::string& prompt)>;
    void set_line_source(LineSource source) { source_ = std::move(source); }
    /// True when the last character written to `out` ended a line (or nothing was written yet).
    bool at_line_start() const;
    /// The text written to `out` since the last line end (the prompt a line waits after).
    const std::string& open_line() const;
    /// Print each consumed script line after the prompt (off by default; terminals echo themselves).
    void set_echo(bool echo) { echo_ = echo; }
    bool echo() const { return echo_ && !terminal_; }

    /// Reports invalid input. At a terminal the message is printed and true is returned: ask again.
    /// In a script the run stops at the last line read (see `stop`) and false is returned.
    bool reject(const std::string& message);
    /// Stops a script run: prints "NAME:LINE: message", makes every later read return nothing and
    /// records the failure for the program's exit status. At a terminal it only prints the message.
    void stop(const std::string& message);
    /// Set once a script run was stopped; the message names the input and the line.
    bool stopped() const { return stopped_; }
    const std::string& failure() const { return failure_; }

private:
    std::optional<ScriptLine> read_raw();

    class LineTracker;

    std::istream& in_;
    bool terminal_;
    std::string name_;
    std::unique_ptr<LineTracker> tracker_;   // forwards to the caller's stream, noting the open line
    std::unique_ptr<std::ostream> tracked_out_;
    std::ostream* out_;
    LineSource source_;
    std::unique_ptr<std::istream> owned_;
    std::optional<ScriptLine> peeked_;
    int physical_line_ = 0;
    int line_number_ = 0;
    bool echo_ = false;
    bool stopped_ = false;
    std::string failure_;
};

/// The process-wide current reader. When none was installed, a reader over standard input is
/// created on first use.
ScriptReader& current_reader();
/// Installs `reader` as the current reader (null restores the default); returns the previous one.
/// The caller keeps ownership.
ScriptReader* set_current_reader(ScriptReader* reader);

/// Routes the framework's error reports (CException::ReportError) to the message box of the dialog
/// layer; done by the first use of the current reader.
void install_message_hooks();

/// Makes a reader current for one scope, restoring the previous one on exit.
class ReaderScope {
public:
    explicit ReaderScope(ScriptReader& reader) : previous_(set_current_reader(&reader)) {}
    ~ReaderScope() { set_current_reader(previous_); }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    ScriptReader* previous_;
};

}  // namespace ui

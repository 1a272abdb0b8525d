#pragma once
// Line editing for answers typed at a terminal: cursor keys, history (Up and Down, kept in a file
// between sessions), Tab completing the words of the current prompt, and Esc or Ctrl-C cancelling
// the waiting question as the line "@ESC" does. Between two lines (while a command works) the
// terminal neither echoes nor waits for Enter, so that Esc can break long work and type-ahead
// shows after the next prompt instead of inside the command's messages. Built on GNU readline;
// one editor at a time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ScriptReader;

/// The line an editor hands back for Esc and Ctrl-C: what a script writes to cancel.
inline constexpr const char* kCancelLine = "@ESC";

class LineEditor {
public:
    /// The words Tab may complete the first word of the line to (command names at "Command:",
    /// the keywords of a prompt); asked for on each Tab.
    using Completer = std::function<std::vector<std::string>()>;

    /// Takes over standard input and output, which must be a terminal. History is read from and
    /// written back to `history_file` (none when empty; a missing file starts an empty history).
    LineEditor(std::string history_file, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    /// Reads one line. `prompt` is already on the screen: the editor redraws it when the line
    /// changes. Returns kCancelLine for Esc or Ctrl-C, nothing at the end of input (Ctrl-D).
    std::optional<std::string> read_line(const std::string& prompt);

    /// The words Tab offers now (the completer's answer).
    std::vector<std::string> completions() const;

    /// Appends the lines typed in this session to the history file (also done by the destructor),
    /// then trims the file to the history's size: two sessions on one config folder keep both.
    void save_history();

    /// True once the terminal's input has ended for good (closed or hung up), as opposed to a
    /// Ctrl-D typed at an empty line: nobody is left to answer a question.
    static bool input_gone();

    /// For long work between two lines: true when the user pressed Esc since the last line was
    /// read (the key is taken; keys typed after it stay for the next line). Keys typed meanwhile
    /// are neither echoed nor lost: the next line starts with them, after its prompt.
    static bool escape_pressed();

    /// Makes the current reader, when it is a terminal, read through a new editor; null otherwise.
    static std::unique_ptr<LineEditor> attach_to_current_reader(std::string history_file, Completer completer);

private:
    std::string history_file_;
    ScriptReader* reader_ = nullptr;   // the reader that takes its lines from this editor
    Completer completer_;
    std::string last_line_;
    int new_lines_ = 0;   // lines added to the history since it was last written
};

}  // namespace ui

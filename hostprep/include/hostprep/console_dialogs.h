#pragma once
// The hostprep dialogs at a terminal or from a script, in the driver's line syntax: each dialog
// prints its title and controls, then reads "@ID=value", "@label=value", "@ID", "@label", "@OK",
// "@CANCEL" (Escape or the close box) or an empty line (OK). Message boxes consume a following
// "@OK" line when there is one. Comment lines start with ';'; "\;", "\@" and "\#" escape a
// leading character.
#include "hostprep/flow.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace hostprep {

/// Lines of driver input with their numbers. Input that is not a terminal counts as a script:
/// invalid input there stops the run.
class LineInput {
public:
    LineInput(std::istream& in, bool interactive) : in_(in), interactive_(interactive) {}

    /// The next answer line (comments skipped, escapes resolved), or nullopt at the end.
    std::optional<std::string> next();
    /// The next answer line without consuming it.
    std::optional<std::string> peek();
    [[nodiscard]] int line_number() const { return line_; }
    [[nodiscard]] bool interactive() const { return interactive_; }

private:
    std::optional<std::string> read_raw();
    std::istream& in_;
    bool interactive_;
    int line_ = 0;
    std::optional<std::optional<std::string>> peeked_;
    int peeked_line_ = 0;
};

/// The dialogs of hostprep over a LineInput, printing to `out`.
class ConsoleDialogs : public PrepUi {
public:
    ConsoleDialogs(LineInput& in, std::ostream& out) : in_(in), out_(out) {}

    std::optional<std::string> choose_file(const std::string& initial_name,
                                           const std::string& filter) override;
    BackupChoice ask_backup(std::string& name) override;
    void message(const std::string& text) override;

    /// Runs the main dialog until "退出" or the close box (or the end of the input). Returns the
    /// program's exit status: 0, or 2 when a script line was invalid or the script ended while a
    /// dialog other than the main one waited.
    int run_main_dialog(PrepFlow& flow);

private:
    // A parsed dialog line: a control (id or label) with an optional value after '='.
    struct Command {
        std::string target;  // "OK", "CANCEL", a number or a label; empty for an empty line
        std::optional<std::string> value;
    };
    std::optional<Command> read_command();
    // Reports invalid input: at a terminal the question is asked again (true); in a script the
    // run stops (false).
    bool invalid(const std::string& why);

    LineInput& in_;
    std::ostream& out_;
    bool failed_ = false;
};

}  // namespace hostprep

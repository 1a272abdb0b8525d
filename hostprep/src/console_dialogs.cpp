// Line-driven stand-ins for the hostprep dialogs: the main dialog, the Open dialog, the backup
// dialog and message boxes, printed to a stream and answered one line at a time.
#include "hostprep/console_dialogs.h"

#include "platform/strfmt.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <ostream>
#include <variant>
#include <vector>

namespace hostprep {
namespace {

using platform::strf;

// The answers "@1" and "@2" resolve to these ids, in whichever dialog has a control with them.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// Both dialogs give their edit this id, so "@1001=..." sets the path in the main dialog and the
// backup name in the backup dialog.
constexpr int kPathEdit = 1001;      // the path in the main dialog, the name in the backup dialog
constexpr int kChooseButton = 1000;  // "选择EXE"
constexpr int kRunButton = 3;        // "执行优化"

enum class Kind { Static, Edit, Button };
// One control of a dialog table; the order matters, because resolve sends a static text's label to
// the entry right after it.
struct Control {
    int id;  // -1 for static texts
    Kind kind;
    const char* caption;
    bool read_only = false;
};

// Tab order as in the templates; a static text labels the control after it.
const std::vector<Control> kMainDialog = {
    {-1, Kind::Static, "文件:"},
    {kPathEdit, Kind::Edit, "", true},
    {kChooseButton, Kind::Button, "选择EXE"},
    {kRunButton, Kind::Button, "执行优化"},
    {IDCANCEL, Kind::Button, "退出"},
};
// Here IDCANCEL is the button "不备份": resolving it yields NoBackup in ask_backup, while the answer
// @CANCEL yields Cancel.
const std::vector<Control> kBackupDialog = {
    {-1, Kind::Static, "备份为:"},
    {kPathEdit, Kind::Edit, ""},
    {IDOK, Kind::Button, "备份"},
    {IDCANCEL, Kind::Button, "不备份"},
};

// Strips spaces, tabs and carriage returns from both ends; "  @OK\t" gives "@OK", and an all-blank
// line gives the empty string.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string upper(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F, such as those of multibyte captions, in
    // the range toupper accepts.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// A caption as labels match it: without "&" mnemonics and a trailing ":" or "：".
std::string label_of(const std::string& caption) {
    // Drops every '&', then a trailing ':' and a trailing '：' (compared by byte length, so the
    // multibyte colon is matched as a suffix), then trims: "备份为:" becomes "备份为".
    std::string s;
    for (char c : caption) if (c != '&') s += c;
    for (const std::string colon : {":", "："})
        if (s.size() >= colon.size() && s.compare(s.size() - colon.size(), colon.size(), colon) == 0)
            s.erase(s.size() - colon.size());
    return trim(s);
}

// The control `target` names (an id or a label), or an error text.
std::variant<int, std::string> resolve(const std::vector<Control>& dialog, const std::string& target) {
    // An all-digit target is an id, never a label: "1001" names the edit, and atoi reads "03" as
    // 3, the run button of the main dialog.
    if (!target.empty() && std::all_of(target.begin(), target.end(), ::isdigit)) {
        const int id = std::atoi(target.c_str());
        for (const Control& c : dialog) if (c.id == id) return id;
        return strf("no control with id %s", target.c_str());
    }
    std::vector<int> found;
    const std::string wanted = label_of(target);
    for (std::size_t i = 0; i < dialog.size(); ++i) {
        // The empty check keeps "@" or "@:" from matching the edits, whose captions are empty.
        if (label_of(dialog[i].caption) != wanted || wanted.empty()) continue;
        // A matching static text stands for the control after it, so "@文件" resolves to 1001 in the
        // main dialog; a static text in last place would match nothing.
        if (dialog[i].kind == Kind::Static && i + 1 < dialog.size()) found.push_back(dialog[i + 1].id);
        else if (dialog[i].kind != Kind::Static) found.push_back(dialog[i].id);
    }
    if (found.size() == 1) return found[0];
    if (found.empty()) return strf("no control labelled \"%s\"", target.c_str());
    // Several matches are an error that lists every id found, in table order.
    std::string ids;
    for (int id : found) ids += strf(" %d", id);
    return strf("the label \"%s\" names several controls:%s", target.c_str(), ids.c_str());
}

void print_dialog(std::ostream& out, const char* title, const std::vector<Control>& dialog,
                  const std::string& edit_value, int default_button) {
    // Every edit shows `edit_value`; each dialog table here holds one edit, so a single value is
    // enough.
    out << "[" << title << "]\n";
    for (const Control& c : dialog) {
        switch (c.kind) {
        case Kind::Static: out << "  " << c.caption << "\n"; break;
        case Kind::Edit:
            out << "  @" << c.id << " edit" << (c.read_only ? " (read-only)" : "") << " = " << edit_value
                << "\n";
            break;
        case Kind::Button:
            out << "  @" << c.id << " button \"" << c.caption << "\""
                << (c.id == default_button ? " (default)" : "") << "\n";
            break;
        }
    }
    // Flushing shows the dialog before the next line is awaited, which matters when a person
    // answers at a terminal.
    out.flush();
}

}  // namespace

// Counts every physical line, comments included, so invalid can report the line number; drops a
// trailing CR and surrounding blanks, skips lines starting with ';', and turns a leading "\;",
// "\@" or "\#" into the character itself. Returns nullopt at the end of the stream.
std::optional<std::string> LineInput::read_raw() {
    std::string line;
    while (std::getline(in_, line)) {
        ++line_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        if (!t.empty() && t[0] == ';') continue;
        if (t.size() >= 2 && t[0] == '\\' && (t[1] == ';' || t[1] == '@' || t[1] == '#'))
            return t.substr(1);
        return t;
    }
    return std::nullopt;
}

std::optional<std::string> LineInput::next() {
    // A line taken by peek is handed out first, so a peek followed by next reads each line once.
    if (peeked_) {
        auto line = std::move(*peeked_);
        peeked_.reset();
        return line;
    }
    return read_raw();
}

std::optional<std::string> LineInput::peek() {
    // Reads ahead only once; repeated peeks return the same line until next takes it.
    if (!peeked_) peeked_ = read_raw();
    return *peeked_;
}

std::optional<ConsoleDialogs::Command> ConsoleDialogs::read_command() {
    for (;;) {
        auto line = in_.next();
        if (!line) return std::nullopt;
        // An empty line answers the dialog with OK.
        if (line->empty()) return Command{"OK", std::nullopt};
        if ((*line)[0] == '@') {
            Command c;
            // Splits "@target=value" at the first '=': only the target is trimmed, so "@1001= a b"
            // gives target "1001" and value " a b"; without '=' the value stays empty.
            const std::string rest = line->substr(1);
            const auto eq = rest.find('=');
            c.target = trim(rest.substr(0, eq));
            if (eq != std::string::npos) c.value = rest.substr(eq + 1);
            const std::string u = upper(c.target);
            // OK and CANCEL are matched in any case and stored upper-case; other targets keep
            // their case because labels compare exactly.
            if (u == "OK" || u == "CANCEL") c.target = u;
            return c;
        }
        // A line without '@' is reported; an interactive session asks again, a script ends the
        // dialog with nullopt.
        if (!invalid("a dialog expects @ID, @ID=value, @label, @OK or @CANCEL; found \"" + *line + "\""))
            return std::nullopt;
    }
}

// Reports `why` with the number of the last line read. Returns true in an interactive session, so
// the caller reads another line; in a script it sets failed_, which nothing here resets, and
// returns false so the caller stops.
bool ConsoleDialogs::invalid(const std::string& why) {
    out_ << strf("line %d: %s", in_.line_number(), why.c_str()) << "\n";
    out_.flush();
    if (in_.interactive()) return true;
    failed_ = true;
    return false;
}

std::optional<std::string> ConsoleDialogs::choose_file(const std::string& initial_name,
                                                       const std::string& filter) {
    out_ << "[打开] " << filter << "  (" << initial_name << ")\n";
    out_.flush();
    for (;;) {
        auto line = in_.next();
        if (!line) {
            // Running out of script lines while the dialog waits fails the run; at the end of
            // interactive input it is only a cancel.
            failed_ = !in_.interactive();
            return std::nullopt;
        }
        // Any capitalisation of @CANCEL cancels; an empty line takes the proposed name.
        if (upper(*line) == "@CANCEL") return std::nullopt;
        std::string chosen = line->empty() ? initial_name : *line;
        if (!line->empty() && (*line)[0] == '@') {
            if (!invalid("the file dialog expects a path or @CANCEL")) return std::nullopt;
            continue;
        }
        std::error_code ec;
        // Relative paths are made absolute against the working directory and normalised, so
        // "./x/../acad.exe" typed in /w gives "/w/acad.exe"; if that fails the path is returned as
        // typed.
        auto full = std::filesystem::absolute(chosen, ec);
        return ec ? chosen : full.lexically_normal().string();
    }
}

BackupChoice ConsoleDialogs::ask_backup(std::string& name) {
    for (;;) {
        print_dialog(out_, "选择备份", kBackupDialog, name, IDOK);
        auto command = read_command();
        if (!command) {
            // The end of a script while the dialog waits counts as Escape and fails the run.
            failed_ = failed_ || !in_.interactive();
            return BackupChoice::Cancel;
        }
        // @OK acts as the default button 备份, @CANCEL as closing the dialog, which calls the
        // operation off.
        if (command->target == "OK") return BackupChoice::Backup;
        if (command->target == "CANCEL") return BackupChoice::Cancel;
        auto id = resolve(kBackupDialog, command->target);
        if (auto* why = std::get_if<std::string>(&id)) {
            if (!invalid(*why)) return BackupChoice::Cancel;
            continue;
        }
        switch (std::get<int>(id)) {
        case kPathEdit:
            // A value renames the backup and the loop shows the dialog again with it; "@1001"
            // alone changes nothing.
            if (command->value) name = *command->value;
            break;
        case IDOK: return BackupChoice::Backup;
        case IDCANCEL: return BackupChoice::NoBackup;  // the button "不备份", not the close box
        }
    }
}

void ConsoleDialogs::message(const std::string& text) {
    out_ << "[消息] " << text << "\n";
    out_.flush();
    // A following "@OK" in any case is consumed as the acknowledgement; any other line stays for
    // the next dialog, so scripts may leave it out.
    if (auto next = in_.peek(); next && upper(*next) == "@OK") in_.next();
}

int ConsoleDialogs::run_main_dialog(PrepFlow& flow) {
    for (;;) {
        // Checked before each round because the flow's dialogs run inside the previous round and
        // may have set failed_; exit code 2 marks a failed script.
        if (failed_) return 2;
        print_dialog(out_, "HOSTPREP", kMainDialog, flow.path(), kChooseButton);
        auto command = read_command();
        // invalid inside read_command may just have set failed_.
        if (failed_) return 2;
        if (!command) return 0;  // the end of the input closes the program
        // Both answers close the program, and so does an empty line, which read_command turns into
        // OK.
        if (command->target == "OK" || command->target == "CANCEL") return 0;
        auto id = resolve(kMainDialog, command->target);
        if (auto* why = std::get_if<std::string>(&id)) {
            if (!invalid(*why)) return 2;
            continue;
        }
        switch (std::get<int>(id)) {
        case kPathEdit:
            // Naming the read-only edit is accepted; giving it a value is invalid.
            if (command->value && !invalid("control 1001 is read-only")) return 2;
            break;
        case kChooseButton: flow.choose_executable(); break;
        case kRunButton: flow.optimise(); break;
        case IDCANCEL: return 0;
        }
    }
}

}  // namespace hostprep

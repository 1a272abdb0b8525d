// The terminal's line editor over GNU readline. Readline reads through our own key reader, which
// tells a lone Esc from the start of a cursor-key sequence (no "[" or "O" follows within
// kEscWaitMs) and turns Esc and an interrupted read (Ctrl-C) into a key bound to the cancel
// function. Between lines the terminal is in "work mode" (no echo, no line buffering, signals on):
// keys typed then wait in `g_typeahead` for the next line, and an Esc among them breaks the work.
#include "platform/mfc/ui/line_editor.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>

// readline.h uses FILE without including <stdio.h> itself.
#include <readline/history.h>
#include <readline/readline.h>

#include "platform/mfc/ui/script_reader.h"

namespace ui {

namespace {

// Cursor keys arrive as Esc and their sequence in one write; a lone Esc has nothing behind it.
constexpr int kEscWaitMs = 40;
// The byte 0xFF never occurs in UTF-8 input: the key reader hands it to readline for a cancel.
constexpr int kCancelKey = 0xFF;
constexpr int kHistoryLines = 1000;

LineEditor* g_editor = nullptr;
bool g_cancelled = false;
bool g_input_gone = false;
volatile std::sig_atomic_t g_interrupted = 0;
// Keys read from the terminal but not yet given to readline (type-ahead taken while work ran).
std::string g_typeahead;
// The terminal's settings as the editor found them, put back when it goes.
struct termios g_original {};
bool g_have_original = false;

extern "C" void on_interrupt_while_reading(int) { g_interrupted = 1; }

bool input_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

/// Moves the keys the terminal holds now into g_typeahead, waiting up to `ms` for the first.
/// False when the input has ended.
bool take_available(int fd, int ms) {
    if (!input_within(fd, ms)) return true;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
        g_typeahead.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    if (n == 0 || errno != EINTR) g_input_gone = true;
    return !g_input_gone;
}

/// True when the byte after an Esc at `at` of g_typeahead makes it a key sequence (cursor keys
/// send Esc "[" or Esc "O" in one write); waits briefly for that byte when it is not there yet.
bool esc_starts_sequence(int fd, std::size_t at) {
    if (at + 1 >= g_typeahead.size()) take_available(fd, kEscWaitMs);
    return at + 1 < g_typeahead.size() && (g_typeahead[at + 1] == '[' || g_typeahead[at + 1] == 'O');
}

int read_key(FILE* stream) {
    int fd = fileno(stream);
    for (;;) {
        if (g_interrupted) {
            g_interrupted = 0;
            return kCancelKey;
        }
        if (!g_typeahead.empty()) {
            unsigned char c = static_cast<unsigned char>(g_typeahead.front());
            // A lone Esc cancels; so does one followed by a typed key ("Esc S" is Esc, then S, not
            // Meta-S: the line typed after an Esc arrives whole).
            if (c == 0x1b && !esc_starts_sequence(fd, 0)) {
                g_typeahead.erase(0, 1);
                return kCancelKey;
            }
            g_typeahead.erase(0, 1);
            return c;
        }
        if (g_input_gone) return EOF;
        unsigned char c = 0;
        ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            g_typeahead.push_back(static_cast<char>(c));
            continue;
        }
        if (n == 0 || errno != EINTR) {
            g_input_gone = true;
            return EOF;
        }
    }
}

/// Work mode: signals (Ctrl-C) stay on, echo and line buffering go, so that keys typed while a
/// command works are seen one by one and show only when the next line is read.
void enter_work_mode() {
    if (!g_have_original) return;
    struct termios work = g_original;
    work.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    work.c_lflag |= ISIG;
    work.c_cc[VMIN] = 1;
    work.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &work);
}

void restore_terminal() {
    if (g_have_original) tcsetattr(STDIN_FILENO, TCSANOW, &g_original);
}

int cancel_line(int count, int key) {
    g_cancelled = true;
    return rl_newline(count, key);
}

char* complete_word(const char* text, int state) {
    static std::vector<std::string> matches;
    static std::size_t next = 0;
    if (state == 0) {
        matches.clear();
        next = 0;
        std::size_t n = std::strlen(text);
        if (g_editor)
            for (const std::string& w : g_editor->completions())
                if (w.size() >= n && strncasecmp(w.c_str(), text, n) == 0) matches.push_back(w);
    }
    return next < matches.size() ? strdup(matches[next++].c_str()) : nullptr;
}

char** complete(const char* text, int start, int) {
    rl_attempted_completion_over = 1;   // never file names
    if (start != 0) return nullptr;     // only the first word: a command name or a keyword
    return rl_completion_matches(text, complete_word);
}

/// Readline needs a character type that reads UTF-8 to move over Chinese text; the terminal speaks
/// UTF-8 whatever the environment's locale says.
void use_utf8_characters() {
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

LineEditor::LineEditor(std::string history_file, Completer completer)
    : history_file_(std::move(history_file)), completer_(std::move(completer)) {
    g_editor = this;
    use_utf8_characters();
    rl_readline_name = "cadhost";
    rl_catch_signals = 0;   // Ctrl-C while reading cancels: see read_line
    rl_initialize();
    rl_getc_function = read_key;
    rl_attempted_completion_function = complete;
    rl_variable_bind("completion-ignore-case", "on");
    rl_variable_bind("input-meta", "on");
    rl_variable_bind("output-meta", "on");
    rl_variable_bind("convert-meta", "off");
    rl_variable_bind("enable-bracketed-paste", "off");   // a pasted script runs line by line
    rl_bind_key(kCancelKey, cancel_line);
    // Readline asks whether more of a key sequence is there: keys may wait in our own buffer.
    rl_input_available_hook = [] { return (!g_typeahead.empty() || input_within(STDIN_FILENO, 0)) ? 1 : 0; };
    // Tab puts in the first word that fits, the next Tab the next one, as CAD command lines do.
    rl_bind_key('\t', rl_menu_complete);
    using_history();
    stifle_history(kHistoryLines);
    if (!history_file_.empty()) read_history(history_file_.c_str());
    g_input_gone = false;
    g_typeahead.clear();
    g_have_original = tcgetattr(STDIN_FILENO, &g_original) == 0;
}

LineEditor::~LineEditor() {
    save_history();
    if (reader_) reader_->set_line_source(nullptr);
    restore_terminal();
    g_have_original = false;
    if (g_editor == this) g_editor = nullptr;
}

bool LineEditor::input_gone() { return g_input_gone; }

bool LineEditor::escape_pressed() {
    if (!g_editor || g_input_gone) return false;
    const int fd = STDIN_FILENO;
    take_available(fd, 0);
    for (std::size_t i = g_typeahead.find('\x1b'); i != std::string::npos; i = g_typeahead.find('\x1b', i + 1)) {
        if (esc_starts_sequence(fd, i)) continue;
        g_typeahead.erase(i, 1);
        return true;
    }
    return false;
}

std::vector<std::string> LineEditor::completions() const { return completer_ ? completer_() : std::vector<std::string>{}; }

void LineEditor::save_history() {
    if (history_file_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(history_file_).parent_path(), ec);
    if (!std::filesystem::exists(history_file_, ec)) {
        write_history(history_file_.c_str());
    } else if (new_lines_ > 0) {
        // Only this session's lines are added: another session may have written its own since
        // this one read the file.
        append_history(std::min(new_lines_, history_length), history_file_.c_str());
        history_truncate_file(history_file_.c_str(), kHistoryLines);
    }
    new_lines_ = 0;
}

std::optional<std::string> LineEditor::read_line(const std::string& prompt) {
    // Ctrl-C interrupts the read instead of restarting it; the program's own handler (a break of
    // long work) comes back afterwards.
    struct sigaction ours {}, saved {};
    ours.sa_handler = on_interrupt_while_reading;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = 0;
    sigaction(SIGINT, &ours, &saved);
    g_interrupted = 0;
    g_cancelled = false;
    std::fflush(stdout);
    rl_already_prompted = 1;
    // Readline echoes only when it finds the terminal echoing: the terminal's own settings first.
    restore_terminal();
    char* raw = readline(prompt.c_str());
    sigaction(SIGINT, &saved, nullptr);
    // Until the next line the command works: keys typed meanwhile wait unechoed.
    enter_work_mode();
    std::optional<std::string> line;
    if (raw) line = std::string(raw);
    std::free(raw);
    if (g_cancelled) return std::string(kCancelLine);
    if (line && !line->empty() && *line != last_line_) {
        add_history(line->c_str());
        last_line_ = *line;
        ++new_lines_;
    }
    return line;
}

std::unique_ptr<LineEditor> LineEditor::attach_to_current_reader(std::string history_file, Completer completer) {
    ScriptReader& reader = current_reader();
    if (!reader.is_terminal() || !isatty(STDOUT_FILENO)) return nullptr;
    auto editor = std::make_unique<LineEditor>(std::move(history_file), std::move(completer));
    editor->reader_ = &reader;
    LineEditor* e = editor.get();
    reader.set_line_source([e](const std::string& prompt) { return e->read_line(prompt); });
    return editor;
}

}  // namespace ui

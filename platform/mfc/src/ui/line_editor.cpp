// The terminal's line editor over GNU readline. Readline reads through our own key reader, which
// tells a lone Esc from the start of a cursor-key sequence (nothing follows within kEscWaitMs) and
// turns Esc and an interrupted read (Ctrl-C) into a key bound to the cancel function.
#include "platform/mfc/ui/line_editor.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt_while_reading(int) { g_interrupted = 1; }

bool input_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

int read_key(FILE* stream) {
    int fd = fileno(stream);
    for (;;) {
        if (g_interrupted) {
            g_interrupted = 0;
            return kCancelKey;
        }
        unsigned char c = 0;
        ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            if (c == 0x1b && !input_within(fd, kEscWaitMs)) return kCancelKey;
            return c;
        }
        if (n == 0) return EOF;
        if (errno != EINTR) return EOF;
    }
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
    // Tab puts in the first word that fits, the next Tab the next one, as CAD command lines do.
    rl_bind_key('\t', rl_menu_complete);
    using_history();
    stifle_history(kHistoryLines);
    if (!history_file_.empty()) read_history(history_file_.c_str());
}

LineEditor::~LineEditor() {
    save_history();
    if (reader_) reader_->set_line_source(nullptr);
    if (g_editor == this) g_editor = nullptr;
}

std::vector<std::string> LineEditor::completions() const { return completer_ ? completer_() : std::vector<std::string>{}; }

void LineEditor::save_history() {
    if (history_file_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(history_file_).parent_path(), ec);
    write_history(history_file_.c_str());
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
    char* raw = readline(prompt.c_str());
    sigaction(SIGINT, &saved, nullptr);
    std::optional<std::string> line;
    if (raw) line = std::string(raw);
    std::free(raw);
    if (g_cancelled) return std::string(kCancelLine);
    if (line && !line->empty() && *line != last_line_) {
        add_history(line->c_str());
        last_line_ = *line;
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

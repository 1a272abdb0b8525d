// The answer reader shared by dialogs, message boxes and the host's prompts.
#include "platform/mfc/ui/script_reader.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string_view>

#include "platform/mfc/exception.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/strfmt.h"

namespace ui {

namespace {

// Index of the first character that is not a space or tab; npos for a blank line.
std::size_t first_non_blank(const std::string& s) {
    return s.find_first_not_of(" \t");
}

// The reader installed by set_current_reader. When it is null, current_reader falls back to
// g_default, a standard-input reader created on first need.
ScriptReader* g_current = nullptr;
std::unique_ptr<ScriptReader> g_default;

}  // namespace

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). On reaching the character
// after the first kMaxShownChars, it cuts just before it and appends an ellipsis. With a limit of
// 3, "abcd" becomes "abc…", while "abc" is returned whole.
std::string clip_for_display(const std::string& text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;   // inside a character
        if (chars++ == kMaxShownChars) return text.substr(0, i) + "\u2026";
    }
    return text;
}

bool ScriptLine::is_command() const {
    // Escaped lines never count as commands, so a line written as \@ reads as literal text.
    if (escaped) return false;
    auto i = first_non_blank(text);
    return i != std::string::npos && text[i] == '@';
}

std::string ScriptLine::trimmed() const {
    auto b = text.find_first_not_of(" \t");
    // A line of only blanks trims to an empty string.
    if (b == std::string::npos) return {};
    auto e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

/// Passes output through to the caller's stream, keeping the text written since the last line end:
/// the prompt a line editor shows again when it redraws the line, and whether a message is still
/// open when the next prompt comes.
class ScriptReader::LineTracker final : public std::streambuf {
public:
    explicit LineTracker(std::ostream& target) : target_(target) {}
    const std::string& open_line() const { return open_; }
    void line_ended() { open_.clear(); }

protected:
    int_type overflow(int_type ch) override {
        // End-of-file passes through without being recorded or forwarded.
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        char c = traits_type::to_char_type(ch);
        note(&c, 1);
        return target_.rdbuf()->sputc(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        note(s, static_cast<std::size_t>(n));
        return target_.rdbuf()->sputn(s, n);
    }
    int sync() override { return target_.rdbuf()->pubsync(); }

private:
    // A prompt longer than this is kept by its end: only a line editor's redraw uses it.
    static constexpr std::size_t kMaxOpenLine = 4096;
    // Only the text after the last newline in a write is kept, appended to the open line. Writing
    // "done\nName: " leaves an open line of "Name: ".
    void note(const char* s, std::size_t n) {
        std::string_view text(s, n);
        auto nl = text.rfind('\n');
        if (nl != std::string_view::npos) {
            open_.clear();
            text.remove_prefix(nl + 1);
        }
        open_.append(text);
        if (open_.size() > kMaxOpenLine) open_.erase(0, open_.size() - kMaxOpenLine);
    }
    std::ostream& target_;   // its buffer is looked up each time: a test may swap std::cout's
    std::string open_;
};

// All output through out() passes the tracker, so at_line_start and open_line see everything
// written that way.
ScriptReader::ScriptReader(std::istream& in, bool terminal, std::string name, std::ostream* out)
    : in_(in), terminal_(terminal), name_(std::move(name)) {
    std::ostream& target = out ? *out : std::cout;
    tracker_ = std::make_unique<LineTracker>(target);
    tracked_out_ = std::make_unique<std::ostream>(tracker_.get());
    out_ = tracked_out_.get();
}

bool ScriptReader::at_line_start() const { return tracker_->open_line().empty(); }
const std::string& ScriptReader::open_line() const { return tracker_->open_line(); }

ScriptReader::~ScriptReader() {
    if (g_current == this) g_current = nullptr;
}

Result<std::unique_ptr<ScriptReader>> ScriptReader::open_file(const std::string& path, std::ostream* out) {
    // Binary mode keeps a line's \r, which read_raw strips. The reader takes ownership of the
    // stream through owned_, so the file lives as long as the reader.
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) return platform::fail(platform::strf("cannot open script %s", path.c_str()));
    auto reader = std::make_unique<ScriptReader>(*file, /*terminal=*/false, path, out);
    reader->owned_ = std::move(file);
    return reader;
}

std::unique_ptr<ScriptReader> ScriptReader::standard_input(std::ostream* out) {
    // The reader counts as a terminal only when standard input is a tty.
    bool tty = isatty(STDIN_FILENO) != 0;
    return std::make_unique<ScriptReader>(std::cin, tty, "standard input", out);
}

Result<std::unique_ptr<ScriptReader>> ScriptReader::for_program(const std::string* script_path, std::ostream* out) {
    if (script_path) return open_file(*script_path, out);
    return standard_input(out);
}

std::optional<ScriptLine> ScriptReader::read_raw() {
    std::string text;
    auto next = [&] {
        // A terminal with a line source gets the open line as its prompt; every other reader reads
        // with plain getline.
        if (!terminal_ || !source_) return static_cast<bool>(std::getline(in_, text));
        // Pending output is flushed before the source is asked for a line.
        out_->flush();
        auto typed = source_(tracker_->open_line());
        tracker_->line_ended();   // the editor ended the line on the screen
        if (!typed) return false;
        text = std::move(*typed);
        return true;
    };
    // Comment lines are skipped without being returned, but they still count as physical lines for
    // numbering.
    while (next()) {
        ++physical_line_;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // A byte-order mark is removed only from the first physical line.
        if (physical_line_ == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // UTF-8 BOM
        auto i = first_non_blank(text);
        if (i != std::string::npos && text[i] == ';') continue;  // comment
        ScriptLine line{std::move(text), physical_line_, false};
        // A backslash before ;, @ or # escapes that character. Everything up to and including the
        // backslash is removed, leading blanks too, and the line is marked escaped: "  \;x"
        // becomes ";x". A backslash at the end of a line stays.
        if (i != std::string::npos && line.text[i] == '\\' && i + 1 < line.text.size()) {
            char c = line.text[i + 1];
            if (c == ';' || c == '@' || c == '#') {
                line.text.erase(0, i + 1);
                line.escaped = true;
            }
        }
        return line;
    }
    return std::nullopt;
}

// A one-line lookahead cached in peeked_. Once stopped, the reader returns nothing, even if a line
// was peeked.
std::optional<ScriptLine> ScriptReader::peek_line() {
    if (stopped_) return std::nullopt;
    if (!peeked_) peeked_ = read_raw();
    return peeked_;
}

std::optional<ScriptLine> ScriptReader::next_line() {
    auto line = peek_line();
    peeked_.reset();
    if (line) {
        // The number is kept so that stop can report the line of the failing answer.
        line_number_ = line->number;
        if (echo()) out() << clip_for_display(line->text) << "\n";
    }
    return line;
}

bool ScriptReader::at_end() { return !peek_line().has_value(); }

// On a terminal the message is shown and true means "ask again". A script reader stops instead and
// returns false.
bool ScriptReader::reject(const std::string& message) {
    if (terminal_) {
        out() << clip_for_display(message) << "\n";
        return true;
    }
    stop(message);
    return false;
}

void ScriptReader::stop(const std::string& full_message) {
    // Messages quote the answer they refuse: a huge answer is shown by its start.
    const std::string message = clip_for_display(full_message);
    // A terminal reader only prints the message and keeps going.
    if (terminal_) {
        out() << message << "\n";
        return;
    }
    // A script reader stops once: later calls are ignored, and failure_ keeps the first message,
    // prefixed with name:line when a line has been read.
    if (stopped_) return;
    stopped_ = true;
    peeked_.reset();
    failure_ = line_number_ > 0 ? platform::strf("%s:%d: %s", name_.c_str(), line_number_, message.c_str())
                                : platform::strf("%s: %s", name_.c_str(), message.c_str());
    out() << failure_ << "\n";
}

// Routes the mfc layer's message boxes through AfxMessageBox. It is installed once, on the first
// use of a reader.
void install_message_hooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    platform::mfc::set_message_hook([](const CString& text, UINT type) { return AfxMessageBox(text, type); });
}

ScriptReader& current_reader() {
    install_message_hooks();
    if (g_current) return *g_current;
    if (!g_default) g_default = ScriptReader::standard_input();
    return *g_default;
}

// Returns the reader it replaces, so a caller can put it back. Passing null makes current_reader
// fall back to the default reader.
ScriptReader* set_current_reader(ScriptReader* reader) {
    install_message_hooks();
    ScriptReader* previous = g_current;
    g_current = reader;
    return previous;
}

}  // namespace ui

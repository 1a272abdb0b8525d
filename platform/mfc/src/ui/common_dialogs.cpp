// Message boxes and the file, folder and colour choosers, answered from the current script reader.
#include "platform/mfc/ui/common_dialogs.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <ostream>

#include "platform/mfc/ui/driver.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "window_internal.h"

using platform::strf;
using platform::win::narrow;
using platform::win::widen;

// The shell item handle here carries only the chosen folder as an absolute wide path.
// SHBrowseForFolder allocates it with new, SHGetPathFromIDList copies the path out, and ILFree
// deletes it.
struct ITEMIDLIST_tag {
    std::wstring path;
};

namespace {

struct Answer {
    const char* word;
    int id;
};
// Maps each answer word, as typed after the command sign, to a button id. MessageBox matches typed
// commands against it, and word_of looks it up in reverse for printing.
const Answer kAnswers[] = {{"OK", IDOK},         {"CANCEL", IDCANCEL}, {"YES", IDYES},      {"NO", IDNO},
                           {"RETRY", IDRETRY},   {"ABORT", IDABORT},   {"IGNORE", IDIGNORE}};

// Returns "?" for an id that is not in kAnswers.
const char* word_of(int id) {
    for (auto& a : kAnswers)
        if (a.id == id) return a.word;
    return "?";
}

// Button order matters: MessageBox indexes this vector with the MB_DEFBUTTON2/3 choice. MB_OK and
// any type not listed give OK alone.
std::vector<int> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

// Trims only spaces and tabs, and upper-cases byte by byte, so " @yes\t" becomes "@YES". An
// all-blank string gives an empty string.
std::string upper_trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::string t = s.substr(b, s.find_last_not_of(" \t") - b + 1);
    for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/// Reads an answer line for a chooser. Nothing when the chooser is cancelled: by @CANCEL, by the end
/// of input (which stops a script run) or by invalid input in a script.
template <class Check>
std::optional<std::string> read_choice(const std::string& what, Check&& check) {
    // Each pass reads one line. A command line other than @CANCEL or @ESC (in any case) is turned
    // into an error, not passed to check. An escaped line reaches check untrimmed. On a failed
    // check, a false return from reject cancels the chooser, and otherwise the loop reads again.
    ui::ScriptReader& reader = ui::current_reader();
    for (;;) {
        if (reader.is_terminal()) reader.out() << "> " << std::flush;
        auto line = reader.next_line();
        if (!line) {
            if (!reader.is_terminal()) reader.stop(strf("end of input while %s waits", what.c_str()));
            return std::nullopt;
        }
        if (line->is_command() && (upper_trim(line->trimmed()) == "@CANCEL" || upper_trim(line->trimmed()) == "@ESC"))
            return std::nullopt;
        Result<std::string> r = line->is_command()
                                    ? Result<std::string>(platform::fail(strf("%s takes an answer or @CANCEL, not \"%s\"", what.c_str(), line->text.c_str())))
                                    : check(line->escaped ? line->text : line->trimmed());
        if (r) return *r;
        if (!reader.reject(r.error().message)) return std::nullopt;
    }
}

}  // namespace

// Prints the question with its choices and default, then only peeks at the next line. A line that
// does not answer this box stays unread for whatever reads next, and the default button is
// returned.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    (void)owner;
    ui::ScriptReader& reader = ui::current_reader();
    std::vector<int> buttons = buttons_of(type);
    // Worked case: MB_YESNO|MB_DEFBUTTON2 gives buttons {IDYES, IDNO}, def 1, answer IDNO, printed
    // as "[@YES @NO; default @NO]".
    size_t def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
    // Clamps a default index past the last button. MB_DEFBUTTON3 on a two-button box picks the
    // second button.
    int answer = buttons[std::min(def, buttons.size() - 1)];
    std::string choices;
    for (int b : buttons) choices += (choices.empty() ? "@" : " @") + std::string(word_of(b));
    std::string head = caption && *caption ? narrow(caption) + ": " : std::string();
    reader.out() << strf("** %s%s [%s; default @%s]\n", head.c_str(), narrow(text ? text : L"").c_str(), choices.c_str(),
                         word_of(answer));
    if (reader.is_terminal()) reader.out() << "> " << std::flush;
    auto line = reader.peek_line();
    // At the end of input the default is taken and nothing is consumed.
    if (!line) return answer;
    if (line->is_command()) {
        // Drops the first character, the command sign, so "@yes" compares as "YES".
        std::string word = upper_trim(line->trimmed()).substr(1);
        // Only a terminal treats @ESC as the Esc key. In a script, @ESC matches no answer word, so
        // the line stays unread and the default is returned.
        if (word == "ESC" && reader.is_terminal()) {   // the Esc key: Cancel where the box has it
            reader.next_line();
            return std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end() ? IDCANCEL : answer;
        }
        // A word naming a button this box lacks, such as @RETRY on a Yes/No box, is left unread
        // and the default is returned.
        for (auto& a : kAnswers)
            if (word == a.word && std::find(buttons.begin(), buttons.end(), a.id) != buttons.end()) {
                reader.next_line();
                return a.id;
            }
    } else if (reader.is_terminal() && line->trimmed().empty() && !line->escaped) {
        reader.next_line();  // Enter at a terminal takes the default
    }
    return answer;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT help_id) {
    (void)help_id;
    return MessageBox(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT string_id, UINT type, UINT help_id) {
    CString text;
    // Loads the resource text, then shows it the same way as a literal string.
    text.LoadString(string_id);
    return AfxMessageBox(text, type, help_id);
}

// ---- CFileDialog
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL open_dialog, LPCTSTR default_ext, LPCTSTR file_name, DWORD flags, LPCTSTR filter, CWnd* parent)
    : open_(open_dialog != FALSE), default_ext_(default_ext), file_name_(file_name), filter_(filter) {
    m_pParentWnd = parent;
    // The flags and filter are also kept in m_ofn, where DoModal reads the flags and any title set
    // by the caller.
    m_ofn.Flags = flags;
    m_ofn.lpstrFilter = filter;
}

INT_PTR CFileDialog::DoModal() {
    ui::ScriptReader& reader = ui::current_reader();
    std::wstring title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (open_ ? L"Open" : L"Save As");
    std::wstring filter = filter_.str();
    // The filter's '|' separators are printed as spaces, so "Text|*.txt||" shows as "Text *.txt
    // ".
    std::replace(filter.begin(), filter.end(), L'|', L' ');
    reader.out() << strf("File dialog \"%s\" (%s) filter: %s%s\n", narrow(title).c_str(), open_ ? "open" : "save",
                         narrow(filter).c_str(),
                         file_name_.IsEmpty() ? "" : (" default: " + narrow(file_name_.str())).c_str());
    DWORD flags = m_ofn.Flags;
    // The default extension loses leading '*' and '.' characters, so "*.txt" becomes "txt".
    std::wstring ext = default_ext_.str();
    while (!ext.empty() && (ext[0] == L'*' || ext[0] == L'.')) ext.erase(0, 1);
    // Paths are handled as UTF-8 bytes: a wide path would need the C library's locale to convert.
    auto check = [&](const std::string& answer) -> Result<std::string> {
        std::string name = answer;
        // An empty answer falls back to the dialog's default file name. If both are empty, the
        // answer is rejected.
        if (name.empty()) name = narrow(file_name_.str());
        if (name.empty()) return platform::fail("the file dialog needs a file name or @CANCEL");
        std::filesystem::path p(name);
        // An extension is added only when the name has none. "report" becomes "report.txt", while
        // "a.b" is kept unchanged.
        if (!p.has_extension() && !ext.empty()) p += "." + narrow(ext);
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(p, ec);
        // If absolute() fails, the name is used as given, possibly relative.
        if (ec) full = p;
        // OFN_FILEMUSTEXIST is checked only for open dialogs. OFN_PATHMUSTEXIST applies to both
        // kinds and needs the parent folder to exist.
        if (open_ && (flags & OFN_FILEMUSTEXIST) && !std::filesystem::is_regular_file(full, ec))
            return platform::fail(strf("file %s does not exist", full.string().c_str()));
        if ((flags & OFN_PATHMUSTEXIST) && full.has_parent_path() && !std::filesystem::is_directory(full.parent_path(), ec))
            return platform::fail(strf("folder %s does not exist", full.parent_path().string().c_str()));
        return full.string();
    };
    auto chosen = read_choice("the file dialog", check);
    // A save dialog that prompts before overwriting asks about an existing file; No reads a path
    // again. Open dialogs never ask.
    bool asked = false;
    // Repeats until the path names nothing existing, the user answers Yes, or the chooser is
    // cancelled.
    while (chosen && !open_ && (flags & OFN_OVERWRITEPROMPT) && std::filesystem::exists(std::filesystem::path(*chosen))) {
        asked = true;
        std::wstring question = widen(*chosen) + L" already exists.\nDo you want to replace it?";
        // No is the default button, so an Enter at a terminal reads a new path instead of
        // replacing the file.
        if (::MessageBox(nullptr, question.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES) break;
        chosen = read_choice("the file dialog", check);
    }
    // A script may confirm the replacement in advance: "@YES" after a path with no file to replace
    // is taken too, so that a script runs again over what it wrote the first time.
    if (chosen && !asked && !open_ && (flags & OFN_OVERWRITEPROMPT) && !reader.is_terminal()) {
        // Only peeks, so a following line other than @YES is left for the next reader.
        const std::optional<ui::ScriptLine> next = reader.peek_line();
        if (next && next->is_command() && upper_trim(next->trimmed()) == "@YES") (void)reader.next_line();
    }
    if (!chosen) return IDCANCEL;
    // path_ is set only on OK. After a cancel, the getters below still see the previous path.
    path_ = CString(widen(*chosen));
    return IDOK;
}

namespace {
std::filesystem::path chosen_path(const CString& path) { return std::filesystem::path(narrow(path.str())); }
CString path_text(const std::filesystem::path& p) { return CString(widen(p.string())); }
}  // namespace

// The getters split path_. For a path ending in report.txt they give "report.txt", "txt" (the dot
// dropped), "report" and the containing folder.
CString CFileDialog::GetFileName() const { return path_text(chosen_path(path_).filename()); }
CString CFileDialog::GetFileExt() const {
    std::string e = chosen_path(path_).extension().string();
    return path_text(e.empty() ? e : e.substr(1));
}
CString CFileDialog::GetFileTitle() const { return path_text(chosen_path(path_).stem()); }
CString CFileDialog::GetFolderPath() const { return path_text(chosen_path(path_).parent_path()); }

// ---- colours
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : colour_(initial) {
    // colour_ and m_cc.rgbResult both start at the initial colour and are both updated on OK.
    m_pParentWnd = parent;
    m_cc.Flags = flags;
    m_cc.rgbResult = initial;
}

INT_PTR CColorDialog::DoModal() {
    ui::ScriptReader& reader = ui::current_reader();
    reader.out() << strf("Colour dialog (current %d,%d,%d): r,g,b\n", GetRValue(colour_), GetGValue(colour_), GetBValue(colour_));
    auto chosen = read_choice("the colour dialog", [](const std::string& answer) -> Result<std::string> {
        int r = 0, g = 0, b = 0;
        char tail = 0;
        // Spaces may come before each comma. The trailing %c makes any further non-space text give
        // a count of 4, so "1,2,3x" is rejected while "10 , 20,30" is accepted and normalised to
        // "10,20,30".
        if (std::sscanf(answer.c_str(), "%d ,%d ,%d %c", &r, &g, &b, &tail) != 3 || r < 0 || r > 255 || g < 0 || g > 255 ||
            b < 0 || b > 255)
            return platform::fail(strf("a colour is r,g,b with numbers from 0 to 255, not \"%s\"", answer.c_str()));
        return strf("%d,%d,%d", r, g, b);
    });
    if (!chosen) return IDCANCEL;
    int r = 0, g = 0, b = 0;
    // Parses the normalised form that check returned, which is always three numbers from 0 to 255.
    std::sscanf(chosen->c_str(), "%d,%d,%d", &r, &g, &b);
    colour_ = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
    m_cc.rgbResult = colour_;
    return IDOK;
}

bool acedSetColorDialog(int& colour, bool allow_meta_colours, int current_layer_colour) {
    ui::ScriptReader& reader = ui::current_reader();
    // Indices run from 0 to 256 when meta colours are allowed, and from 1 to 255 otherwise.
    int lo = allow_meta_colours ? 0 : 1, hi = allow_meta_colours ? 256 : 255;
    reader.out() << strf("Colour index (current %d, layer %d; %d-%d%s)\n", colour, current_layer_colour, lo, hi,
                         allow_meta_colours ? ", 0 ByBlock, 256 ByLayer" : "");
    auto chosen = read_choice("the colour dialog", [&](const std::string& answer) -> Result<std::string> {
        char* end = nullptr;
        long v = std::strtol(answer.c_str(), &end, 10);
        // The whole answer must be a number: "12a" fails on *end, and an empty answer fails on its
        // own.
        if (answer.empty() || *end != 0 || v < lo || v > hi)
            return platform::fail(strf("a colour index is a number from %d to %d, not \"%s\"", lo, hi, answer.c_str()));
        return std::to_string(v);
    });
    if (!chosen) return false;
    // The index is written back only on OK. A cancel leaves colour as it was and returns false.
    colour = std::stoi(*chosen);
    return true;
}

// ---- folders
LPITEMIDLIST SHBrowseForFolder(BROWSEINFOW* info) {
    ui::ScriptReader& reader = ui::current_reader();
    std::string title = info && info->lpszTitle ? narrow(info->lpszTitle) : "";
    reader.out() << strf("Folder dialog \"%s\"\n", title.c_str());
    auto chosen = read_choice("the folder dialog", [](const std::string& answer) -> Result<std::string> {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(answer), ec);
        // The answer is made absolute and must name an existing folder. An empty answer or a
        // failed conversion is rejected.
        if (answer.empty() || ec || !std::filesystem::is_directory(p, ec))
            return platform::fail(strf("folder \"%s\" does not exist", answer.c_str()));
        return p.string();
    });
    if (!chosen) return nullptr;
    // The caller owns the returned item and releases it with ILFree.
    auto* item = new ITEMIDLIST_tag{widen(*chosen)};
    if (info && info->pszDisplayName) {
        std::wstring name = std::filesystem::path(item->path).filename().wstring();
        // Copies only the last path component, cut to MAX_PATH-1 characters plus the terminator.
        // The buffer is taken to hold MAX_PATH characters.
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::copy_n(name.data(), n, info->pszDisplayName);
        info->pszDisplayName[n] = 0;
    }
    return item;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST item, LPWSTR path) {
    if (!item || !path) return FALSE;
    // A path of MAX_PATH characters or more does not fit with its terminator. The call then
    // returns FALSE with an empty string.
    if (item->path.size() >= static_cast<size_t>(MAX_PATH)) {
        path[0] = 0;
        return FALSE;
    }
    // The +1 copies the terminating zero as well.
    std::copy(item->path.c_str(), item->path.c_str() + item->path.size() + 1, path);
    return TRUE;
}

// Deletes an item made by SHBrowseForFolder. A null item is allowed, since delete ignores it.
void ILFree(LPITEMIDLIST item) { delete item; }

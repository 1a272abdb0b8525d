// The dialog driver: prints dialogs and applies the lines of the current script reader to them,
// acting as the user would (typing into edits, picking items, clicking, dragging), so that every
// notification reaches the dialog's message map in the order a real session produces.
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/frame.h"

#include <algorithm>
#include <cwctype>
#include <ostream>

#include "platform/mfc/ui/dialog.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "window_internal.h"

using namespace ui::detail;
using platform::strf;
using platform::win::narrow;
using platform::win::widen;
using ui::ControlKind;

namespace ui::detail {
// A function-local static, initialised on first use. select_tree_item sets it to TVC_BYMOUSE
// around one selection and restores the previous value afterwards.
UINT& tree_select_action() {
    static UINT action = TVC_UNKNOWN;
    return action;
}
}  // namespace ui::detail

namespace ui {

namespace {

std::string n8(const std::wstring& s) { return narrow(s); }

// ---- names, labels and values

std::wstring normalise_label(std::wstring s) {
    // A mnemonic written after the text in parentheses, "名称(&N)", goes with its parentheses.
    for (size_t p = s.find(L"(&"); p != std::wstring::npos; p = s.find(L"(&", p)) {
        // A mnemonic in parentheses is removed with its parentheses. For example, "Name(&N):"
        // becomes "Name:". Any other "(&" is stepped over and its '&' handled below.
        if (p + 3 < s.size() && s[p + 3] == L')') s.erase(p, 4);
        else ++p;
    }
    // A single '&' is dropped as a mnemonic marker and "&&" is kept as one '&'. For example, "Save
    // && &Exit" becomes "Save & Exit".
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&') {
            if (i + 1 < s.size() && s[i + 1] == L'&') { out.push_back(L'&'); ++i; }
            continue;
        }
        out.push_back(s[i]);
    }
    auto trim = [](std::wstring& t) {
        auto b = t.find_first_not_of(L" \t");
        if (b == std::wstring::npos) { t.clear(); return; }
        t = t.substr(b, t.find_last_not_of(L" \t") - b + 1);
    };
    trim(out);
    while (!out.empty() && (out.back() == L':' || out.back() == L'\uFF1A')) out.pop_back();
    trim(out);
    return out;
}

// Lengths must match, and each character is compared after towlower.
bool same_label(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// These are the kinds whose own text is their label.
bool captioned(HWND h) {
    switch (h->kind) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Radio:
        case ControlKind::Static:
        case ControlKind::GroupBox: return true;
        default: return false;
    }
}

/// The label a control answers to: its caption, or the static text just before it in tab order.
std::wstring label_of(HWND h) {
    // Other controls answer to the Static sibling just before them in their parent's child order.
    if (captioned(h)) return normalise_label(h->text);
    if (!h->parent) return {};
    auto& s = h->parent->children;
    auto it = std::find(s.begin(), s.end(), h);
    // A first child, or a control missing from its parent's list, has no label.
    if (it == s.begin() || it == s.end()) return {};
    HWND before = *(it - 1);
    // Only a Static right before counts; a group box or a button there gives no label.
    return before->kind == ControlKind::Static ? normalise_label(before->text) : std::wstring();
}

bool is_droplist(HWND h) { return (h->style & 0x3) == CBS_DROPDOWNLIST; }

std::string kind_name(HWND h) {
    // A control object's ui_kind replaces the built-in name.
    if (h->object)
        if (const char* k = h->object->ui_kind()) return k;
    switch (h->kind) {
        case ControlKind::Static: return "text";
        case ControlKind::GroupBox: return "group";
        case ControlKind::Button: return "button";
        case ControlKind::CheckBox: return "check";
        case ControlKind::Radio: return "radio";
        // Read-only edits, drop-down lists and drag lists get their own names, so the listing
        // shows what input each one takes.
        case ControlKind::Edit: return (h->style & ES_READONLY) ? "readonly" : "edit";
        case ControlKind::ComboBox: return is_droplist(h) ? "droplist" : "combo";
        case ControlKind::ListBox: return dynamic_cast<CDragListBox*>(h->object) ? "draglist" : "listbox";
        case ControlKind::ListCtrl: return "listctrl";
        case ControlKind::TreeCtrl: return "tree";
        case ControlKind::DateTime: return "date";
        case ControlKind::Spin: return "spin";
        case ControlKind::Slider: return "slider";
        case ControlKind::Progress: return "progress";
        case ControlKind::Tab: return "tab";
        case ControlKind::Toolbar: return "toolbar";
        case ControlKind::Tooltip: return "tooltip";
        case ControlKind::ScrollBar: return "scrollbar";
        case ControlKind::Dialog: return "dialog";
        case ControlKind::Custom: return "custom";
    }
    return "control";
}

// Joins the texts from the root down with '/'. For example, item "b" under "a" gives "a/b". A '/'
// inside a text is not escaped.
std::wstring tree_path(HTREEITEM item) {
    std::wstring path;
    for (HTREEITEM p = item; p; p = p->parent) path = p->text + (path.empty() ? L"" : L"/" + path);
    return path;
}

// Items are separated by " | "; an empty vector gives an empty string.
std::wstring join_items(const std::vector<std::wstring>& items) {
    std::wstring out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? L" | " : L"") + items[i];
    return out;
}

// YYYY-MM-DD, the same form set_value accepts for date controls.
std::wstring date_text(const SYSTEMTIME& t) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    return buffer;
}

// Builds the TTN_NEEDTEXTW request a tool tip would send and delivers it to the toolbar. A toolbar
// without a parent gives no tip.
std::wstring tip_of(HWND bar, UINT command) {
    if (!bar->parent) return {};
    NMTTDISPINFOW info;
    // The source is the toolbar's tool tip when that is live, else the toolbar itself, so handlers
    // that check the sender see what they expect.
    info.hdr.hwndFrom = is_live(bar->tooltip) ? bar->tooltip : bar;
    info.hdr.idFrom = command;
    info.hdr.code = TTN_NEEDTEXTW;
    // The tool tip asks the toolbar, which passes what it does not answer itself to its parent.
    send(bar, WM_NOTIFY, command, reinterpret_cast<LPARAM>(&info));
    const wchar_t* text = info.lpszText ? info.lpszText : info.szText;
    size_t n = 0;
    while (n < 80 && text[n]) ++n;  // the buffer holds 80 characters; a pointer answer is read as far
    // A pointer answer is copied in full; a buffer answer is copied as the counted characters.
    return info.lpszText ? std::wstring(info.lpszText) : std::wstring(text, n);
}

/// The value part of a control's listing line, empty for controls without one.
std::wstring value_text(HWND h) {
    // A control object's ui_value replaces the built-in value text.
    if (h->object)
        if (auto v = h->object->ui_value()) return *v;
    switch (h->kind) {
        // The text is quoted as it is; quotes inside it are not escaped.
        case ControlKind::Edit: return L"= \"" + h->text + L"\"";
        case ControlKind::CheckBox:
        // The check state prints as 0, 1 or 2.
        case ControlKind::Radio: return L"= " + std::to_wstring(h->check);
        case ControlKind::ComboBox:
        case ControlKind::ListBox: {
            std::vector<std::wstring> items;
            for (auto& i : h->items) items.push_back(i.text);
            // A combo shows its own text; a list box shows its selected item, or "" with no
            // selection. For example: = "b" {a | b | c}.
            std::wstring current = h->kind == ControlKind::ComboBox ? h->text
                                   : (h->cur_sel >= 0 ? h->items[static_cast<size_t>(h->cur_sel)].text : L"");
            return L"= \"" + current + L"\" {" + join_items(items) + L"}";
        }
        case ControlKind::ListCtrl: {
            // The value is the index of the first selected row, -1 when there is none, followed by
            // each row's first column.
            int sel = -1;
            for (size_t i = 0; i < h->rows.size(); ++i)
                if (h->rows[i].state & LVIS_SELECTED) { sel = static_cast<int>(i); break; }
            std::vector<std::wstring> firsts;
            for (auto& r : h->rows) firsts.push_back(r.cells.empty() ? L"" : r.cells[0]);
            return L"= #" + std::to_wstring(sel) + L" {" + join_items(firsts) + L"}";
        }
        case ControlKind::TreeCtrl: return L"= \"" + (h->selected ? tree_path(h->selected) : L"") + L"\"";
        case ControlKind::DateTime: return h->has_time ? L"= " + date_text(h->time) : L"= none";
        case ControlKind::Spin:
        case ControlKind::Slider:
        case ControlKind::Progress:
            if (h->kind == ControlKind::Spin) sync_spin_with_buddy(h);   // after data exchange set the buddy
            // The range prints low..high in whichever order lower and upper are stored. For
            // example, lower 10 and upper 0 print as [0..10].
            return L"= " + std::to_wstring(h->pos) + L" [" + std::to_wstring(std::min(h->lower, h->upper)) + L".." +
                   std::to_wstring(std::max(h->lower, h->upper)) + L"]";
        case ControlKind::ScrollBar:
            // A scroll bar prints its range as stored, followed by its page size.
            return L"= " + std::to_wstring(h->pos) + L" [" + std::to_wstring(h->lower) + L".." + std::to_wstring(h->upper) +
                   L"] page " + std::to_wstring(h->page);
        case ControlKind::Tab: {
            std::vector<std::wstring> tabs;
            for (auto& t : h->tabs) tabs.push_back(t.text);
            // cur_sel is checked at both ends before indexing, so -1 or a stale index gives "".
            std::wstring current = h->cur_sel >= 0 && h->cur_sel < static_cast<int>(h->tabs.size())
                                       ? h->tabs[static_cast<size_t>(h->cur_sel)].text : L"";
            return L"= \"" + current + L"\" {" + join_items(tabs) + L"}";
        }
        case ControlKind::Toolbar: {
            std::vector<std::wstring> buttons;
            for (auto& b : h->buttons) {
                // Separators are skipped. Each button lists its command id, then its quoted tip,
                // '*' when checked, the arrow for a drop-down, and "(disabled)". For example: 101
                // "Open"*.
                if (b.fsStyle & TBSTYLE_SEP) continue;
                std::wstring t = std::to_wstring(b.idCommand);
                std::wstring tip = tip_of(h, static_cast<UINT>(b.idCommand));
                if (!tip.empty()) t += L" \"" + tip + L"\"";
                if (b.fsState & TBSTATE_CHECKED) t += L"*";
                if (b.fsStyle & BTNS_DROPDOWN) t += L" \u25BE";   // opens a menu: @ID:dropdown=BUTTON,COMMANDID
                if (!(b.fsState & TBSTATE_ENABLED)) t += L"(disabled)";
                buttons.push_back(t);
            }
            return L"{" + join_items(buttons) + L"}";
        }
        default: return {};
    }
}

void print_control(HWND h, std::ostream& out) {
    // The return comes before the recursion, so a hidden control hides its children from the
    // listing too.
    if (!(h->style & WS_VISIBLE) || h->kind == ControlKind::Tooltip) return;
    // IDC_STATIC prints as "-"; the kind is padded to nine columns so the columns line up.
    std::string id = h->id == IDC_STATIC ? "-" : std::to_string(h->id);
    std::string line = strf("  %6s %-9s", id.c_str(), kind_name(h).c_str());
    // Captioned controls print their raw text, mnemonics included; others print their normalised
    // label.
    std::wstring label = captioned(h) ? h->text : label_of(h);
    // Captioned controls always print the quotes, even when the text is empty.
    if (!label.empty() || captioned(h)) line += " \"" + n8(label) + "\"";
    std::wstring value = value_text(h);
    if (!value.empty()) line += " " + n8(value);
    if (h->style & WS_DISABLED) line += " (disabled)";
    out << line << "\n";
    for (HWND c : h->children) print_control(c, out);
}

std::string title_of(HWND h) { return n8(h->text); }

// ---- lines

struct Command {
    std::wstring key;     // after '@', before '=' (and before ":action")
    std::wstring action;  // after ':' when it names an action
    std::wstring value;
    // Tells "@5=" (an empty value) from "@5" (no value, a click).
    bool has_value = false;
};

// The action words recognised after a label. After a numeric id any word is taken as an action.
const wchar_t* const kActions[] = {L"drag", L"drop", L"dropout", L"key", L"dblclick", L"menu", L"cell", L"button", L"expand",
                                 L"snapshot", L"select", L"ldrag", L"dropdown", L"wheel", L"mdrag", L"sysmenu"};

std::wstring trim(const std::wstring& s) {
    auto b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return {};
    return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

std::wstring upper(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// An optional leading '-', then at least one digit. "" and "-" are not numbers, and a '+' is
// refused.
bool all_digits(const std::wstring& s) {
    if (s.empty()) return false;
    size_t i = (s[0] == L'-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < L'0' || s[i] > L'9') return false;
    return true;
}

// Splits "@key:action=value". The value starts after the first '=', so it may hold '=' and ':'.
// The action follows the last ':' before that '='. For example, "@12:key=Ctrl+A,2" gives key "12",
// action "key" and value "Ctrl+A,2".
Command parse_command(const std::wstring& text) {
    Command c;
    std::wstring body = trim(text).substr(1);  // after '@'
    auto eq = body.find(L'=');
    if (eq != std::wstring::npos) {
        c.has_value = true;
        c.value = body.substr(eq + 1);
        body = body.substr(0, eq);
        // A value that must begin with ';', '@' or '#' literally is written with a backslash.
        if (c.value.size() >= 2 && c.value[0] == L'\\' &&
            (c.value[1] == L';' || c.value[1] == L'@' || c.value[1] == L'#'))
            c.value.erase(0, 1);
        else
            c.value = trim(c.value);
    }
    // Blanks around the key part are trimmed before looking for the action's colon.
    body = trim(body);
    auto colon = body.rfind(L':');
    // A colon at the very end, as in "@Name:", is no action. The key keeps it, and normalise_label
    // strips it when the label is resolved.
    if (colon != std::wstring::npos && colon + 1 < body.size()) {
        std::wstring action = trim(body.substr(colon + 1));
        std::wstring lower = action;
        for (auto& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
        bool known = std::any_of(std::begin(kActions), std::end(kActions), [&](const wchar_t* a) { return lower == a; });
        // After an id any word is an action (unknown ones are refused); after a label only known ones,
        // since a label may itself hold a colon.
        if (known || all_digits(trim(body.substr(0, colon)))) {
            c.action = lower;
            body = trim(body.substr(0, colon));
        }
    }
    // An empty key reaches callers as empty; apply_line reports it as a missing id or label.
    c.key = body;
    return c;
}

// Trims, requires all_digits, then calls stoll. A number too big for long long makes stoll throw,
// which is caught and reported as no value.
std::optional<long long> to_integer(const std::wstring& s) {
    std::wstring t = trim(s);
    if (!all_digits(t)) return std::nullopt;
    try {
        return std::stoll(t);
    } catch (...) {
        return std::nullopt;
    }
}

// max_parts 0 means no limit; otherwise the last part keeps the rest, separators included. For
// example, split("a,b,c", ',', 2) gives {"a", "b,c"}. An empty string gives one empty part.
std::vector<std::wstring> split(const std::wstring& s, wchar_t sep, size_t max_parts = 0) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        if (max_parts && parts.size() + 1 == max_parts) {
            parts.push_back(s.substr(start));
            break;
        }
        auto p = s.find(sep, start);
        if (p == std::wstring::npos) {
            parts.push_back(s.substr(start));
            break;
        }
        parts.push_back(s.substr(start, p - start));
        start = p + 1;
    }
    return parts;
}

// Depth first, each child before its own children. The starting window itself is not included.
void collect(HWND h, std::vector<HWND>& out) {
    for (HWND c : h->children) {
        out.push_back(c);
        collect(c, out);
    }
}

// Gives the "kind id "label"" form used in every error message about a control.
std::string describe(HWND h) {
    std::wstring label = label_of(h);
    if (label.empty()) return strf("%s %d", kind_name(h).c_str(), h->id);
    return strf("%s %d \"%s\"", kind_name(h).c_str(), h->id, n8(label).c_str());
}

/// The control a line addresses, by id or by label.
Result<HWND> resolve(HWND dialog, const std::wstring& key) {
    // Digits, with an optional '-', always mean an id. A missing id fails with no fallback to
    // labels, so a label made only of digits cannot be addressed.
    if (all_digits(key)) {
        auto id = to_integer(key);
        HWND h = id ? find_child(dialog, static_cast<int>(*id)) : nullptr;
        if (!h) return platform::fail(strf("dialog \"%s\" has no control %s", title_of(dialog).c_str(), n8(key).c_str()));
        return h;
    }
    // The key is normalised like the labels, so "@&Name:" and "@name" reach the same control.
    std::wstring wanted = normalise_label(key);
    std::vector<HWND> all, matches;
    collect(dialog, all);
    for (HWND h : all)
        if (IsWindowVisible(h) && h->kind != ControlKind::Tooltip && same_label(label_of(h), wanted)) matches.push_back(h);
    // A static text that labels the control after it stands for that control, not for itself.
    auto is_text = [](HWND h) { return h->kind == ControlKind::Static || h->kind == ControlKind::GroupBox; };
    // A static text and the control after it both answer to the same label, so the statics are
    // dropped. When only statics and group boxes match, they stay, so a lone caption can still be
    // addressed.
    if (!std::all_of(matches.begin(), matches.end(), is_text))
        matches.erase(std::remove_if(matches.begin(), matches.end(), is_text), matches.end());
    if (matches.empty())
        return platform::fail(strf("dialog \"%s\" has no control labelled \"%s\"", title_of(dialog).c_str(), n8(key).c_str()));
    // offer_panel_line looks for the words "matches controls" in this message, so the two must
    // stay in step.
    if (matches.size() > 1) {
        std::string ids;
        for (HWND h : matches) ids += (ids.empty() ? "" : ", ") + std::to_string(h->id);
        return platform::fail(strf("label \"%s\" matches controls %s: use the id", n8(key).c_str(), ids.c_str()));
    }
    return matches.front();
}

// ---- acting as the user

bool focusable(HWND h) {
    // Controls the user cannot tab to or type into do not get the focus before a line acts on
    // them.
    switch (h->kind) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::Progress:
        case ControlKind::Tooltip:
        case ControlKind::Toolbar:
        case ControlKind::Spin: return false;
        default: return true;
    }
}

// A hidden or disabled control is refused before anything is sent to it.
Result<void> check_usable(HWND h) {
    if (!IsWindowVisible(h)) return platform::fail(strf("%s is hidden", describe(h).c_str()));
    if (!IsWindowEnabled(h)) return platform::fail(strf("%s is disabled", describe(h).c_str()));
    return {};
}

// Everything is selected first, so the typed characters replace the old text. An empty value
// becomes one Backspace, which deletes the selection.
void type_text(HWND h, const std::wstring& value) {
    send(h, EM_SETSEL, 0, -1);
    if (value.empty()) {
        send(h, WM_KEYDOWN, VK_BACK, 1);
        send(h, WM_CHAR, VK_BACK, 1);
        send(h, WM_KEYUP, VK_BACK, 1);
        return;
    }
    // One WM_CHAR per character, so the control and its parent see each change as typing makes it.
    // Typing stops if a handler destroys the control.
    for (wchar_t ch : value) {
        if (!is_live(h)) return;
        send(h, WM_CHAR, static_cast<WPARAM>(ch), 1);
    }
}

std::optional<int> item_index(const std::wstring& value, const std::vector<std::wstring>& items) {
    // "#N" chooses by zero-based index, which must be in range; anything else must equal an item
    // text exactly, case included, and the first match wins. With items {a, b}: "#1" gives 1, "#2"
    // gives nothing, "b" gives 1. A lone "#" is compared as text.
    if (value.size() > 1 && value[0] == L'#') {
        auto n = to_integer(value.substr(1));
        if (n && *n >= 0 && *n < static_cast<long long>(items.size())) return static_cast<int>(*n);
        return std::nullopt;
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == value) return static_cast<int>(i);
    return std::nullopt;
}

std::vector<std::wstring> item_texts(HWND h) {
    std::vector<std::wstring> texts;
    for (auto& i : h->items) texts.push_back(i.text);
    return texts;
}

Result<void> no_item(HWND h, const std::wstring& value, const std::vector<std::wstring>& items) {
    return platform::fail(strf("%s has no item \"%s\" (items: %s)", describe(h).c_str(), n8(value).c_str(),
                               items.empty() ? "none" : n8(join_items(items)).c_str()));
}

// After SetCurSel the parent is sent LBN_SELCHANGE explicitly, as a click on the item would do.
void select_list_item(HWND h, int index) {
    auto* list = static_cast<CListBox*>(CWnd::FromHandle(h));
    list->SetCurSel(index);
    notify_parent(h, LBN_SELCHANGE);
}

// Each row whose state changes gets its own LVN_ITEMCHANGED with its old and new state; rows
// already in the wanted state are skipped. The loop stops if a handler destroys the list.
void select_row(HWND h, int row) {
    for (size_t i = 0; i < h->rows.size() && is_live(h); ++i) {
        UINT old = h->rows[i].state;
        // For example, choosing row 2 while row 0 is selected clears SELECTED and FOCUSED on row 0
        // and sets both on row 2. Other state bits are kept.
        UINT now = static_cast<int>(i) == row ? (old | LVIS_SELECTED | LVIS_FOCUSED) : (old & ~(LVIS_SELECTED | LVIS_FOCUSED));
        if (old == now) continue;
        h->rows[i].state = now;
        NMLISTVIEW nm;
        nm.iItem = static_cast<int>(i);
        nm.uOldState = old;
        nm.uNewState = now;
        nm.uChanged = LVIF_STATE;
        nm.lParam = h->rows[i].data;
        notify_parent(h, &nm.hdr, LVN_ITEMCHANGED);
    }
    if (!is_live(h)) return;
    // The selection mark moves to the row before NM_CLICK, so the click handler sees the new row.
    h->selection_mark = row;
    NMITEMACTIVATE click;
    click.iItem = row;
    notify_parent(h, &click.hdr, NM_CLICK);
}

Result<HTREEITEM> tree_item(HWND h, const std::wstring& path) {
    HTREEITEM item = find_tree_path(h, path);
    if (!item) return platform::fail(strf("%s has no item \"%s\"", describe(h).c_str(), n8(path).c_str()));
    std::vector<HTREEITEM> ancestors;
    // Ancestors are gathered root first, so the expansions go from the top down.
    for (HTREEITEM p = item->parent; p; p = p->parent) ancestors.insert(ancestors.begin(), p);
    // Only ancestors still in the tree are expanded, so the item is visible before it is selected.
    for (HTREEITEM p : ancestors)
        if (tree_has(h, p)) expand_item(h, p);
    return item;
}

// The mouse cause holds only for this SelectItem. Restoring the saved value, instead of
// TVC_UNKNOWN, keeps nested selections right.
void select_tree_item(HWND h, HTREEITEM item) {
    UINT saved = tree_select_action();
    tree_select_action() = TVC_BYMOUSE;
    static_cast<CTreeCtrl*>(CWnd::FromHandle(h))->SelectItem(item);
    tree_select_action() = saved;
}

/// Offers a value or an action to a control of our own first. Nothing when it declines.
std::optional<Result<void>> offer_to_hook(HWND h, Result<void> r) {
    // There are three outcomes: success means handled; kHookDeclined gives nothing, so the
    // built-in handling runs; any other error is returned with the control's description in front.
    if (r) return Result<void>{};
    if (r.error().code == kHookDeclined) return std::nullopt;
    return Result<void>(platform::fail(strf("%s: %s", describe(h).c_str(), r.error().message.c_str())));
}

Result<void> set_value(HWND h, const std::wstring& value) {
    if (h->object)
        if (auto r = offer_to_hook(h, h->object->ui_set_value(value))) return *r;
    switch (h->kind) {
        case ControlKind::Edit: {
            if (h->style & ES_READONLY) return platform::fail(strf("%s is read-only", describe(h).c_str()));
            // Digits only: an empty value passes and clears the edit, while a sign or a decimal
            // point is refused.
            if ((h->style & ES_NUMBER) && !std::all_of(value.begin(), value.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
                return platform::fail(strf("%s takes digits only, not \"%s\"", describe(h).c_str(), n8(value).c_str()));
            type_text(h, value);
            return {};
        }
        case ControlKind::CheckBox: {
            auto v = to_integer(value);
            // The three-state types accept 2; the others accept 0 or 1.
            int max = ((h->style & BS_TYPEMASK) == BS_3STATE || (h->style & BS_TYPEMASK) == BS_AUTO3STATE) ? 2 : 1;
            if (!v || *v < 0 || *v > max)
                return platform::fail(strf("%s takes 0 or 1, not \"%s\"", describe(h).c_str(), n8(value).c_str()));
            bool automatic = (h->style & BS_TYPEMASK) == BS_AUTOCHECKBOX || (h->style & BS_TYPEMASK) == BS_AUTO3STATE;
            // Clicks until the state matches, three at most. An automatic three-state box cycles
            // 0, 1, 2, 0, so going from 1 to 0 takes two clicks. A non-automatic box is clicked
            // once, and its handler decides the new state.
            for (int tries = 0; tries < 3 && is_live(h) && h->check != *v; ++tries) {
                send(h, BM_CLICK, 0, 0);
                if (!automatic) break;
            }
            return {};
        }
        case ControlKind::Radio: {
            // Only "1" is accepted: a click chooses the radio button, and it is cleared by
            // choosing another.
            if (trim(value) != L"1")
                return platform::fail(strf("%s is chosen with @%d (or =1); another radio button clears it", describe(h).c_str(), h->id));
            send(h, BM_CLICK, 0, 0);
            return {};
        }
        case ControlKind::ComboBox: {
            auto items = item_texts(h);
            auto index = item_index(value, items);
            auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(h));
            // A pick by index or text sends CBN_SELCHANGE, then CBN_SELENDOK, the order a list
            // choice produces.
            if (index) {
                combo->SetCurSel(*index);
                notify_parent(h, CBN_SELCHANGE);
                notify_parent(h, CBN_SELENDOK);
                return {};
            }
            // A drop-down list takes no free text. A "#N" whose number is out of range is refused,
            // while "#x" is not a number and goes in as text.
            if (is_droplist(h) || (value.size() > 1 && value[0] == L'#' && to_integer(value.substr(1)))) return no_item(h, value, items);
            // Free text goes straight into the edit part. The selection is cleared and the caret
            // put at the end, then CBN_EDITUPDATE comes before CBN_EDITCHANGE, as with typing.
            h->text = value;
            h->cur_sel = -1;
            h->sel_start = h->sel_end = static_cast<int>(value.size());
            notify_parent(h, CBN_EDITUPDATE);
            notify_parent(h, CBN_EDITCHANGE);
            return {};
        }
        case ControlKind::ListBox: {
            auto items = item_texts(h);
            auto index = item_index(value, items);
            if (!index) return no_item(h, value, items);
            select_list_item(h, *index);
            return {};
        }
        case ControlKind::ListCtrl: {
            if (is_live(h->label_edit)) {  // a label is being edited: the value is its new text
                type_text(h->label_edit, value);
                end_list_label_edit(h, /*accept=*/true);
                return {};
            }
            std::vector<std::wstring> firsts;
            for (auto& r : h->rows) firsts.push_back(r.cells.empty() ? L"" : r.cells[0]);
            // Rows are addressed by the text of their first column or by "#N".
            auto index = item_index(value, firsts);
            if (!index) return no_item(h, value, firsts);
            select_row(h, *index);
            return {};
        }
        case ControlKind::TreeCtrl: {
            if (is_live(h->label_edit)) {  // a label is being edited: the value is its new text
                type_text(h->label_edit, value);
                end_label_edit(h, /*accept=*/true);
                return {};
            }
            auto item = tree_item(h, value);
            if (!item) return platform::fail(item.error().message);
            select_tree_item(h, *item);
            return {};
        }
        case ControlKind::DateTime: {
            int y = 0, m = 0, d = 0;
            char tail = 0;
            std::string v = n8(trim(value));
            static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // The trailing %c catches extra text, making sscanf return 4 and fail. Years run from
            // 1601 to 9999, and the day is limited by the month. February 29 passes here and is
            // checked against leap years next, so it is refused in a year divisible by 100 but not
            // by 400.
            bool ok = std::sscanf(v.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 && y >= 1601 && y <= 9999 &&
                      m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1];
            bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            if (ok && m == 2 && d == 29 && !leap) ok = false;
            if (!ok) return platform::fail(strf("%s takes a date YYYY-MM-DD, not \"%s\"", describe(h).c_str(), v.c_str()));
            // The current time-of-day fields are kept; only the year, month and day are replaced.
            SYSTEMTIME t = h->time;
            t.wYear = static_cast<WORD>(y);
            t.wMonth = static_cast<WORD>(m);
            t.wDay = static_cast<WORD>(d);
            // As with the mouse: the calendar drops down, the date is picked, the calendar closes.
            NMHDR drop;
            notify_parent(h, &drop, DTN_DROPDOWN);
            // When the DTN_DROPDOWN handler destroys the control, no date is set.
            if (!is_live(h)) return {};
            h->time = t;
            h->has_time = true;
            NMDATETIMECHANGE nm;
            nm.dwFlags = GDT_VALID;
            nm.st = t;
            // The change notification follows the store, so a handler reading the control gets the
            // new date.
            notify_parent(h, &nm.nmhdr, DTN_DATETIMECHANGE);
            NMHDR close;
            if (is_live(h)) notify_parent(h, &close, DTN_CLOSEUP);
            return {};
        }
        case ControlKind::Spin:
        case ControlKind::Slider: {
            auto v = to_integer(value);
            // The range is normalised, since a spin's lower bound may be above its upper one.
            int lo = std::min(h->lower, h->upper), hi = std::max(h->lower, h->upper);
            if (!v || *v < lo || *v > hi)
                return platform::fail(strf("%s takes a whole number from %d to %d, not \"%s\"", describe(h).c_str(), lo, hi,
                                           n8(value).c_str()));
            int now = static_cast<int>(*v);
            if (h->kind == ControlKind::Spin) {
                // The buddy's shown number is read in first, so the delta is counted from what the
                // user sees.
                sync_spin_with_buddy(h);
                NMUPDOWN nm;
                nm.iPos = h->pos;
                // For example, position 3 and value 7 give iDelta 4. A nonzero answer to
                // UDN_DELTAPOS cancels the change and leaves the position.
                nm.iDelta = now - h->pos;
                if (notify_parent(h, &nm.hdr, UDN_DELTAPOS) != 0 || !is_live(h)) return {};
                h->pos = now;
                if ((h->style & UDS_SETBUDDYINT) && is_live(h->buddy)) ::SetWindowText(h->buddy, std::to_wstring(now).c_str());
                // UDS_HORZ picks WM_HSCROLL. The position goes in the high word as 16 bits.
                UINT msg = (h->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
                if (h->parent) {
                    send(h->parent, msg, MAKELONG(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(now)), reinterpret_cast<LPARAM>(h));
                    send(h->parent, msg, MAKELONG(static_cast<WORD>(SB_ENDSCROLL), static_cast<WORD>(now)), reinterpret_cast<LPARAM>(h));
                }
            } else {
                // A slider sends nothing before the move: the position is stored, then
                // TB_THUMBPOSITION and TB_ENDTRACK follow.
                h->pos = now;
                UINT msg = (h->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
                if (h->parent) {
                    send(h->parent, msg, MAKELONG(static_cast<WORD>(TB_THUMBPOSITION), static_cast<WORD>(now)), reinterpret_cast<LPARAM>(h));
                    send(h->parent, msg, MAKELONG(static_cast<WORD>(TB_ENDTRACK), static_cast<WORD>(now)), reinterpret_cast<LPARAM>(h));
                }
            }
            return {};
        }
        case ControlKind::ScrollBar: {
            // The thumb dragged to a position: the parent gets SB_THUMBPOSITION and moves it there.
            auto v = to_integer(value);
            // The upper bound is GetScrollLimit rather than h->upper, so the value stays within
            // the thumb's limit.
            const int lo = h->lower, hi = static_cast<CScrollBar*>(CWnd::FromHandle(h))->GetScrollLimit();
            if (!v || *v < lo || *v > hi)
                return platform::fail(strf("%s takes a whole number from %d to %d, not \"%s\"", describe(h).c_str(), lo, hi,
                                           n8(value).c_str()));
            const WORD now = static_cast<WORD>(*v);
            const UINT msg = (h->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
            HWND parent = h->parent;
            if (parent) {
                // The bar's own position is not changed here; the parent's handler moves it. Each
                // later message is skipped once the bar is gone.
                send(parent, msg, MAKELONG(static_cast<WORD>(SB_THUMBTRACK), now), reinterpret_cast<LPARAM>(h));
                if (is_live(h)) send(parent, msg, MAKELONG(static_cast<WORD>(SB_THUMBPOSITION), now), reinterpret_cast<LPARAM>(h));
                if (is_live(h)) send(parent, msg, MAKELONG(static_cast<WORD>(SB_ENDSCROLL), 0), reinterpret_cast<LPARAM>(h));
            }
            return {};
        }
        case ControlKind::Tab: {
            std::vector<std::wstring> tabs;
            for (auto& t : h->tabs) tabs.push_back(t.text);
            auto index = item_index(value, tabs);
            if (!index) return no_item(h, value, tabs);
            // Choosing the current tab sends nothing.
            if (*index == h->cur_sel) return {};
            NMHDR nm;
            // A nonzero answer to TCN_SELCHANGING keeps the old tab.
            if (notify_parent(h, &nm, TCN_SELCHANGING) != 0 || !is_live(h)) return {};
            h->cur_sel = *index;
            NMHDR done;
            notify_parent(h, &done, TCN_SELCHANGE);
            return {};
        }
        case ControlKind::Toolbar: {
            auto v = to_integer(value);
            TBBUTTON* button = nullptr;
            // A value that is not a number matches no button. With duplicate ids, the last one
            // wins.
            for (auto& b : h->buttons)
                if (v && !(b.fsStyle & TBSTYLE_SEP) && b.idCommand == *v) button = &b;
            if (!button) {
                std::wstring ids;
                for (auto& b : h->buttons)
                    if (!(b.fsStyle & TBSTYLE_SEP)) ids += (ids.empty() ? L"" : L", ") + std::to_wstring(b.idCommand);
                return platform::fail(strf("%s has no button \"%s\" (buttons: %s)", describe(h).c_str(), n8(value).c_str(), n8(ids).c_str()));
            }
            if (!(button->fsState & TBSTATE_ENABLED) || (button->fsState & TBSTATE_HIDDEN))
                return platform::fail(strf("button %d of %s is disabled", button->idCommand, describe(h).c_str()));
            // A drop-down button without separate arrows is refused here and points to the
            // dropdown action. With TBSTYLE_EX_DRAWDDARROWS, a value clicks the button part.
            if ((button->fsStyle & BTNS_DROPDOWN) && !(h->toolbar_ex_style & TBSTYLE_EX_DRAWDDARROWS))
                return platform::fail(strf("button %d of %s opens a menu: @%d:dropdown=%d,COMMANDID", button->idCommand,
                                           describe(h).c_str(), h->id, button->idCommand));
            int cmd = button->idCommand;
            auto* bar = static_cast<CToolBarCtrl*>(CWnd::FromHandle(h));
            // A check-group button is checked, not toggled, and a check button flips. Then the
            // parent gets BN_CLICKED with the toolbar as sender.
            if ((button->fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) bar->CheckButton(cmd, TRUE);
            else if (button->fsStyle & TBSTYLE_CHECK) bar->CheckButton(cmd, !bar->IsButtonChecked(cmd));
            if (h->parent)
                send(h->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(cmd), static_cast<WORD>(BN_CLICKED)), reinterpret_cast<LPARAM>(h));
            return {};
        }
        case ControlKind::Button:
            return platform::fail(strf("%s is clicked with @%d, it takes no value", describe(h).c_str(), h->id));
        case ControlKind::Progress:
        case ControlKind::Static:
        case ControlKind::GroupBox:
            return platform::fail(strf("%s only shows information and takes no value", describe(h).c_str()));
        default:
            return platform::fail(strf("%s takes no value", describe(h).c_str()));
    }
}

Result<void> click(HWND h) {
    // Buttons, check boxes and radios get BM_CLICK. A static answers only with SS_NOTIFY, through
    // STN_CLICKED.
    switch (h->kind) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Radio: send(h, BM_CLICK, 0, 0); return {};
        case ControlKind::Static:
            if (h->style & SS_NOTIFY) {
                notify_parent(h, STN_CLICKED);
                return {};
            }
            break;
        default: break;
    }
    // Any other control may take a "click" action through its object. Any failure, including a
    // refusal, ends in the needs-a-value message.
    if (h->object && h->object->ui_action(L"click", L"")) return {};
    return platform::fail(strf("%s needs a value: @%d=value", describe(h).c_str(), h->id));
}

struct KeyName {
    const wchar_t* name;
    UINT vk;
};
// Several names share one code, so "del" and "delete" are the same key.
const KeyName kKeys[] = {{L"delete", VK_DELETE}, {L"del", VK_DELETE},     {L"enter", VK_RETURN},   {L"return", VK_RETURN},
                         {L"escape", VK_ESCAPE}, {L"esc", VK_ESCAPE},     {L"back", VK_BACK},      {L"backspace", VK_BACK},
                         {L"tab", VK_TAB},       {L"space", VK_SPACE},    {L"left", VK_LEFT},      {L"right", VK_RIGHT},
                         {L"up", VK_UP},         {L"down", VK_DOWN},      {L"home", VK_HOME},      {L"end", VK_END},
                         {L"pageup", VK_PRIOR},  {L"pagedown", VK_NEXT},  {L"insert", VK_INSERT},  {L"apps", VK_APPS}};

// Names are matched without regard to case. A single letter or digit is its own upper-case code,
// so "a" gives 'A'. "f5" gives VK_F1 + 4, while "f0" and "f13" fail. A lone "f" is the letter key.
std::optional<UINT> key_code(const std::wstring& name) {
    std::wstring lower = trim(name);
    for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    for (auto& k : kKeys)
        if (lower == k.name) return k.vk;
    // Letters and digits: their virtual keys are their upper-case characters.
    if (lower.size() == 1 && ((lower[0] >= L'a' && lower[0] <= L'z') || (lower[0] >= L'0' && lower[0] <= L'9')))
        return static_cast<UINT>(std::towupper(lower[0]));
    if (lower.size() >= 2 && lower[0] == L'f') {
        auto n = to_integer(lower.substr(1));
        if (n && *n >= 1 && *n <= 12) return VK_F1 + static_cast<UINT>(*n - 1);
    }
    return std::nullopt;
}

// Needs exactly count comma-separated whole numbers; one bad part fails the whole list.
Result<std::vector<int>> integers(const std::wstring& args, size_t count, const char* what) {
    auto parts = split(args, L',');
    std::vector<int> out;
    if (parts.size() == count)
        for (auto& p : parts)
            if (auto v = to_integer(p)) out.push_back(static_cast<int>(*v));
    if (out.size() != count) return platform::fail(strf("%s takes %s, not \"%s\"", "the action", what, n8(args).c_str()));
    return out;
}

/// "[Ctrl+][Shift+]NAME[,REPEAT]": the key, the modifiers held while it goes down, its repeat count.
struct KeyStroke {
    UINT vk = 0;
    bool ctrl = false, shift = false;
    int repeat = 1;
};

// For example, "Ctrl+Shift+Tab,3" gives Ctrl and Shift held, VK_TAB and a repeat count of 3.
Result<KeyStroke> key_stroke(const std::wstring& args) {
    KeyStroke k;
    std::wstring rest = trim(args);
    // The first comma starts the repeat count, so everything after it must be a number.
    if (auto comma = rest.find(L','); comma != std::wstring::npos) {
        auto n = to_integer(rest.substr(comma + 1));
        if (!n || *n < 1 || *n > 0xFFFF)
            return platform::fail(strf("a key's repeat count is a whole number from 1 to 65535, not \"%s\"",
                                       n8(trim(rest.substr(comma + 1))).c_str()));
        k.repeat = static_cast<int>(*n);
        rest = trim(rest.substr(0, comma));
    }
    for (;;) {
        // The prefixes match in any case and any order. Each needs something after it: "ctrl+"
        // alone is not stripped and fails as an unknown key.
        const std::wstring head = upper(rest.substr(0, std::min<size_t>(rest.size(), 6)));
        if (head.starts_with(L"CTRL+") && rest.size() > 5) {
            k.ctrl = true;
            rest = trim(rest.substr(5));
        } else if (head.starts_with(L"SHIFT+") && rest.size() > 6) {
            k.shift = true;
            rest = trim(rest.substr(6));
        } else {
            break;
        }
    }
    auto vk = key_code(rest);
    if (!vk) {
        std::string names;
        for (auto& n : kKeys) names += (names.empty() ? "" : ", ") + n8(n.name);
        return platform::fail(strf("unknown key \"%s\" (keys: %s, F1-F12, A-Z, 0-9, with Ctrl+ and Shift+ before "
                                   "them and ,REPEAT after)",
                                   n8(rest).c_str(), names.c_str()));
    }
    k.vk = *vk;
    return k;
}

/// Holds Ctrl and Shift for GetKeyState while it lives.
class HeldModifiers {
public:
    // Presses on construction and releases on destruction, so the modifiers are let go on every
    // return path of the key action.
    HeldModifiers(bool ctrl, bool shift) : ctrl_(ctrl), shift_(shift) {
        if (ctrl_) hold_key(VK_CONTROL, true);
        if (shift_) hold_key(VK_SHIFT, true);
    }
    ~HeldModifiers() {
        if (ctrl_) hold_key(VK_CONTROL, false);
        if (shift_) hold_key(VK_SHIFT, false);
    }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

private:
    bool ctrl_, shift_;
};

/// Offers `msg` to the PreTranslateMessage of its window and of each window above it, as a message
/// loop does; true when one of them took it.
bool pre_translate(MSG& msg) {
    // Walks from the target up through its parents. The first PreTranslateMessage that takes the
    // message ends the walk.
    for (HWND w = msg.hwnd; is_live(w); w = w->parent) {
        if (w->object && w->object->PreTranslateMessage(&msg)) return true;
        if (!is_live(msg.hwnd)) return true;   // the window went away: nothing more to deliver
    }
    return false;
}

// Each coordinate is cut to 16 bits, so negative values arrive in their word as two's complement,
// as in mouse messages.
LPARAM point_param(POINT p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

/// "@ID:ldrag=x0,y0,x1,y1" and "@ID:mdrag=...": the button goes down at the first client point,
/// the mouse moves once to the second with the button held, and the button comes up there.
Result<void> mouse_drag(HWND h, bool left, const std::wstring& args) {
    auto parts = split(args, L',');
    std::vector<int> v;
    if (parts.size() == 4)
        for (auto& p : parts)
            if (auto n = to_integer(p)) v.push_back(static_cast<int>(*n));
    if (v.size() != 4)
        return platform::fail(strf("a drag takes four whole numbers: @ID:%s=x0,y0,x1,y1, not \"%s\"",
                                   left ? "ldrag" : "mdrag", n8(args).c_str()));
    const POINT from{v[0], v[1]}, to{v[2], v[3]};
    // The move carries the button flag so the control sees a drag; the button-up carries 0.
    const UINT button = left ? MK_LBUTTON : MK_MBUTTON;
    // The cursor is placed in screen coordinates before each message, so GetCursorPos agrees with
    // the point in the message.
    auto place_cursor = [&](POINT client) {
        POINT screen = client;
        ::ClientToScreen(h, &screen);
        cursor_position() = screen;
    };
    place_cursor(from);
    send(h, left ? WM_LBUTTONDOWN : WM_MBUTTONDOWN, button, point_param(from));
    // Stops early, successfully, when a handler has destroyed the control.
    if (!is_live(h)) return {};
    place_cursor(to);
    send(h, WM_MOUSEMOVE, button, point_param(to));
    if (!is_live(h)) return {};
    send(h, left ? WM_LBUTTONUP : WM_MBUTTONUP, 0, point_param(to));
    return {};
}

/// "@ID:wheel=DELTA": one WM_MOUSEWHEEL of that delta at the control's centre (screen point).
Result<void> mouse_wheel(HWND h, const std::wstring& args) {
    auto delta = to_integer(args);
    // The delta must fit a short because it travels in the high word of wParam.
    if (!delta || *delta < -32768 || *delta > 32767)
        return platform::fail(strf("a wheel turn takes a whole number from -32768 to 32767 (120 a notch): "
                                   "@ID:wheel=120, not \"%s\"",
                                   n8(args).c_str()));
    RECT r{};
    ::GetWindowRect(h, &r);
    // The wheel point is in screen coordinates, unlike the client points of the other mouse
    // messages. No key flags go in the low word.
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    cursor_position() = centre;
    const WPARAM w = static_cast<WPARAM>(MAKELONG(0, static_cast<WORD>(static_cast<short>(*delta))));
    send(h, WM_MOUSEWHEEL, w, point_param(centre));
    return {};
}

Result<CDragListBox*> drag_list(HWND h) {
    // Only a list box whose object is a CDragListBox can be dragged.
    auto* list = h->kind == ControlKind::ListBox ? dynamic_cast<CDragListBox*>(h->object) : nullptr;
    if (!list) return platform::fail(strf("%s is not a drag list", describe(h).c_str()));
    return list;
}

Result<void> run_drag(HWND h, int from, POINT target) {
    auto list = drag_list(h);
    if (!list) return platform::fail(list.error().message);
    int count = static_cast<int>(h->items.size());
    // from is checked against the dragged list's own items, whichever list the target belongs to.
    if (from < 0 || from >= count)
        return platform::fail(strf("%s has no item %d (it has %d)", describe(h).c_str(), from, count));
    // The item is selected and the cursor put on it before BeginDrag, as a press on the item
    // would. If BeginDrag refuses, the drag ends and success is still returned.
    select_list_item(h, from);
    POINT start = list_item_point(h, from);
    cursor_position() = start;
    if (!is_live(h) || !(*list)->BeginDrag(CPoint(start))) return {};
    // Dragging and then Dropped both get the target point, which may lie in another list or
    // outside every window.
    cursor_position() = target;
    (*list)->Dragging(CPoint(target));
    if (!is_live(h)) return {};
    (*list)->Dropped(from, CPoint(target));
    return {};
}

POINT menu_point(HWND h) {
    // h->rect is used as screen coordinates, since the caller converts the point with
    // ScreenToClient.
    if (h->kind == ControlKind::ListBox && h->cur_sel >= 0) return list_item_point(h, h->cur_sel);
    if (h->kind == ControlKind::TreeCtrl && h->selected) {
        auto items = visible_tree_items(h);
        auto f = std::find(items.begin(), items.end(), h->selected);
        // The selected tree item's row: 20 pixels in from the left, halfway down the row at its
        // position among the visible items.
        if (f != items.end()) return POINT{h->rect.left + 20, h->rect.top + static_cast<LONG>(f - items.begin()) * kItemHeight + kItemHeight / 2};
    }
    if (h->kind == ControlKind::ListCtrl && h->selection_mark >= 0)
        return POINT{h->rect.left + 20, h->rect.top + h->selection_mark * kItemHeight + kItemHeight / 2};
    // With no selection to aim at, the menu point is the control's centre.
    return POINT{(h->rect.left + h->rect.right) / 2, (h->rect.top + h->rect.bottom) / 2};
}

/// Sets the driver's answer to the next pop-up menu.
void prepare_menu_choice(UINT command) {
    // Clears every field left from earlier, then sets the pending command that the next tracked
    // menu takes.
    MenuChoice& choice = menu_choice();
    choice = MenuChoice{};
    choice.pending = true;
    choice.command = command;
}

/// Whether a menu was shown and the prepared command chosen; clears the answer.
Result<void> menu_outcome(HWND h) {
    MenuChoice& choice = menu_choice();
    // The answer is copied, then cleared, so one action's outcome cannot leak into the next menu.
    MenuChoice result = choice;
    choice = MenuChoice{};
    // tracked false means no menu appeared; chosen false means one appeared without the command
    // being picked.
    if (!result.tracked) return platform::fail(strf("%s shows no menu here", describe(h).c_str()));
    if (!result.chosen) return platform::fail(result.error.empty() ? "nothing was chosen from the menu" : result.error);
    return {};
}

/// "@ID:ldrag=x0,y0,x1,y1[,escape|,rbutton]": the left button goes down at the first client point,
/// the mouse moves once to the second and the button is released there; with "escape" the Escape
/// key is pressed before the release, with "rbutton" the right button is clicked. The events go
/// through the input queue, so that a control tracking the mouse in a loop of its own gets them.
Result<void> run_ldrag(HWND h, const std::wstring& args) {
    auto parts = split(args, L',');
    std::wstring ending;
    // A fifth part is the ending word, compared without regard to case.
    if (parts.size() == 5) {
        ending = trim(parts.back());
        for (auto& ch : ending) ch = static_cast<wchar_t>(std::towlower(ch));
        parts.pop_back();
    }
    std::vector<int> v;
    for (auto& p : parts)
        if (auto n = to_integer(p)) v.push_back(static_cast<int>(*n));
    // Exactly four whole numbers are needed, since a part that is not a number leaves v short.
    if (parts.size() != 4 || v.size() != 4 || (!ending.empty() && ending != L"escape" && ending != L"rbutton"))
        return platform::fail(strf("%s: a drag takes x0,y0,x1,y1 in client pixels, then optionally escape or rbutton, not \"%s\"",
                                   describe(h).c_str(), n8(args).c_str()));
    RECT client{};
    ::GetClientRect(h, &client);
    // Only the start must lie inside the client area, whose right and bottom edges are exclusive.
    // The end may lie outside, so a drag out of the control is possible.
    if (v[0] < 0 || v[1] < 0 || v[0] >= client.right || v[1] >= client.bottom)
        return platform::fail(strf("%s: a drag starts inside the control (0,0 to %d,%d), not at %d,%d", describe(h).c_str(),
                                   static_cast<int>(client.right) - 1, static_cast<int>(client.bottom) - 1, v[0], v[1]));
    POINT from{v[0], v[1]}, to{v[2], v[3]};
    ::ClientToScreen(h, &from);
    ::ClientToScreen(h, &to);
    // The events are queued in screen coordinates and run in one go. The queue is cleared
    // afterwards, whatever the control consumed.
    cursor_position() = from;
    queue_input(WM_LBUTTONDOWN, from, 0, h);
    queue_input(WM_MOUSEMOVE, to, 0, h);
    if (ending == L"escape") {
        queue_input(WM_KEYDOWN, to, VK_ESCAPE, h);
        queue_input(WM_KEYUP, to, VK_ESCAPE, h);
    } else if (ending == L"rbutton") {
        queue_input(WM_RBUTTONDOWN, to, 0, h);
        queue_input(WM_RBUTTONUP, to, 0, h);
    }
    queue_input(WM_LBUTTONUP, to, 0, h);
    run_input();
    clear_input();
    return {};
}

/// The rectangle of toolbar button `index` in the toolbar's client area (buttons side by side).
RECT toolbar_button_rect(HWND h, size_t index) {
    // Without a set button size, the width and height are the bitmap's plus 7. For example, a
    // 16×15 bitmap gives 23×22 buttons.
    int width = h->button_size.cx > 0 ? h->button_size.cx : h->bitmap_size.cx + 7;
    int height = h->button_size.cy > 0 ? h->button_size.cy : h->bitmap_size.cy + 7;
    int left = 0;
    // Separators count 8 pixels. For example, button 2 after a separator and one button starts at
    // 8 + 23 = 31.
    for (size_t i = 0; i < index && i < h->buttons.size(); ++i) left += (h->buttons[i].fsStyle & TBSTYLE_SEP) ? 8 : width;
    return RECT{left, 0, left + width, height};
}

/// "@TOOLBARID:dropdown=BUTTON,COMMANDID": presses the drop-down arrow of a button (TBN_DROPDOWN to
/// the toolbar's parent) and chooses the command from the menu that its handler shows.
Result<void> run_dropdown(HWND h, const std::wstring& args) {
    auto v = integers(args, 2, "BUTTON,COMMANDID");
    if (!v) return platform::fail(strf("%s: a drop-down takes BUTTON,COMMANDID, not \"%s\"", describe(h).c_str(), n8(args).c_str()));
    size_t index = h->buttons.size();
    for (size_t i = 0; i < h->buttons.size(); ++i)
        if (!(h->buttons[i].fsStyle & TBSTYLE_SEP) && h->buttons[i].idCommand == (*v)[0]) index = i;
    if (index == h->buttons.size()) return platform::fail(strf("%s has no button %d", describe(h).c_str(), (*v)[0]));
    const TBBUTTON button = h->buttons[index];
    if (!(button.fsStyle & BTNS_DROPDOWN))
        return platform::fail(strf("button %d of %s has no drop-down menu", button.idCommand, describe(h).c_str()));
    if (!(button.fsState & TBSTATE_ENABLED) || (button.fsState & TBSTATE_HIDDEN))
        return platform::fail(strf("button %d of %s is disabled", button.idCommand, describe(h).c_str()));
    // Positive command ids only; prepare_menu_choice takes an unsigned value.
    if ((*v)[1] <= 0) return platform::fail(strf("a drop-down takes a command id, not %d", (*v)[1]));
    // The choice is prepared before TBN_DROPDOWN, so the menu its handler shows takes it.
    // pump_posted then delivers what the handler posted before the outcome is read.
    prepare_menu_choice(static_cast<UINT>((*v)[1]));
    NMTOOLBAR nm;
    nm.iItem = button.idCommand;
    nm.tbButton = button;
    nm.rcButton = toolbar_button_rect(h, index);
    // The cursor goes to the bottom-left of the button, where a drop-down menu opens.
    POINT below{nm.rcButton.left, nm.rcButton.bottom};
    ::ClientToScreen(h, &below);
    cursor_position() = below;
    notify_parent(h, &nm.hdr, TBN_DROPDOWN);
    pump_posted();
    return menu_outcome(h);
}

/// "@ID:snapshot=FILE.png" writes the picture of control ID, "@0:snapshot=FILE.png" that of the
/// dialog with its children, after pending paints.
Result<void> snapshot(HWND dialog, const std::wstring& key, const std::wstring& path) {
    if (path.empty()) return platform::fail("a snapshot takes a file: @ID:snapshot=FILE.png");
    HWND h = dialog;
    // A key of "0" means the dialog; any other key is resolved like a control line.
    if (trim(key) != L"0") {
        auto target = resolve(dialog, key);
        if (!target) return platform::fail(target.error().message);
        h = *target;
    }
    pump_posted();
    CBitmap picture;
    compose(h, picture);
    if (!ui::gdi::write_png(picture, n8(path)))
        return platform::fail(strf("cannot write the snapshot to \"%s\"", n8(path).c_str()));
    return {};
}

/// "@0:sysmenu=COMMANDID" chooses an item of the dialog's system menu: the dialog gets WM_SYSCOMMAND
/// with the command, as a click on the item sends it.
Result<void> choose_system_menu(HWND dialog, const std::wstring& key, const std::wstring& args) {
    if (trim(key) != L"0") return platform::fail("the system menu is the dialog's: @0:sysmenu=COMMANDID");
    auto cmd = to_integer(args);
    // The command is refused unless it lies in 1..65535.
    if (!cmd || *cmd <= 0 || *cmd > 0xFFFF)
        return platform::fail(strf("sysmenu takes a command id, not \"%s\"", n8(args).c_str()));
    HMENU menu = system_menu_of(dialog);
    const HMENU_tag::Item* item = find_menu_command(menu, static_cast<UINT>(*cmd));
    if (!item)
        return platform::fail(strf("the system menu of dialog \"%s\" has no command %lld (it has %s)", title_of(dialog).c_str(),
                                   *cmd, describe_menu(menu).c_str()));
    // Grayed or disabled items are refused, as a click on them would do nothing.
    if (item->flags & (MF_GRAYED | MF_DISABLED))
        return platform::fail(strf("system menu command %lld \"%s\" is disabled", *cmd, n8(item->text).c_str()));
    send(dialog, WM_SYSCOMMAND, static_cast<WPARAM>(*cmd), 0);
    pump_posted();
    return {};
}

Result<void> run_action(HWND dialog, HWND h, const std::wstring& action, const std::wstring& args) {
    // The control's own hook goes first; after that the first matching rule below wins.
    if (h->object)
        if (auto r = offer_to_hook(h, h->object->ui_action(action, args))) return *r;
    if (action == L"ldrag") return run_ldrag(h, args);
    if (action == L"dropdown" && h->kind == ControlKind::Toolbar) return run_dropdown(h, args);
    if (action == L"drag" && h->kind == ControlKind::TreeCtrl) {
        // Only the first comma splits, so the target path may hold commas but the source path may
        // not.
        auto paths = split(args, L',', 2);
        if (paths.size() != 2) return platform::fail(strf("a tree drag takes from,to as item paths, not \"%s\"", n8(args).c_str()));
        auto from = tree_item(h, trim(paths[0]));
        if (!from) return platform::fail(from.error().message);
        auto to = tree_item(h, trim(paths[1]));
        if (!to) return platform::fail(to.error().message);
        drag_tree_item(h, *from, *to);
        return {};
    }
    if (action == L"drag") {
        auto v = integers(args, 2, "from,to");
        if (!v) return platform::fail(v.error().message);
        int count = static_cast<int>(h->items.size());
        int to = (*v)[1];
        // A list-box drop place may equal count, which means after the last item.
        if (h->kind == ControlKind::ListBox && (to < 0 || to > count))
            return platform::fail(strf("%s has no place %d to drop on (0 to %d)", describe(h).c_str(), to, count));
        return run_drag(h, (*v)[0], list_item_point(h, to));
    }
    if (action == L"drop") {
        auto v = integers(args, 3, "from,partnerID,row");
        if (!v) return platform::fail(v.error().message);
        // The partner is looked up by id among the dialog's controls. Only list boxes are
        // accepted, and row count means after its last item.
        HWND partner = find_child(dialog, (*v)[1]);
        if (!partner || partner->kind != ControlKind::ListBox)
            return platform::fail(strf("dialog \"%s\" has no list %d to drop into", title_of(dialog).c_str(), (*v)[1]));
        int count = static_cast<int>(partner->items.size());
        if ((*v)[2] < 0 || (*v)[2] > count)
            return platform::fail(strf("%s has no row %d to drop on (0 to %d)", describe(partner).c_str(), (*v)[2], count));
        return run_drag(h, (*v)[0], list_item_point(partner, (*v)[2]));
    }
    if (action == L"dropout") {
        auto v = integers(args, 1, "the index of the item");
        if (!v) return platform::fail(v.error().message);
        return run_drag(h, (*v)[0], POINT{-1000, -1000});  // no window lies there
    }
    if (action == L"key") {
        auto stroke = key_stroke(args);
        if (!stroke) return platform::fail(stroke.error().message);
        const UINT vk = stroke->vk;
        const LPARAM repeat = static_cast<LPARAM>(stroke->repeat);
        HeldModifiers held(stroke->ctrl, stroke->shift);
        // The message goes through the PreTranslateMessage chain first. When it is taken there,
        // for example as an accelerator, the control never sees the key.
        MSG msg{h, WM_KEYDOWN, vk, repeat, 0, {}};
        if (pre_translate(msg)) return {};
        if (!is_live(h)) return {};
        // lParam carries the repeat count, as in real key messages; the key-up carries 1.
        send(h, WM_KEYDOWN, vk, repeat);
        // List, tree and tab controls also tell their parent about the key after WM_KEYDOWN. The
        // three key-down notification structures share this layout.
        if (is_live(h) && (h->kind == ControlKind::ListCtrl || h->kind == ControlKind::TreeCtrl || h->kind == ControlKind::Tab)) {
            NMLVKEYDOWN nm;
            nm.wVKey = static_cast<WORD>(vk);
            UINT code = h->kind == ControlKind::ListCtrl ? LVN_KEYDOWN : h->kind == ControlKind::TreeCtrl ? TVN_KEYDOWN : TCN_KEYDOWN;
            notify_parent(h, &nm.hdr, code);
        }
        if (is_live(h)) send(h, WM_KEYUP, vk, 1);
        return {};
    }
    if (action == L"wheel" || action == L"ldrag" || action == L"mdrag") {
        // A control of our own that drives these itself (a preview) keeps its way; any other
        // window gets the mouse messages.
        if (h->object && (h->kind == ControlKind::Custom || h->object->ui_kind()))
            if (h->object->ui_action(action, args)) return {};
        // Only "wheel" and "mdrag" get this far, because "ldrag" was handled before the hook check
        // for mouse actions.
        if (action == L"wheel") return mouse_wheel(h, args);
        return mouse_drag(h, action == L"ldrag", args);
    }
    if (action == L"dblclick") {
        if (h->kind == ControlKind::ListBox) {
            auto items = item_texts(h);
            // A bare number means an index: "2" becomes "#2". Item text is not accepted, so "b"
            // becomes "#b" and fails.
            auto index = item_index(args.size() && args[0] == L'#' ? args : L"#" + trim(args), items);
            if (!index) return no_item(h, args, items);
            select_list_item(h, *index);
            // list_item_point gives a screen point, which is converted to client coordinates for
            // the message.
            POINT p = list_item_point(h, *index);
            ::ScreenToClient(h, &p);
            send(h, WM_LBUTTONDBLCLK, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
            notify_parent(h, LBN_DBLCLK);
            return {};
        }
        if (h->kind == ControlKind::ListCtrl) {
            // The row may be written with or without '#'.
            auto v = to_integer(args.size() && args[0] == L'#' ? args.substr(1) : args);
            if (!v || *v < 0 || *v >= static_cast<long long>(h->rows.size()))
                return platform::fail(strf("%s has no row \"%s\"", describe(h).c_str(), n8(args).c_str()));
            select_row(h, static_cast<int>(*v));
            NMITEMACTIVATE nm;
            nm.iItem = static_cast<int>(*v);
            notify_parent(h, &nm.hdr, NM_DBLCLK);
            return {};
        }
        if (h->kind == ControlKind::TreeCtrl) {
            auto item = tree_item(h, args);
            if (!item) return platform::fail(item.error().message);
            select_tree_item(h, *item);
            NMHDR nm;
            notify_parent(h, &nm, NM_DBLCLK);
            return {};
        }
    }
    if (action == L"expand" && h->kind == ControlKind::TreeCtrl) {
        auto item = tree_item(h, args);
        if (!item) return platform::fail(item.error().message);
        expand_item(h, *item);
        return {};
    }
    if (action == L"menu") {
        auto cmd = to_integer(args);
        if (!cmd || *cmd <= 0) return platform::fail(strf("menu takes a command id, not \"%s\"", n8(args).c_str()));
        // The choice is prepared before the right click, because the menu is tracked inside the
        // button handlers. Posted messages are pumped before the outcome is read.
        prepare_menu_choice(static_cast<UINT>(*cmd));
        POINT screen = menu_point(h);
        cursor_position() = screen;
        POINT client = screen;
        ::ScreenToClient(h, &client);
        LPARAM at = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
        send(h, WM_RBUTTONDOWN, 0, at);
        if (is_live(h)) send(h, WM_RBUTTONUP, 0, at);
        pump_posted();
        return menu_outcome(h);
    }
    return platform::fail(strf("%s has no action \"%s\"", describe(h).c_str(), n8(action).c_str()));
}

struct PanelHandle {
    HWND window;
    // The serial of the window at registration time.
    unsigned long long serial;  // tells the panel from a later window at the same address
};

std::vector<PanelHandle>& panel_handles() {
    // Allocated once and never freed, so the list stays valid while other static objects are being
    // destroyed.
    static std::vector<PanelHandle>& panels = *new std::vector<PanelHandle>;
    return panels;
}

CWnd* as_panel(const PanelHandle& p) {
    // Gives null when the window is gone, or when its address now belongs to another window with a
    // different serial.
    return is_live(p.window) && p.window->serial == p.serial ? p.window->object : nullptr;
}

/// "@WAIT ms": the word alone or followed by blanks.
bool is_wait(const std::wstring& key) {
    // Callers pass an upper-cased key, so any case works, but "WAITING" is no wait.
    return key.rfind(L"WAIT", 0) == 0 && (key.size() == 4 || key[4] == L' ' || key[4] == L'\t');
}

bool is_message_box_answer(const std::wstring& key) {
    static const wchar_t* const answers[] = {L"YES", L"NO", L"RETRY", L"ABORT", L"IGNORE"};
    std::wstring u = upper(key);
    return std::any_of(std::begin(answers), std::end(answers), [&](const wchar_t* a) { return u == a; });
}

}  // namespace

void print_dialog(CWnd& dialog, std::ostream& out) {
    HWND h = dialog.m_hWnd;
    if (!is_live(h)) return;
    auto* d = dynamic_cast<CDialog*>(&dialog);
    // Windows that are not a CDialog print template id 0.
    out << strf("Dialog \"%s\" (%u)\n", title_of(h).c_str(), d ? d->template_id() : 0u);
    if (h->system_menu) out << "  system menu: " << describe_menu(h->system_menu.get()) << "\n";
    for (HWND c : h->children) print_control(c, out);
}

Result<void> apply_line(CWnd& dialog, const ScriptLine& line) {
    HWND dlg = dialog.m_hWnd;
    if (!is_live(dlg)) return platform::fail("the dialog is closed");
    std::wstring text = widen(line.text);
    // A blank, unescaped line presses OK. WM_COMMAND IDOK is sent even with no OK control, and
    // then lParam is null.
    if (trim(text).empty() && !line.escaped) {
        HWND ok = find_child(dlg, IDOK);
        send(dlg, WM_COMMAND, MAKELONG(static_cast<WORD>(IDOK), static_cast<WORD>(BN_CLICKED)), reinterpret_cast<LPARAM>(ok));
        pump_posted();
        return {};
    }
    if (!line.is_command())
        return platform::fail(strf("dialog \"%s\" expects @ID=value, @ID, @OK or @CANCEL, not \"%s\"", title_of(dlg).c_str(),
                                   line.text.c_str()));
    Command c = parse_command(text);
    std::wstring key = upper(c.key);
    // Keywords count only without an action or a value, so "@OK=1" goes on to look for a control
    // labelled OK.
    if (c.action.empty()) {
        if (key == L"OK" && !c.has_value) {
            HWND ok = find_child(dlg, IDOK);
            send(dlg, WM_COMMAND, MAKELONG(static_cast<WORD>(IDOK), static_cast<WORD>(BN_CLICKED)), reinterpret_cast<LPARAM>(ok));
            pump_posted();
            return {};
        }
        // @ESC is the Esc key, as at a prompt.
        if ((key == L"CANCEL" || key == L"CLOSE" || key == L"ESC") && !c.has_value) {
            // CANCEL, CLOSE and ESC all send WM_CLOSE, and the dialog's handler decides what
            // closing does.
            send(dlg, WM_CLOSE, 0, 0);
            pump_posted();
            return {};
        }
        if (is_wait(key) && !c.has_value) {
            // The count is read from the original key. For example, "WAIT 250" advances the clock
            // by 250 ms, then runs what is posted.
            auto ms = to_integer(trim(c.key.substr(4)));
            if (!ms || *ms < 0) return platform::fail(strf("@WAIT takes milliseconds, not \"%s\"", n8(trim(c.key.substr(4))).c_str()));
            advance_clock(static_cast<unsigned>(*ms));
            pump_posted();
            return {};
        }
        // A message-box answer while a dialog is open is reported as an error rather than looked
        // up as a label.
        if (is_message_box_answer(key) && !c.has_value)
            return platform::fail(strf("no message box waits for @%s; dialog \"%s\" is open", n8(c.key).c_str(), title_of(dlg).c_str()));
    }
    if (c.key.empty()) return platform::fail(strf("a control id or label is missing in \"%s\"", line.text.c_str()));
    // The snapshot and sysmenu actions are handled before resolve, since their key may be 0, which
    // names no control.
    if (c.action == L"snapshot") return snapshot(dlg, c.key, c.value);
    if (c.action == L"sysmenu") return choose_system_menu(dlg, c.key, c.value);
    auto target = resolve(dlg, c.key);
    if (!target) return platform::fail(target.error().message);
    HWND h = *target;
    if (auto usable = check_usable(h); !usable) return usable;
    // The focus moves first, as a click would move it. If a focus handler destroys the control,
    // the line ends successfully.
    if (focusable(h)) set_focus(h);
    if (!is_live(h)) return {};
    Result<void> r;
    // An action beats a value, and a value beats a click.
    if (!c.action.empty()) r = run_action(dlg, h, c.action, c.value);
    else if (c.has_value) r = set_value(h, c.value);
    else r = click(h);
    // Posted messages are pumped even when the line failed.
    pump_posted();
    return r;
}

void run_modal(CDialog& dialog) {
    ScriptReader& reader = current_reader();
    print_dialog(dialog, reader.out());
    // The loop ends when the window is destroyed or EndDialog has been called. pump_posted may do
    // either, so both are checked again before reading a line.
    while (is_live(dialog.m_hWnd) && !dialog.ended()) {
        pump_posted();
        if (!is_live(dialog.m_hWnd) || dialog.ended()) break;
        if (reader.is_terminal()) reader.out() << "> " << std::flush;
        auto line = reader.next_line();
        // At end of input, non-terminal input stops the reader, and WM_CLOSE is sent. If the close
        // leaves the dialog running, it is ended with IDCANCEL.
        if (!line) {
            std::string title = title_of(dialog.m_hWnd);
            if (!reader.is_terminal()) reader.stop(strf("end of input while dialog \"%s\" waits", title.c_str()));
            dialog.SendMessage(WM_CLOSE);
            pump_posted();
            if (is_live(dialog.m_hWnd) && !dialog.ended()) dialog.EndDialog(IDCANCEL);
            break;
        }
        if (reader.is_terminal() && !line->escaped && line->trimmed() == "?") {   // show the dialog again
            print_dialog(dialog, reader.out());
            continue;
        }
        auto result = apply_line(dialog, *line);
        // A failed line is passed to reader.reject. When that returns false, the dialog is
        // cancelled.
        if (!result && !reader.reject(result.error().message)) {
            if (is_live(dialog.m_hWnd) && !dialog.ended()) dialog.EndDialog(IDCANCEL);
            break;
        }
    }
}

void register_panel(CWnd& dialog) {
    auto& panels = panel_handles();
    // Entries whose window is gone, and any earlier entry for this window, are removed, so
    // registering again leaves one entry.
    panels.erase(std::remove_if(panels.begin(), panels.end(), [&](const PanelHandle& p) { return !as_panel(p) || p.window == dialog.m_hWnd; }),
                 panels.end());
    panels.push_back(PanelHandle{dialog.m_hWnd, dialog.m_hWnd->serial});
    print_dialog(dialog, current_reader().out());
}

std::vector<CWnd*> open_panels() {
    std::vector<CWnd*> out;
    for (const PanelHandle& p : panel_handles())
        if (CWnd* d = as_panel(p); d && IsWindowVisible(p.window)) out.push_back(d);
    return out;
}

Result<bool> offer_panel_line(const ScriptLine& line) {
    if (!line.is_command()) return false;
    auto panels = open_panels();
    if (panels.empty()) return false;
    Command c = parse_command(widen(line.text));
    std::wstring key = upper(c.key);
    // "@CLOSE" and "@WAIT" need no control, so they go to the newest panel without resolving.
    bool keyword = c.action.empty() && !c.has_value && (key == L"CLOSE" || is_wait(key));
    // Panels are tried newest first.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        CWnd* panel = *it;
        if (!keyword) {
            if (c.key.empty()) return false;
            bool by_id = all_digits(c.key);
            auto target = resolve(panel->m_hWnd, c.key);
            // An id addresses the panel even when wrong there; a label only when it matches.
            if (!target && !(by_id && it + 1 == panels.rend())) {
                // An ambiguous label fails at once instead of trying older panels.
                if (target.error().message.find("matches controls") != std::string::npos) return platform::fail(target.error().message);
                continue;
            }
        }
        // apply_line resolves the key again and acts on it.
        auto r = apply_line(*panel, line);
        if (!r) return platform::fail(r.error().message);
        return true;
    }
    return false;
}

void run_panels() {
    ScriptReader& reader = current_reader();
    while (!open_panels().empty()) {
        pump_posted();
        if (open_panels().empty()) break;
        if (reader.is_terminal()) reader.out() << "> " << std::flush;
        auto line = reader.next_line();
        if (!line) {
            // At end of input, every panel is sent WM_CLOSE, and those still open are hidden, so
            // the loop cannot wait forever.
            if (!reader.is_terminal()) reader.stop("end of input while a panel is open");
            for (CWnd* p : open_panels()) p->SendMessage(WM_CLOSE);
            pump_posted();
            for (CWnd* p : open_panels()) p->ShowWindow(SW_HIDE);
            break;
        }
        auto r = offer_panel_line(*line);
        if (r && *r) continue;
        // false becomes "no open panel takes"; an error keeps its own message.
        std::string message = r ? strf("no open panel takes \"%s\"", line->text.c_str()) : r.error().message;
        if (!reader.reject(message)) {
            for (CWnd* p : open_panels()) p->ShowWindow(SW_HIDE);
            break;
        }
    }
}

std::wstring toolbar_tip(CWnd& toolbar, UINT command) {
    return is_live(toolbar.m_hWnd) ? tip_of(toolbar.m_hWnd, command) : std::wstring();
}

CWnd* main_frame() {
    // Created on first use and never deleted. The window is created again whenever the old one is
    // no longer live.
    static CWnd* frame = new CMDIFrameWnd;  // lives as long as the process
    if (!is_live(frame->m_hWnd)) {
        HWND h = create_window(ControlKind::Custom, L"SuiteMainFrame", L"cadhost", WS_OVERLAPPED | WS_VISIBLE, 0, nullptr, 0);
        // A fixed size, left of the place where the headless layout puts top-level windows, so
        // that it covers none of them; the windows made in it do not grow it.
        h->rect = RECT{-kMainFrameWidth, 0, 0, kMainFrameHeight};
        h->fixed_size = true;
        frame->Attach(h);
    }
    return frame;
}

}  // namespace ui

CWnd* AfxGetMainWnd() { return ui::main_frame(); }

namespace ui {
void window_snapshot(CWnd& window, CBitmap& out) {
    // The bitmap is set to 1×1 first, so a window that is not live still gives the caller a
    // picture.
    out.allocate(1, 1);
    if (!is_live(window.m_hWnd)) return;
    pump_posted();
    compose(window.m_hWnd, out);
}
}  // namespace ui

// Menus built from resources or code, and pop-up menus answered by the driver's pending choice.
#include <algorithm>

#include "platform/mfc/ui/wnd.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "window_internal.h"

using namespace ui::detail;

namespace ui::detail {

// One function-local MenuChoice is shared by every menu. The driver fills in pending and command,
// and TrackPopupMenu consumes them and reports tracked, chosen or error.
MenuChoice& menu_choice() {
    static MenuChoice choice;
    return choice;
}

// Builds recursively, and each popup's own HMENU_tag is owned by its item through item.popup. An
// entry with id 0, empty text and no popup becomes a separator, which is what the empty {} in
// system_menu_of yields. The top-level menu is returned bare and belongs to the caller.
HMENU build_menu(const std::vector<MenuItemTemplate>& items) {
    auto* menu = new HMENU_tag;
    for (const auto& t : items) {
        HMENU_tag::Item item;
        item.id = t.id;
        item.text = t.text;
        item.flags = t.flags;
        if (!t.popup.empty()) {
            item.popup.reset(build_menu(t.popup));
            item.flags |= MF_POPUP;
        } else if (t.id == 0 && t.text.empty()) {
            item.flags |= MF_SEPARATOR;
        }
        menu->items.push_back(std::move(item));
    }
    return menu;
}

// A null window, or one whose GetSystemMenu has not yet made a copy, gets the shared standard
// menu, which is built once and never freed.
HMENU system_menu_of(HWND h) {
    if (h && h->system_menu) return h->system_menu.get();
    // The standard system menu of a dialog frame, as a window without a copy of its own shows it.
    static HMENU standard = build_menu({{SC_MOVE, L"移动(&M)"}, {}, {SC_CLOSE, L"关闭(&C)"}});
    return standard;
}

// Popups are flattened inline, recursively. Example: a command 5 "Open", then a separator, then a
// grayed command 6 "Save" gives: 5 "Open", -, 6 "Save" (disabled).
std::string describe_menu(HMENU menu) {
    std::string out;
    if (!menu) return out;
    for (const auto& item : menu->items) {
        if (!out.empty()) out += ", ";
        if (item.popup) out += describe_menu(item.popup.get());
        else if (item.flags & MF_SEPARATOR) out += "-";
        else out += platform::strf("%u \"%s\"", item.id, platform::win::narrow(item.text).c_str());
        if (!item.popup && !(item.flags & MF_SEPARATOR) && (item.flags & (MF_GRAYED | MF_DISABLED))) out += " (disabled)";
    }
    return out;
}

}  // namespace ui::detail

namespace {

// Depth-first search that returns the first command with the id, searching submenus in order.
// Separators and popup entries themselves never match.
HMENU_tag::Item* find_command(HMENU menu, UINT id) {
    if (!menu) return nullptr;
    for (auto& item : menu->items) {
        if (item.popup) {
            if (auto* found = find_command(item.popup.get(), id)) return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

HMENU_tag::Item* find_item(HMENU menu, UINT position, UINT flags) {
    if (!menu) return nullptr;
    // By position only the top level is indexed, and the result may be a popup or a separator
    // entry.
    if (flags & MF_BYPOSITION) return position < menu->items.size() ? &menu->items[position] : nullptr;
    return find_command(menu, position);
}

// Lists commands only, with no separators or disabled marks, for the error text of TrackPopupMenu.
void list_commands(HMENU menu, std::string& out) {
    for (auto& item : menu->items) {
        if (item.popup) {
            list_commands(item.popup.get(), out);
        } else if (!(item.flags & MF_SEPARATOR)) {
            if (!out.empty()) out += ", ";
            out += platform::strf("%u \"%s\"", item.id, platform::win::narrow(item.text).c_str());
        }
    }
}

}  // namespace

namespace ui::detail {
HMENU_tag::Item* find_menu_command(HMENU menu, UINT id) { return find_command(menu, id); }
}  // namespace ui::detail

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    if (!is_live(m_hWnd)) return nullptr;
    // Reverting drops the window's copy so that system_menu_of falls back to the standard menu,
    // and returns no menu.
    if (revert) {
        m_hWnd->system_menu.reset();
        return nullptr;
    }
    if (!m_hWnd->system_menu) {
        m_hWnd->system_menu = std::make_unique<HMENU_tag>();
        // The copy is made lazily and holds the standard top-level items without popups, so later
        // edits change only this window's menu.
        for (const auto& item : system_menu_of(nullptr)->items) {
            HMENU_tag::Item copy;
            copy.id = item.id;
            copy.text = item.text;
            copy.flags = item.flags;
            m_hWnd->system_menu->items.push_back(std::move(copy));
        }
    }
    return CMenu::FromHandle(m_hWnd->system_menu.get());
}

CMenu::~CMenu() { DestroyMenu(); }

// When the resource id is unknown, the current menu is kept untouched.
BOOL CMenu::LoadMenu(UINT id) {
    const auto* items = ui::find_menu(id);
    if (!items) return FALSE;
    DestroyMenu();
    m_hMenu = build_menu(*items);
    owns_ = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    m_hMenu = new HMENU_tag;
    owns_ = true;
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    temporaries_.clear();
    // Only LoadMenu and CreatePopupMenu set owns_. Wrappers from GetSubMenu and FromHandle only
    // point at a menu owned elsewhere. temporaries_ is cleared first because those wrappers point
    // into this menu's items.
    if (owns_) delete m_hMenu;
    m_hMenu = nullptr;
    owns_ = false;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id_or_popup, LPCTSTR text) {
    // The position is -1 as a UINT, which is never below the item count, so InsertMenu appends.
    return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, id_or_popup, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id_or_popup, LPCTSTR text) {
    if (!m_hMenu) return FALSE;
    HMENU_tag::Item item;
    // The position mode is not kept in the stored flags.
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text ? text : L"";
    if (flags & MF_POPUP) {
        // The popup's content is copied; the caller keeps its own menu.
        HMENU src = reinterpret_cast<HMENU>(id_or_popup);
        // The copy is one level deep: the source's items keep id, text and flags, but any popups
        // inside them are not copied.
        auto copy = std::make_unique<HMENU_tag>();
        if (src) {
            for (auto& i : src->items) {
                HMENU_tag::Item c;
                c.id = i.id;
                c.text = i.text;
                c.flags = i.flags;
                copy->items.push_back(std::move(c));
            }
        }
        item.popup = std::move(copy);
    } else {
        item.id = static_cast<UINT>(id_or_popup);
    }
    auto& items = m_hMenu->items;
    size_t at = items.size();
    // A position out of range, or a command id that no top-level item has, appends at the end.
    // Example: with 3 items, inserting by position 1 puts the new item at index 1 and moves the
    // old index 1 to index 2.
    if (flags & MF_BYPOSITION) {
        if (position < items.size()) at = position;
    } else {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == position) { at = i; break; }
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    if (!m_hMenu) return FALSE;
    auto& items = m_hMenu->items;
    if (flags & MF_BYPOSITION) {
        if (position >= items.size()) return FALSE;
        items.erase(items.begin() + position);
        return TRUE;
    }
    // By command, only top-level items that are not popups are searched, unlike find_item, which
    // also looks in submenus.
    auto it = std::find_if(items.begin(), items.end(), [&](auto& i) { return !i.popup && i.id == position; });
    if (it == items.end()) return FALSE;
    items.erase(it);
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable) {
    // The flags value both selects the lookup mode and gives the new state. The old MF_GRAYED and
    // MF_DISABLED bits are returned, or -1 when no item matches.
    HMENU_tag::Item* item = find_item(m_hMenu, id, enable);
    if (!item) return static_cast<UINT>(-1);
    UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::CheckMenuItem(UINT id, UINT check) {
    HMENU_tag::Item* item = find_item(m_hMenu, id, check);
    if (!item) return static_cast<UINT>(-1);
    UINT old = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

CMenu* CMenu::GetSubMenu(int position) const {
    if (!m_hMenu || position < 0 || static_cast<size_t>(position) >= m_hMenu->items.size()) return nullptr;
    HMENU sub = m_hMenu->items[static_cast<size_t>(position)].popup.get();
    if (!sub) return nullptr;
    // Each call adds a new wrapper, which lives until DestroyMenu clears temporaries_.
    auto wrapper = std::make_unique<CMenu>();
    wrapper->m_hMenu = sub;
    temporaries_.push_back(std::move(wrapper));
    return temporaries_.back().get();
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int position) const {
    if (!m_hMenu || position < 0 || static_cast<size_t>(position) >= m_hMenu->items.size()) return static_cast<UINT>(-1);
    const auto& item = m_hMenu->items[static_cast<size_t>(position)];
    if (item.popup) return static_cast<UINT>(-1);
    // Returns -1 for a popup entry or a bad position and 0 for a separator.
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    HMENU_tag::Item* item = find_item(m_hMenu, id, flags);
    text = item ? CString(item->text) : CString();
    return text.GetLength();
}

CMenu* CMenu::FromHandle(HMENU h) {
    // The cache grows by one wrapper for each new handle, and the wrappers last until the program
    // ends, so repeated calls with the same handle return the same CMenu.
    static std::vector<std::unique_ptr<CMenu>> wrappers;
    for (auto& w : wrappers)
        if (w->m_hMenu == h) return w.get();
    wrappers.push_back(std::make_unique<CMenu>());
    wrappers.back()->m_hMenu = h;
    return wrappers.back().get();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    (void)x;
    (void)y;
    (void)rect;
    // No menu is shown and the coordinates are ignored: the choice the driver left pending answers
    // it. tracked is set even when nothing is pending, so the driver can see that a popup was
    // opened.
    MenuChoice& choice = menu_choice();
    choice.tracked = true;
    if (!choice.pending || !m_hMenu) return 0;
    choice.pending = false;
    UINT cmd = choice.command;
    HMENU_tag::Item* item = find_command(m_hMenu, cmd);
    if (!item) {
        std::string commands;
        list_commands(m_hMenu, commands);
        choice.error = platform::strf("the menu has no command %u (it has %s)", cmd, commands.empty() ? "none" : commands.c_str());
        return 0;
    }
    bool enabled = !(item->flags & (MF_GRAYED | MF_DISABLED));
    if (enabled && owner) {
        CCmdUI state;
        state.m_nID = cmd;
        state.m_pMenu = this;
        // The owner's update handler may disable the command through CCmdUI. Its state decides,
        // but only for an item that the menu itself has enabled.
        owner->OnCmdMsg(cmd, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
        enabled = state.enabled != FALSE;
    }
    if (!enabled) {
        choice.error = platform::strf("menu command %u \"%s\" is disabled", cmd, platform::win::narrow(item->text).c_str());
        return 0;
    }
    choice.chosen = true;
    // With TPM_RETURNCMD the command id itself is returned. Otherwise WM_COMMAND is posted with
    // the id in the low word and notification 0.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
    if (owner) owner->PostMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(cmd), 0), 0);
    return TRUE;
}

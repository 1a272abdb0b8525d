#pragma once
// The state behind a window handle and the helpers the UI sources share. Off the include path.
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/mfc/ui/resources.h"

struct HTREEITEM_tag {
    HWND tree = nullptr;
    HTREEITEM parent = nullptr;  // nullptr for top-level items
    std::vector<std::unique_ptr<HTREEITEM_tag>> children;
    std::wstring text;
    int image = 0;
    int selected_image = 0;
    LPARAM data = 0;
    UINT state = 0;
};

namespace ui::detail {

struct ListItem {
    std::wstring text;
    DWORD_PTR data = 0;
    bool selected = false;
};

struct Column {
    std::wstring heading;
    int format = LVCFMT_LEFT;
    int width = 0;
};

struct ListRow {
    std::vector<std::wstring> cells;
    LPARAM data = 0;
    UINT state = 0;
    int image = 0;
    bool checked = false;
};

struct TabItem {
    std::wstring text;
    LPARAM data = 0;
    int image = -1;
};

struct Tool {
    HWND window = nullptr;
    UINT_PTR id = 0;
    std::wstring text;
};

/// Height of one list item in the headless layout (pixels).
inline constexpr int kItemHeight = ui::kListRowHeight;

}  // namespace ui::detail

struct HMENU_tag {
    struct Item {
        UINT id = 0;
        std::wstring text;
        UINT flags = 0;
        std::unique_ptr<HMENU_tag> popup;
    };
    std::vector<Item> items;
};

struct HWND_tag {
    ui::ControlKind kind = ui::ControlKind::Custom;
    unsigned long long serial = 0;       // unique per window ever created (handles may be reused)
    std::wstring class_name;
    CWnd* object = nullptr;               // the permanent CWnd receiving messages, if any
    std::unique_ptr<CWnd> temporary;      // handed out by CWnd::FromHandle when no object is attached
    HWND parent = nullptr;
    HWND owner = nullptr;                 // owner of a top-level window (dialogs)
    std::vector<HWND> children;           // tab order
    int id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::wstring text;
    RECT rect{};                          // screen coordinates
    int next_child_y = 10;                // headless layout cursor
    bool fixed_size = false;              // children never grow it (the main frame)
    HFONT font = nullptr;
    bool destroying = false;
    std::unique_ptr<CBitmap> picture;     // the client area's pixels, made on first drawing
    bool needs_paint = false;             // invalidated since the last WM_PAINT
    bool drawn_outside_paint = false;     // drawn on through CClientDC or GetDC since its last paint
    std::unique_ptr<HMENU_tag> system_menu;  // the window's own copy (GetSystemMenu(FALSE)), else none
    HICON icons[2] = {};                  // ICON_SMALL, ICON_BIG

    // edit
    int sel_start = 0;
    int sel_end = 0;
    bool modified = false;
    UINT limit = 0;
    RECT format_rect{};
    // button, static
    int check = 0;
    bool pushed = false;
    HBITMAP bitmap = nullptr;
    // list box, combo box
    std::vector<ui::detail::ListItem> items;
    int cur_sel = -1;
    int top_index = 0;
    bool dropped = false;
    // spin, slider, progress
    int lower = 0;
    int upper = 100;
    int pos = 0;
    int step = 10;
    int page = 0;                         // scroll bar: the page size (0: no proportional thumb)
    HWND buddy = nullptr;
    // date-time picker
    SYSTEMTIME time{};
    bool has_time = true;
    // tree
    std::vector<std::unique_ptr<HTREEITEM_tag>> roots;
    std::set<HTREEITEM> live_items;
    HTREEITEM selected = nullptr;
    HTREEITEM drop_hilite = nullptr;
    HWND label_edit = nullptr;
    HTREEITEM editing = nullptr;
    int editing_row = -1;            // list control: the row whose label is edited
    bool ending_label_edit = false;  // TVN_ENDLABELEDIT or LVN_ENDLABELEDIT is being sent
    bool label_reopened = false;     // its handler started a new edit
    CImageList* image_lists[4] = {};
    // list control
    std::vector<ui::detail::Column> columns;
    std::vector<ui::detail::ListRow> rows;
    DWORD list_ex_style = 0;
    int selection_mark = -1;
    // tab
    std::vector<ui::detail::TabItem> tabs;
    // toolbar
    std::vector<TBBUTTON> buttons;
    std::vector<std::wstring> button_texts;
    SIZE bitmap_size{16, 15};
    SIZE button_size{0, 0};
    int image_count = 0;
    DWORD toolbar_ex_style = 0;
    HWND tooltip = nullptr;
    // tooltip
    std::vector<ui::detail::Tool> tools;
    bool active = true;
    int max_tip_width = -1;
    int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, autopop, initial
};

namespace ui::detail {
// Window pictures (paint.cpp).
/// The picture of a live window at its client size; nullptr for none.
CBitmap* window_picture(HWND h);
/// Marks `h` for a WM_PAINT at the next pump.
void invalidate(HWND h);
/// Paints `h` now: its plain look, then its WM_PAINT.
void paint_now(HWND h);
/// Paints the windows invalidated since the last pump.
void paint_pending();
/// Paints `h` and its visible children into one picture.
void compose(HWND h, CBitmap& out);
}  // namespace ui::detail

namespace ui::detail {

/// True while `h` names a live window.
bool is_live(HWND h);
/// A spin (up-down control) with UDS_SETBUDDYINT takes its position from its buddy when the buddy
/// shows a whole number within the range.
void sync_spin_with_buddy(HWND h);
/// Creates a window of `kind` (class name `class_name` when given) under `parent`.
HWND create_window(ControlKind kind, const std::wstring& class_name, const std::wstring& text, DWORD style,
                   DWORD ex_style, HWND parent, int id);
/// Sends a message to the window's object, or its default behaviour when none is attached.
LRESULT send(HWND h, UINT message, WPARAM wparam, LPARAM lparam);
/// Holds or lets go of key `vk` for GetKeyState (the driver's modifier keys).
void hold_key(UINT vk, bool held);
/// The default behaviour of the window's kind.
LRESULT default_proc(HWND h, UINT message, WPARAM wparam, LPARAM lparam);
/// WM_COMMAND(id, code) from control `h` to its parent.
void notify_parent(HWND h, UINT code);
/// WM_NOTIFY from control `h` to its parent; fills the header. Returns the parent's answer.
LRESULT notify_parent(HWND h, NMHDR* header, UINT code);
/// Sets the text of a window and, for edits, resets selection and modified flag and notifies.
void set_text(HWND h, const std::wstring& text);
/// The window of kind `kind` nearest before `h` in its group (radio groups).
std::vector<HWND> radio_group(HWND h);
/// Finds a descendant by control id (depth first), or nullptr.
HWND find_child(HWND parent, int id);
/// Screen point at the middle of list item `index` of list box `h` (index == count: just below the last).
POINT list_item_point(HWND h, int index);
/// Moves focus to `h` with kill-focus and set-focus messages (nullptr clears the focus).
HWND set_focus(HWND h);
/// The driver's simulated cursor position.
POINT& cursor_position();
/// Items of a tree in display order (expanded nodes only).
std::vector<HTREEITEM> visible_tree_items(HWND tree);
/// Whether `item` belongs to tree `h`.
bool tree_has(HWND h, HTREEITEM item);
/// Timers due until `now_ms` are delivered in time order.
void run_timers(unsigned long long now_ms);
/// Delivers posted messages until the queue is empty.
void pump_posted();
/// Offers a message taken from the posted queue to the message filters: true when one consumed it.
bool filter_message(MSG& m);
/// Builds the menu handle of a menu template; the caller owns it.
HMENU build_menu(const std::vector<MenuItemTemplate>& items);
/// The system menu of `h`: its own copy when it has one, else the standard one.
HMENU system_menu_of(HWND h);
/// The command item `id` of `menu` or its popups; nullptr when none.
HMENU_tag::Item* find_menu_command(HMENU menu, UINT id);
/// The items of `menu` in order for a listing: `ID "text"`, "-" for a separator, "(disabled)" after
/// a disabled item; popups' items follow their own.
std::string describe_menu(HMENU menu);

}  // namespace ui::detail

namespace ui::detail {

UINT_PTR add_timer(HWND h, UINT_PTR id, UINT elapse, void (*callback)(HWND, UINT, UINT_PTR, DWORD));
bool remove_timer(HWND h, UINT_PTR id);

/// The driver's pending answer to the next pop-up menu (`@ID:menu=COMMANDID`).
struct MenuChoice {
    bool pending = false;   // a command waits to be chosen
    UINT command = 0;
    bool tracked = false;   // a menu was shown since the choice was set
    bool chosen = false;    // the command was found, enabled and chosen
    std::string error;      // why it could not be chosen
};
MenuChoice& menu_choice();

}  // namespace ui::detail

namespace ui::detail {
/// Thrown by CDataExchange::Fail and caught by UpdateData; never leaves the exchange.
struct ExchangeFailed {};
}  // namespace ui::detail

namespace ui::detail {
/// TVC_BYMOUSE while the driver selects a tree item, else TVC_UNKNOWN.
UINT& tree_select_action();
}  // namespace ui::detail

namespace ui::detail {
/// Ends the label edit of tree `tree`: TVN_ENDLABELEDIT with the edit's text (accept) or without
/// text (cancel); the label takes the text only when the parent answers TRUE.
void end_label_edit(HWND tree, bool accept);
/// The same for a list control's label edit (LVN_ENDLABELEDIT); the row's first cell takes the text
/// only when the parent answers TRUE.
void end_list_label_edit(HWND list, bool accept);
/// The item at `path` ("a/b", labels joined with "/"; a label holding "/" matches whole, the
/// longest that fits winning), or nullptr.
HTREEITEM find_tree_path(HWND tree, const std::wstring& path);
/// Expands `item` as a click on its button does (TVN_ITEMEXPANDING may refuse); true when it is
/// expanded afterwards.
bool expand_item(HWND tree, HTREEITEM item);
/// Client point in the middle of a visible tree item (the item row under a click).
POINT tree_item_point(HWND tree, HTREEITEM item);
/// Drags tree item `from` onto `to` as the mouse does: TVN_BEGINDRAG, a move with the left button
/// down over the target, and the button's release there.
void drag_tree_item(HWND tree, HTREEITEM from, HTREEITEM to);
}  // namespace ui::detail

namespace ui::detail {
/// The messages posted and not yet delivered, oldest first (window.cpp).
std::deque<MSG>& posted_queue();
/// Appends one input event of a scripted action (message_loop.cpp): a mouse message at a screen
/// point, or a key message with its virtual key in `key`. `target` receives it when no window
/// holds the capture (mouse) or the focus (keys).
void queue_input(UINT message, POINT screen, WPARAM key, HWND target);
/// Runs the queued input as the dialog's own loop would: each message passes TranslateMessage and
/// the PreTranslateMessage of its window and the windows above it, then goes to its window;
/// posted messages are delivered in between. A control that runs a loop of its own takes its
/// messages from the same queue.
void run_input();
/// Drops queued input that nobody took (a failed action).
void clear_input();
/// Whether a key or mouse button is down, as the input taken so far left it.
bool key_down(UINT vk);
/// Confines the cursor of the scripted input to `rect` (screen; right and bottom excluded), or
/// frees it (nullptr): mouse events taken from the input queue are moved into it.
void set_cursor_clip(LPCRECT rect);
}  // namespace ui::detail

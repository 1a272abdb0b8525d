#pragma once
// Per-module resources: each module (the host, each plug-in, each library with dialogs) registers its
// dialog templates, strings, menus and bitmaps in its own table. A stack of resource modules says
// which table is current; ids are looked up there first, so two modules may both own template 1000.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/win_types.h"

namespace ui {

/// The kinds of control a template may hold.
enum class ControlKind {
    Static,     ///< static text (SS_* styles)
    GroupBox,   ///< BS_GROUPBOX
    Button,     ///< push button
    CheckBox,
    Radio,
    Edit,
    ComboBox,   ///< CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST by style
    ListBox,
    ListCtrl,
    TreeCtrl,
    DateTime,
    Spin,
    Slider,
    Progress,
    Tab,
    Toolbar,
    Tooltip,
    ScrollBar,  ///< a scroll-bar control: SBS_VERT for a vertical one
    Custom,     ///< a window of a registered class of our own (grids, custom buttons)
    Dialog,
};

/// The window class name of a kind ("Edit", "SysTreeView32"...).
const wchar_t* class_name_of(ControlKind kind);
/// The kind of a window class name; Custom for unknown names.
ControlKind kind_of_class(const wchar_t* class_name);
/// The kind of a live window (Custom for none).
ControlKind kind_of_window(HWND h);

/// One control of a dialog template. Positions are in dialog units; 0 sizes get a default.
struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::Static;
    std::wstring text;
    DWORD style = 0;   ///< WS_VISIBLE, WS_TABSTOP and WS_CHILD are added unless `hidden`
    int x = 0, y = 0, cx = 0, cy = 0;
    bool hidden = false;
    bool disabled = false;
    std::wstring class_name;  ///< for Custom
};

/// A dialog template: id, caption and controls in tab order.
struct DialogTemplate {
    UINT id = 0;
    std::wstring caption;
    std::vector<ControlTemplate> controls;
    DWORD style = 0;
    std::wstring font_name;
    int font_size = 9;
    int cx = 0, cy = 0;

    /// Appends a control after the others (the tab order).
    void add_control(int control_id, ControlKind kind, const wchar_t* text = L"", DWORD control_style = 0) {
        ControlTemplate c;
        c.id = control_id;
        c.kind = kind;
        c.text = text;
        c.style = control_style;
        controls.push_back(std::move(c));
    }
};

/// A menu item; `popup` non-empty makes it a submenu. An id of 0 with empty text is a separator.
struct MenuItemTemplate {
    UINT id = 0;
    std::wstring text;
    std::vector<MenuItemTemplate> popup;
    UINT flags = 0;
};

struct BitmapTemplate {
    int width = 0;
    int height = 0;
    /// width * height pixels, 0x00RRGGBB, rows from the top; empty for an all-white bitmap.
    std::vector<std::uint32_t> pixels = {};
};

/// One module's resource table.
class ResourceModule {
public:
    explicit ResourceModule(std::string name);
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    const std::string& name() const { return name_; }
    /// The module's instance handle (what AfxGetResourceHandle returns while it is current).
    HINSTANCE handle() const;
    static ResourceModule* from_handle(HINSTANCE h);

    void add_dialog(DialogTemplate dialog);
    void add_string(UINT id, std::wstring text);
    void add_menu(UINT id, std::vector<MenuItemTemplate> items);
    void add_bitmap(UINT id, BitmapTemplate bitmap);
    /// An icon: its picture, as a bitmap's.
    void add_icon(UINT id, BitmapTemplate icon);

    const DialogTemplate* dialog(UINT id) const;
    const std::wstring* string(UINT id) const;
    const std::vector<MenuItemTemplate>* menu(UINT id) const;
    const BitmapTemplate* bitmap(UINT id) const;
    const BitmapTemplate* icon(UINT id) const;

private:
    std::string name_;
    std::unique_ptr<struct HINSTANCE_tag> handle_;
    std::map<UINT, DialogTemplate> dialogs_;
    std::map<UINT, std::wstring> strings_;
    std::map<UINT, std::vector<MenuItemTemplate>> menus_;
    std::map<UINT, BitmapTemplate> bitmaps_;
    std::map<UINT, BitmapTemplate> icons_;
};

/// The host's own module: the bottom of the stack, current when nothing else is pushed.
ResourceModule& host_resources();
/// The module whose resources are current.
ResourceModule& current_resources();
void push_resources(ResourceModule& module);
/// Pops the module pushed last; the host module is never popped.
void pop_resources();

/// The same by instance handle, for the host's document manager (pushResourceHandle and
/// popResourceHandle) and for scope guards of plug-ins. FALSE for a handle of no live module.
bool push_resource_handle(HINSTANCE h);
void pop_resource_handle();

/// Makes a module's resources current for one scope.
class ResourceScope {
public:
    explicit ResourceScope(ResourceModule& module) { push_resources(module); }
    ~ResourceScope() { pop_resources(); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;
};

// Look-ups: the current module first, then every other live module (newest first), as the
// framework searches its resource modules.
const DialogTemplate* find_dialog(UINT id);
const std::wstring* find_string(UINT id);
const std::vector<MenuItemTemplate>* find_menu(UINT id);
const BitmapTemplate* find_bitmap(UINT id);

}  // namespace ui

/// The instance handle of the current resource module.
HINSTANCE AfxGetResourceHandle();
/// Makes the module of `h` current in place of the top of the stack.
void AfxSetResourceHandle(HINSTANCE h);
/// Looks `id` up in the current module first (the string of a resource type is ignored).
HINSTANCE AfxFindResourceHandle(UINT id, const wchar_t* type);

// Per-module resource tables and the stack of current resource modules.
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "platform/mfc/cstring.h"

// A module's handle is a heap object pointing back at its module. from_handle finds the module by
// comparing handles with those of the live modules, so an unknown handle yields null without being
// dereferenced.
struct HINSTANCE_tag {
    ui::ResourceModule* module;
};

namespace ui {

namespace {

// Modules in construction order; find_in_modules searches them newest first.
std::vector<ResourceModule*>& live_modules() {
    static std::vector<ResourceModule*> modules;
    return modules;
}

// The resource module stack: its top is the current module, and an empty stack means the host
// module.
std::vector<ResourceModule*>& stack() {
    static std::vector<ResourceModule*> s;
    return s;
}

// Registers, once, on the first module's construction, the lookup that the CString layer uses to
// load strings by id through find_string.
void install_string_lookup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    platform::mfc::set_string_table_lookup([](UINT id, std::wstring& text) {
        const std::wstring* s = find_string(id);
        if (!s) return false;
        text = *s;
        return true;
    });
}

// The current module is searched first, then every live module from the most recently constructed
// back. The first non-null answer wins, so a duplicated id resolves to the current module's
// resource, or else to the newest module's.
template <class T, class F>
const T* find_in_modules(F&& get) {
    if (const T* r = get(current_resources())) return r;
    auto& mods = live_modules();
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        if (const T* r = get(**it)) return r;
    return nullptr;
}

}  // namespace

// Class names for each kind. GroupBox, CheckBox and Radio share "Button", so kind_of_class maps
// them back to Button; a kind not listed gives an empty name.
const wchar_t* class_name_of(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static: return L"Static";
        case ControlKind::GroupBox:
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Radio: return L"Button";
        case ControlKind::Edit: return L"Edit";
        case ControlKind::ComboBox: return L"ComboBox";
        case ControlKind::ListBox: return L"ListBox";
        case ControlKind::ListCtrl: return L"SysListView32";
        case ControlKind::TreeCtrl: return L"SysTreeView32";
        case ControlKind::DateTime: return L"SysDateTimePick32";
        case ControlKind::Spin: return L"msctls_updown32";
        case ControlKind::Slider: return L"msctls_trackbar32";
        case ControlKind::Progress: return L"msctls_progress32";
        case ControlKind::Tab: return L"SysTabControl32";
        case ControlKind::Toolbar: return L"ToolbarWindow32";
        case ControlKind::Tooltip: return L"tooltips_class32";
        case ControlKind::ScrollBar: return L"ScrollBar";
        case ControlKind::Dialog: return L"#32770";
        case ControlKind::Custom: return L"SuiteCustomWindow";
    }
    return L"";
}

// Matching ignores case because the name is lowercased first: "BUTTON" gives Button. A null or
// unlisted name gives Custom.
ControlKind kind_of_class(const wchar_t* class_name) {
    if (!class_name) return ControlKind::Custom;
    std::wstring name(class_name);
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    static const std::pair<const wchar_t*, ControlKind> table[] = {
        {L"static", ControlKind::Static},          {L"button", ControlKind::Button},
        {L"edit", ControlKind::Edit},              {L"combobox", ControlKind::ComboBox},
        {L"listbox", ControlKind::ListBox},        {L"syslistview32", ControlKind::ListCtrl},
        {L"systreeview32", ControlKind::TreeCtrl}, {L"sysdatetimepick32", ControlKind::DateTime},
        {L"msctls_updown32", ControlKind::Spin},   {L"msctls_trackbar32", ControlKind::Slider},
        {L"msctls_progress32", ControlKind::Progress}, {L"systabcontrol32", ControlKind::Tab},
        {L"toolbarwindow32", ControlKind::Toolbar}, {L"tooltips_class32", ControlKind::Tooltip},
        {L"#32770", ControlKind::Dialog},          {L"scrollbar", ControlKind::ScrollBar},
    };
    for (auto& [n, k] : table)
        if (name == n) return k;
    return ControlKind::Custom;
}

// Each module registers itself as live on construction, and the first one also installs the string
// lookup.
ResourceModule::ResourceModule(std::string name) : name_(std::move(name)), handle_(new HINSTANCE_tag{this}) {
    live_modules().push_back(this);
    install_string_lookup();
}

// Removes the module from the live list and from every stack position it holds, so
// current_resources and the lookups never reach a destroyed module.
ResourceModule::~ResourceModule() {
    auto& mods = live_modules();
    mods.erase(std::remove(mods.begin(), mods.end(), this), mods.end());
    auto& s = stack();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

HINSTANCE ResourceModule::handle() const { return handle_.get(); }

ResourceModule* ResourceModule::from_handle(HINSTANCE h) {
    if (!h) return nullptr;
    for (ResourceModule* m : live_modules())
        if (m->handle() == h) return m;
    return nullptr;
}

void ResourceModule::add_dialog(DialogTemplate dialog) {
    // The id is read before the move. Adding an id that already exists replaces the earlier
    // resource, as all the add_ methods do.
    UINT id = dialog.id;
    dialogs_[id] = std::move(dialog);
}
void ResourceModule::add_string(UINT id, std::wstring text) { strings_[id] = std::move(text); }
void ResourceModule::add_menu(UINT id, std::vector<MenuItemTemplate> items) { menus_[id] = std::move(items); }
void ResourceModule::add_bitmap(UINT id, BitmapTemplate bitmap) { bitmaps_[id] = bitmap; }
void ResourceModule::add_icon(UINT id, BitmapTemplate icon) { icons_[id] = std::move(icon); }

const DialogTemplate* ResourceModule::dialog(UINT id) const {
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : &it->second;
}
const std::wstring* ResourceModule::string(UINT id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? nullptr : &it->second;
}
const std::vector<MenuItemTemplate>* ResourceModule::menu(UINT id) const {
    auto it = menus_.find(id);
    return it == menus_.end() ? nullptr : &it->second;
}
const BitmapTemplate* ResourceModule::bitmap(UINT id) const {
    auto it = bitmaps_.find(id);
    return it == bitmaps_.end() ? nullptr : &it->second;
}
const BitmapTemplate* ResourceModule::icon(UINT id) const {
    auto it = icons_.find(id);
    return it == icons_.end() ? nullptr : &it->second;
}

// Built on first use. It is the current module whenever the stack is empty.
ResourceModule& host_resources() {
    static ResourceModule host("host");
    return host;
}

ResourceModule& current_resources() {
    auto& s = stack();
    return s.empty() ? host_resources() : *s.back();
}

void push_resources(ResourceModule& module) { stack().push_back(&module); }

void pop_resources() {
    auto& s = stack();
    // Popping an empty stack does nothing.
    if (!s.empty()) s.pop_back();
}

// An unknown handle pushes nothing and returns false, so a caller that got false has nothing to
// pop.
bool push_resource_handle(HINSTANCE h) {
    ResourceModule* m = ResourceModule::from_handle(h);
    if (!m) return false;
    push_resources(*m);
    return true;
}

void pop_resource_handle() { pop_resources(); }

const DialogTemplate* find_dialog(UINT id) {
    return find_in_modules<DialogTemplate>([&](const ResourceModule& m) { return m.dialog(id); });
}
const std::wstring* find_string(UINT id) {
    return find_in_modules<std::wstring>([&](const ResourceModule& m) { return m.string(id); });
}
const std::vector<MenuItemTemplate>* find_menu(UINT id) {
    return find_in_modules<std::vector<MenuItemTemplate>>([&](const ResourceModule& m) { return m.menu(id); });
}
const BitmapTemplate* find_bitmap(UINT id) {
    return find_in_modules<BitmapTemplate>([&](const ResourceModule& m) { return m.bitmap(id); });
}

}  // namespace ui

HINSTANCE AfxGetResourceHandle() { return ui::current_resources().handle(); }

// Replaces the top of the stack, or pushes when the stack is empty, so it changes the current
// module without growing the stack. Unknown handles are ignored.
void AfxSetResourceHandle(HINSTANCE h) {
    ui::ResourceModule* m = ui::ResourceModule::from_handle(h);
    if (!m) return;
    auto& s = ui::stack();
    if (s.empty()) s.push_back(m);
    else s.back() = m;
}

// The type is ignored, and only dialogs, strings, menus and bitmaps are checked. The current
// module comes first, then live modules in construction order, oldest first. When no module has
// the id, the current handle is returned.
HINSTANCE AfxFindResourceHandle(UINT id, const wchar_t* type) {
    (void)type;
    ui::ResourceModule& cur = ui::current_resources();
    if (cur.dialog(id) || cur.string(id) || cur.menu(id) || cur.bitmap(id)) return cur.handle();
    for (ui::ResourceModule* m : ui::live_modules())
        if (m->dialog(id) || m->string(id) || m->menu(id) || m->bitmap(id)) return m->handle();
    return cur.handle();
}

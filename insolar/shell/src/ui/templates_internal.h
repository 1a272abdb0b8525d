#pragma once
// Building dialog templates control by control, in tab order.
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"

namespace insolar::shell::templates {

/// Adds controls in tab order to one dialog template.
class Builder {
public:
    Builder(UINT id, const wchar_t* caption) {
        t_.id = id;
        t_.caption = caption;
    }
    Builder& add(int id, ui::ControlKind kind, const wchar_t* text = L"", DWORD style = 0) {
        t_.add_control(id, kind, text, style);
        return *this;
    }
    Builder& label(const wchar_t* text, int id = -1) { return add(id, ui::ControlKind::Static, text); }
    Builder& group(const wchar_t* text, int id = -1) { return add(id, ui::ControlKind::GroupBox, text); }
    Builder& button(int id, const wchar_t* text) { return add(id, ui::ControlKind::Button, text); }
    Builder& check(int id, const wchar_t* text) { return add(id, ui::ControlKind::CheckBox, text); }
    /// A radio button; `first` starts a new group.
    Builder& radio(int id, const wchar_t* text, bool first = false) {
        return add(id, ui::ControlKind::Radio, text, first ? WS_GROUP : 0);
    }
    Builder& edit(int id, DWORD style = 0) { return add(id, ui::ControlKind::Edit, L"", style); }
    Builder& drop_list(int id) { return add(id, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST); }
    /// Hides the control added last.
    Builder& hidden() {
        t_.controls.back().hidden = true;
        return *this;
    }
    const ui::DialogTemplate& get() const { return t_; }

private:
    ui::DialogTemplate t_;
};

}  // namespace insolar::shell::templates

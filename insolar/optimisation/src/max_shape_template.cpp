// Template 1140 "方案优化": the place, date and time block shared by the analysis dialogs, the
// search settings and options, OK and Cancel, and last the foldable group of window groups (a
// folded group hides the controls after it up to the next group box, so nothing else follows it).
#include "max_shape_internal.h"

#include "insolar/optimisation/max_shape_dlg.h"
#include "platform/mfc/ui/controls.h"

namespace insolar::optimisation {

namespace {

using ui::ControlKind;

// Appends controls to one template in call order, so the order of the calls below is the order of
// the controls in the dialog; every method returns the builder so calls can be chained.
class Builder {
public:
    explicit Builder(ui::DialogTemplate& t) : t_(t) {}
    // Every helper ends here: the kind and style go unchanged to add_control, and the text
    // defaults to empty.
    Builder& add(int id, ControlKind kind, const wchar_t* text = L"", DWORD style = 0) {
        t_.add_control(id, kind, text, style);
        return *this;
    }
    // Labels and group boxes are usually unnamed and take id -1 unless an id is passed.
    Builder& label(const wchar_t* text, int id = -1) { return add(id, ControlKind::Static, text); }
    Builder& group(const wchar_t* text, int id = -1) { return add(id, ControlKind::GroupBox, text); }
    Builder& edit(int id, DWORD style = 0) { return add(id, ControlKind::Edit, L"", style); }
    Builder& drop_list(int id) { return add(id, ControlKind::ComboBox, L"", CBS_DROPDOWNLIST); }
    Builder& button(int id, const wchar_t* text) { return add(id, ControlKind::Button, text); }
    Builder& check(int id, const wchar_t* text) { return add(id, ControlKind::CheckBox, text); }
    // Marks the control added last, so at least one add must come before it: controls.back() on an
    // empty list is undefined.
    Builder& hidden() {
        t_.controls.back().hidden = true;
        return *this;
    }

private:
    // A reference, so the template passed in must outlive the builder, as t does in
    // max_shape_template.
    ui::DialogTemplate& t_;
};

ui::DialogTemplate max_shape_template() {
    using D = CMaxShapeDlg;
    ui::DialogTemplate t;
    t.id = D::kTemplate;
    t.caption = L"方案优化";
    t.font_name = L"宋体";
    Builder b(t);
    b.label(L"日照标准:", CDlgSunSetup::kStdLabel).drop_list(TSunDataSet::kStdCombo);
    b.group(L"地点");
    b.label(L"当前地点:").drop_list(TSunDataSet::kPlaceCombo);
    b.button(TSunDataSet::kPickPlace, L"地点选择");
    b.label(L"纬度:").edit(TSunDataSet::kLatitude, ES_READONLY);
    b.label(L"经度:").edit(TSunDataSet::kLongitude, ES_READONLY);
    b.label(L"时差:").edit(TSunDataSet::kTimeDiff, ES_READONLY);
    b.group(L"时间");
    b.add(TSunDataSet::kDatePicker, ControlKind::DateTime);
    b.label(L"节气:").drop_list(TSunDataSet::kSTermCombo);
    b.label(L"开始:", 1091).edit(TSunDataSet::kStartEdit);
    b.label(L"结束:", 1095).edit(TSunDataSet::kEndEdit);
    b.label(L"计算精度:", 1190).edit(TSunDataSet::kIntervalEdit);
    // UDS_AUTOBUDDY pairs the spin with the control just before it in template order,
    // kIntervalEdit, so nothing may be inserted between the two.
    b.add(TSunDataSet::kIntervalSpin, ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    b.label(L"分钟", 1120);

    b.group(L"计算设置");
    b.label(L"最少日照时间:").edit(D::kMinSunTime).label(L"分钟");
    b.label(L"层高:").edit(D::kFloorHeight);
    b.label(L"网格大小:").edit(D::kGridSize);
    b.label(L"网格数量:", D::kGridCount);
    b.check(D::kLimitRatio, L"限定容积率");
    b.label(L"最大容积率：").edit(D::kMaxRatio);
    b.label(L"最小容积率：").edit(D::kMinRatio);
    b.group(L"选项");
    b.check(D::kNoWorsening, L"原先己不满足日照时间要求的日照窗不允许日照时间继续恶化");
    b.check(D::kSaveEvery, L"自动保存每次优化结果");
    b.label(L"最大计算规模:").edit(D::kMaxScale);
    b.button(IDOK, L"确定").button(IDCANCEL, L"退出");

    // kAdvancedGroup binds this box to m_GroupCtrl in the dialog's data exchange, and OnInitDialog
    // folds it unless advanced_open is set.
    b.group(L"高级选项", D::kAdvancedGroup);
    b.label(L"日照窗高级分组分析:").add(D::kGroupGrid, ControlKind::ListBox);
    b.button(D::kAddGroup, L"增加组<");
    b.button(D::kDeleteGroup, L"删除组");
    // The button is built but starts hidden, so its id still exists for the dialog's message map.
    b.button(D::kRestoreLast, L"恢复上次").hidden();
    b.button(D::kSelectWindows, L"选择日照窗<");
    return t;
}

}  // namespace

ui::ResourceModule& max_shape_dialog_resources() {
    // The lambda runs once, on the first call, under C++ static initialisation. The module is made
    // with new and never deleted, and the template is added to it only that once.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar-max-shape-dialog");
        m->add_dialog(max_shape_template());
        return m;
    }();
    return *module;
}

}  // namespace insolar::optimisation

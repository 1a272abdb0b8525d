// Template 1141: the envelope search's progress panel (235 x 118 dialog units).
#include "progress_resources.h"

#include "insolar/optimisation/cal_max_shape_dlg.h"

#include "platform/mfc/ui/resources.h"

namespace insolar::optimisation {

// Builds the module on the first call and returns the same one on every later call. The
// function-local static initialiser runs once, so template 1141 is added to the module a single
// time. The module is allocated with new and never deleted.
ui::ResourceModule& progress_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar_optimisation_progress");
        ui::DialogTemplate t;
        t.id = CCalMaxShapeDlg::IDD;
        t.caption = L"建筑方案优化计算";
        t.font_name = L"MS Shell Dlg";
        t.font_size = 8;
        t.cx = 235;
        t.cy = 118;
        // Each control is appended by add_control and then placed by writing to controls.back(),
        // so the position always lands on the control just added. Coordinates are dialog units
        // within the 235 x 118 template.
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text, int x, int y, int cx, int cy) {
            t.add_control(id, kind, text);
            ui::ControlTemplate& c = t.controls.back();
            c.x = x;
            c.y = y;
            c.cx = cx;
            c.cy = cy;
        };
        using K = ui::ControlKind;
        // The left 123 x 108 area is an empty static kept for the chart. The right column stacks
        // labels 11 units apart from y 6 to 72, then the progress bar at 83 and the two buttons at
        // 97.
        add(CCalMaxShapeDlg::kChart, K::Static, L"", 5, 5, 123, 108);
        add(CCalMaxShapeDlg::kUnitCount, K::Static, L"单元数量：", 134, 6, 96, 9);
        add(CCalMaxShapeDlg::kWindowCount, K::Static, L"日照窗数：", 134, 17, 96, 9);
        add(CCalMaxShapeDlg::kMaxFloors, K::Static, L"最大层数：", 134, 28, 96, 9);
        add(CCalMaxShapeDlg::kPopulationSize, K::Static, L"当前规模：", 134, 39, 96, 9);
        add(CCalMaxShapeDlg::kVolume, K::Static, L"当前容积：", 134, 50, 96, 9);
        add(CCalMaxShapeDlg::kFloorAreaRatio, K::Static, L"当前容积率：", 134, 61, 96, 9);
        add(CCalMaxShapeDlg::kStatus, K::Static, L"当前状态：", 134, 72, 96, 9);
        add(CCalMaxShapeDlg::kProgress, K::Progress, L"", 134, 83, 96, 9);
        add(CCalMaxShapeDlg::kPause, K::Button, L"暂停", 134, 97, 45, 15);
        add(IDOK, K::Button, L"结束", 185, 97, 45, 15);
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

}  // namespace insolar::optimisation

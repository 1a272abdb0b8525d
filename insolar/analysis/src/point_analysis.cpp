// The multi-point analysis command over the grid engine, and the single-point analysis.
#include "insolar/analysis/point_analysis.h"

#include "insolar/analysis/grid_engine.h"
#include "insolar/analysis/reference_note.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/face_shadow.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/polygon_input.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/ui/object_tip_wnd.h"
#include "insolar/shell/ui/analysis_dialogs.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_face.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"

#include "platform/host/dwgview.h"
#include "platform/host/aced.h"
#include "platform/host/gegeom.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/win/codepage.h"

#include <memory>

// Selects obstructions and reads the multi-point dialog, then computes the grid onto the shadow
// layer and adds a reference note below the grid origin. It returns early if the selection or
// dialog is cancelled or the computation fails.
void TSunMPoint() {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, sources, L"\n选择遮挡物:") != RTNORM) return;

    double longitude = 0, latitude = 0, declination = 0, time_equation = 0, grid_size = 0, height = 0;
    int start = 0, end = 0, step = 0, orientation = 0, rule = 0, detail = 0;
    {
        TResourceScope resources;
        CMultiPointDlg dialog(acedGetAcadFrame());
        if (dialog.DoModal() != IDOK) return;
        dialog.GetSunParams(longitude, latitude, declination, time_equation, start, end, step, orientation, grid_size,
                            height, rule, detail);
    }

    TSqTable2<float> grid;
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    // The grid polygon switch is 1 during the computation and is restored when `polygon` leaves
    // scope.
    TPushValue<int> polygon(insolar::analysis::grid_polygon_switch(), 1);
    int columns = 0, rows = 0;
    TADSGePoint3d origin;
    // columns, rows, origin and grid are filled by the call; only origin is used afterwards, to
    // place the note.
    if (!CalcMultiPointSunlight(buildings, sources, rule, grid_size, longitude, latitude, declination, start, end, step,
                                height, /*writeLabels=*/1, /*compact=*/false, /*interval=*/1, columns, rows, origin,
                                grid, layer, /*askWindow=*/true, detail, TADSGePoint3d(0, 0, 0), TADSGePoint3d(0, 0, 0)))
        return;
    // In a drawing in metres, millimetre lengths scale by 0.001, so the note sits 500 mm (0.5
    // units) below the origin.
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    insolar::analysis::AddReferenceNote(AcGePoint3d(origin.x, origin.y - 500 * unit, 0), 1, 100);
}

namespace insolar::analysis {

// Gathers the non-null faces of all obstructions into one list. For each usable building it keeps
// the outline at elevation 0 and a pair point with the elevation in x and the height in y.
SinglePointModel::SinglePointModel(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions) {
    for (int i = 0; i < obstructions.Length(); ++i) {
        TShadowSource* source = obstructions[i];
        if (!source) continue;
        for (int k = 0; k < source->Length(); ++k)
            if ((*source)[k]) faces.Append((*source)[k]);
    }
    for (int i = 0; i < buildings.Length(); ++i) {
        TSunBuilding* b = buildings[i];
        // Skips outlines with fewer than two points, open outlines, and heights not above the snap
        // distance. The negated comparison also skips a NaN height.
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > VskGeLib::_DIST_SNAP)) continue;
        auto* outline = new QVGePoly2D(b->Outline);
        outline->SetElevation(0);
        outlines.Append(outline);
        pairs.Append(new TADSGePoint3d(b->Elevation, b->Height, 0));
    }
}

// Samples the sun from start to end at `step`; the 0.001 margin keeps float accumulation from
// dropping the last sample. For example, start 480, end 960, step 60 gives 9 samples. The step
// must be positive or the loop never ends, so the command checks it before this runs.
void SinglePointPeriods(SinglePointModel& model, const SinglePointSun& sun, const TADSGePoint3d& point,
                        TTimeList& list) {
    LitPeriods periods(sun.start, sun.end, sun.step);
    for (double t = sun.start; t - sun.end <= 0.001; t += sun.step) {
        double altitude = 0, azimuth = 0;
        CalcSunPosition(sun.longitude, sun.latitude, sun.declination, t / 60, &altitude, &azimuth, nullptr);
        // With the sun at or below the horizon nothing casts a shadow, yet the point is not lit.
        bool shaded = !(altitude > 0);
        if (!shaded) {
            const TADSGePoint3d light = SunLightVector(altitude, azimuth);
            const double v[3] = {light.x, light.y, light.z};
            // Outlines are tested first; faces are tested only when no outline shades the point.
            shaded = IsPointShadedByOutlines(point, model.outlines, model.pairs, v) ||
                     IsPointShadedByFaces(point, model.faces, v);
        }
        // Samples are added in time order, and Finish turns the run of lit and shaded samples into
        // the periods in `list`.
        periods.Add(t, shaded);
    }
    periods.Finish(list);
}

namespace {

/// The clock texts of the periods that last, "start～end" followed by `after`.
std::wstring period_texts(TTimeList& list, const wchar_t* after) {
    std::wstring out;
    for (const TTimeSeg* s = list.GetFirst(); s; s = list.GetNext(s)) {
        const TTimeSeg& seg = *s;
        // Periods of zero length, or whose end is not after their start, give no text.
        if (!(seg.End > seg.Start)) continue;
        out += clock_text(seg.Start / 60) + L"～" + clock_text(seg.End / 60) + after;
    }
    return out;
}

}  // namespace

// Builds the longest effective continuous time and the total effective time. The period list is
// appended only when at least one period has length.
std::wstring SinglePointText(TTimeList& list) {
    std::wstring text = L"最长有效连照：" + clock_text(list.GetLongestEffective() / 60) + L"；总有效日照：" +
                        clock_text(list.GetTotalEffective() / 60);
    const std::wstring periods = period_texts(list, L"；");
    if (!periods.empty()) text += L"; 日照时段：" + periods;
    return text;
}

// Always appends three rows; the period row may hold empty text.
void SinglePointTipRows(TTimeList& list, TDPtrList<TObjInfoUnit>& rows) {
    rows.Append(new TObjInfoUnit(L"最长有效连照", clock_text(list.GetLongestEffective() / 60).c_str()));
    rows.Append(new TObjInfoUnit(L"总有效日照", clock_text(list.GetTotalEffective() / 60).c_str()));
    rows.Append(new TObjInfoUnit(L"日照时段", period_texts(list, L" ").c_str()));
}

// A function-local static keeps the mode from one run of the command to the next, starting in
// dynamic mode. Callers switch it through the returned reference.
bool& single_point_dynamic_mode() {
    static bool dynamic = true;
    return dynamic;
}

}  // namespace insolar::analysis

namespace {

using namespace insolar::analysis;

const wchar_t* const kDynamicPrompt = L"选取测试点(当前状态：动态查询)或 [输入高度(E)/状态切换(D)]<退出>:";

/// One run of the single-point query: the model, the settings and what the loop carries.
class SinglePointQuery {
public:
    // pickbox_ stays 0 when PICKBOX cannot be read as a short; the tip is then placed with offset
    // 0.
    SinglePointQuery(SinglePointModel& model, const SinglePointSun& sun, double height)
        : model_(model), sun_(sun), height_(height), unit_(DocGetCurMeterUnitDraw() ? 0.001 : 1.0) {
        style_ = InitTextStyle(8);
        resbuf rb{};
        if (acedGetVar(L"PICKBOX", &rb) == RTNORM && rb.restype == RTSHORT) pickbox_ = rb.resval.rint;
    }
    ~SinglePointQuery() { close_tip(); }

    // The mode is read again before every step, so a D switch in either step changes which step
    // runs next. The dynamic prompt is printed here because dynamic_step prints none for ordinary
    // events.
    void Run() {
        bool& dynamic = single_point_dynamic_mode();
        if (dynamic) acutPrintf(L"%s", kDynamicPrompt);
        while (dynamic ? dynamic_step() : point_step()) {
        }
    }

private:
    /// One input of the point mode; false ends the loop.
    bool point_step() {
        ads_point picked{};
        VskExport::InitGetBegin(4, L"E D");
        const int rc = acedGetPoint(nullptr, L"\n选取测试点(当前状态：点选查询)或 [输入高度(E)/状态切换(D)]<退出>:", picked);
        VskExport::InitLocalMsg(0);
        // A pick at the last computed point shows no question but keeps the loop going.
        if (rc == RTNORM) {
            if (compute(TADSGePoint3d(picked))) {
                const std::wstring ask = result_ + L"\n是否标注在图上?";
                const bool yes = AfxMessageBox(ask.c_str(), MB_YESNO) == IDYES;
                add_marker(yes);
            }
            return true;
        }
        // Any other result, such as Enter for the default <退出> or a cancel, ends the loop.
        if (rc != RTKWORD) return false;
        wchar_t keyword[64] = {};
        acedGetInput(keyword);
        if (std::wstring(keyword) == L"D") {
            close_tip();
            single_point_dynamic_mode() = true;
            acutPrintf(L"\n%s", kDynamicPrompt);
            // Shifting last_ makes the next cursor event differ from it, so the first dynamic
            // event always recomputes.
            last_.x += 1000 * unit_;
        } else if (std::wstring(keyword) == L"E") {
            close_tip();
            GetDistanceInput(L"\n 输入测试高度", &height_);
        }
        return true;
    }

    /// One event of the dynamic mode; false ends the loop.
    bool dynamic_step() {
        int type = 0;
        resbuf rb{};
        // Key presses (2) are handled as keys, and event types 3, 5 and 12 carry a point. Any
        // other type, or a failed read, ends the loop.
        if (acedGrRead(13, &type, &rb) != RTNORM) return false;
        if (type != 5 && type != 3 && type != 2 && type != 12) return false;
        if (type == 2) {
            const int key = rb.resval.rint;
            acutPrintf(L"%lc", static_cast<wchar_t>(key));
            if (key == L'e' || key == L'E') {
                close_tip();
                GetDistanceInput(L"\n输入测试高度:", &height_);
                acutPrintf(L"\n%s", kDynamicPrompt);
                // The shift forces the compute below to run at the new height even if the cursor
                // has not moved.
                last_.x += 1000;
                compute(cursor_);
            } else if (key == L'd' || key == L'D') {
                close_tip();
                // The next pass calls point_step, which prints its own prompt.
                single_point_dynamic_mode() = false;
            }
            return true;
        }
        // The event's z is dropped; compute then replaces the converted z with the test height.
        cursor_ = TADSGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], 0);
        compute(cursor_);
        // A pick marks the point under the cursor with its result.
        if (type == 3 && computed_) add_marker(true);
        return true;
    }

    /// Computes the point given in the current UCS unless it is where the last one was; shows the
    /// tip in dynamic mode. True when it computed.
    bool compute(const TADSGePoint3d& given) {
        const ads_point a{given.x, given.y, given.z}, b{last_.x, last_.y, last_.z};
        // A point within 1e-6 of the last one is not computed again. The first call always
        // computes because computed_ starts false.
        if (computed_ && acutDistance(a, b) <= 1e-6) return false;
        last_ = given;
        computed_ = true;
        at_ = UcsToWcs(given, 0);
        // The analysed point takes the test height whatever elevation the picked point had.
        at_.z = height_;
        TTimeList list;
        SinglePointPeriods(model_, sun_, at_, list);
        result_ = SinglePointText(list);
        // Only dynamic mode shows the tip; point mode asks about the result in a message box
        // instead.
        if (single_point_dynamic_mode()) show_tip(list);
        return true;
    }

    void show_tip(TTimeList& list) {
        TDPtrList<TObjInfoUnit> rows;
        SinglePointTipRows(list, rows);
        ReplaceTipAt(tip_, rows, AcGePoint3d(at_.x, at_.y, at_.z), 2 * pickbox_);
    }

    void close_tip() {
        // Does nothing when no tip is open.
        if (!tip_) return;
        tip_->DestroyWindow();
        tip_.reset();
    }

    void add_marker(bool draw_text) {
        // The marker stays owned here until model space accepts it. On a null id, unique_ptr
        // deletes it.
        auto mark = std::make_unique<TDbPromptMark>();
        mark->SetTextStyle(style_);
        mark->SetPrompt(result_.c_str());
        mark->setLayer(LAY_SUN_SHADOW);
        // 700 drawing units in millimetres, or 0.7 in a drawing in metres.
        mark->SetSizeX(700 * unit_);
        mark->SetSizeY(700 * unit_);
        mark->SetLocation(AcGePoint3d(at_.x, at_.y, at_.z));
        mark->SetShape(6);
        mark->SetDrawText(draw_text ? 1 : 0);
        if (!VskExport::AddToModelSpace(mark.get(), 1).isNull()) mark.release();
    }

    SinglePointModel& model_;
    SinglePointSun sun_;
    double height_;
    double unit_;
    AcDbObjectId style_;
    int pickbox_ = 0;
    bool computed_ = false;
    TADSGePoint3d last_{0, 0, 0}, cursor_{0, 0, 0}, at_{0, 0, 0};
    std::wstring result_;
    std::unique_ptr<CObjectTipWnd> tip_;
};

}  // namespace

// Selects obstructions, reads and checks the sun settings, and builds the model. It then runs the
// interactive query with shadow-layer drawing and raised precision in effect.
void TSunSPoint() {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> sources;
    TSunModelSelector selector(0);
    if (selector.SelectBuildings(buildings, sources, L"\n选择遮挡物:") != RTNORM) return;

    SinglePointSun sun;
    double time_equation = 0, height = 0;
    if (!RunPointSetupDialog(&sun.longitude, &sun.latitude, &sun.declination, &time_equation, &sun.start, &sun.end,
                             &sun.step, &height, L"单点分析"))
        return;
    // The settings are trusted no further than this: a step that does not advance would never end.
    if (auto checked = CheckTimeSteps(sun.start, sun.end, sun.step); !checked) {
        // The error text is widened for the wide-character acutPrintf.
        acutPrintf(L"\n%s", platform::win::widen(checked.error().message).c_str());
        return;
    }
    SinglePointModel model(buildings, sources);

    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    // Precision, fast mode and the current layer are pushed here and restored in reverse order
    // when the function returns.
    TPushPrec precision(SunDistPrec * unit, SunAngPrec);
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);
    InitLayer(LAY_SUN_SHADOW, 1);   // made before it becomes the current layer
    TPushVarStr layer(L"CLAYER", LAY_SUN_SHADOW);
    // The query is declared last, so it is destroyed first: its open tip closes before the layer
    // and precision are restored.
    SinglePointQuery query(model, sun, height);
    query.Run();
}

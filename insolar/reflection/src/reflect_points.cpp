// TReflectSPoint, TReflectSPoint2 and TReflectMPoint: the periods of mirrored sunlight at points.
#include "insolar/reflection/reflect_points.h"

#include "insolar/reflection/glare_sampling.h"
#include "insolar/reflection/glass_wall.h"
#include "insolar/reflection/light_sets.h"

#include "insolar/analysis/grid_engine.h"
#include "insolar/core/model_selector.h"
#include "insolar/core/polygon_input.h"
#include "insolar/core/settings_runs.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "insolar/shell/ui/object_tip_wnd.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dwgview.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/common_dialogs.h"

#include <cmath>
#include <limits>

namespace insolar::reflection {

namespace {
constexpr double kHalfTolerance = 1e-6;   // hours: a rest this close to half an hour is half
}  // namespace

// Runs the period collection for one placeholder point at the origin; the callback ignores the
// point and asks reflection about moment k at minute t. With no luminance list from the caller a
// local one takes the values. On failure false is returned with list already cleared; otherwise
// the runs are clipped to the span from p.start to p.end.
bool ReflectedPeriods(const ReflectionParams& p, const PointReflection& reflection, TTimeList& list,
                      TDualPtrList<double>* luminances) {
    list.Clear();
    TDPtrList<TADSGePoint3d> point(1);
    point.Append(new TADSGePoint3d(0, 0, 0));
    TADSGePointList runs(1);
    TDualPtrList<double> arrived;
    if (!CollectGlarePeriods(
            p, point, MomentLuminance([&](int k, double t, const TADSGePoint3d&) { return reflection(k, t); }), runs,
            luminances ? *luminances : arrived))
        return false;
    list.InitClipped(runs, p.start, p.end);
    return true;
}

// Minutes are turned into hours for the clock text: 90 becomes 1.5 and is shown without seconds.
std::wstring ReflectClock(double minutes) {
    return static_cast<const wchar_t*>(CDegree(minutes / 60).FormatTime(/*with_seconds=*/false));
}

// No luminances give an empty string; one gives a single value and more give the first and last
// entries as stored, each truncated to an int, so 1234.7 shows as 1234 Cd/m2.
std::wstring ReflectBrightness(const TDualPtrList<double>& luminances) {
    const int n = luminances.GetLength();
    if (n == 0) return {};
    CString text;
    if (n == 1) text.Format(L"%d Cd/m2", static_cast<int>(luminances.GetAt(0)));
    else
        text.Format(L"%d～%d Cd/m2", static_cast<int>(luminances.GetAt(0)), static_cast<int>(luminances.GetAt(n - 1)));
    return static_cast<const wchar_t*>(text);
}

namespace {

/// Every period of `list` as "hh:mm～hh:mm" followed by `after`; the last one followed by `last`.
std::wstring period_texts(TTimeList& list, const wchar_t* after, const wchar_t* last) {
    std::wstring out;
    // The last period is found by comparing with GetLast, so a single period takes the last
    // separator.
    for (const TTimeSeg* s = list.GetFirst(); s; s = list.GetNext(s))
        out += ReflectClock(s->Start) + L"～" + ReflectClock(s->End) + (s == list.GetLast() ? last : after);
    return out;
}

}  // namespace

// Total and longest times are always given; the period section is added only when the list has a
// period, each period ending with a full-width semicolon.
std::wstring ReflectPointText(TTimeList& list) {
    std::wstring text = L"累计影响时间：" + ReflectClock(list.GetTotalEffective()) + L"；最长连续影响时间：" +
                        ReflectClock(list.GetLongestEffective());
    if (list.GetLength() > 0) text += L"; 影响时段：" + period_texts(list, L"；", L"；");
    return text;
}

ReflectHourNumber MakeReflectHourNumber(double hours) {
    ReflectHourNumber number;
    // The whole part comes from TNumeric with the half-hour tolerance and the rest decides the
    // plus sign: with a whole of 3 and 3.5 hours the rest is 0.5, giving 3+ at half height; a rest
    // under 0.5 leaves the plain number and the default height factor.
    const int whole = TNumeric(hours, kHalfTolerance).AsInt();
    number.text = std::to_wstring(whole);
    const double rest = hours - whole;
    if (std::abs(rest - 0.5) < kHalfTolerance || rest > 0.5) {
        number.text += L"+";
        number.height_factor = 0.5;
    }
    return number;
}

int ReflectHourColour(const TSunStdSet* standard, double hours) {
    constexpr int kByLayer = 256;
    // Without a standard the colour is 256, ByLayer; otherwise the standard's colour table picks
    // it by hours.
    return standard ? standard->ColorTable.GetColorIndex(hours) : kByLayer;
}

namespace {
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }
}  // namespace

bool MakeReflectGrid(const TADSGePoint3d& a, const TADSGePoint3d& b, double size, ReflectGrid& grid) {
    // A NaN size fails the first test and an infinite one the second.
    if (!(size > 0) || !std::isfinite(size)) {
        acutPrintf(L"\n网格间距须大于0!");
        return false;
    }
    // The corners are sorted per axis, so the window may be given in either order.
    const TADSGePoint3d lo = MinPoint(a, b), hi = MaxPoint(a, b);
    // Spans are rounded to whole cells: 10.4 wide at a size of 1 gives 10 columns and 11 nodes
    // across, since both edges carry nodes.
    const double columns = round_half_away((hi.x - lo.x) / size), rows = round_half_away((hi.y - lo.y) / size);
    const double nodes = (columns + 1) * (rows + 1);
    // The counts are ints and the walk visits every node: a window that a fine grid would fill with
    // more nodes than the grid engine takes is refused before any light set is built.
    constexpr double kIntMax = std::numeric_limits<int>::max();
    if (!std::isfinite(nodes) || nodes > kMaxGridNodes || columns > kIntMax || rows > kIntMax) {
        acutPrintf(L"\n网格节点过多(%.0f个，最多%.0f个)，请加大间距或缩小范围!", nodes, kMaxGridNodes);
        return false;
    }
    // The grid is written only on success; on refusal it keeps what it held.
    grid.origin = lo;
    grid.size = size;
    grid.columns = static_cast<int>(columns);
    grid.rows = static_cast<int>(rows);
    return true;
}

// One poll per hundredth of the rows, at least every row: 250 rows poll every second row, 150 rows
// poll every row.
int ReflectGridPollInterval(int rows) { return rows / 100 > 1 ? rows / 100 : 1; }

bool WalkReflectGrid(const ReflectGrid& grid, const ReflectionParams& p, std::vector<std::unique_ptr<TSunLight>>& lights,
                     const std::function<bool(int)>& poll,
                     const std::function<void(const TADSGePoint3d&, double)>& lit) {
    // Nodes run over rows 0 to rows and columns 0 to columns inclusive, from the origin in steps
    // of size at the origin's height.
    const int every = ReflectGridPollInterval(grid.rows);
    const int moments = static_cast<int>(lights.size());
    TTimeList list;
    for (int j = 0; j <= grid.rows; ++j) {
        // A poll returning false stops the walk at once and the walk returns false.
        if (j % every == 0 && !poll(j)) return false;
        for (int i = 0; i <= grid.columns; ++i) {
            const TADSGePoint3d at(grid.origin.x + i * grid.size, grid.origin.y + j * grid.size, grid.origin.z);
            // Moment k is lit when its light set holds the node, and a k past the light sets
            // counts as unlit. The result of ReflectedPeriods is not checked: it clears the list
            // first, so a node that fails has no period and is skipped.
            ReflectedPeriods(p, [&](int k, double) { return k < moments && lights[k]->IsPointLit(at) ? 0.0 : -1.0; },
                             list);
            if (list.GetLength() == 0) continue;
            // Total effective minutes become hours for the callback.
            lit(at, list.GetTotalEffective() / 60);
        }
    }
    return true;
}

}  // namespace insolar::reflection

namespace {

using namespace insolar::reflection;

constexpr int kTextStyle = 8;
constexpr double kMarkSize = 700;   // mm, both sides of a prompt mark
constexpr int kMarkShape = 6;
constexpr double kMoved = 1e-6;     // a cursor closer than this to the last point is not analysed
constexpr double kRecompute = 1000; // the last point is moved this far to analyse the cursor again
constexpr int kGraphicsTrack = 13;  // graphics read: drag, keep the cursor, key input

const wchar_t* const kDynamicPrompt = L"选取测试点(当前状态：动态查询)或 [输入高度(E)/状态切换(D)]<退出>:";

/// The curtain walls and obstructions of a run; false when the user leaves the selection.
bool select_model(TSunBuildingEx& model) {
    // The extents and ray index are built once here, after the selection and before any point is
    // analysed.
    TSunModelSelector selector(0);
    if (SelectCurtainWallsAndObstacles(selector, model.Buildings, model.Sources, model.GlassWalls,
                                       /*numbered_only=*/false) != RTNORM)
        return false;
    model.CalcExtents();
    model.BuildRayIndex();
    return true;
}

/// A prompt mark with `text` at `at` on the shadow layer, its text shown when `draw_text`.
void add_mark(const TADSGePoint3d& at, const std::wstring& text, bool draw_text, AcDbObjectId style, double unit) {
    // The mark stays owned by the unique pointer until the database takes it; when AddToModelSpace
    // yields a null id it is freed on return.
    auto mark = std::make_unique<TDbPromptMark>();
    mark->SetTextStyle(style);
    mark->SetPrompt(text.c_str());
    mark->setLayer(InitLayer(LAY_SUN_SHADOW, 1));
    // Both sides are kMarkSize scaled by the drawing unit factor.
    mark->SetSizeX(kMarkSize * unit);
    mark->SetSizeY(kMarkSize * unit);
    mark->SetLocation(AcGePoint3d(at.x, at.y, at.z));
    mark->SetShape(kMarkShape);
    mark->SetDrawText(draw_text ? 1 : 0);
    if (!VskExport::AddToModelSpace(mark.get(), 1).isNull()) mark.release();
}

/// Whether `p`'s span can be walked; says why not.
bool steps_walkable(const ReflectionParams& p) {
    // A step of zero or less is refused with a message before any analysis.
    if (p.step > 0) return true;
    acutPrintf(L"\n计算间隔必须大于0!");
    return false;
}

/// One run of the single-point query: the model, the settings and what the loop carries.
class ReflectPointQuery {
public:
    ReflectPointQuery(TSunBuildingEx& model, const ReflectionParams& p)
        : model_(model), p_(p), height_(p.height), unit_(ReflectionUnitFactor()) {
        style_ = InitTextStyle(kTextStyle);
        resbuf rb{};
        if (acedGetVar(L"PICKBOX", &rb) == RTNORM && rb.restype == RTSHORT) pickbox_ = rb.resval.rint;
    }
    ~ReflectPointQuery() { close_tip(); }

    // The query starts in dynamic mode; each step handles one input of the current mode and the
    // loop ends when a step returns false.
    void Run() {
        acutPrintf(L"%s", kDynamicPrompt);
        while (dynamic_ ? dynamic_step() : point_step()) {
        }
        close_tip();
    }

private:
    /// One event of the dynamic mode; false ends the loop.
    bool dynamic_step() {
        int type = 0;
        resbuf rb{};
        // Only event types 2, 3, 5 and 12 keep the loop going; a failed read or any other type
        // ends it.
        if (acedGrRead(kGraphicsTrack, &type, &rb) != RTNORM) return false;
        if (type != 5 && type != 3 && type != 2 && type != 12) return false;
        // Type 2 is taken as a key: it is echoed, E asks for a new height and D switches to point
        // mode; any other key is only echoed.
        if (type == 2) {
            const int key = rb.resval.rint;
            acutPrintf(L"%lc", static_cast<wchar_t>(key));
            if (key == L'e' || key == L'E') {
                close_tip();
                GetDistanceInput(L"\n输入测试高度:", &height_);
                acutPrintf(L"\n%s", kDynamicPrompt);
                // Pushes the last point far off so the distance check in analyse passes and the
                // unchanged cursor is analysed again at the new height.
                last_.x += kRecompute;
                analyse(cursor_);
            } else if (key == L'd' || key == L'D') {
                close_tip();
                dynamic_ = false;
            }
            return true;
        }
        // The cursor's z is dropped; analyse puts the test height in its place.
        cursor_ = TADSGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], 0);
        analyse(cursor_);
        // A pick marks the point under the cursor with its result.
        if (type == 3 && analysed_) add_mark(at_, dynamic_text_, /*draw_text=*/true, style_, unit_);
        return true;
    }

    /// One input of the point-pick mode; false ends the loop.
    bool point_step() {
        ads_point picked{};
        // The keywords are set up only around this one acedGetPoint call.
        VskExport::InitGetBegin(4, L"E D");
        const int rc = acedGetPoint(nullptr, L"\n选取测试点(当前状态：点选查询)或 [输入高度(E)/状态切换(D)]<退出>:", picked);
        VskExport::InitLocalMsg(0);
        if (rc == RTNORM) {
            if (analyse(TADSGePoint3d(picked[0], picked[1], 0))) {
                const std::wstring ask = point_text_ + L"\n是否标注在图上?";
                const bool yes = AfxMessageBox(ask.c_str(), MB_YESNO) == IDYES;
                add_mark(at_, point_text_, yes, style_, unit_);
            }
            return true;
        }
        // Anything other than a point or a keyword, such as a cancel or an empty reply, ends the
        // query.
        if (rc != RTKWORD) return false;
        wchar_t keyword[64] = {};
        acedGetInput(keyword);
        if (std::wstring(keyword) == L"D") {
            close_tip();
            dynamic_ = true;
            acutPrintf(L"\n%s", kDynamicPrompt);
            // As with E in dynamic mode, the last point is moved away so the first cursor event
            // after the switch is analysed.
            last_.x += kRecompute;
        } else if (std::wstring(keyword) == L"E") {
            close_tip();
            // In point mode a new height takes effect from the next pick; nothing is analysed
            // again here.
            GetDistanceInput(L"\n 输入测试高度", &height_);
        }
        return true;
    }

    /// Analyses the point given in the current UCS unless it lies where the last one did; shows
    /// the tip in dynamic mode. True when it analysed.
    bool analyse(const TADSGePoint3d& given) {
        const ads_point a{given.x, given.y, given.z}, b{last_.x, last_.y, last_.z};
        // The first call always analyses, as analysed_ is still false; later a point no farther
        // than kMoved from the last one returns false and keeps the earlier texts.
        if (analysed_ && !(acutDistance(a, b) > kMoved)) return false;
        last_ = given;
        analysed_ = true;
        // The point is taken from the UCS to world coordinates and its z replaced by the test
        // height.
        at_ = UcsToWcs(given, 0);
        at_.z = height_;
        TTimeList list;
        TDualPtrList<double> luminances;
        // Each moment's reflected light at the point serves as its luminance, and the collected
        // values feed the brightness text.
        ReflectedPeriods(
            p_,
            [&](int, double t) {
                TSunLight light(p_.longitude, p_.latitude, p_.declination, p_.time_equation, t);
                return light.GetReflectedLight(model_, at_);
            },
            list, &luminances);
        const std::wstring total = ReflectClock(list.GetTotalEffective());
        const std::wstring longest = ReflectClock(list.GetLongestEffective());
        const std::wstring periods = period_list(list);
        const std::wstring brightness = ReflectBrightness(luminances);
        // Two texts come out: the dynamic one always lists the periods and goes to pick marks; the
        // point one adds them only when there are any and goes to the point-mode question and
        // mark.
        dynamic_text_ = L"累计影响时间：" + total + L"；最长连续影响时间：" + longest + L"；影响时段：" + periods +
                        L"；亮度：" + brightness;
        point_text_ = L"累计影响时间：" + total + L"；最长连续影响时间：" + longest;
        if (list.GetLength() > 0) {
            point_text_ += L"; 影响时段：";
            for (const TTimeSeg* s = list.GetFirst(); s; s = list.GetNext(s))
                point_text_ += ReflectClock(s->Start) + L"～" + ReflectClock(s->End) + L"；";
        }
        point_text_ += L"亮度：" + brightness;
        if (dynamic_) show_tip(total, longest, periods, brightness);
        return true;
    }

    /// The periods joined by "；", the last one without it.
    static std::wstring period_list(TTimeList& list) {
        // A separator goes before every period but the first.
        std::wstring out;
        for (const TTimeSeg* s = list.GetFirst(); s; s = list.GetNext(s)) {
            if (s != list.GetFirst()) out += L"；";
            out += ReflectClock(s->Start) + L"～" + ReflectClock(s->End);
        }
        return out;
    }

    void show_tip(const std::wstring& total, const std::wstring& longest, const std::wstring& periods,
                  const std::wstring& brightness) {
        TDPtrList<TObjInfoUnit> rows;
        rows.Append(new TObjInfoUnit(L"累计影响时间", total.c_str()));
        rows.Append(new TObjInfoUnit(L"最长连续影响时间", longest.c_str()));
        rows.Append(new TObjInfoUnit(L"影响时段", periods.c_str()));
        rows.Append(new TObjInfoUnit(L"亮度", brightness.c_str()));
        // The tip is replaced at the analysed point, using twice the pickbox read at construction.
        ReplaceTipAt(tip_, rows, AcGePoint3d(at_.x, at_.y, at_.z), 2 * pickbox_);
    }

    void close_tip() {
        // Without a tip this does nothing; the window is destroyed before the pointer lets it go.
        if (!tip_) return;
        tip_->DestroyWindow();
        tip_.reset();
    }

    TSunBuildingEx& model_;
    ReflectionParams p_;
    double height_;
    double unit_;
    AcDbObjectId style_;
    int pickbox_ = 0;
    bool dynamic_ = true;
    bool analysed_ = false;
    TADSGePoint3d last_{0, 0, 0}, cursor_{0, 0, 0}, at_{0, 0, 0};
    std::wstring dynamic_text_, point_text_;
    std::unique_ptr<CObjectTipWnd> tip_;
};

}  // namespace

void TReflectSPoint() {
    // Ray box testing is switched on for this command by the guard.
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TSunBuildingEx model(true);
    if (!select_model(model)) return;

    TResourceScope resources;
    CSinglePointDlg dialog(acedGetAcadFrame());
    if (!RunReflectionDialog(dialog, L"单点分析")) return;
    ReflectionParams p;
    dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                        p.orientation, p.height);
    if (!steps_walkable(p)) return;

    const double u = ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    InitTextStyle(kTextStyle);
    InitLayer(LAY_SUN_SHADOW, 1);   // made before it becomes the current layer
    // The shadow layer is current while the query adds marks.
    TPushVarStr layer(L"CLAYER", LAY_SUN_SHADOW);
    ReflectPointQuery query(model, p);
    query.Run();
}

void TReflectSPoint2() {
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TSunBuildingEx model(true);
    if (!select_model(model)) return;

    ReflectionParams p;
    if (!RunPointSetupDialog(&p.longitude, &p.latitude, &p.declination, &p.time_equation, &p.start, &p.end, &p.step,
                             &p.height, L"单点分析"))
        return;
    if (!steps_walkable(p)) return;

    const double u = ReflectionUnitFactor();
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    const AcDbObjectId style = InitTextStyle(kTextStyle);
    InitLayer(LAY_SUN_SHADOW, 1);
    TPushVarStr layer(L"CLAYER", LAY_SUN_SHADOW);
    for (;;) {
        ads_point picked{};
        // Each pass picks a point, asks for its height and reports; a pick that does not return
        // RTNORM ends the command.
        if (acedGetPoint(nullptr, L"\n 选取测试点： ", picked) != RTNORM) break;
        TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
        // The height prompt starts from the picked point's world z; only a cancel ends the
        // command, any other reply keeps the current height.
        double height = at.z;
        if (GetDistanceInput(L"\n 输入测试高度", &height) == RTCAN) break;
        at.z = height;
        TTimeList list;
        ReflectedPeriods(
            p,
            [&](int, double t) {
                TSunLight light(p.longitude, p.latitude, p.declination, p.time_equation, t);
                // Each moment counts 0 when the light is reflected to the point and -1 when not.
                return light.IsReflectedTo(model, at) ? 0.0 : -1.0;
            },
            list);
        const std::wstring text = ReflectPointText(list);
        const std::wstring ask = text + L"\n是否标注在图上?";
        const bool yes = AfxMessageBox(ask.c_str(), MB_YESNO) == IDYES;
        add_mark(at, text, yes, style, u);
    }
}

void TReflectMPoint() {
    const double u = ReflectionUnitFactor();
    // Unlike the single-point commands, the precision is pushed before the model is selected.
    TPushPrec precision(SunDistPrec * u, SunAngPrec);
    TSunBuildingEx model(true);
    if (!select_model(model)) return;

    ReflectionParams p;
    double grid_size = 0;
    {
        // The resource scope covers only the dialog.
        TResourceScope resources;
        CMultiPointDlg dialog(acedGetAcadFrame());
        if (!RunReflectionDialog(dialog, nullptr)) return;
        int rule = 0, detail = 0;
        dialog.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step,
                            p.orientation, grid_size, p.height, rule, detail);
    }
    if (!steps_walkable(p)) return;

    ads_point first{}, second{};
    if (acedGetPoint(nullptr, L"\n请给出窗口的第一点", first) != RTNORM) return;
    if (acedGetCorner(first, L"\n窗口的第二点<退出>：", second) != RTNORM) return;
    ReflectGrid grid;
    // A bad grid size or an oversized window stops here, before any light set is built.
    if (!MakeReflectGrid(TADSGePoint3d(first[0], first[1], first[2]), TADSGePoint3d(second[0], second[1], second[2]),
                         grid_size, grid))
        return;

    std::vector<std::unique_ptr<TSunLight>> lights;
    // One light per moment, pushed in moment order so index k in the grid walk matches moment k,
    // with its reflect regions computed once here; any end of the moments other than Done, such as
    // a break, returns without drawing.
    if (RunReflectionMoments(p, L"反射范围", [&](int, double t, const TADSGePoint3d&) {
            auto light = std::make_unique<TSunLight>(p.longitude, p.latitude, p.declination, p.time_equation, t);
            light->ComputeReflectRegions(model, p.height);
            lights.push_back(std::move(light));
        }) != MomentsEnd::Done)
        return;

    const AcDbObjectId style = InitTextStyle(kTextStyle);
    const AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    const TSunStdSet* standard = GetCurSunStd();
    // The meter runs from 0 to the row count; the poll moves it and checks for a user break, and
    // the status bar is restored however the walk ends.
    acedSetStatusBarProgressMeter(L"多点计算", 0, grid.rows);
    WalkReflectGrid(
        grid, p, lights,
        [](int row) {
            if (acedUsrBrk()) return false;
            acedSetStatusBarProgressMeterPos(row);
            return true;
        },
        [&](const TADSGePoint3d& at, double hours) {
            const ReflectHourNumber number = MakeReflectHourNumber(hours);
            const AcGePoint3d place(at.x, at.y, at.z);
            // The number is centred on the node at a height of one grid size, or half of it for a
            // plus number.
            auto* text = new AcDbText(place, number.text.c_str(), style, grid.size * number.height_factor, 0);
            text->setHorizontalMode(AcDb::kTextCenter);
            text->setVerticalMode(AcDb::kTextVertMid);
            text->setAlignmentPoint(place);
            text->setLayer(layer);
            text->setColorIndex(static_cast<std::int16_t>(ReflectHourColour(standard, hours)));
            // Added open so the info units can be written before close; a failed add frees the
            // text.
            if (VskExport::AddToModelSpace(text, /*close=*/0).isNull()) {
                delete text;
                return;
            }
            TDPtrList<TObjInfoUnit> units;
            // Hours go back to minutes for the clock text.
            units.Append(new TObjInfoUnit(L"累计影响时间", ReflectClock(hours * 60).c_str()));
            WriteObjInfoUnits(*text, units);
            text->close();
        });
    acedRestoreStatusBar();
}

// The grid sunlight engine: shadows of the whole model once per time step, then every node of the
// grid tested against them, its lit steps joined into periods and counted under the standard.
#include "insolar/analysis/grid_engine.h"

#include "step_shadows.h"
#include "watched_jobs.h"

#include "insolar/core/elapsed_time.h"
#include "insolar/core/parallel_periods.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_xdata.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_helpers.h"
#include "nexcore/guards.h"
#include "nexcore/input.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace insolar::analysis {

int& grid_polygon_switch() {
    static int on = 0;
    return on;
}

bool& detail::grid_prefilters() {
    static bool on = true;
    return on;
}

bool& detail::grid_scan_fill() {
    static bool on = true;
    return on;
}

int& detail::grid_threads() {
    static int threads = 0;
    return threads;
}

std::wstring clock_text(double hours) { return std::wstring(CDegree(hours).FormatTime(false).GetString()); }

GridLabel grid_label(double hours, bool detailed, bool compact) {
    constexpr double kTolerance = 1e-6;
    GridLabel label;
    if (detailed) {
        label.text = clock_text(hours);
        if (label.text.size() > 1 && label.text[0] == L'0') label.text.erase(0, 1);
        label.height_factor = 0.6;
        label.width_factor = 0.4;
    } else {
        double whole = std::floor(hours + kTolerance);
        label.text = std::to_wstring(static_cast<long long>(whole));
        if (hours - whole >= 0.5 - kTolerance) {
            label.text += L"+";
            label.height_factor = 0.5;
        }
    }
    if (compact) {
        label.text = clock_text(hours);
        label.height_factor = 0.1;
    }
    return label;
}

LitPeriods::LitPeriods(double start, double end, int step)
    : start_(start), end_(end), step_(step), run_start_(start), run_end_(start) {}

void LitPeriods::Add(double minute, bool shaded) {
    const double half_after = minute + step_ / 2.0;
    if (shaded) {
        if (run_start_ < run_end_) periods_.Append(new TADSGePoint3d(run_start_, run_end_, 0));
        run_start_ = run_end_ = half_after;
    } else {
        run_end_ = std::min(half_after, end_);
    }
}

void LitPeriods::Finish(TTimeList& list) {
    if (run_start_ < run_end_) periods_.Append(new TADSGePoint3d(run_start_, run_end_, 0));
    run_start_ = run_end_;
    list.InitClipped(periods_, start_, end_);
}

}  // namespace insolar::analysis

namespace {

using insolar::analysis::grid_polygon_switch;
using insolar::analysis::detail::watched_jobs;

/// A building that reaches the analysis plane: its outline at elevation 0, base, height and box.
struct GridBuilding {
    QVGePoly2D outline{1};
    double base = 0, height = 0;
    TADSGePoint3d lo, hi;
};

bool strictly_inside(const TADSGePoint3d& p, const TADSGePoint3d& lo, const TADSGePoint3d& hi) {
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y;
}

/// The buildings that reach the analysis plane at `height`, as the grid tests them.
std::vector<GridBuilding> grid_buildings(TDPtrList<TSunBuilding>& buildings, double height) {
    const double snap = VskGeLib::_DIST_SNAP;
    std::vector<GridBuilding> table;
    for (int i = 0; i < buildings.Length(); ++i) {
        TSunBuilding* b = buildings[i];
        if (!b || b->Outline.Length() < 2 || !b->Outline.IsClosed() || !(b->Height > snap)) continue;
        if (b->Elevation + b->Height < height + snap) continue;
        GridBuilding g;
        g.outline = b->Outline;
        g.outline.SetElevation(0);
        g.base = b->Elevation;
        g.height = b->Height;
        if (!g.outline.GetExtend(g.lo, g.hi)) continue;
        g.lo -= TADSGePoint3d(snap, snap, 0);
        g.hi += TADSGePoint3d(snap, snap, 0);
        table.push_back(std::move(g));
    }
    return table;
}

/// Whether `node` stands on the footprint of a building of `table` (outline included): no ground.
bool on_footprint(const TADSGePoint3d& node, std::vector<GridBuilding>& table, double height, bool prefilter) {
    const double snap = VskGeLib::_DIST_SNAP;
    for (GridBuilding& g : table)
        if (g.base <= height + snap && (!prefilter || strictly_inside(node, g.lo, g.hi)) &&
            PtInPoly2D(node, g.outline) != 0)
            return true;
    return false;
}

/// on_footprint over the buildings of `standing`.
bool on_footprint(const TADSGePoint3d& node, const std::vector<GridBuilding*>& standing, double height, bool prefilter) {
    const double snap = VskGeLib::_DIST_SNAP;
    for (GridBuilding* g : standing)
        if (g->base <= height + snap && (!prefilter || strictly_inside(node, g->lo, g->hi)) &&
            PtInPoly2D(node, g->outline) != 0)
            return true;
    return false;
}

/// Rounds half away from zero.
double round_half_away(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

/// A copy of an obstruction's faces: a shadow reads its list by index, moving its cursor, so no
/// two threads may read one.
std::unique_ptr<TShadowSource> faces_copy(const TShadowSource& s) {
    auto c = std::make_unique<TShadowSource>();
    s.ForEachItem([&](const QVGe3DFace* face) { c->Append(face ? new QVGe3DFace(*face) : nullptr); });
    return c;
}

/// Asks the window (or a closed outline that also clips). False when the user cancelled or the
/// outline is invalid.
bool ask_window(TADSGePoint3d& c1, TADSGePoint3d& c2, std::unique_ptr<QVGePoly2D>& clip) {
    ads_point p1{}, p2{};
    int rc;
    if (grid_polygon_switch()) {
        VskExport::InitGetBegin(0, L"P");
        rc = acedGetPoint(nullptr, L"\n请给出窗口的第一点或 [多边形区域(P)]<退出>：", p1);
        VskExport::InitLocalMsg(0);
        if (rc == RTKWORD) {
            TRBList filter;
            filter.Append(RTDXF0, L"POLYLINE,LWPOLYLINE,CIRCLE");
            TEntitySet entity;
            if (SelectEntity(L"\n请选择分析区域(封闭多段线或圆)<退出>", entity, filter) != RTNORM) return false;
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, entity.ObjectId(), AcDb::kForRead) != Acad::eOk) return false;
            auto poly = std::make_unique<QVGePoly2D>(e);
            e->close();
            if (!*poly || !poly->IsClosed() || poly->IsSelfIntersect() || !poly->GetExtend(c1, c2)) {
                acutPrintf(L"\n无效轮廓线!");
                return false;
            }
            poly->SetElevation(0);
            clip = std::move(poly);
            return true;
        }
    } else {
        rc = acedGetPoint(nullptr, L"\n请给出窗口的第一点<退出>：", p1);
    }
    if (rc != RTNORM) return false;
    if (acedGetCorner(p1, L"\n窗口的第二点<退出>：", p2) != RTNORM) return false;
    c1 = UcsToWcs(TADSGePoint3d(p1), 0);
    c2 = UcsToWcs(TADSGePoint3d(p2), 0);
    return true;
}

/// Writes the label of one node.
void write_label(const TADSGePoint3d& at, double hours, double spacing, int rule, bool compact, int detailed,
                 AcDbObjectId style, AcDbObjectId layer) {
    insolar::analysis::GridLabel form = insolar::analysis::grid_label(hours, detailed != 0, compact);
    auto* text = new AcDbText(at, form.text.c_str(), style, spacing * form.height_factor, 0);
    if (!compact) {
        text->setHorizontalMode(AcDb::kTextCenter);
        text->setVerticalMode(AcDb::kTextVertMid);
    }
    text->setAlignmentPoint(at);
    if (!layer.isNull()) text->setLayer(layer);
    text->setWidthFactor(form.width_factor);
    const TSunStdSet* standard = GetCurSunStd();
    text->setColorIndex(static_cast<std::int16_t>(standard ? standard->ColorTable.GetColorIndex(hours) : 256));
    if (VskExport::AddToModelSpace(text, /*close=*/0).isNull()) {
        delete text;
        return;
    }
    TDPtrList<TObjInfoUnit> units;
    units.Append(new TObjInfoUnit(rule == 0 ? L"总有效日照" : L"最长有效连照", insolar::analysis::clock_text(hours).c_str()));
    WriteObjInfoUnits(*text, units);
    text->close();
}

/// A label to write once every node is done.
struct PendingLabel {
    TADSGePoint3d at;
    double hours;
};

/// The layout and settings of one run.
struct GridPlan {
    TADSGePoint3d origin;
    double spacing;
    int columns, rows, start, end, step, rule;
    bool labels;
    int interval;
    double height;
};

/// The old loop, node by node over every step's shadows on the calling thread: the reference of
/// the benchmark and of the tests of the filled rows.
bool per_node_run(const GridPlan& plan, std::vector<GridBuilding>& table, TDPtrList<TShadowSource>& obstructions,
                  QVGePoly2D* clip, double longitude, double latitude, double declination, TSqTable2<float>& grid,
                  std::vector<PendingLabel>& labels) {
    const auto& [origin, spacing, columns, rows, start, end, step, rule, writeLabels, interval_asked, height] = plan;
    int interval = interval_asked;
    // Shadow phase: once per step for the whole model.
    const int steps = (end - start) / step + 1;
    std::vector<insolar::analysis::ShadowCaster> casters;
    for (const GridBuilding& g : table) casters.push_back({&g.outline, g.base, g.height});
    const insolar::analysis::SunPlace sun{longitude, latitude, declination};
    insolar::analysis::TStepShadowStore store;
    store.steps.resize(static_cast<size_t>(steps));
    acedSetStatusBarProgressMeter(L"阴影轮廓", 0, end - start);
    for (int k = 0; k < steps; ++k) {
        const double minute = start + static_cast<double>(k) * step;
        acedSetStatusBarProgressMeterPos(static_cast<int>(minute) - start);
        if (acedUsrBrk()) {
            acedRestoreStatusBar();
            return false;
        }
        store.steps[static_cast<size_t>(k)].Compute(minute, sun, casters, obstructions, height);
    }

    // Node phase. The labels are written once every node is done: a break leaves the drawing as
    // the command found it, as a break in the shadow phase does.
    acedRestoreStatusBar();
    acedSetStatusBarProgressMeter(L"多点计算", 0, rows);
    const int update = std::max(1, rows / 100);
    grid.SetSize(rows + 1, columns + 1, false);
    grid.SetAll(0.0f);
    if (interval < 1) interval = 1;
    const bool prefilter = insolar::analysis::detail::grid_prefilters();
    for (int i = 0; i <= rows; ++i) {
        if (i % update == 0) {
            if (acedUsrBrk()) {
                acedRestoreStatusBar();
                return false;
            }
            acedSetStatusBarProgressMeterPos(i);
        }
        auto* row = grid.GetRow(i);
        for (int j = 0; j <= columns; ++j) {
            const TADSGePoint3d node(origin.x + j * spacing, origin.y + i * spacing, 0);
            if (clip && PtInPoly2D(node, *clip) == 0) continue;
            if (on_footprint(node, table, height, prefilter)) continue;

            insolar::analysis::LitPeriods periods(start, end, step);
            for (const insolar::analysis::StepShadows& s : store.steps) periods.Add(s.minute, s.Shades(node, prefilter));
            TTimeList list;
            periods.Finish(list);
            const double hours = (rule ? list.GetLongestEffective() : list.GetTotalEffective()) / 60.0;
            if (writeLabels && i % interval == 0 && j % interval == 0)
                labels.push_back({TADSGePoint3d(node.x, node.y, origin.z), hours});
            (*row)[j] = static_cast<float>(hours);
        }
    }
    return true;
}

/// The grid step by step on every core. The shadows of each step are found on one thread, then
/// filled into a bit plane of the nodes of a band of rows, a plane per step, each step's outlines
/// read by one thread at a time; then every node of the band walks its bits through the steps on
/// the thread of its row. The bands are as many rows as keep the planes within a fixed size.
bool scan_fill_run(const GridPlan& plan, std::vector<GridBuilding>& table, TDPtrList<TShadowSource>& obstructions,
                   QVGePoly2D* clip, double longitude, double latitude, double declination, TSqTable2<float>& grid,
                   std::vector<PendingLabel>& labels) {
    using insolar::analysis::StepShadows;
    const auto& [origin, spacing, columns, rows, start, end, step, rule, writeLabels, interval_asked, height] = plan;
    const int interval = std::max(1, interval_asked);
    const int steps = (end - start) / step + 1;
    const int threads = insolar::core::EffectiveThreadCount(insolar::analysis::detail::grid_threads(),
                                                            static_cast<std::size_t>(std::max(steps, rows + 1)));

    // What a thread reads through lists with cursors gets a copy per thread: the obstructions (their
    // shadows), the buildings (the footprint test) and the clip outline.
    std::vector<TDPtrList<TShadowSource>> own_obstructions(static_cast<std::size_t>(threads));
    std::vector<std::vector<GridBuilding>> own_tables(static_cast<std::size_t>(threads));
    std::vector<std::unique_ptr<QVGePoly2D>> own_clips(static_cast<std::size_t>(threads));
    std::vector<const TShadowSource*> sources;
    for (int o = 0; o < obstructions.Length(); ++o) sources.push_back(obstructions[o]);
    for (int t = 0; t < threads; ++t) {
        for (const TShadowSource* source : sources)
            own_obstructions[static_cast<std::size_t>(t)].Append(source ? faces_copy(*source).release() : nullptr);
        own_tables[static_cast<std::size_t>(t)] = table;
        if (clip) own_clips[static_cast<std::size_t>(t)] = std::make_unique<QVGePoly2D>(*clip);
    }
    std::vector<std::vector<GridBuilding*>> own_standing(static_cast<std::size_t>(threads));
    std::vector<std::size_t> by_low_y(table.size());
    for (std::size_t b = 0; b < table.size(); ++b) by_low_y[b] = b;
    std::stable_sort(by_low_y.begin(), by_low_y.end(), [&](std::size_t a, std::size_t b) { return table[a].lo.y < table[b].lo.y; });
    std::vector<insolar::analysis::ShadowCaster> casters;
    for (const GridBuilding& g : table) casters.push_back({&g.outline, g.base, g.height});
    const insolar::analysis::SunPlace sun{longitude, latitude, declination};
    std::vector<StepShadows> shadows(static_cast<std::size_t>(steps));
    std::vector<char> computed(static_cast<std::size_t>(steps), 0);

    // Bands of rows whose planes of all steps stay within about 64 MB.
    const std::size_t width = static_cast<std::size_t>(columns) + 1;
    constexpr std::size_t kPlaneBits = std::size_t{1} << 29;
    const int band_rows = static_cast<int>(std::clamp<std::size_t>(
        kPlaneBits / (static_cast<std::size_t>(steps) * width), 1, static_cast<std::size_t>(rows) + 1));
    std::vector<std::uint64_t> planes;

    std::atomic<int> steps_done{0}, rows_done{0};
    bool shadow_meter = true;
    acedSetStatusBarProgressMeter(L"阴影轮廓", 0, end - start);
    auto watch = [&] {
        if (shadow_meter) acedSetStatusBarProgressMeterPos(std::min(end - start, steps_done.load() * step));
        else acedSetStatusBarProgressMeterPos(rows_done.load());
        return !acedUsrBrk();
    };
    bool sized = false;
    for (int row0 = 0; row0 <= rows; row0 += band_rows) {
        const int row1 = std::min(rows, row0 + band_rows - 1);
        const std::size_t words = ((static_cast<std::size_t>(row1 - row0) + 1) * width + 63) / 64;
        planes.assign(words * static_cast<std::size_t>(steps), 0);
        const StepShadows::NodeRows band{origin.x, origin.y, spacing, columns, row0, row1};
        const bool filled = watched_jobs(
            static_cast<std::size_t>(steps), threads,
            [&](int worker, std::size_t k) {
                StepShadows& s = shadows[k];
                if (!computed[k]) {
                    s.Compute(start + static_cast<double>(k) * step, sun, casters,
                              own_obstructions[static_cast<std::size_t>(worker)], height, /*direct_hulls=*/true);
                    computed[k] = 1;
                    ++steps_done;
                }
                s.ShadeRows(band, planes.data() + k * words);
            },
            watch);
        if (!filled) {
            acedRestoreStatusBar();
            return false;
        }
        if (!sized) {
            // Node phase. The labels are written once every node is done: a break leaves the
            // drawing as the command found it, as a break in the shadow phase does.
            acedRestoreStatusBar();
            acedSetStatusBarProgressMeter(L"多点计算", 0, rows);
            shadow_meter = false;
            grid.SetSize(rows + 1, columns + 1, false);
            grid.SetAll(0.0f);
            sized = true;
        }
        std::vector<std::vector<PendingLabel>> row_labels(static_cast<std::size_t>(row1 - row0) + 1);
        // The grid's rows sit in a list with a cursor: the workers write here, the calling thread copies.
        std::vector<float> band_hours((static_cast<std::size_t>(row1 - row0) + 1) * width, 0.0f);
        const bool walked = watched_jobs(
            static_cast<std::size_t>(row1 - row0) + 1, threads,
            [&](int worker, std::size_t r) {
                const int i = row0 + static_cast<int>(r);
                std::vector<GridBuilding>& own_table = own_tables[static_cast<std::size_t>(worker)];
                QVGePoly2D* own_clip = own_clips[static_cast<std::size_t>(worker)].get();
                float* row = band_hours.data() + r * width;
                // The buildings whose boxes span the row, in the table's order.
                const double y = origin.y + i * spacing;
                std::vector<GridBuilding*>& standing = own_standing[static_cast<std::size_t>(worker)];
                standing.clear();
                for (std::size_t b : by_low_y) {
                    GridBuilding& g = own_table[b];
                    if (!(g.lo.y < y)) break;
                    if (y < g.hi.y) standing.push_back(&g);
                }
                for (int j = 0; j <= columns; ++j) {
                    const TADSGePoint3d node(origin.x + j * spacing, origin.y + i * spacing, 0);
                    if (own_clip && PtInPoly2D(node, *own_clip) == 0) continue;
                    if (on_footprint(node, standing, height, /*prefilter=*/true)) continue;
                    const std::size_t n = r * width + static_cast<std::size_t>(j);
                    const std::uint64_t* bit = planes.data() + (n >> 6);
                    const unsigned shift = static_cast<unsigned>(n & 63);
                    insolar::analysis::LitPeriods periods(start, end, step);
                    for (int k = 0; k < steps; ++k, bit += words)
                        periods.Add(shadows[static_cast<std::size_t>(k)].minute, ((*bit >> shift) & 1) != 0);
                    TTimeList list;
                    periods.Finish(list);
                    const double hours = (rule ? list.GetLongestEffective() : list.GetTotalEffective()) / 60.0;
                    if (writeLabels && i % interval == 0 && j % interval == 0)
                        row_labels[r].push_back({TADSGePoint3d(node.x, node.y, origin.z), hours});
                    row[j] = static_cast<float>(hours);
                }
                ++rows_done;
            },
            watch);
        for (int i = row0; i <= row1; ++i) {
            auto* row = grid.GetRow(i);
            const float* hours = band_hours.data() + static_cast<std::size_t>(i - row0) * width;
            for (int j = 0; j <= columns; ++j) (*row)[j] = hours[j];
        }
        if (!walked) {
            acedRestoreStatusBar();
            return false;
        }
        for (auto& done : row_labels) labels.insert(labels.end(), done.begin(), done.end());
    }
    return true;
}
}  // namespace

bool CalcMultiPointSunlight(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& obstructions, int rule,
                            double spacing, double longitude, double latitude, double declination, int start, int end,
                            int step, double height, int writeLabels, bool compact, int interval, int& columns,
                            int& rows, TADSGePoint3d& origin, TSqTable2<float>& grid, AcDbObjectId layer,
                            bool askWindow, int detailed, TADSGePoint3d corner1, TADSGePoint3d corner2) {
    // The dialogs are trusted no further than this: a step that does not advance would never end.
    if (auto checked = CheckTimeSteps(start, end, step); !checked) {
        acutPrintf(L"\n%s", platform::win::widen(checked.error().message).c_str());
        return false;
    }
    if (!(spacing > 0) || !std::isfinite(spacing)) {
        acutPrintf(L"\n网格间距须大于0!");
        return false;
    }
    std::unique_ptr<QVGePoly2D> clip;
    if (askWindow && !ask_window(corner1, corner2, clip)) return false;

    origin = MinPoint(corner1, corner2);
    const TADSGePoint3d far = MaxPoint(corner1, corner2);
    const double cols_d = round_half_away((far.x - origin.x) / spacing);
    const double rows_d = round_half_away((far.y - origin.y) / spacing);
    const double nodes = (cols_d + 1) * (rows_d + 1);
    if (!std::isfinite(nodes) || nodes > kMaxGridNodes) {
        acutPrintf(L"\n网格节点过多(%.0f个，最多%.0f个)，请加大间距或缩小范围!", nodes, kMaxGridNodes);
        return false;
    }
    columns = static_cast<int>(cols_d);
    rows = static_cast<int>(rows_d);

    std::vector<GridBuilding> table = grid_buildings(buildings, height);

    const auto started = std::chrono::steady_clock::now();
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * unit, SunAngPrec);
    TPushValue<int> fast(VskGeLib::g_bFastCalMode, 1);

    std::vector<PendingLabel> labels;
    const GridPlan plan{origin, spacing, columns, rows, start, end, step, rule, writeLabels != 0, interval, height};
    const bool done = insolar::analysis::detail::grid_scan_fill() && insolar::analysis::detail::grid_prefilters()
                          ? scan_fill_run(plan, table, obstructions, clip.get(), longitude, latitude, declination,
                                          grid, labels)
                          : per_node_run(plan, table, obstructions, clip.get(), longitude, latitude, declination,
                                         grid, labels);
    if (!done) return false;
    acedRestoreStatusBar();
    const AcDbObjectId style = InitTextStyle(8);
    for (const PendingLabel& label : labels)
        write_label(label.at, label.hours, spacing, rule, compact, detailed, style, layer);
    acutPrintf(L"\n多点分析共耗时%ldsec；", insolar::core::RoundedSeconds(std::chrono::steady_clock::now() - started));
    return true;
}

std::vector<char> insolar::analysis::GridFootprintNodes(TDPtrList<TSunBuilding>& buildings, double spacing,
                                                        double height, const TADSGePoint3d& origin, int columns,
                                                        int rows) {
    // As the engine: the buildings taken before its tolerances are set, the nodes tested under them.
    std::vector<GridBuilding> table = grid_buildings(buildings, height);
    const double unit = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TPushPrec precision(SunDistPrec * unit, SunAngPrec);
    std::vector<char> nodes(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(columns + 1), 0);
    const bool prefilter = insolar::analysis::detail::grid_prefilters();
    if (!prefilter) {
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= columns; ++j)
                nodes[static_cast<std::size_t>(i) * (columns + 1) + j] =
                    on_footprint(TADSGePoint3d(origin.x + j * spacing, origin.y + i * spacing, 0), table, height, false);
        return nodes;
    }
    // Rows on every core, each node tested against the buildings whose boxes span its row (only
    // those can hold it strictly); the point tests move the outlines' cursors, so every thread has
    // its own copy of the table.
    const int threads = insolar::core::EffectiveThreadCount(insolar::analysis::detail::grid_threads(),
                                                            static_cast<std::size_t>(rows) + 1);
    std::vector<std::vector<GridBuilding>> own_tables(static_cast<std::size_t>(threads));
    for (int t = 1; t < threads; ++t) own_tables[static_cast<std::size_t>(t)] = table;
    own_tables[0] = std::move(table);
    std::vector<std::size_t> by_low_y(own_tables[0].size());
    for (std::size_t b = 0; b < by_low_y.size(); ++b) by_low_y[b] = b;
    std::stable_sort(by_low_y.begin(), by_low_y.end(),
                     [&](std::size_t a, std::size_t b) { return own_tables[0][a].lo.y < own_tables[0][b].lo.y; });
    std::vector<std::vector<GridBuilding*>> own_standing(static_cast<std::size_t>(threads));
    watched_jobs(
        static_cast<std::size_t>(rows) + 1, threads,
        [&](int worker, std::size_t r) {
            const int i = static_cast<int>(r);
            std::vector<GridBuilding>& own_table = own_tables[static_cast<std::size_t>(worker)];
            std::vector<GridBuilding*>& standing = own_standing[static_cast<std::size_t>(worker)];
            const double y = origin.y + i * spacing;
            standing.clear();
            for (std::size_t b : by_low_y) {
                GridBuilding& g = own_table[b];
                if (!(g.lo.y < y)) break;
                if (y < g.hi.y) standing.push_back(&g);
            }
            for (int j = 0; j <= columns; ++j)
                nodes[static_cast<std::size_t>(i) * (columns + 1) + j] =
                    on_footprint(TADSGePoint3d(origin.x + j * spacing, y, 0), standing, height, true);
        },
        [] { return true; });
    return nodes;
}

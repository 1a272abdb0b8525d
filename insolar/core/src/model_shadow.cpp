// Shadow ranges, plan outlines and plan regions of analysis models, and the two shading tests of
// an object model against a subject model. The subject's shadows are cached per test height and
// period, so that testing every object against it intersects regions only.
#include "insolar/core/model_shadow.h"

#include "name_compare_internal.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/shadow_outline.h"
#include "insolar/core/shadow_range.h"
#include "insolar/core/sun_position.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_region.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/sheet.h"
#include "nexcore/text_utils.h"

#include "platform/host/aced.h"
#include "platform/host/dbregion.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
/// Plan outlines are searched with this snap (millimetres) and angle tolerance.
constexpr double kPlanSnapMm = 20.0;
constexpr double kPlanAngleTolerance = 0.002;

// Multiplier for the millimetre constants: 0.001 when DocGetCurMeterUnitDraw() answers true,
// otherwise 1. For example, the 20 mm plan snap becomes 0.02 drawing units in the first case.
double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

// The text goes in as the argument of "%s", so a '%' inside it is printed as is rather than read
// as a format directive.
void print(const TWCString& text) { acutPrintf(L"%s", text.c_str()); }

/// A copy of a region (null for none).
AcDbRegion* clone_region(const AcDbRegion* region) {
    // The clone is cast back to a region and the caller owns it. Callers clone before any boolean
    // operation because booleanOper empties the region passed to it.
    return region ? AcDbRegion::cast(region->clone()) : nullptr;
}

/// The region of a copy of `outline` put at elevation 0; null when it gives none.
std::unique_ptr<AcDbRegion> flat_region(const QVGePoly2D& outline) {
    // A copy is flattened so the caller's outline keeps its own elevation; ownership of the
    // AsRegion result passes to the unique_ptr.
    QVGePoly2D copy(outline);
    copy.SetElevation(0);
    return std::unique_ptr<AcDbRegion>(copy.AsRegion());
}

/// True when `region` meets the region `against` (which is left as it was).
bool overlaps(const QVGePoly2D& outline, const AcDbRegion& against, bool report_failure) {
    // The outline's flat region becomes the intersection. A null region means no overlap, and so
    // does a missing region.
    auto r = flat_region(outline);
    if (!r) return false;
    // booleanOper empties its argument, so `against` is intersected through a clone and stays
    // whole for the next outline.
    std::unique_ptr<AcDbRegion> c(clone_region(&against));
    if (!c) return false;
    if (r->booleanOper(AcDb::kBoolIntersect, c.get()) != Acad::eOk) {
        if (report_failure) acutPrintf(L"inter fail!");
        return false;
    }
    // After kBoolIntersect, `r` holds only the common area, so a non-null result means the two
    // meet.
    return !r->isNull();
}


/// Items of a list separated by ',', ';', '，', '；' or tabs, without surrounding blanks; empty
/// items are dropped, as the kernel's list reader does. No limit on an item's length.
std::vector<std::wstring> list_items(const wchar_t* text) {
    // For example, "A, B;;\tC " gives {"A","B","C"}. A null `text` is read as empty and gives no
    // items.
    std::vector<std::wstring> items;
    std::wstring current;
    auto flush = [&] {
        // Trimming covers spaces, tabs and the ideographic space U+3000; an item made only of
        // these is dropped.
        auto first = current.find_first_not_of(L" \t\u3000");
        if (first != std::wstring::npos) {
            auto last = current.find_last_not_of(L" \t\u3000");
            items.push_back(current.substr(first, last - first + 1));
        }
        current.clear();
    };
    // Each separator closes the current item through flush(); the final flush() below closes the
    // last item, which has no separator after it.
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        if (*p == L',' || *p == L';' || *p == L'\uFF0C' || *p == L'\uFF1B' || *p == L'\t') flush();
        else current += *p;
    }
    flush();
    return items;
}

/// The shadow of `light`'s day at minute g: the light direction for altitude a and azimuth A.
TADSGePoint3d light_at(double longitude, double latitude, double declination, int minute) {
    double altitude = 0, azimuth = 0;
    // The minute is passed as decimal hours, e.g. minute 750 becomes 12.5.
    CalcSunPosition(longitude, latitude, declination, minute / 60.0, &altitude, &azimuth, nullptr);
    return SunLightVector(altitude, azimuth);
}

}  // namespace

// ---- keys and rows ---------------------------------------------------------------------------

bool TShadowPeriod::Matches(const TShadowPeriod& other, double heightTolerance) const {
    // Every field must be exactly equal except Height, which only has to lie within
    // `heightTolerance`. So 1.2000 and 1.2001 match under a snap larger than 0.0001.
    return Longitude == other.Longitude && Latitude == other.Latitude && Declination == other.Declination &&
           StartMinute == other.StartMinute && EndMinute == other.EndMinute && Step == other.Step &&
           std::fabs(Height - other.Height) < heightTolerance;
}

// A day within _DIST_SNAP of the key height compares equal (0). Otherwise the result is 1 when the
// day is higher and -1 when it is lower.
int TShadowOneDay::CompareHeight(TShadowOneDay* day, double* key) {
    if (std::fabs(day->Height - *key) < VskGeLib::_DIST_SNAP) return 0;
    return day->Height > *key ? 1 : -1;
}

// Rows are matched to labels by the object name in column 0, through UCmpLabel.
int TObjectSubjectRel::CompareLabel(TObjectSubjectRel* row, const wchar_t* label) {
    return VskExport::UCmpLabel(row->ObjectName, label);
}

void RegisterShadowDayDeleter() {
    // Lists of TShadowOneDay delete their items through this function. BuildShadowOnModel calls it
    // before appending days, and a repeat call only assigns the same function again.
    nexcore::DPtrItemDeleter<TShadowOneDay>::destroy_fn = [](TShadowOneDay* day) { delete day; };
}

// Column 0 is the object name and column 1 the subject list; columns 2 and 3, when present, are
// the floor and window limits. The function returns 0 with fewer than two columns or with a row
// index out of range.
int ReadShadingTableRow(TObjectSubjectRel& row, const TDbSheet& table, int r) {
    const int columns = table.GetColumnNum();
    if (columns < 2 || r < 0 || r >= table.GetRowNum()) return 0;
    row.ObjectName = table(r, 0).GetText();
    // wcstol gives 0 for text that is not a number, and CollectWindows treats a limit of 0 as no
    // limit.
    if (columns > 2) row.FloorLimit = static_cast<int>(std::wcstol(table(r, 2).GetText(), nullptr, 10));
    if (columns > 3) row.WindowLimit = static_cast<int>(std::wcstol(table(r, 3).GetText(), nullptr, 10));
    row.Subjects.Reset();
    // Subjects is cleared first, so the row holds only this table row's subjects after the call.
    for (const std::wstring& item : list_items(table(r, 1).GetText())) row.Subjects.AddString(item.c_str());
    return 1;
}

// ---- names and elevations --------------------------------------------------------------------

int TSunBuildingEx::CompareLabel(TSunBuildingEx* model, const wchar_t* label) {
    return VskExport::UCmpLabel(model->Name, label);
}

int TSunBuildingEx::CompareName(const TSunBuildingEx* a, const TSunBuildingEx* b) {
    return VskExport::UCmpLabel(a->Name, b->Name);
}

// The result is the highest of every building top (elevation plus height) and every face vertex z
// of the obstructions. It is 0 for a model with neither.
double TSunBuildingEx::GetTopElevation(TSunBuildingEx& model) {
    bool any = false;
    double top = 0;
    auto take = [&](double z) {
        top = any ? MaxOfDoubles(2, top, z) : z;
        any = true;
    };
    for (int i = 0; i < model.Buildings.Length(); ++i)
        if (const TSunBuilding* b = model.Buildings[i]) take(b->Elevation + b->Height);
    for (int i = 0; i < model.Sources.Length(); ++i) {
        TShadowSource* s = model.Sources[i];
        if (!s) continue;
        for (int f = 0; f < s->Length(); ++f)
            if (const QVGe3DFace* face = (*s)[f])
                for (int v = 0; v < 4; ++v) take(face->GetVertex(v).z);
    }
    return top;
}

// The result is the lowest of the building elevations and the obstruction minimum z, skipping
// empty obstructions. It is 0 when there is nothing to measure.
double TSunBuildingEx::GetBaseElevation() {
    bool any = false;
    double base = 0;
    auto take = [&](double z) {
        base = any ? MinOfDoubles(2, base, z) : z;
        any = true;
    };
    for (int i = 0; i < Buildings.Length(); ++i)
        if (const TSunBuilding* b = Buildings[i]) take(b->Elevation);
    for (int i = 0; i < Sources.Length(); ++i)
        if (TShadowSource* s = Sources[i]; s && s->Length() > 0) take(s->GetMinZ());
    return base;
}

// ---- outlines and regions --------------------------------------------------------------------

int TSunBuildingEx::GetShadowRangeOutlines(TSunBuildingEx& model, const TSunAnaParam& param, double height,
                                           TDPtrList<QVGePoly2D>& out) {
    const double u = unit_factor();
    TDPtrList<TSunBuilding> blocks(1);
    for (int i = 0; i < model.Sources.Length(); ++i) {
        TShadowSource* s = model.Sources[i];
        if (!s) continue;
        auto plan = std::make_unique<TSunBuilding>();
        // An obstruction whose plan outline cannot be found is reported and left out of the range.
        if (!s->GetPlanOutline(plan->Outline)) {
            acutPrintf(L"\n警告：不能搜索出选定的屋顶轮廓!");
            continue;
        }
        // The part of the obstruction above the plane, taken as one block.
        const double top = s->GetMaxZ();
        // Only an obstruction rising at least _DIST_SNAP above the plane casts a shadow on it. Its
        // plan is treated as a prism from the plane up to its top: top 30 and height 1.2 give a
        // block at 1.2 that is 28.8 high.
        if (height < top && std::fabs(top - height) >= VskGeLib::_DIST_SNAP) {
            plan->Elevation = height;
            plan->Height = top - height;
            plan->UpdateExtents();
            blocks.Append(plan.release());
        }
    }
    for (int i = 0; i < model.Buildings.Length(); ++i) {
        const TSunBuilding* b = model.Buildings[i];
        if (!b) continue;
        auto copy = std::make_unique<TSunBuilding>();
        // Buildings keep their own elevation and height; only the outline is rebuilt through
        // Disperse1 at SunDivPrec scaled to the drawing unit.
        copy->Outline = b->Outline.Disperse1(SunDivPrec * u);
        copy->Elevation = b->Elevation;
        copy->Height = b->Height;
        copy->UpdateExtents();
        blocks.Append(copy.release());
    }
    TDPtrList<QVGeCurveSegment> segments(1);
    for (int i = 0; i < blocks.Length(); ++i) {
        QVGePoly2D shadow;
        // Each block's shadow over the period is exploded into loose segments, so that one
        // outer-outline search merges every block's shadow together. A failed shadow is reported
        // and skipped.
        if (param.GetBuildingShadow(*blocks[i], height, shadow)) VskExport2::ExplodePoly2D(shadow, segments);
        else acutPrintf(L"\n警告：求解阴影范围发生错误!");
    }
    // The result is 1 only when the outer-outline search answers RTNORM; `out` gains the outlines
    // it found.
    return SearchOuterOutlines(segments, out, /*withArcs=*/0) == RTNORM ? 1 : 0;
}

int TSunBuildingEx::GetPlanOutlines(TSunBuildingEx& model, TDPtrList<QVGePoly2D>& out) {
    TDPtrList<QVGeCurveSegment> segments(1);
    for (int i = 0; i < model.Buildings.Length(); ++i)
        if (const TSunBuilding* b = model.Buildings[i]) VskExport2::ExplodePoly2D(b->Outline, segments);
    for (int i = 0; i < model.Sources.Length(); ++i) {
        QVGePoly2D plan;
        if (TShadowSource* s = model.Sources[i]; s && s->GetPlanOutline(plan)) VskExport2::ExplodePoly2D(plan, segments);
    }
    const double u = unit_factor();
    // g_distZero and the precision are both set to the 20 mm snap scaled to the drawing unit, so
    // the search joins segment ends that nearly touch. The guards are scoped to this function.
    TPushValue<double> dist_zero(VskGeLib::g_distZero, kPlanSnapMm * u);
    TPushPrec precision(kPlanSnapMm * u, kPlanAngleTolerance);
    TDPtrList<QVGePoly2D> found(1);
    VskSubExport::SearchOutline(segments, found);
    // When the search finds no outline, the function returns 0 and leaves `out` untouched.
    if (!found) return 0;
    out.AppendList(found);
    return 1;
}

int TSunBuildingEx::BuildPlanRegion() {
    // The old region is freed first, so a failed build leaves PlanRegion null rather than stale.
    delete PlanRegion;
    PlanRegion = nullptr;
    TDPtrList<QVGePoly2D> outlines(1);
    // The fallback uses the building outlines alone, flattened to 0; obstructions are left out.
    if (!GetPlanOutlines(*this, outlines)) {
        // Without a plan search, the buildings alone.
        for (int i = 0; i < Buildings.Length(); ++i) {
            if (const TSunBuilding* b = Buildings[i]) {
                auto copy = std::make_unique<QVGePoly2D>(b->Outline);
                copy->SetElevation(0);
                outlines.Append(copy.release());
            }
        }
    }
    std::unique_ptr<AcDbRegion> accumulator;
    for (int i = 0; i < outlines.Length(); ++i) {
        // A region is built from a copy of each outline and united into the accumulator. When a
        // union comes out empty it is dropped, and the next region starts a new accumulator.
        std::unique_ptr<AcDbRegion> r(QVGePoly2D(*outlines[i]).AsRegion());
        if (!r) continue;
        if (!accumulator) {
            accumulator = std::move(r);
            continue;
        }
        accumulator->booleanOper(AcDb::kBoolUnite, r.get());
        if (accumulator->isNull()) accumulator.reset();
    }
    // On failure the function reports the building by Name and returns 0, leaving PlanRegion null.
    if (!accumulator || accumulator->isNull()) {
        print(TWCString(L"\n计算建筑") + Name.c_str() + L"平面轮廓失败，请检查模型!");
        return 0;
    }
    PlanRegion = accumulator.release();
    return 1;
}

// ---- shading tests ---------------------------------------------------------------------------

int TSunBuildingEx::BuildShadowOnModel(TSunBuildingEx& subject, double longitude, double latitude,
                                       double declination, int startMinute, int endMinute, int step,
                                       double height) {
    // PlanRegion must come from BuildPlanRegion first; without it the object counts as not shaded.
    if (!PlanRegion) return 0;
    std::unique_ptr<AcDbRegion> plan(clone_region(PlanRegion));
    if (!plan) return 0;
    RegisterShadowDayDeleter();

    const TShadowPeriod key{longitude, latitude, declination, startMinute, endMinute, step, height};
    TShadowOneDay* day = nullptr;
    // The subject's cached days are searched for one at this height whose whole period also
    // matches.
    for (int i = 0; i < subject.DayShadows.Length() && !day; ++i) {
        TShadowOneDay* d = subject.DayShadows[i];
        if (d && TShadowOneDay::CompareHeight(d, const_cast<double*>(&height)) == 0 &&
            d->Period.Matches(key, VskGeLib::_DIST_SNAP))
            day = d;
    }
    const bool cached = day != nullptr;

    // Buildings that cast a shadow on the plane: closed, not flat, rising above it.
    TDPtrList<TSunBuilding> shading(0);
    // The new day is appended to the subject before its times are filled in, so the next object
    // tested against this subject at the same key reuses every time step.
    if (!cached) {
        auto made = std::make_unique<TShadowOneDay>();
        made->Height = height;
        made->Period = key;
        day = made.get();
        subject.DayShadows.Append(made.release());
        for (int i = 0; i < subject.Buildings.Length(); ++i) {
            TSunBuilding* b = subject.Buildings[i];
            // A building counts only when its outline has at least two vertices and is closed, its
            // height exceeds _DIST_SNAP, and its top rises more than _DIST_SNAP above the test
            // height.
            if (b && b->Outline.Length() >= 2 && b->Outline.IsClosed() && b->Height > VskGeLib::_DIST_SNAP &&
                b->Elevation + b->Height > height + VskGeLib::_DIST_SNAP)
                shading.Append(b);
        }
    }

    // A step of 0 or less would never reach the end: only the start minute is tested.
    const int advance = step > 0 ? step : endMinute - startMinute + 1;
    bool hit = false;
    // k counts the steps, so day->Times[k] is the shadow at minute startMinute + k·advance, in the
    // same order whether built now or read from the cache.
    for (int k = 0, g = startMinute; g <= endMinute; ++k, g += advance) {
        TShadowOneTime* time = nullptr;
        // A cached day is only read: the loop stops at the first hit, or when the cache holds
        // fewer times than the period needs.
        if (cached) {
            if (hit) break;
            time = k < day->Times.Length() ? day->Times[k] : nullptr;
            if (!time) break;
        } else {
            const TADSGePoint3d light = light_at(longitude, latitude, declination, g);
            auto made = std::make_unique<TShadowOneTime>();
            time = made.get();
            day->Times.Append(made.release());
            // The shadow of each selected building at this light direction is cut at the test
            // height and flattened to elevation 0, so it can be intersected with the flat plan
            // region.
            for (int i = 0; i < shading.Length(); ++i) {
                TSunBuilding* b = shading[i];
                auto shadow = std::make_unique<QVGePoly2D>();
                if (GetOutlineShadow(*shadow, b->Outline, b->Elevation, b->Height, light, height)) {
                    shadow->SetElevation(0);
                    time->Outlines.Append(shadow.release());
                }
            }
            for (int i = 0; i < subject.Sources.Length(); ++i) {
                TShadowSource* s = subject.Sources[i];
                auto shadow = std::make_unique<QVGePoly2D>();
                if (s && s->GetShadow(*shadow, light, height)) {
                    shadow->SetElevation(0);
                    time->Outlines.Append(shadow.release());
                }
            }
            // With two or more outlines, overlapping shadows are merged by an outer-outline
            // search, with arcs allowed when any outline has one. For example, three outlines that
            // merge into two replace the originals.
            if (time->Outlines.Length() > 1) {
                TDPtrList<QVGeCurveSegment> segments(1);
                bool arcs = false;
                for (int i = 0; i < time->Outlines.Length(); ++i) {
                    arcs = arcs || time->Outlines[i]->HasArcSegment();
                    VskExport2::ExplodePoly2D(*time->Outlines[i], segments);
                }
                TDPtrList<QVGePoly2D> united(1);
                // A failed search keeps the separate outlines rather than losing them.
                if (SearchOuterOutlines(segments, united, arcs ? 1 : 0) == RTNORM &&
                    united.Length() < time->Outlines.Length()) {
                    time->Outlines.Reset();
                    time->Outlines.AppendList(united);
                }
            }
        }
        // When the day is being built, the loop keeps computing the remaining minutes after a hit,
        // so the cached day holds every time step; it only skips the overlap test.
        if (hit) continue;
        // A step with no outline is reported with its clock time, from g/60 hours (570 gives 9.5),
        // and the loop moves on to the next step.
        if (!time->Outlines) {
            CString clock = CDegree(g / 60.0).FormatTime(/*with_seconds=*/false);
            print(TWCString(L"\n 建筑") + subject.Name.c_str() + L"在" + static_cast<const wchar_t*>(clock) +
                  L"无法计算出阴影轮廓!");
            continue;
        }
        for (int i = 0; i < time->Outlines.Length() && !hit; ++i)
            hit = overlaps(*time->Outlines[i], *plan, /*report_failure=*/true);
    }
    return hit ? 1 : 0;
}

int TSunBuildingEx::BuildObjectRange(TSunBuildingEx& subject, double longitude, double latitude,
                                     double declination, int startMinute, int endMinute, int step,
                                     double height) {
    // The subject keeps one object range together with the period it was made for. A range made
    // for a different key is freed and rebuilt.
    const TShadowPeriod key{longitude, latitude, declination, startMinute, endMinute, step, height};
    if (subject.ObjectRange && !subject.ObjectRangePeriod.Matches(key, VskGeLib::_DIST_SNAP)) {
        // Computed for another height or period: not this test's range.
        delete subject.ObjectRange;
        subject.ObjectRange = nullptr;
    }
    TDPtrList<QVGePoly2D> range(1);
    if (!subject.ObjectRange) {
        TSunAnaParam param;
        param.Longitude = longitude;
        param.Latitude = latitude;
        param.Declination = declination;
        param.TimeEquation = 0;
        param.StartMinute = startMinute;
        param.EndMinute = endMinute;
        param.Step = step;
        // Unlike BuildShadowOnModel, the whole period is covered at once: GetShadowRangeOutlines
        // takes the range over StartMinute to EndMinute and Step from `param`.
        GetShadowRangeOutlines(subject, param, height, range);
        std::unique_ptr<AcDbRegion> accumulator;
        for (int i = 0; i < range.Length(); ++i) {
            std::unique_ptr<AcDbRegion> r(QVGePoly2D(*range[i]).AsRegion());
            if (!r) continue;
            if (!accumulator) {
                accumulator = std::move(r);
                continue;
            }
            // A failed union drops the accumulator, and the object is then tested against each
            // range outline in turn below.
            if (accumulator->booleanOper(AcDb::kBoolUnite, r.get()) != Acad::eOk) {
                accumulator.reset();
                break;
            }
        }
        // The key is stored even when the region is null; a null ObjectRange is rebuilt on the
        // next call anyway.
        subject.ObjectRange = accumulator.release();
        subject.ObjectRangePeriod = key;
    }
    // The subject's range is cached before this check, so later objects can reuse it even when
    // this object has no plan region.
    if (!PlanRegion) return 0;
    std::unique_ptr<AcDbRegion> plan(clone_region(PlanRegion));
    if (!plan) return 0;
    if (subject.ObjectRange) {
        std::unique_ptr<AcDbRegion> r(clone_region(subject.ObjectRange));
        if (!r) return 0;
        // The cached range is intersected through a clone, so it stays whole for the next object;
        // a failed intersection counts as no overlap.
        return plan->booleanOper(AcDb::kBoolIntersect, r.get()) == Acad::eOk && !plan->isNull() ? 1 : 0;
    }
    // This point is reached only when the range was computed in this call but gave no united
    // region. An empty outline list means the range itself failed.
    if (!range) {
        print(TWCString(L"\n 建筑") + subject.Name.c_str() + L"无法计算出客体范围!");
        return 0;
    }
    for (int i = 0; i < range.Length(); ++i)
        if (overlaps(*range[i], *plan, /*report_failure=*/false)) return 1;
    return 0;
}

// ---- windows ---------------------------------------------------------------------------------

int TSunBuildingEx::CollectWindows(TSunBuildingEx& model, TObjectSubjectRel* row) {
    // Windows is reset first, so a model without a name ends with no windows.
    model.Windows.Reset();
    if (model.Name.IsEmpty()) return 0;
    TRBList filter;
    // The filter uses DXF group codes: 0 is the entity type, 8 the layer, 2 the block name (the
    // comma list allows either name) and 1001 the xdata application.
    filter.Append(0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD,_SUNPT").Append(1001, L"_INSOLAR");
    TPickEntSet set;
    // Mode "X" filters the whole drawing without asking the user to pick.
    if (set.Get(L"X", nullptr, nullptr, filter) != RTNORM) return 0;
    for (int i = 0; i < set.Length(); ++i) {
        auto info = std::make_unique<TWinSunlightInfo>(set[i], /*readXData=*/1);
        // The window's building name must equal the model's name, ignoring letter case.
        if (!insolar::core::same_name_no_case(info->BuildingName, model.Name)) continue;
        // Only positive limits apply. With FloorLimit 10, a window on floor 11 is skipped; with a
        // limit of 0, every floor passes.
        if (row && ((row->FloorLimit > 0 && info->FloorNo > row->FloorLimit) ||
                    (row->WindowLimit > 0 && info->WindowNo > row->WindowLimit)))
            continue;
        model.Windows.Append(info.release());
    }
    return model.Windows.Length() > 0 ? 1 : 0;
}

#pragma once
// The analysis model: the buildings and obstructions of one building, group or selection with the
// windows and points to analyse, and the test every analysis asks of it once per point and time
// step: is the ray from a point toward the sun obstructed?
#include "insolar/core/shadow_period.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/win_sunlight.h"

#include "platform/result.h"

#include <functional>
#include <memory>
#include <vector>

class AcDbRegion;
class TShadowOneDay;
class TSunGlassWall;
class TTimeList;
class TObjectSubjectRel;
namespace insolar::core {
class FanSteps;
}

namespace nexcore {
/// Day-shadow cache entries and curtain walls are defined by the modules that make them; those
/// modules set `destroy_fn` before they put an item into a model, and an owning list destroys its
/// items through it.
template <>
struct DPtrItemDeleter<TShadowOneDay> {
    static void (*destroy_fn)(TShadowOneDay* item);
    static void destroy(TShadowOneDay* item);
};
template <>
struct DPtrItemDeleter<TSunGlassWall> {
    static void (*destroy_fn)(TSunGlassWall* item);
    static void destroy(TSunGlassWall* item);
};
}  // namespace nexcore

/// The obstruction test of a window walk: true when the ray from `point` toward the sun (against
/// the light vector `light`, z < 0) is blocked.
using RayBlockTest = std::function<bool(const TADSGePoint3d& point, const TADSGePoint3d& light)>;

/// The walk of TSunBuildingEx::GetWindowSunPeriods over another obstruction test, sampling no step
/// past the end minute: appends the lit periods of `window` to `out` (cut to the orientation time
/// window under the orientation rule). `single` tests only the test point even under the
/// full-window rule. A sun at or below the horizon lights nothing. Fails, appending nothing, when
/// the step range is unusable (CheckTimeSteps). With `site`, a single test point that falls inside
/// the window's own building among them is first moved out of it (as GetWindowSunPeriods does).
[[nodiscard]] Result<void> GetWindowSunPeriodsBy(const TSunAnaParam& param, const TWinSunlightInfo& window, bool single,
                                                 const RayBlockTest& blocked, TTimeList& out,
                                                 const TDPtrList<TSunBuilding>* site = nullptr);

/// Box pre-test switch of the obstruction test: 0 (the default) tests every item exactly; the
/// analysis commands set it to 1 for their run (TPushValue<int>).
extern int g_bRayBoxTest;

/// The analysis model. Queried read-only by the time-step loops once CalcExtents has run; note
/// that reads still move the item lists' cached cursors (operator[]), so a model is never read by
/// two threads at once.
class TSunBuildingEx {
public:
    /// An empty model with open extents; `owns` makes Buildings, Sources, GlassWalls and Windows
    /// delete their items.
    explicit TSunBuildingEx(bool owns);
    ~TSunBuildingEx();
    TSunBuildingEx(const TSunBuildingEx&) = delete;
    TSunBuildingEx& operator=(const TSunBuildingEx&) = delete;

    /// Extents of all buildings and obstructions; open when there are none.
    void CalcExtents();
    /// Non-zero when the ray from `point` toward the sun (against `lightVector`) is obstructed.
    /// Buildings are tested before obstructions, each list in order; the first hit answers.
    /// `window` (may be null) excludes its own balconies and attached parts.
    int IsRayBlocked(const TADSGePoint3d& point, const TADSGePoint3d& lightVector, TWinSunlightInfo* window);
    /// Non-zero when the segment `from` .. `to` passes through a building or meets an obstruction's
    /// face between its ends (light travelling between two points of the model, not from the sun).
    /// Buildings are tested before obstructions; `window` (may be null) excludes its own balconies
    /// and attached parts as IsRayBlocked does. With a ray index and g_bRayBoxTest set, only the
    /// items whose box the segment may meet are tested; the answer stays that of the full scan.
    int IsSegmentBlocked(const TADSGePoint3d& from, const TADSGePoint3d& to, TWinSunlightInfo* window);
    /// Files Buildings and Sources, as they are now, in a spatial index that IsRayBlocked then uses
    /// while g_bRayBoxTest is set, testing only the items whose box the ray can meet: the answers
    /// stay those of the full scan. Obstructions of more than 16 faces get their face index
    /// (TShadowSource::BuildFaceIndex), whatever g_bRayBoxTest says. Call again after changing the
    /// lists or their items' outlines or extents.
    void BuildRayIndex();
    /// Back to the full scan, the obstructions' face indexes dropped too.
    void DropRayIndex();
    bool HasRayIndex() const { return rayIndex_ != nullptr; }
    /// With a ray index: the buildings, in list order, whose indexed extents may hold the plan
    /// position of `point` (every building whose outline holds it, while the extents are current as
    /// the ray tests require); valid until the next call. Without one: null.
    const std::vector<const TSunBuilding*>* BuildingsAt(const TADSGePoint3d& point);
    /// Prepares ray fan `slot` (0 or 1) for the rays from `point` along the steps of `steps` marked
    /// in `use`, for `window` (may be null) as IsRayBlocked takes it. False, and the fan is not to be
    /// used, when there is no ray index or the box test is off.
    bool PrepareRayFan(int slot, const TADSGePoint3d& point, const insolar::core::FanSteps& steps,
                       const std::vector<char>& use, TWinSunlightInfo* window);
    /// Prepares ray fan `slot` for the rays from every point of the box `center` ± `reach` along
    /// the steps marked in `use`, to serve windows of the building `window` stands on (its own
    /// balconies left out): IsFanRayBlocked then answers for any of those windows and any point of
    /// the box, leaving out the parts attached to the window it is given. False as PrepareRayFan.
    bool PrepareSharedRayFan(int slot, const TADSGePoint3d& center, const TADSGePoint3d& reach,
                             const insolar::core::FanSteps& steps, const std::vector<char>& use,
                             TWinSunlightInfo* window);
    /// Non-zero exactly when IsRayBlocked(point, light, window) is, for a step `step` marked in use
    /// of prepared fan `slot`, with the fan's point and window (a point of its box and a window of its
    /// building for a shared fan) and the step's light; the item that blocked the last ray of the fan
    /// is tried first.
    int IsFanRayBlocked(int slot, int step, const TADSGePoint3d& point, const TADSGePoint3d& light,
                        TWinSunlightInfo* window);
    /// IsFanRayBlocked for every step of prepared fan `slot` marked in `use` (steps in use of the
    /// fan), from one `point` of the fan: blocked[k] becomes 1 exactly when IsRayBlocked(point,
    /// lights[k], window) is non-zero, 0 for the steps not marked (`lights` holds, per step of the
    /// fan's steps, the light those steps were made of).
    void FanRaysBlocked(int slot, const TADSGePoint3d& point, const TADSGePoint3d* lights,
                        const std::vector<char>& use, TWinSunlightInfo* window, std::vector<char>& blocked);
    /// Appends the other model's buildings, obstructions and curtain walls, each list in order, to
    /// this model's lists; windows, cached shadows and extents stay. The items stay the other
    /// model's: a model that gathers others is made with owns false.
    void Append(TSunBuildingEx& other);
    /// Appends every obstruction as new planar faces owned by `out`.
    void GetObstacleFaces(TDPtrList<QVGePFace3D>& out);

    /// Appends to `out` the sunlit periods of `window` against the whole model.
    void GetWindowSunPeriods(const TSunAnaParam& param, TWinSunlightInfo& window, TTimeList& out);
    /// Appends to `out` the sunlit periods of a point whose outward normal is the point's angle.
    void GetPointSunPeriods(const TSunAnaParam& param, TADSGePointDir2d pointDir, TTimeList& out);

    // Shadow ranges, plan regions and the shading tests between models (model_shadow.h).
    /// The outer outlines of the model's shadow range at test height `height` over the period of
    /// `param`; 1 when found.
    static int GetShadowRangeOutlines(TSunBuildingEx& model, const TSunAnaParam& param, double height,
                                      TDPtrList<QVGePoly2D>& out);
    /// The closed outer outlines of the model's buildings and obstructions in plan; 1 when found.
    static int GetPlanOutlines(TSunBuildingEx& model, TDPtrList<QVGePoly2D>& out);
    /// Builds PlanRegion; 1 on success.
    int BuildPlanRegion();
    /// 1 when the shadow of `subject` at some time step overlaps this model's plan region.
    int BuildShadowOnModel(TSunBuildingEx& subject, double longitude, double latitude, double declination,
                           int startMinute, int endMinute, int step, double height);
    /// 1 when the shadow range of `subject` over the period overlaps this model's plan region.
    int BuildObjectRange(TSunBuildingEx& subject, double longitude, double latitude, double declination,
                         int startMinute, int endMinute, int step, double height);
    /// Fills Windows with the drawing's windows of this building name (limited by `row` when
    /// given); 1 when there is at least one.
    static int CollectWindows(TSunBuildingEx& model, TObjectSubjectRel* row);
    static double GetTopElevation(TSunBuildingEx& model);
    double GetBaseElevation();
    /// Label order of the model's name and `label` (model lists searched by name).
    static int CompareLabel(TSunBuildingEx* model, const wchar_t* label);
    /// Label order of two models' names (model lists sorted by name).
    static int CompareName(const TSunBuildingEx* a, const TSunBuildingEx* b);

    TWCString Name{256};
    TWCString Group{256};
    TDPtrList<TSunBuilding> Buildings;
    TDPtrList<TShadowSource> Sources;
    TDPtrList<TSunGlassWall> GlassWalls;
    TDPtrList<TWinSunlightInfo> Windows;
    TDPtrList<TShadowOneDay> DayShadows;
    AcDbRegion* ObjectRange = nullptr;   // owned
    TShadowPeriod ObjectRangePeriod;     // what ObjectRange was computed for
    AcDbRegion* PlanRegion = nullptr;    // owned
    int Mark = 0;
    TADSGePoint3d ExtMin;
    TADSGePoint3d ExtMax;

private:
    struct RayIndexState;
    int IsRayBlockedIndexed(const TADSGePoint3d& point, const TADSGePoint3d& lightVector, TWinSunlightInfo* window);
    std::unique_ptr<RayIndexState> rayIndex_;
};

/// 0 when the sun ray from `point` (against `vector`) surely misses the box min..max, 1 otherwise;
/// always 1 while g_bRayBoxTest is 0.
int SegmentHitsBox(const TADSGePoint3d& point, TADSGePoint3d vector, TADSGePoint3d min, TADSGePoint3d max);
/// A cheaper test that answers true only where SegmentHitsBox(point, light, min, max) answers 1:
/// when a point of the sun ray lies inside the box farther from its faces than that test's
/// rounding can reach (so false for a ray that only grazes the box). Prepared once for a point and
/// a box, then asked for light after light.
class RayBoxSureTest {
public:
    /// `scale` is at least every coordinate of `point`, `min` and `max` in magnitude.
    void prepare(const TADSGePoint3d& point, const TADSGePoint3d& min, const TADSGePoint3d& max, double scale);
    /// `inverse` holds the reciprocals of the light's components (infinite for 0); they only
    /// guide the search, so that rounded or wrong ones never make the answer wrong.
    bool holds(const TADSGePoint3d& light, const double* inverse) const;

private:
    double p_[3] = {0, 0, 0}, lo_[3] = {0, 0, 0}, hi_[3] = {0, 0, 0};
    double to_lo_[3] = {0, 0, 0}, to_hi_[3] = {0, 0, 0};   // point - min, point - max
    double fixed_margin_ = 0, far_margin_ = 0;
};
/// The first non-zero building test, skipping the window's own balconies and attached parts.
int IsRayBlockedByBuildings(TADSGePoint3d point, TDPtrList<TSunBuilding>& buildings,
                            const TADSGePoint3d& lightVector, TWinSunlightInfo* window);
/// The first non-zero obstruction test, skipping the window's own balconies.
int IsRayBlockedBySources(TADSGePoint3d point, TDPtrList<TShadowSource>& sources,
                          const TADSGePoint3d& lightVector, TWinSunlightInfo* window);
/// Applies `m` to every face of `faces`.
void TransformFaceList(TDPtrList<QVGe3DFace>& faces, const AcGeMatrix3d& m);

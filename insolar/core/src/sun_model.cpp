// The analysis model and its sun-ray obstruction test: a box pre-test of the whole model, then the
// extruded buildings and the face obstructions in list order, each behind its own box test.
#include "insolar/core/sun_model.h"

#include "insolar/core/extrude_shadow.h"
#include "insolar/core/segment_block.h"
#include "insolar/core/sun_ray_index.h"

#include "insolar/shell/sun_config.h"
#include "model_internal.h"
#include "name_compare_internal.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_region.h"
#include "platform/host/dbregion.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

int g_bRayBoxTest = 0;

void (*nexcore::DPtrItemDeleter<TShadowOneDay>::destroy_fn)(TShadowOneDay*) = nullptr;
void (*nexcore::DPtrItemDeleter<TSunGlassWall>::destroy_fn)(TSunGlassWall*) = nullptr;

void nexcore::DPtrItemDeleter<TShadowOneDay>::destroy(TShadowOneDay* item) {
    assert(destroy_fn && "the day-shadow module sets its deleter before it caches shadows");
    if (destroy_fn) destroy_fn(item);
}
void nexcore::DPtrItemDeleter<TSunGlassWall>::destroy(TSunGlassWall* item) {
    assert(destroy_fn && "the curtain-wall module sets its deleter before it adds walls");
    if (destroy_fn) destroy_fn(item);
}

namespace {
constexpr double kFarScale = 1e15;          // the sun ray as a segment: far beyond any model
constexpr int kFewFaces = 16;               // obstructions of more faces get a face index
using insolar::core_detail::unbounded_max;
using insolar::core_detail::unbounded_min;

bool same_name(const TWCString& a, const TWCString& b) { return insolar::core::same_name_no_case(a.c_str(), b.c_str()); }

// A balcony on the balcony layer does not shade the windows of its own building when the
// configuration says so.
bool is_own_balcony(int balcony, const TWCString& name, const TWinSunlightInfo* window) {
    return (TSunConfig::Flags & TSunConfig::kIgnoreOwnBalconies) && balcony && window &&
           !window->BuildingName.IsEmpty() && same_name(window->BuildingName, name);
}

// A part attached to a window (wing wall, sun shade) never shades that window.
bool is_attached_to(const TSunBuilding& b, const TWinSunlightInfo* window) {
    return !b.Name.IsEmpty() && b.AttachWindow != 0 && window && same_name(window->BuildingName, b.Name) &&
           b.AttachWindow == window->WindowNo && (b.AttachFloor == 0 || b.AttachFloor == window->FloorNo);
}

void widen_box(TADSGePoint3d& lo, TADSGePoint3d& hi, const TADSGePoint3d& a, const TADSGePoint3d& b, bool first) {
    if (first) {
        lo = a;
        hi = b;
        return;
    }
    lo = MinPoint(lo, a);
    hi = MaxPoint(hi, b);
}

// Whether the box lo..hi, in order on every axis, lies within min..max.
bool within(const TADSGePoint3d& lo, const TADSGePoint3d& hi, const TADSGePoint3d& min, const TADSGePoint3d& max) {
    return lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z && lo.x >= min.x && lo.y >= min.y && lo.z >= min.z &&
           hi.x <= max.x && hi.y <= max.y && hi.z <= max.z;
}

bool same_point(const TADSGePoint3d& a, const TADSGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The largest coordinate of the points, in magnitude.
double max_magnitude(const TADSGePoint3d& a, const TADSGePoint3d& b = TADSGePoint3d(0, 0, 0)) {
    return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
}

// The far end of the sun ray as a segment, as the box test takes it.
TADSGePoint3d far_end(const TADSGePoint3d& vector) {
    return {vector.x * -kFarScale, vector.y * -kFarScale, vector.z * -kFarScale};
}

// Four vertices of a planar face.
QVGePFace3D* quad(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c, const TADSGePoint3d& d) {
    auto* f = new QVGePFace3D;
    f->AppendVertex(a);
    f->AppendVertex(b);
    f->AppendVertex(c);
    f->AppendVertex(d);
    return f;
}
}  // namespace

// The index with the items it numbers, read without the lists' cursors, and the candidate list of
// the last query (a model is read by one thread at a time).
struct TSunBuildingEx::RayIndexState {
    explicit RayIndexState(const std::vector<insolar::core::RayIndexBox>& boxes) : index(boxes) {}
    insolar::core::SunRayIndex index;
    std::vector<TSunBuilding*> buildings;
    std::vector<TShadowSource*> sources;
    std::vector<int> candidates;
    std::vector<const TSunBuilding*> near_buildings;
    insolar::core::RayFan fans[2];
    const insolar::core::FanSteps* fan_steps[2] = {nullptr, nullptr};
    bool shared[2] = {false, false};         // the fan left in the parts attached to single windows
    bool within_model[2] = {false, false};   // every box within the model's box when prepared
    int last_blocker[2] = {-1, -1};
    // Whether every item's box lay within the model's box, as it was when the index was built.
    bool boxes_within = false;
    TADSGePoint3d within_min, within_max;
    // Each building's outline as the point test reads it, when every side is straight: its nodes
    // at prism_nodes[first .. first + count); count -1 for an outline with arcs, 0 for none.
    struct Prism {
        int first = 0, count = 0;
        double scale = 0;       // StraightPrismScale of the nodes
        double box_scale = 0;   // the largest coordinate of the building's box, in magnitude
    };
    std::vector<Prism> prisms;
    std::vector<char> attached;   // per building: named and attached to a window number
    std::vector<TADSGePoint3d> prism_nodes;
    std::vector<char> blocked;   // scratch of FanRaysBlocked's callers
    std::vector<int> near_kept;  // scratch of FanRaysBlocked

    // TSunBuilding::IsPointShaded(point, light) of building k, through its kept nodes.
    [[gnu::noinline]] int building_shades(int k, const TADSGePoint3d& point, const TADSGePoint3d& light) const {
        const Prism& prism = prisms[k];
        TSunBuilding* b = buildings[k];
        if (prism.count < 0) return b->IsPointShaded(point, light);
        if (prism.count == 0 || light.z >= 0) return 0;
        if (!SegmentHitsBox(point, light, b->ExtMin, b->ExtMax)) return 0;
        return IsPointInStraightPrismShadow(point, prism_nodes.data() + prism.first, prism.count, b->Elevation,
                                            b->Height, &light.x);
    }

    // The sure tests of one building for one point, prepared for the building last asked about.
    struct Sure {
        int item = -1;
        bool band = false;   // the band test could be sure
        StraightPrismSureTest prism;
        RayBoxSureTest box;
    };
    Sure sure;

    // building_shades for a filed step, whose light's reciprocals are `inverse`, from a point none
    // of whose coordinates exceeds `point_scale` in magnitude: 1 at once where the ray surely
    // passes through the building's box and the point surely lies in the band of one of its lit
    // sides or in its top's shadow, the exact tests deciding wherever either is not sure.
    // Inline, as it runs once for almost every shaded ray; the preparing and the exact tests are not.
    [[gnu::always_inline]] int building_shades(int k, const TADSGePoint3d& point, const TADSGePoint3d& light,
                                               const double* inverse, double point_scale) {
        if (sure.item != k) prepare_sure(k, point, point_scale);
        if (sure.band && sure.prism.holds(&light.x, -inverse[2]) && sure.box.holds(light, inverse)) return 1;
        return building_shades(k, point, light);
    }
    [[gnu::noinline]] void prepare_sure(int k, const TADSGePoint3d& point, double point_scale) {
        const Prism& prism = prisms[k];
        const TSunBuilding* b = buildings[k];
        sure.item = k;
        sure.band = prism.count > 0 && sure.prism.prepare(point, prism_nodes.data() + prism.first, prism.count,
                                                          b->Elevation, b->Height, prism.scale);
        if (sure.band) sure.box.prepare(point, b->ExtMin, b->ExtMax, std::max(prism.box_scale, point_scale));
    }
};

TSunBuildingEx::TSunBuildingEx(bool owns)
    : Buildings(owns), Sources(owns), GlassWalls(owns), Windows(owns), DayShadows(/*own_items=*/1),
      ExtMin(unbounded_min()), ExtMax(unbounded_max()) {}

TSunBuildingEx::~TSunBuildingEx() {
    delete ObjectRange;
    delete PlanRegion;
}

void TSunBuildingEx::CalcExtents() {
    ExtMin = unbounded_min();
    ExtMax = unbounded_max();
    bool first = true;
    for (int i = 0; i < Buildings.Length(); ++i) {
        const TSunBuilding* b = Buildings[i];
        widen_box(ExtMin, ExtMax, b->ExtMin, b->ExtMax, first);
        first = false;
    }
    for (int i = 0; i < Sources.Length(); ++i) {
        const TShadowSource* s = Sources[i];
        widen_box(ExtMin, ExtMax, s->ExtMin, s->ExtMax, first);
        first = false;
    }
}

namespace {
// VskSubExport::LB_ClipRange(left, top, right, bottom, x1, y1, x2, y2, ...) with its four edges
// written out, the same arithmetic and answers: the ray box tests run it three times per ray and
// building.
inline bool clip_range(double left, double top, double right, double bottom, double x1, double y1, double x2,
                       double y2) {
    const double xmin = std::min(left, right), xmax = std::max(left, right);
    const double ymin = std::min(top, bottom), ymax = std::max(top, bottom);
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return !(q < 0);
        const double r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        return !(t0 > t1);
    };
    return edge(-dx, x1 - xmin) && edge(dx, xmax - x1) && edge(-dy, y1 - ymin) && edge(dy, ymax - y1);
}
}  // namespace

int SegmentHitsBox(const TADSGePoint3d& point, TADSGePoint3d vector, TADSGePoint3d min, TADSGePoint3d max) {
    if (g_bRayBoxTest == 0) return 1;
    // The far point is the scaled light vector itself; model coordinates stay far below its
    // length, so point .. q runs along the sun ray.
    const TADSGePoint3d q = far_end(vector);
    if (!clip_range(min.x, max.y, max.x, min.y, point.x, point.y, q.x, q.y)) return 0;
    if (!clip_range(min.x, max.z, max.x, min.z, point.x, point.z, q.x, q.z)) return 0;
    if (!clip_range(min.z, max.y, max.z, min.y, point.z, point.y, q.z, q.y)) return 0;
    return 1;
}

// The box test's three views clip the segment from the point to the far point with quotients
// off by at most 3.01 u of their exact values (u the unit roundoff), which places a crossing
// within 6.02 u scale of its true place along each axis. So a point of the segment lying inside
// the box by more than that in every axis makes all three views pass. The segment's point at
// `along` / kFarScale of its length lies within along * (u |l| + scale / kFarScale) of the ray's
// point point - along * light, and that point is computed here within 2.01 u (scale + along |l|);
// the margin covers all of it twice over.
void RayBoxSureTest::prepare(const TADSGePoint3d& point, const TADSGePoint3d& min, const TADSGePoint3d& max,
                             double scale) {
    constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;
    const double p[3] = {point.x, point.y, point.z}, lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
    for (int a = 0; a < 3; ++a) {
        p_[a] = p[a];
        lo_[a] = lo[a];
        hi_[a] = hi[a];
        to_lo_[a] = p[a] - lo[a];
        to_hi_[a] = p[a] - hi[a];
    }
    fixed_margin_ = 16 * kUnit * scale;
    far_margin_ = 2 * scale / kFarScale;
}

bool RayBoxSureTest::holds(const TADSGePoint3d& light, const double* inverse) const {
    constexpr double kUnit = std::numeric_limits<double>::epsilon() / 2;
    // The middle of the stretch of the ray within the box, as the reciprocals place it: only a
    // guess, which the test below checks (a reciprocal that is off, infinite or not a number
    // makes it fail at worst).
    const double x0 = to_lo_[0] * inverse[0], x1 = to_hi_[0] * inverse[0];
    const double y0 = to_lo_[1] * inverse[1], y1 = to_hi_[1] * inverse[1];
    const double z0 = to_lo_[2] * inverse[2], z1 = to_hi_[2] * inverse[2];
    const double enter = std::max({0.0, std::min(x0, x1), std::min(y0, y1), std::min(z0, z1)});
    const double leave = std::min({kFarScale, std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)});
    const double along = (enter + leave) / 2;
    if (!(along >= 0 && along <= kFarScale)) return false;
    const double reach = along * std::max({std::fabs(light.x), std::fabs(light.y), std::fabs(light.z)});
    const double margin = fixed_margin_ + 16 * kUnit * reach + along * far_margin_;
    const double ax = p_[0] - along * light.x, ay = p_[1] - along * light.y, az = p_[2] - along * light.z;
    return ax - lo_[0] > margin && hi_[0] - ax > margin && ay - lo_[1] > margin && hi_[1] - ay > margin &&
           az - lo_[2] > margin && hi_[2] - az > margin;
}

int IsRayBlockedByBuildings(TADSGePoint3d point, TDPtrList<TSunBuilding>& buildings,
                            const TADSGePoint3d& lightVector, TWinSunlightInfo* window) {
    for (int i = 0; i < buildings.Length(); ++i) {
        TSunBuilding* b = buildings[i];
        if (is_own_balcony(b->Balcony, b->Name, window) || is_attached_to(*b, window)) continue;
        if (int r = b->IsPointShaded(point, lightVector)) return r;
    }
    return 0;
}

int IsRayBlockedBySources(TADSGePoint3d point, TDPtrList<TShadowSource>& sources,
                          const TADSGePoint3d& lightVector, TWinSunlightInfo* window) {
    for (int i = 0; i < sources.Length(); ++i) {
        TShadowSource* s = sources[i];
        if (is_own_balcony(s->Balcony, s->Name, window)) continue;
        if (int r = s->IsPointShaded(point, lightVector)) return r;
    }
    return 0;
}

void TSunBuildingEx::BuildRayIndex() {
    std::vector<insolar::core::RayIndexBox> boxes;
    std::vector<TSunBuilding*> buildings;
    std::vector<TShadowSource*> sources;
    for (int i = 0; i < Buildings.Length(); ++i) {
        buildings.push_back(Buildings[i]);
        boxes.push_back({buildings.back()->ExtMin, buildings.back()->ExtMax});
    }
    for (int i = 0; i < Sources.Length(); ++i) {
        sources.push_back(Sources[i]);
        boxes.push_back({sources.back()->ExtMin, sources.back()->ExtMax});
        // Few faces are tested faster one after another than through a tree.
        if (sources.back()->Length() > kFewFaces) sources.back()->BuildFaceIndex();
    }
    rayIndex_ = std::make_unique<RayIndexState>(boxes);
    rayIndex_->buildings = std::move(buildings);
    rayIndex_->sources = std::move(sources);
    rayIndex_->boxes_within = std::all_of(boxes.begin(), boxes.end(), [&](const insolar::core::RayIndexBox& b) {
        return within(b.min, b.max, ExtMin, ExtMax);
    });
    rayIndex_->within_min = ExtMin;
    rayIndex_->within_max = ExtMax;
    RayIndexState& state = *rayIndex_;
    state.prisms.resize(state.buildings.size());
    state.attached.resize(state.buildings.size());
    for (std::size_t k = 0; k < state.buildings.size(); ++k) {
        state.attached[k] = !state.buildings[k]->Name.IsEmpty() && state.buildings[k]->AttachWindow != 0;
        const QVGePoly2D& outline = state.buildings[k]->Outline;
        RayIndexState::Prism& prism = state.prisms[k];
        if (!outline) continue;
        if (!IsStraightOutline(outline)) {
            prism.count = -1;
            continue;
        }
        prism.first = static_cast<int>(state.prism_nodes.size());
        prism.count = outline.Length();
        outline.ForEachItem([&](const TADSGePoint3d* node) { state.prism_nodes.push_back(*node); });
        prism.scale = StraightPrismScale(state.prism_nodes.data() + prism.first, prism.count);
        prism.box_scale = max_magnitude(state.buildings[k]->ExtMin, state.buildings[k]->ExtMax);
    }
}

void TSunBuildingEx::DropRayIndex() {
    rayIndex_.reset();
    for (int i = 0; i < Sources.Length(); ++i) Sources[i]->DropFaceIndex();
}

const std::vector<const TSunBuilding*>* TSunBuildingEx::BuildingsAt(const TADSGePoint3d& point) {
    if (!rayIndex_) return nullptr;
    RayIndexState& s = *rayIndex_;
    s.index.items_at(point.x, point.y, s.candidates);
    s.near_buildings.clear();
    const int building_count = static_cast<int>(s.buildings.size());
    for (int k : s.candidates) {
        if (k >= building_count) break;   // ascending: the obstructions come after the buildings
        s.near_buildings.push_back(s.buildings[k]);
    }
    return &s.near_buildings;
}

// The items that the box test could pass, in list order, through the same tests as the full scan.
int TSunBuildingEx::IsRayBlockedIndexed(const TADSGePoint3d& point, const TADSGePoint3d& lightVector,
                                        TWinSunlightInfo* window) {
    RayIndexState& s = *rayIndex_;
    s.index.candidates(point, far_end(lightVector), s.candidates);
    const int building_count = static_cast<int>(s.buildings.size());
    for (int k : s.candidates) {
        if (k < building_count) {
            TSunBuilding* b = s.buildings[k];
            if (is_own_balcony(b->Balcony, b->Name, window) || is_attached_to(*b, window)) continue;
            if (int r = b->IsPointShaded(point, lightVector)) return r;
        } else {
            TShadowSource* src = s.sources[k - building_count];
            if (is_own_balcony(src->Balcony, src->Name, window)) continue;
            if (int r = src->IsPointShaded(point, lightVector)) return r;
        }
    }
    return 0;
}

bool TSunBuildingEx::PrepareRayFan(int slot, const TADSGePoint3d& point, const insolar::core::FanSteps& steps,
                                   const std::vector<char>& use, TWinSunlightInfo* window) {
    if (!rayIndex_ || g_bRayBoxTest == 0) return false;
    RayIndexState& s = *rayIndex_;
    const int building_count = static_cast<int>(s.buildings.size());
    s.fans[slot].build(s.index, point, steps, use, [&](int k) {
        if (k >= building_count) {
            const TShadowSource* src = s.sources[k - building_count];
            return is_own_balcony(src->Balcony, src->Name, window);
        }
        const TSunBuilding* b = s.buildings[k];
        return is_own_balcony(b->Balcony, b->Name, window) || is_attached_to(*b, window);
    });
    s.fan_steps[slot] = &steps;
    s.shared[slot] = false;
    s.last_blocker[slot] = -1;
    s.within_model[slot] = s.boxes_within && same_point(s.within_min, ExtMin) && same_point(s.within_max, ExtMax);
    return true;
}

bool TSunBuildingEx::PrepareSharedRayFan(int slot, const TADSGePoint3d& center, const TADSGePoint3d& reach,
                                         const insolar::core::FanSteps& steps, const std::vector<char>& use,
                                         TWinSunlightInfo* window) {
    if (!rayIndex_ || g_bRayBoxTest == 0) return false;
    RayIndexState& s = *rayIndex_;
    const int building_count = static_cast<int>(s.buildings.size());
    s.fans[slot].build(
        s.index, center, steps, use,
        [&](int k) {
            if (k >= building_count) {
                const TShadowSource* src = s.sources[k - building_count];
                return is_own_balcony(src->Balcony, src->Name, window);
            }
            const TSunBuilding* b = s.buildings[k];
            return is_own_balcony(b->Balcony, b->Name, window);
        },
        reach);
    s.fan_steps[slot] = &steps;
    s.shared[slot] = true;
    s.last_blocker[slot] = -1;
    s.within_model[slot] = s.boxes_within && same_point(s.within_min, ExtMin) && same_point(s.within_max, ExtMax);
    return true;
}

// A blocked ray meets the box of the item that blocks it, so the index and the full scan would reach
// that item and answer non-zero too: the last blocker is tried first without asking the fan.
int TSunBuildingEx::IsFanRayBlocked(int slot, int step, const TADSGePoint3d& point, const TADSGePoint3d& light,
                                    TWinSunlightInfo* window) {
    RayIndexState& s = *rayIndex_;
    if (!s.fan_steps[slot]->filed(step)) return IsRayBlocked(point, light, window);
    const insolar::core::RayFan& fan = s.fans[slot];
    const std::span<const int> near = fan.near(), items = fan.filed(step);
    if (near.empty() && items.empty()) return 0;
    // The box test's clip parameters only widen with the box, so a ray that misses the model's box
    // misses every box within it: the model's test decides nothing more then (the extents being
    // those the fan was prepared with).
    if (!s.within_model[slot] && !SegmentHitsBox(point, light, ExtMin, ExtMax)) return 0;
    // The index's own slab test drops the items whose box the ray misses in space (the box test
    // looks at three plan and elevation views of it, which a ray passing over a roof may all meet).
    insolar::core::SunRayIndex::Segment part;
    if (!s.index.segment(point, far_end(light), part)) return 0;
    const int building_count = static_cast<int>(s.buildings.size());
    const bool shared = s.shared[slot];
    auto shades = [&](int k) {
        if (!s.index.may_meet(k, part)) return 0;
        if (shared && k < building_count && is_attached_to(*s.buildings[k], window)) return 0;
        return k < building_count ? s.building_shades(k, point, light)
                                  : s.sources[k - building_count]->IsPointShaded(point, light);
    };
    int& last = s.last_blocker[slot];
    if (last >= 0)
        if (int r = shades(last)) return r;
    for (const std::span<const int>& list : {near, items})
        for (int k : list) {
            if (k == last) continue;
            if (int r = shades(k)) {
                last = k;
                return r;
            }
        }
    return 0;
}

void TSunBuildingEx::FanRaysBlocked(int slot, const TADSGePoint3d& point, const TADSGePoint3d* lights,
                                    const std::vector<char>& use, TWinSunlightInfo* window, std::vector<char>& blocked) {
    RayIndexState& s = *rayIndex_;
    const insolar::core::FanSteps& steps = *s.fan_steps[slot];
    const insolar::core::RayFan& fan = s.fans[slot];
    const int step_count = steps.size();
    blocked.assign(step_count, 0);
    const int building_count = static_cast<int>(s.buildings.size());
    const bool shared = s.shared[slot];
    const bool within_model = s.within_model[slot];
    int& last = s.last_blocker[slot];
    bool streak = false;   // the step before was blocked by `last`
    const double point_scale = max_magnitude(point);
    s.sure.item = -1;   // prepared for another point
    // The items filed for every step that no ray of a step in use can reach from this point (its
    // own building behind a window, mostly): the slab test would drop them at every step.
    s.near_kept.clear();
    {
        const TADSGePoint3d least = far_end(TADSGePoint3d(fan.least_light()[0], fan.least_light()[1], fan.least_light()[2]));
        const TADSGePoint3d most = far_end(TADSGePoint3d(fan.most_light()[0], fan.most_light()[1], fan.most_light()[2]));
        const double end_lo[3] = {std::min(least.x, most.x), std::min(least.y, most.y), std::min(least.z, most.z)};
        const double end_hi[3] = {std::max(least.x, most.x), std::max(least.y, most.y), std::max(least.z, most.z)};
        for (int i : fan.near())
            if (!s.index.misses_every(i, point, end_lo, end_hi)) s.near_kept.push_back(i);
    }
    const std::span<const int> near = s.near_kept;
    insolar::core::SunRayIndex::Segment part;
    // The steps in use lie between the first and the last marked (a facade sees the sun for a
    // stretch of the day).
    int first = 0, end = step_count;
    while (first < end && !use[first]) ++first;
    while (end > first && !use[end - 1]) --end;
    for (int k = first; k < end; ++k) {
        if (!use[k]) continue;
        const TADSGePoint3d& light = lights[k];
        if (!steps.filed(k)) {
            blocked[k] = IsRayBlocked(point, light, window) != 0;
            continue;
        }
        // As IsFanRayBlocked.
        const std::span<const int> items = fan.filed(k);
        if (near.empty() && items.empty()) {
            streak = false;
            continue;
        }
        if (!within_model && !SegmentHitsBox(point, light, ExtMin, ExtMax)) {
            streak = false;
            continue;
        }
        auto exact = [&](int i) __attribute__((always_inline)) {
            if (i < building_count) {
                if (shared && s.attached[i] && is_attached_to(*s.buildings[i], window)) return 0;
                return s.building_shades(i, point, light, steps.inverse(k), point_scale);
            }
            return s.sources[i - building_count]->IsPointShaded(point, light);
        };
        // The item that blocked the step before most likely blocks this one too: its exact test
        // answers without the slab test, which only spares exact tests (any item the exact test
        // finds blocking would block the full scan too).
        if (streak && exact(last)) {
            blocked[k] = 1;
            continue;
        }
        streak = false;
        if (!s.index.segment(point, far_end(light), part)) continue;
        auto blocks = [&](int i) __attribute__((always_inline)) {
            if (!s.index.may_meet(i, part) || !exact(i)) return false;
            last = i;
            streak = true;
            blocked[k] = 1;
            return true;
        };
        bool hit = false;
        for (int i : near)
            if ((hit = blocks(i))) break;
        if (!hit)
            for (int i : items)
                if (blocks(i)) break;
    }
}

int TSunBuildingEx::IsRayBlocked(const TADSGePoint3d& point, const TADSGePoint3d& lightVector,
                                 TWinSunlightInfo* window) {
    if (!Buildings && !Sources) return 0;
    if (!SegmentHitsBox(point, lightVector, ExtMin, ExtMax)) return 0;
    // The index only stands in for the box test: without it every item is tested exactly.
    if (rayIndex_ && g_bRayBoxTest != 0) return IsRayBlockedIndexed(point, lightVector, window);
    int r = IsRayBlockedByBuildings(point, Buildings, lightVector, window);
    if (r == 0) r = IsRayBlockedBySources(point, Sources, lightVector, window);
    return r;
}

int TSunBuildingEx::IsSegmentBlocked(const TADSGePoint3d& from, const TADSGePoint3d& to, TWinSunlightInfo* window) {
    if (!Buildings && !Sources) return 0;
    auto building_blocks = [&](TSunBuilding& b) {
        if (is_own_balcony(b.Balcony, b.Name, window) || is_attached_to(b, window)) return false;
        return SegmentCrossesBuilding(from, to, b);
    };
    auto source_blocks = [&](TShadowSource& s) {
        if (is_own_balcony(s.Balcony, s.Name, window)) return false;
        return SegmentCrossesFaces(from, to, s);
    };
    if (g_bRayBoxTest != 0) {
        if (!SegmentMeetsBox(from, to, ExtMin, ExtMax)) return 0;
        if (rayIndex_) {
            RayIndexState& s = *rayIndex_;
            s.index.candidates(from, to, s.candidates);
            const int building_count = static_cast<int>(s.buildings.size());
            for (int k : s.candidates) {
                if (k < building_count ? building_blocks(*s.buildings[k]) : source_blocks(*s.sources[k - building_count]))
                    return 1;
            }
            return 0;
        }
    }
    // Without the box test every item is tested exactly; with it, each behind its own box.
    const bool boxes = g_bRayBoxTest != 0;
    for (int i = 0; i < Buildings.Length(); ++i) {
        TSunBuilding& b = *Buildings[i];
        if (boxes && !SegmentMeetsBox(from, to, b.ExtMin, b.ExtMax)) continue;
        if (building_blocks(b)) return 1;
    }
    for (int i = 0; i < Sources.Length(); ++i) {
        TShadowSource& src = *Sources[i];
        if (boxes && !SegmentMeetsBox(from, to, src.ExtMin, src.ExtMax)) continue;
        if (source_blocks(src)) return 1;
    }
    return 0;
}

void TSunBuildingEx::Append(TSunBuildingEx& other) {
    if (&other == this) return;
    for (int i = 0; i < other.Buildings.Length(); ++i) Buildings.Append(other.Buildings[i]);
    for (int i = 0; i < other.Sources.Length(); ++i) Sources.Append(other.Sources[i]);
    for (int i = 0; i < other.GlassWalls.Length(); ++i) GlassWalls.Append(other.GlassWalls[i]);
}

void TSunBuildingEx::GetObstacleFaces(TDPtrList<QVGePFace3D>& out) {
    const double chord = SunDivPrec * insolar::core_detail::unit_factor();
    for (int i = 0; i < Buildings.Length(); ++i) {
        const TSunBuilding* b = Buildings[i];
        QVGePoly2D w = b->Outline.HasArcSegment() ? b->Outline.Disperse1(chord) : b->Outline;
        w.SetElevation(b->Elevation);
        const double top = b->Elevation + b->Height;
        const int n = w.Length();
        for (int k = 0; k < w.TotalSegments(); ++k) {
            TADSGePoint3d s = *w[k], e = *w[(k + 1) % n];
            TADSGePoint3d st = s, et = e;
            st.z = et.z = top;
            out.Append(quad(s, e, et, st));
        }
        QVGePoly2D bottom = w;
        bottom.Reverse();
        out.Append(new QVGePFace3D(bottom));
        QVGePoly2D roof = w;
        roof.SetElevation(top);
        out.Append(new QVGePFace3D(roof));
    }
    for (int i = 0; i < Sources.Length(); ++i) {
        TShadowSource* s = Sources[i];
        for (int k = 0; k < s->Length(); ++k) out.Append(new QVGePFace3D(*(*s)[k]));
    }
}

void TransformFaceList(TDPtrList<QVGe3DFace>& faces, const AcGeMatrix3d& m) {
    for (int i = 0; i < faces.Length(); ++i) faces[i]->TransformBy(m);
}

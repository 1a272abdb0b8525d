// Light sets against closed forms written here: the worked example of a 30 m glass face with a low
// box in front of it, in millimetre and metre drawings, with and without the box pre-tests and the
// ray index; the mirror-point construction on seeded points; the point-in-region test against
// shapely; the window reflection of an arc wall in both units; the sun direction of a minute and
// the life of the light objects.
#include "insolar/reflection/light_sets.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/glass_wall.h"
#include "mirror_construction.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/guards.h"
#include "nexcore/selection.h"
#include "platform/run_command.h"

#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = std::numbers::pi;
const double kRoot = std::sqrt(0.5);
const TADSGePoint3d kLight(0, kRoot, -kRoot);   // travelling +y, 45 degrees down

/// Luminance of sunlight mirrored at incidence `angle` by glass of reflectance `rho`, cd/m2.
double luminance(double angle, double rho) { return 100000 * std::cos(angle) * rho / kPi; }

void set_direction(TLights& light, const TADSGePoint3d& d) { static_cast<TADSGePoint3d&>(light) = d; }

TADSGePoint3d unit(double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return {x / n, y / n, z / n};
}

/// A box building over (x0, y0)-(x1, y1), `h` high from the ground.
TSunBuilding* box(double x0, double y0, double x1, double y1, double h) {
    auto* b = new TSunBuilding();
    TADSGePoint3d pts[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    b->Outline.Make(pts, 4, 1);
    b->Height = h;
    b->UpdateExtents();
    return b;
}

/// A curtain wall standing on the run a .. b (its glass faces the right of the run), `h` high,
/// of glass type `type`; `arc` the included angle of a curved run.
TSunGlassWall* glass_wall(const TADSGePoint3d& a, const TADSGePoint3d& b, double h, const wchar_t* type,
                          double arc = 0) {
    auto* wall = new TSunGlassWall(TEntitySet());
    wall->GlassType = type;
    wall->AddFace(new QVGeAFace3D(QVGeCurveSegment(a, b, arc), h));
    return wall;
}

using mirror_test::Pt;
using mirror_test::Solid;

/// The box a .. b against the segment p .. q (slab test): 1 when they share a point more than
/// `margin` inside the box, 0 when none within `margin` outside it, -1 in between (too close to
/// call). `ray` takes the segment on past q.
int segment_in_box(const TADSGePoint3d& p, const TADSGePoint3d& q, const TADSGePoint3d& a, const TADSGePoint3d& b,
                   double margin, bool ray = false) {
    return mirror_test::segment_in_solid({p.x, p.y, p.z}, {q.x, q.y, q.z}, Solid{false, {a.x, a.y, a.z}, {b.x, b.y, b.z}},
                                         margin, ray);
}

/// Host session with a working drawing in millimetres or metres and a glass library of its own.
class LightSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        g_GlassTypeList.Clear();
        g_GlassTypeList.AddTail(new TGlassType(L"镀膜玻璃", 0.25, L""));
        g_GlassTypeList.AddTail(new TGlassType(L"全反射玻璃", 1, L""));
        g_GlassTypeList.AddTail(new TGlassType(L"镀膜玻璃2", 0.25, L""));
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        g_nReflectLegTests = 0;
    }
    void TearDown() override {
        g_bRayBoxTest = 0;
        g_GlassTypeList.Clear();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    /// Lengths of the drawing: 1000 a metre in millimetres, 1 in metres.
    double use_units(bool metres) {
        db_->setInsunits(metres ? AcDb::kUnitsMeters : AcDb::kUnitsMillimeters);
        return metres ? 1 : 1000;
    }
    /// The worked example at scale `s`: the glass x 0..10, y = 0, z 0..30 facing -y, standing on
    /// the front of its own building (y 0..10, 30 high), which is also an obstruction as is the
    /// glass itself; with `low_box` the box x 0..10, y -15..-12, 5 high in front of it.
    std::unique_ptr<TSunBuildingEx> worked_example(double s, bool low_box, const wchar_t* type = L"镀膜玻璃") {
        auto model = std::make_unique<TSunBuildingEx>(true);
        model->GlassWalls.Append(glass_wall({0, 0, 0}, {10 * s, 0, 0}, 30 * s, type));
        model->Buildings.Append(box(0, 0, 10 * s, 10 * s, 30 * s));
        // The glass drawn as a face is an obstruction too, facing either way.
        auto* face = new TShadowSource();
        face->Append(new QVGe3DFace({0, 0, 0}, {10 * s, 0, 0}, {10 * s, 0, 30 * s}, {0, 0, 30 * s}));
        face->Append(new QVGe3DFace({0, 0, 30 * s}, {10 * s, 0, 30 * s}, {10 * s, 0, 0}, {0, 0, 0}));
        face->UpdateExtents();
        model->Sources.Append(face);
        if (low_box) model->Buildings.Append(box(0, -15 * s, 10 * s, -12 * s, 5 * s));
        model->CalcExtents();
        return model;
    }
    /// The box pre-tests and the ray index: off, on without the index, on with it.
    static void use_box_test(TSunBuildingEx& model, int mode) {
        g_bRayBoxTest = mode > 0 ? 1 : 0;
        if (mode == 2) model.BuildRayIndex();
        else model.DropRayIndex();
    }

    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(LightSetsTest, WorkedExampleInBothUnits) {
    const double expected = luminance(kPi / 4, 0.25);
    ASSERT_NEAR(expected, 5626.97, 0.01);
    for (const bool metres : {false, true}) {
        const double s = use_units(metres);
        const double off = SunWinOffset * (metres ? 0.001 : 1);   // the glass moves this far toward -y
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(metres ? "metres" : "millimetres") + ", box test mode " + std::to_string(mode));
            auto model = worked_example(s, /*low_box=*/true);
            use_box_test(*model, mode);
            TLights light;
            set_direction(light, kLight);
            struct Case {
                const char* what;
                TADSGePoint3d p;
                double want;
            };
            const Case cases[] = {
                {"in front: the glass at z 10, its own building behind", {5 * s, -10 * s, 0}, expected},
                {"raised to 8 m: glass at 18 m", {2 * s, -10 * s, 8 * s}, expected},
                {"beyond the glass's top", {5 * s, -35 * s, 0}, -1},
                {"in the low box's shade", {5 * s, -16 * s, 0}, -1},
                {"beside the glass", {12 * s, -10 * s, 0}, -1},
                {"behind the glass, inside its building", {5 * s, 5 * s, 0}, -1},
                // Light from the moved glass: its top edge at 30 m is met from y = -30 - off.
                {"moved top edge reached", {5 * s, -30 * s - off + 0.4 * off, 0}, expected},
                {"moved top edge missed", {5 * s, -30 * s - off - 0.4 * off, 0}, -1},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                EXPECT_NEAR(light.GetReflectedLight(*model, c.p), c.want, 1e-6);
                EXPECT_EQ(light.IsReflectedTo(*model, c.p), c.want > 0);
            }
            // The glass's own building lies on the line from the point through the glass, so the
            // ray on past the glass is blocked; only the segment up to the glass counts.
            EXPECT_NE(model->IsRayBlocked({5 * s, -10 * s, 0}, TADSGePoint3d(0, -kRoot, -kRoot), nullptr), 0);
        }
    }
}

TEST_F(LightSetsTest, MissingGlassTypeGivesNoLuminanceAndSunBelowHorizonNothing) {
    use_units(true);
    auto model = worked_example(1, false, L"无此玻璃");
    TLights light;
    set_direction(light, kLight);
    EXPECT_EQ(light.GetReflectedLight(*model, {5, -10, 0}), 0);   // reached, without luminance
    EXPECT_EQ(light.GetReflectedLight(*model, {5, -35, 0}), -1);  // not reached
    TSunGlassWall& wall = *model->GlassWalls[0];
    EXPECT_EQ(light.GetWindowReflection(wall, *model, {5, -10, 0}), 0);
    wall.GlassType = L"";
    EXPECT_EQ(light.GetReflectedLight(*model, {5, -10, 0}), 0);

    // Light on the back of the glass is not mirrored.
    TLights behind;
    set_direction(behind, TADSGePoint3d(0, -kRoot, -kRoot));
    EXPECT_EQ(behind.GetReflectedLight(*model, {5, 10, 0}), -1);
    EXPECT_EQ(behind.GetReflectedLight(*model, {5, -10, 0}), -1);

    // A sun at or below the horizon: no region, no reflection, whatever the glass faces.
    wall.GlassType = L"全反射玻璃";
    for (const TADSGePoint3d d : {TADSGePoint3d(0, 1, 0), unit(0, 1, 0.2), unit(0.3, 1, 1e-9)}) {
        TLights low;
        set_direction(low, d);
        low.ComputeReflectRegions(*model, 0);
        EXPECT_EQ(low.Regions.Length(), 0);
        EXPECT_EQ(low.BoxMin.Length(), 0);
        EXPECT_EQ(low.GetReflectedLight(*model, {5, -10, -20}), -1);
        EXPECT_FALSE(low.IsReflectedTo(*model, {5, -10, -20}));
        EXPECT_EQ(low.GetWindowReflection(wall, *model, {5, -10, -20}), -1);
    }

    // A model without curtain walls: nothing.
    TSunBuildingEx plain(true);
    plain.Buildings.Append(box(0, 0, 10, 10, 30));
    plain.CalcExtents();
    light.ComputeReflectRegions(plain, 0);
    EXPECT_EQ(light.Regions.Length(), 0);
    EXPECT_EQ(light.GetReflectedLight(plain, {5, -10, 0}), -1);
    EXPECT_FALSE(light.IsReflectedTo(plain, {5, -10, 0}));
    EXPECT_FALSE(light.IsPointLit({5, -10, 0}));

    // A light set has no child images: every point is clear, reflecting makes none.
    EXPECT_TRUE(light.IsSegmentClear({1e9, -3, 7}));
    TDPtrList<QVGePFace3D> faces(1);
    light.ReflectOnFaces(faces);
    EXPECT_EQ(light.GetChildren().Length(), 0);
}

TEST_F(LightSetsTest, BrighterFacesOnlyAreTestedForObstruction) {
    use_units(true);
    // Three glass faces on y = 0 side by side, each lighting only the strip in front of it: A and
    // B of equal reflectance, C brighter.
    struct Case {
        const char* what;
        TADSGePoint3d p;
        double want;
        long tests;   // faces whose legs were tested
    };
    const double quarter = luminance(kPi / 4, 0.25), full = luminance(kPi / 4, 1);
    const Case cases[] = {
        {"reached from A: B (equal) is not tested, C (brighter) is", {5, -10, 0}, quarter, 2},
        {"reached from B only: A tested and missing, B and C", {25, -10, 0}, quarter, 3},
        {"reached from C: all tested", {45, -10, 0}, full, 3},
        {"beyond every glass top: all tested in turn", {5, -40, 0}, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSunBuildingEx model(true);
        model.GlassWalls.Append(glass_wall({0, 0, 0}, {10, 0, 0}, 30, L"镀膜玻璃"));     // A
        model.GlassWalls.Append(glass_wall({20, 0, 0}, {30, 0, 0}, 30, L"镀膜玻璃2"));   // B
        model.GlassWalls.Append(glass_wall({40, 0, 0}, {50, 0, 0}, 30, L"全反射玻璃"));  // C
        model.CalcExtents();
        TLights light;
        set_direction(light, kLight);
        g_nReflectLegTests = 0;
        EXPECT_NEAR(light.GetReflectedLight(model, c.p), c.want, 1e-6);
        EXPECT_EQ(g_nReflectLegTests, c.tests);
    }
}

// The mirror-point construction: the point P mirrored in the (moved) glass plane y = -off is P*;
// the light reaching P left the glass at G = P* - t d with G on the plane. G must lie on the glass
// rectangle, the ray from G toward the sun must miss every box, and the segment P..G too. A tall
// box far in front shades the glass's lower left part; a low box sits between glass and points.
TEST_F(LightSetsTest, ReflectedToAgreesWithMirrorConstructionOnSeededPoints) {
    struct Box { TADSGePoint3d lo, hi; };
    const Box boxes[] = {
        {{0, 0, 0}, {10, 10, 30}},       // the glass's own building
        {{2, -15, 0}, {7, -12, 5}},      // low, between
        {{0, -40, 0}, {4, -30, 40}},     // tall, shading the incoming light
    };
    const TADSGePoint3d directions[] = {kLight, unit(0.3, 1, -0.8), unit(-0.5, 1, -1.5)};
    std::mt19937 rng(20261215);
    for (const bool metres : {false, true}) {
        const double s = use_units(metres);
        const double off = SunWinOffset * (metres ? 0.001 : 1);
        TSunBuildingEx model(true);
        model.GlassWalls.Append(glass_wall({0, 0, 0}, {10 * s, 0, 0}, 30 * s, L"镀膜玻璃"));
        for (const Box& b : boxes) model.Buildings.Append(box(b.lo.x * s, b.lo.y * s, b.hi.x * s, b.hi.y * s, b.hi.z * s));
        model.CalcExtents();
        for (const TADSGePoint3d& d : directions) {
            TLights light;
            set_direction(light, d);
            std::uniform_real_distribution<double> ux(-6, 16), uy(-29, -0.5), uz(0, 12);
            int reached = 0, checked = 0;
            for (int i = 0; i < 400; ++i) {
                const TADSGePoint3d p(ux(rng) * s, uy(rng) * s, (i % 3 == 0 ? 0 : uz(rng)) * s);
                bool inside_box = false;
                for (const Box& b : boxes)
                    inside_box |= p.x >= b.lo.x * s && p.x <= b.hi.x * s && p.y >= b.lo.y * s && p.y <= b.hi.y * s &&
                                  p.z <= b.hi.z * s;
                if (inside_box) continue;
                const TADSGePoint3d mirror(p.x, -2 * off - p.y, p.z);
                const double t = (mirror.y + off) / d.y;
                const TADSGePoint3d g(mirror.x - t * d.x, -off, mirror.z - t * d.z);
                const double margin = 1e-4 * s;
                if (std::fabs(g.x) < margin || std::fabs(g.x - 10 * s) < margin || std::fabs(g.z) < margin ||
                    std::fabs(g.z - 30 * s) < margin)
                    continue;   // on the glass's edge: too close to call
                bool want = t > 0 && g.x > 0 && g.x < 10 * s && g.z > 0 && g.z < 30 * s;
                bool unclear = false;
                for (const Box& b : boxes) {
                    const TADSGePoint3d lo(b.lo.x * s, b.lo.y * s, b.lo.z * s), hi(b.hi.x * s, b.hi.y * s, b.hi.z * s);
                    const int out_leg = segment_in_box(p, g, lo, hi, margin);
                    const int in_leg = segment_in_box(g, g - d, lo, hi, margin, /*ray=*/true);
                    if (out_leg == 1 || in_leg == 1) want = false;
                    unclear |= out_leg == -1 || in_leg == -1;
                }
                if (unclear && want) continue;
                ++checked;
                reached += want;
                EXPECT_EQ(light.IsReflectedTo(model, p), want)
                    << "P (" << p.x << ", " << p.y << ", " << p.z << ") G (" << g.x << ", " << g.y << ", " << g.z << ")";
            }
            EXPECT_GT(checked, 250);
            EXPECT_GT(reached, 20);
            EXPECT_LT(reached, checked - 20);
        }
    }
}

/// The solids as buildings of the model: boxes as rectangles, cylinders as circles of two arcs.
void add_solids(TSunBuildingEx& model, const std::vector<Solid>& solids) {
    for (const Solid& o : solids) {
        auto* b = new TSunBuilding();
        if (!o.round) {
            const TADSGePoint3d pts[4] = {{o.lo.x, o.lo.y, 0}, {o.hi.x, o.lo.y, 0}, {o.hi.x, o.hi.y, 0}, {o.lo.x, o.hi.y, 0}};
            b->Outline.Make(pts, 4, 1);
        } else {
            b->Outline.AppendNode({o.lo.x - o.hi.x, o.lo.y, 0}, kPi);
            b->Outline.AppendNode({o.lo.x + o.hi.x, o.lo.y, 0}, kPi);
            b->Outline.SetFlag(1);
        }
        b->Elevation = o.lo.z;
        b->Height = o.hi.z - o.lo.z;
        b->UpdateExtents();
        model.Buildings.Append(b);
    }
}

Pt pt(const TADSGePoint3d& p) { return {p.x, p.y, p.z}; }

/// `solids` scaled by `s`.
std::vector<Solid> scaled(const std::vector<Solid>& solids, double s) {
    std::vector<Solid> out;
    for (const Solid& o : solids) out.push_back({o.round, o.lo * s, o.hi * s});
    return out;
}

// The reflection regions against the mirror construction: the glass x 0..10, y = 0, z 0..30 of
// the worked example (its own building behind it and the glass face itself among the
// obstructions), a tall box and a round tower (a circle of two arcs) far in front that shade
// parts of the glass from the sun, and a low box and a raised slab in the mirrored light. On the
// ground and on a plane 8 m up, a point is lit by the regions exactly when the construction says
// so (points within 20 mm of a boundary, where the glass's 5 mm window offset can tip it, left out).
TEST_F(LightSetsTest, PointLitAgreesWithMirrorConstructionPastShadedGlass) {
    const std::vector<Solid> in_front = {
        {false, {0, -40, 0}, {4, -30, 40}},     // tall box: the glass's lower left in its shadow
        {true, {9, -45, 0}, {4, 0, 55}},        // round tower, 4 m radius, 55 high
        {false, {2, -15, 0}, {7, -12, 5}},      // low box between glass and points
        {false, {-2, -22, 14}, {12, -18, 15}},  // slab 14..15 m up across the light
    };
    const TADSGePoint3d directions[] = {kLight, unit(0.3, 1, -0.8), unit(-0.5, 1, -1.5), unit(0.15, 1, -0.6)};
    std::mt19937 rng(20261216);
    for (const bool metres : {false, true}) {
        const double s = use_units(metres);
        const std::vector<Solid> solids = scaled(in_front, s);
        auto model = worked_example(s, /*low_box=*/false);
        add_solids(*model, solids);
        model->CalcExtents();
        for (const double height : {0.0, 8.0}) {
            for (const TADSGePoint3d& d : directions) {
                SCOPED_TRACE(std::string(metres ? "metres" : "millimetres") + ", height " + std::to_string(height) +
                             ", light " + std::to_string(d.x) + " " + std::to_string(d.y) + " " + std::to_string(d.z));
                TLights light;
                set_direction(light, d);
                light.ComputeReflectRegions(*model, height * s);
                std::uniform_real_distribution<double> ux(-6, 16), uy(-40, -0.5);
                int reached = 0, checked = 0;
                for (int i = 0; i < 500; ++i) {
                    const TADSGePoint3d p(ux(rng) * s, uy(rng) * s, height * s);
                    const int want = mirror_test::mirror_construction(pt(p), pt(d), {0, 0, 0}, {10 * s, 0, 0},
                                                                      {0, 0, 30 * s}, solids, 0.02 * s);
                    if (want < 0) continue;
                    ++checked;
                    reached += want;
                    EXPECT_EQ(light.IsPointLit(p), want == 1) << "P (" << p.x << ", " << p.y << ", " << p.z << ")";
                }
                EXPECT_GT(checked, 300);
                EXPECT_GT(reached, 20);
                EXPECT_LT(reached, checked - 20);
            }
        }
    }
}

// A glass face leaning back, facing south and up (a 3D face over x 0..10 from y 0 at its foot to
// y 10 at its top, 30 m up), with a box and a round tower in front. Low sun from the south is
// mirrored upward: the planes 25 m and 40 m up are lit from the part of the glass below them; a
// high sun is mirrored down onto the ground. The regions and the point analysis against the
// mirror construction, as above.
TEST_F(LightSetsTest, PointLitAgreesWithMirrorConstructionOfRisingLight) {
    const std::vector<Solid> in_front = {
        {false, {2, -40, 0}, {6, -30, 20}},
        {true, {-6, -70, 0}, {5, 0, 30}},
    };
    struct Case {
        TADSGePoint3d d;
        double height, y_far;   // the plane, and how far south its points go
    };
    const Case cases[] = {
        {unit(0.2, 1, -0.4), 25, -110}, {unit(0.2, 1, -0.4), 40, -160}, {unit(-0.4, 1, -0.5), 25, -110},
        {unit(0.1, 1, -1.6), 0, -80},
    };
    std::mt19937 rng(1272);
    for (const bool metres : {false, true}) {
        const double s = use_units(metres);
        const std::vector<Solid> solids = scaled(in_front, s);
        const Pt u{10 * s, 0, 0}, w{0, 10 * s, 30 * s};
        ASSERT_GT(u.cross(w).z, 0) << "the glass faces up";
        TSunBuildingEx model(true);
        auto* wall = new TSunGlassWall(TEntitySet());
        wall->GlassType = L"镀膜玻璃";
        const TADSGePoint3d corners[4] = {{0, 0, 0}, {u.x, u.y, u.z}, {u.x + w.x, u.y + w.y, u.z + w.z}, {w.x, w.y, w.z}};
        auto* glass = new QVGePFace3D;
        for (const TADSGePoint3d& c : corners) glass->AppendVertex(c);
        wall->AddFace(glass);
        model.GlassWalls.Append(wall);
        // The glass face is an obstruction of the model as well.
        auto* face = new TShadowSource();
        face->Append(new QVGe3DFace(corners[0], corners[1], corners[2], corners[3]));
        face->UpdateExtents();
        model.Sources.Append(face);
        add_solids(model, solids);
        model.CalcExtents();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(metres ? "metres" : "millimetres") + ", height " + std::to_string(c.height) +
                         ", light " + std::to_string(c.d.x) + " " + std::to_string(c.d.y) + " " + std::to_string(c.d.z));
            TLights light;
            set_direction(light, c.d);
            light.ComputeReflectRegions(model, c.height * s);
            std::uniform_real_distribution<double> ux(-15, 25), uy(c.y_far, 10);
            int reached = 0, checked = 0;
            for (int i = 0; i < 500; ++i) {
                const TADSGePoint3d p(ux(rng) * s, uy(rng) * s, c.height * s);
                const int want = mirror_test::mirror_construction(pt(p), pt(c.d), {0, 0, 0}, u, w, solids, 0.02 * s);
                if (want < 0) continue;
                ++checked;
                reached += want;
                EXPECT_EQ(light.IsPointLit(p), want == 1) << "P (" << p.x << ", " << p.y << ", " << p.z << ")";
                EXPECT_EQ(light.IsReflectedTo(model, p), want == 1) << "P (" << p.x << ", " << p.y << ", " << p.z << ")";
            }
            EXPECT_GT(checked, 300);
            EXPECT_GT(reached, 20);
            EXPECT_LT(reached, checked - 20);
        }
    }
}

// The lit set on the ground of the glass alone with the low box across its light: the rectangle
// x 0..10, y -30..0 less the box's shade y -20..-12 (its top edge at 5 m mirrors down to -20).
// Points off the edges, with the box lists intact, dropped or one short.
TEST_F(LightSetsTest, PointLitMatchesClosedFormWithAndWithoutBoxes) {
    for (const bool metres : {false, true}) {
        const double s = use_units(metres);
        auto model = worked_example(s, /*low_box=*/true);
        TLights light;
        set_direction(light, kLight);
        light.ComputeReflectRegions(*model, 0);
        ASSERT_EQ(light.Regions.Length(), 2);
        ASSERT_EQ(light.BoxMin.Length(), 2);
        for (int i = 0; i < 2; ++i) {
            TADSGePoint3d lo, hi;
            light.Regions[i]->GetOutline()->GetExtend(lo, hi);
            EXPECT_EQ(lo.x, light.BoxMin[i]->x);
            EXPECT_EQ(hi.y, light.BoxMax[i]->y);
        }
        std::mt19937 rng(97);
        std::uniform_real_distribution<double> ux(-3, 13), uy(-35, 3);
        std::vector<TADSGePoint3d> points;
        for (int i = 0; i < 600; ++i) points.emplace_back(ux(rng) * s, uy(rng) * s, 0);
        for (const char* boxes : {"intact", "dropped", "one short"}) {
            SCOPED_TRACE(std::string(metres ? "metres, " : "millimetres, ") + boxes);
            if (std::string(boxes) == "dropped") light.BoxMin.Reset();
            if (std::string(boxes) == "one short") {
                light.ComputeReflectRegions(*model, 1e9);   // rebuilds the boxes, adds no region
                ASSERT_EQ(light.BoxMax.Length(), 2);
                light.BoxMax.Remove(1);
            }
            int lit = 0;
            for (const TADSGePoint3d& p : points) {
                const double x = p.x / s, y = p.y / s;
                const double edge = std::min({std::fabs(x), std::fabs(x - 10), std::fabs(y), std::fabs(y + 30),
                                              std::fabs(y + 20), std::fabs(y + 12)});
                if (edge < 1e-6) continue;
                const bool want = x > 0 && x < 10 && y > -30 && y < 0 && !(y > -20 && y < -12);
                lit += want;
                EXPECT_EQ(light.IsPointLit(p), want) << x << ", " << y;
            }
            EXPECT_GT(lit, 100);
        }
    }
}

// PointInRegion2D on a square with a square hole and a round hole against shapely, on seeded
// points and on points put on every outline.
TEST_F(LightSetsTest, PointInRegionAgreesWithShapely) {
    QVGePoly2D outer(1), square_hole(1), round_hole(1);
    const TADSGePoint3d o[4] = {{0, 0, 7}, {100, 0, 7}, {100, 60, 7}, {0, 60, 7}};
    outer.Make(o, 4, 1);
    const TADSGePoint3d h[4] = {{10, 10, 7}, {40, 10, 7}, {40, 50, 7}, {10, 50, 7}};
    square_hole.Make(h, 4, 1);
    round_hole.AppendNode({60, 30, 7}, kPi);
    round_hole.AppendNode({90, 30, 7}, kPi);
    round_hole.SetFlag(1);
    QVGeRegion2D region(outer);
    region.Subtract(QVGeRegion2D(square_hole));
    region.Subtract(QVGeRegion2D(round_hole));
    ASSERT_EQ(region.GetOutlineNum(), 1);
    ASSERT_EQ(region.GetHoleNum(), 2);

    struct Case { const char* what; TADSGePoint3d p; int want; };
    const Case edges[] = {
        {"on the outer outline", {50, 0, 0}, 5},
        {"on an outer corner", {100, 60, 0}, 5},
        {"on the square hole's outline", {40, 30, 0}, 5},
        {"on the square hole's corner", {10, 10, 0}, 5},
        {"inside the square hole", {25, 30, 0}, 0},
        {"inside the round hole", {75, 30, 0}, 0},
        {"between the holes", {50, 30, 0}, 3},
        {"outside", {-1, 30, 0}, 0},
        {"any height: only the plan position counts", {50, 55, -1e6}, 3},
    };
    for (const Case& c : edges) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PointInRegion2D(region, c.p), c.want);
    }
    // On the round hole's outline as the region holds it: the middle of every tenth side.
    const QVGePoly2D& round = region.GetHole(0)->Length() > 4 ? *region.GetHole(0) : *region.GetHole(1);
    ASSERT_GT(round.Length(), 8);
    for (int k = 0; k < round.Length(); k += 10) {
        const TADSGePoint3d &a = round[k], &b = round[(k + 1) % round.Length()];
        EXPECT_EQ(PointInRegion2D(region, {(a.x + b.x) / 2, (a.y + b.y) / 2, 0}), 5) << k;
    }

    // Seeded points: inside or outside as shapely says for the same loops (the round hole as the
    // kernel divides it), points within 1e-6 of an outline left out.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(-5, 105), uy(-5, 65);
    std::vector<TADSGePoint3d> points;
    for (int i = 0; i < 800; ++i) points.emplace_back(ux(rng), uy(rng), 0);
    std::ostringstream py;
    py.precision(17);
    py << "from shapely.geometry import Polygon, Point\n";
    auto ring = [&](const QVGePoly2D& loop) {
        const QVGePoly2D flat = loop.Disperse1(0.05);
        py << "[";
        for (int k = 0; k < flat.Length(); ++k) py << "(" << flat[k].x << "," << flat[k].y << "),";
        py << "]";
    };
    py << "poly = Polygon(";
    ring(*region.GetOutline());
    py << ", [";
    for (int k = 0; k < region.GetHoleNum(); ++k) {
        ring(*region.GetHole(k));
        py << ",";
    }
    py << "])\npts = [";
    for (const TADSGePoint3d& p : points) py << "(" << p.x << "," << p.y << "),";
    py << "]\nprint(''.join('e' if poly.boundary.distance(Point(p)) < 0.05 else ('3' if poly.contains(Point(p)) else '0') "
          "for p in pts))\n";
    const fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-light-sets";
    fs::create_directories(dir);
    std::ofstream(dir / "region.py") << py.str();
    const auto r = platform::run_command("/usr/bin/python3 '" + (dir / "region.py").string() + "' 2>&1");
    if (r.output.find("No module named") != std::string::npos) GTEST_SKIP() << r.output;
    ASSERT_EQ(r.output.size(), points.size() + 1) << r.output;
    int inside = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (r.output[i] == 'e') continue;
        const int want = r.output[i] - '0';
        inside += want == 3;
        EXPECT_EQ(PointInRegion2D(region, points[i]), want) << points[i].x << ", " << points[i].y;
    }
    EXPECT_GT(inside, 200);
}

// A quarter-circle curtain wall of 20 m radius in a millimetre and a metre drawing: the window
// reflection divides it in chords of 30 mm in both (each face tested once when every face shows
// luminance 0 and none reaches the point), and the brightest reflection at a point is the same.
TEST_F(LightSetsTest, WindowReflectionDividesArcsIn30MillimetreChordsInBothUnits) {
    const double radius = 20, sweep = kPi / 2;
    const double chord_mm = 30;
    const long want_faces = static_cast<long>(std::ceil(radius * 1000 * sweep / chord_mm));
    std::vector<double> values;
    for (const bool metres : {false, true}) {
        SCOPED_TRACE(metres ? "metres" : "millimetres");
        const double s = use_units(metres);
        // The arc from (20, 0) to (0, 20) about the origin, run counter-clockwise so that its
        // glass faces outward (right of the run).
        auto make = [&](const wchar_t* type) {
            auto model = std::make_unique<TSunBuildingEx>(true);
            model->GlassWalls.Append(glass_wall({radius * s, 0, 0}, {0, radius * s, 0}, 30 * s, type, sweep));
            model->CalcExtents();
            return model;
        };
        TLights light;
        set_direction(light, unit(-1, -1, -1));   // from the north-east, onto the outer side
        {
            auto model = make(L"无此玻璃");
            g_nReflectLegTests = 0;
            EXPECT_EQ(light.GetWindowReflection(*model->GlassWalls[0], *model, {-50 * s, -50 * s, 0}), -1);
            EXPECT_GE(g_nReflectLegTests, want_faces);
            EXPECT_LE(g_nReflectLegTests, want_faces + 1);
        }
        auto model = make(L"全反射玻璃");
        // Near the 45-degree point of the arc (normal (1, 1, 0)/sqrt 2) the light leaves along
        // (1, 1, -1)/sqrt 3: glass at height z lights the ground at (c + z, c + z), c = r/sqrt 2,
        // at the incidence whose cosine is 2/sqrt 6. Points between two chords' light may fall
        // in the gap that a faceted convex mirror leaves (at 10 m from the glass the chords'
        // light, 2 x 0.086 degrees apart, leaves gaps wider than itself), so the points are taken
        // near the glass, where most are reached.
        const double c = radius / std::sqrt(2.0);
        const double want = luminance(std::acos(2 / std::sqrt(6.0)), 1);
        int reached = 0;
        for (int k = 0; k < 40; ++k) {
            const double z = 0.2 + 0.02 * k;
            // Off the 45-degree line by 7 mm along the glass: a chord ends on that line.
            const double side = 0.007 / std::sqrt(2.0);
            const TADSGePoint3d p((c + z - side) * s, (c + z + side) * s, 0);
            const double got = light.GetWindowReflection(*model->GlassWalls[0], *model, p);
            values.push_back(got);
            if (got < 0) continue;
            ++reached;
            EXPECT_NEAR(got, want, want * 2e-3);
        }
        EXPECT_GE(reached, 30);
    }
    ASSERT_EQ(values.size(), 80u);
    for (int k = 0; k < 40; ++k) EXPECT_NEAR(values[k], values[40 + k], 1e-6 * std::fabs(values[k]) + 1e-9) << k;
}

// The sun vector of a minute against the vector form of the sun's position written here, in
// solar and in clock time.
TEST_F(LightSetsTest, SunLightFollowsTheSunOfItsMinute) {
    struct Case { double lon, lat, dec, te, minute; int basis; };
    const Case cases[] = {
        {116.3, 39.95, -23.45, 0, 720, 0}, {116.3, 39.95, -23.45, 0, 540, 0},  {121.47, 31.23, 0, 0.1, 900, 0},
        {87.6, 43.8, 23.45, -0.2, 610, 1}, {118.8, 32.05, -23.45, 0.05, 780, 1}, {126.6, 45.75, 10, 0, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + " " + std::to_string(c.minute) + " basis " + std::to_string(c.basis));
        GetCurSunStd()->TimeBasis = c.basis;
        const double hours = c.minute / 60 - (c.basis ? (120 - c.lon) / 15 - c.te : 0);
        const double w = (hours - 12) * 15 * kPi / 180, p = c.lat * kPi / 180, d = c.dec * kPi / 180;
        const double east = -std::cos(d) * std::sin(w);
        const double north = std::cos(p) * std::sin(d) - std::sin(p) * std::cos(d) * std::cos(w);
        const double up = std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(w);
        TSunLight sun(c.lon, c.lat, c.dec, c.te, c.minute);
        EXPECT_NEAR(sun.x, -east, 1e-9);
        EXPECT_NEAR(sun.y, -north, 1e-9);
        EXPECT_NEAR(sun.z, -up, 1e-9);
        EXPECT_EQ(sun.Regions.Length(), 0);
        EXPECT_EQ(static_cast<std::uint32_t>(sun), 0u);   // flags
        EXPECT_EQ(sun.Reserved, nullptr);
    }
}

/// A light that counts the lights alive.
class CountedLight : public TLight {
public:
    explicit CountedLight(const TADSGePoint3d& p) : TLight(p) { ++alive; }
    ~CountedLight() override { --alive; }
    bool IsSegmentClear(const TADSGePoint3d&) const override { return false; }
    void ReflectOnFaces(TDPtrList<QVGePFace3D>&, int) override {}
    static int alive;
};
int CountedLight::alive = 0;

TEST_F(LightSetsTest, LightsDestroyTheirChildTree) {
    {
        auto* root = new CountedLight({1, 2, 3});
        EXPECT_EQ(root->x, 1);
        EXPECT_EQ(static_cast<std::uint32_t>(*root), 0u);
        for (int i = 0; i < 3; ++i) {
            auto* child = new CountedLight({0, 0, double(i)});
            for (int k = 0; k < 2; ++k) child->GetChildren().Append(new CountedLight({0, 0, 0}));
            root->GetChildren().Append(child);
        }
        EXPECT_EQ(CountedLight::alive, 1 + 3 + 6);
        delete static_cast<TLight*>(root);
        EXPECT_EQ(CountedLight::alive, 0);
    }
    {
        // A light set built in place, with regions and (though it never makes them) children.
        alignas(TSunLight) unsigned char storage[sizeof(TSunLight)];
        auto* set = new (storage) TSunLight(116.3, 39.95, -23.45, 0, 720);
        set->GetChildren().Append(new CountedLight({0, 0, 0}));
        set->Regions.Append(new QVGeRegion2D());
        EXPECT_EQ(CountedLight::alive, 1);
        DestroyLights(set);
        EXPECT_EQ(CountedLight::alive, 0);
    }
    {
        TLights set;
        set.GetChildren().Append(new CountedLight({0, 0, 0}));
        TDPtrList<QVGePFace3D> faces(1);
        set.ReflectOnFaces(faces);
        EXPECT_EQ(CountedLight::alive, 0);
    }
}

}  // namespace

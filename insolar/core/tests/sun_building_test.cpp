// Analysis parameters (the light direction of a minute) and buildings read from drawing entities.
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"

#include "model_fixtures.h"
#include "nexcore/arch_entities.h"
#include "nexcore/guards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using model_test::CurrentStandard;
using model_test::Drawing;
using model_test::Rules;
// Converts degrees to radians, because the expected components below are built from angles given
// in degrees.
constexpr double kDeg = 3.14159265358979323846 / 180;

// Each case asks GetSunVector for the light of one minute and compares it with known components.
// The vector points the way the light travels: at true noon x is 0 and y is positive, so light
// heads north from a sun due south, and z is negative while the sun is up. The 9:00 cases share
// one expected vector, so each clock-time case must map its minute back to true 9:00.
TEST(SunAnaParam, LightVectorOfAMinute) {
    struct Case {
        const char* name;
        int time_basis;
        // Minutes count from midnight, so 720 is noon and 540 is 9:00. In the last case, 4° of
        // longitude at 4 minutes a degree gives 16 minutes, and the 0.2 h time equation adds 12,
        // which is where the 28 comes from.
        double longitude, time_equation, minute;
        double x, y, z;
    } cases[] = {
        // Noon at 39.95° N with declination -23.45°: altitude 90 - 39.95 - 23.45 = 26.6°, due south.
        {"true noon", 0, 116.3, 0, 720, 0, std::cos(26.6 * kDeg), -std::sin(26.6 * kDeg)},
        {"true 9:00", 0, 116.3, 0, 540, -0.64871, 0.72162, -0.24177},
        {"clock time on the 120° meridian is true time", 1, 120, 0, 540, -0.64871, 0.72162, -0.24177},
        // 116° E with time equation -0.2 h: clock time runs 0.4667 h ahead; 9:28 clock is 9:00 true.
        {"clock time shifted by longitude and time equation", 1, 116, -0.2, 540 + 28, -0.64871, 0.72162, -0.24177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The standard is built inside the loop, so each case's time basis is in force for its own
        // GetSunVector call.
        CurrentStandard standard(Rules{.time_basis = c.time_basis});
        TSunAnaParam p;
        p.Latitude = 39.95;
        p.Declination = -23.45;
        p.Longitude = c.longitude;
        p.TimeEquation = c.time_equation;
        const TADSGePoint3d v = p.GetSunVector(c.minute);
        // The tolerance of 2e-5 fits expected values given to five decimals.
        EXPECT_NEAR(v.x, c.x, 2e-5);
        EXPECT_NEAR(v.y, c.y, 2e-5);
        EXPECT_NEAR(v.z, c.z, 2e-5);
        // The length is checked much more tightly than the components, because the result must be
        // a unit vector whatever the time basis.
        EXPECT_NEAR(std::hypot(v.x, v.y, v.z), 1.0, 1e-12);
    }
}

// Only finiteness is required here, at midnight, 6:00 and noon. No particular direction is
// expected where the latitude's cosine vanishes.
TEST(SunAnaParam, PolarNightStaysFinite) {
    CurrentStandard standard;
    TSunAnaParam p;
    p.Latitude = 90;   // at the pole cos(latitude) is 0
    p.Declination = 23.45;
    for (double m : {0.0, 360.0, 720.0}) {
        const TADSGePoint3d v = p.GetSunVector(m);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << m;
    }
}

// Each test gets its own standard and a Drawing; dwg_.add returns the entity set that
// InitFromEntity reads.
class BuildingFromEntity : public ::testing::Test {
protected:
    CurrentStandard standard_;
    Drawing dwg_;
};

// Each case reads one entity into a TSunBuilding. It checks the node count, elevation, height and
// balcony flag. Empty results keep the unbounded extents. The others must have a counter-clockwise
// outline at z 0 and z extents running from the elevation to the elevation plus the height.
TEST_F(BuildingFromEntity, ShapesHeightsAndOrientation) {
    auto* tilted = new AcDbPolyline;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {1000.0, 1000.0}}) tilted->addVertexAt(tilted->numVerts(), AcGePoint2d(x, y));
    tilted->setClosed(true);
    tilted->setThickness(3000);
    // A downward normal tilts the polyline out of plan, and the case expects no outline from it.
    tilted->setNormal(AcGeVector3d(0, 0, -1));
    // Never closed, so the case expects an empty outline despite its thickness.
    auto* open = new AcDbPolyline;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {1000.0, 1000.0}}) open->addVertexAt(open->numVerts(), AcGePoint2d(x, y));
    open->setThickness(3000);
    // Radius 5000 with thickness 9000; the case expects an arc outline, elevation 0 and height
    // 9000.
    auto* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 5000);
    circle->setThickness(9000);
    // One 6000 by 4000 rectangle serves as the outline of the slab and of both balconies.
    TBulgeOutline square{{0, 0, 0}, {6000, 0, 0}, {6000, 4000, 0}, {0, 4000, 0}};
    // On the balcony layer the expected base is 3000 - 100 = 2900, one slab below the elevation.
    // The expected height is 100 + 1100 = 1200, slab plus rail.
    auto* balcony = new TDbBalcony;
    balcony->SetOutline(square);
    balcony->SetElevation(3000);
    balcony->SetSlabThickness(100);
    balcony->SetRailHeight(1100);
    // Only the outline is set here. The case expects elevation -100 and height 1200, and the
    // Balcony flag stays 0 off the balcony layer.
    auto* balcony_elsewhere = new TDbBalcony;
    balcony_elsewhere->SetOutline(square);

    struct Case {
        const char* name;
        TEntitySet entity;
        int nodes;           // -1: arcs, at least two nodes
        double elevation, height;
        int balcony;
    } cases[] = {
        {"open polyline: empty", dwg_.add(open), 0, 0, 0, 0},
        {"tilted polyline: empty", dwg_.add(tilted), 0, 0, 0, 0},
        {"clockwise thick polyline", dwg_.add_prism({{0, 0}, {0, 8000}, {10000, 8000}, {10000, 0}}, 600, 3000), 4, 600, 3000, 0},
        {"counter-clockwise thick polyline", dwg_.add_prism({{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, 600, 3000), 4, 600, 3000, 0},
        {"polyline without thickness", dwg_.add_prism({{0, 0}, {10000, 0}, {10000, 8000}}, 0, 0), 3, 0, 0, 0},
        {"circle: arcs, elevation 0", dwg_.add(circle), -1, 0, 9000, 0},
        {"slab", dwg_.add(new TDbSlab(square, 1500, 300)), 4, 1500, 300, 0},
        {"balcony on the balcony layer: base one slab below", dwg_.add(balcony, LAY_BALCONY), 4, 2900, 1200, 1},
        {"balcony on another layer", dwg_.add(balcony_elsewhere, L"0"), 4, -100, 1200, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunBuilding b;
        // A second argument of 0 leaves the extended data and the handle unread; the next test
        // checks both settings.
        b.InitFromEntity(c.entity, 0);
        if (c.nodes >= 0) EXPECT_EQ(b.Outline.Length(), c.nodes);
        else EXPECT_TRUE(b.Outline.HasArcSegment() && b.Outline.IsClosed());
        EXPECT_DOUBLE_EQ(b.Elevation, c.elevation);
        EXPECT_DOUBLE_EQ(b.Height, c.height);
        EXPECT_EQ(b.Balcony, c.balcony);
        // An empty outline must leave both extents at plus or minus kUnboundedExtent, and the
        // remaining checks do not apply to it.
        if (c.nodes == 0) {
            EXPECT_EQ(b.ExtMin.x, -kUnboundedExtent);
            EXPECT_EQ(b.ExtMax.z, kUnboundedExtent);
            continue;
        }
        // The clockwise and counter-clockwise inputs must both end with a non-positive path area.
        EXPECT_LE(b.Outline.PathArea(), 0) << "outlines run counter-clockwise";
        EXPECT_DOUBLE_EQ(b.ExtMin.z, c.elevation);
        EXPECT_DOUBLE_EQ(b.ExtMax.z, c.elevation + c.height);
        // Nodes are flattened to z 0; the height above ground is carried by Elevation alone.
        for (int i = 0; i < b.Outline.Length(); ++i) EXPECT_EQ(b.Outline[i]->z, 0);
    }
}

// With a read flag of 1, the name, group, attach window and attach floor come from the extended
// data. Items that are absent stay empty or 0. A read flag of 0 fills none of them and leaves the
// handle empty.
TEST_F(BuildingFromEntity, ExtendedDataAndHandle) {
    using model_test::insolar_xdata;
    struct Case {
        const char* name;
        resbuf* xdata;
        int read;
        const wchar_t *building, *group;
        int window, floor;
    } cases[] = {
        {"all four items", insolar_xdata({L"1号楼", L"A组"}, {3, 5}), 1, L"1号楼", L"A组", 3, 5},
        {"a name alone", insolar_xdata({L"2号楼"}), 1, L"2号楼", L"", 0, 0},
        {"not asked to read", insolar_xdata({L"1号楼", L"A组"}, {3, 5}), 0, L"", L"", 0, 0},
        {"no extended data", nullptr, 1, L"", L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunBuilding b;
        b.InitFromEntity(dwg_.add_prism({{0, 0}, {1000, 0}, {1000, 1000}}, 0, 3000, c.xdata), c.read);
        EXPECT_STREQ(b.Name.c_str(), c.building);
        EXPECT_STREQ(b.Group.c_str(), c.group);
        EXPECT_EQ(b.AttachWindow, c.window);
        EXPECT_EQ(b.AttachFloor, c.floor);
        // The handle is filled exactly when reading was asked for, even when the entity carries no
        // extended data.
        EXPECT_EQ(b.Handle.IsEmpty(), c.read == 0);
    }
}

// A 10 m square, 30 m tall, and light from the south at 45°. Its shadow reaches 30 m past the
// north face, to y = 40000, so y = 40001 lies just outside it. A point at z 30000 is level with
// the top. Every case must give the same answer with the box test off and on.
TEST_F(BuildingFromEntity, ShadesThePointsBehindItOnlyWhileTheSunIsUp) {
    TSunBuilding b;
    b.InitFromEntity(dwg_.add_prism({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, 0, 30000), 0);
    // Light travelling north and downward at 45°, i.e. a sun due south at 45° altitude.
    const TADSGePoint3d from_south(0, std::cos(45 * kDeg), -std::sin(45 * kDeg));
    // A positive z means the light travels upward, so the sun is 5° below the horizon.
    const TADSGePoint3d below_horizon(0, std::cos(5 * kDeg), std::sin(5 * kDeg));
    struct Case {
        const char* name;
        TADSGePoint3d point, light;
        int shaded;
    } cases[] = {
        {"north of it, in its shadow", {5000, 15000, 0}, from_south, 1},
        {"north of it, above its top", {5000, 15000, 30000}, from_south, 0},
        {"south of it", {5000, -5000, 0}, from_south, 0},
        {"beyond the shadow's reach", {5000, 10000 + 30001, 0}, from_south, 0},
        {"sun below the horizon", {5000, 15000, 0}, below_horizon, 0},
    };
    for (int box_test : {0, 1}) {
        // Switches the global ray-box pre-test for this pass through the cases.
        TPushValue<int> box(g_bRayBoxTest, box_test);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(b.IsPointShaded(c.point, c.light) != 0, c.shaded != 0) << "box test " << box_test;
        }
    }
}
}  // namespace

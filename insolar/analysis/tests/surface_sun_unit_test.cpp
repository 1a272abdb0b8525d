// Surface sunlight without the host's input: a ground triangle's hours by the model's ray test
// equal those of the single-point analysis at its test point, and both follow the closed form
// behind a long wall; the faces each mode takes, the test points, the number texts and the series.
#include "insolar/analysis/surface_sun.h"

#include "insolar/analysis/equal_hour.h"
#include "insolar/analysis/point_analysis.h"
#include "insolar/core/face_triangulate.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/time_list.h"
#include "model_fixtures.h"
#include "sun_closed_form.h"

#include "nexcore/ge_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace analysis_test;
using namespace insolar::analysis;

class SurfaceSunlight : public ::testing::Test {
protected:
    model_test::Drawing drawing_;
    model_test::CurrentStandard standard_;
};

TEST_F(SurfaceSunlight, GroundTrianglesAgreeWithTheSinglePointAnalysisAndTheClosedForm) {
    // A wall 400 m long east to west, 20 m high, 0.2 m thick; a flat ground face north of it split
    // into 2.5 m triangles.
    TSunBuildingEx model(/*owns=*/true);
    model.Buildings.Append(box_building(-200000, -200, 200000, 0, 0, 20000));
    model.CalcExtents();
    TDPtrList<TSunBuilding> buildings(/*own_items=*/0);
    buildings.Append(model.Buildings[0]);
    TDPtrList<TShadowSource> none;
    SinglePointModel single(buildings, none);

    const QVGe3DFace ground({-5000, 1000, 0}, {5000, 1000, 0}, {5000, 41000, 0}, {-5000, 41000, 0});
    TDPtrList<QVGe3DFace> triangles;
    SplitFaceToTriangles(ground, triangles, 2500);
    ASSERT_GT(triangles.Length(), 100);

    SurfaceSun sun;
    sun.latitude = 40, sun.declination = -20, sun.start = 480, sun.end = 960, sun.step = 10;
    SinglePointSun point_sun;
    point_sun.latitude = 40, point_sun.declination = -20, point_sun.start = 480, point_sun.end = 960,
    point_sun.step = 10;
    for (int i = 0; i < triangles.Length(); ++i) {
        TADSGePoint3d normal;
        const TADSGePoint3d p = SurfaceTestPoint(*triangles[i], /*on_building=*/false, 5, 1500, normal);
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_NEAR(p.z, 1500, 1e-9);   // the larger of the height and the offset
        TTimeList surface_list, point_list;
        const double hours = SurfacePointHours(model, sun, p, surface_list);
        SinglePointPeriods(single, point_sun, p, point_list);
        EXPECT_NEAR(hours * 60, point_list.GetTotalEffective(), 1e-9);
        // The wall rises 18.5 m above the point, which lies p.y north of it.
        EXPECT_NEAR(hours * 60, lit_minutes_north_of_wall(40, -20, 480, 960, 10, 18500, p.y), 1e-6);
    }
}

TEST_F(SurfaceSunlight, ASunBelowTheHorizonLightsNothing) {
    // An empty model: only the night hours of a day from 0:00 to 24:00 stay unlit.
    TSunBuildingEx model(/*owns=*/true);
    model.CalcExtents();
    SurfaceSun sun;
    sun.latitude = 40, sun.declination = 0, sun.start = 0, sun.end = 1440, sun.step = 10;
    TTimeList list;
    const double hours = SurfacePointHours(model, sun, TADSGePoint3d(0, 0, 5), list);
    EXPECT_NEAR(hours * 60, lit_minutes_north_of_wall(40, 0, 0, 1440, 10, 0, 1), 1e-6);
    EXPECT_LT(hours, 12.5);
    EXPECT_GT(hours, 11.5);
}

TEST(SurfaceFaces, EachModeTakesItsFacesAndItsTestPoint) {
    struct Case {
        double nz;
        bool building, ground;
    };
    const Case cases[] = {{1, true, true},       {0.3, true, true},   {2e-6, true, true},  {0, true, false},
                          {-5e-7, true, false},  {-2e-6, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SurfaceTakesFace(c.nz, true), c.building) << c.nz;
        EXPECT_EQ(SurfaceTakesFace(c.nz, false), c.ground) << c.nz;
    }
    // A wall facing south (-y): the test point lies 5 in front of its centroid.
    const QVGe3DFace wall({0, 0, 0}, {3000, 0, 0}, {3000, 0, 3000}, {3000, 0, 3000});
    TADSGePoint3d normal;
    const TADSGePoint3d p = SurfaceTestPoint(wall, /*on_building=*/true, 5, 1500, normal);
    EXPECT_NEAR(normal.y, -1, 1e-12);
    EXPECT_NEAR(p.x, 2000, 1e-9);
    EXPECT_NEAR(p.y, -5, 1e-9);
    EXPECT_NEAR(p.z, 1000, 1e-9);
    // On the ground the offset wins over a lower height.
    const QVGe3DFace slope({0, 0, 0}, {3000, 0, 300}, {0, 3000, 600}, {0, 3000, 600});
    EXPECT_NEAR(SurfaceTestPoint(slope, false, 5, 0, normal).z, 300 + 5, 1e-9);
}

TEST(SurfaceNumbers, WholeHoursWithAPlusFromHalfAnHour) {
    struct Case {
        double hours;
        const char* text;
    };
    const Case cases[] = {{0, "0"},        {2, "2"},          {2.4999, "2"},   {2.4999995, "2+"},
                          {2.5, "2+"},     {2.9999999, "3"},  {3.75, "3+"},    {0.5, "0+"}};
    for (const Case& c : cases) EXPECT_EQ(SurfaceHourText(c.hours), std::wstring(c.text, c.text + std::strlen(c.text))) << c.hours;
}

TEST(SurfaceSeries, LevelsAboveMinusAHundredthBelowTenAndAHundredth) {
    struct Case {
        const wchar_t* text;
        bool minutes;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {L"1,1.02,2", false, {1, 2}}, {L"12", false, {}},        {L"60,120", true, {1, 2}},
        {L"", false, {1}},            {L"0,3,2", false, {0, 2, 3}}, {L"-0.5,10", false, {10}},
    };
    for (const Case& c : cases) {
        TDPtrList<double> levels;
        ASSERT_TRUE(EqualHourLevels(c.text, c.minutes, levels, -0.01));
        std::vector<double> got;
        for (int i = 0; i < levels.Length(); ++i) got.push_back(*levels[i]);
        EXPECT_EQ(got, c.levels);
    }
    std::wstring seventeen;
    for (int k = 1; k <= 17; ++k) seventeen += (k > 1 ? L"," : L"") + std::to_wstring(k * 0.5);
    TDPtrList<double> levels;
    EXPECT_FALSE(EqualHourLevels(seventeen, false, levels, -0.01));
}

}  // namespace

// The single-point analysis without the host's input: the periods behind a long wall (as a
// building and as an obstruction's faces) against the closed form, and the result and tip texts.
#include "insolar/analysis/point_analysis.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/time_list.h"
#include "model_fixtures.h"
#include "sun_closed_form.h"

#include "nexcore/drawing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace analysis_test;
using insolar::analysis::SinglePointModel;
using insolar::analysis::SinglePointSun;

class SinglePoint : public ::testing::Test {
protected:
    model_test::Drawing drawing_;
    model_test::CurrentStandard standard_;
};

TEST_F(SinglePoint, HoursNorthOfALongWallFollowTheClosedForm) {
    // A wall 400 m long east to west, 0.2 m thick, 20 m high from 0; test points 1 to 41 m north of
    // it at heights 0 and 5 m (the wall then rises 15 m above them).
    constexpr double kWall = 20000;
    struct Case {
        const char* name;
        bool as_obstruction;
        double latitude, declination;
        int start, end, step;
    };
    const Case cases[] = {
        {"building, winter", false, 40, -20, 480, 960, 10},
        {"building, sunrise and sunset inside the period", false, 40, -20, 360, 1080, 15},
        {"obstruction faces, winter", true, 40, -20, 480, 960, 10},
        {"obstruction faces, summer at a low latitude", true, 25, 23.44, 420, 1020, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDPtrList<TSunBuilding> buildings;
        TDPtrList<TShadowSource> obstructions;
        TSunBuilding* wall = box_building(-200000, 0, 200000, 200, 0, kWall);
        if (c.as_obstruction) {
            auto* source = new TShadowSource;
            source->InitFromOutline(*wall);
            obstructions.Append(source);
            delete wall;
        } else {
            buildings.Append(wall);
        }
        SinglePointModel model(buildings, obstructions);
        SinglePointSun sun;
        sun.latitude = c.latitude;
        sun.declination = c.declination;
        sun.start = c.start;
        sun.end = c.end;
        sun.step = c.step;
        for (double z : {0.0, 5000.0}) {
            for (double d = 1000; d <= 41000; d += 4000) {
                SCOPED_TRACE("D = " + std::to_string(d) + ", z = " + std::to_string(z));
                TTimeList list;
                insolar::analysis::SinglePointPeriods(model, sun, TADSGePoint3d(0, 200 + d, z), list);
                const double lit = lit_minutes_north_of_wall(c.latitude, c.declination, c.start, c.end, c.step,
                                                             kWall - z, d);
                EXPECT_NEAR(list.GetTotalEffective(), lit, c.step);
            }
        }
    }
}

TEST_F(SinglePoint, ResultAndTipTexts) {
    TDPtrList<TSunBuilding> buildings;
    TDPtrList<TShadowSource> obstructions;
    SinglePointModel model(buildings, obstructions);
    struct Case {
        const char* name;
        int start, end;
        const wchar_t* text;
        const wchar_t* periods;
    };
    const Case cases[] = {
        // Nothing in the way: one period over the whole range.
        {"open plan", 480, 960, L"最长有效连照：08:00；总有效日照：08:00; 日照时段：08:00～16:00；", L"08:00～16:00 "},
        // Before sunrise no step is lit: both times 00:00 and no periods.
        {"night", 0, 120, L"最长有效连照：00:00；总有效日照：00:00", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SinglePointSun sun;
        sun.start = c.start;
        sun.end = c.end;
        TTimeList list;
        insolar::analysis::SinglePointPeriods(model, sun, TADSGePoint3d(0, 0, 0), list);
        EXPECT_EQ(insolar::analysis::SinglePointText(list), c.text);
        TDPtrList<TObjInfoUnit> rows;
        insolar::analysis::SinglePointTipRows(list, rows);
        ASSERT_EQ(rows.Length(), 3);
        EXPECT_EQ(std::wstring(rows[0]->GetName()), L"最长有效连照");
        EXPECT_EQ(std::wstring(rows[1]->GetName()), L"总有效日照");
        EXPECT_EQ(std::wstring(rows[2]->GetName()), L"日照时段");
        EXPECT_EQ(std::wstring(rows[2]->GetValue()), c.periods);
    }
}

}  // namespace

// Window records read from _SUNWD references: numbers from the attributes, where the window sits
// and faces, and the points it is tested from under the width limits of the standard.
#include "insolar/core/win_sunlight.h"

#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {
using model_test::CurrentStandard;
using model_test::Drawing;
using model_test::Rules;
// Rotation of a window facing east; rotation 0 faces south.
constexpr double kHalfPi = 1.5707963267948966;

void expect_point(const TADSGePoint3d& p, double x, double y, double z = 0) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// The household expected after truncation is the first 255 characters of kLong300: the 250 wide
// characters and five of the x's.
const std::wstring kLong300 = std::wstring(250, L'户') + std::wstring(50, L'x');
const std::wstring kLong255 = std::wstring(250, L'户') + std::wstring(5, L'x');

TEST(WinSunlightInfo, NumbersFromTheAttributes) {
    CurrentStandard standard;
    Drawing dwg;
    struct Case {
        const char* name;
        std::initializer_list<const wchar_t*> attributes;
        int floor, window;
        const wchar_t* household;
    } cases[] = {
        {"no attributes", {}, 0, 0, L""},
        {"one attribute: the number before the hyphen is both", {L"5-7"}, 5, 5, L""},
        {"floor and window", {L"3-12", L"12"}, 3, 12, L""},
        {"a letter first gives floor 0", {L"A-1", L"2"}, 0, 2, L""},
        {"household from the third", {L"3-12", L"12", L"1202室"}, 3, 12, L"1202室"},
        // Texts are read as into a buffer of 256 characters.
        {"a household of 300 characters keeps 255", {L"3-12", L"12", kLong300.c_str()}, 3, 12, kLong255.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Attributes are read in order: the first gives the floor as the number before the hyphen
        // (also the window number when it is alone, and 0 when a letter leads), the second the
        // window and the third the household. A second constructor argument of 1 also reads the
        // building name from the window's extended data; with 0 the name stays empty.
        TWinSunlightInfo w(dwg.add_window({0, 0, 0}, 0, 1500, 1800, c.attributes), 0);
        EXPECT_EQ(w.FloorNo, c.floor);
        EXPECT_EQ(w.WindowNo, c.window);
        EXPECT_STREQ(w.Household.c_str(), c.household);
    }
    TWinSunlightInfo named(dwg.add_window({0, 0, 0}, 0, 1500, 1800, {L"1-1"}, model_test::insolar_xdata({L"2号楼"})), 1);
    EXPECT_STREQ(named.BuildingName.c_str(), L"2号楼");
    TWinSunlightInfo unread(dwg.add_window({0, 0, 0}, 0, 1500, 1800, {L"1-1"}, model_test::insolar_xdata({L"2号楼"})), 0);
    EXPECT_TRUE(unread.BuildingName.IsEmpty());
    TWinSunlightInfo none;
    EXPECT_EQ(none.Width, 0);
    EXPECT_EQ(none.FloorNo, 0);
}

TEST(WinSunlightInfo, PositionDirectionAndTestPoints) {
    CurrentStandard standard;
    Drawing dwg;
    TWinSunlightInfo mirrored(dwg.add_window({0, 0, 0}, 0, -1500, -1800, {}), 0);
    // Width and height are stored as absolute values, but the centre follows the signed width:
    // half of -1500 along X puts it at -750.
    expect_point(mirrored.Center, -750, 0);
    EXPECT_DOUBLE_EQ(mirrored.Width, 1500);
    EXPECT_DOUBLE_EQ(mirrored.Height, 1800);

    // Facing south (rotation 0): the test point lies SunWinOffset in front, the side points
    // half the width either way along the window.
    TWinSunlightInfo south(dwg.add_window({1000, 2000, 3000}, 0, 1500, 1800, {}), 0);
    // The centre is the insertion point moved half the width along the window: 1000 + 750 = 1750.
    expect_point(south.Center, 1750, 2000, 3000);
    expect_point(south.GetTestPoint(), 1750, 2000 - SunWinOffset, 3000);
    TADSGePoint3d first, second;
    south.GetSidePoints(first, second);
    // Side points lie half the width either side of the centre, at 1000 and 2500, on the same
    // offset line as the test point.
    expect_point(first, 1000, 2000 - SunWinOffset, 3000);
    expect_point(second, 2500, 2000 - SunWinOffset, 3000);

    // Facing east (rotation pi/2): in front is +X.
    TWinSunlightInfo east(dwg.add_window({0, 0, 0}, kHalfPi, 1000, 1800, {}), 0);
    // Rotated by pi/2, the window runs along +Y, so its centre is at y = 500 and the offset is
    // taken along +X.
    expect_point(east.GetTestPoint(), SunWinOffset, 500);
}

TEST(WinSunlightInfo, EffectiveWidthWithinTheLimits) {
    struct Case {
        const char* name;
        int limit;
        double min, max, width, effective;
    } cases[] = {
        {"no limit", 0, 1200, 2400, 900, 900},
        {"narrow counts as the minimum", 1, 1200, 2400, 900, 1200},
        {"wide counts as the maximum", 1, 1200, 2400, 3000, 2400},
        {"within the limits", 1, 1200, 2400, 1500, 1500},
        {"limits the wrong way round: the maximum wins", 1, 2400, 1200, 1800, 1200},
    };
    Drawing dwg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With limit 0 the drawn width counts. With 1 it is clamped to min..max with the maximum
        // applied last, so reversed limits give the maximum: 1800 becomes 1200. The side points
        // lie the effective width apart.
        CurrentStandard standard(Rules{.limit_width = c.limit, .min_width = c.min, .max_width = c.max});
        TWinSunlightInfo w(dwg.add_window({0, 0, 0}, 0, c.width, 1800, {}), 0);
        EXPECT_DOUBLE_EQ(w.GetEffectiveWidth(), c.effective);
        TADSGePoint3d first, second;
        w.GetSidePoints(first, second);
        EXPECT_NEAR(first.Distance(second), c.effective, 1e-9);
    }
}

TEST(WinSunlightInfo, SamplePointsByTheWindowRule) {
    // A window facing east (rotation pi/2) at (100, 200, 3000), 1500 wide (limited to 1200 under
    // the width rule) and 1800 high: its test point is SunWinOffset east of the centre, the ends
    // lie half the effective width north (toward the rotation) and south of it.
    struct Case {
        const char* name;
        int method, limit;
        bool raise;
        std::vector<std::array<double, 3>> points;
    };
    // The centre is at y = 200 + 1500 / 2 = 950; unlimited ends are at 1700 and 200, limited ones
    // at 950 +- 600, and raising moves the points to the window top, 3000 + 1800.
    const double o = SunWinOffset, top = 3000 + 1800;
    const Case cases[] = {
        {"sill midpoint", 0, 0, false, {{100 + o, 950, 3000}}},
        {"sill midpoint raised", 0, 0, true, {{100 + o, 950, top}}},
        {"full window: left then right", 1, 0, false, {{100 + o, 1700, 3000}, {100 + o, 200, 3000}}},
        {"full window raised", 1, 0, true, {{100 + o, 1700, top}, {100 + o, 200, top}}},
        {"full window, width limited", 1, 1, false, {{100 + o, 950 + 600, 3000}, {100 + o, 950 - 600, 3000}}},
    };
    Drawing dwg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentStandard standard(Rules{.win_method = c.method, .limit_width = c.limit, .min_width = 600, .max_width = 1200});
        TWinSunlightInfo w(dwg.add_window({100, 200, 3000}, kHalfPi, 1500, 1800, {}), 0);
        TDPtrList<TADSGePoint3d> out(1);
        out.Append(new TADSGePoint3d(-1, -1, -1));   // appended to, not cleared
        w.GetSamplePoints(out, c.raise);
        // The existing point stays first, and the expected points follow it in order.
        ASSERT_EQ(out.Length(), 1 + static_cast<int>(c.points.size()));
        expect_point(*out[0], -1, -1, -1);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            expect_point(*out[static_cast<int>(i) + 1], c.points[i][0], c.points[i][1], c.points[i][2]);
    }
}

TEST(WinSunlightInfo, MetreDrawingScalesOffsetAndLimits) {
    Drawing dwg;
    // In a metre drawing the offset and the width limits given as 1200 and 2400 are scaled by
    // 0.001: 0.9 wide is below 1.2 and counts as 1.2, and the test point sits 0.45 along X and
    // SunWinOffset * 0.001 south.
    dwg.db().setInsunits(AcDb::kUnitsMeters);
    CurrentStandard standard(Rules{.limit_width = 1, .min_width = 1200, .max_width = 2400});
    TWinSunlightInfo w(dwg.add_window({0, 0, 0}, 0, 0.9, 1.8, {}), 0);
    expect_point(w.GetTestPoint(), 0.45, -SunWinOffset * 0.001);
    EXPECT_NEAR(w.GetEffectiveWidth(), 1.2, 1e-12);
}
}  // namespace

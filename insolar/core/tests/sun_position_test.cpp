// Sun position against worked figures and an independent vector form; facing windows and labels.
#include "insolar/core/sun_position.h"

#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Degrees to radians; CalcSunPosition works in radians, so altitudes and azimuths are divided by
// kDeg before they are compared with figures in degrees.
constexpr double kDeg = kPi / 180.0;

// Installs one standard with the given time basis as the only, current one.
class SunPositionTest : public ::testing::Test {
protected:
    // Removing index 0 until the count is zero empties the list whatever its length; setting
    // CurStdIndex to 0 afterwards makes the standard just added the current one, and its TimeBasis
    // decides how sun_at's hours are read.
    void use_time_basis(int basis) {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet s;
        s.TimeBasis = basis;
        AddSunStd(&s);
        TSunSettings::CurStdIndex = 0;
    }
    void SetUp() override {
        BuildSTermTables();
        use_time_basis(0);
    }
    void TearDown() override {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    }
};

// Holds the three outputs of CalcSunPosition in call order; the tests compare h with the altitude
// and a with the azimuth from south, both in radians, and c with the cotangent of the altitude.
struct Sun { double h, a, c; };
Sun sun_at(double lon, double lat, double dec, double hours) {
    Sun s{};
    CalcSunPosition(lon, lat, dec, hours, &s.h, &s.a, &s.c);
    return s;
}

// The direction toward the sun in (east, north, up) by rotating the equatorial direction;
// azimuth from south, positive west, through atan2 so no quadrant correction is involved.
Sun reference_sun(double lat, double dec, double true_hours) {
    // The hour angle is 15 degrees per hour from noon, so 9.0 hours gives w = -45 degrees and a
    // sun east of the meridian.
    const double w = 15.0 * (true_hours - 12.0) * kDeg, p = lat * kDeg, d = dec * kDeg;
    const double east = -std::cos(d) * std::sin(w);
    const double north = std::cos(p) * std::sin(d) - std::sin(p) * std::cos(d) * std::cos(w);
    const double up = std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(w);
    // A sun due south has east 0 and north negative, giving atan2(0, positive) = 0; a morning sun
    // has east positive, so its azimuth comes out negative, the sign CalcSunPosition uses.
    return {std::asin(up), std::atan2(-east, -north), 0};
}

TEST_F(SunPositionTest, WinterSolsticeAtBeijingLatitudeMatchesWorkedFigures) {
    const Sun noon = sun_at(116.3, 39.95, -23.45, 12.0);
    // At noon the altitude is 90 - |lat - dec|, with dec = -23.45 here: 90 - 63.4 = 26.6 degrees.
    EXPECT_NEAR(noon.h / kDeg, 90.0 - std::fabs(39.95 + 23.45), 1e-9);
    EXPECT_NEAR(noon.h / kDeg, 26.6, 1e-9);
    EXPECT_NEAR(noon.a, 0.0, 1e-12);
    EXPECT_NEAR(noon.c, 1.0 / std::tan(26.6 * kDeg), 1e-9);

    const Sun nine = sun_at(116.3, 39.95, -23.45, 9.0);
    EXPECT_NEAR(nine.h / kDeg, 13.991, 5e-4);
    EXPECT_NEAR(nine.a / kDeg, -41.954, 5e-4);
    // Light runs from the sun to the ground, so with the sun south-east and above the horizon it
    // points west (x < 0), north (y > 0) and down (z < 0), at unit length.
    const TADSGePoint3d l = SunLightVector(nine.h, nine.a);
    EXPECT_NEAR(l.x, -0.64871, 5e-6);
    EXPECT_NEAR(l.y, 0.72162, 5e-6);
    EXPECT_NEAR(l.z, -0.24177, 5e-6);
    EXPECT_NEAR(l.x * l.x + l.y * l.y + l.z * l.z, 1.0, 1e-12);
    // Noon light travels due north.
    const TADSGePoint3d n = SunLightVector(noon.h, noon.a);
    EXPECT_NEAR(n.x, 0.0, 1e-12);
    EXPECT_GT(n.y, 0.0);
}

TEST_F(SunPositionTest, AgreesWithVectorFormAcrossSeasonsLatitudesAndHours) {
    // The cases cover both hemispheres, the solstices and an equinox, mornings, evenings and an
    // early polar-summer hour; at longitude 0 under time basis 0 the hours are taken as given, as
    // reference_sun takes them.
    struct Case { double lat, dec, hours; } cases[] = {
        {39.95, -23.45, 8.0}, {39.95, -23.45, 15.5}, {39.95, 0.0, 6.5}, {39.95, 23.45, 5.5},
        {39.95, 23.45, 18.5}, {20.0, 23.45, 7.0}, {20.0, 23.45, 17.0}, {20.0, 23.45, 11.0},
        {22.5, 20.0, 13.0}, {-33.9, -23.45, 8.0}, {-33.9, 23.45, 14.0}, {60.0, 23.45, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.dec) + " " + std::to_string(c.hours));
        const Sun got = sun_at(0, c.lat, c.dec, c.hours);
        const Sun want = reference_sun(c.lat, c.dec, c.hours);
        EXPECT_NEAR(got.h, want.h, 1e-9);
        EXPECT_NEAR(got.a, want.a, 1e-7);
    }
}

TEST_F(SunPositionTest, SummerMorningAtLowLatitudeSwingsNorthOfEast) {
    const Sun s = sun_at(0, 20.0, 23.45, 7.0);
    // At latitude 20 in midsummer the declination exceeds the latitude, so the morning sun is
    // north of east: its azimuth lies between -180 and -90 degrees.
    EXPECT_LT(s.a, -kPi / 2);
    EXPECT_GT(s.a, -kPi);
    EXPECT_GT(sun_at(0, 20.0, 23.45, 17.0).a, kPi / 2);  // and north of west in the evening
}

TEST_F(SunPositionTest, ClockTimeIsShiftedByLongitudeAndTimeEquation) {
    const double e = GetCurStdDate().GetTimeEquation();
    // Under time basis 0 the hours are used as solar time, so adding the time equation e here
    // reproduces what basis 1 derives from clock time 9.0 at longitude 120.
    const Sun solar = sun_at(0, 39.95, -23.45, 9.0 + e);
    // 0.24556 hours is (120 - 116.31667) / 15; the looser 1e-5 tolerance allows for the rounding
    // of that constant.
    const Sun solar_beijing = sun_at(0, 39.95, -23.45, 9.0 - 0.24556 + e);
    use_time_basis(1);
    const Sun at120 = sun_at(120.0, 39.95, -23.45, 9.0);
    EXPECT_NEAR(at120.h, solar.h, 1e-12);
    EXPECT_NEAR(at120.a, solar.a, 1e-12);
    const Sun beijing = sun_at(116.31666666666666, 39.95, -23.45, 9.0);
    EXPECT_NEAR(beijing.h, solar_beijing.h, 1e-5);
    EXPECT_NEAR(beijing.a, solar_beijing.a, 1e-5);
}

TEST_F(SunPositionTest, ZenithAndPolarExtremesStayFinite) {
    const Sun zenith = sun_at(0, 23.45, 23.45, 12.0);  // sine of altitude rounds to just above 1
    EXPECT_NEAR(zenith.h, kPi / 2, 1e-7);
    // At the zenith the azimuth has no geometric direction, yet it must come out as 0 and not NaN.
    EXPECT_FALSE(std::isnan(zenith.a));
    EXPECT_NEAR(zenith.a, 0.0, 1e-9);
    EXPECT_NEAR(zenith.c, 0.0, 1e-6);
    const Sun nadir = sun_at(0, -23.45, 23.45, 0.0);
    EXPECT_FALSE(std::isnan(nadir.h));
    EXPECT_LT(nadir.h, 0.0);
}

TEST(FacingTimeWindow, BandsByOrientation) {
    // Facing is in radians from east, turning toward north (south -90, north 90), and 270 wraps to
    // south. The window ends move in half-hour steps as the facing turns from south: 15.4 degrees
    // east still ends at 15, while 15.6 already ends at 14.5. Facings past east or west toward
    // north give 0 to 0.
    struct Case { const char* name; double facing_deg; double start, end; } cases[] = {
        {"south", -90, 9, 15},          {"south as 3pi/2", 270, 9, 15},
        {"east", 0, 9, 10.5},           {"west", 180, 13.5, 15},
        {"north", 90, 0, 0},            {"north-east", 45, 0, 0},
        {"91 east of south", 1, 0, 0},  {"15.4 east of south", -90 + 15.4, 9, 15},
        {"15.6 east of south", -90 + 15.6, 9, 14.5}, {"45 east of south", -45, 9, 13.5},
        {"60 east of south", -30, 9, 12.5}, {"75 east of south", -15, 9, 11.5},
        {"20 west of south", -110, 9.5, 15}, {"40 west of south", -130, 10.5, 15},
        {"55 west of south", -145, 11.5, 15}, {"70 west of south", -160, 12.5, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TADSGePoint3d w = GetFacingTimeWindow(c.facing_deg * kDeg);
        EXPECT_DOUBLE_EQ(w.x, c.start);
        EXPECT_DOUBLE_EQ(w.y, c.end);
        EXPECT_EQ(w.z, 0.0);
    }
}

TEST(FacingLabel, TextsWithAndWithoutWindow) {
    // Degrees here run from south toward east (45 is 45 east of south, 300 is 60 west of south),
    // and 359.6 and -0.4 both read as due south; the times match GetFacingTimeWindow for the same
    // facing, e.g. 90 here and facing 0 there both give 9:00 to 10:30. A second field of 0 drops
    // the time line.
    struct Case { double degrees; int with; const wchar_t* text; } cases[] = {
        {45, 1, L"南偏东45度\r\n(9:00～13:30)"}, {300, 1, L"南偏西60度\r\n(11:30～15:00)"},
        {359.6, 0, L"正南"},                      {200, 1, L"北偏西20度\r\n无有效时段"},
        {150, 0, L"北偏东30度"},                  {0, 1, L"正南\r\n(9:00～15:00)"},
        {-0.4, 0, L"正南"},                       {90, 1, L"正东\r\n(9:00～10:30)"},
        {180, 1, L"正北\r\n无有效时段"},          {270, 1, L"正西\r\n(13:30～15:00)"},
        {10, 1, L"南偏东10度\r\n(9:00～15:00)"},  {340, 1, L"南偏西20度\r\n(9:30～15:00)"},
        {100, 1, L"北偏东80度\r\n无有效时段"},    {80, 0, L"南偏东80度"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(std::wstring(FormatFacingLabel(c.degrees, c.with).GetString()), std::wstring(c.text));
    }
}

TEST_F(SunPositionTest, SectorWindowOfASouthFacadeCoversTheWholeWinterDay) {
    // Start and end are minutes (480 to 960) and the step is 10 minutes; a south facade sees the
    // winter sun over the whole span, and the window comes back in hours, 8 to 16.
    const TADSGePoint3d w = GetSunSectorWindow(-kPi / 2, 0, 0, 39.95, -23.45, 480, 960, 10);
    EXPECT_DOUBLE_EQ(w.x, 8.0);
    EXPECT_DOUBLE_EQ(w.y, 16.0);
    EXPECT_EQ(GetSunSectorWindow(-kPi / 2, 0, 0, 39.95, -23.45, 480, 960, 0).y, 0.0);  // no loop
}
}  // namespace

// Sun position, light vector and the facing windows of the orientation rule.
#include "insolar/core/sun_position.h"

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/sun_date.h"
#include "nexcore/ge_curve.h"
#include "nexcore/ge_helpers.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegToRad = 0.017453292519943295;
// Within this of zero, cos h counts as zero, and the azimuth's sine counts as ±1.
constexpr double kAngleTol = 1e-9;

// Rounding errors can push a sine a hair beyond [-1, 1], where asin gives NaN.
double clamped_asin(double s) { return std::asin(std::clamp(s, -1.0, 1.0)); }

// Start and end hour of the east-side bands (by orientation degree a, 0..90).
TADSGePoint3d east_window(int a) {
    // The bands are tested in rising order, so a = 20 fails the first test and gets 9 to 14.5
    // hours; any a above 75 gets the last band.
    if (a <= 15) return {9, 15, 0};
    if (a <= 30) return {9, 14.5, 0};
    if (a <= 45) return {9, 13.5, 0};
    if (a <= 60) return {9, 12.5, 0};
    if (a <= 75) return {9, 11.5, 0};
    return {9, 10.5, 0};
}
// West-side bands by e = 360 - a (0..90).
TADSGePoint3d west_window(int e) {
    // For example, e = 50 passes none of the first three tests and gets 11.5 to 15 hours, so the
    // start hour rises as e grows.
    if (e <= 15) return {9, 15, 0};
    if (e <= 30) return {9.5, 15, 0};
    if (e <= 45) return {10.5, 15, 0};
    if (e <= 60) return {11.5, 15, 0};
    if (e <= 75) return {12.5, 15, 0};
    return {13.5, 15, 0};
}
// These are the label texts of east_window's bands, band for band, so a change to one table needs
// the same change in the other.
const wchar_t* east_text(int a) {
    if (a <= 15) return L"(9:00～15:00)";
    if (a <= 30) return L"(9:00～14:30)";
    if (a <= 45) return L"(9:00～13:30)";
    if (a <= 60) return L"(9:00～12:30)";
    if (a <= 75) return L"(9:00～11:30)";
    return L"(9:00～10:30)";
}
// These are the label texts of west_window's bands, in the same order as that table.
const wchar_t* west_text(int e) {
    if (e <= 15) return L"(9:00～15:00)";
    if (e <= 30) return L"(9:30～15:00)";
    if (e <= 45) return L"(10:30～15:00)";
    if (e <= 60) return L"(11:30～15:00)";
    if (e <= 75) return L"(12:30～15:00)";
    return L"(13:30～15:00)";
}
}  // namespace

// Altitude and azimuth come out in radians for `hours` of the day, and each out pointer may be
// null and is then not written.
void CalcSunPosition(double longitude, double latitude, double declination, double hours,
                     double* altitude, double* azimuth, double* cotAltitude) {
    double t = hours;
    // A nonzero TimeBasis shifts the clock hour by the longitude offset and the date's time
    // equation before the hour angle is taken.
    if (GetCurSunStd()->TimeBasis != 0)
        t -= (120.0 - longitude) / 15.0 - GetCurStdDate().GetTimeEquation();
    // The hour angle is 15° per hour from noon, so hour 15 gives 45°, or about 0.785 rad.
    const double w = 15.0 * (t - 12.0) * kPi / 180.0;
    const double phi = latitude * kDegToRad;
    const double dec = declination * kDegToRad;
    const double h = clamped_asin(std::sin(phi) * std::sin(dec) +
                                  std::cos(phi) * std::cos(dec) * std::cos(w));
    if (altitude) *altitude = h;
    const double ch = std::cos(h);
    // With the sun at the zenith the azimuth has no direction, so azimuth and cotangent are set to
    // 0 and the division by ch is skipped.
    if (std::fabs(ch) < kAngleTol) {
        if (azimuth) *azimuth = 0;
        if (cotAltitude) *cotAltitude = 0;
        return;
    }
    const double s = std::cos(dec) * std::sin(w) / ch;
    double a;
    // Sines within the tolerance of ±1 snap to exactly ±π/2 instead of going through asin.
    if (std::fabs(s - 1) < kAngleTol) a = kHalfPi;
    else if (std::fabs(s + 1) < kAngleTol) a = -kHalfPi;
    else a = clamped_asin(s);
    const double k = (std::sin(h) * std::sin(phi) - std::sin(dec)) / (ch * std::cos(phi));
    // asin only covers -π/2 to π/2, so when k is negative the azimuth is folded to the far side
    // with its sign kept; for example, 0.5 becomes π - 0.5.
    if (k < 0 && std::fabs(a) > kAngleTol) a = (a / std::fabs(a)) * (kPi - std::fabs(a));
    if (azimuth) *azimuth = a;
    if (cotAltitude) *cotAltitude = 1.0 / std::tan(h);
}

TADSGePoint3d SunLightVector(double h, double a) {
    // b turns the azimuth into a plan angle from +x, and z = -sin h points the unit vector down
    // whenever h > 0.
    const double b = kHalfPi - a;
    return {std::cos(h) * std::cos(b), std::cos(h) * std::sin(b), -std::sin(h)};
}

TADSGePoint3d GetFacingTimeWindow(double facingAngle) {
    const double d = NormalizeAngle(facingAngle + kHalfPi) * 180.0 / kPi;
    const int a = static_cast<int>(d + 0.5);
    // The turned angle is rounded to whole degrees, and 91 to 269 get the empty 0..0 window, which
    // GetFacingPeriod reports as false.
    if (a > 90 && a < 270) return {0, 0, 0};
    if (a <= 90) return east_window(a);
    return west_window(360 - a);
}

CString FormatFacingLabel(double degrees, int withWindow) {
    // Rounding goes half away from zero, so 44.5 becomes 45 and -0.5 becomes -1; a value at or
    // below 0, or at or above 360, takes the first label.
    const int a = static_cast<int>(degrees < 0 ? degrees - 0.5 : degrees + 0.5);
    const bool win = withWindow != 0;
    CString text;
    if (a >= 360 || a <= 0) return CString(win ? L"正南\r\n(9:00～15:00)" : L"正南");
    if (a == 90) return CString(win ? L"正东\r\n(9:00～10:30)" : L"正东");
    if (a == 180) return CString(win ? L"正北\r\n无有效时段" : L"正北");
    if (a == 270) return CString(win ? L"正西\r\n(13:30～15:00)" : L"正西");
    if (a > 180) {
        if (a < 270) {
            text.Format(L"北偏西%d度", a - 180);
            if (win) text += L"\r\n无有效时段";
        } else {
            text.Format(L"南偏西%d度", 360 - a);
            if (win) { text += L"\r\n"; text += west_text(360 - a); }
        }
    } else if (a > 90) {
        text.Format(L"北偏东%d度", 180 - a);
        if (win) text += L"\r\n无有效时段";
    } else {
        text.Format(L"南偏东%d度", a);
        if (win) { text += L"\r\n"; text += east_text(a); }
    }
    return text;
}

TADSGePoint3d GetSunSectorWindow(double facingAngle, double minWallAngle, double longitude,
                                 double latitude, double declination, double startMinute,
                                 double endMinute, double stepMinutes) {
    // A step at or below 0 would never end the loop, so the empty window is returned instead.
    if (!(stepMinutes > 0)) return {0, 0, 0};
    // The sector is the facing angle ± (π/2 - minWallAngle), so minWallAngle is read in radians
    // here.
    const double g = kHalfPi - minWallAngle;
    const QVGeSector sector(NormalizeAngle(facingAngle - g), NormalizeAngle(facingAngle + g));
    double start = 0, end = 0;
    bool opened = false, closed = false;
    for (double m = startMinute; m <= endMinute; m += stepMinutes) {
        double a = 0;
        CalcSunPosition(longitude, latitude, declination, m / 60.0, nullptr, &a, nullptr);
        const double r = NormalizeAngle(kPi + kHalfPi - a);
        // The first step whose direction lies in the sector opens the window; from then on, a flag
        // of 0 or 1 closes it at that step, which may be the opening step itself.
        if (!opened && sector.AngleFlag(r) != 0) {
            start = m;
            opened = true;
        }
        if (opened) {
            const int flag = sector.AngleFlag(r);
            if (flag == 0 || flag == 1) {
                end = m;
                closed = true;
                break;
            }
        }
    }
    // If the window opened but never closed, it runs to the end minute; if it never opened, it
    // stays 0..0. Both ends are returned in hours.
    if (opened && !closed) end = endMinute;
    return {start / 60.0, end / 60.0, 0};
}

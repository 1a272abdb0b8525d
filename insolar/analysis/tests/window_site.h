#pragma once
// Shared by the single-window tests: the head of a site drawing made by ezdxf (layers, the
// _SUNWD block with its two attributes, a `units` placeholder for $INSUNITS), the settings lines
// of the window dialogs, and the sun of those settings worked out independently of the engine.
#include <algorithm>
#include <cmath>
#include <string>

namespace insolar_test {

/// Python that opens a drawing in `msp`; "@UNITS@" is replaced by the $INSUNITS code.
inline const char* kWindowSitePrelude = R"(
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = @UNITS@
doc.appids.new("_INSOLAR")
doc.layers.add("SUN_BUILD")
doc.layers.add("SUN_WINDOW")
msp = doc.modelspace()
blk = doc.blocks.new("_SUNWD")
blk.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
blk.add_attdef("FW", (0.5, 0.5))
blk.add_attdef("W", (0.5, -0.5))
)";

/// `code` with every `key` replaced by `value`.
inline std::string replaced(std::string code, const std::string& key, const std::string& value) {
    for (size_t at; (at = code.find(key)) != std::string::npos;) code.replace(at, key.size(), value);
    return code;
}

/// The window dialogs: Beijing (39°54' N) at the winter solstice, 9:00 to 15:00 solar time,
/// step 20 minutes (interval 10).
inline const char* kNational = "@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=10\n@OK\n";
constexpr double kLatitude = 39.9, kDeclination = -23.45;
constexpr int kStep = 20;

struct Sun {
    double alt, az;   // radians; azimuth from south, west positive
};

/// The sun at `minute` of solar time on the day of kNational.
inline Sun sun_at(double minute) {
    const double rad = M_PI / 180, phi = kLatitude * rad, delta = kDeclination * rad;
    const double omega = 15 * (minute / 60 - 12) * rad;
    const double sin_alt = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(omega);
    const double alt = std::asin(sin_alt);
    const double cos_az = (sin_alt * std::sin(phi) - std::sin(delta)) / (std::cos(alt) * std::cos(phi));
    return {alt, std::copysign(std::acos(std::clamp(cos_az, -1.0, 1.0)), omega)};
}

/// The ray toward the sun from a point z high, d north of the north face of a long east-west box
/// of height h, clears the box (sun up and in front of a south facade).
inline bool clears(double minute, double z, double d, double h) {
    const Sun s = sun_at(minute);
    return s.alt > 0 && std::cos(s.az) > 0 && z + d * std::tan(s.alt) / std::cos(s.az) >= h;
}

}  // namespace insolar_test

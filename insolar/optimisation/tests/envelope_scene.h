#pragma once
// The small scenes of the envelope search's tests: a current standard, a scripted session with a
// working drawing, outlines, windows and a search made over them.
#include "insolar/optimisation/shaper.h"

#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/entity_base.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace envelope_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFloor = 3000;

/// One standard as the only, current one: test point only, minimum-angle rule at 0°, every period
/// counted in full; `longest` picks the longest-continuous measure.
class Standard {
public:
    explicit Standard(bool longest = false) {
        clear();
        TSunStdSet s;
        s.EffectiveRule = 1;
        s.MinWallAngle = 0;
        s.WinMethod = 0;
        s.TimeBasis = 0;
        s.LimitWidth = 0;
        s.LongestMinMinutes = 0;
        s.OtherMinMinutes = 0;
        s.AccumRule = 0;
        s.AccumAtLeast = 0;
        s.StatMethod = longest ? 1 : 0;
        AddSunStd(&s);
        TSunSettings::CurStdIndex = 0;
    }
    ~Standard() { clear(); }

private:
    static void clear() {
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    }
};

/// A working drawing (millimetres unless told) and a script reader over `script` whose output the
/// test reads.
struct Session {
    explicit Session(const std::string& script = "", AcDb::UnitsValue units = AcDb::kUnitsMillimeters)
        : in(script), reader(in, /*terminal=*/false, "shaper.scr", &out), scope(reader) {
        VskSubExport::RegisterEntityClasses();
        db.setInsunits(units);
        acdbHostApplicationServices()->setWorkingDatabase(&db);
    }
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    /// Applies a driver line (`@ID`, `@ID=value`) to `dialog`, as a script line would.
    static void apply(CWnd& dialog, const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        auto r = ui::apply_line(dialog, line);
        ASSERT_TRUE(r) << text << ": " << r.error().message;
    }
    AcDbDatabase db;
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
};

/// What the kernel printed on the command line while a test collected it.
inline std::wstring& captured() {
    static std::wstring text;
    return text;
}

inline std::string platform_narrow(const std::wstring& w) { return platform::win::narrow(w.c_str()); }

inline QVGePoly2D rectangle(double x0, double y0, double x1, double y1) {
    const TADSGePoint3d corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    QVGePoly2D p(1);
    p.Make(corners, 4, 1);
    return p;
}

inline QVGePoly2D disc(double cx, double cy, double r) {
    QVGePoly2D p(1);
    p.AppendNode(TADSGePoint3d(cx + r, cy, 0), kPi);
    p.AppendNode(TADSGePoint3d(cx - r, cy, 0), kPi);
    return p;
}

inline TSunBuilding* block(const QVGePoly2D& outline, double elevation, double height) {
    auto* b = new TSunBuilding;
    b->Outline = outline;
    b->Elevation = elevation;
    b->Height = height;
    b->UpdateExtents();
    return b;
}

/// A window facing south at (x, y), its centre `z` up.
inline TWinSunlightInfo* south_window(double x, double y, double z) {
    auto* w = new TWinSunlightInfo;
    w->Center = TADSGePoint3d(x, y, z);
    w->Rotation = 0;
    w->Width = 1500;
    w->Height = 1500;
    return w;
}

/// The winter solstice at latitude 39.95, 9:00 to 15:00 by `step` minutes.
inline TSunAnaParam solstice(int step = 10) {
    TSunAnaParam p;
    p.Declination = -23.44;
    p.StartMinute = 540;
    p.EndMinute = 900;
    p.Step = step;
    return p;
}

/// The small scene: two proposed outlines south of a row of south-facing windows, the second
/// taller and on a raised base, an existing block to the south-west, and one window far to the
/// east that no unit can reach. Lengths in millimetres times `f` (0.001: a metre drawing).
struct Scene {
    static constexpr double kFarX = 400000;
    explicit Scene(double grid = 5000, int budget = 1000000, std::uint32_t seed = TGAPopulation::kDefaultSeed,
                   double f = 1)
        : session("", f == 1 ? AcDb::kUnitsMillimeters : AcDb::kUnitsMeters) {
        s.m_param = solstice();
        s.m_floorHeight = kFloor * f;
        s.m_budget = budget;
        s.m_defaultMinutes = 120;
        s.SetSeed(seed);
        s.SetMaxNum(30);
        s.SetMutationRatio(100);
        for (double x : {5000.0, 15000.0, 30000.0}) {
            s.m_windows.AddTail(south_window(x * f, 30000 * f, 1500 * f));
            s.m_windows.AddTail(south_window(x * f, 30000 * f, 7500 * f));
        }
        s.m_windows.AddTail(south_window(kFarX * f, 30000 * f, 1500 * f));
        existing.Buildings.Append(block(rectangle(-30000 * f, -5000 * f, -20000 * f, 5000 * f), 0, 24000 * f));
        existing.CalcExtents();
        s.CalcExistingShade(existing);
        outlines.Append(block(rectangle(0, 0, 20000 * f, 10000 * f), 0, 30000 * f));
        outlines.Append(block(rectangle(25000 * f, -5000 * f, 40000 * f, 10000 * f), 1000 * f, 45000 * f));
        s.m_siteArea = 60000.0 * 30000.0 * f * f;
        ok = s.InitUnits(outlines, grid * f);
    }
    Session session;
    Standard standard;
    TShaper s;
    TSunBuildingEx existing{true};
    TDPtrList<TSunBuilding> outlines;
    bool ok = false;
};

}  // namespace envelope_test

// A reproducible district: blocks 30-45 m by 12-20 m, 15-100 m high, 60 m apart with a few
// metres of jitter, windows spread over the floors of the south, east, north and west facades.
#include "insolar_district.h"

#include "insolar/core/sun_model.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <numbers>
#include <random>
#include <utility>

namespace bench {
namespace {
// Generates the district and sets up the shared settings of the district benchmarks. make_district
// places blocks row by row on a square grid from a generator seeded by spec.seed, so one seed
// gives the same district, and appends each block's windows after it. The standard helpers empty
// the global standard list before adding one and select it, and district_period takes its
// declination through declination_of, which builds the solar-term tables first.
constexpr double kPitch = 60000;        // mm between block origins
// Upper bound of the random offset added to each origin's x and y, so neighbouring origins stay at
// least 54 m apart.
constexpr double kJitter = 6000;
constexpr double kFloorHeight = 3000;
constexpr double kSillHeight = 900;
}  // namespace

void make_district(const DistrictSpec& spec, TSunBuildingEx& model) {
    std::mt19937 rng(spec.seed);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    // Blocks fill rows of `side` columns: 64 buildings give side 8, so building 10 (i = 9) sits in
    // column 1, row 1, at x0 = 60,000 plus jitter.
    const int side = static_cast<int>(std::ceil(std::sqrt(spec.buildings)));
    const double pi = std::numbers::pi;
    for (int i = 0; i < spec.buildings; ++i) {
        const double x0 = (i % side) * kPitch + uni(0, kJitter), y0 = (i / side) * kPitch + uni(0, kJitter);
        const double w = uni(30000, 45000), d = uni(12000, 20000);
        auto* b = new TSunBuilding;
        b->Outline = QVGePoly2D(1);
        for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + d}, {x0, y0 + d}})
            b->Outline.AppendNode(TADSGePoint3d(x, y, 0), 0);
        b->Height = uni(15000, 100000);
        wchar_t name[16];
        swprintf(name, 16, L"%d#", i + 1);
        b->Name = name;
        b->UpdateExtents();
        model.Buildings.Append(b);

        // A 15,000 mm block gives 5 - 1 = 4 floors; the max keeps at least 1, so the modulo below
        // never divides by zero.
        const int floors = std::max(1, static_cast<int>(b->Height / kFloorHeight) - 1);
        for (int j = 0; j < spec.windows_per_building; ++j) {
            const int facade = j % 4;
            const double along = uni(0.1, 0.9);
            // Each group of four windows moves 7 floors up, wrapping at the floor count: with 4
            // floors, j = 4 gives (1 * 7) % 4 = 3, so z = 9000 + 900 = 9900.
            const double z = ((j / 4) * 7 % floors) * kFloorHeight + kSillHeight;
            auto* win = new TWinSunlightInfo;
            switch (facade) {
            // Facade 0 lies on the y0 edge with rotation 0; each next facade turns a quarter, on
            // the x0 + w, y0 + d and x0 edges.
            case 0: win->Center = TADSGePoint3d(x0 + w * along, y0, z), win->Rotation = 0; break;
            case 1: win->Center = TADSGePoint3d(x0 + w, y0 + d * along, z), win->Rotation = pi / 2; break;
            case 2: win->Center = TADSGePoint3d(x0 + w * along, y0 + d, z), win->Rotation = pi; break;
            default: win->Center = TADSGePoint3d(x0, y0 + d * along, z), win->Rotation = -pi / 2; break;
            }
            win->Width = 1500;
            win->Height = 1800;
            // z = 9900 gives 9900 / 3000 = 3, so floor 4.
            win->FloorNo = static_cast<int>(z / kFloorHeight) + 1;
            win->WindowNo = j + 1;
            win->BuildingName = name;
            model.Windows.Append(win);
        }
    }
    model.CalcExtents();
}

void use_standard(const TSunStdSet& rules) {
    while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    AddSunStd(&rules);
    TSunSettings::CurStdIndex = 0;
}

void use_district_standard() {
    TSunStdSet rules;
    rules.EffectiveRule = 1;
    rules.MinWallAngle = 0;
    rules.WinMethod = 0;
    rules.TimeBasis = 0;
    use_standard(rules);
    g_bRayBoxTest = 1;
}

double declination_of(const wchar_t* term) {
    BuildSTermTables();
    for (POSITION pos = g_STermTable.GetHeadPosition(); pos;) {
        const CSTerm* t = g_STermTable.GetNext(pos);
        if (t->Name == term) return t->Declination.GetValue();
    }
    // Reached only when no table entry's name matched `term`.
    std::fprintf(stderr, "no solar term %ls\n", term);
    std::exit(2);
}

bool parse_district_args(int argc, char** argv, bool threads, DistrictArgs& out) {
    // Options are read as flag and value pairs; a flag without a value or an unknown flag prints
    // the usage.
    for (int i = 1; i < argc; i += 2) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value && !std::strcmp(argv[i], "--buildings")) out.spec.buildings = std::atoi(value);
        else if (value && !std::strcmp(argv[i], "--windows")) out.spec.windows_per_building = std::atoi(value);
        else if (value && !std::strcmp(argv[i], "--repeat")) out.repeat = std::atoi(value);
        else if (value && threads && !std::strcmp(argv[i], "--threads")) out.threads = std::atoi(value);
        else {
            std::fprintf(stderr, "usage: %s [--buildings N] [--windows M]%s [--repeat R]\n", argv[0],
                         threads ? " [--threads T]" : "");
            return false;
        }
    }
    // Checked after all options, so it covers the defaults too; threads is not checked here.
    if (out.spec.buildings < 1 || out.spec.windows_per_building < 1 || out.repeat < 1) {
        std::fprintf(stderr, "buildings, windows and repeat must be at least 1\n");
        return false;
    }
    return true;
}

TSunAnaParam district_period() {
    TSunAnaParam p;
    p.Latitude = 39.9;
    p.Declination = declination_of(L"大寒");
    p.StartMinute = 480;
    p.EndMinute = 960;
    p.Step = 1;
    return p;
}

void use_solar_time_standard() {
    TSunStdSet rules;
    rules.TimeBasis = 0;
    use_standard(rules);
}

}  // namespace bench

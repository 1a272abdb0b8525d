#pragma once
// The engine benchmark's scenario: a district of prism buildings on a jittered grid with windows
// on all four facades, filled into an analysis model.
class TSunBuildingEx;
class TSunStdSet;
struct TSunAnaParam;

namespace bench {

struct DistrictSpec {
    int buildings = 64;
    int windows_per_building = 16;
    unsigned seed = 1;
};

/// Fills `model` (empty, owning) with the district in millimetres and computes its extents.
void make_district(const DistrictSpec& spec, TSunBuildingEx& model);

/// Makes a copy of `rules` the only and current standard.
void use_standard(const TSunStdSet& rules);

/// Makes the district runs' standard the only and current one (minimum-angle rule at 0°, test
/// point, true solar time) and turns the ray box test on.
void use_district_standard();

/// The command line of the district benchmarks: --buildings N, --windows M (per building),
/// --repeat R and, with `threads`, --threads T.
struct DistrictArgs {
    DistrictSpec spec;
    int threads = 0;
    int repeat = 3;
};
/// False, with the usage or the fault printed, for an unknown option or a count below 1.
bool parse_district_args(int argc, char** argv, bool threads, DistrictArgs& out);

/// The district runs' period: 大寒 at latitude 39.9, 8:00 to 16:00 at a one-minute step.
TSunAnaParam district_period();

/// The solar declination of solar term `term` from the common-year table; exits 2 when there is
/// no such term.
double declination_of(const wchar_t* term);

/// Makes a standard of default rules in true solar time the only, current one (the sun vectors
/// read it).
void use_solar_time_standard();

}  // namespace bench

#pragma once
// The engine benchmark's scenario: a district of prism buildings on a jittered grid with windows
// on all four facades, filled into an analysis model.
class TSunBuildingEx;

namespace bench {

struct DistrictSpec {
    int buildings = 64;
    int windows_per_building = 16;
    unsigned seed = 1;
};

/// Fills `model` (empty, owning) with the district in millimetres and computes its extents.
void make_district(const DistrictSpec& spec, TSunBuildingEx& model);

/// Makes a standard of default rules in true solar time the only, current one (the sun vectors
/// read it).
void use_solar_time_standard();

}  // namespace bench

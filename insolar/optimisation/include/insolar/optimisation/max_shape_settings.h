#pragma once
// The settings of the envelope search commands: kept in the plug-in for as long as it stays
// loaded, never read from or written to the registry or a file. Lengths are millimetres; the
// dialogs and prompts show them in drawing units.

namespace insolar::optimisation {

struct MaxShapeSettings {
    double max_height_mm = 100000;   ///< maximum height of the proposed buildings
    double base_elevation_mm = 0;    ///< their base elevation
    int min_sun_minutes = 60;        ///< required sunlight of windows in no group
    int max_scale = 200;             ///< the population's maximum size
    double grid_size_mm = 5000;      ///< side of the square units
    double floor_height_mm = 3000;
    double max_ratio = 2.5;          ///< floor-area ratio limits
    double min_ratio = 0;
    int limit_ratio = 0;             ///< flag: keep the floor-area ratio between the limits
    int save_every_result = 0;       ///< flag: save a copy of the drawing after every pass
    int no_worsening = 0;            ///< flag: windows that already fail may not get worse
    int advanced_open = 0;           ///< flag: the advanced group was left open
};

/// The process-wide settings (initial values at load).
MaxShapeSettings& max_shape_settings();

/// Millimetres to drawing units: 0.001 in a metre drawing, else 1.
double drawing_unit_factor();

}  // namespace insolar::optimisation

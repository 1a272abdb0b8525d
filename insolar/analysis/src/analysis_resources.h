#pragma once
// The dialog templates of the analysis commands, in one resource table of their own.
#include "platform/mfc/win_types.h"

namespace ui { class ResourceModule; }

namespace insolar::analysis {

namespace control_ids {
// The window panel (templates 1054 and 1026).
enum : int {
    kWindowNoEdit = 1179, kWindowNoSpin = 1178, kFloorNoEdit = 1185, kFloorNoSpin = 1186,
    kSillEdit = 1227, kRepeatEdit = 1226, kRepeatSpin = 1187,
    kFloorHeightCombo = 1184, kHeightCombo = 1180, kWidthCombo = 1037,
};
// The fast window panel (template 1488): the window panel's fields and two distances.
enum : int { kWallEndEdit = 1047, kWindowGapEdit = 1048 };
// The point panel (template 1495): the window panel's floor, number, count, floor height and
// elevation fields (1185, 1179, 1226, 1184, 1227 with their spins) and the spacing.
enum : int { kPointSpacingEdit = 1276 };
// The building table options (template 1494).
enum : int { kPlannedInSite = 1361, kSubjectsOutside = 1363, kObjectsOutside = 1362, kBaseElevation = 1364 };
}  // namespace control_ids

/// The table, made on first use and alive while the plug-in is loaded, so that the framework finds
/// its templates whichever module is current.
ui::ResourceModule& analysis_resources();

}  // namespace insolar::analysis

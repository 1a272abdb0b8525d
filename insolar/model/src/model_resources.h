#pragma once
// The dialog templates of the building-model commands, in one resource table of their own.
#include "platform/mfc/win_types.h"

struct NMHDR;

namespace ui { class ResourceModule; }

namespace insolar::model {

namespace control_ids {
// The label options of the top elevations (template 1142): the radio group in its index order.
enum : int { kTopElevationRadio = 1268, kHeightRadio = 1270, kBaseElevationRadio = 1269 };
// The balcony panel (template 5117).
enum : int {
    kRailHeightEdit = 5026, kProjectionEdit = 5235, kElevationEdit = 1227, kFloorHeightCombo = 1184,
    kFloorsEdit = 1048, kFloorsSpin = 1341,
};
}  // namespace control_ids

/// The table, made on first use and alive while the plug-in is loaded, so that the framework finds
/// its templates whichever module is current.
ui::ResourceModule& model_resources();

/// Answers a tooltip request (wide or narrow) of a toolbar button with the string of this table
/// whose number is the button's id, cut to the notification's 80-character buffer (79 and the
/// terminator; the narrow form in the ANSI code page, never cut inside a character). FALSE for a
/// tool named by its window, for id 0 and for a number without a string.
BOOL tooltip_from_resources(NMHDR* hdr, LRESULT* result);

}  // namespace insolar::model

#pragma once
// Mode toolbars of the panels: their check-group buttons, and tooltips answered from the string
// table of the module that owns the toolbar.
#include "platform/mfc/win_types.h"

struct NMHDR;
class CToolBarCtrl;

namespace ui { class ResourceModule; }

namespace insolar::shell {

/// Answers a tooltip request (wide or narrow) of a toolbar button with the string of `module`
/// whose number is the button's id, cut to the notification's 80-character buffer (79 and the
/// terminator; the narrow form in the ANSI code page, never cut inside a character). FALSE for a
/// tool named by its window, for id 0 and for a number without a string.
BOOL tooltip_from_module(ui::ResourceModule& module, NMHDR* hdr, LRESULT* result);

/// Adds one enabled check-group button per command id in `ids`, their images the `count` images of
/// bitmap `bitmap_id` in order.
void add_check_group_buttons(CToolBarCtrl& bar, UINT bitmap_id, const UINT* ids, int count);

}  // namespace insolar::shell

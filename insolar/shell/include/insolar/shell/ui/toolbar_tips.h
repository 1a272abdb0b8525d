#pragma once
// Tooltips of toolbar buttons, answered from the string table of the module that owns the toolbar.
#include "platform/mfc/win_types.h"

struct NMHDR;

namespace ui { class ResourceModule; }

namespace insolar::shell {

/// Answers a tooltip request (wide or narrow) of a toolbar button with the string of `module`
/// whose number is the button's id, cut to the notification's 80-character buffer (79 and the
/// terminator; the narrow form in the ANSI code page, never cut inside a character). FALSE for a
/// tool named by its window, for id 0 and for a number without a string.
BOOL tooltip_from_module(ui::ResourceModule& module, NMHDR* hdr, LRESULT* result);

}  // namespace insolar::shell

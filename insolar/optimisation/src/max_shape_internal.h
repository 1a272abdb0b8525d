#pragma once
// The resource table of the envelope search settings dialog.
#include "platform/mfc/ui/resources.h"

namespace insolar::optimisation {

/// The table holding template 1140, made on first use; it lives for the rest of the process so
/// that the framework finds the template whichever module is current.
ui::ResourceModule& max_shape_dialog_resources();

}  // namespace insolar::optimisation

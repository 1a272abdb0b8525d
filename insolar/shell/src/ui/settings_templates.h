#pragma once
// The resource table of the settings and analysis parameter dialogs.
#include "platform/mfc/ui/resources.h"

namespace insolar::shell {

/// The templates of the colour table, regional range, precision, analysis parameter and table
/// dialogs, made on first use. Live for the rest of the process, so the framework finds them
/// whichever module is current.
ui::ResourceModule& settings_dialog_resources();

}  // namespace insolar::shell

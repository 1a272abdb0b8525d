#pragma once
// The resource table of the settings and analysis parameter dialogs.
#include "platform/mfc/ui/resources.h"

namespace insolar::shell {

/// The templates of the colour table, regional range, precision, analysis parameter and table
/// dialogs, made on first use. Live for the rest of the process, so the framework finds them
/// whichever module is current.
ui::ResourceModule& settings_dialog_resources();

/// `template_id`, after making sure the table above exists: for the base-class argument of the
/// dialogs' constructors.
inline UINT with_settings_templates(UINT template_id) {
    settings_dialog_resources();
    return template_id;
}

}  // namespace insolar::shell

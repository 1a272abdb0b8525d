// The shell's resource table. Each dialog family adds its own templates in its own function, so that
// the table grows by one line per family.
#include "insolar/shell/ui/ui_resources.h"

#include "platform/mfc/ui/resources.h"

namespace insolar::shell {

ui::ResourceModule& shell_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar");
        add_place_templates(*m);
        add_drag_list_resources(*m);
        add_option_templates(*m);
        add_std_manager_templates(*m);
        add_sun_setup_templates(*m);
        return m;
    }();
    return *module;
}

}  // namespace insolar::shell

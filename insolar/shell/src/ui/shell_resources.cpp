// The shell's resource module: every dialog family adds its templates once.
#include "insolar/shell/ui/shell_resources.h"

#include "templates_internal.h"

namespace insolar::shell {

ui::ResourceModule& shell_ui_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("insolar");
        templates::add_option_templates(*m);
        templates::add_std_manager_templates(*m);
        templates::add_sun_setup_templates(*m);
        return m;
    }();
    return *module;
}

}  // namespace insolar::shell

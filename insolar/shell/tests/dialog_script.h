#pragma once
// Runs one modal dialog of this process on the lines of a script and collects what the driver
// printed, for the tests of the settings, analysis and table dialogs.
#include <sstream>
#include <string>

#include "insolar/shell/ui/ui_resources.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/script_reader.h"

namespace dialog_test {

struct Outcome {
    INT_PTR code;
    std::string out;
};

/// The dialog's end code and the driver's listing; the settings dialog's own templates are made
/// available first.
inline Outcome run(CDialog& d, const std::string& script) {
    insolar::shell::shell_resources();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
    ui::ReaderScope scope(reader);
    const INT_PTR code = d.DoModal();
    return Outcome{code, out.str()};
}

}  // namespace dialog_test

// The building table options: shown from and kept in the plug-in-wide values, on OK only.
#include "insolar/analysis/building_table_dlg.h"

#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Runs the dialog modally on `script` and returns DoModal's result as an int; when `printed` is
// given, it also receives everything the reader wrote out.
int run(const std::string& script, std::string* printed = nullptr) {
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "table.scr", &out);
    ui::ReaderScope scope(reader);
    CBuildingTableDlg dlg;
    int rc = static_cast<int>(dlg.DoModal());
    if (printed) *printed = out.str();
    return rc;
}

TEST(BuildingTableDlg, KeepsItsOptionsOnOkOnly) {
    struct Case { const char* name; const char* script; int rc; int planned, subjects, objects, base; };
    // The cases run in order and share the static option values, so each case starts from the
    // state the one before it left: "cancel keeps them" expects the values set by "two turned
    // off".
    const Case cases[] = {
        {"all on at first", "@OK\n", IDOK, 1, 1, 1, 1},
        {"two turned off", "@统计基地外参与叠加分析的主体建筑\n@1364\n@OK\n", IDOK, 1, 0, 1, 0},
        {"cancel keeps them", "@1361\n@CANCEL\n", IDCANCEL, 1, 0, 1, 0},
        {"shown as kept", "@1363\n\n", IDOK, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        EXPECT_EQ(run(c.script, &printed), c.rc) << printed;
        EXPECT_EQ(CBuildingTableDlg::s_nPlannedInSite, c.planned);
        EXPECT_EQ(CBuildingTableDlg::s_nSubjectsOutside, c.subjects);
        EXPECT_EQ(CBuildingTableDlg::s_nObjectsOutside, c.objects);
        EXPECT_EQ(CBuildingTableDlg::s_nBaseElevation, c.base);
        // Every run, whether OK or cancel, must print this text.
        EXPECT_NE(printed.find("建筑统计列表"), std::string::npos) << printed;
    }
}

}  // namespace

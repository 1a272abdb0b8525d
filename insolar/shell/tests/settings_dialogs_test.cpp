// The dialogs of the settings commands driven by scripts: the colour legend grid, the regional
// range values and the precision dialog with its unit switch.
#include "insolar/shell/ui/settings_dialogs.h"

#include <gtest/gtest.h>

#include "dialog_script.h"

#include <memory>
#include <sstream>

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

namespace {

using dialog_test::Outcome;
using dialog_test::run;

class SettingsDialogsTest : public ::testing::Test {
protected:
    // There are two standards: 甲 at index 0, which is current, and 乙 at index 1, so a test can
    // switch standard inside the dialog. A fresh drawing becomes the working database so the
    // precision dialog's unit switch has a drawing to change.
    void SetUp() override {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.Name = L"甲";
        AddSunStd(&standard);   // the default legend: i hours give colour i + 1, i = 0..7
        standard.Name = L"乙";
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        VskSubExport::RegisterClassId();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    // Returns the colour table of the standard at index as (hours, colour) pairs in stored order,
    // so the comparisons also check the sorting.
    static std::vector<std::pair<double, int>> legend(int index) {
        std::vector<std::pair<double, int>> rows;
        const auto& table = GetSunStd(index)->ColorTable;
        for (int i = 0; i < table.GetLength(); ++i) rows.emplace_back(table.GetAt(i).Hours, table.GetAt(i).Color);
        return rows;
    }
    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(SettingsDialogsTest, ColourLegendEditsAreStoredSortedAndExact) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::pair<double, int>> expected;
    };
    const std::vector<std::pair<double, int>> defaults = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}};
    // Scripts address grid 1059 as cell=row,column,value, where column 0 holds hours and column 1
    // holds colour. Typing 12.5 over row 0's threshold moves that row, colour 1, to the end.
    // Setting row 1's threshold to 0 collides with row 0: the earlier row, colour 1, is kept and
    // colour 2 is dropped, leaving seven rows. An empty line confirms, and @CANCEL leaves the
    // defaults.
    const Case cases[] = {
        {"unchanged", "\n", defaults},
        {"12.5 survives as typed and sorts last", "@1059:cell=0,0,12.5\n\n",
         {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {12.5, 1}}},
        {"a repeated threshold keeps its first row", "@1059:cell=1,0,0\n\n",
         {{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}},
        {"a colour typed into the grid", "@1059:cell=2,1,30\n\n",
         {{0, 1}, {1, 2}, {2, 30}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}},
        {"Cancel discards the grid", "@1059:cell=2,1,30\n@CANCEL\n", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the default legend, not from what the previous case stored.
        GetSunStd(0)->ColorTable = TColorTable();
        CDlgColorTable d;
        Outcome r = run(d, c.script);
        EXPECT_EQ(legend(0), c.expected) << r.out;
    }
    // A threshold of 12.5 shows as 12.5 the next time.
    GetSunStd(0)->ColorTable.InsertSorted(TColorMap{12.5, 9}, /*allow_equal=*/false);
    CDlgColorTable again;
    Outcome r = run(again, "\n");
    EXPECT_NE(r.out.find("12.5"), std::string::npos) << r.out;
}

TEST_F(SettingsDialogsTest, ColourCellButtonTurnsByLayerIntoTheLayerColour) {
    CDlgColorTable d;
    // The line after the button press hands 256 to what the button opens. The stored colour is
    // expected to be layer 0's colour, 7, not 256.
    Outcome r = run(d, "@1059:button=3,1\n256\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(legend(0)[3].second, 7) << "layer 0 is white (7)\n" << r.out;
}

TEST_F(SettingsDialogsTest, ChangingTheStandardStoresTheGridIntoTheOneShownBefore) {
    CDlgColorTable d;
    // 99 goes into row 0's colour under 甲, then combo 1244 switches to 乙, whose grid gets 55. The
    // first value must be stored into 甲 at the switch, and the standard shown at OK becomes the
    // current one.
    Outcome r = run(d, "@1059:cell=0,1,99\n@1244=乙\n@1059:cell=0,1,55\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(legend(0)[0].second, 99);
    EXPECT_EQ(legend(1)[0].second, 55);
    EXPECT_EQ(TSunSettings::CurStdIndex, 1);
}

TEST_F(SettingsDialogsTest, RegionalRangesShowMetresAndStoreMillimetresOnlyOnOk) {
    // Ranges are stored in millimetres and shown in metres: 30000 shows as 30, 50000 as 50, and
    // typing 40 stores 40000.
    SunNJKtWEMinScope = 30000;
    SunNJKtWEMaxScope = 50000;
    SunNJKtWERatio = 0.5;
    SunNJZtWEMinScope = 30000;
    {
        CNJSetDlg d;
        // The non-number in 1053 stops both the empty line and @OK from closing the dialog, so
        // only @CANCEL ends it.
        Outcome r = run(d, "@1050=40\n@1052=0.75\n@1053=abc\n\n@OK\n@CANCEL\n");
        EXPECT_EQ(r.code, IDCANCEL) << r.out;
        EXPECT_NE(r.out.find("50"), std::string::npos) << r.out;
        EXPECT_DOUBLE_EQ(SunNJKtWEMinScope, 30000) << "a refused number writes nothing";
    }
    CNJSetDlg d;
    Outcome r = run(d, "@1050=40\n@1052=0.75\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_DOUBLE_EQ(SunNJKtWEMinScope, 40000);
    EXPECT_DOUBLE_EQ(SunNJKtWEMaxScope, 50000);
    EXPECT_DOUBLE_EQ(SunNJKtWERatio, 0.75);
    EXPECT_DOUBLE_EQ(SunNJZtWEMinScope, 30000);
}

TEST_F(SettingsDialogsTest, PrecisionDialogKeepsMillimetresWhenTheDrawingTurnsToMetres) {
    SunDistPrec = 0.05;
    SunAngPrec = 0.00001;
    SunDivPrec = 50;
    SunWinOffset = 5;
    TSunConfig::Flags = TSunConfig::kPrecisionUnlocked;
    {
        CPreciSetDlg d(nullptr, 0);
        // Choosing metres in 1245 divides the dialog's own distance and division values by 1000,
        // turning 0.05 into 0.00005 and 50 into 0.05, while the angle keeps its value. The globals
        // stay in millimetres after OK.
        Outcome r = run(d, "@1245=米（M）\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_DOUBLE_EQ(d.DistPrec, 0.00005);
        EXPECT_DOUBLE_EQ(d.DivPrec, 0.05);
        EXPECT_DOUBLE_EQ(d.AngPrec, 0.00001);
    }
    EXPECT_NE(DocGetCurMeterUnitDraw(), 0);
    EXPECT_NEAR(SunDistPrec, 0.05, 1e-12);
    EXPECT_NEAR(SunDivPrec, 50, 1e-9);
    EXPECT_NEAR(SunWinOffset, 5, 1e-9);
    EXPECT_DOUBLE_EQ(SunAngPrec, 0.00001);

    // Out of range: the message, the dialog stays open, nothing is stored.
    CPreciSetDlg zero(nullptr, 0);
    // The value 0 in 1216 is refused both on the empty line and on @OK, so the dialog ends only on
    // @CANCEL.
    Outcome r = run(zero, "@1216=0\n\n@OK\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_NEAR(SunDistPrec, 0.05, 1e-12);
}

TEST_F(SettingsDialogsTest, PrecisionLockDisablesTheTolerancesOnly) {
    // Without kPrecisionUnlocked, edit 1216 is disabled and the script line typing into it fails,
    // so the dialog does not end with IDOK. The unit combo still accepts metres.
    TSunConfig::Flags = 0;
    CPreciSetDlg d(nullptr, 0);
    Outcome r = run(d, "@1216=1\n");
    EXPECT_NE(r.code, IDOK) << "a disabled edit refuses input\n" << r.out;
    CPreciSetDlg unit(nullptr, 0);
    r = run(unit, "@1245=米（M）\n\n");
    EXPECT_EQ(r.code, IDOK) << r.out;
}

}  // namespace

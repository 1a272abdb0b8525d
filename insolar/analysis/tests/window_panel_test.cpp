// The window panel driven as a user would: lines applied to its controls, values read back.
#include "insolar/analysis/window_insert.h"

#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

/// A scripted session with a fresh drawing (millimetres unless `insunits` says metres: 6).
struct Session {
    // Defaults to millimetres (4). The settings singleton is reset and the fresh database becomes
    // the working one, so no test sees values left by an earlier one.
    explicit Session(const std::string& script = "", int insunits = 4)
        : in(script), reader(in, /*terminal=*/false, "panel.scr", &out), scope(reader), db(std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterClassId();
        db->setInsunits(static_cast<AcDb::UnitsValue>(insunits));
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        TWinInsertSettings::Get() = TWinInsertSettings();
    }
    // Closes any panel still open before clearing the working database, which points at `db` and
    // is about to be destroyed.
    ~Session() {
        CDlgInsWin::CloseOpen();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    // A failing line stops only `apply` (ASSERT returns from the void helper), and the message
    // names the line's error; the calling test then carries on.
    void apply(const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        auto r = ui::apply_line(*CDlgInsWin::s_pOpen, line);
        ASSERT_TRUE(r) << r.error().message;
    }
    // Declaration order is construction order: `reader` reads `in` and writes `out`, and `scope`
    // wraps `reader`, so these three must stay above it.
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    std::unique_ptr<AcDbDatabase> db;
};

TEST(WindowPanel, ChangingTheFloorMovesTheSillByWholeFloors) {
    Session s;
    ASSERT_TRUE(CDlgInsWin::Open(CDlgInsWin::kSequenceTemplate, nullptr));
    s.apply("@层号=3");
    TWinInsertValues v;
    ASSERT_TRUE(CDlgInsWin::s_pOpen->GetWinParams(v));
    EXPECT_EQ(v.floor_no, 3);
    // Floor 1 to 3 moves the sill two floors of the default 3000: 1500 + 6000 = 7500.
    EXPECT_DOUBLE_EQ(v.sill, 1500 + 2 * 3000);
    // Down again with another floor height.
    s.apply("@层高=2900");
    // Down one floor at the new height: 7500 − 2900 = 4600.
    s.apply("@1185=2");
    ASSERT_TRUE(CDlgInsWin::s_pOpen->GetWinParams(v));
    EXPECT_DOUBLE_EQ(v.sill, 7500 - 2900);
    EXPECT_DOUBLE_EQ(v.floor_height, 2900);
}

TEST(WindowPanel, ShowsAndReadsLengthsInDrawingUnits) {
    struct Case { const char* name; int insunits; const char* width_line; double width; double sill; };
    const Case cases[] = {
        {"millimetres", 4, "@窗宽=2100", 2100, 1500},
        {"metres", 6, "@窗宽=2.1", 2.1, 1.5},
        // Six significant digits survive the "%g" text.
        {"long fractions", 6, "@窗宽=1.23456789", 1.23457, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s("", c.insunits);
        ASSERT_TRUE(CDlgInsWin::Open(CDlgInsWin::kSequenceTemplate, nullptr));
        s.apply(c.width_line);
        TWinInsertValues v;
        ASSERT_TRUE(CDlgInsWin::s_pOpen->GetWinParams(v));
        EXPECT_DOUBLE_EQ(v.width, c.width);
        EXPECT_DOUBLE_EQ(v.sill, c.sill);
    }
}

TEST(WindowPanel, ATypedHeightHeadsTheListNextTime) {
    Session s;
    ASSERT_TRUE(CDlgInsWin::Open(CDlgInsWin::kTwoPointTemplate, L"两点插窗"));
    s.apply("@窗高=1650");
    TWinInsertValues v;
    ASSERT_TRUE(CDlgInsWin::s_pOpen->GetWinParams(v));
    EXPECT_DOUBLE_EQ(v.height, 1650);
    // Closing must clear `s_pOpen` before the panel opens again.
    CDlgInsWin::CloseOpen();
    EXPECT_EQ(CDlgInsWin::s_pOpen, nullptr);

    ASSERT_TRUE(CDlgInsWin::Open(CDlgInsWin::kTwoPointTemplate, L"两点插窗"));
    CComboBox* combo = static_cast<CComboBox*>(CDlgInsWin::s_pOpen->GetDlgItem(1180));
    ASSERT_NE(combo, nullptr);
    CString first;
    combo->GetLBText(0, first);
    EXPECT_EQ(first, CString(L"1650"));
    CString caption;
    CDlgInsWin::s_pOpen->GetWindowText(caption);
    EXPECT_EQ(caption, CString(L"两点插窗"));
}

TEST(WindowPanel, RefusesFloorsOutOfRange) {
    // The queued "@OK" is left for the reader to answer any prompt the refused value raises.
    Session s("@OK\n");
    ASSERT_TRUE(CDlgInsWin::Open(CDlgInsWin::kSequenceTemplate, nullptr));
    // Zero is refused; 1000 is still accepted, so the upper bound includes it.
    s.apply("@重复层数=0");
    TWinInsertValues v;
    EXPECT_FALSE(CDlgInsWin::s_pOpen->GetWinParams(v));
    s.apply("@重复层数=1000");
    EXPECT_TRUE(CDlgInsWin::s_pOpen->GetWinParams(v));
    EXPECT_EQ(v.repeat_count, 1000);
}

}  // namespace

// The point panel and the fast window panel driven as a user would: lines applied to their
// controls, values and tooltips read back.
#include "insolar/analysis/fast_window_insert.h"
#include "insolar/analysis/point_insert.h"

#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

/// A scripted session with a fresh drawing (millimetres unless `insunits` says metres: 6) and fresh
/// point and window values.
struct Session {
    explicit Session(int insunits = 4)
        : reader(in, /*terminal=*/false, "panel.scr", &out), scope(reader), db(std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterClassId();
        db->setInsunits(static_cast<AcDb::UnitsValue>(insunits));
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        TPtInsertSettings::Get() = TPtInsertSettings();
        TWinInsertSettings::Get() = TWinInsertSettings();
    }
    ~Session() {
        CInsSunPtDlg::CloseOpen();
        CDlgFastInWin::CloseOpen();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    void apply(CWnd& panel, const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        auto r = ui::apply_line(panel, line);
        ASSERT_TRUE(r) << r.error().message;
    }
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    std::unique_ptr<AcDbDatabase> db;
};

TEST(PointPanel, TheSinglePointModeDisablesSpacingAndFloorsAndKeepsTheirValues) {
    Session s;
    CInsSunPtDlg* panel = CInsSunPtDlg::Open();
    ASSERT_NE(panel, nullptr);
    s.apply(*panel, "@层号=3");   // two floors up: the elevation follows
    s.apply(*panel, "@间距=2500");
    TPtInsertValues v;
    ASSERT_TRUE(panel->GetParams(v));
    EXPECT_DOUBLE_EQ(v.elevation, 1500 + 2 * 3000);
    EXPECT_DOUBLE_EQ(v.spacing, 2500);
    struct Case { const char* button; int mode; bool enabled; };
    for (const Case& c : {Case{"@5126=32800", 2, false}, Case{"@5126=32799", 1, true}, Case{"@5126=32800", 2, false}}) {
        SCOPED_TRACE(c.button);
        panel->m_nRestart = 1;
        s.apply(*panel, c.button);
        EXPECT_EQ(TPtInsertSettings::Get().mode, c.mode);
        EXPECT_EQ(panel->m_nRestart, 0);   // the prompt is to start again
        for (int id : {1276, 1226, 1184, 1185}) EXPECT_EQ(panel->GetDlgItem(id)->IsWindowEnabled() != FALSE, c.enabled) << id;
    }
    // The button of the current mode changes nothing.
    panel->m_nRestart = 1;
    s.apply(*panel, "@5126=32800");
    EXPECT_EQ(panel->m_nRestart, 1);
    // The single-point read-back gives the number, the elevation and the disabled floor's value.
    ASSERT_TRUE(panel->GetShortParams(v));
    EXPECT_EQ(v.floor_no, 3);
    EXPECT_EQ(v.point_no, 1);
    EXPECT_DOUBLE_EQ(v.elevation, 7500);
}

TEST(PointPanel, RefusesFloorsOutOfRange) {
    Session s;
    CInsSunPtDlg* panel = CInsSunPtDlg::Open();
    ASSERT_NE(panel, nullptr);
    s.apply(*panel, "@层数=1001");
    TPtInsertValues v;
    EXPECT_FALSE(panel->GetParams(v));
    EXPECT_EQ(TPtInsertSettings::Get().floor_count, 1);
}

// Tooltip requests as the toolbar's tooltip control sends them: the narrow form in the ANSI code
// page (GBK); requests for a tool named by its window are not answered.
TEST(PointPanel, AnswersWideAndNarrowTooltipRequestsOfTheModeButtons) {
    Session s;
    CInsSunPtDlg* panel = CInsSunPtDlg::Open();
    ASSERT_NE(panel, nullptr);
    NMTTDISPINFOA narrow;
    narrow.hdr.idFrom = 32799;
    narrow.hdr.code = TTN_NEEDTEXTA;
    panel->SendMessage(WM_NOTIFY, 32799, reinterpret_cast<LPARAM>(&narrow));
    auto gbk = platform::win::to_gbk(L"点取两点自动插入");
    ASSERT_TRUE(gbk);
    EXPECT_EQ(std::string(narrow.szText), *gbk);
    NMTTDISPINFOW wide;
    wide.hdr.idFrom = 32798;
    wide.hdr.code = TTN_NEEDTEXTW;
    panel->SendMessage(WM_NOTIFY, 32798, reinterpret_cast<LPARAM>(&wide));
    EXPECT_EQ(std::wstring(wide.szText), L"选墙边自动插入");
    NMTTDISPINFOA skipped;
    skipped.hdr.idFrom = 32800;
    skipped.hdr.code = TTN_NEEDTEXTA;
    skipped.uFlags = TTF_IDISHWND;
    std::strcpy(skipped.szText, "untouched");
    panel->SendMessage(WM_NOTIFY, 32800, reinterpret_cast<LPARAM>(&skipped));
    EXPECT_STREQ(skipped.szText, "untouched");
}

TEST(FastWindowPanel, ReadsTheDistancesInDrawingUnitsAndClearsItsOwnPointer) {
    Session s(/*insunits=*/6);
    CDlgFastInWin* panel = CDlgFastInWin::Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CDlgInsWin::s_pOpen, nullptr);   // the window panel's pointer is not this one's
    s.apply(*panel, "@窗距墙端=0.6");
    s.apply(*panel, "@窗间距离=0.9");
    TFastWinValues v;
    ASSERT_TRUE(panel->GetFastParams(v));
    EXPECT_DOUBLE_EQ(v.wall_end_distance, 0.6);
    EXPECT_DOUBLE_EQ(v.window_gap, 0.9);
    EXPECT_DOUBLE_EQ(v.width, 1.8);
    EXPECT_DOUBLE_EQ(TWinInsertSettings::Get().wall_end_distance, 600);
    EXPECT_DOUBLE_EQ(TWinInsertSettings::Get().window_gap, 900);
    // The close box destroys the panel and cancels the prompt.
    s.apply(*panel, "@CLOSE");
    EXPECT_EQ(CDlgFastInWin::s_pOpen, nullptr);
}

}  // namespace

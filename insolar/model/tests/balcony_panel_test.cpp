// The balcony panel driven as a user would: lines applied to its controls, values and tooltips read
// back.
#include "insolar/model/balcony_panel.h"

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
/// balcony values.
struct Session {
    explicit Session(int insunits = 4)
        : reader(in, /*terminal=*/false, "panel.scr", &out), scope(reader), db(std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterClassId();
        db->setInsunits(static_cast<AcDb::UnitsValue>(insunits));
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        TBalconySettings::Get() = TBalconySettings();
    }
    ~Session() {
        CSunBalconyDlg::CloseOpen();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    void apply(const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        auto r = ui::apply_line(*CSunBalconyDlg::s_pOpen, line);
        ASSERT_TRUE(r) << r.error().message;
    }
    std::string text_of(int id) {
        CString t;
        CSunBalconyDlg::s_pOpen->GetDlgItemText(id, t);
        return platform::win::narrow(static_cast<const wchar_t*>(t));
    }
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    std::unique_ptr<AcDbDatabase> db;
};

TEST(BalconyPanel, MetreDrawingsShowMetresAndOnlyRectangularKindsTakeAProjection) {
    Session s(/*insunits=*/6);
    ASSERT_NE(CSunBalconyDlg::Open(), nullptr);
    EXPECT_EQ(s.text_of(5235), "1.5");
    EXPECT_EQ(s.text_of(5026), "1");
    EXPECT_EQ(s.text_of(1184), "3");
    struct Case { const char* button; int kind; bool projection; };
    const Case cases[] = {{"@5125=32893", 3, false}, {"@5125=32892", 4, false}, {"@5125=32896", 0, true},
                          {"@5125=32905", 2, true},  {"@5125=32906", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CSunBalconyDlg::s_pOpen->m_nRestart = 1;
        s.apply(c.button);
        EXPECT_EQ(TBalconySettings::Get().kind, c.kind);
        EXPECT_EQ(CSunBalconyDlg::s_pOpen->m_nRestart, 0);   // the prompt is to start again
        EXPECT_EQ(CSunBalconyDlg::s_pOpen->GetDlgItem(5235)->IsWindowEnabled() != FALSE, c.projection);
    }
    // Lengths typed in metres are kept in millimetres.
    s.apply("@伸出距离=1.2");
    ASSERT_TRUE(CSunBalconyDlg::s_pOpen->UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(TBalconySettings::Get().projection, 1200);
}

TEST(BalconyPanel, ATypedFloorHeightGoesFirstAndStaysForTheNextPanel) {
    Session s;
    ASSERT_NE(CSunBalconyDlg::Open(), nullptr);
    s.apply("@层高=3150");
    EXPECT_DOUBLE_EQ(ReadFloorHeight(CSunBalconyDlg::s_pOpen), 3150);
    s.apply("@层高=3000");
    EXPECT_DOUBLE_EQ(ReadFloorHeight(CSunBalconyDlg::s_pOpen), 3000);   // a standard height adds nothing
    ASSERT_EQ(TBalconySettings::Get().floor_height_history.size(), 1u);
    CSunBalconyDlg::CloseOpen();
    ASSERT_NE(CSunBalconyDlg::Open(), nullptr);
    auto* combo = static_cast<CComboBox*>(CSunBalconyDlg::s_pOpen->GetDlgItem(1184));
    CString first;
    combo->GetLBText(0, first);
    EXPECT_EQ(std::wstring(first), L"3150");
    EXPECT_EQ(combo->GetCount(), 13);   // 3150, then 2400 ... 5700
    EXPECT_EQ(s.text_of(1184), "3000");
}

// Tooltip requests as the toolbar's tooltip control sends them: the narrow form in the ANSI code
// page (GBK); requests for a tool named by its window, or for id 0, are not answered.
TEST(BalconyPanel, AnswersWideAndNarrowTooltipRequestsOfTheKindButtons) {
    Session s;
    CSunBalconyDlg* panel = CSunBalconyDlg::Open();
    ASSERT_NE(panel, nullptr);
    NMTTDISPINFOA narrow;
    narrow.hdr.idFrom = 32905;
    narrow.hdr.code = TTN_NEEDTEXTA;
    panel->SendMessage(WM_NOTIFY, 32905, reinterpret_cast<LPARAM>(&narrow));
    auto gbk = platform::win::to_gbk(L"阴角阳台");
    ASSERT_TRUE(gbk);
    EXPECT_EQ(std::string(narrow.szText), *gbk);
    NMTTDISPINFOW wide;
    wide.hdr.idFrom = 32892;
    wide.hdr.code = TTN_NEEDTEXTW;
    panel->SendMessage(WM_NOTIFY, 32892, reinterpret_cast<LPARAM>(&wide));
    EXPECT_EQ(std::wstring(wide.szText), L"选择已有路径生成");
    for (auto [id, flags] : {std::pair<UINT_PTR, UINT>{0, 0}, std::pair<UINT_PTR, UINT>{32905, TTF_IDISHWND}}) {
        NMTTDISPINFOA skipped;
        skipped.hdr.idFrom = id;
        skipped.hdr.code = TTN_NEEDTEXTA;
        skipped.uFlags = flags;
        std::strcpy(skipped.szText, "untouched");
        panel->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&skipped));
        EXPECT_STREQ(skipped.szText, "untouched");
    }
}

}  // namespace

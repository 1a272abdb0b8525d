// The sun cutter panel in this process: the cutter family's times against the other dialogs'
// while it exists and after, and its toolbar's tooltip requests.
#include "insolar/model/cutter_dialog.h"

#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/ui_resources.h"

#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string text_of(CWnd& dialog, int id) {
    CString t;
    dialog.GetDlgItemText(id, t);
    return platform::win::narrow(static_cast<const wchar_t*>(t));
}

/// A fresh drawing in millimetres, one standard, the analysis times 08:00 to 16:00 and the
/// cutter's defaults.
struct Session {
    Session() : db(std::make_unique<AcDbDatabase>()) {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.Name = L"国家标准";
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::AnaDate = TSunDate(2023, 1, 20);
        VskSubExport::RegisterClassId();
        db->setInsunits(AcDb::kUnitsMillimeters);
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        TCutterSettings::Get() = TCutterSettings();
        TSunSettings::StartHour = 8;
        TSunSettings::StartMinute = 0;
        TSunSettings::EndHour = 16;
        TSunSettings::EndMinute = 0;
    }
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    static void apply(CWnd& dialog, const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        auto r = ui::apply_line(dialog, line);
        ASSERT_TRUE(r) << r.error().message;
    }
    std::unique_ptr<AcDbDatabase> db;
};

/// The analysis settings dialog run modal to its OK, keeping the times it showed.
class SetupProbe : public CDlgSunSetup {
public:
    using CDlgSunSetup::CDlgSunSetup;
    std::string start, end;

protected:
    void OnOK() override {
        start = text_of(*this, TSunDataSet::kStartEdit);
        end = text_of(*this, TSunDataSet::kEndEdit);
        CDlgSunSetup::OnOK();
    }
};

std::pair<std::string, std::string> times_of_another_dialog() {
    std::istringstream in("@OK\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "setup.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(insolar::shell::shell_resources());
    SetupProbe probe(nullptr);
    EXPECT_EQ(probe.DoModal(), IDOK) << out.str();
    return {probe.start, probe.end};
}

TEST(CutterPanel, KeepsItsOwnTimesApartFromTheOtherDialogsAndShowsTheLastOnesNextTime) {
    Session s;
    {
        CCutterDlg panel(nullptr);
        ASSERT_TRUE(panel.OpenModeless());
        EXPECT_EQ(text_of(panel, TSunDataSet::kStartEdit), "11:00");
        EXPECT_EQ(text_of(panel, TSunDataSet::kEndEdit), "13:00");
        Session::apply(panel, "@1245=10:30");
        Session::apply(panel, "@1246=14:15");
        ASSERT_TRUE(panel.UpdateData(TRUE));   // as the command does before it places a cutter
        CString term, city;
        int month = 0, day = 0, start = 0, end = 0;
        double longitude, latitude, declination, equation, calc, lowest, top, interval;
        panel.GetCutterParams(term, month, day, city, longitude, latitude, declination, equation, start, end, calc,
                              lowest, top, interval);
        EXPECT_EQ(start, 630);
        EXPECT_EQ(end, 855);
        panel.DestroyWindow();
    }
    // The other dialogs show their own times again.
    EXPECT_EQ(times_of_another_dialog(), (std::pair<std::string, std::string>("08:00", "16:00")));
    EXPECT_EQ(TSunSettings::StartHour * 60 + TSunSettings::StartMinute, 480);
    EXPECT_EQ(TSunSettings::EndHour * 60 + TSunSettings::EndMinute, 960);
    // The next panel shows the cutter's last times, and leaves the others' alone again.
    {
        CCutterDlg panel(nullptr);
        ASSERT_TRUE(panel.OpenModeless());
        EXPECT_EQ(text_of(panel, TSunDataSet::kStartEdit), "10:30");
        EXPECT_EQ(text_of(panel, TSunDataSet::kEndEdit), "14:15");
        panel.DestroyWindow();
    }
    EXPECT_EQ(times_of_another_dialog(), (std::pair<std::string, std::string>("08:00", "16:00")));
}

// Tooltip requests as the toolbar's tooltip control sends them: the narrow form in the ANSI code
// page (GBK); a request for a tool named by its window, or for id 0, is not answered.
TEST(CutterPanel, AnswersWideAndNarrowTooltipRequestsOfTheModeButtons) {
    Session s;
    CCutterDlg panel(nullptr);
    ASSERT_TRUE(panel.OpenModeless());
    const struct {
        UINT id;
        const wchar_t* tip;
    } buttons[] = {{32794, L"两点自由绘制"}, {32796, L"选择日照窗自动生成"}, {32797, L"选墙边自动生成"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        NMTTDISPINFOA narrow{};
        narrow.hdr.idFrom = b.id;
        narrow.hdr.code = TTN_NEEDTEXTA;
        panel.SendMessage(WM_NOTIFY, b.id, reinterpret_cast<LPARAM>(&narrow));
        auto gbk = platform::win::to_gbk(b.tip);
        ASSERT_TRUE(gbk);
        EXPECT_EQ(std::string(narrow.szText), *gbk);
        EXPECT_EQ(narrow.lpszText, narrow.szText);
        NMTTDISPINFOW wide{};
        wide.hdr.idFrom = b.id;
        wide.hdr.code = TTN_NEEDTEXTW;
        panel.SendMessage(WM_NOTIFY, b.id, reinterpret_cast<LPARAM>(&wide));
        EXPECT_EQ(std::wstring(wide.szText), b.tip);
    }
    for (auto [id, flags] : {std::pair<UINT_PTR, UINT>{0, 0}, std::pair<UINT_PTR, UINT>{32797, TTF_IDISHWND}}) {
        NMTTDISPINFOA skipped{};
        skipped.hdr.idFrom = id;
        skipped.hdr.code = TTN_NEEDTEXTA;
        skipped.uFlags = flags;
        std::strcpy(skipped.szText, "untouched");
        panel.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&skipped));
        EXPECT_STREQ(skipped.szText, "untouched");
    }
    panel.DestroyWindow();
}

}  // namespace

// The place, date and time block in a host dialog driven from a script: loading from the settings
// or the standard, the exchange of date, times and interval, solar terms, the date picker and the
// standard's times, and the place texts.
#include "insolar/shell/ui/sun_data_set.h"

#include <gtest/gtest.h>

#include <sstream>

#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_std.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

namespace {

// Resource id of the test dialog template built in resources().
constexpr UINT kHostDialog = 9200;

// Hosts the place, date and time block in a plain dialog and routes its messages to the block's
// handlers.
class HostDialog : public CDialog, public TSunDataSet {
public:
    explicit HostDialog(bool from_standard) : CDialog(kHostDialog), from_standard_(from_standard) {}
    // -2 stays if OnInitDialog never ran; -1 means that no term is selected.
    int term_after_load = -2;
    CString latitude, longitude, time_diff;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // from_standard_ chooses whether the date and times come from the current standard or from
        // TSunSettings.
        LoadSettings(from_standard_);
        // Taken right after loading, before the script changes anything.
        term_after_load = STermCombo.GetCurSel();
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override { ExchangeSunData(dx); }
    void OnOK() override {
        // The place texts are read while the controls still exist, before the base OnOK ends the
        // dialog.
        GetDlgItem(kLatitude)->GetWindowText(latitude);
        GetDlgItem(kLongitude)->GetWindowText(longitude);
        GetDlgItem(kTimeDiff)->GetWindowText(time_diff);
        CDialog::OnOK();
    }
    afx_msg void OnSTermSelChange() { ChooseSTerm(*this); }
    afx_msg void OnStdTime() { ResetToStdTimes(*this); }
    afx_msg void OnDateTimeChange(NMHDR* hdr, LRESULT* result) {
        // The notification header is the start of an NMDATETIMECHANGE, as DTN_DATETIMECHANGE sends
        // it; a result of 0 is returned.
        ChangeDate(*this, *reinterpret_cast<NMDATETIMECHANGE*>(hdr));
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool from_standard_;
};

// Wires the term combo, the standard-time button and the date picker to the handlers above.
BEGIN_MESSAGE_MAP(HostDialog, CDialog)
    ON_CBN_SELCHANGE(TSunDataSet::kSTermCombo, &HostDialog::OnSTermSelChange)
    ON_BN_CLICKED(TSunDataSet::kStdTime, &HostDialog::OnStdTime)
    ON_NOTIFY(DTN_DATETIMECHANGE, TSunDataSet::kDatePicker, &HostDialog::OnDateTimeChange)
END_MESSAGE_MAP()

ui::ResourceModule& resources() {
    // Built once on first use and kept for the rest of the process; the ids match the TSunDataSet
    // controls the tests address.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("sun_data_set_test");
        ui::DialogTemplate t;
        t.id = kHostDialog;
        t.caption = L"日照设置";
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text, DWORD style = 0) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            c.style = style;
            t.controls.push_back(c);
        };
        add(1315, ui::ControlKind::Static, L"日照标准:");
        add(1244, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
        add(-1, ui::ControlKind::Static, L"当前地点:");
        add(1007, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
        add(1170, ui::ControlKind::Button, L"地点选择");
        add(-1, ui::ControlKind::Static, L"纬度:");
        add(1027, ui::ControlKind::Edit, L"", ES_READONLY);
        add(-1, ui::ControlKind::Static, L"经度:");
        add(1028, ui::ControlKind::Edit, L"", ES_READONLY);
        add(-1, ui::ControlKind::Static, L"时差:");
        add(1227, ui::ControlKind::Edit, L"", ES_READONLY);
        add(1243, ui::ControlKind::DateTime, L"");
        add(-1, ui::ControlKind::Static, L"节气:");
        add(1009, ui::ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
        add(1091, ui::ControlKind::Static, L"开始:");
        add(1245, ui::ControlKind::Edit, L"");
        add(1095, ui::ControlKind::Static, L"结束:");
        add(1246, ui::ControlKind::Edit, L"");
        add(1190, ui::ControlKind::Static, L"计算精度:");
        add(1116, ui::ControlKind::Edit, L"");
        // The spin's auto-buddy style attaches it to the interval edit 1116 added just before it.
        add(1030, ui::ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
        add(1120, ui::ControlKind::Static, L"分钟");
        add(1256, ui::ControlKind::Button, L"标准时间");
        add(IDOK, ui::ControlKind::Button, L"确定");
        add(IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

struct Outcome {
    INT_PTR code;
    bool stopped;
    std::string out;
};

// The standard (2021-01-20, 8:00 to 16:00, interval 5) and the settings (2023-05-05, 9:00 to
// 15:00, interval 10) differ in each value, so each test can tell which source was used.
class SunDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.Name = L"测试标准";
        standard.Date = TSunDate(2021, 1, 20);
        standard.StartHour = 8;
        standard.StartMinute = 0;
        standard.EndHour = 16;
        standard.EndMinute = 0;
        standard.Interval = 5;
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::CurCity = L"北京";
        TSunSettings::StartHour = 9;
        TSunSettings::StartMinute = 0;
        TSunSettings::EndHour = 15;
        TSunSettings::EndMinute = 0;
        TSunSettings::Interval = 10;
        TSunSettings::AnaDate = TSunDate(2023, 5, 5);
    }
    Outcome run(HostDialog& d, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        // A lone blank script line ends the dialog with OK, as the IDOK expectations after "\n"
        // show.
        ui::ScriptReader reader(in, false, "t.scr", &out);
        ui::ReaderScope scope(reader);
        ui::ResourceScope res(resources());
        INT_PTR code = d.DoModal();
        return Outcome{code, reader.stopped(), out.str()};
    }
    static void expect_date(int y, int m, int d) {
        EXPECT_EQ(TSunSettings::AnaDate.Year, y);
        EXPECT_EQ(TSunSettings::AnaDate.Month, m);
        EXPECT_EQ(TSunSettings::AnaDate.Day, d);
    }
};

TEST_F(SunDataSetTest, TimesAndIntervalGoToTheSettings) {
    HostDialog d(false);
    // Times are entered as hhmm: 0830 gives 8:30 and 1545 gives 15:45.
    Outcome r = run(d, "@开始=0830\n@结束=1545\n@1116=15\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(d.term_after_load, -1) << "5 May is no term date";
    EXPECT_EQ(TSunSettings::StartHour, 8);
    EXPECT_EQ(TSunSettings::StartMinute, 30);
    EXPECT_EQ(TSunSettings::EndHour, 15);
    EXPECT_EQ(TSunSettings::EndMinute, 45);
    EXPECT_EQ(TSunSettings::Interval, 15);
    expect_date(2023, 5, 5);
}

TEST_F(SunDataSetTest, ATermMovesTheDateWithinTheYearByItsOwnTable) {
    struct TermCase {
        int year;
        int month, day;
    };
    // 霜降 falls on 24 October in common years and on the 23rd in years divisible by 4.
    const TermCase cases[] = {{2023, 10, 24}, {2024, 10, 23}};
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.year);
        TSunSettings::AnaDate = TSunDate(c.year, 5, 5);
        HostDialog d(false);
        // 霜降 keeps the year of the current date and takes the day from that year's table.
        Outcome r = run(d, "@节气=霜降\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        expect_date(c.year, c.month, c.day);
    }
}

TEST_F(SunDataSetTest, DatePickerAndStandardTimesWriteTheSettingsAtOnce) {
    {
        HostDialog d(false);
        // Picking the date writes TSunSettings at once, so the date stays after Cancel.
        Outcome r = run(d, "@1243=2022-07-01\n@CANCEL\n");
        EXPECT_EQ(r.code, IDCANCEL) << r.out;
        expect_date(2022, 7, 1);  // written by the reaction, kept by Cancel
    }
    {
        HostDialog d(false);
        // The standard-time button copies the standard's date, times and interval into the
        // settings at once.
        Outcome r = run(d, "@标准时间\n@CANCEL\n");
        EXPECT_EQ(r.code, IDCANCEL) << r.out;
        expect_date(2021, 1, 20);
        EXPECT_EQ(TSunSettings::StartHour, 8);
        EXPECT_EQ(TSunSettings::EndHour, 16);
        EXPECT_EQ(TSunSettings::Interval, 5);
    }
}

TEST_F(SunDataSetTest, LoadingFromTheStandardShowsItsDateAndTimes) {
    // Only the date and times come from the standard; the settings' interval of 10 is kept.
    HostDialog d(true);
    Outcome r = run(d, "\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    expect_date(2021, 1, 20);  // 大寒 of a common year
    EXPECT_GE(d.term_after_load, 0);
    EXPECT_EQ(TSunSettings::StartHour, 8);
    EXPECT_EQ(TSunSettings::EndHour, 16);
    EXPECT_EQ(TSunSettings::Interval, 10) << "the interval is the host's, not the standard's";
}

// Decimal degrees are shown as degrees and minutes: 0.9° × 60 gives 54 minutes and 0.4° × 60 gives
// 24 minutes.
TEST_F(SunDataSetTest, PlaceTextsFollowTheZoneRecord) {
    HostDialog d(false);
    d.Zone.Latitude = L"39.9";
    d.Zone.Longitude = L"116.4";
    Outcome r = run(d, "\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(d.latitude, CString(L"39度54分"));
    EXPECT_EQ(d.longitude, CString(L"116度24分"));
}

TEST_F(SunDataSetTest, TimeDifferenceIsLongitudeOffsetLessTheTimeEquation) {
    // 立春 (4 February in a common year) has a time equation of -0.231111 h, about -13.9 minutes.
    struct DiffCase {
        const wchar_t* longitude;
        const wchar_t* want;
    };
    // Difference = (120 − longitude) × 4 minutes − equation; for 135, −60 + 13.9 = −46.1, shown as
    // -00:46.
    const DiffCase cases[] = {{L"120.0", L"00:14"}, {L"135.0", L"-00:46"}, {L"105.0", L"01:14"}, {L"150.0", L"-01:46"}};
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.want);
        TSunSettings::AnaDate = TSunDate(2023, 2, 4);
        HostDialog d(false);
        d.Zone.Longitude = c.longitude;
        Outcome r = run(d, "\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        // The result is rounded to whole minutes and shown as [-]hh:mm.
        EXPECT_EQ(d.time_diff, CString(c.want));
    }
}

}  // namespace

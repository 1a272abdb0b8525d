// The analysis parameter dialogs driven by scripts: load-time defaults, the family intervals that
// swap with the settings' interval, values remembered between runs, lifetime overrides, enabling
// rules, the drawing unit and the pole checks.
#include "insolar/shell/ui/analysis_dialogs.h"

#include <gtest/gtest.h>

#include "dialog_script.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

namespace {

/// Runs a dialog of the family and records, when it is confirmed, the interval it edits, the
/// texts and enabled states of some controls (before the final exchange), and its parameters.
template <class Dialog>
class Probe : public Dialog {
public:
    // Forwards any constructor arguments, so one probe wraps both default-built dialogs and those
    // built with a parent and an id, as CClientScopeDlg is with (nullptr, 1131u).
    template <class... Args>
    explicit Probe(Args&&... args) : Dialog(std::forward<Args>(args)...) {}
    // Control ids read at OK. If the list is left empty, OnOK records nothing and only the
    // interval is kept.
    std::vector<int> watch;
    // Keyed by control id. An id that GetDlgItem does not find gets no entry here or in enabled.
    std::map<int, CString> text;
    std::map<int, bool> enabled;
    // Stays -1 until OnOK runs, so a cancelled dialog leaves -1.
    int interval_at_ok = -1;

protected:
    // The controls are read first because the base OnOK ends the dialog. The recorded states are
    // therefore those the script produced.
    void OnOK() override {
        for (int id : watch) {
            if (CWnd* w = this->GetDlgItem(id)) {
                CString t;
                w->GetWindowText(t);
                text[id] = t;
                // IsWindowEnabled returns a BOOL, and comparing it with FALSE turns any nonzero
                // value into true.
                enabled[id] = w->IsWindowEnabled() != FALSE;
            }
        }
        Dialog::OnOK();
        // Read just after the base OnOK, while the dialog still exists. The checks after each run
        // show TSunSettings::Interval back at its main value once a family dialog is gone, so only
        // here does it hold the family's interval.
        interval_at_ok = TSunSettings::Interval;
    }
};

using dialog_test::Outcome;
using dialog_test::run;

class AnalysisDialogsTest : public ::testing::Test {
protected:
    // Rebuilds the global settings each test reads: the standards list becomes exactly 甲 and 乙, 甲
    // is current, and the analysis runs on 甲's date from 9:00 to 15:00 every 15 minutes.
    void SetUp() override {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet first;
        first.Name = L"甲";
        first.Date = TSunDate(2024, 12, 21);
        first.StartHour = 9;
        first.EndHour = 15;
        // 甲's interval 5 is the value that 标准时间 copies into the client-range family in the family
        // test.
        first.Interval = 5;
        AddSunStd(&first);
        TSunStdSet second;
        second.Name = L"乙";
        second.Date = TSunDate(2024, 1, 20);
        second.StartHour = 8;
        second.EndHour = 16;
        // 乙's interval 2 differs from the client-range family's 10, so selecting 乙 shows whether
        // changing the standard takes its interval.
        second.Interval = 2;
        AddSunStd(&second);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::AnaDate = TSunDate(2024, 12, 21);
        TSunSettings::StartHour = 9;
        TSunSettings::StartMinute = 0;
        TSunSettings::EndHour = 15;
        TSunSettings::EndMinute = 0;
        // 15 differs from every family's saved interval and from both standards' intervals, so
        // each check can tell which source a dialog used.
        TSunSettings::Interval = 15;
        TSunConfig::Flags = 0x12;
    }
};

// The static settings as the plug-in's load leaves them: this fixture changes none of them.
using LoadTimeDefaultsTest = AnalysisDialogsTest;

TEST_F(LoadTimeDefaultsTest, EachDialogOpensWithItsOwn) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CDialog>()> make;
        std::vector<std::string> shown;   // lines of the driver's listing
    };
    const Case cases[] = {
        {"multi-point", [] { return std::make_unique<CMultiPointDlg>(); }, {"\"网格大小\" = \"1000\"", "\"计算高度\" = \"0\""}},
        {"regional client range", [] { return std::make_unique<CNJClientScopeDlg>(); }, {"\"北端范围系数\" = \"1.3\""}},
        {"regional subject range", [] { return std::make_unique<CNJShadowScopeDlg>(); },
         {"\"南端范围系数\" = \"1.3\"", "= \"100\""}},
        {"sun poles", [] { return std::make_unique<CPoleSetDlg>(); },
         {"日影棒图", "\"竿高从\"", "= \"10000\"", "= \"100000\"", "计算间隔"}},
        {"equal-sunlight curves", [] { return std::make_unique<CTimeLineDlg>(); }, {"\"等照时间序列\" = \"1,\""}},
        {"control lines", [] { return std::make_unique<CNJTimeLineDlg>(); }, {"\"累计日照时数:\" = 1", "1236 edit      = \"2\""}},
        {"sloped ground", [] { return std::make_unique<CSurfaceDlg>(); }, {"\"网格大小\" = \"1000\""}},
        {"dynamic sunlight", [] { return std::make_unique<CValidSunDlg>(); }, {"\"采样点距\" = \"1000\""}},
        {"sunlight on outlines", [] { return std::make_unique<COutlineSunDlg>(); }, {"\"报警时间\" = \"2\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = c.make();
        // Cancelling at once shows the opening values in the listing without running an exchange
        // that would store anything.
        Outcome r = run(*d, "@CANCEL\n");
        // find matches substrings, so a line such as = "100" passes when any control shows that
        // value.
        for (const std::string& line : c.shown) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

// The other tests start each dialog family from its load-time values again, so that they do not
// depend on the order in which one process runs them.
class FamilyTest : public AnalysisDialogsTest {
protected:
    void SetUp() override {
        AnalysisDialogsTest::SetUp();
        // 0 is the height the multi-point dialog lists as 计算高度 when it opens.
        CDlgSunSetup::AnaHeight = 0;
        // The three saved intervals 10, 60 and 20 are what the client-range, outline and pole
        // dialogs open with in the family cases.
        CDlgSunSetup2::SavedInterval = 10;
        CDlgSunSetup3::SavedInterval = 60;
        CPoleSetDlg::SavedInterval = 20;
        // Several moments are on, with the single moment at 11:00. The ray dialog overrides the
        // first and reports 11 * 60 = 660 minutes as both start and end.
        COutlineDlg::MultiMoments = 1;
        COutlineDlg::MomentHour = 11;
        COutlineDlg::MomentMinute = 0;
        // Plan curves (Facade 0) with Method 1. The control-line dialog's override is checked
        // against these values.
        CTimeLineDlg::Facade = 0;
        CTimeLineDlg::Method = 1;
        CTimeLineDlg::Series = L"1,";
        // A different series from CTimeLineDlg::Series, so it shows whether the deterioration
        // dialog swaps its own series in.
        CDecreaseAnaDlg::Series = L"0.5,1";
        // Move mode 1 with sample mode 0. Pressing 移动客体 must turn both over.
        CValidSunDlg::MoveMode = 1;
        CValidSunDlg::SampleMode = 0;
        // In millimetres. The metre-drawing test expects a typed 2 to be stored as 2000.
        CMultiPointDlg::GridSize = 1000;
    }
};

TEST_F(FamilyTest, FamiliesOpenWithTheirOwnIntervalAndKeepItApart) {
    struct Case {
        const char* name;
        std::function<int(const std::string&)> open;   // runs the dialog, returns the interval at OK
        int first;
    };
    // Turns a factory into a runner that builds a fresh dialog on each call, accepts it, and
    // returns the interval seen at OK. The dialog is destroyed when the runner returns, which is
    // when the main interval comes back.
    auto opener = [](auto make) {
        return [make](const std::string& script) {
            auto d = make();
            Outcome r = run(*d, script);
            EXPECT_EQ(r.code, IDOK) << r.out;
            return d->interval_at_ok;
        };
    };
    // The third field is the opening interval: 15 for the two dialogs that edit the main interval,
    // and otherwise the family's saved value from SetUp.
    const Case cases[] = {
        {"settings dialog edits the main interval", opener([] { return std::make_unique<Probe<CDlgSunSetup>>(); }), 15},
        {"outline family", opener([] { return std::make_unique<Probe<COutlineDlg>>(); }), 60},
        {"sun poles", opener([] { return std::make_unique<Probe<CPoleSetDlg>>(); }), 20},
        {"client ranges", opener([] { return std::make_unique<Probe<CClientScopeDlg>>(nullptr, 1131u); }), 10},
        {"single point edits the main interval", opener([] { return std::make_unique<Probe<CSinglePointDlg>>(); }), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lone newline accepts the dialog with its opening values.
        EXPECT_EQ(c.open("\n"), c.first);
        EXPECT_EQ(TSunSettings::Interval, 15) << "the main interval is back after the dialog";
    }
    // An edit in one family stays in that family.
    EXPECT_EQ(cases[1].open("@1116=30\n\n"), 30);
    EXPECT_EQ(TSunSettings::Interval, 15);
    EXPECT_EQ(cases[1].open("\n"), 30);
    EXPECT_EQ(cases[2].open("\n"), 20);
    EXPECT_EQ(cases[3].open("\n"), 10);
    EXPECT_EQ(cases[0].open("\n"), 15);
    // Cancel keeps what the exchange already wrote; the interval still goes back to its family.
    {
        Probe<CClientScopeDlg> d(nullptr, 1131u);
        // 1116 gets 12, then 标准时间 replaces it with 甲's 5, then the dialog is cancelled. The 5
        // already exchanged stays in CDlgSunSetup2::SavedInterval.
        Outcome r = run(d, "@1116=12\n@标准时间\n@CANCEL\n");
        EXPECT_EQ(r.code, IDCANCEL) << r.out;
    }
    EXPECT_EQ(TSunSettings::Interval, 15);
    EXPECT_EQ(CDlgSunSetup2::SavedInterval, 5) << "标准时间 copies the standard's interval into the family";
}

TEST_F(FamilyTest, ChangingTheStandardKeepsTheFamilyIntervalButTakesDateAndTimes) {
    Probe<CClientScopeDlg> d(nullptr, 1080u);
    // Choosing 乙 in 1244 takes start 8, end 16 and 乙's date, but the interval stays the family's
    // 10 instead of 乙's 2.
    Outcome r = run(d, "@1244=乙\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(d.interval_at_ok, 10);
    EXPECT_EQ(TSunSettings::StartHour, 8);
    EXPECT_EQ(TSunSettings::EndHour, 16);
    EXPECT_EQ(TSunSettings::AnaDate.Month, 1);
    EXPECT_EQ(TSunSettings::AnaDate.Day, 20);
}

TEST_F(FamilyTest, OutlineMomentsAndTheFixedPointRayOverride) {
    double lon, lat, decl, teq, height;
    int start, end, step, orient;
    {
        // Several moments: start and end as set, the step is the plain interval.
        COutlineDlg d;
        // From the settings, several moments run from 9 * 60 = 540 to 15 * 60 = 900 minutes,
        // stepping by the family's 60.
        ASSERT_EQ(run(d, "\n").code, IDOK);
        // GetSunParams fills every argument by reference; only the times are checked here.
        d.GetSunParams(lon, lat, decl, teq, start, end, step, orient, height);
        EXPECT_EQ(start, 540);
        EXPECT_EQ(end, 900);
        EXPECT_EQ(step, 60);
    }
    {
        // The fixed-point ray dialog opens with a single moment even so.
        Probe<CPosLightDlg> d;
        // 1249 is the label whose text at OK shows the single-moment form.
        d.watch = {1249};
        ASSERT_EQ(run(d, "\n").code, IDOK);
        d.GetSunParams(lon, lat, decl, teq, start, end, step, orient, height);
        EXPECT_EQ(start, 660);
        EXPECT_EQ(end, 660);
        EXPECT_EQ(std::wstring(d.text[1249].GetString()), L"时刻:");
    }
    // The ray dialog's override lasts only for its lifetime, so the static is 1 again after its
    // scope.
    EXPECT_EQ(COutlineDlg::MultiMoments, 1) << "restored when the ray dialog ends";
    {
        Probe<COutlineDlg> d;
        d.watch = {1249, 1246, 1116};
        // Clearing 计算多个时刻 and typing 1330 in 1075 gives one moment at 13 * 60 + 30 = 810 minutes.
        // Controls 1246 and 1116 are then disabled.
        Outcome r = run(d, "@计算多个时刻=0\n@1075=1330\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        d.GetSunParams(lon, lat, decl, teq, start, end, step, orient, height);
        EXPECT_EQ(start, 13 * 60 + 30);
        EXPECT_EQ(end, 13 * 60 + 30);
        EXPECT_FALSE(d.enabled[1246]);
        EXPECT_FALSE(d.enabled[1116]);
    }
    // Unlike the ray dialog's override, choices made in the outline dialog itself persist.
    EXPECT_EQ(COutlineDlg::MultiMoments, 0);
    EXPECT_EQ(COutlineDlg::MomentHour, 13);
}

TEST_F(FamilyTest, FacadeCurvesAreFittedAndHaveNoHeight) {
    Probe<CTimeLineDlg> d;
    d.watch = {1240, 1180, 1196, 1008};
    // 立面等照时线 sets Facade to 1 while Method stays 1. Controls 1240, 1180 and 1008 become disabled
    // and 1196 stays enabled.
    Outcome r = run(d, "@立面等照时线\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(CTimeLineDlg::Facade, 1);
    EXPECT_EQ(CTimeLineDlg::Method, 1);
    EXPECT_FALSE(d.enabled[1240]);
    EXPECT_FALSE(d.enabled[1180]);
    EXPECT_TRUE(d.enabled[1196]);
    EXPECT_FALSE(d.enabled[1008]) << "no digit grid";

    // The control-line dialog forces plan and fitting for its lifetime only.
    {
        CNJTimeLineDlg nj;
        // The constructor already forces plan curves, before the dialog runs.
        EXPECT_EQ(CTimeLineDlg::Facade, 0);
        ASSERT_EQ(run(nj, "@1236=3.5\n\n").code, IDOK);
    }
    // The destructor puts back the facade choice made above.
    EXPECT_EQ(CTimeLineDlg::Facade, 1);
    EXPECT_DOUBLE_EQ(CNJTimeLineDlg::TotalValue, 3.5);
    // The deterioration series is kept apart from the curve series.
    {
        CDecreaseAnaDlg dec;
        // The constructor has already swapped the deterioration series into CTimeLineDlg::Series.
        EXPECT_EQ(std::wstring(CTimeLineDlg::Series.GetString()), L"0.5,1");
        ASSERT_EQ(run(dec, "@1016=2,3\n\n").code, IDOK);
    }
    // After the dialog, each series is back in its own static: the curve series is untouched and
    // the deterioration one holds the typed "2,3".
    EXPECT_EQ(std::wstring(CTimeLineDlg::Series.GetString()), L"1,");
    EXPECT_EQ(std::wstring(CDecreaseAnaDlg::Series.GetString()), L"2,3");
}

TEST_F(FamilyTest, ValidSunlightMovingTheObjectSamplesPoints) {
    Probe<CValidSunDlg> d;
    d.watch = {1241, 1182};
    // 移动客体 sets MoveMode 0 and SampleMode 1, which disables 1241 and enables 1182.
    ASSERT_EQ(run(d, "@移动客体\n\n").code, IDOK);
    EXPECT_EQ(CValidSunDlg::MoveMode, 0);
    EXPECT_EQ(CValidSunDlg::SampleMode, 1);
    EXPECT_FALSE(d.enabled[1241]);
    EXPECT_TRUE(d.enabled[1182]);
    {
        // Reset first so that the override made by constructing COutlineSunDlg is visible.
        CValidSunDlg::SampleMode = 0;
        COutlineSunDlg outline;
        EXPECT_EQ(CValidSunDlg::SampleMode, 1);
    }
    EXPECT_EQ(CValidSunDlg::SampleMode, 0) << "restored when the outline dialog ends";
}

TEST_F(FamilyTest, HeightTypedInOneDialogOpensTheNext) {
    double lon, lat, decl, teq, grid, height;
    int start, end, step, orient, stat, detail;
    {
        CMultiPointDlg d;
        // 1500 is typed into 计算高度, and the grid stays at the 1000 that SetUp gave it.
        ASSERT_EQ(run(d, "@计算高度=1500\n\n").code, IDOK);
        d.GetSunParams(lon, lat, decl, teq, start, end, step, orient, grid, height, stat, detail);
        EXPECT_DOUBLE_EQ(height, 1500);
        EXPECT_DOUBLE_EQ(grid, 1000);
    }
    Probe<CValidSunDlg> next;
    next.watch = {1180};
    // A different dialog opens with 1500 in 1180, so the height outlives the dialog where it was
    // typed.
    ASSERT_EQ(run(next, "\n").code, IDOK);
    EXPECT_EQ(std::wstring(next.text[1180].GetString()), L"1500");
}

TEST_F(FamilyTest, LengthsShowInMetresInAMetreDrawing) {
    VskSubExport::RegisterClassId();
    // The dialogs read the drawing unit from the working database's config. GetDwgGlobal with
    // create set to true makes that config in the new database.
    auto db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    TDbConfig* config = nullptr;
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, nullptr, /*create=*/true), Acad::eOk);
    config->SetFlags(TDbConfig::kMeterUnit);
    // Closing the config that was opened for write lets the dialogs open it again.
    config->close();

    Probe<CMultiPointDlg> d;
    d.watch = {1196};
    // 2 in metres is stored as 2000 mm.
    Outcome r = run(d, "@网格大小=2\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_DOUBLE_EQ(CMultiPointDlg::GridSize, 2000);
    // Below the lower bound (0.0001 mm) the range message keeps the dialog open.
    Probe<CMultiPointDlg> small;
    // Enter with 0 brings up the range message, @OK dismisses it and the dialog stays open, then
    // @CANCEL ends it. GridSize keeps the 2000 stored before.
    r = run(small, "@网格大小=0\n\n@OK\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_DOUBLE_EQ(CMultiPointDlg::GridSize, 2000);
    // The height of the single-point and range dialogs too: typed 1.5 (metres) it is 1.5 drawing
    // units, kept as 1500 mm, and shown again in metres.
    for (UINT id : {1080u, 1131u}) {
        SCOPED_TRACE(id);
        Probe<CClientScopeDlg> heights(nullptr, id);
        heights.watch = {1180};
        r = run(heights, "@计算高度=1.5\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        double lon, lat, decl, teq, height;
        int start, end, step, orient;
        heights.GetSunParams(lon, lat, decl, teq, start, end, step, orient, height);
        EXPECT_DOUBLE_EQ(height, 1.5);
        EXPECT_DOUBLE_EQ(CDlgSunSetup::AnaHeight, 1500);
        Probe<CClientScopeDlg> again(nullptr, id);
        again.watch = {1180};
        ASSERT_EQ(run(again, "\n").code, IDOK);
        EXPECT_EQ(std::wstring(again.text[1180].GetString()), L"1.5");
    }
    // Cleared before db goes out of scope and frees the database, so the host holds no pointer to
    // it.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

TEST_F(FamilyTest, PoleHeightsAreChecked) {
    struct Case {
        const char* name;
        const char* script;
        bool accepted;
    };
    const Case cases[] = {
        {"heights 10000 to 100000 over 5000", "@1180=5000\n\n", true},
        {"analysis height above the first pole height", "@1180=20000\n\n@OK\n@CANCEL\n", false},
        {"first pole height above the last", "@1181=20000\n@1182=10000\n\n@OK\n@CANCEL\n", false},
        {"a single pole checks against its one height", "@计算多个高度=0\n@1180=15000\n\n@OK\n@CANCEL\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in each pass, because an accepted case stores its heights in these statics.
        CPoleSetDlg::MultiHeights = 1;
        CPoleSetDlg::HeightFrom = 10000;
        CPoleSetDlg::HeightTo = 100000;
        CPoleSetDlg d;
        Outcome r = run(d, c.script);
        EXPECT_EQ(r.code, c.accepted ? IDOK : IDCANCEL) << r.out;
        // The error text appears exactly in the rejected cases. There @OK closes the message and
        // @CANCEL ends the dialog, giving IDCANCEL.
        EXPECT_EQ(r.out.find("数据错误!") != std::string::npos, !c.accepted) << r.out;
    }
}

}  // namespace

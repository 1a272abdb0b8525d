// The analysis settings dialog driven by script lines: the eight numbers of GetSunParams, the
// standard combo with its manager item, solar terms, the caption and the curtain-wall variant.
#include "insolar/shell/ui/sun_setup.h"

#include <cmath>

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_std.h"
#include "shell_dialog_fixture.h"

namespace {

using shell_test::Outcome;
using shell_test::utf8;
using Names = std::vector<std::string>;

// Holds the eight out-values of GetSunParams in the order the call fills them. Orientation starts
// at -1 because the cases expect 0 or 1, so a value the call never wrote would show.
struct Params {
    double longitude = 0, latitude = 0, declination = 0, time_equation = 0;
    int start = 0, end = 0, step = 0, orientation = -1;
};

// Takes a const dialog, so it can be called on a dialog that was never run. The test of a
// never-shown dialog relies on this to read the defaults taken at construction.
Params params_of(const CDlgSunSetup& d) {
    Params p;
    d.GetSunParams(p.longitude, p.latitude, p.declination, p.time_equation, p.start, p.end, p.step, p.orientation);
    return p;
}

// Keeps what the standard combo and label show when the dialog closes.
class SetupProbe : public CDlgSunSetup {
public:
    using CDlgSunSetup::CDlgSunSetup;
    Names std_items;
    // -2 is a value GetCurSel never returns, since it gives a row index or CB_ERR (-1). A test can
    // therefore tell that keep() never ran.
    int std_selection = -2;
    CString std_label, caption;

protected:
    // Copies every combo row, the selection, the label and the caption before the base handler
    // closes the dialog. What the tests see is the state at the moment of closing, after every
    // script line has acted.
    void keep() {
        std_items.clear();
        for (int i = 0; i < StdCombo.GetCount(); ++i) {
            CString text;
            StdCombo.GetLBText(i, text);
            std_items.push_back(utf8(text));
        }
        std_selection = StdCombo.GetCurSel();
        GetDlgItemText(kStdLabel, std_label);
        GetWindowText(caption);
    }
    // Both closing paths record the state, because the cancel tests read std_items and caption as
    // well.
    void OnOK() override {
        keep();
        CDlgSunSetup::OnOK();
    }
    void OnCancel() override {
        keep();
        CDlgSunSetup::OnCancel();
    }
};

// TSunConfig::Flags is global and the cases assign it, so SetUp saves it and TearDown puts it back
// for the tests that follow.
class SunSetupTest : public shell_test::ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        flags_ = TSunConfig::Flags;
    }
    void TearDown() override {
        TSunConfig::Flags = flags_;
        ShellDialogTest::TearDown();
    }
    int flags_ = 0;
};

TEST_F(SunSetupTest, ParamsComeFromThePlaceAndTheSettings) {
    struct Case {
        const char* name;
        int flags;
        int standard;
        int step, orientation;
    };
    // With interval 10, the step is twice the interval unless kPrecisionIsInterval is set;
    // standard index 1 gives orientation 1 and index 0 gives 0.
    const Case cases[] = {
        {"interval doubled", 0, 0, 20, 0},
        {"precision is the interval", TSunConfig::kPrecisionIsInterval, 0, 10, 0},
        {"facing-dependent rule", 0, 1, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunConfig::Flags = c.flags;
        TSunSettings::CurStdIndex = c.standard;
        CDlgSunSetup d;
        d.Zone.Longitude = L"121.47";
        d.Zone.Latitude = L"31.23";
        // Start 0900 and end 1500 come back as minutes after midnight: 9*60 = 540 and 15*60 = 900.
        Outcome r = run(d, "@开始=0900\n@结束=1500\n@1116=10\n@节气=冬至\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        const Params p = params_of(d);
        EXPECT_DOUBLE_EQ(p.longitude, 121.47);
        EXPECT_DOUBLE_EQ(p.latitude, 31.23);
        // The term 冬至 is expected to fall on 22 December 2023, so its declination and time
        // equation must match that day exactly.
        EXPECT_DOUBLE_EQ(p.declination, TSunDate(2023, 12, 22).GetDeclination());
        EXPECT_NEAR(p.declination, -23.44, 0.05);
        EXPECT_DOUBLE_EQ(p.time_equation, TSunDate(2023, 12, 22).GetTimeEquation());
        EXPECT_EQ(p.start, 540);
        EXPECT_EQ(p.end, 900);
        EXPECT_EQ(p.step, c.step);
        EXPECT_EQ(p.orientation, c.orientation);
    }
}

// A longitude text that is not a number yields 0. With no script run, start and end keep 540 and
// 900, which is 09:00 to 15:00.
TEST_F(SunSetupTest, ParamsOfADialogNeverShownAndOfAPlaceWithoutNumbers) {
    CDlgSunSetup d;
    d.Zone.Longitude = L"东经";
    const Params p = params_of(d);
    EXPECT_EQ(p.longitude, 0.0);
    EXPECT_EQ(p.latitude, 0.0);
    EXPECT_EQ(p.start, 540);
    EXPECT_EQ(p.end, 900);
}

TEST_F(SunSetupTest, ChoosingAStandardTakesItsDateTimesAndInterval) {
    SetupProbe d;
    // Choosing 上海标准 writes its date, hours and interval into TSunSettings at once, so the Cancel
    // that follows leaves them in place. The combo lists the standards with the manager item last.
    Outcome r = run(d, "@日照标准=上海标准\n@CANCEL\n");
    ASSERT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_EQ(TSunSettings::CurStdIndex, 1) << "kept by Cancel";
    EXPECT_EQ(TSunSettings::AnaDate.Month, 12);
    EXPECT_EQ(TSunSettings::AnaDate.Day, 22);
    EXPECT_EQ(TSunSettings::StartHour, 9);
    EXPECT_EQ(TSunSettings::EndHour, 15);
    EXPECT_EQ(TSunSettings::Interval, 10);
    EXPECT_EQ(d.std_items, (Names{"国家标准", "上海标准", "配置管理器..."}));
    EXPECT_EQ(utf8(d.std_label), "日照标准:");
}

TEST_F(SunSetupTest, TheManagerItemOpensTheManager) {
    struct Case {
        const char* name;
        int glare;
        const char* manager_lines;
        Names items;
        int selection;
        const char* title;
    };
    const Case cases[] = {
        {"new standard, OK", 0, "@3\n@1247=新标准\n@OK\n@OK\n", {"国家标准", "上海标准", "新标准", "配置管理器..."}, 2,
         "日照分析标准"},
        {"delete, Cancel", 0, "@4\n@CANCEL\n", {"国家标准", "上海标准", "配置管理器..."}, 0, "日照分析标准"},
        {"curtain wall", 1, "@CANCEL\n", {"国家标准", "上海标准", "配置管理器..."}, 0, "幕墙光污染分析标准"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the fixture state again, because an earlier case may have added a
        // standard to the shared list.
        SetUp();
        SetupProbe d;
        d.GlareVariant = c.glare;
        // Picking the manager item opens the manager, the case's lines run inside it, and the
        // final @OK closes the settings dialog. The combo never stays on the manager item: it
        // lands on the new standard, or on row 0 after the cancelled delete.
        Outcome r = run(d, std::string("@1244=配置管理器...\n") + c.manager_lines + "@OK\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_FALSE(r.stopped) << r.out;
        EXPECT_NE(r.out.find(c.title), std::string::npos) << r.out;
        EXPECT_EQ(d.std_items, c.items);
        EXPECT_EQ(d.std_selection, c.selection);
        EXPECT_EQ(TSunSettings::CurStdIndex, c.selection);
        EXPECT_EQ(utf8(d.std_label), c.glare ? "分析标准:" : "日照标准:");
    }
}

TEST_F(SunSetupTest, CaptionAndTermsFollowTheSettings) {
    struct Case {
        int year;
        int month, day;
    };
    // 霜降 is on 24 October in common years and on the 23rd in years divisible by 4.
    const Case cases[] = {{2023, 10, 24}, {2024, 10, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // Only the year of AnaDate is meant to survive: choosing 霜降 must keep 2023 or 2024 and
        // replace 3 March with the term's day.
        TSunSettings::AnaDate = TSunDate(c.year, 3, 3);
        SetupProbe d(nullptr, CDlgSunSetup::kStdTimeTemplate);
        d.Caption = L"窗日照分析";
        Outcome r = run(d, "@节气=霜降\n@CANCEL\n");
        ASSERT_EQ(r.code, IDCANCEL) << r.out;
        EXPECT_EQ(utf8(d.caption), "窗日照分析");
        EXPECT_EQ(TSunSettings::AnaDate.Year, c.year);
        EXPECT_EQ(TSunSettings::AnaDate.Month, c.month);
        EXPECT_EQ(TSunSettings::AnaDate.Day, c.day);
    }
}

TEST_F(SunSetupTest, APlaceChosenAndCancelledIsWhereTheNextDialogOpens) {
    // The place coordinates are looked up in zone.dbf under the config folder, so the bundled file
    // is copied there first.
    std::filesystem::create_directories(root_ / "config" / "cadhost");
    std::filesystem::copy_file(std::filesystem::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf",
                               root_ / "config" / "cadhost" / "zone.dbf");
    while (!TSunSettings::CityList.IsEmpty()) delete TSunSettings::CityList.RemoveHead();
    // The city list is replaced with two known names, so the combo holds just 北京 and 上海.
    TSunSettings::CityList.AddTail(new CCity(L"北京"));
    TSunSettings::CityList.AddTail(new CCity(L"上海"));
    {
        CDlgSunSetup d;
        EXPECT_NEAR(params_of(d).longitude, 116.4074, 1e-9) << "looked up at construction";
        Outcome r = run(d, "@当前地点=上海\n@CANCEL\n");
        ASSERT_EQ(r.code, IDCANCEL) << r.out;
        // CurCity changes even though the dialog was cancelled.
        EXPECT_EQ(utf8(TSunSettings::CurCity), "上海");
    }
    // A new dialog looks up CurCity while it is constructed, so it gets 上海's coordinates without
    // being shown.
    CDlgSunSetup next;
    const Params p = params_of(next);
    EXPECT_NEAR(p.longitude, 121.4737, 1e-9);
    EXPECT_NEAR(p.latitude, 31.2304, 1e-9);
}

}  // namespace

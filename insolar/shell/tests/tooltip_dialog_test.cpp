// The tooltip dialog base (tips, blue text, the relay target of mouse messages) and the advanced
// options dialog over TSunConfig, driven by script lines.
#include "insolar/shell/ui/tooltip_dialog.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/options_dialog.h"
#include "shell_dialog_fixture.h"

namespace {

using shell_test::Outcome;

// A tooltip dialog on the options template that records, once open, what the tests look at.
class ProbeDialog : public CToolTipDialog {
public:
    // Built on the options dialog template, so its controls exist for tips and painting.
    ProbeDialog() : CToolTipDialog(CSHSetDlg::kTemplate) {}
    // -1 marks a result that OnInitDialog never wrote. AddToolTipText gives nonzero for a control
    // in the template and 0 for an ID the template lacks.
    int added_known = -1, added_unknown = -1;
    COLORREF tipped_enabled = 0, tipped_disabled = 0, untipped = 0;
    bool combo_part_resolves = false;
    int autopop_before = 0, autopop_after = 0, max_width = 0;

protected:
    // Every reading is taken here, after the base has created m_ToolTip and the controls, and
    // before any script line runs.
    BOOL OnInitDialog() override {
        autopop_before = 0;
        CToolTipDialog::OnInitDialog();
        max_width = m_ToolTip.GetMaxTipWidth();
        autopop_after = m_ToolTip.GetDelayTime(TTDT_AUTOPOP);
        // kAlarm gets its tip before the painting below, since only tipped controls change colour.
        added_known = AddToolTipText(CSHSetDlg::kAlarm, L"tip");
        added_unknown = AddToolTipText(4711, L"tip");
        CDC dc;
        // The text colour is reset to 0 before each paint, so each reading shows only what
        // paint_colours set.
        dc.SetTextColor(0);
        ui::paint_colours(*GetDlgItem(CSHSetDlg::kAlarm), dc);
        tipped_enabled = dc.GetTextColor();
        // Disabling the tipped control shows that paint_colours leaves a disabled control at the
        // colour it found.
        GetDlgItem(CSHSetDlg::kAlarm)->EnableWindow(FALSE);
        dc.SetTextColor(0);
        ui::paint_colours(*GetDlgItem(CSHSetDlg::kAlarm), dc);
        tipped_disabled = dc.GetTextColor();
        dc.SetTextColor(0);
        ui::paint_colours(*GetDlgItem(CSHSetDlg::kLimitScope), dc);
        untipped = dc.GetTextColor();

        // A control built of two windows: an edit inside a combo box answers for the combo.
        CWnd* combo_host = GetDlgItem(CSHSetDlg::kObjScopeRatio);
        CEdit inner;
        // An edit created inside the combo box plays the inner window of a two-window control.
        // ToolWindowOf must map it to the combo, the dialog's direct child.
        inner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), combo_host, 1);
        combo_part_resolves = ToolWindowOf(inner.m_hWnd) == combo_host;
        // The edit is destroyed before returning, so the combo is left as the template made it.
        inner.DestroyWindow();
        return TRUE;
    }
};

class ToolTipDialogTest : public shell_test::ShellDialogTest {};

TEST_F(ToolTipDialogTest, TipsColourTheirControlsAndResolveToTheDirectChild) {
    ProbeDialog d;
    Outcome r = run(d, "@CANCEL\n");
    ASSERT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_NE(d.added_known, 0);
    EXPECT_EQ(d.added_unknown, 0) << "a control the template lacks gets no tip";
    EXPECT_EQ(d.tipped_enabled, CToolTipDialog::kTipTextColour);
    EXPECT_EQ(d.tipped_disabled, 0u) << "disabled controls keep the normal colour";
    EXPECT_EQ(d.untipped, 0u);
    EXPECT_TRUE(d.combo_part_resolves);
    EXPECT_EQ(d.max_width, CToolTipDialog::kMaxTipWidth);
    EXPECT_GT(d.autopop_after, 0);
}

// A snapshot of the six globals the options dialog writes. MainScopeRadius is a global outside
// TSunConfig.
struct ConfigState {
    int flags;
    double obj_radius, main_radius, height, ratio;
    int alarm;
};

ConfigState config_now() {
    return {TSunConfig::Flags, TSunConfig::ObjScopeRadius, MainScopeRadius, TSunConfig::BuildLimitHeight,
            TSunConfig::ObjScopeRatio, TSunConfig::AlarmMinutes};
}

class OptionsDialogTest : public shell_test::ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        saved_ = config_now();
        // A known start: precision locked, 0x40 and kLimitObjectRange set, lengths in millimetres
        // (300000 is 300 m), ratio 1.4 and a 5-minute alarm.
        TSunConfig::Flags = 0x40 | TSunConfig::kLimitObjectRange;  // precision locked, 0x40 set
        TSunConfig::ObjScopeRadius = 300000;
        MainScopeRadius = 250000;
        TSunConfig::BuildLimitHeight = 100000;
        TSunConfig::ObjScopeRatio = 1.4;
        TSunConfig::AlarmMinutes = 5;
    }
    // Restores the snapshot SetUp took, so later tests see the globals as before.
    void TearDown() override {
        TSunConfig::Flags = saved_.flags;
        TSunConfig::ObjScopeRadius = saved_.obj_radius;
        MainScopeRadius = saved_.main_radius;
        TSunConfig::BuildLimitHeight = saved_.height;
        TSunConfig::ObjScopeRatio = saved_.ratio;
        TSunConfig::AlarmMinutes = saved_.alarm;
        ShellDialogTest::TearDown();
    }
    ConfigState saved_{};
};

TEST_F(OptionsDialogTest, OkWritesMillimetresAndRebuildsTheFlags) {
    CSHSetDlg d;
    // Unlock precision, tick the alarm and the occlusion-range limit, change the lengths in metres.
    Outcome r = run(d, "@1261\n@1263\n@1229=7\n@1267\n@1257=120\n@1260=80.5\n@1258=60\n@1259=1.2\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    // Flags is rebuilt only from the switches, so the 0x40 bit set in SetUp is dropped.
    EXPECT_EQ(TSunConfig::Flags, TSunConfig::kPrecisionUnlocked | TSunConfig::kManagementAlarm |
                                     TSunConfig::kLimitObjectRange | TSunConfig::kLimitObjectRangeOcclusion)
        << "0x40 does not survive";
    EXPECT_DOUBLE_EQ(TSunConfig::ObjScopeRadius, 120000);
    EXPECT_DOUBLE_EQ(MainScopeRadius, 80500);
    EXPECT_DOUBLE_EQ(TSunConfig::BuildLimitHeight, 60000);
    EXPECT_DOUBLE_EQ(TSunConfig::ObjScopeRatio, 1.2);
    EXPECT_EQ(TSunConfig::AlarmMinutes, 7);
}

TEST_F(OptionsDialogTest, CancelAndAFailedCheckChangeNothing) {
    // Taken after SetUp, so it is the state the dialog opened on.
    const ConfigState before = config_now();
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"cancel", "@1261\n@1257=1\n@CANCEL\n"},
        // The bad number keeps the dialog open; the earlier radius must not reach the settings.
        {"bad number, then cancel", "@1257=5\n@1259=abc\n@OK\n@CANCEL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSHSetDlg d;
        Outcome r = run(d, c.script);
        // In both cases nothing is written: the radius typed before the bad ratio is discarded
        // along with it.
        EXPECT_EQ(r.code, IDCANCEL) << r.out;
        EXPECT_EQ(TSunConfig::Flags, before.flags);
        EXPECT_DOUBLE_EQ(TSunConfig::ObjScopeRadius, before.obj_radius);
        EXPECT_DOUBLE_EQ(TSunConfig::ObjScopeRatio, before.ratio);
    }
}

// The enabling that follows the three switches, read from the driver's listing after OK.
class EnablingProbe : public CSHSetDlg {
public:
    bool radius = false, ratio = false, height = false, minutes = false;
    // Reads the enabling at the moment of OK, then closes through OnCancel, so TSunConfig keeps
    // the values SetUp gave it.
    void OnOK() override {
        radius = GetDlgItem(kObjScopeRadius)->IsWindowEnabled();
        ratio = GetDlgItem(kObjScopeRatio)->IsWindowEnabled();
        height = GetDlgItem(kBuildLimitHeight)->IsWindowEnabled();
        minutes = GetDlgItem(kAlarmMinutes)->IsWindowEnabled();
        CSHSetDlg::OnCancel();
    }
};

TEST_F(OptionsDialogTest, SwitchesEnableTheirFields) {
    struct Case {
        const char* name;
        const char* clicks;  // starting from: 0x10 ticked, 0x20 and alarm clear
        bool radius, height, minutes;
    };
    const Case cases[] = {
        {"as loaded", "", true, true, false},
        {"both range switches cleared", "@1265\n", false, false, false},
        {"occlusion limit alone", "@1265\n@1267\n", true, false, false},
        {"alarm", "@1263\n", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnablingProbe d;
        Outcome r = run(d, std::string(c.clicks) + "@OK\n");
        EXPECT_FALSE(r.stopped) << r.out;
        EXPECT_EQ(d.radius, c.radius);
        // The ratio field is enabled and disabled together with the radius field, so it shares the
        // radius expectation.
        EXPECT_EQ(d.ratio, c.radius);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.minutes, c.minutes);
    }
}

TEST_F(OptionsDialogTest, ReducedTemplateHidesTheSwitchesItLacks) {
    CSHSetDlg d(CSHSetDlg::kReducedTemplate);
    Outcome r = run(d, "@1261\n");
    // The reduced template hides control 1261, so the script stops at its first line, yet the
    // output still shows the dialog title 高级选项.
    EXPECT_TRUE(r.stopped) << "a hidden control cannot be addressed:\n" << r.out;
    EXPECT_NE(r.out.find("高级选项"), std::string::npos);
}

}  // namespace

// The modeless dialog base and foldable groups.
#include "nexkit/modeless_dialog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/mfc/ui/driver.h"

namespace {

// Id under which resources() registers the dialog template; GroupDialog passes it to WGroupDlg, so
// both must agree.
constexpr UINT kDialog = 1141;

ui::ResourceModule& resources() {
    // Built once, on the first call, by the immediately run lambda. Later calls return the same
    // module, so every test shares one set of templates.
    static ui::ResourceModule* m = [] {
        auto* module = new ui::ResourceModule("modeless_test");
        ui::DialogTemplate t;
        t.id = kDialog;
        t.caption = L"最大体型";
        // Appends a control template. Controls keep the order of these calls, so 1367 follows
        // group box 1351 in the dialog.
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            t.controls.push_back(c);
        };
        add(1180, ui::ControlKind::Edit, L"");
        add(1351, ui::ControlKind::GroupBox, L"高级");
        add(1367, ui::ControlKind::CheckBox, L"自动分层");
        add(1183, ui::ControlKind::Edit, L"");
        add(1400, ui::ControlKind::GroupBox, L"其他");
        add(1401, ui::ControlKind::CheckBox, L"其他项");
        add(1243, ui::ControlKind::DateTime, L"");
        add(IDOK, ui::ControlKind::Button, L"确定");
        module->add_dialog(t);
        return module;
    }();
    return *m;
}

class GroupDialog : public WGroupDlg {
public:
    GroupDialog() : WGroupDlg(kDialog) {}
    WGroupCtrl advanced{0};
    bool opened_at_ok = true;
    // The base init must run first so the dialog's controls exist. Only then can group 1351 be
    // subclassed and folded.
    BOOL OnInitDialog() override {
        WGroupDlg::OnInitDialog();
        advanced.SubclassDlgItem(1351, this);
        AddTip(1367, L"只有各层层高相同，才可以使用自动分层!");
        // The group starts folded. The first test expects check box 1367 to be hidden as a result.
        advanced.Fold();
        return TRUE;
    }
    void OnOK() override {
        // Read before the base OnOK ends the dialog.
        opened_at_ok = advanced.IsOpened();
        WGroupDlg::OnOK();
    }
    std::vector<std::string> log;
    afx_msg void OnDropDown(NMHDR*, LRESULT*) {
        // The log records the state after each notification from date control 1243. This lets a
        // test check that the lock holds between drop-down and close-up.
        LockAutoHide();
        log.push_back(auto_hide_locked() ? "locked" : "unlocked");
    }
    afx_msg void OnDateChange(NMHDR*, LRESULT*) { log.push_back(auto_hide_locked() ? "change locked" : "change"); }
    afx_msg void OnCloseUp(NMHDR*, LRESULT*) {
        UnlockAutoHide();
        log.push_back(auto_hide_locked() ? "locked" : "unlocked");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GroupDialog, WGroupDlg)
    ON_NOTIFY(DTN_DROPDOWN, 1243, &GroupDialog::OnDropDown)
    ON_NOTIFY(DTN_DATETIMECHANGE, 1243, &GroupDialog::OnDateChange)
    ON_NOTIFY(DTN_CLOSEUP, 1243, &GroupDialog::OnCloseUp)
END_MESSAGE_MAP()

TEST(ModelessDialog, FoldedGroupsHideTheirControls) {
    std::istringstream in("@1367=1\n@1351\n@1367=1\n@1401=1\n@OK\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "m.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope res(resources());
    GroupDialog d;
    // Once the reader stops, the modal loop ends with IDCANCEL, not with the script's @OK.
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_TRUE(reader.stopped());  // the first line addresses a folded (hidden) control
    EXPECT_NE(reader.failure().find("m.scr:1: check 1367 \"自动分层\" is hidden"), std::string::npos) << reader.failure();
}

TEST(ModelessDialog, TipsLocksAndModalEndCode) {
    std::istringstream in("@1351\n@1367=1\n@OK\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "m.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope res(resources());
    GroupDialog d;
    // Locks nest: after two locks, one unlock still leaves the dialog locked. A third unlock, one
    // more than the locks, still reads as unlocked.
    d.LockAutoHide();
    d.LockAutoHide();
    d.UnlockAutoHide();
    EXPECT_TRUE(d.auto_hide_locked());
    d.UnlockAutoHide();
    d.UnlockAutoHide();
    EXPECT_FALSE(d.auto_hide_locked());
    EXPECT_EQ(d.DoModal(), IDOK) << out.str();
    EXPECT_FALSE(reader.stopped()) << reader.failure();
    EXPECT_TRUE(d.opened_at_ok);
}

TEST(ModelessDialog, CreatedModelessItStaysOpenUntilClosed) {
    // Sets edit 1180 and date control 1243, then closes. The test expects setting 1243 to raise
    // the drop-down, change and close-up notifications, in that order.
    std::istringstream in("@1180=900\n@1243=2024-06-21\n@CLOSE\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "m.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope res(resources());
    GroupDialog d;
    ASSERT_TRUE(d.CreateModeless());
    EXPECT_EQ(d.GetTip(1367), L"只有各层层高相同，才可以使用自动分层!");
    // CreateModeless adds one open panel. run_panels feeds it the script until @CLOSE, after which
    // none is open.
    EXPECT_EQ(ui::open_panels().size(), 1u);
    ui::run_panels();
    EXPECT_TRUE(ui::open_panels().empty());
    EXPECT_FALSE(reader.stopped()) << reader.failure();
    CString height;
    // The control's text can still be read from d after the panel closed.
    d.GetDlgItemText(1180, height);
    EXPECT_EQ(height, L"900");
    EXPECT_EQ(d.log, (std::vector<std::string>{"locked", "change locked", "unlocked"}));
}

}  // namespace

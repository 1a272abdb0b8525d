// A host dialog lending the command line: hidden while the lines that follow go to the prompt
// that borrowed it, printed anew when it takes the line back, or left hidden for its caller.
#include "platform/mfc/ui/host_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"

namespace {

constexpr UINT kTemplate = 9100;
constexpr int kPickButton = 1001;

ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("host-dialogs-test");
        ui::DialogTemplate t;
        t.id = kTemplate;
        t.caption = L"借用命令行";
        t.add_control(kPickButton, ui::ControlKind::Button, L"选择<");
        t.add_control(IDOK, ui::ControlKind::Button, L"确定");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

/// Its button borrows the command line for one answer, as a selection prompt would.
class LendingDialog : public CAcUiDialog {
public:
    explicit LendingDialog(bool restore) : CAcUiDialog(kTemplate), restore_(restore) {}
    std::string answer;
    bool hidden_while_lent = false, lent_flag = false, visible_after = false;

protected:
    afx_msg void OnPick() {
        BeginEditorCommand();
        hidden_while_lent = !IsWindowVisible();
        lent_flag = lends_command_line();
        ui::current_reader().out() << "\nprompt:";
        if (auto line = ui::current_reader().next_line()) answer = line->text;
        CompleteEditorCommand(restore_ ? TRUE : FALSE);
        visible_after = IsWindowVisible() != FALSE;
        if (!restore_) EndDialog(IDCANCEL);   // a caller that does not come back ends the dialog itself
    }
    DECLARE_MESSAGE_MAP()

private:
    bool restore_;
};

BEGIN_MESSAGE_MAP(LendingDialog, CAcUiDialog)
    ON_BN_CLICKED(kPickButton, &LendingDialog::OnPick)
END_MESSAGE_MAP()

size_t count(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
    return n;
}

TEST(HostDialogs, ADialogLendsTheCommandLineAndTakesItBack) {
    struct Case {
        const char* name;
        bool restore;
        INT_PTR code;
        size_t printed;
    } cases[] = {
        {"restored: shown and printed again, then OK", true, IDOK, 2},
        {"not restored: stays hidden", false, IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in("@1001\n@OK\n@OK\n");
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
        ui::ReaderScope scope(reader);
        ui::ResourceScope module(resources());
        LendingDialog dialog(c.restore);
        EXPECT_EQ(dialog.DoModal(), c.code) << out.str();
        EXPECT_EQ(dialog.answer, "@OK") << "the line after the click went to the prompt, not to the dialog";
        EXPECT_TRUE(dialog.hidden_while_lent);
        EXPECT_TRUE(dialog.lent_flag);
        EXPECT_EQ(dialog.visible_after, c.restore);
        EXPECT_EQ(count(out.str(), "借用命令行"), c.printed) << out.str();
        EXPECT_FALSE(reader.stopped()) << reader.failure();
    }
}

}  // namespace

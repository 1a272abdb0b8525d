// The main dialog's window parts beyond its buttons: the program's icon and the system menu's
// commands, sent as the system sends them.
#include "hostprep/dialogs.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct ScriptedRun {
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    ui::ResourceScope resources;
    explicit ScriptedRun(const std::string& script)
        : in(script), reader(in, /*terminal=*/false, "t.scr", &out), scope(reader),
          resources(hostprep::hostprep_resources()) {}
};

TEST(HostprepDialog, TheProgramsIconIsTheBigAndSmallIconAndTheDragIcon) {
    ScriptedRun run("");
    CHostprepDlg dialog;
    ASSERT_TRUE(dialog.Create(hostprep::IDD_HOSTPREP_DIALOG));
    const HICON icon = LoadIcon(hostprep::hostprep_resources().handle(), hostprep::IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr) << "icon 128 is one of the program's resources";
    EXPECT_EQ(dialog.icon(), icon);
    EXPECT_EQ(dialog.GetIcon(TRUE), icon);
    EXPECT_EQ(dialog.GetIcon(FALSE), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(dialog.SendMessage(WM_QUERYDRAGICON)), icon);
    dialog.DestroyWindow();
}

// Any command whose value with its lowest four bits cleared is 16 opens the About box; every other
// command has the default handling, where Close ends the dialog as its close box does.
TEST(HostprepDialog, SystemCommandsOpenTheAboutBoxOnlyForItsValue) {
    struct Case {
        const char* name;
        UINT command;
        bool about;
        bool ended;
    } cases[] = {
        {"the About item", 0x0010, true, false},
        {"its value with low bits the system sets", 0x0013, true, false},
        {"the next value", 0x0020, false, false},
        {"Move has no headless meaning", SC_MOVE, false, false},
        {"Close", SC_CLOSE, false, true},
        {"Close with low bits", SC_CLOSE | 0x2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRun run("@OK\n");
        CHostprepDlg dialog;
        ASSERT_TRUE(dialog.Create(hostprep::IDD_HOSTPREP_DIALOG));
        dialog.SendMessage(WM_SYSCOMMAND, c.command, 0);
        const std::string out = run.out.str();
        EXPECT_EQ(out.find("Dialog \"关于 HOSTPREP\" (100)") != std::string::npos, c.about) << out;
        EXPECT_EQ(run.reader.at_end(), c.about) << "the About box took its line";
        EXPECT_EQ(dialog.ended(), c.ended);
        if (c.ended) EXPECT_EQ(dialog.end_code(), IDCANCEL);
        dialog.DestroyWindow();
    }
}

}  // namespace

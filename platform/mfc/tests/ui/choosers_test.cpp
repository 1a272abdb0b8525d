// Message boxes, file, folder and colour choosers, modeless panels and per-module resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/mfc/exception.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/host_dialogs.h"
#include "platform/win/codepage.h"

namespace {

// Makes a script the current input of the dialogs for its lifetime, while out collects everything
// the dialogs print. Members are built in declaration order, so in and out exist before reader
// refers to them. scope is built last and destroyed first, so the reader stops being current
// before it goes away.
struct Session {
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    // terminal makes the reader act like a person at a keyboard: an Enter takes the default, and a
    // bad path asks again instead of stopping the script.
    Session(const std::string& script, bool terminal = false)
        : in(script), reader(in, terminal, "s.scr", &out), scope(reader) {}
    // Drains the lines that are still unread, ending each one with a newline, so a test can see
    // exactly what a dialog left for whatever follows.
    std::string rest() {
        std::string r;
        while (auto l = reader.next_line()) r += l->text + "\n";
        return r;
    }
};

TEST(MessageBox, TakesOnlyAnswersOfItsButtonsAndOtherwiseTheDefault) {
    // left lists the script lines that must still be unread after the box has answered.
    struct Case {
        const char* name;
        UINT type;
        const char* script;
        int answer;
        const char* left;
    };
    const Case cases[] = {
        {"ok box, empty script", MB_OK, "", IDOK, ""},
        {"ok box leaves the next line", MB_OK, "@101=3\n", IDOK, "@101=3\n"},
        {"yes", MB_YESNO, "@YES\n@OK\n", IDYES, "@OK\n"},
        {"no, lower case", MB_YESNO, "@no\n", IDNO, ""},
        {"second button is the default", MB_YESNO | MB_DEFBUTTON2, "x\n", IDNO, "x\n"},
        {"an answer the box lacks is left", MB_YESNO, "@OK\n", IDYES, "@OK\n"},
        {"cancel of ok/cancel", MB_OKCANCEL | MB_ICONQUESTION, "@CANCEL\n", IDCANCEL, ""},
        {"retry", MB_RETRYCANCEL, "@RETRY\n", IDRETRY, ""},
        {"script empty line is not an answer", MB_OKCANCEL | MB_DEFBUTTON2, "\n", IDCANCEL, "\n"},
    };
    // Only an @ line naming one of the box's own buttons is consumed. Any other line, including an
    // empty one, stays unread and the default button answers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.script);
        // The question text is printed to out whatever the answer turns out to be.
        EXPECT_EQ(AfxMessageBox(L"是否替换已有项？", c.type), c.answer);
        EXPECT_NE(s.out.str().find("是否替换已有项？"), std::string::npos);
        EXPECT_EQ(s.rest(), c.left);
    }
}

TEST(MessageBox, EnterAtATerminalTakesTheDefault) {
    // At a terminal, the empty line is taken as Enter and consumed; with MB_DEFBUTTON2 the default
    // is No.
    Session s("\nnext\n", /*terminal=*/true);
    EXPECT_EQ(::MessageBox(nullptr, L"t", L"警告", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(s.rest(), "next\n");
}

TEST(MessageBox, EscAtATerminalIsCancelOrTheDefaultAndGoesNoFurther) {
    // ESC means Cancel when the box has a Cancel button, and otherwise the default button: No with
    // MB_DEFBUTTON2, OK for a plain OK box.
    struct Case {
        UINT type;
        int answer;
    } cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_OK, IDOK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Session s("@ESC\nnext\n", /*terminal=*/true);
        EXPECT_EQ(::MessageBox(nullptr, L"t", L"警告", c.type), c.answer);
        EXPECT_EQ(s.rest(), "next\n");   // the key is not left to cancel the next question
    }
}

class TempDir : public ::testing::Test {
protected:
    // The process id in the name keeps parallel runs apart. SetUp creates the directory and
    // TearDown removes all of it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ui_choosers_" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::create_directories(dir);
        // zone.txt is the one existing file, used for the open cases and for the replace question.
        std::ofstream(dir / "zone.txt") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(TempDir, FileDialogReadsAPathOrCancel) {
    std::string existing = (dir / "zone.txt").string();
    // stopped says whether the dialog must have stopped the script reader, which a script does on
    // a missing file or at the end of its lines.
    struct Case {
        const char* name;
        BOOL open;
        std::string script;
        INT_PTR code;
        std::string path;
        bool stopped;
    };
    const Case cases[] = {
        {"existing file", TRUE, existing + "\n", IDOK, existing, false},
        {"default extension added", TRUE, (dir / "zone").string() + "\n", IDOK, existing, false},
        {"cancel", TRUE, "@CANCEL\n", IDCANCEL, "", false},
        {"missing file in a script stops", TRUE, (dir / "none.txt").string() + "\n", IDCANCEL, "", true},
        {"save to a new file", FALSE, (dir / "out.txt").string() + "\n", IDOK, (dir / "out.txt").string(), false},
        {"end of script", TRUE, "", IDCANCEL, "", true},
    };
    // "zone" becomes zone.txt through the default extension. In a script, a missing file with
    // OFN_FILEMUSTEXIST, or running out of lines, stops the reader and returns IDCANCEL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.script);
        // The filter lists a description and a pattern separated by |, and the list ends with ||.
        CFileDialog dlg(c.open, L"txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, L"文本 (*.txt)|*.txt||");
        dlg.m_ofn.lpstrTitle = L"选择地区数据库文本文件";
        EXPECT_EQ(dlg.DoModal(), c.code);
        EXPECT_EQ(platform::win::narrow(dlg.GetPathName().str()), c.path);
        EXPECT_EQ(s.reader.stopped(), c.stopped) << s.out.str();
        // The title set in m_ofn is printed with the prompt.
        EXPECT_NE(s.out.str().find("选择地区数据库文本文件"), std::string::npos);
    }
}

TEST_F(TempDir, SaveDialogAsksBeforeReplacingAnExistingFile) {
    const std::string existing = (dir / "zone.txt").string(), fresh = (dir / "新表.txt").string();
    // asked is true when the "already exists" question was printed; rest holds the lines that must
    // stay unread.
    struct Case {
        const char* name;
        BOOL open;
        DWORD flags;
        std::string script;
        INT_PTR code;
        std::string path;
        bool asked;
        std::string rest = "";   // the lines left for what follows
    };
    const Case cases[] = {
        {"yes takes it", FALSE, OFN_OVERWRITEPROMPT, existing + "\n@YES\n", IDOK, existing, true},
        // A script may say yes in advance, so that it runs again over what it wrote before.
        {"yes in advance for a new file", FALSE, OFN_OVERWRITEPROMPT, fresh + "\n@YES\n", IDOK, fresh, false},
        {"one yes answers one question", FALSE, OFN_OVERWRITEPROMPT, existing + "\n@YES\n@YES\n", IDOK, existing, true,
         "@YES\n"},
        {"no question without the flag", FALSE, OFN_HIDEREADONLY, fresh + "\n@YES\n", IDOK, fresh, false, "@YES\n"},
        {"no reads a path again", FALSE, OFN_OVERWRITEPROMPT, existing + "\n@NO\n" + fresh + "\n", IDOK, fresh, true},
        {"no, then cancel", FALSE, OFN_OVERWRITEPROMPT, existing + "\n@NO\n@CANCEL\n", IDCANCEL, "", true},
        {"no answer takes the default no", FALSE, OFN_OVERWRITEPROMPT, existing + "\n" + fresh + "\n", IDOK, fresh, true},
        {"a new file is not asked about", FALSE, OFN_OVERWRITEPROMPT, fresh + "\n", IDOK, fresh, false},
        {"without the flag", FALSE, OFN_HIDEREADONLY, existing + "\n", IDOK, existing, false},
        {"open dialogs never ask", TRUE, OFN_OVERWRITEPROMPT, existing + "\n", IDOK, existing, false},
    };
    // After a path, an @YES is consumed even when no question was asked, but only with
    // OFN_OVERWRITEPROMPT. An answer of No, or a path line where the answer should be, leads to a
    // fresh path being read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.script);
        CFileDialog dlg(c.open, nullptr, nullptr, c.flags, L"文本 (*.txt)|*.txt||");
        EXPECT_EQ(dlg.DoModal(), c.code);
        EXPECT_EQ(platform::win::narrow(dlg.GetPathName().str()), c.path);
        if (c.path == fresh) {
            EXPECT_EQ(dlg.GetFileName(), L"新表.txt");
        }
        // Whether the question was asked is found from the printed text, which starts with the
        // full path.
        EXPECT_EQ(s.out.str().find(existing + " already exists.") != std::string::npos, c.asked) << s.out.str();
        EXPECT_EQ(s.rest(), c.rest);
        // None of these cases may stop the reader, even the one that ends with cancel.
        EXPECT_FALSE(s.reader.stopped());
    }
}

TEST_F(TempDir, MissingFileAtATerminalAsksAgain) {
    // At a terminal, a missing file prints "does not exist" and the next line is read as a new
    // path, instead of stopping the script.
    Session s((dir / "none.txt").string() + "\n" + (dir / "zone.txt").string() + "\n", /*terminal=*/true);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFileName(), L"zone.txt");
    // GetFileExt returns the extension without its dot.
    EXPECT_EQ(dlg.GetFileExt(), L"txt");
    EXPECT_NE(s.out.str().find("does not exist"), std::string::npos);
}

TEST_F(TempDir, FolderAndColourChoosers) {
    {
        Session s(dir.string() + "\n");
        BROWSEINFO info;
        info.lpszTitle = L"输出目录";
        // The folder path is read from the script; the returned item list belongs to the caller
        // and is freed with ILFree below.
        LPITEMIDLIST item = SHBrowseForFolder(&info);
        ASSERT_NE(item, nullptr);
        wchar_t path[MAX_PATH];
        EXPECT_TRUE(SHGetPathFromIDList(item, path));
        EXPECT_EQ(platform::win::narrow(path), dir.string());
        ILFree(item);
    }
    {
        Session s((dir / "zone.txt").string() + "\n");  // a file is no folder
        // A file path is not accepted as a folder, so the reader stops and the call returns null,
        // here even with no BROWSEINFO given.
        EXPECT_EQ(SHBrowseForFolder(nullptr), nullptr);
        EXPECT_TRUE(s.reader.stopped());
    }
    // acedSetColorDialog changes colour only when it returns true. 256 is accepted only when meta
    // is set, while @CANCEL or text that is not a number leave the starting 3.
    struct Case {
        const char* script;
        bool meta;
        bool chosen;
        int colour;
    };
    const Case cases[] = {{"7\n", false, true, 7}, {"256\n", true, true, 256}, {"256\n", false, false, 3},
                          {"@CANCEL\n", true, false, 3}, {"red\n", true, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Session s(c.script);
        int colour = 3;
        EXPECT_EQ(acedSetColorDialog(colour, c.meta, 1), c.chosen);
        EXPECT_EQ(colour, c.colour);
    }
    // CColorDialog reads red, green and blue separated by commas, with spaces allowed around them.
    Session s("255, 128,0\n");
    CColorDialog rgb(RGB(1, 2, 3), CC_FULLOPEN);
    EXPECT_EQ(rgb.DoModal(), IDOK);
    EXPECT_EQ(rgb.GetColor(), RGB(255, 128, 0));
}

// ---- panels and resources

constexpr UINT kPanel = 1000;

// A modeless panel whose handlers log each routed notification. OnClose destroys the window, which
// is what removes it from the open panels.
class Panel : public CAcUiDialog {
public:
    Panel() : CAcUiDialog(kPanel) {}
    std::vector<std::string> log;
    afx_msg void OnApply() { log.push_back("apply"); }
    afx_msg void OnHeightChange() { log.push_back("height"); }
    afx_msg void OnClose() {
        log.push_back("close");
        // Without DestroyWindow the panel would stay open, and the reading loop in the test would
        // never see open_panels become empty.
        DestroyWindow();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Panel, CAcUiDialog)
    ON_BN_CLICKED(1359, &Panel::OnApply)
    ON_EN_CHANGE(1180, &Panel::OnHeightChange)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

ui::DialogTemplate panel_template(const wchar_t* caption) {
    // The static text before the edit gives the label that a script line such as @计算高度=900 uses
    // for the edit.
    ui::DialogTemplate t;
    t.id = kPanel;
    t.caption = caption;
    auto add = [&](int id, ui::ControlKind kind, const wchar_t* text) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        t.controls.push_back(c);
    };
    add(-1, ui::ControlKind::Static, L"计算高度:");
    add(1180, ui::ControlKind::Edit, L"");
    add(1359, ui::ControlKind::CheckBox, L"自动合并");
    add(IDOK, ui::ControlKind::Button, L"确定");
    return t;
}

TEST(Panels, StayOpenAcrossReadsAndEndWithClose) {
    // The module holds the dialog template; the scope makes it current, so that Create(kPanel) can
    // find the template.
    ui::ResourceModule plugin("panel_test");
    plugin.add_dialog(panel_template(L"光线切割器"));
    ui::ResourceScope resources(plugin);
    Session s("@计算高度=900\n@1359\n1,2\n@CLOSE\n");
    Panel panel;
    ASSERT_TRUE(panel.Create(kPanel));
    // Creating the panel prints its caption and id to the output.
    EXPECT_NE(s.out.str().find("Dialog \"光线切割器\" (1000)"), std::string::npos);
    // A prompt reads lines; panel lines go to the panel, others stay with the prompt.
    std::vector<std::string> for_prompt;
    while (auto line = s.reader.next_line()) {
        // offer_panel_line reports an error, or else whether an open panel took the line; a line
        // that was not taken stays with the prompt.
        auto taken = ui::offer_panel_line(*line);
        ASSERT_TRUE(taken) << taken.error().message;
        if (!*taken) for_prompt.push_back(line->text);
        // Once the last panel has closed, the lines that follow belong to the prompt again, so
        // reading stops.
        if (ui::open_panels().empty()) break;
    }
    EXPECT_EQ(for_prompt, std::vector<std::string>{"1,2"});
    EXPECT_TRUE(ui::open_panels().empty());
    // Setting 900 into the edit gives three height entries, then the click on 1359 gives apply and
    // @CLOSE gives close.
    EXPECT_EQ(panel.log, (std::vector<std::string>{"height", "height", "height", "apply", "close"}));
}

TEST(Panels, RunPanelsReadsUntilClosedAndRefusesOtherLines) {
    ui::ResourceModule plugin("panel_test2");
    plugin.add_dialog(panel_template(L"面板"));
    ui::ResourceScope resources(plugin);
    Session s("@1359\nnot for a panel\n@CLOSE\n");
    Panel panel;
    ASSERT_TRUE(panel.Create(kPanel));
    // run_panels reads lines until every panel is closed. A line that no panel takes stops the
    // reader, and the failure names the script and its line number.
    ui::run_panels();
    EXPECT_TRUE(s.reader.stopped());
    EXPECT_NE(s.reader.failure().find("s.scr:2: no open panel takes \"not for a panel\""), std::string::npos);
    // Reading stopped at the second line, so @CLOSE was never reached and only apply was logged.
    EXPECT_EQ(panel.log, std::vector<std::string>{"apply"});
}

/// Paints controls that have a tooltip in blue while they are enabled.
class TipDialog : public CAcUiDialog {
public:
    TipDialog() : CAcUiDialog(kPanel) {}
    CToolTipCtrl tips;
    BOOL OnInitDialog() override {
        // The base class runs first so the controls exist before GetDlgItem looks up 1359.
        CAcUiDialog::OnInitDialog();
        tips.Create(this);
        tips.AddTool(GetDlgItem(1359), L"提示");
        return TRUE;
    }
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
        HBRUSH brush = CAcUiDialog::OnCtlColor(dc, wnd, kind);
        TOOLINFO info;
        // GetToolInfo only succeeds for a window registered with AddTool, and of the controls only
        // 1359 is registered.
        if (wnd->IsWindowEnabled() && tips.GetToolInfo(info, wnd)) dc->SetTextColor(RGB(0, 0, 255));
        return brush;
    }
    // Paints 1359 while enabled, then 1359 after disabling it, then 1180, which has no tooltip.
    // The handler does not end the dialog, so the script's @CANCEL does that.
    afx_msg void OnTick() {
        CDC dc;
        ui::paint_colours(*GetDlgItem(1359), dc);
        colours.push_back(dc.GetTextColor());
        GetDlgItem(1359)->EnableWindow(FALSE);
        CDC dc2;
        ui::paint_colours(*GetDlgItem(1359), dc2);
        colours.push_back(dc2.GetTextColor());
        CDC dc3;
        ui::paint_colours(*GetDlgItem(1180), dc3);
        colours.push_back(dc3.GetTextColor());
    }
    std::vector<COLORREF> colours;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipDialog, CAcUiDialog)
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDOK, &TipDialog::OnTick)
END_MESSAGE_MAP()

TEST(Painting, ControlsWithTooltipsAreBlueWhileEnabled) {
    ui::ResourceModule plugin("tips");
    plugin.add_dialog(panel_template(L"高级选项"));
    ui::ResourceScope resources(plugin);
    Session s("@OK\n@CANCEL\n");
    TipDialog d;
    // @OK reaches OnTick through the message map instead of closing the dialog; @CANCEL then ends
    // it with IDCANCEL.
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    // Only the enabled control with a tooltip is blue; the other two keep the text colour 0, which
    // is RGB(0, 0, 0).
    EXPECT_EQ(d.colours, (std::vector<COLORREF>{RGB(0, 0, 255), 0, 0}));
}

TEST(Resources, TheCurrentModuleDecidesWhichTemplateAndStringLoad) {
    // Both modules use the same template id and string id, so which module is current decides the
    // result; string 77 exists only in second.
    ui::ResourceModule first("first"), second("second");
    first.add_dialog(panel_template(L"第一"));
    second.add_dialog(panel_template(L"第二"));
    first.add_string(32794, L"两点自由绘制");
    second.add_string(32794, L"other");
    second.add_string(77, L"only in second");
    struct Case {
        ui::ResourceModule* module;
        const char* caption;
        const wchar_t* text;
    };
    const Case cases[] = {{&first, "第一", L"两点自由绘制"}, {&second, "第二", L"other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // The scope lasts one iteration, and its destruction puts back the module that was current
        // before it.
        ui::ResourceScope scope(*c.module);
        Session s("@CANCEL\n");
        CAcUiDialog dlg(kPanel);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_NE(s.out.str().find(std::string("Dialog \"") + c.caption + "\""), std::string::npos);
        CString text;
        EXPECT_TRUE(text.LoadString(32794));
        EXPECT_EQ(text, c.text);
        // AfxGetResourceHandle reports the handle of whichever module is current.
        EXPECT_EQ(AfxGetResourceHandle(), c.module->handle());
    }
    // By handle, as the host's document manager pushes and pops.
    ASSERT_TRUE(ui::push_resource_handle(second.handle()));
    EXPECT_EQ(&ui::current_resources(), &second);
    ui::pop_resource_handle();
    // A null handle is refused, so there is nothing to pop.
    EXPECT_FALSE(ui::push_resource_handle(nullptr));
    // Not in the current module: the other modules are searched, as the framework does.
    ui::ResourceScope scope(first);
    CString text;
    // String 77 is found in second even though first is current; 78 is in no module, so loading it
    // fails.
    EXPECT_TRUE(text.LoadString(77));
    EXPECT_FALSE(text.LoadString(78));
    // A missing template fails DoModal with -1 and says so.
    ui::ResourceModule empty("empty");
    ui::ResourceScope none(empty);
    Session s("");
    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_NE(s.out.str().find("dialog template 4242 is missing"), std::string::npos);
}

}  // namespace

namespace {
TEST(MessageBox, FrameworkErrorReportsGoThroughTheMessageBox) {
    // No hook is set, so ReportError goes to the scripted message box. That box reads @CANCEL and
    // prints its buttons with the default one.
    Session s("@CANCEL\n");
    CException* e = new CException();
    EXPECT_EQ(e->ReportError(MB_OKCANCEL), IDCANCEL);
    e->Delete();
    EXPECT_NE(s.out.str().find("[@OK @CANCEL; default @OK]"), std::string::npos) << s.out.str();
}
}  // namespace

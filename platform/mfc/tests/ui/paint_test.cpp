// Window pictures: WM_PAINT on UpdateWindow and on the pump, drawing through window DCs, and the
// driver's snapshot read back with Pillow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

namespace fs = std::filesystem;

namespace {

// Dialog template id shared by the PaintDialog constructor and the template built in
// paint_resources; the two must match for DoModal to find the layout.
constexpr UINT kPaintDialog = 9100;
// The colour Swatch paints and that the pixel checks compare against.
constexpr COLORREF kRed = RGB(255, 0, 0);

/// A control that paints a red square in its top-left corner and counts its paints.
class Swatch : public CWnd {
public:
    // Counts OnPaint calls, so the tests can tell whether a paint ran at once, on the pump, or not
    // at all.
    int paints = 0;
    afx_msg void OnPaint() {
        // CPaintDC validates the update region it paints, so a later UpdateWindow finds nothing
        // pending until the swatch is invalidated again.
        CPaintDC dc(this);
        // Covers pixels (0,0) to (7,7); the tests expect (7,7) to be red and (8,8) not.
        dc.FillSolidRect(0, 0, 8, 8, kRed);
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Swatch, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class PaintDialog : public CDialog {
public:
    PaintDialog() : CDialog(kPaintDialog) {}
    Swatch swatch;
    // Recorded while the dialog is open because the snapshot test reads these after DoModal has
    // returned, to compute where to look in the image.
    CRect client;
    CRect swatch_in_client;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Attaches `swatch` to the Custom control with id 300 in the template, so that control's
        // paints go through Swatch::OnPaint.
        swatch.SubclassDlgItem(300, this);
        GetClientRect(&client);
        swatch.GetWindowRect(&swatch_in_client);
        // The window rectangle arrives in screen coordinates; converting it to dialog client
        // coordinates matches the snapshot's pixels, whose size the test compares with `client`.
        ScreenToClient(&swatch_in_client);
        return TRUE;
    }
    /// Ticking the box draws a blue dot on the swatch directly, outside its paint.
    afx_msg void OnTick() {
        // A client DC draws straight into the swatch's picture outside WM_PAINT, so the snapshot
        // after the tick shows whether such drawing is kept.
        CClientDC dc(&swatch);
        // A 2x2 dot at (4,4) changes four pixels, which is why the snapshot test expects more than
        // four changed pixels once the check mark is drawn too.
        dc.FillSolidRect(4, 4, 2, 2, RGB(0, 0, 255));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaintDialog, CDialog)
    ON_BN_CLICKED(302, &PaintDialog::OnTick)
END_MESSAGE_MAP()

ui::ResourceModule& paint_resources() {
    // Built on the first call only; every later run in this file reuses the same module.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("paint_test");
        ui::DialogTemplate t;
        t.id = kPaintDialog;
        t.caption = L"图片";
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            // Only the Custom control gets a window class name, the class Swatch windows are
            // created with.
            if (kind == ui::ControlKind::Custom) c.class_name = L"Swatch";
            t.controls.push_back(c);
        };
        add(-1, ui::ControlKind::Static, L"日照分析:");
        add(301, ui::ControlKind::Edit, L"12.5");
        // Clicking 302 runs PaintDialog::OnTick through the message map.
        add(302, ui::ControlKind::CheckBox, L"冬至日");
        // The control subclassed as `swatch` in OnInitDialog.
        add(300, ui::ControlKind::Custom, L"");
        add(IDOK, ui::ControlKind::Button, L"确定");
        add(IDCANCEL, ui::ControlKind::Button, L"取消");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

/// Runs `script` against a new PaintDialog; returns the reader's failure ("" when none).
std::string run(PaintDialog& dialog, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    // Not a terminal, so a rejected answer stops the script, and the failure is prefixed with the
    // script name "p.scr".
    ui::ScriptReader reader(in, false, "p.scr", &out);
    // Both scopes must be in place before DoModal: the dialog takes its answers from the current
    // reader and its template from the current resource module.
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(paint_resources());
    dialog.DoModal();
    return reader.failure();
}

/// Runs /usr/bin/python3 on `script`; its output, or "" when Pillow is missing.
std::string python(const std::string& script) {
    // One fixed file name, overwritten on every call.
    fs::path py = fs::temp_directory_path() / "paint_test_check.py";
    std::ofstream(py) << script;
    // Standard error is folded into the output, so an import error comes back as text that does
    // not start with "ok".
    std::string cmd = "/usr/bin/python3 " + py.string() + " 2>&1";
    std::string out;
    // If popen fails, the output stays empty, which have_pillow also reads as no Pillow.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// "ok" is printed only when the import succeeds.
bool have_pillow() { return python("import PIL\nprint('ok')\n").starts_with("ok"); }

TEST(WindowPicture, UpdateWindowPaintsAtOnceAndInvalidatePaintsOnThePump) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    Swatch swatch;
    ASSERT_TRUE(swatch.Create(L"Swatch", L"", WS_VISIBLE | WS_CHILD, CRect(0, 0, 40, 30), &parent, 7));
    // Invalidating only marks the swatch for painting; no paint runs yet.
    swatch.Invalidate();
    EXPECT_EQ(swatch.paints, 0);
    // UpdateWindow paints the pending region before returning.
    swatch.UpdateWindow();
    EXPECT_EQ(swatch.paints, 1);
    swatch.UpdateWindow();  // nothing pending
    EXPECT_EQ(swatch.paints, 1);
    swatch.Invalidate();
    // An invalidated window paints when the message pump runs.
    ui::pump_messages();
    EXPECT_EQ(swatch.paints, 2);

    CClientDC dc(&swatch);
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(dc.GetPixel(7, 7), kRed);
    // (8,8) lies just outside the 8x8 square.
    EXPECT_NE(dc.GetPixel(8, 8), kRed);

    // GetDC draws into the same picture.
    CDC* window_dc = swatch.GetDC();
    window_dc->SetPixel(20, 20, RGB(0, 0, 255));
    // ReleaseDC reports 1 when the DC was released; the pixel set through it then reads back
    // through the client DC.
    EXPECT_EQ(swatch.ReleaseDC(window_dc), 1);
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(0, 0, 255));
    parent.DestroyWindow();
}

TEST(WindowPicture, RedrawWindowInvalidatesAndPaintsAtOnceWithUpdateNow) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    Swatch swatch;
    ASSERT_TRUE(swatch.Create(L"Swatch", L"", WS_VISIBLE | WS_CHILD, CRect(0, 0, 40, 30), &parent, 7));
    // Flushes any paint left from creation, so `before` is a settled count.
    swatch.UpdateWindow();
    const int before = swatch.paints;
    // With RDW_UPDATENOW the paint happens before RedrawWindow returns.
    EXPECT_TRUE(swatch.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW));
    EXPECT_EQ(swatch.paints, before + 1);
    EXPECT_TRUE(swatch.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE));   // on the next pump
    EXPECT_EQ(swatch.paints, before + 1);
    ui::pump_messages();
    EXPECT_EQ(swatch.paints, before + 2);
    EXPECT_TRUE(swatch.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW));    // nothing pending
    EXPECT_EQ(swatch.paints, before + 2);
    parent.DestroyWindow();
    // Destroying the parent takes the child window with it, so a redraw then fails.
    EXPECT_FALSE(swatch.RedrawWindow());
}

// Traced: the range call reports the default 0..100 and the step call the default step 10;
// stepping by 2 goes 0, 2, 4, then 4+2=6 passes 5 and starts over at 1; SETPOS 9 is clamped to 5;
// a delta of -3 gives 2; the 16-bit range 1..3 reports the previous 0..5 and keeps position 2.
TEST(ProgressBar, AnswersItsMessagesAsTheMemberFunctionsDo) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | WS_CHILD, CRect(0, 0, 80, 10), &parent, 9));
    struct Step {
        const char* name;
        UINT message;
        WPARAM w;
        LPARAM l;
        LRESULT answer;   // the previous value the message reports
        int pos, lower, upper;
    } steps[] = {
        {"range 0..5", PBM_SETRANGE32, 0, 5, MAKELONG(0, 100), 0, 0, 5},
        {"step 2", PBM_SETSTEP, 2, 0, 10, 0, 0, 5},
        {"step it", PBM_STEPIT, 0, 0, 0, 2, 0, 5},
        {"step it", PBM_STEPIT, 0, 0, 2, 4, 0, 5},
        {"past the end starts over", PBM_STEPIT, 0, 0, 4, 1, 0, 5},
        {"position clamped to the range", PBM_SETPOS, 9, 0, 1, 5, 0, 5},
        {"delta", PBM_DELTAPOS, static_cast<WPARAM>(-3), 0, 5, 2, 0, 5},
        {"16-bit range", PBM_SETRANGE, 0, MAKELONG(1, 3), MAKELONG(0, 5), 2, 1, 3},
        {"get position", PBM_GETPOS, 0, 0, 2, 2, 1, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The message answer must match what the member functions read back below.
        EXPECT_EQ(bar.SendMessage(s.message, s.w, s.l), s.answer);
        EXPECT_EQ(bar.GetPos(), s.pos);
        // Starting at -1 shows whether GetRange wrote both values.
        int lower = -1, upper = -1;
        bar.GetRange(lower, upper);
        EXPECT_EQ(lower, s.lower);
        EXPECT_EQ(upper, s.upper);
    }
    parent.DestroyWindow();
}

TEST(WindowPicture, DialogSnapshotReadsAsTheDialogAndBadPathsAreRefused) {
    // The check reads the PNG files with Pillow through python3, so it cannot run without it.
    if (!have_pillow()) GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    // The process id keeps concurrent runs from sharing files.
    fs::path dir = fs::temp_directory_path() / ("paint-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string whole = (dir / "dialog.png").string(), edit = (dir / "edit.png").string(),
                      ticked = (dir / "ticked.png").string();
    PaintDialog d;
    // In order: the whole dialog, the edit box alone, a click on 302 (drawing the blue dot), the
    // whole dialog again, then Cancel.
    std::string failure = run(d, "@0:snapshot=" + whole + "\n@301:snapshot=" + edit + "\n@302\n@0:snapshot=" +
                                     ticked + "\n@CANCEL\n");
    ASSERT_EQ(failure, "");
    std::ostringstream script;
    script << "from PIL import Image\n"
           << "im = Image.open('" << whole << "').convert('RGB')\n"
           << "print('size', im.size[0], im.size[1])\n"
           << "print('colours', len(im.getcolors(1 << 20)))\n"
           << "print('swatch', im.getpixel((" << d.swatch_in_client.left + 3 << ", " << d.swatch_in_client.top + 3
           << ")))\n"
           << "t = Image.open('" << ticked << "').convert('RGB')\n"
           << "print('dot', t.getpixel((" << d.swatch_in_client.left + 4 << ", " << d.swatch_in_client.top + 4
           << ")), 'changed', sum(1 for a, b in zip(im.getdata(), t.getdata()) if a != b))\n"
           << "e = Image.open('" << edit << "')\n"
           << "print('edit', e.size[0], e.size[1])\n";
    std::string out = python(script.str());
    EXPECT_NE(out.find("size " + std::to_string(d.client.Width()) + " " + std::to_string(d.client.Height())),
              std::string::npos)
        << out;
    int colours = 0;
    // The 8 skips the text "colours " to reach the number.
    if (auto at = out.find("colours "); at != std::string::npos) colours = std::atoi(out.c_str() + at + 8);
    EXPECT_GE(colours, 3) << out;
    EXPECT_NE(out.find("swatch (255, 0, 0)"), std::string::npos) << out;
    // "edit 0" would mean the edit box snapshot has zero width.
    EXPECT_EQ(out.find("edit 0"), std::string::npos) << out;
    // After the tick: the dot drawn outside the paint is kept, and the check mark shows (more
    // pixels changed than the dot's four).
    EXPECT_NE(out.find("dot (0, 0, 255)"), std::string::npos) << out;
    int changed = 0;
    if (auto at = out.find("changed "); at != std::string::npos) changed = std::atoi(out.c_str() + at + 8);
    EXPECT_GT(changed, 4) << out;

    // An unwritable path is invalid input naming the path, and the dialog stays usable.
    PaintDialog again;
    // The reader stops on this path, so the failure is returned with the path named in it.
    failure = run(again, "@0:snapshot=/nonexistent-dir/x.png\n@CANCEL\n");
    EXPECT_NE(failure.find("/nonexistent-dir/x.png"), std::string::npos) << failure;
    fs::remove_all(dir);
}

}  // namespace

// The colour and number controls in a probe dialog driven as a user would: the colour edit's
// formats, the spins' steps in their buddies, the slider's value, drag, keys, notifications and
// picture (read back with Pillow), and the colour box's picture.
#include "paintwork/library/color_controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <sstream>

#include "nexcore/guards.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

namespace {

namespace fs = std::filesystem;
using ui::ControlKind;

// Template id registered by probe_resources and passed by Probe to CDialog, so DoModal finds it
// only while a ResourceScope over that module is open, as run arranges.
constexpr UINT kProbe = 7140;
// Control ids that scripts address by number: "@202=1" moves kSpin and "@206=77" sets kSlider, and
// each listing line starts with one of these ids.
enum : int {
    kEdit = 201, kSpin = 202, kFactorEdit = 203, kFactorSpin = 204, kLoneSpin = 205, kSlider = 206, kBox = 207,
    kNarrowSlider = 208,
};

// Built on first use as a function-local static and never freed, so every test shares one module
// and the template is registered once.
ui::ResourceModule& probe_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("color_controls_test");
        ui::DialogTemplate t;
        t.id = kProbe;
        t.caption = L"颜色";
        t.add_control(IDC_STATIC, ControlKind::Static, L"红:");
        t.add_control(kEdit, ControlKind::Edit);
        // UDS_AUTOBUDDY takes the control added just before it as buddy, so this spin steps kEdit
        // and kFactorSpin below steps kFactorEdit; reordering the add_control calls would change
        // the pairs.
        t.add_control(kSpin, ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_ALIGNRIGHT);
        t.add_control(IDC_STATIC, ControlKind::Static, L"系数:");
        t.add_control(kFactorEdit, ControlKind::Edit);
        t.add_control(kFactorSpin, ControlKind::Spin, L"", UDS_AUTOBUDDY | UDS_ALIGNRIGHT);
        // No styles, so this spin has no buddy; FactorRangeAndDigitsAndASpinWithoutBuddy checks
        // that moving it changes no text.
        t.add_control(kLoneSpin, ControlKind::Spin);
        // The slider, the box and the narrow slider start as plain statics and become colour
        // controls only when OnInitDialog subclasses them.
        t.add_control(kSlider, ControlKind::Static);
        t.add_control(kBox, ControlKind::Static);
        t.add_control(kNarrowSlider, ControlKind::Static);
        t.add_control(IDOK, ControlKind::Button, L"确定");
        t.add_control(IDCANCEL, ControlKind::Button, L"取消");
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

/// Holds one control of each kind, as the material editor subclasses them.
class Probe : public CDialog {
public:
    Probe() : CDialog(kProbe) {}
    // Each member is attached to its control by SubclassDlgItem in OnInitDialog; before that the
    // objects have no window.
    CColorValueEdit edit;
    CColorSpin spin;
    CColorValueEdit factor_edit;
    CFactorSpin factor;
    CColorSpin lone;
    CColorSlider slider;
    CColorBox box;
    CColorSlider narrow;
    // Filled by OnSlider with one entry per slider notification, in order of arrival.
    std::vector<std::string> log;
    // Runs at the end of OnInitDialog, after subclassing, ranges and sizes, so tests can set and
    // read the controls on live windows.
    std::function<void(Probe&)> init;
    std::string last_edit, last_factor;  // the texts when the dialog closed

    // Scripts end with @CANCEL, so this is where the texts are read while the edits still exist;
    // after DoModal returns the windows are gone, and tests read last_edit and last_factor
    // instead.
    void OnCancel() override {
        last_edit = text(kEdit);
        last_factor = text(kFactorEdit);
        CDialog::OnCancel();
    }
    std::string text(int id) {
        CString s;
        GetDlgItemText(id, s);
        return platform::win::narrow(s.GetString());
    }

protected:
    // Subclassing comes first because SetRange and MoveWindow act through the member objects'
    // windows.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        edit.SubclassDlgItem(kEdit, this);
        spin.SubclassDlgItem(kSpin, this);
        factor_edit.SubclassDlgItem(kFactorEdit, this);
        factor.SubclassDlgItem(kFactorSpin, this);
        lone.SubclassDlgItem(kLoneSpin, this);
        slider.SubclassDlgItem(kSlider, this);
        box.SubclassDlgItem(kBox, this);
        narrow.SubclassDlgItem(kNarrowSlider, this);
        spin.SetRange(0, 255);
        factor.SetRange(0, 100);
        lone.SetRange(0, 255);
        // 256 pixels wide, so positions 0..255 match byte values one to one: SetValue(128) gives
        // GetPos() 128, and a drag to x = 10 reports 10.
        slider.MoveWindow(10, 200, 256, 20);
        box.MoveWindow(10, 230, 30, 12);
        // One pixel wide, so every value collapses to position 0 and GetValue() reads 0.
        narrow.MoveWindow(300, 200, 1, 20);
        if (init) init(*this);
        return TRUE;
    }
    // Handles WM_COLORSLIDER_CHANGED; the WPARAM carries the sender's control id, which is used
    // both to find the slider and in the log line, e.g. "slider 206 100".
    afx_msg LRESULT OnSlider(WPARAM id, LPARAM) {
        auto* s = static_cast<CColorSlider*>(GetDlgItem(static_cast<int>(id)));
        log.push_back("slider " + std::to_string(id) + " " + std::to_string(s->GetValue()));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe, CDialog)
    ON_MESSAGE(WM_COLORSLIDER_CHANGED, &Probe::OnSlider)
END_MESSAGE_MAP()

struct Outcome {
    // The listing the ScriptReader wrote while the dialog ran; tests search it for a control's
    // line.
    std::string out;
    // Set when the reader stopped on a script error; failure then holds the message.
    bool stopped;
    std::string failure;
};

// Runs the dialog modally with the script as its input. ReaderScope installs the reader and
// ResourceScope the probe template for exactly the life of DoModal, and the reader's state is
// copied out before both scopes end.
Outcome run(Probe& dialog, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "probe.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(probe_resources());
    dialog.DoModal();
    return Outcome{out.str(), reader.stopped(), reader.failure()};
}

std::string text_of(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return platform::win::narrow(s.GetString());
}

// Fraction mode shows value / 255 with three decimals: 1 / 255 = 0.0039 shows 0.004, and 128 / 255
// = 0.50196 shows 0.502. Reading goes back by truncation, so 0.5 × 255 = 127.5 reads 127. Text
// without a leading number, or an unknown mode, reads 0.
TEST(ColorValueEdit, ShowsAndReadsEachMode) {
    struct Case {
        const char* name;
        int mode;
        int value;
        const char* shown;
    } shows[] = {
        {"fraction of 0", kColorModeFraction, 0, "0.000"},
        {"fraction of 1 rounds up", kColorModeFraction, 1, "0.004"},
        {"fraction of 128", kColorModeFraction, 128, "0.502"},
        {"fraction of 255", kColorModeFraction, 255, "1.000"},
        {"byte", kColorModeByte, 128, "128"},
        {"integer", kColorModeInteger, 7, "7"},
        {"unknown mode shows nothing", 5, 128, ""},
    };
    struct Read {
        const char* name;
        int mode;
        const char* text;
        int value;
    } reads[] = {
        {"half truncates", kColorModeFraction, "0.5", 127},
        {"one", kColorModeFraction, "1", 255},
        {"no number reads 0", kColorModeFraction, "abc", 0},
        {"byte with trailing text", kColorModeByte, "12x", 12},
        {"byte no number", kColorModeByte, "x12", 0},
        {"unknown mode", 9, "12", 0},
    };
    // All checks run inside init, where the edit is live; the script only closes the dialog.
    Probe d;
    d.init = [&](Probe& p) {
        for (const Case& c : shows) {
            SCOPED_TRACE(c.name);
            p.edit.SetMode(c.mode);
            p.edit.SetValue(c.value);
            EXPECT_EQ(text_of(p.edit), c.shown);
        }
        for (const Read& r : reads) {
            SCOPED_TRACE(r.name);
            p.edit.SetMode(r.mode);
            p.edit.SetWindowText(platform::win::widen(r.text).c_str());
            EXPECT_EQ(p.edit.GetValue(), r.value);
        }
    };
    Outcome r = run(d, "@CANCEL\n");
    EXPECT_FALSE(r.stopped) << r.failure;
}

TEST(ColorSpins, StepTheirBuddiesThroughTheDriver) {
    // Each click moves the buddy by one step: 1 / 255 in fraction mode, shown with four decimals
    // (0.5000 + 0.0039 = 0.5039), 1 in byte mode and 0.01 for the factor spin. In "fraction down
    // stops at zero" the spin first goes to 5, the text is set to 0.001, and the move to 4 is one
    // click down, clamped at 0.0000. Likewise 0.995 + 0.01 is clamped to 1.00.
    struct Case {
        const char* name;
        int mode;
        const char* script;  // the spin's position starts at 0: @ID=1 is one click up
        int edit;
        const char* shown;
    } cases[] = {
        {"fraction up one step", kColorModeFraction, "@201=0.5000\n@202=1\n", kEdit, "0.5039"},
        {"fraction stops at one", kColorModeFraction, "@201=0.9990\n@202=1\n", kEdit, "1.0000"},
        {"fraction down stops at zero", kColorModeFraction, "@202=5\n@201=0.001\n@202=4\n", kEdit, "0.0000"},
        {"byte up", kColorModeByte, "@201=17\n@202=1\n", kEdit, "18"},
        {"byte stops at the upper end", kColorModeByte, "@201=255\n@202=3\n", kEdit, "255"},
        {"byte from no number", kColorModeByte, "@201=abc\n@202=1\n", kEdit, "1"},
        {"factor by a hundredth", kColorModeByte, "@203=0.50\n@204=1\n", kFactorEdit, "0.51"},
        {"factor keeps its real range", kColorModeByte, "@203=0.995\n@204=1\n", kFactorEdit, "1.00"},
        {"factor down", kColorModeByte, "@204=3\n@203=0.5\n@204=1\n", kFactorEdit, "0.48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case, since the previous one's windows are destroyed and its
        // last texts are already recorded.
        Probe d;
        d.init = [&](Probe& p) {
            p.spin.SetMode(c.mode);
            p.factor.SetDigits(10);  // ignored: two decimals stay
            p.factor.SetDigits(0);   // ignored
        };
        Outcome r = run(d, std::string(c.script) + "@CANCEL\n");
        ASSERT_FALSE(r.stopped) << r.failure;
        EXPECT_EQ(c.edit == kEdit ? d.last_edit : d.last_factor, c.shown);
    }
}

TEST(ColorSpins, FactorRangeAndDigitsAndASpinWithoutBuddy) {
    Probe d;
    d.init = [&](Probe& p) {
        // Only this first range takes effect; -1..1 lets the factor go below zero, which the
        // expected -0.965 needs.
        p.factor.SetRealRange(-1.0, 1.0);
        p.factor.SetRealRange(2.0, 2.0);  // refused: the range stays -1..1
        p.factor.SetDigits(3);
        EXPECT_EQ(p.factor.GetDigits(), 3);
        p.factor.SetDigits(10);
        EXPECT_EQ(p.factor.GetDigits(), 3);
    };
    // @204=5 from position 0 is five clicks up, and @204=3 is two clicks down; @205=1 moves the
    // spin that has no buddy.
    Outcome r = run(d, "@203=-0.995\n@204=5\n@204=3\n@205=1\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure;
    // Up 5 then down 2 hundredths from -0.995: -0.945, then -0.965.
    EXPECT_EQ(d.last_factor, "-0.965");
    // The spin without a buddy changed no text.
    EXPECT_EQ(d.last_edit, "");
}

TEST(ColorSlider, ValuePixelsAndNotifications) {
    Probe d;
    // After the edge cases the range goes back to 0..255 and the value to 0, so the script starts
    // from a known state.
    d.init = [&](Probe& p) {
        p.slider.SetValue(255);
        EXPECT_EQ(p.slider.GetPos(), 255) << "the right edge of 256 pixels";
        EXPECT_EQ(p.slider.GetValue(), 255u);
        p.slider.SetValue(128);
        EXPECT_EQ(p.slider.GetPos(), 128);
        EXPECT_EQ(p.slider.GetValue(), 128u);
        p.slider.SetValue(1000);
        EXPECT_EQ(p.slider.GetPos(), 255) << "kept on the slider";
        p.narrow.SetValue(200);
        EXPECT_EQ(p.narrow.GetValue(), 0u) << "one pixel wide";
        // With equal ends the value 40 sits at position 0.
        p.slider.SetRange(40, 40);
        p.slider.SetValue(40);
        EXPECT_EQ(p.slider.GetPos(), 0) << "equal ends";
        p.slider.SetRange(0, 255);
        p.slider.SetValue(0);
    };
    // A value, the same value again (no move, no notice), beyond the end, a drag past the left edge.
    Outcome r = run(d, "@206=100\n@206=100\n@206=999\n@206:ldrag=10,5,-50,5\n@206=abc\n@CANCEL\n");
    // Four notices for five commands: the repeated 100 moves nothing and sends none, 999 is held
    // at 255, the drag reports its start at 10 and then 0 past the left edge, and "abc" is refused
    // before any move.
    EXPECT_EQ(d.log, (std::vector<std::string>{"slider 206 100", "slider 206 255", "slider 206 10", "slider 206 0"}));
    // The refused text ends the script with this failure message.
    EXPECT_NE(r.failure.find("colour slider takes a whole number"), std::string::npos) << r.failure;
    // The slider's listing line shows value 0 within the range 0..255.
    EXPECT_NE(r.out.find("206 colorslider \"\" = 0 [0..255]"), std::string::npos) << r.out;
}

TEST(ColorSlider, DragPastTheRightEdgeStaysOnTheLastPixelAndKeysMoveWithoutNotice) {
    Probe d;
    int after_keys = -1;
    // The drag starts at x = 3 and ends at x = 900, far past the 256-pixel width, so the last
    // notice is 255, the value of the last pixel.
    Outcome r = run(d, "@206:ldrag=3,5,900,5\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure;
    EXPECT_EQ(d.log, (std::vector<std::string>{"slider 206 3", "slider 206 255"}));

    Probe k;
    k.init = [&](Probe& p) {
        // Right from 254 reaches 255, a second Right stays there, and Up then steps back to 254;
        // none of these keys notifies, so the log stays empty.
        p.slider.SetValue(254);
        p.slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
        p.slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);  // already on the last pixel
        p.slider.SendMessage(WM_KEYDOWN, VK_UP, 1);
        after_keys = p.slider.GetPos();
        p.slider.SetValue(0);
        p.slider.SendMessage(WM_KEYDOWN, VK_LEFT, 1);  // not below 0
    };
    run(k, "@CANCEL\n");
    EXPECT_EQ(after_keys, 254);
    EXPECT_TRUE(k.log.empty());
}

TEST(ColorSlider, NoNotificationWhileTheSwitchIsOff) {
    Probe d;
    {
        // TPushValue sets s_nNotify to 0 for this block and restores the old value at its end,
        // which the check for 1 below relies on.
        TPushValue<int> off(CColorSlider::s_nNotify, 0);
        Outcome r = run(d, "@206=50\n@206:ldrag=1,1,30,1\n@CANCEL\n");
        ASSERT_FALSE(r.stopped) << r.failure;
    }
    EXPECT_TRUE(d.log.empty());
    EXPECT_EQ(CColorSlider::s_nNotify, 1);
}

TEST(ColorSlider, PictureHasTheGradientAndTheMarker) {
    // Skips rather than fails when Pillow cannot be imported.
    if (platform::run_command("/usr/bin/python3 -c 'import PIL' 2>&1").status != 0) GTEST_SKIP() << "python3-pil is missing";
    // Named by the process id so concurrent test runs do not share files.
    const fs::path dir = fs::temp_directory_path() / ("color_controls_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path slider_png = dir / "slider.png", box_png = dir / "box.png";
    Probe d;
    d.init = [&](Probe& p) {
        // The check expects the gradient in the green byte, g = i * 255 // 256 at column i (127 at
        // column 128), with red 0x10 and blue 0x20 taken from the base colour.
        p.slider.SetChannel(8);
        p.slider.SetBaseColor(RGB(0x10, 0, 0x20));
        p.box.SetColor(RGB(12, 200, 77));
    };
    // Value 77 on the 256-pixel slider puts the marker at column 77; each snapshot saves that
    // control's picture as a PNG.
    Outcome r = run(d, "@206=77\n@206:snapshot=" + slider_png.string() + "\n@207:snapshot=" + box_png.string() + "\n@CANCEL\n");
    ASSERT_FALSE(r.stopped) << r.failure;
    // The expected picture, written from the description of the control, not from its code.
    const std::string check = R"PY(
import sys
from PIL import Image
s = Image.open(sys.argv[1]).convert('RGB')
w, h = s.size
assert (w, h) == (256, 20), (w, h)
bad = []
for i in range(w):
    g = i * 255 // w
    if s.getpixel((i, 0)) != (0x10, g, 0x20): bad.append(('top', i, s.getpixel((i, 0))))
    if s.getpixel((i, h - 9)) != s.getpixel((i, 0)): bad.append(('copied', i))
x, y = 77, h - 8
marker = {(x, yy) for yy in range(y, h)} | {(x + dx, yy) for dx in (-1, 1) for yy in range(y + 2, h)} \
       | {(x + dx, yy) for dx in (-2, 2) for yy in range(y + 3, h)}
for (px, py) in marker:
    if s.getpixel((px, py)) != (0, 0, 0): bad.append(('marker', px, py, s.getpixel((px, py))))
if s.getpixel((x + 3, h - 1)) == (0, 0, 0): bad.append('marker too wide')
if s.getpixel((x, y - 1)) == (0, 0, 0): bad.append('marker too high')
b = Image.open(sys.argv[2]).convert('RGB')
if set(b.getdata()) != {(12, 200, 77)}: bad.append(('box', set(b.getdata())))
print('ok' if not bad else bad[:5])
)PY";
    // The check prints ok or up to five mismatches. It expects the marker as a black wedge
    // starting 8 pixels above the bottom at column 77, widening to columns 76..78 two rows lower
    // and 75..79 three rows lower, with nothing at column 80 or above its tip. The row above the
    // marker must still match the top row.
    const fs::path py = dir / "check.py";
    { std::ofstream(py) << check; }
    // 2>&1 folds Python's errors into the output, so a traceback fails the comparison and is
    // shown.
    auto out = platform::run_command("/usr/bin/python3 " + py.string() + " " + slider_png.string() + " " + box_png.string() + " 2>&1");
    EXPECT_EQ(out.output, "ok\n");
    fs::remove_all(dir);
}

}  // namespace

// A small plug-in for the editor's end-to-end tests: it registers the group "EDTEST" in its entry
// point and reports what its prompts, selections, jigs, panels and LISP functions received as
// "EDTEST ..." lines on standard output.
#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/docman.h"
#include "platform/host/edjig.h"
#include "platform/host/rxentry.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/resources.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Prints one "EDTEST <what> <rc> <detail>" line; `what` is a narrow string, hence %hs in the wide
// format. With an empty detail the line ends in a space. Tests match these lines on the
// transcript.
void report(const char* what, int rc, const std::wstring& detail = L"") {
    acutPrintf(L"EDTEST %hs %d %ls\n", what, rc, detail.c_str());
}

// %g drops trailing zeros, so the point (1,2,0) becomes "1,2,0", the form the terminal test
// expects. Output is cut at 128 characters.
std::wstring pt_text(const ads_point p) {
    wchar_t buf[128];
    std::swprintf(buf, 128, L"%g,%g,%g", p[0], p[1], p[2]);
    return buf;
}

/// Follows the cursor with a line from the origin; counts its updates.
class LineJig : public AcEdJig {
public:
    // The jig owns `line_` until the drawing takes it. The destructor deletes whatever `line_`
    // still points to, which is why a successful append sets it to null.
    LineJig() : line_(new AcDbLine(AcGePoint3d::kOrigin, AcGePoint3d::kOrigin)) {}
    ~LineJig() override { delete line_; }
    DragStatus sampler() override {
        // Accepts 3D input and lets Enter end the drag, so an empty answer does not count as an
        // error.
        setUserInputControls(UserInputControls(kAccept3dCoordinates | kNullResponseAccepted));
        // Stores the sampled cursor point in `end_`, which `update` and the final report read.
        return acquirePoint(end_);
    }
    bool update() override {
        // Counts every redraw, so the report shows how many times the drag was sampled.
        ++updates_;
        line_->setEndPoint(end_);
        return true;
    }
    AcDbEntity* entity() const override { return line_; }
    AcGePoint3d end_;
    int updates_ = 0;
    AcDbLine* line_;
};

// A prompt the command prints itself, then a point read without a prompt of its own, as many
// plug-ins ask.
void ed_wait() {
    // Prints the prompt itself, then reads with a null prompt, so the host has no text of its own
    // to show again after a refused answer.
    acedPrompt(L"\nPoint to wait at: ");
    ads_point p = {0, 0, 0};
    int rc = acedGetPoint(nullptr, nullptr, p);
    // The point is printed only for a normal return; for any other code the detail is empty.
    report("wait", rc, rc == RTNORM ? pt_text(p) : L"");
}

// Asks in turn for a point, a distance, a keyword, a selection, a dragged line and a short
// progress run, reporting each result. A cancel (RTCAN) at any step ends the command, so the later
// report lines never appear.
void ed_ask() {
    ads_point p = {0, 0, 0};
    int rc = acedGetPoint(nullptr, L"Point: ", p);
    report("point", rc, rc == RTNORM ? pt_text(p) : L"");
    if (rc == RTCAN) return;

    double d = 0;
    // RSG_NONEG makes the host refuse negative distances before returning.
    acedInitGet(RSG_NONEG, nullptr);
    rc = acedGetDist(p, L"Distance <5>: ", &d);
    // Enter alone gives RTNONE, and the default 5 shown in the prompt is used.
    if (rc == RTNONE) d = 5;
    report("dist", rc, std::to_wstring(d));
    if (rc == RTCAN) return;

    ACHAR kw[32] = L"";
    acedInitGet(0, L"Red Green Blue");
    rc = acedGetKword(L"Colour [Red/Green/Blue] <Red>: ", kw);
    report("kword", rc, kw);
    if (rc == RTCAN) return;

    // Selects only LWPOLYLINE entities (group 0) whose layer (group 8) matches WALL*; the list
    // ends with 0. The filter is released right after the call.
    resbuf* filter = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"WALL*", 0);
    ads_name ss;
    rc = acedSSGet(nullptr, nullptr, nullptr, filter, ss);
    acutRelRb(filter);
    std::int32_t n = 0;
    // The length is read and the set freed only when a set was made; otherwise `n` stays 0.
    if (rc == RTNORM) {
        acedSSLength(ss, &n);
        acedSSFree(ss);
    }
    report("ss", rc, std::to_wstring(n));
    if (rc == RTCAN) return;

    LineJig jig;
    jig.setDispPrompt(L"End point: ");
    AcEdJig::DragStatus st = jig.drag();
    ads_point e;
    asAdsPoint(jig.end_, e);
    report("jig", st, pt_text(e) + L" updates=" + std::to_wstring(jig.updates_));
    // Once appended, the drawing owns the line, so the pointer is cleared to keep the destructor
    // from deleting it. A status other than kNormal or kCancel, or a failed append, still goes on
    // to the progress step.
    if (st == AcEdJig::kNormal && !jig.append().isNull()) jig.line_ = nullptr;   // the drawing owns it now
    else if (st == AcEdJig::kCancel) return;

    // The meter runs from 0 to 3. `done` counts the steps finished before a user break, so it is 3
    // when no break came.
    acedSetStatusBarProgressMeter(L"Working", 0, 3);
    int done = 0;
    for (; done < 3; ++done) {
        if (acedUsrBrk()) break;
        acedSetStatusBarProgressMeterPos(done + 1);
    }
    acedRestoreStatusBar();
    report("work", done);
}

// The panel: a toolbar whose buttons choose how the prompt asks; a click restarts the prompt.
constexpr UINT kPanelId = 1000;   // the host may own a template 1000 too: resources are per module
constexpr int kToolbarId = 200;
constexpr int kTwoPoints = 201;
constexpr int kWindow = 202;

// Shared between the panel's buttons and the prompt loop in ed_panel: a click sets it, and the
// next prompt reads it.
int g_mode = kTwoPoints;

class ModePanel : public CDialog {
public:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The toolbar comes from the template's control 200; buttons are added only if that
        // control exists.
        auto* bar = static_cast<CToolBarCtrl*>(GetDlgItem(kToolbarId));
        TBBUTTON buttons[2];
        buttons[0].idCommand = kTwoPoints;
        buttons[1].idCommand = kWindow;
        for (auto& b : buttons) {
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_CHECKGROUP;
        }
        if (bar) bar->AddButtons(2, buttons);
        return TRUE;
    }
    void OnTwoPoints() { choose(kTwoPoints); }
    void OnWindow() { choose(kWindow); }

private:
    void choose(int mode) {
        g_mode = mode;
        // Posts an Esc, which makes the pending acedGetPoint return RTCAN; ed_panel treats that as
        // a restart while the panel is still visible.
        acedPostCommand(L"\x1b");
    }
    DECLARE_MESSAGE_MAP()
};

// Routes the two toolbar button ids to their handlers.
BEGIN_MESSAGE_MAP(ModePanel, CDialog)
    ON_COMMAND(kTwoPoints, &ModePanel::OnTwoPoints)
    ON_COMMAND(kWindow, &ModePanel::OnWindow)
END_MESSAGE_MAP()

/// The plug-in's own resources, made at load and released at unload.
std::unique_ptr<ui::ResourceModule> g_resources;

void make_resources() {
    // Builds, in the plug-in's own module, the dialog template that ed_panel creates: id 1000,
    // captioned "Mode", holding the toolbar control.
    g_resources = std::make_unique<ui::ResourceModule>("edtestplug");
    ui::DialogTemplate t;
    t.id = kPanelId;
    t.caption = L"Mode";
    ui::ControlTemplate bar;
    bar.id = kToolbarId;
    bar.kind = ui::ControlKind::Toolbar;
    t.controls.push_back(bar);
    g_resources->add_dialog(t);
}

// Valid only between kInitAppMsg and kUnloadAppMsg, while g_resources holds a module.
ui::ResourceModule& resources() { return *g_resources; }

void ed_panel() {
    ModePanel panel;
    {
        // Pushes the plug-in's resource handle, so that Create looks up template 1000 in this
        // module and not the host's; the handle is popped straight after. A failed Create reports
        // RTERROR and ends the command.
        acDocManager->pushResourceHandle(resources().handle());
        BOOL ok = panel.Create(kPanelId);
        acDocManager->popResourceHandle();
        if (!ok) { report("panel", RTERROR); return; }
    }
    // Each run starts in two-point mode, whatever the previous run chose.
    g_mode = kTwoPoints;
    for (;;) {
        ads_point p;
        acedInitGet(0, L"Exit");
        int rc = acedGetPoint(nullptr, g_mode == kTwoPoints ? L"First point [Exit]: " : L"Window corner [Exit]: ", p);
        // A cancel while the panel is still shown comes from a button click, so the prompt is
        // asked again in the new mode. A cancel with the panel gone falls through and ends the
        // loop.
        if (rc == RTCAN && panel.m_hWnd && panel.IsWindowVisible()) {
            report("restart", g_mode);
            continue;
        }
        // Any other non-normal return, such as the Exit keyword, Enter or a real cancel, ends the
        // loop and reports its code.
        if (rc != RTNORM) { report("panel-end", rc); break; }
        report(g_mode == kTwoPoints ? "two-points" : "window", rc, pt_text(p));
    }
    if (panel.m_hWnd) panel.DestroyWindow();
}

void ed_insert() {
    ads_point at = {100, 50, 0};
    // Drives INSERT with fixed answers: block WINBLK at (100,50,0), then "XYZ", three scale
    // factors of 1, rotation 0, then "A-1" and 7. The trailing 0 ends the argument list.
    int rc = acedCommand(RTSTR, L".INSERT", RTSTR, L"WINBLK", RT3DPOINT, at, RTSTR, L"XYZ", RTREAL, 1.0,
                         RTREAL, 1.0, RTREAL, 1.0, RTREAL, 0.0, RTSTR, L"A-1", RTSHORT, 7, 0);
    report("insert", rc);
}

void ed_pickfirst() {
    resbuf* first = nullptr;
    // Fills `first` with the pickfirst set when there is one; the command is registered with
    // ACRX_CMD_USEPICKSET, so a preselection is still there when it runs. With none, `first` stays
    // null and 0 is reported.
    acedSSGetFirst(nullptr, &first);
    std::int32_t n = 0;
    if (first) {
        acedSSLength(first->resval.rlname, &n);
        acedSSFree(first->resval.rlname);
        acutRelRb(first);
    }
    report("pickfirst", n);
}

/// Prints the arguments of an EDECHO call, one "EDTEST arg KIND [TEXT]" line each, line ends in
/// texts shown as "\n", so that a test sees exactly what arrived.
void ed_echo() {
    resbuf* args = acedGetArgs();
    int n = 0;
    for (resbuf* r = args; r; r = r->rbnext, ++n) {
        std::wstring shown;
        switch (r->restype) {
        case RTSTR:
            // Each line end in a text is shown as the two characters \n, so every argument stays
            // on one transcript line that a test can match.
            for (const wchar_t* c = r->resval.rstring; c && *c; ++c) shown += *c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, *c);
            acutPrintf(L"EDTEST arg str [%ls]\n", shown.c_str());
            break;
        case RTSHORT: acutPrintf(L"EDTEST arg short %d\n", r->resval.rint); break;
        case RTREAL: acutPrintf(L"EDTEST arg real %g\n", r->resval.rreal); break;
        case RTNIL: acutPrintf(L"EDTEST arg nil\n"); break;
        default: acutPrintf(L"EDTEST arg type %d\n", r->restype); break;
        }
    }
    acutRelRb(args);
    // The count of arguments comes after their lines. acedRetVoid then gives the LISP caller no
    // value.
    acutPrintf(L"EDTEST echo %d\n", n);
    acedRetVoid();
}

/// Posts LISP calls whose quoted texts hold a ";", a line end and escaped quotes, behind an escape
/// as a dock bar would send them.
void ed_post() {
    // Starts with an Esc, then two LISP calls. After C++ escaping, the second text of the first
    // call reads "q\"\\" in LISP, an escaped quote and an escaped backslash, while the ";" and the
    // line end sit inside the first text.
    acedPostCommand(L"\x1b(EDECHO \"a;b\nc\" \"q\\\"\\\\\")\n(EDECHO \"plain\");EDVARS\n");
}

void ed_vars() {
    resbuf rb;
    // Reports OSMODE's result type and its integer field.
    int rc = acedGetVar(L"OSMODE", &rb);
    report("osmode", rc, std::to_wstring(rb.restype) + L" " + std::to_wstring(rb.resval.rint));
}

}  // namespace

// On load: unlocks the application, marks it MDI-aware, builds its resources and registers six
// commands in the group EDTEST. Each new drawing defines three LISP functions whose codes 1 to 3
// select the branch taken on kInvkSubrMsg. Unload removes the group and releases the resources.
// Every message returns kRetOK.
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(appId);
        acrxDynamicLinker->registerAppMDIAware(appId);
        make_resources();
        acedRegCmds->addCommand(L"EDTEST", L"EDASK", L"EDASK", ACRX_CMD_MODAL, ed_ask);
        acedRegCmds->addCommand(L"EDTEST", L"EDPANEL", L"EDPANEL", ACRX_CMD_MODAL, ed_panel);
        acedRegCmds->addCommand(L"EDTEST", L"EDINSERT", L"EDINSERT", ACRX_CMD_MODAL, ed_insert);
        acedRegCmds->addCommand(L"EDTEST", L"EDPICK", L"EDPICK", ACRX_CMD_USEPICKSET, ed_pickfirst);
        acedRegCmds->addCommand(L"EDTEST", L"EDVARS", L"EDVARS", ACRX_CMD_REDRAW, ed_vars);
        acedRegCmds->addCommand(L"EDTEST", L"EDWAIT", L"EDWAIT", ACRX_CMD_MODAL, ed_wait);
        acutPrintf(L"EDTEST loaded\n");
        break;
    case AcRx::kLoadDwgMsg:
        // These codes must match the acedGetFunCode tests in the kInvkSubrMsg branch.
        acedDefun(L"EDADD", 1);
        acedDefun(L"EDECHO", 2);
        acedDefun(L"EDPOST", 3);
        break;
    case AcRx::kInvkSubrMsg:
        // EDADD sums integer and real arguments, counts any other type as 0, and returns a real:
        // (EDADD 1 2.5) gives 3.5.
        if (acedGetFunCode() == 1) {
            resbuf* args = acedGetArgs();
            double sum = 0;
            for (resbuf* r = args; r; r = r->rbnext)
                sum += r->restype == RTSHORT ? r->resval.rint : r->restype == RTREAL ? r->resval.rreal : 0;
            acutRelRb(args);
            acedRetReal(sum);
        } else if (acedGetFunCode() == 2) {
            ed_echo();
        } else if (acedGetFunCode() == 3) {
            ed_post();
        }
        break;
    case AcRx::kUnloadAppMsg:
        acedRegCmds->removeGroup(L"EDTEST");
        // Released after the commands are gone, since ed_panel's template lives in this module.
        g_resources.reset();
        acutPrintf(L"EDTEST unloaded\n");
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}

// The simulation dialog: its template, the shadow modes over the simulation view, the recording
// of the animation, and the command that opens it.
#include "insolar/simulation/sun_render.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/simulation/render_opt_dlg.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/host/hostsession.h"
#include "platform/win/codepage.h"
#include "platform/mfc/ui/resources.h"

#include <cmath>
#include <stdexcept>

// The one dialog that is open, or null. TShadow sets it before creating the window and focuses it
// instead of opening a second dialog; PostNcDestroy and a failed creation clear it.
CSunRender* CSunRender::s_open = nullptr;

namespace {

/// Whole metres, halves away from zero.
int round_metres(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Routes the buttons of this dialog to their handlers; messages not listed here go to
// CSunAnimDlg's map.
BEGIN_MESSAGE_MAP(CSunRender, CSunAnimDlg)
    ON_BN_CLICKED(CSunRender::kPlay, &CSunRender::OnPlay)
    ON_BN_CLICKED(CSunRender::kGround, &CSunRender::OnGroundShadow)
    ON_BN_CLICKED(CSunRender::kAll, &CSunRender::OnAllShadows)
    ON_BN_CLICKED(CSunRender::kRoofs, &CSunRender::OnShowRoof)
    ON_BN_CLICKED(CSunRender::kBalconies, &CSunRender::OnShowBalcony)
    ON_BN_CLICKED(CSunRender::kUpdateModel, &CSunRender::OnUpdateModel)
    ON_BN_CLICKED(CSunRender::kGlobalView, &CSunRender::OnGlobalView)
    ON_BN_CLICKED(CSunRender::kRecordSettings, &CSunRender::OnRecordSettings)
END_MESSAGE_MAP()

CSunRender::CSunRender(CWnd* parent) : CSunAnimDlg(IDD, parent), m_aviPath(SunAviFile) {}

// Finishes and frees a writer that is still open, so a recording cut short by closing the dialog
// still gets its file finished.
CSunRender::~CSunRender() { end_recording(); }

// Does nothing when no writer exists. A failing finish is reported, but the writer is deleted and
// the pointer cleared in every case, so a second call is harmless.
void CSunRender::end_recording() {
    if (!m_avi) return;
    if (!m_avi->finish()) recording_failed(m_avi->last_error());
    delete m_avi;
    m_avi = nullptr;
}

// Prints the reason on the command line and reports the failed save to the host. The caption is
// set only while the window exists, because the destructor can get here after the window is gone.
void CSunRender::recording_failed(const std::string& why) {
    acutPrintf(L"\n录像失败：%ls", platform::win::widen(why).c_str());
    if (::IsWindow(m_hWnd)) SetWindowText(kNoRecordingCaption);
    platform::host::report_failed_save();
}

// Attaches the view control and moves the auto-record check to and from m_autoRecord, which OnPlay
// reads to decide whether to record.
void CSunRender::DoDataExchange(CDataExchange* dx) {
    CSunAnimDlg::DoDataExchange(dx);
    DDX_Control(dx, kView, m_view);
    DDX_Check(dx, kAutoRecord, m_autoRecord);
}

// Model extents in metres rounded to whole metres, for example 12.5 to 13 and -2.5 to -3.
int CSunRender::rounded_bottom() const { return round_metres(m_view.m_modelBottom); }
int CSunRender::rounded_top() const { return round_metres(m_view.m_modelTop); }

BOOL CSunRender::OnInitDialog() {
    CSunAnimDlg::OnInitDialog();   // its exchange attaches the view, which collects the model
    m_view.ModifyStyle(0, SS_NOTIFY);
    // The dialog and its view at their template sizes (a dialog unit of the 9-point font is 1.5
    // pixels), so that the picture and the recording have the view's real size.
    {
        // Dialog units to pixels at 1.5 each, with halves rounded up: 436 gives (1308 + 1) / 2 =
        // 654, and 101 gives (303 + 1) / 2 = 152.
        auto px = [](int units) { return (units * 3 + 1) / 2; };
        CRect outer;
        GetWindowRect(&outer);
        MoveWindow(outer.left, outer.top, px(436), px(343), FALSE);
        m_view.MoveWindow(px(101), px(20), px(331), px(320), FALSE);
    }
    // The sun controls get the model's rounded height range and the current shadow mode, so they
    // match the collected scene.
    InitSunControls(rounded_bottom(), rounded_top(), m_view.m_bAllShadows);
    m_balconyCheck.SetCheck(m_view.m_bShowBalconies ? BST_CHECKED : BST_UNCHECKED);
    m_roofCheck.SetCheck(m_view.m_bShowRoofs ? BST_CHECKED : BST_UNCHECKED);

    UpdateView();
    SetTimer(kWatchTimer, kWatchMs, nullptr);
    return TRUE;
}

// The same rounded bottom and top that OnInitDialog gives InitSunControls.
void CSunRender::ShadowHeightRange(int& lo, int& hi) const {
    lo = rounded_bottom();
    hi = rounded_top();
}

// Pushes the current sun vector into the view. The repaint is asked for only when the view window
// exists, so this can run before the view is attached.
void CSunRender::UpdateView() {
    m_view.SetSunVector(GetSunVector());
    if (::IsWindow(m_view.m_hWnd)) m_view.InvalidateRect(nullptr, TRUE);
}

// Both recording controls are disabled while the animation plays, so the path and the auto-record
// choice cannot change during a recording.
void CSunRender::enable_record_controls() {
    if (CWnd* w = GetDlgItem(kAutoRecord)) w->EnableWindow(!m_playing);
    if (CWnd* w = GetDlgItem(kRecordSettings)) w->EnableWindow(!m_playing);
}

// Called after each animation step, with ended true on the last one. The dialog and the view are
// painted at once so that the frame captured below shows this step's shadows.
void CSunRender::AnimationStepped(bool ended) {
    if (ended) {
        enable_record_controls();
        SetWindowText(kSunAnimCaption);
    }
    UpdateWindow();
    m_view.UpdateWindow();   // the step's shadows are in the view before the capture
    if (!m_avi) return;
    CBitmap frame;
    CaptureView(frame);
    // A failing writer stops recording by itself; the failure is told once, and the animation
    // goes on.
    if (!m_avi->AddFrame(frame) && !m_avi->IsRecording()) end_recording();
    // Once the animation no longer plays, the frame just added is the last one, so the file is
    // finished here.
    if (!m_playing) end_recording();
}

// Toggles the animation. Any writer from a previous run is finished first, both before a stop and
// before a new start. A new run starts only when ApplyControls(TRUE) accepts the controls.
void CSunRender::OnPlay() {
    end_recording();
    if (m_playing) {
        stop_animation();
        SetWindowText(kSunAnimCaption);
    } else if (ApplyControls(TRUE)) {
        if (m_autoRecord) {
            // The writer belongs to this window, asks for no options and uses the bits per pixel
            // from the settings.
            m_avi = new CAVIFile;
            m_avi->SetWindow(m_hWnd);
            m_avi->SetAskOptions(FALSE);
            m_avi->SetBitsPerPixel(m_bitsPerPixel);
            CRect client;
            m_view.GetClientRect(&client);
            // The capture size is fixed from the view's client area at the start. Every frame then
            // has the size the file was opened with, and CaptureView stretches the view if it is
            // resized later.
            m_captureWidth = client.Width();
            m_captureHeight = client.Height();
            m_avi->Open(m_aviPath, m_captureWidth, m_captureHeight, m_framesPerSecond);
            m_view.UpdateWindow();
            CBitmap frame;
            CaptureView(frame);
            // The first frame is captured before the animation starts. Recording counts as begun
            // only if that frame is accepted and the writer still records.
            if (m_avi->AddFrame(frame) && m_avi->IsRecording()) {
                CString caption;
                caption.Format(kRecordingCaption, static_cast<const wchar_t*>(m_aviPath));
                SetWindowText(caption);
            } else {
                // An existing file stays as it was. A declined overwrite is no failure; a file
                // that could not be made or written is.
                SetWindowText(kNoRecordingCaption);
                // An empty last_error means the writer made nothing and reported nothing, as with
                // a declined overwrite, so no failure is reported.
                if (!m_avi->last_error().empty()) recording_failed(m_avi->last_error());
                delete m_avi;
                m_avi = nullptr;
            }
        }
        // The animation starts whether or not recording began.
        start_animation();
    }
    enable_record_controls();
}

// Runs the modal progress dialog once per scene and then marks the face pairs ready. OnUpdateModel
// clears the mark so a new model runs it again.
void CSunRender::prepare_face_pairs() {
    if (m_facePairsReady) return;
    TResourceScope resources;
    CProgressDlg progress(this);
    progress.DoModal();
    m_facePairsReady = true;
}

// Acts only when leaving the all-shadows mode. The height slider and edit come back because the
// ground mode uses a height.
void CSunRender::OnGroundShadow() {
    if (!m_view.m_bAllShadows) return;
    m_heightSlider.EnableWindow(TRUE);
    m_heightEdit.EnableWindow(TRUE);
    m_view.SetAllShadows(false);
}

// The all-shadows mode needs the face-pair matrix, and CheckFaceLimit allocates it or shows the
// limit message. On refusal the selection goes back to the ground mode and focus moves to its
// button.
void CSunRender::OnAllShadows() {
    if (m_view.m_bAllShadows) return;
    if (!m_view.CheckFaceLimit()) {
        select_mode(false);
        GetDlgItem(kGround)->SetFocus();
        return;
    }
    prepare_face_pairs();
    m_heightSlider.EnableWindow(FALSE);
    m_heightEdit.EnableWindow(FALSE);
    m_view.SetAllShadows(true);
}

// Flips the flag and repaints the view; the balcony handler below works the same way.
void CSunRender::OnShowRoof() {
    m_view.m_bShowRoofs = !m_view.m_bShowRoofs;
    m_view.InvalidateRect(nullptr, TRUE);
}

void CSunRender::OnShowBalcony() {
    m_view.m_bShowBalconies = !m_view.m_bShowBalconies;
    m_view.InvalidateRect(nullptr, TRUE);
}

// Collects the model again, so existing face pairs no longer apply. The slider spans 0 to the new
// rounded top. The all-shadows branch runs only if the rebuilt scene is still in that mode;
// otherwise the ground mode is selected and its controls are enabled.
void CSunRender::OnUpdateModel() {
    m_view.UpdateModel();
    m_facePairsReady = false;
    m_heightSlider.SetRange(0, rounded_top());
    m_heightSlider.Invalidate();
    if (m_view.m_bAllShadows) {
        prepare_face_pairs();
    } else {
        select_mode(false);
        m_heightSlider.EnableWindow(TRUE);
        m_heightEdit.EnableWindow(TRUE);
    }
    ApplyControls(TRUE);
}

void CSunRender::OnGlobalView() { m_view.FitView(); }

// Makes the simulation resources current for the modal settings dialog. On cancel the path is
// kept. On OK the path is stored both on this dialog and in SunAviFile, which the constructor
// reads for the next dialog.
void CSunRender::OnRecordSettings() {
    ui::ResourceScope resources(insolar::simulation::simulation_resources());
    CRenderOptDlg settings(this);
    if (settings.DoModal() != IDOK) return;
    m_aviPath = settings.m_strAviPath;
    SunAviFile = settings.m_strAviPath;
}

// Copies the view's client area into a new bitmap at the capture size and stamps the current time
// on it in red at the top left. Before any recording the capture size is zero, so the client size
// is used.
void CSunRender::CaptureView(CBitmap& out) {
    CClientDC view_dc(&m_view);
    CRect client;
    m_view.GetClientRect(&client);
    const int w = m_captureWidth > 0 ? m_captureWidth : client.Width();
    const int h = m_captureHeight > 0 ? m_captureHeight : client.Height();
    CDC memory;
    memory.CreateCompatibleDC(&view_dc);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&view_dc, w, h);
    CBitmap* old = memory.SelectObject(&picture);
    // The client area is copied one to one when the sizes match and stretched into the capture
    // size otherwise.
    if (client.Width() == w && client.Height() == h)
        memory.BitBlt(0, 0, w, h, &view_dc, 0, 0, SRCCOPY);
    else
        memory.StretchBlt(0, 0, w, h, &view_dc, 0, 0, client.Width(), client.Height(), SRCCOPY);
    CString time;
    m_current.GetWindowText(time);
    memory.SetTextColor(RGB(255, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    memory.TextOut(0, 0, time, time.GetLength());
    // The old bitmap is selected back before the picture is detached, so the handle given to out
    // is no longer selected into the memory DC.
    memory.SelectObject(old);
    out.Attach(static_cast<HBITMAP>(picture.Detach()));
}

// The modeless dialog deletes itself after its window is destroyed, and clears s_open only if
// s_open still points here.
void CSunRender::PostNcDestroy() {
    if (s_open == this) s_open = nullptr;
    delete this;
}

// ---- the template

void add_sun_render_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    using C = CSunRender;
    // The shared animation template with this dialog's four extra controls added, in dialog units.
    ui::DialogTemplate t = SunAnimTemplate(C::IDD);
    auto control = [&t](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        AddTemplateControl(t, id, kind, text, style, x, y, cx, cy);
    };
    control(C::kUpdateModel, K::Button, L"更新模型", 0, 9, 281, 81, 16);
    control(C::kGlobalView, K::Button, L"全局视图", 0, 9, 298, 81, 16);
    control(C::kAutoRecord, K::CheckBox, L"自动录像", BS_AUTOCHECKBOX, 10, 319, 45, 18);
    control(C::kRecordSettings, K::Button, L"设置...", 0, 56, 320, 34, 16);
    module.add_dialog(std::move(t));
    AddPlayStopBitmaps(module);
}

// ---- the command

void TShadow() {
    // Only one simulation dialog is open at a time, so a repeated command just brings the open one
    // forward.
    if (CSunRender::s_open) {
        CSunRender::s_open->SetFocus();
        return;
    }
    ads_point eye, target;
    // The viewer's eye point and then its direction are picked. A cancel at either prompt ends the
    // command with nothing created.
    if (acedGetPoint(nullptr, L"\n初始观察位置: ", eye) != RTNORM) return;
    if (acedGetPoint(eye, L"\n初始观察方向: ", target) != RTNORM) return;
    // Both points in metres, in the world system.
    const double metres = 1.0 / ((DocGetCurMeterUnitDraw() ? 0.001 : 1.0) * 1000.0);
    TADSGePoint3d e = UcsToWcs(TADSGePoint3d(eye), 0), t = UcsToWcs(TADSGePoint3d(target), 0);
    e *= metres;
    t *= metres;

    // s_open is set before Create, so the dialog is known as open while its window is made.
    auto* dialog = new CSunRender(nullptr);
    CSunRender::s_open = dialog;
    dialog->m_view.m_eye = e;
    dialog->m_view.m_target = t;
    TResourceScope resources;
    try {
        // A failed Create is thrown so that it shares the cleanup below.
        if (!dialog->Create(CSunRender::IDD, nullptr)) throw std::runtime_error("no window");
        dialog->ShowWindow(SW_SHOWNORMAL);
        dialog->SetFocus();
    } catch (...) {
        acutPrintf(L"\n发生异常!");
        // Cleans up only if s_open still names this dialog. If PostNcDestroy has already run,
        // s_open is null and the object is already deleted.
        if (CSunRender::s_open == dialog) {
            // A window that was made is gone with its object; one that was not is deleted here.
            if (::IsWindow(dialog->m_hWnd)) dialog->DestroyWindow();
            else delete dialog;
        }
        CSunRender::s_open = nullptr;
    }
}

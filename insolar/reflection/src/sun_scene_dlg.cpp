// The sun scene dialog: its template, the shadow modes over the scene view, and the command that
// opens it.
#include "insolar/reflection/sun_scene_dlg.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"

#include <stdexcept>

// Holds the one dialog that is open. TSunScene brings it to the front instead of opening a second,
// and PostNcDestroy clears it when that window goes.
CSunRender2* CSunRender2::s_open = nullptr;

namespace {
// The eye height is given in millimetres. In either unit it ends as 1.8 scene units: a metre
// drawing gives 1800 × 0.001 × 1, a millimetre drawing 1800 × 1 × 0.001.
constexpr double kEyeHeightMm = 1800;
}  // namespace

// Roof and balcony checks share OnShowLayer, which only repaints the view with the checks as they
// now stand.
BEGIN_MESSAGE_MAP(CSunRender2, CSunAnimDlg)
    ON_BN_CLICKED(CSunRender2::kPlay, &CSunRender2::OnPlay)
    ON_BN_CLICKED(CSunRender2::kGround, &CSunRender2::OnGroundShadow)
    ON_BN_CLICKED(CSunRender2::kAll, &CSunRender2::OnAllShadows)
    ON_BN_CLICKED(CSunRender2::kRoofs, &CSunRender2::OnShowLayer)
    ON_BN_CLICKED(CSunRender2::kBalconies, &CSunRender2::OnShowLayer)
    ON_BN_CLICKED(CSunRender2::kRenderSettings, &CSunRender2::OnRenderSettings)
    ON_BN_CLICKED(CSunRender2::kUpdateModel, &CSunRender2::OnUpdateModel)
END_MESSAGE_MAP()

CSunRender2::CSunRender2(CWnd* parent) : CSunAnimDlg(IDD, parent) { m_heightAsFloat = true; }

// Binding kView to m_view subclasses the control. CSunSample2::PreSubclassWindow then builds the
// scene and sets it as the render, so the scene exists once the base OnInitDialog returns.
void CSunRender2::DoDataExchange(CDataExchange* dx) {
    CSunAnimDlg::DoDataExchange(dx);
    DDX_Control(dx, kView, m_view);
}

BOOL CSunRender2::OnInitDialog() {
    CSunAnimDlg::OnInitDialog();   // its exchange binds the view, which builds the scene
    m_view.ModifyStyle(0, SS_NOTIFY);
    // The template's places in pixels (3 pixels to 2 dialog units in its 9-point font): the view
    // 331 x 320 units at (101, 20), the time slider 312 x 11 along its top.
    m_view.MoveWindow(152, 30, 496, 480, TRUE);
    m_timeSlider.MoveWindow(180, 6, 468, 17, TRUE);
    InitSunControls(0, kMaxShadowHeight, m_view.Scene.AllShadows);
    m_roofCheck.SetCheck(BST_CHECKED);
    m_balconyCheck.SetCheck(BST_CHECKED);

    // This pushes the current sun direction into the scene before the first paint and before the
    // watch timer starts.
    UpdateView();
    SetTimer(kWatchTimer, kWatchMs, nullptr);
    return TRUE;
}

void CSunRender2::UpdateView() {
    const TADSGePoint3d sun = GetSunVector();
    m_view.Scene.SunDirection = AcGeVector3d(sun.x, sun.y, sun.z);
    // The repaint is skipped when the view has no window yet, so UpdateView can run before or
    // after the view is created.
    if (::IsWindow(m_view.m_hWnd)) m_view.InvalidateRect(nullptr, TRUE);
}

// Play toggles the animation. A start happens only when ApplyControls accepts the control values;
// otherwise nothing changes.
void CSunRender2::OnPlay() {
    if (m_playing) {
        stop_animation();
    } else if (ApplyControls(TRUE)) {
        start_animation();
    }
}

// Ground-shadow mode turns on the height slider and edit. The early return keeps a repeated click
// from doing anything.
void CSunRender2::OnGroundShadow() {
    if (!m_view.Scene.AllShadows) return;
    m_heightSlider.EnableWindow(TRUE);
    m_heightEdit.EnableWindow(TRUE);
    m_view.Scene.AllShadows = false;
}

// All-shadows mode does not use a height, so its controls are greyed out.
void CSunRender2::OnAllShadows() {
    if (m_view.Scene.AllShadows) return;
    m_heightSlider.EnableWindow(FALSE);
    m_heightEdit.EnableWindow(FALSE);
    m_view.Scene.AllShadows = true;
}

void CSunRender2::OnShowLayer() { m_view.InvalidateRect(nullptr, TRUE); }

// The scene is rebuilt from the current drawing. The slider range is set again and the controls
// are re-applied so that the new scene gets the current sun settings.
void CSunRender2::OnUpdateModel() {
    m_view.BuildScene();
    m_heightSlider.SetRange(0, kMaxShadowHeight);
    m_heightSlider.Invalidate();
    if (!m_view.Scene.AllShadows) select_mode(false);
    ApplyControls(TRUE);
}

// The dialog is created with new in TSunScene, so it deletes itself after its window is destroyed.
// s_open is cleared only when it still points here.
void CSunRender2::PostNcDestroy() {
    if (s_open == this) s_open = nullptr;
    delete this;
}

// ---- the template

void add_sun_scene_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    using C = CSunRender2;
    ui::DialogTemplate t = SunAnimTemplate(C::IDD);
    auto control = [&t](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        AddTemplateControl(t, id, kind, text, style, x, y, cx, cy);
    };
    // Both buttons are 81 × 16 dialog units at x = 9, stacked 19 units apart, at y 281 and 300.
    control(C::kRenderSettings, K::Button, L"渲染设置", 0, 9, 281, 81, 16);
    control(C::kUpdateModel, K::Button, L"更新模型", 0, 9, 300, 81, 16);
    module.add_dialog(std::move(t));
    AddPlayStopBitmaps(module);
}

// ---- the command

void TSunScene() {
    // A second run of the command only refocuses the open dialog; it asks for no points.
    if (CSunRender2::s_open) {
        CSunRender2::s_open->SetFocus();
        return;
    }
    ads_point eye, target;
    if (acedGetPoint(nullptr, L"\n初始观察位置: ", eye) != RTNORM) return;
    // The direction is picked with the eye as its base point. Cancelling either pick ends the
    // command before any dialog is made.
    if (acedGetPoint(eye, L"\n初始观察方向: ", target) != RTNORM) return;
    TADSGePoint3d e = UcsToWcs(TADSGePoint3d(eye), 0), t = UcsToWcs(TADSGePoint3d(target), 0);
    // The eye stands at eye height above the ground; both points in scene units (metres) in a
    // drawing of either unit.
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    // The picked eye's z is thrown away. The eye is set to a fixed height in drawing units before
    // both points are scaled to scene units.
    e.z = kEyeHeightMm * u;
    e *= CSunSample2::SceneScale();
    t *= CSunSample2::SceneScale();

    auto* dialog = new CSunRender2(nullptr);
    // s_open is set before Create, so the cleanup below can tell whether this dialog is still the
    // open one.
    CSunRender2::s_open = dialog;
    dialog->m_view.SetEyeAndTarget(e, t);
    TResourceScope resources;
    try {
        // A failed Create throws, so it shares the catch block's cleanup with any exception from
        // showing the window.
        if (!dialog->Create(CSunRender2::IDD, nullptr)) throw std::runtime_error("no window");
        dialog->ShowWindow(SW_SHOWNORMAL);
        dialog->SetFocus();
    } catch (...) {
        acutPrintf(L"\n发生异常!");
        if (CSunRender2::s_open == dialog) {
            // Once a window exists, DestroyWindow leads to PostNcDestroy, which deletes the
            // dialog. Without a window, nothing else would free it, so it is deleted here.
            if (::IsWindow(dialog->m_hWnd)) dialog->DestroyWindow();
            else delete dialog;
        }
        CSunRender2::s_open = nullptr;
    }
}

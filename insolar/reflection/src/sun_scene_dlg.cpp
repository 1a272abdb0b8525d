// The sun scene dialog: its template, the place and time controls over the view, the edit
// watcher, the animation timer, and the command that opens it.
#include "insolar/reflection/sun_scene_dlg.h"

#include "insolar/core/sun_position.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/place_dlg.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/crt.h"

#include <cmath>
#include <cwchar>
#include <numbers>
#include <stdexcept>

CSunRender2* CSunRender2::s_open = nullptr;
bool CSunRender2::s_applying = false;

namespace {

constexpr wchar_t kCaption[] = L"日照仿真";
constexpr wchar_t kBadStart[] = L"无效的开始时间";
constexpr wchar_t kBadEnd[] = L"无效的结束时间";
constexpr wchar_t kBadCurrent[] = L"无效的当前时间";
constexpr wchar_t kBadHeight[] = L"无效的阴影高度";
constexpr double kEyeHeightMm = 1800;

/// Reads a decimal text as a number; false for anything else.
bool to_number(const CString& text, double& out) {
    const wchar_t* s = text;
    wchar_t* end = nullptr;
    out = std::wcstod(s, &end);
    if (end == s) return false;
    while (*end == L' ') ++end;
    return *end == 0 && std::isfinite(out);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSunRender2, CAcUiDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_MESSAGE(CSunRender2::kKeepFocusMessage, &CSunRender2::OnKeepFocus)
    ON_CBN_SELCHANGE(CSunRender2::kPlace, &CSunRender2::OnPlaceSelChange)
    ON_CBN_SELCHANGE(CSunRender2::kSTerm, &CSunRender2::OnSTermSelChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, CSunRender2::kDate, &CSunRender2::OnDateChange)
    ON_EN_CHANGE(CSunRender2::kHeight, &CSunRender2::OnHeightChange)
    ON_CONTROL_RANGE(EN_KILLFOCUS, CSunRender2::kStart, CSunRender2::kHeight, &CSunRender2::OnEditKillFocus)
    ON_BN_CLICKED(CSunRender2::kPlay, &CSunRender2::OnPlay)
    ON_BN_CLICKED(CSunRender2::kGround, &CSunRender2::OnGroundShadow)
    ON_BN_CLICKED(CSunRender2::kAll, &CSunRender2::OnAllShadows)
    ON_BN_CLICKED(CSunRender2::kRoofs, &CSunRender2::OnShowLayer)
    ON_BN_CLICKED(CSunRender2::kBalconies, &CSunRender2::OnShowLayer)
    ON_BN_CLICKED(CSunRender2::kRenderSettings, &CSunRender2::OnRenderSettings)
    ON_BN_CLICKED(CSunRender2::kUpdateModel, &CSunRender2::OnUpdateModel)
END_MESSAGE_MAP()

CSunRender2::CSunRender2(CWnd* parent) : CAcUiDialog(IDD, parent) {
    PlaceDlg = new CPlaceDlg(this);
    TResourceScope resources;
    m_playImage.LoadBitmap(kPlayBitmap);
    m_stopImage.LoadBitmap(kStopBitmap);
}

void CSunRender2::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Control(dx, kStep, m_stepEdit);
    DDX_Control(dx, kHeight, m_heightEdit);
    DDX_Control(dx, kFrame, m_frame);
    DDX_Control(dx, kPlay, m_playButton);
    DDX_Control(dx, kHeightSlider, m_heightSlider);
    DDX_Control(dx, kTimeSlider, m_timeSlider);
    DDX_Control(dx, kCurrent, m_current);
    DDX_Control(dx, kView, m_view);
    DDX_Control(dx, kRoofs, m_roofCheck);
    DDX_Control(dx, kBalconies, m_balconyCheck);
    DDX_Control(dx, kPlace, PlaceCombo);
    DDX_Control(dx, kSTerm, STermCombo);
    DDX_Control(dx, kDate, DatePicker);
    DDX_Control(dx, kStart, StartEdit);
    DDX_Control(dx, kEnd, EndEdit);
    DDX_Control(dx, kStepSpin, IntervalSpin);
    DDX_Text(dx, kStep, m_step);
}

int CSunRender2::OnCreate(LPCREATESTRUCT cs) {
    const int result = CAcUiDialog::OnCreate(cs);
    if (result != -1) {
        CRect client;
        GetClientRect(&client);
        m_clientWidth = client.Width();
        m_clientHeight = client.Height();
    }
    return result;
}

BOOL CSunRender2::OnInitDialog() {
    CAcUiDialog::OnInitDialog();   // its exchange binds the view, which builds the scene
    m_view.ModifyStyle(0, SS_NOTIFY);
    // The template's places in pixels (3 pixels to 2 dialog units in its 9-point font): the view
    // 331 x 320 units at (101, 20), the time slider 312 x 11 along its top.
    m_view.MoveWindow(152, 30, 496, 480, TRUE);
    m_timeSlider.MoveWindow(180, 6, 468, 17, TRUE);
    LoadSettings(/*from_standard=*/false);

    m_heightSlider.SetRange(0, kMaxShadowHeight);
    m_heightSlider.SetPageSize(10);
    m_heightSlider.SetTicFreq(10);
    m_heightSlider.SetPos(0);
    m_heightEdit.SetWindowText(L"0");

    put_time(StartEdit, 9, 0);
    put_time(EndEdit, 15, 0);
    m_current.SetRange(9, 0, 15, 0);
    put_time(m_current, 11, 0);
    StartEdit.SetModify(FALSE);
    EndEdit.SetModify(FALSE);
    m_current.SetModify(FALSE);
    m_heightEdit.SetModify(FALSE);

    m_timeSlider.SetRange(9 * 60, 15 * 60);
    m_timeSlider.SetPageSize(60);
    m_timeSlider.SetTicFreq(60);
    m_timeSlider.SetPos(11 * 60);

    IntervalSpin.SetBuddy(&m_stepEdit);
    IntervalSpin.SetRange(1, 60);

    m_playButton.SetBitmap(m_playImage);
    select_mode(m_view.Scene.AllShadows);
    show_place();
    m_roofCheck.SetCheck(BST_CHECKED);
    m_balconyCheck.SetCheck(BST_CHECKED);

    UpdateView();
    SetTimer(kWatchTimer, kWatchMs, nullptr);
    return TRUE;
}

void CSunRender2::select_mode(bool all) {
    CheckDlgButton(kGround, all ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kAll, all ? BST_CHECKED : BST_UNCHECKED);
}

void CSunRender2::show_place() {
    CString latitude, longitude;
    Zone.FormatLatitude(latitude);
    Zone.FormatLongitude(longitude);
    SetDlgItemText(kLatitude, latitude);
    SetDlgItemText(kLongitude, longitude);
}

TADSGePoint3d CSunRender2::GetSunVector() {
    const double longitude = _wtof(Zone.Longitude), latitude = _wtof(Zone.Latitude);
    const double declination = TSunSettings::AnaDate.GetDeclination();
    const double hours = m_current.GetHour() + m_current.GetMinute() / 60.0;
    double altitude = 0, azimuth = 0;
    CalcSunPosition(longitude, latitude, declination, hours, &altitude, &azimuth, nullptr);
    TADSGePoint3d dir(std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth), -std::sin(altitude));
    dir.Normalize();
    return dir;
}

void CSunRender2::UpdateView() {
    const TADSGePoint3d sun = GetSunVector();
    m_view.Scene.SunDirection = AcGeVector3d(sun.x, sun.y, sun.z);
    if (::IsWindow(m_view.m_hWnd)) m_view.InvalidateRect(nullptr, TRUE);
}

void CSunRender2::stop_animation() {
    m_playButton.SetBitmap(m_playImage);
    KillTimer(kAnimationTimer);
    m_playing = false;
}

BOOL CSunRender2::refuse(const wchar_t* message, CWnd& edit, bool stop, bool silent) {
    if (silent) return FALSE;
    if (stop && m_playing) stop_animation();
    MessageBox(message, nullptr, MB_ICONWARNING);
    edit.SetFocus();
    return FALSE;
}

BOOL CSunRender2::ApplyControls(BOOL save) {
    if (!save) return UpdateData(FALSE);
    if (s_applying) {
        m_silentApply = false;
        return FALSE;
    }
    TPushValue<bool> applying(s_applying, true);
    const bool silent = m_silentApply;
    m_silentApply = false;

    if (StartEdit.GetModify() || EndEdit.GetModify()) {
        const int start = StartEdit.GetHour() * 60 + StartEdit.GetMinute();
        const int end = EndEdit.GetHour() * 60 + EndEdit.GetMinute();
        if (StartEdit.GetModify() && (!StartEdit.IsInRange() || start > end)) return refuse(kBadStart, StartEdit, true, silent);
        if (EndEdit.GetModify() && (end < start || !EndEdit.IsInRange())) return refuse(kBadEnd, EndEdit, true, silent);
        m_current.SetRange(StartEdit.GetHour(), StartEdit.GetMinute(), EndEdit.GetHour(), EndEdit.GetMinute());
        m_timeSlider.SetRange(start, end);
        m_timeSlider.Invalidate();
        m_timeSlider.SetPos(m_current.GetHour() * 60 + m_current.GetMinute());
        StartEdit.SetModify(FALSE);
        EndEdit.SetModify(FALSE);
    }
    if (m_current.GetModify()) {
        if (!m_current.IsInRange()) return refuse(kBadCurrent, m_current, true, silent);
        m_timeSlider.SetPos(m_current.GetHour() * 60 + m_current.GetMinute());
        m_current.SetModify(FALSE);
    }
    if (m_heightEdit.GetModify()) {
        if (!(m_shadowHeight >= 0 && m_shadowHeight <= kMaxShadowHeight))
            return refuse(kBadHeight, m_heightEdit, /*stop=*/false, silent);
        m_heightSlider.SetPos(static_cast<int>(std::lround(m_shadowHeight)));
        m_view.Scene.ShadowHeight = m_shadowHeight;
        m_heightEdit.SetModify(FALSE);
    }
    if (!UpdateData(TRUE)) return FALSE;
    UpdateView();
    return TRUE;
}

void CSunRender2::OnHeightChange() {
    CString text;
    m_heightEdit.GetWindowText(text);
    if (text.IsEmpty() || text[text.GetLength() - 1] == L'.') {
        m_heightEdit.SetModify(FALSE);   // an unfinished number is not applied
        return;
    }
    // A text that is no number counts as one out of range: the check refuses it.
    double height = 0;
    if (!to_number(text, height)) height = -1;
    height = static_cast<float>(height);
    if (height == m_shadowHeight) m_heightEdit.SetModify(FALSE);
    else m_shadowHeight = height;
}

void CSunRender2::OnEditKillFocus(UINT id) {
    if (id != kStart && id != kEnd && id != kCurrent && id != kHeight) return;
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
    if (edit && edit->GetModify()) ApplyControls(TRUE);
}

void CSunRender2::OnTimer(UINT_PTR id) {
    if (id == kWatchTimer) {
        if (StartEdit.GetModify() || EndEdit.GetModify() || m_current.GetModify() || m_heightEdit.GetModify()) {
            m_silentApply = true;
            ApplyControls(TRUE);
        }
    } else if (id == kAnimationTimer) {
        int step = m_step;
        CString text;
        m_stepEdit.GetWindowText(text);
        double typed = 0;
        if (to_number(text, typed) && typed == std::floor(typed) && typed >= 1 && typed <= 60) step = m_step = static_cast<int>(typed);
        int t = m_timeSlider.GetPos() + step;
        const int end = EndEdit.GetHour() * 60 + EndEdit.GetMinute();
        if (t >= end) {
            stop_animation();
            t = end;
        }
        m_current.AddMinutes(t - (m_current.GetHour() * 60 + m_current.GetMinute()));
        UpdateView();
    }
    CAcUiDialog::OnTimer(id);
    // Ticks that queued up while this one ran are dropped rather than run late.
    MSG pending;
    while (::PeekMessage(&pending, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
}

void CSunRender2::OnPlay() {
    if (m_playing) {
        stop_animation();
    } else if (ApplyControls(TRUE)) {
        m_playButton.SetBitmap(m_stopImage);
        SetTimer(kAnimationTimer, kAnimationMs, nullptr);
        m_playing = true;
    }
}

void CSunRender2::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar->m_hWnd == m_timeSlider.m_hWnd) {
        m_current.AddMinutes(m_timeSlider.GetPos() - (m_current.GetHour() * 60 + m_current.GetMinute()));
        UpdateView();
    } else if (bar && bar->m_hWnd == m_heightSlider.m_hWnd) {
        m_shadowHeight = m_heightSlider.GetPos();
        CDataExchange dx(this, FALSE);
        DDX_Text(&dx, kHeight, m_shadowHeight);
        m_heightEdit.SetModify(FALSE);
        m_view.Scene.ShadowHeight = m_shadowHeight;
    }
    CAcUiDialog::OnHScroll(code, pos, bar);
}

LRESULT CSunRender2::OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

void CSunRender2::OnPlaceSelChange() {
    const int sel = PlaceCombo.GetCurSel();
    if (sel < 0) return;
    if (sel == PlaceCombo.GetCount() - 1) {
        TResourceScope resources;
        if (PlaceDlg->DoModal() == IDOK) {
            PlaceDlg->GetCurRecord(Zone);
            TSunSettings::CurCity = Zone.City;
            if (PlaceCombo.FindStringExact(-1, Zone.City) < 0) {
                PlaceCombo.InsertString(PlaceCombo.GetCount() - 1, Zone.City);
                TSunSettings::CityList.AddTail(new CCity(Zone.City));
            }
            show_place();
            UpdateView();
        }
        SelectComboString(PlaceCombo, TSunSettings::CurCity);
        return;
    }
    CString city;
    PlaceCombo.GetLBText(sel, city);
    CZoneRecord found;
    if (PlaceDlg->FindCity(city, found)) {
        Zone = found;
        TSunSettings::CurCity = city;
        show_place();
        UpdateView();
        return;
    }
    CString text;
    text.Format(L"请在地区数据库中建立 %s 的位置数据", static_cast<const wchar_t*>(city));
    MessageBox(text, nullptr, MB_OK);
    SelectComboString(PlaceCombo, TSunSettings::CurCity);
}

void CSunRender2::OnSTermSelChange() {
    ChooseSTerm(*this);
    show_date(TSunSettings::AnaDate);
    UpdateView();
}

void CSunRender2::OnDateChange(NMHDR* hdr, LRESULT* result) {
    ChangeDate(*this, *reinterpret_cast<const NMDATETIMECHANGE*>(hdr));
    bool exact = false;
    const std::int32_t term = TSunSettings::AnaDate.FindSTerm(exact);
    if (exact) STermCombo.SetCurSel(term);
    UpdateView();
    *result = 0;
}

void CSunRender2::OnGroundShadow() {
    if (!m_view.Scene.AllShadows) return;
    m_heightSlider.EnableWindow(TRUE);
    m_heightEdit.EnableWindow(TRUE);
    m_view.Scene.AllShadows = false;
}

void CSunRender2::OnAllShadows() {
    if (m_view.Scene.AllShadows) return;
    m_heightSlider.EnableWindow(FALSE);
    m_heightEdit.EnableWindow(FALSE);
    m_view.Scene.AllShadows = true;
}

void CSunRender2::OnShowLayer() { m_view.InvalidateRect(nullptr, TRUE); }

void CSunRender2::OnUpdateModel() {
    m_view.BuildScene();
    m_heightSlider.SetRange(0, kMaxShadowHeight);
    m_heightSlider.Invalidate();
    if (!m_view.Scene.AllShadows) select_mode(false);
    ApplyControls(TRUE);
}

BOOL CSunRender2::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        DestroyWindow();
        return TRUE;
    }
    return CAcUiDialog::PreTranslateMessage(msg);
}

void CSunRender2::OnSize(UINT type, int cx, int cy) {
    CAcUiDialog::OnSize(type, cx, cy);
    constexpr UINT kMinimized = 1;   // SIZE_MINIMIZED
    if (type == kMinimized || !::IsWindow(m_view.m_hWnd)) return;
    const int dx = cx - m_clientWidth, dy = cy - m_clientHeight;
    m_clientWidth = cx;
    m_clientHeight = cy;
    auto grow = [this](CWnd& w, int wx, int wy) {
        CRect r;
        w.GetWindowRect(&r);
        ScreenToClient(&r);
        w.MoveWindow(r.left, r.top, r.Width() + wx, r.Height() + wy, TRUE);
    };
    grow(m_frame, 0, dy);
    grow(m_timeSlider, dx, 0);
    grow(m_view, dx, dy);
}

void CSunRender2::OnClose() { DestroyWindow(); }

void CSunRender2::OnDestroy() {
    if (m_playing) KillTimer(kAnimationTimer);
    KillTimer(kWatchTimer);
    CAcUiDialog::OnDestroy();
}

void CSunRender2::PostNcDestroy() {
    if (s_open == this) s_open = nullptr;
    delete this;
}

// ---- the template

void add_sun_scene_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = CSunRender2::IDD;
    t.caption = kCaption;
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = 436;
    t.cy = 343;
    auto control = [&](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = cy;
        t.controls.push_back(c);
    };
    using C = CSunRender2;
    control(C::kView, K::Static, L"", SS_NOTIFY, 101, 20, 331, 320);
    control(C::kPlay, K::Button, L"", 0, 102, 4, 15, 15);
    control(C::kTimeSlider, K::Slider, L"", TBS_AUTOTICKS, 120, 4, 312, 11);
    control(C::kFrame, K::GroupBox, L"", 0, 2, 0, 96, 340);
    control(IDC_STATIC, K::GroupBox, L"", 0, 7, 4, 86, 59);
    control(1089, K::Static, L"地点:", 0, 12, 17, 23, 8);
    control(C::kPlace, K::ComboBox, L"", CBS_DROPDOWNLIST, 41, 15, 48, 78);
    control(1088, K::Static, L"纬度:", 0, 12, 33, 23, 8);
    control(C::kLatitude, K::Edit, L"", ES_READONLY, 42, 33, 41, 12);
    control(1087, K::Static, L"经度:", 0, 12, 49, 23, 8);
    control(C::kLongitude, K::Edit, L"", ES_READONLY, 42, 49, 41, 12);
    control(1119, K::GroupBox, L"", 0, 7, 63, 86, 112);
    control(C::kDate, K::DateTime, L"", 0, 11, 72, 78, 14);
    control(1086, K::Static, L"节气:", 0, 12, 92, 23, 8);
    control(C::kSTerm, K::ComboBox, L"", CBS_DROPDOWNLIST, 41, 89, 48, 218);
    control(1090, K::Static, L"时刻:", 0, 12, 107, 23, 8);
    control(C::kCurrent, K::Edit, L"", 0, 41, 105, 48, 14);
    control(1091, K::Static, L"开始:", 0, 12, 124, 23, 8);
    control(C::kStart, K::Edit, L"", 0, 41, 122, 48, 14);
    control(1095, K::Static, L"结束:", 0, 12, 140, 23, 8);
    control(C::kEnd, K::Edit, L"", 0, 41, 139, 48, 14);
    control(1190, K::Static, L"动画:", 0, 12, 158, 23, 9);
    control(C::kStep, K::Edit, L"", 0, 41, 156, 23, 12);
    control(C::kStepSpin, K::Spin, L"Spin1", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 63, 156, 9, 12);
    control(1120, K::Static, L"分钟", 0, 74, 158, 18, 9);
    control(1149, K::GroupBox, L"", 0, 7, 176, 86, 66);
    control(C::kGround, K::Radio, L"地面阴影", BS_AUTORADIOBUTTON | WS_GROUP, 11, 186, 45, 11);
    control(C::kAll, K::Radio, L"全部阴影", BS_AUTORADIOBUTTON, 11, 199, 45, 11);
    control(C::kRoofs, K::CheckBox, L"显示屋顶", BS_AUTOCHECKBOX, 12, 213, 44, 10);
    control(C::kBalconies, K::CheckBox, L"显示阳台", BS_AUTOCHECKBOX, 12, 226, 44, 10);
    control(1078, K::Static, L"阴影高度:(m)", 0, 11, 250, 50, 8);
    control(C::kHeight, K::Edit, L"", 0, 62, 249, 28, 12);
    control(C::kHeightSlider, K::Slider, L"Slider1", TBS_AUTOTICKS, 7, 263, 85, 11);
    control(C::kRenderSettings, K::Button, L"渲染设置", 0, 9, 281, 81, 16);
    control(C::kUpdateModel, K::Button, L"更新模型", 0, 9, 300, 81, 16);
    module.add_dialog(std::move(t));
    module.add_bitmap(CSunRender2::kPlayBitmap, ui::BitmapTemplate{15, 15});
    module.add_bitmap(CSunRender2::kStopBitmap, ui::BitmapTemplate{15, 15});
}

// ---- the command

void TSunScene() {
    if (CSunRender2::s_open) {
        CSunRender2::s_open->SetFocus();
        return;
    }
    ads_point eye, target;
    if (acedGetPoint(nullptr, L"\n初始观察位置: ", eye) != RTNORM) return;
    if (acedGetPoint(eye, L"\n初始观察方向: ", target) != RTNORM) return;
    TADSGePoint3d e = UcsToWcs(TADSGePoint3d(eye), 0), t = UcsToWcs(TADSGePoint3d(target), 0);
    // The eye stands at eye height above the ground; both points in scene units (metres) in a
    // drawing of either unit.
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    e.z = kEyeHeightMm * u;
    e *= CSunSample2::SceneScale();
    t *= CSunSample2::SceneScale();

    auto* dialog = new CSunRender2(nullptr);
    CSunRender2::s_open = dialog;
    dialog->m_view.SetEyeAndTarget(e, t);
    TResourceScope resources;
    try {
        if (!dialog->Create(CSunRender2::IDD, nullptr)) throw std::runtime_error("no window");
        dialog->ShowWindow(SW_SHOWNORMAL);
        dialog->SetFocus();
    } catch (...) {
        acutPrintf(L"\n发生异常!");
        if (CSunRender2::s_open == dialog) {
            if (::IsWindow(dialog->m_hWnd)) dialog->DestroyWindow();
            else delete dialog;
        }
        CSunRender2::s_open = nullptr;
    }
}

// The simulation dialog: its template, the place and time controls over the view, the edit
// watcher, the animation timer, the shadow modes, and the command that opens it.
#include "insolar/simulation/sun_render.h"

#include "insolar/core/sun_position.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/place_dlg.h"
#include "insolar/simulation/render_opt_dlg.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <numbers>
#include <stdexcept>

CSunRender* CSunRender::s_open = nullptr;
bool CSunRender::s_applying = false;

namespace {

constexpr wchar_t kCaption[] = L"日照仿真";

/// Whole metres, halves away from zero.
int round_metres(double v) { return static_cast<int>(std::lround(v)); }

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

BEGIN_MESSAGE_MAP(CSunRender, CAcUiDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CSunRender::OnKeepFocus)
    ON_CBN_SELCHANGE(CSunRender::kPlace, &CSunRender::OnPlaceSelChange)
    ON_CBN_SELCHANGE(CSunRender::kSTerm, &CSunRender::OnSTermSelChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, CSunRender::kDate, &CSunRender::OnDateChange)
    ON_EN_CHANGE(CSunRender::kHeight, &CSunRender::OnHeightChange)
    ON_CONTROL_RANGE(EN_KILLFOCUS, CSunRender::kStart, CSunRender::kHeight, &CSunRender::OnEditKillFocus)
    ON_BN_CLICKED(CSunRender::kPlay, &CSunRender::OnPlay)
    ON_BN_CLICKED(CSunRender::kGround, &CSunRender::OnGroundShadow)
    ON_BN_CLICKED(CSunRender::kAll, &CSunRender::OnAllShadows)
    ON_BN_CLICKED(CSunRender::kRoofs, &CSunRender::OnShowRoof)
    ON_BN_CLICKED(CSunRender::kBalconies, &CSunRender::OnShowBalcony)
    ON_BN_CLICKED(CSunRender::kUpdateModel, &CSunRender::OnUpdateModel)
    ON_BN_CLICKED(CSunRender::kGlobalView, &CSunRender::OnGlobalView)
    ON_BN_CLICKED(CSunRender::kRecordSettings, &CSunRender::OnRecordSettings)
END_MESSAGE_MAP()

void DrawPlayStopPictures(CBitmap& play, CBitmap& stop) {
    constexpr std::uint32_t kInk = 0x000000;
    const int mid = play.height / 2, reach = play.height / 3;
    for (int y = 0; y < play.height; ++y) {
        const int rest = reach - std::abs(y - mid);   // the triangle narrows away from the middle row
        if (rest < 0) continue;
        for (int x = play.width / 4; x <= play.width / 4 + rest * 8 / 5 && x < play.width; ++x)
            play.pixels[static_cast<std::size_t>(y) * play.width + x] = kInk;
    }
    for (int y = stop.height / 4; y < stop.height - stop.height / 4; ++y)
        for (int x = stop.width / 4; x < stop.width - stop.width / 4; ++x)
            stop.pixels[static_cast<std::size_t>(y) * stop.width + x] = kInk;
}

CSunRender::CSunRender(CWnd* parent) : CAcUiDialog(IDD, parent), m_aviPath(SunAviFile) {
    PlaceDlg = new CPlaceDlg(this);
    TResourceScope resources;
    m_playImage.LoadBitmap(kPlayBitmap);
    m_stopImage.LoadBitmap(kStopBitmap);
    DrawPlayStopPictures(m_playImage, m_stopImage);
}

CSunRender::~CSunRender() { delete m_avi; }

void CSunRender::DoDataExchange(CDataExchange* dx) {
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
    DDX_Check(dx, kAutoRecord, m_autoRecord);
}

int CSunRender::OnCreate(LPCREATESTRUCT cs) {
    const int result = CAcUiDialog::OnCreate(cs);
    if (result != -1) {
        CRect client;
        GetClientRect(&client);
        m_clientWidth = client.Width();
        m_clientHeight = client.Height();
    }
    return result;
}

int CSunRender::rounded_bottom() const { return round_metres(m_view.m_modelBottom); }
int CSunRender::rounded_top() const { return round_metres(m_view.m_modelTop); }

BOOL CSunRender::OnInitDialog() {
    CAcUiDialog::OnInitDialog();   // its exchange attaches the view, which collects the model
    m_view.ModifyStyle(0, SS_NOTIFY);
    // The dialog and its view at their template sizes (a dialog unit of the 9-point font is 1.5
    // pixels), so that the picture and the recording have the view's real size.
    {
        auto px = [](int units) { return (units * 3 + 1) / 2; };
        CRect outer;
        GetWindowRect(&outer);
        MoveWindow(outer.left, outer.top, px(436), px(343), FALSE);
        m_view.MoveWindow(px(101), px(20), px(331), px(320), FALSE);
    }
    LoadSettings(/*from_standard=*/false);

    m_heightSlider.SetRange(rounded_bottom(), rounded_top());
    m_heightSlider.SetPageSize(10);
    m_heightSlider.SetTicFreq(10);
    m_heightSlider.SetPos(0);
    m_heightEdit.SetWindowText(L"0");

    put_time(StartEdit, 9, 0);
    put_time(EndEdit, 15, 0);
    put_time(m_current, 11, 0);
    m_current.SetRange(9, 0, 15, 0);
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
    select_mode(m_view.m_bAllShadows);
    show_place();
    m_balconyCheck.SetCheck(m_view.m_bShowBalconies ? BST_CHECKED : BST_UNCHECKED);
    m_roofCheck.SetCheck(m_view.m_bShowRoofs ? BST_CHECKED : BST_UNCHECKED);

    UpdateView();
    SetTimer(kWatchTimer, kWatchMs, nullptr);
    return TRUE;
}

void CSunRender::select_mode(bool all) {
    // The ids of the two radio buttons are not in order: each is set on its own.
    CheckDlgButton(kGround, all ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kAll, all ? BST_CHECKED : BST_UNCHECKED);
}

void CSunRender::show_place() {
    CString latitude, longitude;
    Zone.FormatLatitude(latitude);
    Zone.FormatLongitude(longitude);
    SetDlgItemText(kLatitude, latitude);
    SetDlgItemText(kLongitude, longitude);
}

TADSGePoint3d CSunRender::GetSunVector() {
    double longitude = 0, latitude = 0;
    to_number(Zone.Longitude, longitude);
    to_number(Zone.Latitude, latitude);
    const double declination = TSunSettings::AnaDate.GetDeclination();
    const double hours = m_current.GetHour() + m_current.GetMinute() / 60.0;
    double altitude = 0, azimuth = 0;
    CalcSunPosition(longitude, latitude, declination, hours, &altitude, &azimuth, nullptr);
    const double a = std::numbers::pi / 2 - azimuth;
    TADSGePoint3d dir(std::cos(altitude) * std::cos(a), std::cos(altitude) * std::sin(a), -std::sin(altitude));
    dir.Normalize();
    return dir;
}

void CSunRender::UpdateView() {
    m_view.SetSunVector(GetSunVector());
    if (::IsWindow(m_view.m_hWnd)) m_view.InvalidateRect(nullptr, TRUE);
}

void CSunRender::stop_animation() {
    m_playButton.SetBitmap(m_playImage);
    KillTimer(kAnimationTimer);
    m_playing = false;
}

void CSunRender::enable_record_controls() {
    if (CWnd* w = GetDlgItem(kAutoRecord)) w->EnableWindow(!m_playing);
    if (CWnd* w = GetDlgItem(kRecordSettings)) w->EnableWindow(!m_playing);
}

BOOL CSunRender::refuse(const wchar_t* message, CWnd& edit, bool stop, bool silent) {
    if (silent) return FALSE;
    if (stop && m_playing) stop_animation();
    MessageBox(message, nullptr, MB_ICONWARNING);
    edit.SetFocus();
    return FALSE;
}

BOOL CSunRender::ApplyControls(BOOL save) {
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
        m_timeSlider.SetPos(start + 1);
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
        if (m_shadowHeight < rounded_bottom() || m_shadowHeight > rounded_top())
            return refuse(kBadHeight, m_heightEdit, /*stop=*/false, silent);
        m_heightSlider.SetPos(round_metres(m_shadowHeight));
        m_view.SetShadowHeight(m_shadowHeight);
        m_heightEdit.SetModify(FALSE);
    }
    if (!UpdateData(TRUE)) return FALSE;
    UpdateView();
    return TRUE;
}

void CSunRender::OnHeightChange() {
    CString text;
    m_heightEdit.GetWindowText(text);
    if (text.IsEmpty() || text[text.GetLength() - 1] == L'.') {
        m_heightEdit.SetModify(FALSE);   // an unfinished number is not applied
        return;
    }
    double height = 0;
    if (!to_number(text, height)) return;   // left modified: the check reports it
    if (height == m_shadowHeight) m_heightEdit.SetModify(FALSE);
    else m_shadowHeight = height;
}

void CSunRender::OnEditKillFocus(UINT id) {
    if (id == kHeightSlider) return;
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
    if (edit && edit->GetModify()) ApplyControls(TRUE);
}

void CSunRender::OnTimer(UINT_PTR id) {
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
            enable_record_controls();
            SetWindowText(kCaption);
            t = end;
        }
        m_current.AddMinutes(t - (m_current.GetHour() * 60 + m_current.GetMinute()));
        UpdateView();
        UpdateWindow();
        m_view.UpdateWindow();   // the step's shadows are in the view before the capture
        if (m_avi) {
            CBitmap frame;
            CaptureView(frame);
            m_avi->AddFrame(frame);   // a failing writer stops recording by itself
            if (!m_playing) {
                delete m_avi;
                m_avi = nullptr;
            }
        }
    }
    CAcUiDialog::OnTimer(id);
    // Ticks that fell due during a slow step are dropped, not piled up behind it.
    MSG pending;
    while (::PeekMessage(&pending, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
}

void CSunRender::OnPlay() {
    if (m_avi) {
        delete m_avi;
        m_avi = nullptr;
    }
    if (m_playing) {
        stop_animation();
        SetWindowText(kCaption);
    } else if (ApplyControls(TRUE)) {
        if (m_autoRecord) {
            m_avi = new CAVIFile;
            m_avi->SetWindow(m_hWnd);
            m_avi->SetAskOptions(FALSE);
            m_avi->SetBitsPerPixel(m_bitsPerPixel);
            CRect client;
            m_view.GetClientRect(&client);
            m_captureWidth = client.Width();
            m_captureHeight = client.Height();
            m_avi->Open(m_aviPath, m_captureWidth, m_captureHeight, m_framesPerSecond);
            m_view.UpdateWindow();
            CBitmap frame;
            CaptureView(frame);
            if (m_avi->AddFrame(frame) && m_avi->IsRecording()) {
                CString caption;
                caption.Format(kRecordingCaption, static_cast<const wchar_t*>(m_aviPath));
                SetWindowText(caption);
            } else {
                SetWindowText(kNoRecordingCaption);
                delete m_avi;   // an existing file stays as it was
                m_avi = nullptr;
            }
        }
        m_playButton.SetBitmap(m_stopImage);
        SetTimer(kAnimationTimer, kAnimationMs, nullptr);
        m_playing = true;
    }
    enable_record_controls();
}

void CSunRender::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar->m_hWnd == m_timeSlider.m_hWnd) {
        m_current.AddMinutes(m_timeSlider.GetPos() - (m_current.GetHour() * 60 + m_current.GetMinute()));
        UpdateView();
    } else if (bar && bar->m_hWnd == m_heightSlider.m_hWnd) {
        m_shadowHeight = m_heightSlider.GetPos();
        CDataExchange dx(this, FALSE);
        DDX_Text(&dx, kHeight, m_shadowHeight);
        m_heightEdit.SetModify(FALSE);
        m_view.SetShadowHeight(m_shadowHeight);
    }
    CAcUiDialog::OnHScroll(code, pos, bar);
}

LRESULT CSunRender::OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

void CSunRender::OnPlaceSelChange() {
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
    double lon = 0, lat = 0;
    if (PlaceDlg->FindCity(city, found) && to_number(found.Longitude, lon) && to_number(found.Latitude, lat) &&
        std::fabs(lon) <= 180 && std::fabs(lat) <= 90) {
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

void CSunRender::OnSTermSelChange() {
    ChooseSTerm(*this);
    UpdateView();
}

void CSunRender::OnDateChange(NMHDR* hdr, LRESULT* result) {
    ChangeDate(*this, *reinterpret_cast<const NMDATETIMECHANGE*>(hdr));
    UpdateView();
    *result = 0;
}

void CSunRender::prepare_face_pairs() {
    if (m_facePairsReady) return;
    TResourceScope resources;
    CProgressDlg progress(this);
    progress.DoModal();
    m_facePairsReady = true;
}

void CSunRender::OnGroundShadow() {
    if (!m_view.m_bAllShadows) return;
    m_heightSlider.EnableWindow(TRUE);
    m_heightEdit.EnableWindow(TRUE);
    m_view.SetAllShadows(false);
}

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

void CSunRender::OnShowRoof() {
    m_view.m_bShowRoofs = !m_view.m_bShowRoofs;
    m_view.InvalidateRect(nullptr, TRUE);
}

void CSunRender::OnShowBalcony() {
    m_view.m_bShowBalconies = !m_view.m_bShowBalconies;
    m_view.InvalidateRect(nullptr, TRUE);
}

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

void CSunRender::OnRecordSettings() {
    ui::ResourceScope resources(insolar::simulation::simulation_resources());
    CRenderOptDlg settings(this);
    if (settings.DoModal() != IDOK) return;
    m_aviPath = settings.m_strAviPath;
    SunAviFile = settings.m_strAviPath;
}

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
    if (client.Width() == w && client.Height() == h)
        memory.BitBlt(0, 0, w, h, &view_dc, 0, 0, SRCCOPY);
    else
        memory.StretchBlt(0, 0, w, h, &view_dc, 0, 0, client.Width(), client.Height(), SRCCOPY);
    CString time;
    m_current.GetWindowText(time);
    memory.SetTextColor(RGB(255, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    memory.TextOut(0, 0, time, time.GetLength());
    memory.SelectObject(old);
    out.Attach(static_cast<HBITMAP>(picture.Detach()));
}

BOOL CSunRender::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        DestroyWindow();
        return TRUE;
    }
    return CAcUiDialog::PreTranslateMessage(msg);
}

void CSunRender::OnSize(UINT type, int cx, int cy) {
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

void CSunRender::OnClose() { DestroyWindow(); }

void CSunRender::OnDestroy() {
    if (m_playing) KillTimer(kAnimationTimer);
    KillTimer(kWatchTimer);
    CAcUiDialog::OnDestroy();
}

void CSunRender::PostNcDestroy() {
    if (s_open == this) s_open = nullptr;
    delete this;
}

// ---- the template

void add_sun_render_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = CSunRender::IDD;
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
    using C = CSunRender;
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
    control(C::kStepSpin, K::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 63, 156, 9, 12);
    control(1120, K::Static, L"分钟", 0, 74, 158, 18, 9);
    control(1149, K::GroupBox, L"", 0, 7, 176, 86, 66);
    control(C::kGround, K::Radio, L"地面阴影", BS_AUTORADIOBUTTON | WS_GROUP, 11, 186, 45, 11);
    control(C::kAll, K::Radio, L"全部阴影", BS_AUTORADIOBUTTON, 11, 199, 45, 11);
    control(C::kRoofs, K::CheckBox, L"显示屋顶", BS_AUTOCHECKBOX, 12, 213, 44, 10);
    control(C::kBalconies, K::CheckBox, L"显示阳台", BS_AUTOCHECKBOX, 12, 226, 44, 10);
    control(1078, K::Static, L"阴影高度:(m)", 0, 11, 250, 50, 8);
    control(C::kHeight, K::Edit, L"", 0, 62, 249, 28, 12);
    control(C::kHeightSlider, K::Slider, L"", TBS_AUTOTICKS, 7, 263, 85, 11);
    control(C::kUpdateModel, K::Button, L"更新模型", 0, 9, 281, 81, 16);
    control(C::kGlobalView, K::Button, L"全局视图", 0, 9, 298, 81, 16);
    control(C::kAutoRecord, K::CheckBox, L"自动录像", BS_AUTOCHECKBOX, 10, 319, 45, 18);
    control(C::kRecordSettings, K::Button, L"设置...", 0, 56, 320, 34, 16);
    module.add_dialog(std::move(t));
    module.add_bitmap(CSunRender::kPlayBitmap, ui::BitmapTemplate{15, 15});
    module.add_bitmap(CSunRender::kStopBitmap, ui::BitmapTemplate{15, 15});
}

// ---- the command

void TShadow() {
    if (CSunRender::s_open) {
        CSunRender::s_open->SetFocus();
        return;
    }
    ads_point eye, target;
    if (acedGetPoint(nullptr, L"\n初始观察位置: ", eye) != RTNORM) return;
    if (acedGetPoint(eye, L"\n初始观察方向: ", target) != RTNORM) return;
    // Both points in metres, in the world system.
    const double metres = 1.0 / ((DocGetCurMeterUnitDraw() ? 0.001 : 1.0) * 1000.0);
    TADSGePoint3d e = UcsToWcs(TADSGePoint3d(eye), 0), t = UcsToWcs(TADSGePoint3d(target), 0);
    e *= metres;
    t *= metres;

    auto* dialog = new CSunRender(nullptr);
    CSunRender::s_open = dialog;
    dialog->m_view.m_eye = e;
    dialog->m_view.m_target = t;
    TResourceScope resources;
    try {
        if (!dialog->Create(CSunRender::IDD, nullptr)) throw std::runtime_error("no window");
        dialog->ShowWindow(SW_SHOWNORMAL);
        dialog->SetFocus();
    } catch (...) {
        acutPrintf(L"\n发生异常!");
        if (CSunRender::s_open == dialog) {
            // A window that was made is gone with its object; one that was not is deleted here.
            if (::IsWindow(dialog->m_hWnd)) dialog->DestroyWindow();
            else delete dialog;
        }
        CSunRender::s_open = nullptr;
    }
}

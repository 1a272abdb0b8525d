// The animated sun dialogs' shared frame: the place and time controls beside the view, the edit
// watcher, the animation clock, resizing, and the template's left column.
#include "insolar/shell/ui/sun_anim_dlg.h"

#include "insolar/core/sun_position.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/place_dlg.h"
#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <numbers>

// Accepts only a whole number string. wcstod skips leading whitespace, trailing spaces are
// allowed, and infinities or NaN are rejected. out is written even on failure: "12a" returns false
// with out set to 12, while "12.5 " returns true with 12.5.
bool ReadDecimal(const CString& text, double& out) {
    const wchar_t* s = text;
    wchar_t* end = nullptr;
    out = std::wcstod(s, &end);
    if (end == s) return false;
    while (*end == L' ') ++end;
    return *end == 0 && std::isfinite(out);
}

void DrawPlayStopPictures(CBitmap& play, CBitmap& stop) {
    constexpr std::uint32_t kInk = 0x000000;
    // Draws black pixels straight into the bitmaps. For a 15-pixel play image, mid is 7 and reach
    // is 5. Row 7 runs from x 3 to 3 + 5*8/5 = 11, and row 2 has rest 0, giving the single pixel x
    // 3.
    const int mid = play.height / 2, reach = play.height / 3;
    for (int y = 0; y < play.height; ++y) {
        const int rest = reach - std::abs(y - mid);   // the triangle narrows away from the middle row
        if (rest < 0) continue;
        for (int x = play.width / 4; x <= play.width / 4 + rest * 8 / 5 && x < play.width; ++x)
            play.pixels[static_cast<std::size_t>(y) * play.width + x] = kInk;
    }
    // The stop square covers the middle half. For 15 by 15 that is rows and columns 3 through 11.
    for (int y = stop.height / 4; y < stop.height - stop.height / 4; ++y)
        for (int x = stop.width / 4; x < stop.width - stop.width / 4; ++x)
            stop.pixels[static_cast<std::size_t>(y) * stop.width + x] = kInk;
}

BEGIN_MESSAGE_MAP(CSunAnimDlg, CAcUiDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CSunAnimDlg::OnKeepFocus)
    ON_CBN_SELCHANGE(CSunAnimDlg::kPlace, &CSunAnimDlg::OnPlaceSelChange)
    ON_CBN_SELCHANGE(CSunAnimDlg::kSTerm, &CSunAnimDlg::OnSTermSelChange)
    ON_NOTIFY(DTN_DATETIMECHANGE, CSunAnimDlg::kDate, &CSunAnimDlg::OnDateChange)
    ON_EN_CHANGE(CSunAnimDlg::kHeight, &CSunAnimDlg::OnHeightChange)
    ON_CONTROL_RANGE(EN_KILLFOCUS, CSunAnimDlg::kStart, CSunAnimDlg::kHeight, &CSunAnimDlg::OnEditKillFocus)
END_MESSAGE_MAP()

CSunAnimDlg::CSunAnimDlg(UINT idd, CWnd* parent) : CAcUiDialog(idd, parent) {
    PlaceDlg = new CPlaceDlg(this);
    // The bitmaps are loaded inside the resource scope and then drawn over.
    TResourceScope resources;
    m_playImage.LoadBitmap(kPlayBitmap);
    m_stopImage.LoadBitmap(kStopBitmap);
    DrawPlayStopPictures(m_playImage, m_stopImage);
}

void CSunAnimDlg::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Control(dx, kStep, m_stepEdit);
    DDX_Control(dx, kHeight, m_heightEdit);
    DDX_Control(dx, kFrame, m_frame);
    DDX_Control(dx, kPlay, m_playButton);
    DDX_Control(dx, kHeightSlider, m_heightSlider);
    DDX_Control(dx, kTimeSlider, m_timeSlider);
    DDX_Control(dx, kCurrent, m_current);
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

int CSunAnimDlg::OnCreate(LPCREATESTRUCT cs) {
    const int result = CAcUiDialog::OnCreate(cs);
    // Keeps the first client size as the baseline that OnSize subtracts to get growth.
    if (result != -1) {
        CRect client;
        GetClientRect(&client);
        m_clientWidth = client.Width();
        m_clientHeight = client.Height();
    }
    return result;
}

void CSunAnimDlg::InitSunControls(int min_height, int max_height, bool all_shadows) {
    LoadSettings(/*from_standard=*/false);

    m_heightSlider.SetRange(min_height, max_height);
    m_heightSlider.SetPageSize(10);
    m_heightSlider.SetTicFreq(10);
    m_heightSlider.SetPos(0);
    m_heightEdit.SetWindowText(L"0");

    // The defaults put 9:00 to 15:00 on the sliders as minutes since midnight (540 to 900), with
    // the current time at 660.
    put_time(StartEdit, 9, 0);
    put_time(EndEdit, 15, 0);
    m_current.SetRange(9, 0, 15, 0);
    put_time(m_current, 11, 0);
    // Text set by code is marked unmodified so the watch timer does not treat it as a user edit
    // and apply it.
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
    select_mode(all_shadows);
    show_place();
}

void CSunAnimDlg::select_mode(bool all) {
    // The ids of the two radio buttons are not in order: each is set on its own.
    CheckDlgButton(kGround, all ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kAll, all ? BST_CHECKED : BST_UNCHECKED);
}

void CSunAnimDlg::show_place() {
    CString latitude, longitude;
    Zone.FormatLatitude(latitude);
    Zone.FormatLongitude(longitude);
    SetDlgItemText(kLatitude, latitude);
    SetDlgItemText(kLongitude, longitude);
}

TADSGePoint3d CSunAnimDlg::GetSunVector() {
    double longitude = 0, latitude = 0;
    // Text that does not parse leaves 0 for that coordinate.
    ReadDecimal(Zone.Longitude, longitude);
    ReadDecimal(Zone.Latitude, latitude);
    const double declination = TSunSettings::AnaDate.GetDeclination();
    const double hours = m_current.GetHour() + m_current.GetMinute() / 60.0;
    double altitude = 0, azimuth = 0;
    CalcSunPosition(longitude, latitude, declination, hours, &altitude, &azimuth, nullptr);
    // Azimuth is measured from north through east; the light travels away from the sun.
    TADSGePoint3d dir(std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth),
                      -std::sin(altitude));
    dir.Normalize();
    return dir;
}

void CSunAnimDlg::start_animation() {
    m_playButton.SetBitmap(m_stopImage);
    // The bitmap, timer and m_playing change together. OnDestroy and refuse read m_playing to know
    // whether the animation timer runs.
    SetTimer(kAnimationTimer, kAnimationMs, nullptr);
    m_playing = true;
}

void CSunAnimDlg::stop_animation() {
    m_playButton.SetBitmap(m_playImage);
    KillTimer(kAnimationTimer);
    m_playing = false;
}

BOOL CSunAnimDlg::refuse(const wchar_t* message, CWnd& edit, bool stop, bool silent) {
    // Always returns FALSE. The silent form skips stopping the animation, the message box and the
    // focus change.
    if (silent) return FALSE;
    if (stop && m_playing) stop_animation();
    MessageBox(message, nullptr, MB_ICONWARNING);
    edit.SetFocus();
    return FALSE;
}

BOOL CSunAnimDlg::ApplyControls(BOOL save) {
    if (!save) return UpdateData(FALSE);
    // MessageBox and SetFocus inside refuse can fire EN_KILLFOCUS, which calls back in here. The
    // nested call returns FALSE without checking and clears the silent flag.
    if (m_applying) {
        m_silentApply = false;
        return FALSE;
    }
    TPushValue<bool> applying(m_applying, true);
    // The silent flag applies only to this one pass.
    const bool silent = m_silentApply;
    m_silentApply = false;

    if (StartEdit.GetModify() || EndEdit.GetModify()) {
        const int start = StartEdit.GetHour() * 60 + StartEdit.GetMinute();
        const int end = EndEdit.GetHour() * 60 + EndEdit.GetMinute();
        // Only edited fields are checked. With start 16:00 (960) and end 15:00 (900), an edited
        // start is refused. Accepted times reset the current time's range and the slider range.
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
        int lo = 0, hi = 0;
        ShadowHeightRange(lo, hi);
        // The NaN left by OnHeightChange fails both comparisons, so a non-number is refused.
        if (!(m_shadowHeight >= lo && m_shadowHeight <= hi))
            return refuse(kBadHeight, m_heightEdit, /*stop=*/false, silent);
        // The slider holds whole numbers: 12.5 rounds to 13.
        m_heightSlider.SetPos(static_cast<int>(std::lround(m_shadowHeight)));
        ApplyShadowHeight(m_shadowHeight);
        m_heightEdit.SetModify(FALSE);
    }
    // Exchanges m_step. A failed exchange returns before the view updates.
    if (!UpdateData(TRUE)) return FALSE;
    UpdateView();
    return TRUE;
}

void CSunAnimDlg::OnHeightChange() {
    CString text;
    m_heightEdit.GetWindowText(text);
    // Empty text or text ending in a dot, such as "12.", is an unfinished number. Marking the edit
    // unmodified keeps the watcher and the kill-focus handler from applying it.
    if (text.IsEmpty() || text[text.GetLength() - 1] == L'.') {
        m_heightEdit.SetModify(FALSE);   // an unfinished number is not applied
        return;
    }
    double height = 0;
    if (!ReadDecimal(text, height)) {
        // No number: left modified with no height, which the check refuses.
        m_shadowHeight = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // Rounding to float before comparing lets an unchanged value clear the modified flag instead
    // of being applied again.
    if (m_heightAsFloat) height = static_cast<float>(height);
    if (height == m_shadowHeight) m_heightEdit.SetModify(FALSE);
    else m_shadowHeight = height;
}

void CSunAnimDlg::OnEditKillFocus(UINT id) {
    // The handled id range can include other controls, so only the four watched edits are acted
    // on.
    if (id != kStart && id != kEnd && id != kCurrent && id != kHeight) return;
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)));
    if (edit && edit->GetModify()) ApplyControls(TRUE);
}

void CSunAnimDlg::OnTimer(UINT_PTR id) {
    if (id == kWatchTimer) {
        if (StartEdit.GetModify() || EndEdit.GetModify() || m_current.GetModify() || m_heightEdit.GetModify()) {
            // Watch-timer applies are silent, so half-typed values raise no warnings. Leaving an
            // edit applies with warnings.
            m_silentApply = true;
            ApplyControls(TRUE);
        }
    } else if (id == kAnimationTimer) {
        CString text;
        m_stepEdit.GetWindowText(text);
        double typed = 0;
        // The step is taken from the text only when it is a whole number from 1 to 60. Otherwise
        // the previous m_step is used; for example, "2.5" is ignored.
        if (ReadDecimal(text, typed) && typed == std::floor(typed) && typed >= 1 && typed <= 60)
            m_step = static_cast<int>(typed);
        int t = m_timeSlider.GetPos() + m_step;
        const int end = EndEdit.GetHour() * 60 + EndEdit.GetMinute();
        // The animation is clamped at the end. With the slider at 890, a step of 15 and the end at
        // 900, t would be 905, so the animation stops and t becomes 900.
        const bool ended = t >= end;
        if (ended) {
            stop_animation();
            t = end;
        }
        // AddMinutes takes the difference between the target and the shown time.
        m_current.AddMinutes(t - (m_current.GetHour() * 60 + m_current.GetMinute()));
        UpdateView();
        AnimationStepped(ended);
    }
    CAcUiDialog::OnTimer(id);
    // Ticks that fell due during a slow step are dropped, not piled up behind it.
    MSG pending;
    while (::PeekMessage(&pending, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
}

void CSunAnimDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar->m_hWnd == m_timeSlider.m_hWnd) {
        // The time slider drives the current-time edit. The height slider writes its whole number
        // into the height edit through a load-direction exchange.
        m_current.AddMinutes(m_timeSlider.GetPos() - (m_current.GetHour() * 60 + m_current.GetMinute()));
        UpdateView();
    } else if (bar && bar->m_hWnd == m_heightSlider.m_hWnd) {
        m_shadowHeight = m_heightSlider.GetPos();
        CDataExchange dx(this, FALSE);
        DDX_Text(&dx, kHeight, m_shadowHeight);
        // Clears the modified flag so the watcher does not apply the same height a second time.
        m_heightEdit.SetModify(FALSE);
        ApplyShadowHeight(m_shadowHeight);
    }
    CAcUiDialog::OnHScroll(code, pos, bar);
}

LRESULT CSunAnimDlg::OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

void CSunAnimDlg::OnPlaceSelChange() {
    const int sel = PlaceCombo.GetCurSel();
    if (sel < 0) return;
    // The last entry opens the place dialog. A new city is inserted before that entry, keeping it
    // last. Both OK and Cancel end with the combo back on the current city.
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
    // A listed city is used only if the lookup succeeds and both coordinates parse within ±180 and
    // ±90. Otherwise a message is shown and the selection reverts.
    if (PlaceDlg->FindCity(city, found) && ReadDecimal(found.Longitude, lon) && ReadDecimal(found.Latitude, lat) &&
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

void CSunAnimDlg::OnSTermSelChange() {
    ChooseSTerm(*this);
    show_date(TSunSettings::AnaDate);
    UpdateView();
}

void CSunAnimDlg::OnDateChange(NMHDR* hdr, LRESULT* result) {
    ChangeDate(*this, *reinterpret_cast<const NMDATETIMECHANGE*>(hdr));
    bool exact = false;
    const std::int32_t term = TSunSettings::AnaDate.FindSTerm(exact);
    // Unlike the manager, a date off any term leaves the term selection as it was.
    if (exact) STermCombo.SetCurSel(term);
    UpdateView();
    *result = 0;
}

BOOL CSunAnimDlg::PreTranslateMessage(MSG* msg) {
    // Returning FALSE here bypasses the base class's dialog key handling, so Enter does not press
    // a default button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        // Escape destroys the window instead of ending a modal loop.
        DestroyWindow();
        return TRUE;
    }
    return CAcUiDialog::PreTranslateMessage(msg);
}

void CSunAnimDlg::OnSize(UINT type, int cx, int cy) {
    CAcUiDialog::OnSize(type, cx, cy);
    constexpr UINT kMinimized = 1;   // SIZE_MINIMIZED
    CWnd& view = ViewWindow();
    // Skipping minimized sizes keeps the baseline, so restoring the window measures growth from
    // the size before it was minimized. Sizes that arrive before the view window exists are
    // skipped the same way.
    if (type == kMinimized || !::IsWindow(view.m_hWnd)) return;
    const int dx = cx - m_clientWidth, dy = cy - m_clientHeight;
    m_clientWidth = cx;
    m_clientHeight = cy;
    auto grow = [this](CWnd& w, int wx, int wy) {
        CRect r;
        w.GetWindowRect(&r);
        ScreenToClient(&r);
        w.MoveWindow(r.left, r.top, r.Width() + wx, r.Height() + wy, TRUE);
    };
    // The frame grows only in height, the time slider only in width, and the view in both.
    grow(m_frame, 0, dy);
    grow(m_timeSlider, dx, 0);
    grow(view, dx, dy);
}

void CSunAnimDlg::OnClose() { DestroyWindow(); }

void CSunAnimDlg::OnDestroy() {
    // The animation timer runs only while playing. The watch timer is always killed.
    if (m_playing) KillTimer(kAnimationTimer);
    KillTimer(kWatchTimer);
    CAcUiDialog::OnDestroy();
}

// ---- the template

void AddTemplateControl(ui::DialogTemplate& t, int id, ui::ControlKind kind, const wchar_t* text, DWORD style, int x,
                        int y, int cx, int cy) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.style = style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    // Controls are appended, so call order sets their order in the template.
    t.controls.push_back(c);
}

// Coordinates are in dialog units. The left frame is 96 wide and the view fills the right side
// below the play row.
ui::DialogTemplate SunAnimTemplate(int idd) {
    using K = ui::ControlKind;
    using C = CSunAnimDlg;
    ui::DialogTemplate t;
    t.id = idd;
    t.caption = kSunAnimCaption;
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = 436;
    t.cy = 343;
    auto control = [&t](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        AddTemplateControl(t, id, kind, text, style, x, y, cx, cy);
    };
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
    // Added right after the step edit so auto-buddy pairs them. InitSunControls also sets the
    // buddy explicitly.
    control(C::kStepSpin, K::Spin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 63, 156, 9, 12);
    control(1120, K::Static, L"分钟", 0, 74, 158, 18, 9);
    control(1149, K::GroupBox, L"", 0, 7, 176, 86, 66);
    // WS_GROUP starts the radio group that kAll joins.
    control(C::kGround, K::Radio, L"地面阴影", BS_AUTORADIOBUTTON | WS_GROUP, 11, 186, 45, 11);
    control(C::kAll, K::Radio, L"全部阴影", BS_AUTORADIOBUTTON, 11, 199, 45, 11);
    control(C::kRoofs, K::CheckBox, L"显示屋顶", BS_AUTOCHECKBOX, 12, 213, 44, 10);
    control(C::kBalconies, K::CheckBox, L"显示阳台", BS_AUTOCHECKBOX, 12, 226, 44, 10);
    control(1078, K::Static, L"阴影高度:(m)", 0, 11, 250, 50, 8);
    control(C::kHeight, K::Edit, L"", 0, 62, 249, 28, 12);
    control(C::kHeightSlider, K::Slider, L"", TBS_AUTOTICKS, 7, 263, 85, 11);
    return t;
}

void AddPlayStopBitmaps(ui::ResourceModule& module) {
    // Both images are 15 by 15, matching the play button, and DrawPlayStopPictures paints into
    // them after loading.
    module.add_bitmap(CSunAnimDlg::kPlayBitmap, ui::BitmapTemplate{15, 15});
    module.add_bitmap(CSunAnimDlg::kStopBitmap, ui::BitmapTemplate{15, 15});
}

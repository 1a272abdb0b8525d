// The place, date and time block: loading, data exchange and the date and time reactions.
#include "insolar/shell/ui/sun_data_set.h"

#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/place_dlg.h"
#include "insolar/shell/ui/std_manager.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/date_time.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"

#include <algorithm>

namespace {
// Appended as the last entry of the standard combo by AddStdManagerItem; ChooseStd opens the
// standard manager only when the selected entry is both last and has this exact text.
constexpr const wchar_t* kStdManagerItem = L"配置管理器...";
// Appended last by FillPlaceCombo; ChoosePlace treats a choice of the last index as a request to
// open the place dialog.
constexpr const wchar_t* kPlaceDatabaseItem = L"地区数据库...";
constexpr const wchar_t* kNoPlaceDatabase = L"未能打开地区数据库Zone.dbf!";
// The %s receives the city name from report_unknown_city.
constexpr const wchar_t* kUnknownCity = L"请在地区数据库中建立 %s 的位置数据";

// Used when the current city is missing at load time (LookUpCurrentCity) and when a city chosen in
// the place combo cannot be found (ChoosePlace).
void report_unknown_city(const CString& city) {
    CString text;
    text.Format(kUnknownCity, city);
    AfxMessageBox(text, MB_OK);
}
}  // namespace

// TSunDataSet owns PlaceDlg; CDlgSunSetup's constructor creates it with new.
TSunDataSet::~TSunDataSet() { delete PlaceDlg; }

// Used by LoadSettings and ExchangeSunData. The edit's text is put back to its mask before the
// hour and minute are set.
void TSunDataSet::put_time(CSTimeEdit& edit, int hour, int minute) {
    edit.SetWindowText(edit.m_strMask);
    edit.SetHour(hour);
    edit.SetMinute(minute);
}

// The solar term is selected only when FindSTerm reports the date as exact. Otherwise the combo
// selection is cleared to -1, which ChooseSTerm ignores.
void TSunDataSet::show_date(const TSunDate& date) {
    bool exact = false;
    const std::int32_t term = date.FindSTerm(exact);
    STermCombo.SetCurSel(exact ? term : -1);
    // The local time supplies valid values for the fields the picker also reads. Only the year,
    // month and day are overwritten below.
    SYSTEMTIME now;
    GetLocalTime(&now);
    SYSTEMTIME st = now;
    st.wYear = static_cast<WORD>(date.Year);
    st.wMonth = static_cast<WORD>(date.Month);
    st.wDay = static_cast<WORD>(date.Day);
    DatePicker.SetTime(&st);
}

// from_standard chooses where the date and times come from: the current standard, or the saved
// settings. Only the saved-settings path looks the city up, with reports, to fill Zone. All three
// combos are filled before show_date runs, so its SetCurSel acts on a filled term list.
void TSunDataSet::LoadSettings(bool from_standard) {
    if (!from_standard) LookUpCurrentCity(/*report=*/true);
    FillPlaceCombo(PlaceCombo);

    FillSunStdCombo(&StdCombo);
    TSunSettings::AnaDate.FillSTermCombo(&STermCombo);
    // Limits the spin arrows to 1 through 60; the edit's own text is not clamped here.
    IntervalSpin.SetRange(1, 60);

    if (from_standard) {
        const TSunStdSet* standard = GetCurSunStd();
        show_date(standard->Date);
        put_time(StartEdit, standard->StartHour, standard->StartMinute);
        put_time(EndEdit, standard->EndHour, standard->EndMinute);
    } else {
        show_date(TSunSettings::AnaDate);
        put_time(StartEdit, TSunSettings::StartHour, TSunSettings::StartMinute);
        put_time(EndEdit, TSunSettings::EndHour, TSunSettings::EndMinute);
    }
}

// The controls are bound first. On save, the date, start time and end time go into TSunSettings
// and the method returns early. On load, they are shown, then the read-only latitude, longitude
// and time-difference fields are filled from Zone.
void TSunDataSet::ExchangeSunData(CDataExchange* dx) {
    DDX_Control(dx, kStdCombo, StdCombo);
    DDX_Control(dx, kPlaceCombo, PlaceCombo);
    DDX_Control(dx, kSTermCombo, STermCombo);
    DDX_Control(dx, kDatePicker, DatePicker);
    DDX_Control(dx, kStartEdit, StartEdit);
    DDX_Control(dx, kEndEdit, EndEdit);
    DDX_Control(dx, kIntervalSpin, IntervalSpin);
    DDX_Text(dx, kIntervalEdit, TSunSettings::Interval);

    if (dx->m_bSaveAndValidate) {
        SYSTEMTIME st;
        // If the picker does not return GDT_VALID, AnaDate keeps its previous value.
        if (DatePicker.GetTime(&st) == GDT_VALID) TSunSettings::AnaDate = TSunDate(st.wYear, st.wMonth, st.wDay);
        TSunSettings::StartHour = StartEdit.GetHour();
        TSunSettings::StartMinute = StartEdit.GetMinute();
        TSunSettings::EndHour = EndEdit.GetHour();
        TSunSettings::EndMinute = EndEdit.GetMinute();
        return;
    }

    show_date(TSunSettings::AnaDate);
    put_time(StartEdit, TSunSettings::StartHour, TSunSettings::StartMinute);
    put_time(EndEdit, TSunSettings::EndHour, TSunSettings::EndMinute);

    CWnd* host = dx->m_pDlgWnd;
    std::int32_t deg = 0, min = 0;
    Zone.GetLatitudeDM(deg, min);
    // For example, deg 31 and min 14 format to "31度14分". The text is widened for SetDlgItemText.
    host->SetDlgItemText(kLatitude, platform::win::widen(platform::strf("%d度%d分", deg, min)).c_str());
    Zone.GetLongitudeDM(deg, min);
    host->SetDlgItemText(kLongitude, platform::win::widen(platform::strf("%d度%d分", deg, min)).c_str());
    const double longitude = _wtof(Zone.Longitude);
    // Worked example: a longitude of 105 gives (120 - 105) / 15 = 1.0. With a time equation of 0.1
    // the result is 0.9, which CDegree then formats as a time.
    const double diff = (120.0 - longitude) / 15.0 - TSunSettings::AnaDate.GetTimeEquation();
    host->SetDlgItemText(kTimeDiff, CDegree(diff).FormatTime(false));
}

// UpdateData(TRUE) first stores whatever the user typed so it survives the redisplay. Parse may
// set a year, so the saved year is put back and only the month and day come from the term.
void TSunDataSet::ChooseSTerm(CWnd& host) {
    const int index = STermCombo.GetCurSel();
    // Nothing to do when no term is selected, for example after show_date cleared the selection.
    if (index < 0) return;
    host.UpdateData(TRUE);
    const std::int32_t year = TSunSettings::AnaDate.Year;
    const CSTerm* term = TSunSettings::AnaDate.GetSTerm(index);
    TSunSettings::AnaDate.Parse(term->DateText);
    TSunSettings::AnaDate.Year = year;
    host.UpdateData(FALSE);
}

// The date is taken from the notification itself. Saving first keeps the other fields, and
// UpdateData(FALSE) afterwards refreshes the term combo and the time difference, both of which
// depend on AnaDate.
void TSunDataSet::ChangeDate(CWnd& host, const NMDATETIMECHANGE& change) {
    host.UpdateData(TRUE);
    TSunSettings::AnaDate = TSunDate(change.st.wYear, change.st.wMonth, change.st.wDay);
    host.UpdateData(FALSE);
}

namespace {
// Date, times and (with `interval`) the interval of the current standard into the settings.
void take_std_times(bool interval) {
    // Callers surround this with UpdateData(TRUE) and UpdateData(FALSE) so the copied values reach
    // the controls.
    const TSunStdSet* standard = GetCurSunStd();
    TSunSettings::AnaDate = standard->Date;
    TSunSettings::StartHour = standard->StartHour;
    TSunSettings::StartMinute = standard->StartMinute;
    TSunSettings::EndHour = standard->EndHour;
    TSunSettings::EndMinute = standard->EndMinute;
    // ChooseStd passes its take_interval argument through; ResetToStdTimes always copies the
    // interval.
    if (interval) TSunSettings::Interval = standard->Interval;
}
}  // namespace

// Saving before the copy keeps the place and other typed values. The reload then shows the
// standard's date, times and interval.
void TSunDataSet::ResetToStdTimes(CWnd& host) {
    host.UpdateData(TRUE);
    take_std_times(/*interval=*/true);
    host.UpdateData(FALSE);
}

// Must follow FillSunStdCombo so the item ends up last, which ChooseStd relies on.
void TSunDataSet::AddStdManagerItem() { StdCombo.AddString(kStdManagerItem); }

namespace {
// A TResourceScope is held for the whole modal run. glare_variant selects CSunStdDlg2 instead of
// CSunStdDlg, and DoModal's result is returned.
INT_PTR run_std_manager(CWnd& host, bool glare_variant) {
    TResourceScope resources;
    if (glare_variant) {
        CSunStdDlg2 manager(&host);
        return manager.DoModal();
    }
    CSunStdDlg manager(&host);
    return manager.DoModal();
}
}  // namespace

// When the manager entry is chosen, a cancel puts the selection back to CurStdIndex and stops. An
// OK refills the combo and re-adds the manager entry, without changing CurStdIndex. Any other
// entry becomes CurStdIndex. Both successful paths then copy the standard's values.
void TSunDataSet::ChooseStd(CWnd& host, bool glare_variant, bool take_interval) {
    const int index = StdCombo.GetCurSel();
    if (index < 0) return;
    CString text;
    StdCombo.GetLBText(index, text);
    if (index == StdCombo.GetCount() - 1 && text == kStdManagerItem) {
        if (run_std_manager(host, glare_variant) != IDOK) {
            StdCombo.SetCurSel(TSunSettings::CurStdIndex);
            return;
        }
        FillSunStdCombo(&StdCombo);
        AddStdManagerItem();
    } else {
        TSunSettings::CurStdIndex = index;
    }
    host.UpdateData(TRUE);
    take_std_times(take_interval);
    host.UpdateData(FALSE);
}

// ---- place reactions

void TSunDataSet::LookUpCurrentCity(bool report) {
    // With no place dialog there is no database to search, so Zone is left as it is.
    if (!PlaceDlg) return;
    if (PlaceDlg->zone_count() == 0) {
        if (report) AfxMessageBox(kNoPlaceDatabase, MB_OK);
        return;
    }
    // Nothing is reported when report is false.
    if (!PlaceDlg->FindCity(TSunSettings::CurCity, Zone) && report) report_unknown_city(TSunSettings::CurCity);
}

// Every CityList name is added, then the current city is selected and also set as the window text.
// The database entry goes last, which ChoosePlace and PickPlace depend on.
void TSunDataSet::FillPlaceCombo(CComboBox& combo) {
    for (POSITION pos = TSunSettings::CityList.GetHeadPosition(); pos;)
        combo.AddString(TSunSettings::CityList.GetNext(pos)->Name);
    SelectComboString(combo, TSunSettings::CurCity);
    combo.SetWindowText(TSunSettings::CurCity);
    combo.AddString(kPlaceDatabaseItem);
}

void TSunDataSet::ChoosePlace(CWnd& host, CComboBox& combo) {
    const int index = combo.GetCurSel();
    if (index < 0) return;
    // Reselecting CurCity afterwards moves the selection off the database entry, whether the
    // dialog was confirmed or cancelled.
    if (index == combo.GetCount() - 1) {
        PickPlace(host, combo);
        SelectComboString(combo, TSunSettings::CurCity);
        return;
    }
    CString city;
    combo.GetLBText(index, city);
    // The city in force before this choice: an unknown city must not replace it, not even by the
    // default "未定义" of a record that was never found.
    const CString previous = TSunSettings::CurCity;
    if (PlaceDlg && PlaceDlg->FindCity(city, Zone)) {
        TSunSettings::CurCity = city;
        // The save keeps typed values, and the load redraws latitude, longitude and time
        // difference from the newly found Zone.
        host.UpdateData(TRUE);
        host.UpdateData(FALSE);
        return;
    }
    report_unknown_city(city);
    TSunSettings::CurCity = previous;
    SelectComboString(combo, previous);
}

// The braces end the resource scope before any data exchange. Any answer other than IDOK leaves
// Zone, CurCity and the combo untouched.
void TSunDataSet::PickPlace(CWnd& host, CComboBox& combo) {
    if (!PlaceDlg) return;
    INT_PTR answer = IDCANCEL;
    {
        TResourceScope resources;
        answer = PlaceDlg->DoModal();
    }
    if (answer != IDOK) return;
    host.UpdateData(TRUE);
    PlaceDlg->GetCurRecord(Zone);
    TSunSettings::CurCity = Zone.City;
    int item = FindComboString(combo, Zone.City);
    if (item < 0) {
        // Inserting just before the database entry keeps that entry last. For example, with three
        // cities plus the entry, the count is 4, the new city goes in at index 3 and the entry
        // moves to 4. std::max keeps index 0 for an empty combo. The city is also added to
        // CityList so a later FillPlaceCombo lists it.
        item = combo.InsertString(std::max(combo.GetCount() - 1, 0), Zone.City);
        TSunSettings::CityList.AddTail(new CCity(Zone.City));
    }
    combo.SetCurSel(item);
    host.UpdateData(FALSE);
}

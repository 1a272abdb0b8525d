#pragma once
// The place, date and time block of the parameter dialogs: sunlight standard, place, solar term or
// date, start and end time and the calculation interval. It has no window of its own: a host
// dialog derives from it as a second base, binds its members in DoDataExchange through
// ExchangeSunData, calls LoadSettings from OnInitDialog and routes the controls' notifications to
// the reactions below. Every reaction writes the global TSunSettings at once.
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/masked_edit.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"

class CPlaceDlg;

class TSunDataSet {
public:
    // Control ids shared by every template that shows the block.
    static constexpr int kStdCombo = 1244, kPlaceCombo = 1007, kPickPlace = 1170, kLatitude = 1027, kLongitude = 1028,
                         kTimeDiff = 1227, kDatePicker = 1243, kSTermCombo = 1009, kStartEdit = 1245, kEndEdit = 1246,
                         kIntervalEdit = 1116, kIntervalSpin = 1030, kStdTime = 1256;

    TSunDataSet() = default;
    /// Deletes the place picker.
    ~TSunDataSet();
    TSunDataSet(const TSunDataSet&) = delete;
    TSunDataSet& operator=(const TSunDataSet&) = delete;

    /// Fills the controls; `from_standard` takes date and times from the current standard instead
    /// of the settings.
    void LoadSettings(bool from_standard);
    /// The block's part of the host's DoDataExchange: binds the controls, the interval edit to
    /// TSunSettings::Interval, and moves date and times between controls and settings.
    void ExchangeSunData(CDataExchange* dx);

    // Reactions; `host` is the dialog whose exchange runs before and after each change.
    /// Term selection: the analysis date moves to the term's day in the same year.
    void ChooseSTerm(CWnd& host);
    /// Date picker change: the notified day becomes the analysis date.
    void ChangeDate(CWnd& host, const NMDATETIMECHANGE& change);
    /// "标准时间": date, times and interval of the current standard.
    void ResetToStdTimes(CWnd& host);
    /// Standard combo: the last item "配置管理器..." runs the standards manager ("幕墙光污染分析标准"
    /// for a `glare_variant` host); after OK the combo is refilled, after Cancel the current
    /// standard is selected again and nothing else happens. Any other item becomes the current
    /// standard. Then date, times and, with `take_interval`, the interval come from the current
    /// standard.
    void ChooseStd(CWnd& host, bool glare_variant, bool take_interval = true);
    /// Appends "配置管理器..." to the standard combo.
    void AddStdManagerItem();

    // Place reactions. Hosts with a place combo of their own pass it; the others use PlaceCombo.
    /// Looks TSunSettings::CurCity up in the picker's places into Zone. With `report`, an empty
    /// place database shows "未能打开地区数据库Zone.dbf!" and an unknown city "请在地区数据库中建立
    /// %s 的位置数据". Nothing without a picker.
    void LookUpCurrentCity(bool report);
    /// Fills `combo` with the city list, selects and shows the current city, and ends it with
    /// "地区数据库...".
    static void FillPlaceCombo(CComboBox& combo);
    /// Place combo selection: the chosen city becomes current when the place database knows it; an
    /// unknown city is refused with a message and the previous one is selected again. The last
    /// item "地区数据库..." runs the picker instead.
    void ChoosePlace(CWnd& host, CComboBox& combo);
    void ChoosePlace(CWnd& host) { ChoosePlace(host, PlaceCombo); }
    /// "地点选择": runs the picker; on OK its place becomes current, and a city the combo lacks is
    /// inserted just above "地区数据库..." and appended to the city list.
    void PickPlace(CWnd& host, CComboBox& combo);
    void PickPlace(CWnd& host) { PickPlace(host, PlaceCombo); }

    CComboBox StdCombo;
    CComboBox PlaceCombo;
    CComboBox STermCombo;
    CDateTimeCtrl DatePicker;
    CSTimeEdit StartEdit;
    CSTimeEdit EndEdit;
    CSpinButtonCtrl IntervalSpin;
    /// The place picker over zone.dbf, owned; null until the host creates it.
    CPlaceDlg* PlaceDlg = nullptr;
    CZoneRecord Zone;

protected:
    /// Selects the term of `date` when it is a term date (else clears the term selection) and
    /// shows the date in the picker.
    void show_date(const TSunDate& date);
    /// Puts the edit back to its mask text, then writes hour and minute into it.
    static void put_time(CSTimeEdit& edit, int hour, int minute);
};

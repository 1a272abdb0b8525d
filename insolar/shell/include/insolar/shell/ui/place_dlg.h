#pragma once
// The place picker "地区" over the place database zone.dbf: a province, then one of its cities. The
// dialogs with a place, date and time block hold one (created without a parent) and use it both as
// a dialog and, without showing it, to look a city up in the loaded places.
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/zone_places.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/dialog.h"

#include <cstdint>

class CPlaceDlg : public CDialog {
    DECLARE_DYNCREATE(CPlaceDlg)
public:
    static constexpr UINT IDD = 1043;
    // Control ids of template 1043.
    static constexpr int kCity = 1142, kLongitude = 1126, kLatitude = 1127, kRemark = 1133, kProvinceList = 1122,
                         kCityList = 1123, kEditData = 1134;

    /// Loads zone.dbf at once; a missing or unreadable file leaves the place table empty, silently.
    explicit CPlaceDlg(CWnd* parent = nullptr);
    ~CPlaceDlg() override;

    /// Looks up the first loaded place whose city is exactly `city` (letter case counts). When
    /// found, it becomes the current place, `record` receives a copy and the answer is true;
    /// otherwise nothing changes and the answer is false.
    bool FindCity(CString city, CZoneRecord& record);
    /// A copy of the current place (a default place when the table is empty).
    void GetCurRecord(CZoneRecord& record);
    /// Number of places loaded from zone.dbf; 0 when the file was missing or unreadable.
    std::int32_t zone_count() const { return zones_.GetLength(); }
    std::int32_t current_index() const { return cur_index_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    afx_msg void OnEditData();
    afx_msg void OnCitySelChange();
    afx_msg void OnProvinceSelChange();
    afx_msg void OnCityDblClk();
    DECLARE_MESSAGE_MAP()

private:
    /// Reads the live records of zone.dbf into the place table. With `report`, a missing or
    /// unreadable file is announced ("找不到zone.dbf文件", "打不开zone.dbf数据文件").
    void load_zones(bool report);
    /// Fills both lists around the current place and shows it.
    void fill_lists();
    /// Shows the place of the selected city entry and makes it current.
    void apply_city_selection();

    CListBox province_list_;
    CListBox city_list_;
    CString longitude_text_;
    CString remark_;
    CString city_name_;
    CString province_;
    CString latitude_text_;
    std::int32_t cur_index_ = 0;
    TSqTable<CZoneRecord> zones_{0, 10};
};

// The place picker: loading zone.dbf, the province and city lists, and the editor button.
#include "insolar/shell/ui/place_dlg.h"

#include "dbf/dbf_exception.h"
#include "dbf/recordset.h"
#include "insolar/shell/ui/list_helpers.h"
#include "insolar/shell/ui/zone_db_dlg.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "zone_table.h"

using namespace insolar::shell;

IMPLEMENT_DYNCREATE(CPlaceDlg, CDialog)

BEGIN_MESSAGE_MAP(CPlaceDlg, CDialog)
    ON_BN_CLICKED(CPlaceDlg::kEditData, &CPlaceDlg::OnEditData)
    ON_LBN_SELCHANGE(CPlaceDlg::kCityList, &CPlaceDlg::OnCitySelChange)
    ON_LBN_SELCHANGE(CPlaceDlg::kProvinceList, &CPlaceDlg::OnProvinceSelChange)
    ON_LBN_DBLCLK(CPlaceDlg::kCityList, &CPlaceDlg::OnCityDblClk)
END_MESSAGE_MAP()

CPlaceDlg::CPlaceDlg(CWnd* parent) : CDialog(IDD, parent) { load_zones(/*report=*/false); }

CPlaceDlg::~CPlaceDlg() = default;

// Loads every place from the zone table into zones_, replacing what was there. Warnings are given
// only when report is true, and the file search gets this window only then. A read that throws
// leaves zones_ empty.
void CPlaceDlg::load_zones(bool report) {
    zones_.Clear();
    // A missing file returns here with zones_ already cleared and without this method's own
    // warning.
    const CString path = zone::find_zone_file(report ? this : nullptr);
    if (path.IsEmpty()) return;
    // The picker only reads, so a write-protected zone.dbf (an installed copy) still lists its places.
    DbfTableHolder holder;
    holder.m_nOpenMode = 1;
    DbfTable* table = holder.Open(path);
    bool opened = table != nullptr;
    if (table) {
        try {
            zone::read_places(*table, zones_);
        } catch (CException* e) {
            e->Delete();
            zones_.Clear();
            opened = false;
        }
        table->CloseTable();
    }
    // With report false (the constructor), failure is silent and the lists start empty.
    if (!opened && report) MessageBox(zone::kNotOpened, nullptr, MB_OK | MB_ICONWARNING);
}

// Takes the first record whose city matches exactly and makes it current, so a later fill_lists
// selects it.
bool CPlaceDlg::FindCity(CString city, CZoneRecord& record) {
    for (std::int32_t i = 0; i < zones_.GetLength(); ++i) {
        if (zones_.GetAt(i).City == city) {
            cur_index_ = i;
            record = zones_.GetAt(i);
            return true;
        }
    }
    return false;
}

// cur_index_ must index a record; OnEditData resets it when the table shrinks.
void CPlaceDlg::GetCurRecord(CZoneRecord& record) { record = zones_[cur_index_]; }

void CPlaceDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kProvinceList, province_list_);
    DDX_Control(dx, kCityList, city_list_);
    DDX_Text(dx, kLongitude, longitude_text_);
    DDX_Text(dx, kRemark, remark_);
    DDX_Text(dx, kCity, city_name_);
    DDX_Text(dx, kLatitude, latitude_text_);
}

BOOL CPlaceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    fill_lists();
    return TRUE;
}

void CPlaceDlg::fill_lists() {
    // An empty table gains one default place here, so the lists show "未定义" instead of nothing.
    const CString current_province = zones_[cur_index_].Province;
    province_list_.ResetContent();
    city_list_.ResetContent();
    int province_entry = -1, city_entry = -1;
    for (std::int32_t i = 0; i < zones_.GetLength(); ++i) {
        const CZoneRecord& place = zones_.GetAt(i);
        // Each province is added once, at its first occurrence; the linear search keeps the list
        // free of duplicates.
        if (FindListBoxString(province_list_, place.Province) < 0) {
            const int entry = province_list_.AddString(place.Province);
            if (place.Province == current_province) province_entry = entry;
        }
        if (place.Province == current_province) {
            const int entry = city_list_.AddString(place.City);
            // The item data holds the record's index in zones_, so the selection maps back to a
            // record wherever the entry lands in the box.
            city_list_.SetItemData(entry, static_cast<DWORD_PTR>(i));
            if (i == cur_index_) city_entry = entry;
        }
    }
    // If the current record isn't among the listed cities, the first entry is selected.
    city_list_.SetCurSel(city_entry < 0 ? 0 : city_entry);
    province_list_.SetCurSel(province_entry < 0 ? 0 : province_entry);
    apply_city_selection();
}

void CPlaceDlg::apply_city_selection() {
    const int entry = city_list_.GetCurSel();
    // With no city selected, the fields keep their old values.
    if (entry < 0) return;
    cur_index_ = static_cast<std::int32_t>(city_list_.GetItemData(entry));
    const CZoneRecord& place = zones_[cur_index_];
    place.FormatLongitude(longitude_text_);
    place.FormatLatitude(latitude_text_);
    city_name_ = place.City;
    remark_ = place.Remark;
    province_ = place.Province;
    // UpdateData(FALSE) pushes the new texts to the read-only edits.
    UpdateData(FALSE);
}

void CPlaceDlg::OnCitySelChange() { apply_city_selection(); }

// A new province lists its cities and selects the first one, so cur_index_ moves to that city's
// record.
void CPlaceDlg::OnProvinceSelChange() {
    const int entry = province_list_.GetCurSel();
    if (entry < 0) return;
    CString province;
    province_list_.GetText(entry, province);
    city_list_.ResetContent();
    for (std::int32_t i = 0; i < zones_.GetLength(); ++i) {
        const CZoneRecord& place = zones_.GetAt(i);
        if (place.Province != province) continue;
        const int added = city_list_.AddString(place.City);
        city_list_.SetItemData(added, static_cast<DWORD_PTR>(i));
    }
    // Selecting 0 makes the first city current; apply_city_selection returns early if the list is
    // empty.
    city_list_.SetCurSel(0);
    apply_city_selection();
}

void CPlaceDlg::OnCityDblClk() { OnOK(); }

void CPlaceDlg::OnEditData() {
    {
        TResourceScope resources;
        CZoneDBDlg editor(this);
        editor.DoModal();
    }
    // report is true here, so a table that no longer opens gives a warning.
    load_zones(/*report=*/true);
    // A shorter table could leave cur_index_ past the end; 0 is used instead.
    if (cur_index_ >= zones_.GetLength()) cur_index_ = 0;
    fill_lists();
}

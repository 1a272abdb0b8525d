// Reading zone.dbf's places, shared by the place picker and the place database editor.
#include "zone_table.h"

#include "dbf/recordset.h"
#include "nexcore/settings.h"
#include "platform/mfc/ui/wnd.h"

#include <string>
#include <vector>

// Order of places (zone_places.h).
bool operator<(const CZoneRecord& a, const CZoneRecord& b) {
    // Places order by province first, then by city, comparing the wide strings character code by
    // character code.
    if (a.Province != b.Province) return a.Province.str() < b.Province.str();
    return a.City.str() < b.City.str();
}
bool operator>(const CZoneRecord& a, const CZoneRecord& b) { return b < a; }

namespace insolar::shell::zone {

void read_places(DbfTable& table, TSqTable<CZoneRecord>& places) {
    // The table is sized to the record count before the loop and cut back afterwards to the number
    // of records the loop actually visited.
    const std::int32_t live = table.GetRecordCount(TRUE);
    places.SetLength(live, /*keep=*/false);
    std::int32_t index = 0;
    for (table.First(TRUE); !table.IsEOF(); table.Next(TRUE)) {
        CZoneRecord record;
        table.GetFieldStringByName(kCityField, &record.City);
        table.GetFieldStringByName(kProvinceField, &record.Province);
        table.GetFieldStringByName(kLongitudeField, &record.Longitude);
        table.GetFieldStringByName(kLatitudeField, &record.Latitude);
        table.GetFieldStringByName(kRemarkField, &record.Remark);
        places[index++] = record;
    }
    places.SetLength(index, /*keep=*/true);
}

CString find_zone_file(CWnd* tell) {
    std::wstring path;
    std::vector<std::wstring> others;
    // Other matches that are not regular files are collected only when there is a window to tell.
    const bool found = VskExport::FindFile(kFileName, path, tell ? &others : nullptr) != 0;
    if (tell) {
        // A missing file and each skipped match are reported together in one message box.
        CString text = found ? CString() : CString(kNotFound);
        for (const std::wstring& other : others) {
            if (!text.IsEmpty()) text += L"\n";
            text.AppendFormat(L"地区数据文件 %s 不是普通文件, 已跳过", other.c_str());
        }
        if (!text.IsEmpty()) tell->MessageBox(text, nullptr, MB_OK | MB_ICONWARNING);
    }
    // The result is an empty string when no file was found.
    return found ? CString(path.c_str()) : CString();
}

}  // namespace insolar::shell::zone

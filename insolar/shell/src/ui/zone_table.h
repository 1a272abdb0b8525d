#pragma once
// zone.dbf as the place dialogs see it: the file name, its five text fields and reading its live
// records into a place table.
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/zone_places.h"

class CWnd;
class DbfTable;

namespace insolar::shell::zone {

inline constexpr const wchar_t* kFileName = L"zone.dbf";
inline constexpr const wchar_t* kCityField = L"城市";
inline constexpr const wchar_t* kProvinceField = L"省份";
inline constexpr const wchar_t* kLongitudeField = L"经度";
inline constexpr const wchar_t* kLatitudeField = L"纬度";
inline constexpr const wchar_t* kRemarkField = L"附注";

inline constexpr const wchar_t* kNotFound = L"找不到zone.dbf文件";
inline constexpr const wchar_t* kNotOpened = L"打不开zone.dbf数据文件";

/// Replaces the contents of `places` with the records of `table` not marked deleted, in file
/// order, each field read as text.
void read_places(DbfTable& table, TSqTable<CZoneRecord>& places);

/// The full path of zone.dbf on the support path, empty when there is none. With `tell`, a
/// warning box over it says so ("找不到zone.dbf文件") and names each zone.dbf the search passed
/// over because it is no regular file (a folder, a FIFO, a device), also when one was found.
CString find_zone_file(CWnd* tell = nullptr);

}  // namespace insolar::shell::zone

#pragma once
// The analysis settings that outlive a run: current place, time range, interval and date, the
// places worked with, the sunlight standards and the current one, kept in sunSet.dat. Also the
// two place types: `CCity` (a name in the city list) and `CZoneRecord` (a row of zone.dbf).
//
// sunSet.dat is a CArchive stream:
//   CString  CurCity
//   int32    StartHour, StartMinute, EndHour, EndMinute, Interval, CurStdIndex
//   int32    AnaDate year, month, day
//   CObList  CityList: objects of class "CCity" (schema 1), each its name as a CString
//   CObList  StdList: objects of class "TSunStdSet" (schema 1), each a record of version 6
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_std.h"
#include "platform/mfc/afx.h"

#include <cstdint>
#include <filesystem>

class CComboBox;

/// A place of the city list.
class CCity : public CObject {
    DECLARE_SERIAL(CCity)
public:
    CCity() = default;
    explicit CCity(const wchar_t* name) : Name(name) {}
    ~CCity() override = default;
    void Serialize(CArchive& ar) override;

    CString Name;
};

/// One place of the place database zone.dbf; longitude and latitude are decimal-degree texts.
class CZoneRecord : public CObject {
public:
    CZoneRecord() = default;
    CZoneRecord(const CZoneRecord& other);
    CZoneRecord& operator=(const CZoneRecord& other);
    ~CZoneRecord() override = default;

    /// Whole degrees and minutes of the text's value, minutes rounded half away from zero; a
    /// rounding that reaches 60 minutes carries into the degrees (39.9999 is 40°0').
    void GetLongitudeDM(std::int32_t& degrees, std::int32_t& minutes) const;
    void GetLatitudeDM(std::int32_t& degrees, std::int32_t& minutes) const;
    /// "%3d度%2d分" of those degrees and minutes (" 40度 0分").
    void FormatLongitude(CString& text) const;
    void FormatLatitude(CString& text) const;

    CString City = L"未定义";
    CString Province = L"未定义";
    CString Longitude = L"0.0";
    CString Latitude = L"0.0";
    CString Remark;
};

/// The process-wide analysis settings. The module owns the objects of both lists.
struct TSunSettings {
    static CString CurCity;
    static int StartHour;
    static int StartMinute;
    static int EndHour;
    static int EndMinute;
    static int Interval;
    static int CurStdIndex;
    static TSunDate AnaDate;
    static CTypedPtrList<CObList, CCity*> CityList;
    static CTypedPtrList<CObList, TSunStdSet*> StdList;
};

/// Reads sunSet.dat, found on the support path, into the settings. A missing file or one that
/// cannot be opened is announced in a message box; a damaged, truncated or newer file is reported
/// on the command line, copied beside itself as "sunSet.dat.bad" (or into the user's config folder
/// when its own folder is read-only) and ignored. Then an empty city list gets the current city,
/// an empty standards list the two default standards ("国家标准" current, "上海标准"), and an
/// index outside the list becomes 0.
void LoadSunSettings();
/// Writes the settings to sunSet.dat (see sun_settings_save_path). The old file is replaced only
/// once the new one is complete; a failure shows "未能保存当前日照分析设置环境!" and changes
/// nothing.
void SaveSunSettings();

/// The standard at `index`; an index outside the list throws CInvalidArgException*.
TSunStdSet* GetSunStd(int index);
/// GetSunStd(TSunSettings::CurStdIndex).
TSunStdSet* GetCurSunStd();
/// The date of the current standard, to read or change.
TSunDate& GetCurStdDate();
/// Appends a copy of `standard` (its legend included) and returns the copy.
TSunStdSet* AddSunStd(const TSunStdSet* standard);
/// Removes and deletes the standard at `index`; nothing when the index is outside the list.
void RemoveSunStd(int index);
/// The index of the first standard named exactly `name`, or -1.
int FindSunStd(const wchar_t* name);
/// Fills `combo` with the standards' names and selects the current one.
void FillSunStdCombo(CComboBox* combo);
/// The one-line description of the analysis settings written under result tables:
/// "分析标准:...;地区:...;时间:2024年12月21日(冬至)09:00～15:00,计算精度:10分钟" (the term name
/// only on a term date).
CString GetSunSettingText();

namespace insolar::shell {

/// The file name of the settings archive.
inline constexpr const wchar_t* kSunSettingsFile = L"sunSet.dat";

/// Where SaveSunSettings writes: the copy found on the support path when it and its folder are
/// writable, else the user's config folder; empty when the copy found is a read-only file in the
/// user's config folder itself, which is not replaced.
std::filesystem::path sun_settings_save_path();

}  // namespace insolar::shell

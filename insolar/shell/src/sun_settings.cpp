// The settings archive sunSet.dat, the city list and the standards list.
#include "insolar/shell/sun_settings.h"

#include "kernel_bridge.h"
#include "platform/mfc/ui/controls.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"
#include "platform/win/support_files.h"

#include <unistd.h>

#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using insolar::shell::detail::message_box;
using insolar::shell::detail::print_command_line;

namespace {

/// Size of the archive's transfer buffer.
constexpr int kArchiveBuffer = 4096;
/// Parts within this of a whole number count as that number when a place angle is split.
constexpr double kSplitTolerance = 1e-6;

template <class T>
void free_list(CTypedPtrList<CObList, T*>& list) {
    while (!list.IsEmpty()) delete list.RemoveHead();
}

/// Frees the objects of the settings lists when the module goes away.
struct SettingsOwner {
    ~SettingsOwner() {
        free_list(TSunSettings::CityList);
        free_list(TSunSettings::StdList);
    }
};

CString path_text(const fs::path& p) { return CString(platform::win::widen(p.string()).c_str()); }

/// Everything sunSet.dat holds, read completely before any of it replaces the settings.
struct Snapshot {
    CString cur_city;
    int start_hour = 0, start_minute = 0, end_hour = 0, end_minute = 0, interval = 0, cur_std_index = 0;
    TSunDate ana_date;
    CTypedPtrList<CObList, CCity*> cities;
    CTypedPtrList<CObList, TSunStdSet*> standards;

    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() {
        free_list(cities);
        free_list(standards);
    }
};

/// Loads a list whose elements must all be of class `cls`; the objects read so far stay in `list`
/// (for the caller to free) when the archive throws.
template <class T>
void read_list(CArchive& ar, CTypedPtrList<CObList, T*>& list, const CRuntimeClass* cls) {
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        CObject* object = ar.ReadObject(cls);
        // A list owns its elements: an empty one, or one that refers back to an element read
        // before, would leave the list with nothing or the same object twice.
        if (!object || list.Find(object)) {
            throw new CArchiveException(CArchiveException::badIndex, ar.m_strFileName,
                                        object ? L"a settings list holds one object twice"
                                               : L"empty element in a settings list");
        }
        list.AddTail(static_cast<T*>(object));
    }
}

/// Reads the archive into `s`; throws CArchiveException* or CFileException* on damage.
void read_settings(CArchive& ar, Snapshot& s) {
    ar >> s.cur_city >> s.start_hour >> s.start_minute >> s.end_hour >> s.end_minute >> s.interval >> s.cur_std_index;
    s.ana_date.Serialize(ar);
    read_list(ar, s.cities, RUNTIME_CLASS(CCity));
    read_list(ar, s.standards, RUNTIME_CLASS(TSunStdSet));
}

void write_settings(CArchive& ar) {
    ar << TSunSettings::CurCity << TSunSettings::StartHour << TSunSettings::StartMinute << TSunSettings::EndHour
       << TSunSettings::EndMinute << TSunSettings::Interval << TSunSettings::CurStdIndex;
    TSunSettings::AnaDate.Serialize(ar);
    TSunSettings::CityList.Serialize(ar);
    TSunSettings::StdList.Serialize(ar);
}

CString exception_text(CException* e) {
    wchar_t buffer[512] = {};
    if (e->GetErrorMessage(buffer, 512)) return CString(buffer);
    return CString(L"unknown error");
}

/// A file or folder we may write: the system allows it and its mode is not read-only (a mode
/// without write bits marks it read-only even for a user whom the system would let through).
bool writable(const fs::path& p) {
    const fs::path target = p.empty() ? fs::path(".") : p;
    std::error_code ec;
    const fs::perms mode = fs::status(target, ec).permissions();
    if (ec) return false;
    const fs::perms any_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (mode & any_write) != fs::perms::none && ::access(target.c_str(), W_OK) == 0;
}

/// Keeps a copy of a damaged settings file beside it, or in the user's config folder when its own
/// folder is read-only. The path of the copy, or empty when none could be made.
fs::path keep_bad_copy(const fs::path& damaged) {
    const fs::path name = damaged.filename().string() + ".bad";
    for (const fs::path& dir : {damaged.parent_path(), platform::win::user_config_dir()}) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        const fs::path copy = dir / name;
        if (fs::copy_file(damaged, copy, fs::copy_options::overwrite_existing, ec)) return copy;
    }
    return {};
}

void commit(Snapshot& s) {
    TSunSettings::CurCity = s.cur_city;
    TSunSettings::StartHour = s.start_hour;
    TSunSettings::StartMinute = s.start_minute;
    TSunSettings::EndHour = s.end_hour;
    TSunSettings::EndMinute = s.end_minute;
    TSunSettings::Interval = s.interval;
    TSunSettings::CurStdIndex = s.cur_std_index;
    TSunSettings::AnaDate = s.ana_date;
    while (!s.cities.IsEmpty()) TSunSettings::CityList.AddTail(s.cities.RemoveHead());
    while (!s.standards.IsEmpty()) TSunSettings::StdList.AddTail(s.standards.RemoveHead());
}

/// The settings file that was found but could not be read, and of which no copy could be kept:
/// saving must not replace it, or the user's settings would be lost for defaults.
fs::path& unread_file() {
    static fs::path p;
    return p;
}

/// Reads the file at `path` into the settings; a damaged file is reported, kept as a ".bad"
/// copy and leaves the settings as they were.
void read_file(const fs::path& path) {
    CFile file;
    if (!file.Open(path_text(path), CFile::modeRead | CFile::typeBinary)) {
        unread_file() = path;
        message_box(L"未找到最近日照分析设置环境,建立默认设置");
        return;
    }
    Snapshot s;
    CString failure;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        ar.m_strFileName = path_text(path);
        read_settings(ar, s);
        ar.Close();
    } catch (CException* e) {
        failure = exception_text(e);
        e->Delete();
    }
    file.Abort();
    if (failure.IsEmpty()) {
        commit(s);
        return;
    }
    const fs::path copy = keep_bad_copy(path);
    CString text;
    text.Format(L"\n日照分析设置文件 %s 无法读取: %s\n建立默认设置", path_text(path).GetString(), failure.GetString());
    if (!copy.empty()) {
        text.AppendFormat(L"; 原文件保存为 %s", path_text(copy).GetString());
    } else {
        text += L"; 未能保存原文件的副本";
        unread_file() = path;
    }
    text += L"\n";
    print_command_line(text);
}

void split_degrees(const CString& text, std::int32_t& degrees, std::int32_t& minutes) {
    const double value = _wtof(text);
    degrees = insolar::shell::detail::whole_part(value, kSplitTolerance);
    const double m = (value - degrees) * 60;
    minutes = static_cast<std::int32_t>(m < 0 ? m - 0.5 : m + 0.5);
    // Rounding 59.5' or more gives 60': that is the next whole degree.
    if (minutes >= 60 || minutes <= -60) {
        degrees += minutes > 0 ? 1 : -1;
        minutes = 0;
    }
}

CString format_degrees(const CString& text) {
    std::int32_t degrees = 0, minutes = 0;
    split_degrees(text, degrees, minutes);
    CString out;
    out.Format(L"%3d度%2d分", degrees, minutes);
    return out;
}

}  // namespace

// ---- CCity and CZoneRecord ----------------------------------------------------------------------

IMPLEMENT_SERIAL(CCity, CObject, 1)

void CCity::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << Name;
    else ar >> Name;
}

CZoneRecord::CZoneRecord(const CZoneRecord& other)
    : CObject(), City(other.City), Province(other.Province), Longitude(other.Longitude),
      Latitude(other.Latitude), Remark(other.Remark) {}

CZoneRecord& CZoneRecord::operator=(const CZoneRecord& other) {
    City = other.City;
    Province = other.Province;
    Longitude = other.Longitude;
    Latitude = other.Latitude;
    Remark = other.Remark;
    return *this;
}

void CZoneRecord::GetLongitudeDM(std::int32_t& degrees, std::int32_t& minutes) const {
    split_degrees(Longitude, degrees, minutes);
}
void CZoneRecord::GetLatitudeDM(std::int32_t& degrees, std::int32_t& minutes) const {
    split_degrees(Latitude, degrees, minutes);
}
void CZoneRecord::FormatLongitude(CString& text) const { text = format_degrees(Longitude); }
void CZoneRecord::FormatLatitude(CString& text) const { text = format_degrees(Latitude); }

// ---- TSunSettings -------------------------------------------------------------------------------

CString TSunSettings::CurCity = L"北京";
int TSunSettings::StartHour = 9;
int TSunSettings::StartMinute = 0;
int TSunSettings::EndHour = 15;
int TSunSettings::EndMinute = 0;
int TSunSettings::Interval = 10;
int TSunSettings::CurStdIndex = 0;
TSunDate TSunSettings::AnaDate;
CTypedPtrList<CObList, CCity*> TSunSettings::CityList(10);
CTypedPtrList<CObList, TSunStdSet*> TSunSettings::StdList(10);
static SettingsOwner s_settings_owner;

fs::path insolar::shell::sun_settings_save_path() {
    const fs::path own = platform::win::user_config_dir() / fs::path(platform::win::narrow(kSunSettingsFile));
    const auto found = detail::find_file(kSunSettingsFile);
    if (!found) return own;
    if (writable(*found) && writable(found->parent_path())) return *found;
    // A read-only copy in the user's own folder is the user's choice: leave it alone.
    std::error_code ec;
    if (fs::equivalent(*found, own, ec)) return {};
    return own;
}

void LoadSunSettings() {
    free_list(TSunSettings::CityList);
    free_list(TSunSettings::StdList);
    unread_file().clear();
    if (auto path = insolar::shell::detail::find_file(insolar::shell::kSunSettingsFile)) {
        read_file(*path);
    } else {
        message_box(L"未找到最近日照分析设置文件,建立默认设置");
    }
    if (TSunSettings::CityList.IsEmpty()) TSunSettings::CityList.AddTail(new CCity(TSunSettings::CurCity));
    if (TSunSettings::StdList.IsEmpty()) {
        auto national = std::make_unique<TSunStdSet>();
        national->Name = L"国家标准";
        national->EffectiveRule = 1;
        national->MinWallAngle = 0;
        national->StatMethod = 0;
        auto shanghai = std::make_unique<TSunStdSet>();
        shanghai->Name = L"上海标准";
        TSunSettings::StdList.AddTail(national.release());
        TSunSettings::StdList.AddTail(shanghai.release());
        TSunSettings::CurStdIndex = 0;
    } else if (TSunSettings::CurStdIndex < 0 || TSunSettings::CurStdIndex >= TSunSettings::StdList.GetCount()) {
        TSunSettings::CurStdIndex = 0;
    }
}

void SaveSunSettings() {
    auto failed = [] {
        message_box(L"未能保存当前日照分析设置环境!");
        insolar::shell::detail::report_failed_save();
    };
    const fs::path path = insolar::shell::sun_settings_save_path();
    if (path.empty()) {
        failed();
        return;
    }
    std::error_code ec;
    if (!unread_file().empty() && fs::equivalent(path, unread_file(), ec)) {
        CString text;
        text.Format(L"\n日照分析设置文件 %s 未能读取, 保留原文件不覆盖", path_text(path).GetString());
        print_command_line(text);
        message_box(L"未能保存当前日照分析设置环境!");
        return;
    }
    fs::create_directories(path.parent_path(), ec);
    platform::mfc::ReplacingFile file;
    if (!file.Open(path_text(path), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        failed();
        return;
    }
    try {
        CArchive ar(&file, CArchive::store, kArchiveBuffer);
        write_settings(ar);
        ar.Close();
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        failed();
    }
}

TSunStdSet* GetSunStd(int index) {
    POSITION pos = TSunSettings::StdList.FindIndex(index);
    if (!pos) AfxThrowInvalidArgException();
    return TSunSettings::StdList.GetAt(pos);
}

TSunStdSet* GetCurSunStd() { return GetSunStd(TSunSettings::CurStdIndex); }

TSunDate& GetCurStdDate() { return GetCurSunStd()->Date; }

TSunStdSet* AddSunStd(const TSunStdSet* standard) {
    auto copy = std::make_unique<TSunStdSet>(*standard);
    TSunSettings::StdList.AddTail(copy.get());
    return copy.release();
}

void RemoveSunStd(int index) {
    POSITION pos = TSunSettings::StdList.FindIndex(index);
    if (!pos) return;
    delete TSunSettings::StdList.GetAt(pos);
    TSunSettings::StdList.RemoveAt(pos);
}

int FindSunStd(const wchar_t* name) {
    int index = 0;
    for (POSITION pos = TSunSettings::StdList.GetHeadPosition(); pos; ++index)
        if (TSunSettings::StdList.GetNext(pos)->Name == name) return index;
    return -1;
}

void FillSunStdCombo(CComboBox* combo) {
    combo->ResetContent();
    for (POSITION pos = TSunSettings::StdList.GetHeadPosition(); pos;)
        combo->AddString(TSunSettings::StdList.GetNext(pos)->Name);
    combo->SetCurSel(TSunSettings::CurStdIndex);
}

CString GetSunSettingText() {
    bool exact = false;
    const std::int32_t term = TSunSettings::AnaDate.FindSTerm(exact);
    const CString start = CDegree(TSunSettings::StartHour, TSunSettings::StartMinute, 0).FormatTime(false);
    const CString end = CDegree(TSunSettings::EndHour, TSunSettings::EndMinute, 0).FormatTime(false);
    const CString date = TSunSettings::AnaDate.Format();
    const CString& standard = GetCurSunStd()->Name;
    CString text;
    if (exact) {
        text.Format(L"分析标准:%s;地区:%s;时间:%s(%s)%s～%s,计算精度:%d分钟", standard, TSunSettings::CurCity, date,
                    TSunSettings::AnaDate.GetSTerm(term)->Name, start, end, TSunSettings::Interval);
    } else {
        text.Format(L"分析标准:%s;地区:%s;时间:%s%s～%s,计算精度:%d分钟", standard, TSunSettings::CurCity, date, start,
                    end, TSunSettings::Interval);
    }
    return text;
}

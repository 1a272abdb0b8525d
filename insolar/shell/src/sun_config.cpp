// Registry settings and the options of config.ini.
#include "insolar/shell/sun_config.h"

#include "kernel_bridge.h"
#include "nexcore/settings.h"
#include "nexcore/wdict.h"

#include "platform/win/codepage.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Subkey under GetRegLocation(), opened under HKEY_CURRENT_USER both when loading and when saving.
constexpr const wchar_t* kRegKey = L"Settings";
// Name searched with VskExport::FindFile; LoadDrawingSunConfig compares the path found with
// g_config_read to skip a copy already read.
constexpr const wchar_t* kConfigFile = L"config.ini";

/// The registry doubles in the order they are read and written.
struct RegDouble {
    const wchar_t* name;
    double* value;
};
// LoadRegSettings and SaveRegSettings both walk this table, so an entry added here is read and
// written under its name with no other change.
const RegDouble kRegDoubles[] = {
    {L"SunDistPrec", &SunDistPrec},
    {L"SunAngPrec", &SunAngPrec},
    {L"SunDivPrec", &SunDivPrec},
    {L"SunWinOffset", &SunWinOffset},
    {L"MainScopeRadius", &MainScopeRadius},
    {L"SunNJKtWEMinScope", &SunNJKtWEMinScope},
    {L"SunNJKtWEMaxScope", &SunNJKtWEMaxScope},
    {L"SunNJKtWERatio", &SunNJKtWERatio},
    {L"SunNJZtWEMinScope", &SunNJZtWEMinScope},
    {L"SunNJZtWEMaxScope", &SunNJZtWEMaxScope},
    {L"SunNJZtWERatio", &SunNJZtWERatio},
};

/// The options config.ini sets, as they stand: what a newly found copy starts from.
struct ConfigOptions {
    // Each member starts from its global as it stands when the object is built, so
    // g_before_config.emplace() snapshots the options before the first config.ini is applied,
    // after the registry value of MainScopeRadius was read.
    double win_thick = TSunConfig::SunWinThick;
    bool extruded_slab = TSunConfig::UseExtrudedSlab;
    int sim_max_faces = TSunConfig::SimMaxFaces;
    bool opengl_accel = TSunConfig::UseOpenGLAccel;
    double build_limit_height = TSunConfig::BuildLimitHeight;
    double obj_scope_radius = TSunConfig::ObjScopeRadius;
    double obj_scope_ratio = TSunConfig::ObjScopeRatio;
    int alarm_minutes = TSunConfig::AlarmMinutes;
    double cutter_time_prec = TSunConfig::CutterTimePrec;
    double min_ray_altitude = TSunConfig::MinRayAltitude;
    bool mpoint_detail = TSunConfig::MPointDetail;
    int flags = TSunConfig::Flags;
    double main_scope_radius = MainScopeRadius;

    // Writes every snapshot value back, so a newly found copy of config.ini starts from the
    // pre-config values instead of those the previous copy set.
    void restore() const {
        TSunConfig::SunWinThick = win_thick;
        TSunConfig::UseExtrudedSlab = extruded_slab;
        TSunConfig::SimMaxFaces = sim_max_faces;
        TSunConfig::UseOpenGLAccel = opengl_accel;
        TSunConfig::BuildLimitHeight = build_limit_height;
        TSunConfig::ObjScopeRadius = obj_scope_radius;
        TSunConfig::ObjScopeRatio = obj_scope_ratio;
        TSunConfig::AlarmMinutes = alarm_minutes;
        TSunConfig::CutterTimePrec = cutter_time_prec;
        TSunConfig::MinRayAltitude = min_ray_altitude;
        TSunConfig::MPointDetail = mpoint_detail;
        TSunConfig::Flags = flags;
        MainScopeRadius = main_scope_radius;
    }
};

/// The copy of config.ini read last (empty before any), and the options as they stood before it
/// was read.
std::wstring g_config_read;
// Set once, when the first copy is found, and never replaced, so it keeps the values from before
// any config.ini.
std::optional<ConfigOptions> g_before_config;
/// What the last reading found, for the plug-in to report without reading the file again.
SunConfigReading g_last_reading;

/// A length in metres from config.ini, into millimetres; only when the key is present.
void read_metres(const TWDict& d, const wchar_t* key, double& mm, double fallback_m) {
    double m = 0;
    if (!d.GetValue(key, m)) return;
    // A non-zero fallback replaces values under 0.1 m: with fallback 300, 0.05 becomes 300 and
    // gives 300000 mm, while 12 gives 12000 mm; with fallback 0 the value is taken as written.
    if (fallback_m > 0 && m < 0.1) m = fallback_m;
    mm = m * 1000;
}

}  // namespace

std::wstring DefaultAviFile() {
    // The user's home folder: $HOME, else the account's entry, else the working folder.
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
    }
    // With no home folder this is the relative "sun.avi", which resolves against the working
    // folder.
    const std::filesystem::path file = home && *home ? std::filesystem::path(home) / "sun.avi" : "sun.avi";
    return platform::win::widen(file.string());
}

// Defaults, which LoadRegSettings overwrites from the registry and LoadSunConfig then overwrites
// again for MainScopeRadius.
double SunDistPrec = 0.05;
double SunAngPrec = 0.00001;
double SunDivPrec = 50;
double SunWinOffset = 5;
double MainScopeRadius = 300000;
double SunNJKtWEMinScope = 30000;
double SunNJKtWEMaxScope = 50000;
double SunNJKtWERatio = 0.5;
double SunNJZtWEMinScope = 30000;
double SunNJZtWEMaxScope = 50000;
double SunNJZtWERatio = 0.5;
CString SunAviFile = DefaultAviFile().c_str();

double TSunConfig::SunWinThick = 200;
bool TSunConfig::UseExtrudedSlab = false;
int TSunConfig::SimMaxFaces = 5000;
bool TSunConfig::UseOpenGLAccel = true;
double TSunConfig::BuildLimitHeight = 100000;
double TSunConfig::ObjScopeRadius = 300000;
double TSunConfig::ObjScopeRatio = 1.4;
int TSunConfig::AlarmMinutes = 5;
double TSunConfig::CutterTimePrec = 10;
double TSunConfig::MinRayAltitude = 5;
bool TSunConfig::MPointDetail = false;
int TSunConfig::Flags = TSunConfig::kIgnoreOwnBalconies | TSunConfig::kLimitObjectRange;

void LoadRegSettings() {
    TRegProperty key(GetRegLocation(), kRegKey);
    key.SetTopRootKey(HKEY_CURRENT_USER);
    for (const RegDouble& v : kRegDoubles) key.GetValue(v.name, *v.value);
    TWCString avi;
    if (key.GetValue(L"SunAviFile", avi)) SunAviFile = avi.c_str();
    key.Close();
    // config.ini is read after the registry, so its 主体范围半径 wins over the registry's
    // MainScopeRadius.
    LoadSunConfig();
}

void SaveRegSettings() {
    TRegProperty key(GetRegLocation(), kRegKey);
    key.SetTopRootKey(HKEY_CURRENT_USER);
    // The first value that cannot be written has said why; the others would only repeat it.
    bool saved = true;
    for (const RegDouble& v : kRegDoubles) saved = saved && key.SetValue(v.name, *v.value);
    saved = saved && key.SetValue(L"SunAviFile", SunAviFile.GetString());
    key.Close();
    // Reported once, after the key is closed.
    if (!saved) insolar::shell::detail::report_failed_save();
}

const SunConfigReading& LastSunConfigReading() { return g_last_reading; }

void LoadSunConfig() {
    // Cleared first, so that when no copy is found the path is empty and report_config_problems
    // prints nothing.
    g_last_reading = {};
    std::wstring path;
    if (!VskExport::FindFile(kConfigFile, path)) return;
    if (!g_before_config) g_before_config.emplace();
    // Recorded before the file is read, so an unreadable copy also counts as read and
    // LoadDrawingSunConfig will not read it again.
    g_config_read = path;

    // These defaults match the initial Flags: a file without any of these keys yields
    // kIgnoreOwnBalconies | kLimitObjectRange, because precision_locked true sets no
    // kPrecisionUnlocked.
    bool precision_locked = true;
    bool ignore_own_balconies = true;
    bool limit_range = true;
    bool alarm = false;
    bool advanced_occlusion = false;
    bool limit_range_occlusion = false;
    bool precision_is_interval = false;

    // An unreadable file reads as an empty one: the switches go back to their defaults.
    TWDict dict;
    // ReadFile succeeds only with 1; problems are recorded only for a readable file.
    const bool readable = dict.ReadFile(path.c_str()) == 1;
    g_last_reading = {path, readable, readable ? dict.Problems() : std::vector<std::wstring>{}};

    TWDict* model = dict.FindOrAddDict(L"模型");
    model->GetValue(L"日照窗厚度(mm)", TSunConfig::SunWinThick);
    // Values outside (1e-9, 1000] mm, such as 0 or 1500, fall back to 200.
    if (TSunConfig::SunWinThick < 1e-9 || TSunConfig::SunWinThick > 1000) TSunConfig::SunWinThick = 200;
    model->GetValue(L"是否使用拉伸曲线做为平板模型", TSunConfig::UseExtrudedSlab);

    TWDict* analysis = dict.FindOrAddDict(L"分析");
    TWDict* simulation = analysis->FindOrAddDict(L"日照仿真");
    simulation->GetValue(L"日照仿真最大规模（面数）", TSunConfig::SimMaxFaces);
    // Raised to the floor of 100, not reset to 5000: 50 becomes 100.
    if (TSunConfig::SimMaxFaces < 100) TSunConfig::SimMaxFaces = 100;
    simulation->GetValue(L"是否使用OpenGL硬件加速", TSunConfig::UseOpenGLAccel);

    TWDict* range = analysis->FindOrAddDict(L"主客体范围");
    range->GetValue(L"是否限定最大客体范围", limit_range);
    read_metres(*range, L"建筑限高(米)", TSunConfig::BuildLimitHeight, /*fallback_m=*/0);
    read_metres(*range, L"客体范围半径(米)", TSunConfig::ObjScopeRadius, /*fallback_m=*/300);
    range->GetValue(L"客体范围系数", TSunConfig::ObjScopeRatio);
    // A ratio below 0.1 goes back to 1.4.
    if (TSunConfig::ObjScopeRatio < 0.1) TSunConfig::ObjScopeRatio = 1.4;
    read_metres(*range, L"主体范围半径(米)", MainScopeRadius, /*fallback_m=*/300);

    TWDict* advanced = analysis->FindOrAddDict(L"高级设置");
    TWDict* alarm_section = advanced->FindOrAddDict(L"管理控制报警");
    alarm_section->GetValue(L"是否启用管理控制报警", alarm);
    alarm_section->GetValue(L"报警时间(分钟)", TSunConfig::AlarmMinutes);
    // Under one minute, the alarm time goes back to 5 minutes.
    if (TSunConfig::AlarmMinutes < 1) TSunConfig::AlarmMinutes = 5;

    TWDict* occlusion = advanced->FindOrAddDict(L"遮挡分析");
    occlusion->GetValue(L"是否启用高级遮挡", advanced_occlusion);
    occlusion->GetValue(L"是否限定最大客体范围", limit_range_occlusion);

    advanced->GetValue(L"是否锁定计算精度", precision_locked);
    advanced->GetValue(L"是否计算精度等同计算间隔", precision_is_interval);
    advanced->GetValue(L"切割器对象时间精度（分钟）", TSunConfig::CutterTimePrec);
    // Under one minute, the cutter precision goes back to 10.
    if (TSunConfig::CutterTimePrec < 1) TSunConfig::CutterTimePrec = 10;
    advanced->GetValue(L"光线最小高度角", TSunConfig::MinRayAltitude);
    // An altitude outside (1e-6, 20] goes back to 5.
    if (TSunConfig::MinRayAltitude < 1e-6 || TSunConfig::MinRayAltitude > 20) TSunConfig::MinRayAltitude = 5;

    analysis->GetValue(L"是否忽略阳台对自身建筑的遮挡", ignore_own_balconies);
    analysis->GetValue(L"多点分析是否输出详细时间", TSunConfig::MPointDetail);

    int flags = 0;
    if (!precision_locked) flags |= TSunConfig::kPrecisionUnlocked;
    if (ignore_own_balconies) flags |= TSunConfig::kIgnoreOwnBalconies;
    if (alarm) flags |= TSunConfig::kManagementAlarm;
    if (advanced_occlusion) flags |= TSunConfig::kAdvancedOcclusion;
    if (limit_range) flags |= TSunConfig::kLimitObjectRange;
    if (limit_range_occlusion) flags |= TSunConfig::kLimitObjectRangeOcclusion;
    if (precision_is_interval) flags |= TSunConfig::kPrecisionIsInterval;
    // Replaces every bit at once, so a switch absent from the file takes its local default, not
    // its previous bit.
    TSunConfig::Flags = flags;
}

bool LoadDrawingSunConfig() {
    std::wstring path;
    // False when nothing is found or when the copy found is the one read last; the caller reports
    // problems only on true.
    if (!VskExport::FindFile(kConfigFile, path) || path == g_config_read) return false;
    // The copy found first is the only one read: keys it leaves out do not come from another.
    if (g_before_config) g_before_config->restore();
    LoadSunConfig();
    return true;
}

// Reads whichever copy the search finds now, without restoring the snapshot first, so options the
// file leaves out keep their current values; the switches in Flags are rebuilt in every case.
void TLoadConfig() { LoadSunConfig(); }

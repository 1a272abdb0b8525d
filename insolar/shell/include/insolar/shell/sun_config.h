#pragma once
// Numeric settings of the sunlight plug-in: eleven doubles and a file name in the registry (key
// "Settings" below the kernel's location, read at start-up and written at unload), and the
// analysis and model options of config.ini (read at start-up, again when a drawing opens beside
// another copy, and by the command TLoadConfig; never written), packed partly into the flags word TSunConfig::Flags.
#include "platform/mfc/cstring.h"

#include <string>
#include <vector>

// Registry values, named after themselves; lengths in millimetres.
extern double SunDistPrec;        // 0.05: distance tolerance of the analysis precision scope
extern double SunAngPrec;         // 0.00001: angle tolerance of the same scope
extern double SunDivPrec;         // 50: division length of curved outlines and faces
extern double SunWinOffset;       // 5: offset of a window's test point outward from the wall
extern double MainScopeRadius;    // 300000: subject range radius; config.ini may replace it
extern double SunNJKtWEMinScope;  // 30000: regional rule, object range, east-west minimum
extern double SunNJKtWEMaxScope;  // 50000: regional rule, object range, east-west maximum
extern double SunNJKtWERatio;     // 0.5: regional rule, object range coefficient
extern double SunNJZtWEMinScope;  // 30000: regional rule, subject range, east-west minimum
extern double SunNJZtWEMaxScope;  // 50000: regional rule, subject range, east-west maximum
extern double SunNJZtWERatio;     // 0.5: regional rule, subject range coefficient
extern CString SunAviFile;        // DefaultAviFile(): the recorded shadow animation

/// The file a recording goes to until the user chooses one: sun.avi in the user's home folder
/// (the drive-letter path "c:\sun.avi" of Windows installations names nothing here; a value
/// stored in the registry is used as it stands, whatever it is).
std::wstring DefaultAviFile();

/// The options of config.ini, one process-wide record.
struct TSunConfig {
    static double SunWinThick;       // 200 mm: thickness of sunlight window and point blocks
    static bool UseExtrudedSlab;     // false: extruded curves count as slab models
    static int SimMaxFaces;          // 5000: most faces the 3D simulation accepts
    static bool UseOpenGLAccel;      // true: the simulation view asks for hardware acceleration
    static double BuildLimitHeight;  // 100000 mm: building height limit
    static double ObjScopeRadius;    // 300000 mm: object range radius
    static double ObjScopeRatio;     // 1.4: object range coefficient
    static int AlarmMinutes;         // 5: margin of the management alarm
    static double CutterTimePrec;    // 10 min: time step of sun-cutter objects
    static double MinRayAltitude;    // 5°: lowest ray altitude of the sun cutter
    static bool MPointDetail;        // false: multi-point analysis writes detailed times
    static int Flags;                // 0x12 until config.ini is read; the bits below

    static constexpr int kPrecisionUnlocked = 0x1;
    static constexpr int kIgnoreOwnBalconies = 0x2;
    static constexpr int kManagementAlarm = 0x4;
    static constexpr int kAdvancedOcclusion = 0x8;
    static constexpr int kLimitObjectRange = 0x10;
    static constexpr int kLimitObjectRangeOcclusion = 0x20;
    static constexpr int kPrecisionIsInterval = 0x40;
};

/// Reads the eleven doubles and SunAviFile from the registry (a missing value leaves its global
/// as it is), then runs LoadSunConfig.
void LoadRegSettings();
/// Writes the eleven doubles and SunAviFile to the registry.
void SaveRegSettings();
/// Reads config.ini from the support path into TSunConfig and MainScopeRadius. Without the file
/// nothing changes. Otherwise the seven switches restart from their defaults and Flags is rebuilt
/// from them (0x12 when the file sets none), while a numeric option whose key is missing keeps
/// its value; out-of-range numbers are replaced by their fallbacks. Prints nothing.
void LoadSunConfig();
/// What the last LoadSunConfig found: the copy of config.ini it read (empty when none was found),
/// whether that file could be read, and the lines it skipped (TWDict::Problems).
struct SunConfigReading {
    std::wstring path;
    bool readable = false;
    std::vector<std::wstring> problems;
};
const SunConfigReading& LastSunConfigReading();
/// Reads config.ini again once a drawing is open, since the drawing's folder comes first on the
/// support path: when the copy found now is not the one read last, the options go back to where
/// they stood before any copy was read and this copy is read (LoadSunConfig). True when it read
/// one.
bool LoadDrawingSunConfig();
/// The command TLoadConfig: rereads config.ini.
void TLoadConfig();

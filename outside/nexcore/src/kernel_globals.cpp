// The kernel's tolerances, switches and paths, and the guards over them.
#include "nexcore/kernel_globals.h"

#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore_internal.h"

#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/wnd.h"
#include "platform/win/codepage.h"

#include <dlfcn.h>

#include <filesystem>

namespace VskGeLib {
// The snap in drawing units. SetDistSnap derives it from `_distSnap`, which keeps the millimetre
// value it was given.
double _DIST_SNAP = 1e-3;
double _distSnap = 1e-3;
double g_distZero = 1e-6;
double g_angleZero = 1e-9;
double g_fZero = 1e-9;
double g_nCirDeviation = 0.5;
int g_bFastCalMode = 0;
int g_bSlabThickPolyline = 0;
int g_bEchoSearch = 0;
double _angSnap = 1e-5;
int g_bOsnapExpl = 0;
// When non-null, current_database returns this instead of the host's working database.
AcDbDatabase* g_pCurrentDb = nullptr;
double g_nAcadVer = 18.0;

namespace {
// The folder of the shared object holding this code, found through the address of this very
// function. It falls back to "./" when dladdr cannot name the file, and the result always ends in
// a slash.
TWCString library_folder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&library_folder), &info) || !info.dli_fname) return TWCString(L"./");
    std::filesystem::path folder = std::filesystem::absolute(info.dli_fname).parent_path();
    std::wstring text = platform::win::widen(folder.string());
    if (text.empty() || text.back() != L'/') text += L'/';
    return TWCString(text);
}
}  // namespace

// Set during static initialisation, so it names the folder fixed at load time.
TWCString g_sAppPath = library_folder();

void SetDistSnap(double snap_mm) {
    _distSnap = snap_mm;
    // In a metre-unit drawing the millimetre snap is scaled down: 1 becomes 0.001.
    _DIST_SNAP = DocGetCurMeterUnitDraw() ? snap_mm * 0.001 : snap_mm;
}
}  // namespace VskGeLib

int g_bRevWallFlag = 0;
double g_nDistPrec = 1.0;
int g_nWalkDistStep = 1000;
// pi/36, which is five degrees.
double g_nWalkAngleStep = 3.14159265358979323846 / 36.0;

// The high bit of GetKeyState is set while the key is held down.
bool VskExport::IsKeyPressed(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

AcDbDatabase* nexcore::current_database() {
    if (VskGeLib::g_pCurrentDb) return VskGeLib::g_pCurrentDb;
    return acdbHostApplicationServices()->workingDatabase();
}

// Saves the three tolerances and installs new ones. The distance precision goes to both g_distZero
// and _DIST_SNAP. The destructor puts the saved values back, so nested guards must end in reverse
// order of creation.
TPushPrec::TPushPrec(double dist_prec, double angle_prec)
    : dist_zero_(VskGeLib::g_distZero), dist_snap_(VskGeLib::_DIST_SNAP), angle_zero_(VskGeLib::g_angleZero) {
    VskGeLib::g_distZero = dist_prec;
    VskGeLib::_DIST_SNAP = dist_prec;
    VskGeLib::g_angleZero = angle_prec;
}

TPushPrec::~TPushPrec() {
    VskGeLib::g_distZero = dist_zero_;
    VskGeLib::_DIST_SNAP = dist_snap_;
    VskGeLib::g_angleZero = angle_zero_;
}

// Same save-and-restore pattern for the millimetre override that force_millimetres exposes.
TPushMMUnit::TPushMMUnit() : saved_(nexcore::force_millimetres()) { nexcore::force_millimetres() = 1; }
TPushMMUnit::~TPushMMUnit() { nexcore::force_millimetres() = saved_; }

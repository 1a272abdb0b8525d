// The drawing unit of the current drawing: millimetres or metres, a flag of the kernel's
// configuration object that every unit factor of the plug-in follows.
#include "insolar/shell/ui/settings_commands.h"

#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"

void SetDwgMeterUnit(bool meters) {
    // A drawing that has no configuration object yet gets one: the unit the user chose must not be
    // dropped silently while the dialog reported it as set.
    TDbConfig* config = nullptr;
    if (GetDwgGlobal(config, AcDb::kForWrite, VskGeLib::g_pCurrentDb, /*create=*/true) == Acad::eOk && config) {
        std::uint32_t flags = config->GetFlags();
        flags = meters ? (flags | TDbConfig::kMeterUnit) : (flags & ~TDbConfig::kMeterUnit);
        config->SetFlags(flags);
        config->close();
    }
    VskGeLib::_DIST_SNAP = VskGeLib::_distSnap * (DocGetCurMeterUnitDraw() ? 0.001 : 1.0);
}

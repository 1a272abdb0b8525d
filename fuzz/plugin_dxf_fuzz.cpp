// DXF text holding the entities of our plug-ins (the kernel's slabs, walls, openings, roofs,
// texts, tables and the other nexcore classes, insolar's sun cutter), read with their classes
// registered so that each one files itself in through its own DXF filer; a drawing read is saved
// again, as cadhost saves it and as a plain copy, which files every entity out and explodes it.
#include "fuzz_support.h"
#include "insolar/model/sun_cutter.h"
#include "nexcore/entity_base.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        fuzz::scratch();
        VskSubExport::RegisterEntityClasses();
        RegisterSunCutterClass(1);
        return true;
    }();
    (void)registered;
    auto db = platform::host::read_dxf_text(fuzz::as_text(data, size), "fuzz.dxf");
    if (!db) return 0;
    // Current while it is written, as the drawing cadhost saves is.
    acdbHostApplicationServices()->setWorkingDatabase(db->get());
    (void)platform::host::write_dxf_text(**db);
    platform::host::DxfWriteOptions plain;
    plain.plain = true;
    (void)platform::host::write_dxf_text(**db, plain);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    return 0;
}

// DXF text (with the SAT text of regions and 3D solids) as cadhost opens it; a drawing read is
// saved again, which walks everything the reader kept.
#include "fuzz_support.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto db = platform::host::read_dxf_text(fuzz::as_text(data, size), "fuzz.dxf");
    if (db) (void)platform::host::write_dxf_text(**db);
    return 0;
}

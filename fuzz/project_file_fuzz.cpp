// Project files (.qpf) as TFloor2Build reads them: TProject::Load from the scratch folder, the
// floors taken, checked and compared as runs of identical floors are.
#include "fuzz_support.h"
#include "nexkit/floor_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::fs::path path = fuzz::scratch() / "p.qpf";
    fuzz::write_file(path, fuzz::as_text(data, size));
    TProject project(nullptr);
    if (!project.Load(path.wstring().c_str())) return 0;
    TDPtrList<XFloorData> floors;
    (void)project.GetFloorData(floors);
    (void)CheckFloorData(floors);
    for (int i = 1; i < floors.Length(); ++i) (void)floors[i]->IsSameData(*floors[i - 1]);
    return 0;
}

// Floor tables (dBASE) as TFloor2Build reads them: opened read only, the floors read with
// GetFloorData from the table's folder, checked and compared as runs of identical floors are.
#include "fuzz_support.h"
#include "dbf/recordset.h"
#include "nexkit/floor_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::fs::path path = fuzz::scratch() / "floors.dbf";
    fuzz::write_file(path, fuzz::as_text(data, size));
    DbfTableHolder holder;
    holder.m_nOpenMode = 1;
    DbfTable* table = nullptr;
    try {
        table = holder.Open(path.wstring().c_str());
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    if (!table) return 0;
    TDPtrList<XFloorData> floors;
    (void)GetFloorData(fuzz::scratch().wstring().c_str(), *table, floors);
    (void)CheckFloorData(floors);
    for (int i = 1; i < floors.Length(); ++i) (void)floors[i]->IsSameData(*floors[i - 1]);
    table->CloseTable();
    return 0;
}

// A value table read from an archive, as tablink's callers load saved query results: the four
// rows and the records, wide and ANSI strings. A table that loads is stored again and must load
// back to the same bytes.
#include "fuzz_support.h"
#include "tablink/value_table.h"

#include "platform/mfc/file.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<unsigned char> stored(CZAFValueTable& table) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        table.Serialize(ar);
        ar.Close();
    }
    std::vector<unsigned char> out(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMemFile file(data, static_cast<UINT>(size));
    CZAFValueTable table;
    try {
        CArchive ar(&file, CArchive::load);
        table.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    std::vector<unsigned char> once = stored(table);
    CMemFile again(once.data(), static_cast<UINT>(once.size()));
    CZAFValueTable back;
    CArchive ar(&again, CArchive::load);
    back.Serialize(ar);  // what we wrote must read back
    if (stored(back) != once) std::abort();
    return 0;
}

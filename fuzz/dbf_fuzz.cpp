// A dBASE table with its memo file, opened read-only by the record set as the place database and
// floor tables are: every field of every record is read, memos included. The input is
//   u32 n (little-endian), n bytes of the table, the rest the memo file;
// both go into the private folder as T.DBF and T.DBT (T.FPT and T.SMT link to it), since the
// reader opens files by name.
#include "fuzz_support.h"
#include "dbf/dbf_exception.h"
#include "dbf/recordset.h"
#include "platform/win/codepage.h"

#include <algorithm>

namespace {

const fuzz::fs::path& folder() {
    static const fuzz::fs::path dir = [] {
        fuzz::fs::path d = fuzz::scratch() / "dbf";
        fuzz::fs::create_directories(d);
        for (const char* ext : {"T.FPT", "T.SMT", "T.DCT"}) fuzz::fs::create_symlink("T.DBT", d / ext);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t table_size =
        std::min<std::size_t>(size - 4, data[0] | (data[1] << 8) | (data[2] << 16) | (std::size_t(data[3]) << 24));
    const std::string_view input = fuzz::as_text(data + 4, size - 4);
    fuzz::write_file(folder() / "T.DBF", input.substr(0, table_size));
    fuzz::write_file(folder() / "T.DBT", input.substr(table_size));
    const std::wstring path = platform::win::widen((folder() / "T.DBF").string());
    CDBFRecordset records;
    try {
        if (!records.Open(path.c_str(), 0x40)) return 0;
        const int fields = records.table_def()->GetFieldCount();
        for (int n = 0; !records.IsEOF() && n < 100000; ++n, records.MoveNext()) {
            (void)records.IsDeleted();
            for (int i = 0; i < fields; ++i) (void)records.GetFieldValue(i);
        }
    } catch (CDBFException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}

// Material libraries (*.QZK, dBASE tables) as paintwork lists and loads them: opened read only by
// CMaterialRecord, every row read whole, and the category list the manager's tree shows.
#include "fuzz_support.h"
#include "nexcore/acstring.h"
#include "paintwork/library/material_library.h"
#include "paintwork/library/material_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (fuzz::scratch() / "lib.qzk").string();
    fuzz::write_file(path, fuzz::as_text(data, size));
    {
        CMaterialRecord record;
        if (record.Open(path.c_str(), TRUE)) {
            for (BOOL more = record.IsEOF() ? FALSE : TRUE; more; more = record.MoveNext()) {
                (void)record.GetType();
                (void)record.UpdateData(TRUE);
            }
        }
    }
    TACStringList categories;
    (void)CollectCategories(path.c_str(), categories);
    return 0;
}

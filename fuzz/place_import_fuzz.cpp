// The place text import of the place database editor (TCityData): the input is the text file the
// user picks, merged into a grid read from a small zone.dbf; the editor is then cancelled, so
// zone.dbf is never written.
#include "fuzz_support.h"
#include "insolar/shell/ui/ui_resources.h"
#include "insolar/shell/ui/zone_db_dlg.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <sstream>

#ifndef FUZZ_ZONE_DBF
#error "FUZZ_ZONE_DBF names the zone.dbf the grid starts from"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    fuzz::fs::copy_file(FUZZ_ZONE_DBF, fuzz::scratch() / "cadhost" / "zone.dbf",
                        fuzz::fs::copy_options::overwrite_existing, ec);
    if (ec) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::fs::path places = fuzz::scratch() / "places.txt";
    fuzz::write_file(places, fuzz::as_text(data, size));
    // Import, pick the file, answer the replace question (when asked) and the message, cancel.
    std::istringstream in("@导入数据\n" + places.string() + "\n@CANCEL\n@CANCEL\n@CANCEL\n@CANCEL\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "fuzz.scr", &out);
    ui::ReaderScope scope(reader);
    nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    ui::ResourceScope shell(insolar::shell::shell_resources());
    CZoneDBDlg editor;
    editor.DoModal();
    return 0;
}

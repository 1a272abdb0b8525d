// The place text import of the place database editor (TCityData): the input is the text file the
// user picks, merged into a grid read from a zone.dbf of three places; the editor is then
// cancelled, so zone.dbf is never written.
#include "fuzz_support.h"
#include "dbf/field_value.h"
#include "dbf/recordset.h"
#include "insolar/shell/ui/ui_resources.h"
#include "insolar/shell/ui/zone_db_dlg.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <sstream>
#include <vector>

/// zone.dbf with a few places, two of which the seeds import again (the replace question).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using dbf::wide_to_oem;
    const std::vector<DBFFieldInfo> fields = {{wide_to_oem(L"城市"), 'C', 20, 0}, {wide_to_oem(L"省份"), 'C', 20, 0},
                                              {wide_to_oem(L"经度"), 'C', 14, 0}, {wide_to_oem(L"纬度"), 'C', 14, 0},
                                              {wide_to_oem(L"附注"), 'C', 60, 0}};
    const wchar_t* places[][4] = {{L"北京", L"北京市", L"116.4074000000", L" 39.9042000000"},
                                  {L"石家庄", L"河北省", L"114.5149000000", L" 38.0428000000"},
                                  {L"保定", L"河北省", L"115.4648000000", L" 38.8739000000"}};
    const std::wstring path = platform::win::widen((fuzz::scratch() / "cadhost" / "zone.dbf").string());
    DbfTableHolder holder;
    DbfTable* table = holder.Create(path.c_str(), fields.data(), static_cast<int>(fields.size()));
    if (!table) std::abort();
    for (const auto& place : places) {
        table->BeginAppend();
        table->BeginEdit();
        table->SetFieldTextByName(L"城市", place[0]);
        table->SetFieldTextByName(L"省份", place[1]);
        table->SetFieldTextByName(L"经度", place[2]);
        table->SetFieldTextByName(L"纬度", place[3]);
        table->EndEdit();
        table->EndAppend();
    }
    table->SaveRecord();
    table->CloseTable();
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

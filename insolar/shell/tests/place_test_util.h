#pragma once
// Helpers for the place dialog tests: a scratch support folder holding a zone.dbf made from a table
// of places, a script run of a dialog, and dbfread's view of a table.
#include "dbf/field_value.h"
#include "dbf/recordset.h"
#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace place_test {

namespace fs = std::filesystem;

struct Place {
    const wchar_t* city;
    const wchar_t* province;
    const wchar_t* longitude;  // as stored in the table
    const wchar_t* latitude;
    const wchar_t* remark = L"";
    bool deleted = false;
};

inline std::wstring wide(const std::string& s) { return platform::win::widen(s); }
inline std::string utf8(const std::wstring& s) { return platform::win::narrow(s); }

/// A scratch folder that is the user's config folder for the test (support files are looked up
/// in <dir>/cadhost) and no installed support folder, so the bundled zone.dbf stays out of reach.
class SupportDir {
public:
    SupportDir() {
        std::string tmpl = (fs::temp_directory_path() / "place-test-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ / "cadhost");
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        ::setenv("CADHOST_SUPPORT_DIR", (root_ / "no-support").c_str(), 1);
    }
    ~SupportDir() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path zone() const { return root_ / "cadhost" / "zone.dbf"; }
    fs::path file(const std::string& name) const { return root_ / name; }

    /// Writes zone.dbf with `places` in order; deleted ones are marked so.
    void write_zone(std::initializer_list<Place> places) const {
        const std::vector<DBFFieldInfo> fields = {{dbf::wide_to_oem(L"城市"), 'C', 20, 0},
                                                  {dbf::wide_to_oem(L"省份"), 'C', 20, 0},
                                                  {dbf::wide_to_oem(L"经度"), 'C', 14, 0},
                                                  {dbf::wide_to_oem(L"纬度"), 'C', 14, 0},
                                                  {dbf::wide_to_oem(L"附注"), 'C', 60, 0}};
        DbfTableHolder holder;
        DbfTable* t = holder.Create(wide(zone().string()).c_str(), fields.data(), static_cast<int>(fields.size()));
        ASSERT_NE(t, nullptr) << holder.last_error();
        for (const Place& p : places) {
            t->BeginAppend();
            t->BeginEdit();
            t->SetFieldTextByName(L"城市", p.city);
            t->SetFieldTextByName(L"省份", p.province);
            t->SetFieldTextByName(L"经度", p.longitude);
            t->SetFieldTextByName(L"纬度", p.latitude);
            t->SetFieldTextByName(L"附注", p.remark);
            t->EndEdit();
            t->EndAppend();
            if (p.deleted) t->Delete();
        }
        t->SaveRecord();
        t->CloseTable();
    }

private:
    fs::path root_;
};

struct Outcome {
    INT_PTR code;
    bool stopped;
    std::string out;
};

/// Runs `dialog` modally on `script`, with the shell's resources (and `extra`, when given) current.
inline Outcome run_dialog(CDialog& dialog, const std::string& script, ui::ResourceModule* extra = nullptr) {
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "t.scr", &out);
    ui::ReaderScope scope(reader);
    nexcore::AttachModuleResources(&insolar::shell::shell_resources());
    ui::ResourceScope shell(insolar::shell::shell_resources());
    INT_PTR code = -1;
    if (extra) {
        ui::ResourceScope more(*extra);
        code = dialog.DoModal();
    } else {
        code = dialog.DoModal();
    }
    return Outcome{code, reader.stopped(), out.str()};
}

/// The table as dbfread reads it: one line per live record, fields joined by '|', then
/// "deleted N".
inline std::string dbfread_rows(const fs::path& table) {
    const std::string code =
        "import sys\nfrom dbfread import DBF\n"
        "t = DBF(sys.argv[1], encoding=\"gbk\", char_decode_errors=\"strict\", load=True)\n"
        "for r in t.records: print(\"|\".join(r.values()))\n"
        "print(\"deleted\", len(t.deleted))\n";
    auto r = platform::run_command("/usr/bin/python3 -c '" + code + "' '" + table.string() + "' 2>&1");
    return r.output;
}

}  // namespace place_test

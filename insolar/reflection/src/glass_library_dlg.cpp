// The glass-type library editor and its template; saving through a private copy of glass.dbf that
// replaces the target once complete.
#include "insolar/reflection/glass_library_dlg.h"

#include "insolar/reflection/glass_type.h"
#include "dbf/dbf_exception.h"
#include "dbf/recordset.h"
#include "nexcore/resource_scope.h"
#include "nexcore/settings.h"
#include "platform/host/aced.h"
#include "platform/media/file_ops.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"
#include "platform/win/support_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum Column { kNameCol = 0, kReflectanceCol = 1, kRemarkCol = 2 };
constexpr const wchar_t* kFieldNames[] = {L"名称", L"反射率", L"备注"};
constexpr std::uint16_t kFieldWidths[] = {40, 12, 60};

struct GridRow {
    CString name, reflectance, remark;
};

/// A new library at `path`: three character fields with GBK names, no records.
bool create_library(const fs::path& path) {
    DBFFieldInfo infos[3];
    for (int i = 0; i < 3; ++i) {
        auto name = platform::win::to_gbk(kFieldNames[i]);
        if (!name) return false;
        infos[i].name = *name;
        infos[i].type = 'C';
        infos[i].length = kFieldWidths[i];
    }
    DbfTableHolder holder;
    DbfTable* t = holder.Create(platform::win::widen(path.string()).c_str(), infos, 3);
    if (t) t->CloseTable();
    return t != nullptr;
}

/// Writes `rows` into the table at `path` as the editor's rows: named rows over the live records,
/// then appended; the records left over marked deleted.
bool write_rows(const fs::path& path, const std::vector<GridRow>& rows) {
    DbfTableHolder holder;
    DbfTable* table = holder.Open(platform::win::widen(path.string()).c_str());
    if (!table) return false;
    try {
        table->First(TRUE);
        for (const GridRow& row : rows) {
            if (!row.name.IsEmpty()) {
                const bool append = table->IsEOF() != FALSE;
                if (append) table->BeginAppend();
                const CString* values[] = {&row.name, &row.reflectance, &row.remark};
                for (int f = 0; f < 3; ++f) {
                    if (!append) table->BeginEdit();
                    table->SetFieldTextByName(kFieldNames[f], *values[f]);
                    if (!append) table->EndEdit();
                }
                if (append) table->EndAppend();
            }
            // An empty name leaves the record at its place as it was.
            if (!table->IsEOF()) table->Next(TRUE);
        }
        while (!table->IsEOF()) {
            table->Delete();
            table->Next(TRUE);
        }
        table->CloseTable();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

/// A new folder only this user may enter, under the temporary folder; nullopt when none can be made.
std::optional<fs::path> private_scratch_dir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "glass-XXXXXX").string();
    if (!::mkdtemp(name.data())) return std::nullopt;
    return fs::path(name);
}

/// The whole file at `path`; nullopt when it cannot be read.
std::optional<std::vector<unsigned char>> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

void add_glass_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = CGlassBaseDlg::IDD;
    t.caption = L"幕墙材料库";
    t.font_name = L"宋体";
    t.font_size = 9;
    auto control = [&](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = cy;
        t.controls.push_back(c);
    };
    control(1, K::Button, L"确定", BS_DEFPUSHBUTTON, 59, 186, 50, 14);
    control(2, K::Button, L"取消", 0, 151, 186, 50, 14);
    // The grid takes the place of this list box when the dialog opens.
    control(CGlassBaseDlg::kGrid, K::ListBox, L"", 0, 7, 7, 317, 173);
    module.add_dialog(std::move(t));
}

void EditGlassLibrary() {
    TResourceScope resources;
    CGlassBaseDlg dialog(AfxGetMainWnd());
    dialog.DoModal();
}

void TGlassGrid::OnDblClick(WDGridRow* row) {
    (void)row;
    if (auto* dialog = dynamic_cast<CGlassBaseDlg*>(GetParent())) (void)dialog->SaveLibrary();
}

BOOL CGlassBaseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillGrid();
    if (!grid_.Create(this, kGrid, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP))
        return FALSE;
    grid_.FitLastCol();
    return TRUE;
}

int CGlassBaseDlg::FillGrid() {
    grid_.Clear();
    grid_.SetTreeLine(TRUE);
    grid_.SetColFixLength(TRUE);
    grid_.SetColPosFix(TRUE);
    grid_.AppendCol(L"名称", 200);
    grid_.AppendCol(L"反射率", 80);
    grid_.AppendCol(L"备注", 100);
    int n = 0;
    for (g_GlassTypeList.MoveToFirst(); !g_GlassTypeList.IsOut(); g_GlassTypeList.MoveToNext(), ++n) {
        const TGlassType* type = g_GlassTypeList.GetCurData();
        auto* row = new WDGridRow(&grid_);
        CString reflectance;
        reflectance.Format(L"%.2f", type->m_dReflectance);
        (*row)[kNameCol].SetText(type->m_strName);
        (*row)[kReflectanceCol].SetText(reflectance);
        (*row)[kRemarkCol].SetText(type->m_strRemark);
        grid_.AppendRow(row);
    }
    return n;
}

fs::path CGlassBaseDlg::SaveTarget(const fs::path& found) {
    const fs::path user = platform::win::user_config_dir() / "glass.dbf";
    if (found.empty()) return user;
    // The installed library is everyone's and comes back with each installation.
    const fs::path installed = platform::win::installed_support_dir();
    std::error_code ec;
    if (!installed.empty() && fs::equivalent(found.parent_path(), installed, ec)) return user;
    if (::access(found.c_str(), W_OK) != 0) return user;
    return found;
}

bool CGlassBaseDlg::SaveLibrary() {
    std::vector<GridRow> rows;
    for (int r = 0; r < grid_.GetRowNum(); ++r) {
        GridRow row{grid_.GetCell(r, kNameCol)->GetText(), grid_.GetCell(r, kReflectanceCol)->GetText(),
                    grid_.GetCell(r, kRemarkCol)->GetText()};
        const double reflectance = _wtof(row.reflectance);
        if (reflectance > 1 || reflectance < 0) {
            MessageBox(kBadReflectance, nullptr, MB_OK);
            return false;
        }
        rows.push_back(row);
    }
    std::wstring found_text;
    const fs::path found = VskExport::FindFile(L"glass.dbf", found_text) ? fs::path(found_text) : fs::path();
    const fs::path target = SaveTarget(found);
    // The new table is made in a private folder of this process (the library found, copied there,
    // or a new one), then put in place of the target in one step by the replacing writer: the
    // library found is only read, and the target is untouched until the new one is complete.
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    const std::optional<fs::path> scratch = private_scratch_dir();
    bool saved = false;
    if (scratch) {
        const fs::path work = *scratch / "glass.dbf";
        bool ready = false;
        if (!found.empty()) {
            fs::copy_file(found, work, fs::copy_options::none, ec);
            // A copy of a read-only installed file is the user's own to write.
            if (!ec) fs::permissions(work, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
            ready = !ec;
        } else {
            ready = create_library(work);
        }
        if (ready && write_rows(work, rows)) {
            const std::optional<std::vector<unsigned char>> bytes = read_bytes(work);
            if (bytes) {
                auto written = platform::media::write_file_replacing(target.string(), *bytes);
                if (!written) acutPrintf(L"\n%ls\n", platform::win::widen(written.error().message).c_str());
                saved = written.has_value();
            }
        }
        fs::remove_all(*scratch, ec);
    }
    if (!saved) {
        MessageBox(kNotSaved, nullptr, MB_OK | MB_ICONWARNING);
        return false;
    }
    g_GlassTypeList.Clear();
    for (const GridRow& row : rows)
        if (!row.name.IsEmpty()) g_GlassTypeList.AddTail(new TGlassType(row.name, _wtof(row.reflectance), row.remark));
    return true;
}

void CGlassBaseDlg::OnOK() {
    if (SaveLibrary()) CDialog::OnOK();
}

// Files kept in database tables, and the folder picker.
#include "tablink/package.h"

#include "tablink/ado_server.h"
#include "tablink/report.h"
#include "tablink/value_table.h"

#include "platform/ado/ado.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Size in bytes of each block read from or written to a file.
constexpr std::size_t kBlock = 4096;

std::function<bool(std::size_t)>& block_write_hook() {
    // This is a function-local static, created on first use. When set, it is called with each
    // block's size before that block is written, and a false return makes the write count as
    // failed.
    static std::function<bool(std::size_t)> hook;
    return hook;
}

/// The ADO connection of the connection object, or null.
_ConnectionPtr connection_of(CZAFADORXServer* server) {
    // GetConnectionPtr hands back an added reference. It is released right after QueryInterface
    // has taken its own.
    IDispatch* dispatch = server ? server->GetConnectionPtr() : nullptr;
    if (!dispatch) return nullptr;
    _ConnectionPtr connection;
    HRESULT hr = dispatch->QueryInterface(_Connection::iid, reinterpret_cast<void**>(&connection));
    dispatch->Release();
    // E_NOINTERFACE means no ADO connection and yields null. Any other failure is raised for the
    // caller's catch.
    if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    return connection;
}

void report(const _com_error& e) { tablink::show_message(tablink::format_com_error(e)); }

/// A message with the error icon (standard error in report mode).
void show_error(const wchar_t* text) {
    if (tablink::report_mode() == tablink::ReportMode::StandardError) tablink::show_message(text);
    else AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

/// The folder for temporary files, ending with '/'.
CString temporary_folder() {
    // temp_directory_path may fail or give an empty path, so "/tmp" is used instead. The trailing
    // '/' lets a file name be appended directly.
    std::error_code ec;
    std::wstring folder = std::filesystem::temp_directory_path(ec).wstring();
    if (ec || folder.empty()) folder = L"/tmp";
    if (folder.back() != L'/') folder += L'/';
    return CString(folder.c_str());
}

}  // namespace

namespace tablink::testing {
// Passing an empty function turns the hook off again.
void set_block_write_hook(std::function<bool(std::size_t)> hook) { block_write_hook() = std::move(hook); }
}  // namespace tablink::testing

// A new row is added to `table` through a keyset recordset, the file's bytes are written into
// `field` as one chunk, and then the extra values are set. Each row of `extra` must hold exactly
// three texts: column name, value text and type name. Rows of another size, and types
// GetConvertValue does not know, are skipped without a message.
int CZAFPackageDbOper::PutPackageToDb(CString& file, const CString& table, const CString& field, CZAFValueTable& extra) {
    if (!m_pDbSrv) return 0;
    _RecordsetPtr rs;
    try {
        _ConnectionPtr connection = connection_of(m_pDbSrv);
        if (!connection || FAILED(rs.CreateInstance(CLSID_Recordset))) return 0;
        rs->Open(_variant_t(table.GetString()), _variant_t(static_cast<IDispatch*>(connection.GetInterfacePtr())),
                 adOpenKeyset, adLockOptimistic, adCmdTable);
        rs->AddNew();
        _variant_t bytes;
        if (!MakeVariantFromFile(bytes, file)) {
            tablink::show_message(L"数据打包入库出现错误!");
            rs->Close();
            return 0;
        }
        FieldsPtr fields = rs->GetFields();
        fields->GetItem(_variant_t(field.GetString()))->AppendChunk(bytes);
        CZAFValueRecord record;
        for (int i = 0; i < extra.GetTableLogicSize(); ++i) {
            extra.GetValueRecord(i, record);
            const CStringArray& values = record.values();
            if (values.GetSize() != 3) continue;
            _variant_t value;
            if (GetConvertValue(value, values[1], values[2]))
                fields->GetItem(_variant_t(values[0].GetString()))->PutValue(value);
        }
        try {
            // A failed Update is not reported: the caller only sees 0.
            rs->Update();
        } catch (const _com_error&) {
            rs->Close();
            return 0;
        }
        rs->Close();
        return 1;
    } catch (const _com_error& e) {
        report(e);
        // raw_Close returns an HRESULT instead of throwing, so it cannot raise a second error
        // inside this catch.
        if (rs && rs->GetState() == adStateOpen) rs->raw_Close();  // drops the row being added
        return 0;
    }
}

// `file` is rewritten in place to the full path it is written to, even when a later step fails.
// With `choose_place` set, a path containing '/' keeps its own folder, and a bare name makes the
// user pick one. Otherwise the temporary folder is prepended to the whole text. For example,
// "docs/a.pdf" gives "docs/" plus "a.pdf" with choose_place 1, and "/tmp/docs/a.pdf" with 0 when
// the temporary folder is "/tmp/".
int CZAFPackageDbOper::OutPackageToFile(CString& file, const CString& sql, const CString& field, int choose_place) {
    CString folder, name = file;
    if (choose_place) {
        int slash = file.ReverseFind(L'/');
        if (slash >= 0) {
            folder = file.Left(slash + 1);
            name = file.Mid(slash + 1);
        } else {
            CWnd* main = AfxGetMainWnd();
            if (!CBrowseForFolder::BrowseForFolder(main ? main->GetSafeHwnd() : nullptr, folder,
                                                   L"请选择放置文件路径,然后确定.", 0) ||
                folder.IsEmpty())
                return 0;
            folder += L'/';
        }
    } else {
        folder = temporary_folder();
    }
    file = folder + name;
    if (!m_pDbSrv) return 0;
    try {
        _ConnectionPtr connection = connection_of(m_pDbSrv);
        if (!connection) return 0;
        _RecordsetPtr rs = connection->Execute(_bstr_t(sql.GetString()), nullptr, adCmdText);
        // Only the first row of the query is used. No open recordset, or no rows, returns 0
        // without a message.
        if (!rs || rs->GetState() != adStateOpen || rs->GetEOF()) return 0;
        FieldPtr f = rs->GetFields()->GetItem(_variant_t(field.GetString()));
        LONG size = f->GetActualSize();
        // An empty field counts as nothing to write.
        if (size < 1) return 0;
        _variant_t bytes = f->GetChunk(size);
        return MakeFileFromVariant(file, bytes, size);
    } catch (const _com_error& e) {
        report(e);
        return 0;
    }
}

// The path is narrowed for the file system and must name a regular file. Its length is found by
// seeking to the end, and the bytes are read in kBlock pieces into a one-dimensional byte array.
int CZAFPackageDbOper::MakeVariantFromFile(VARIANT& bytes, CString& path) {
    std::filesystem::path p(platform::win::narrow(path.GetString()));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return 0;
    std::ifstream in(p, std::ios::binary);
    if (!in) return 0;
    in.seekg(0, std::ios::end);
    auto length = static_cast<long long>(in.tellg());
    in.seekg(0);
    if (length < 0) return 0;
    // Files more than 0.1% above 20,000,000 bytes are refused. For example, 20,010,000 bytes gives
    // 0.0005 and is accepted, while 20,030,000 gives 0.0015 and is refused.
    if (static_cast<double>(length) / 20000000.0 - 1 > 0.001) {
        tablink::show_message(L"选择的附件文件过大!建议压缩后再作附件!");
        return 0;
    }
    // A zero-length file gives an empty array; the loop does not run, and 1 is returned.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
    if (!a) return 0;
    auto* out = static_cast<char*>(a->pvData);
    long long at = 0;
    while (at < length) {
        in.read(out + at, static_cast<std::streamsize>(std::min<long long>(kBlock, length - at)));
        if (in.gcount() <= 0) break;
        at += in.gcount();
    }
    if (at != length || in.bad()) {  // the file changed or failed while read
        SafeArrayDestroy(a);
        return 0;
    }
    // The previous content of `bytes` is freed first, and ownership of the new array passes to it.
    VariantClear(&bytes);
    bytes.vt = VT_ARRAY | VT_UI1;
    bytes.parray = a;
    return 1;
}

// The first `size` bytes are written to a temporary file in the target's folder, which then
// replaces the target by rename. The target therefore holds either its old content or the complete
// new content. A byte array is required, and `size` must fit in its bounds.
int CZAFPackageDbOper::MakeFileFromVariant(CString& path, const VARIANT& bytes, long size) {
    if (bytes.vt != (VT_ARRAY | VT_UI1) || !bytes.parray || size < 0) return 0;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(bytes.parray, 1, &lo);
    SafeArrayGetUBound(bytes.parray, 1, &hi);
    // For example, bounds 0..99 hold 100 bytes, so a size of 101 is refused.
    if (size > hi - lo + 1) return 0;
    std::string target = platform::win::narrow(path.GetString());
    std::filesystem::path t(target);
    // The temporary file sits in the same folder as the target, so the rename stays within one
    // file system. mkstemp replaces the XXXXXX with a unique suffix.
    std::string temp = (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
    // A path ending in '/' has an empty file name and is refused before any temporary file is
    // made.
    if (t.filename().empty()) return 0;
    int fd = mkstemp(temp.data());
    if (fd < 0) return 0;
    // The new file takes the mode of the one it replaces, else the usual one for new files.
    struct stat old {};
    // umask has no read-only form, so it is set to 0 and immediately restored just to learn its
    // value.
    mode_t mask = umask(0);
    umask(mask);
    // If the target does not exist and the umask is 022, the new file gets 0644.
    fchmod(fd, ::stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask);
    const auto* data = static_cast<const char*>(bytes.parray->pvData);
    bool written = true;
    for (long at = 0; written && at < size;) {
        std::size_t n = std::min<std::size_t>(kBlock, static_cast<std::size_t>(size - at));
        if (block_write_hook() && !block_write_hook()(n)) written = false;
        for (std::size_t done = 0; written && done < n;) {
            // A partial write is continued until the block is done. A zero or negative result
            // fails the whole write, and later blocks are skipped.
            ssize_t w = ::write(fd, data + at + done, n - done);
            if (w <= 0) written = false;
            else done += static_cast<std::size_t>(w);
        }
        at += static_cast<long>(n);
    }
    // fsync runs before the rename, so the data is on disk before it appears under the target
    // name. close runs even after a failed write.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    // On any failure the temporary file is removed and the target stays as it was.
    if (!written || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    return 1;
}

int CZAFPackageDbOper::GetConvertValue(_variant_t& value, const CString& text, const CString& type) {
    // Type names are compared case-sensitively. Text that does not parse as a number becomes 0,
    // through wcstol or wcstod. A datetime is passed as text for the provider to convert.
    if (type == L"varchar" || type == L"text") value = _variant_t(text.GetString());
    else if (type == L"int") value = _variant_t(static_cast<LONG>(std::wcstol(text.GetString(), nullptr, 10)));
    else if (type == L"float") value = _variant_t(std::wcstod(text.GetString(), nullptr));
    else if (type == L"datetime") value = _variant_t(text.GetString());
    else return 0;
    return 1;
}

int CBrowseForFolder::BrowseForFolder(HWND owner, CString& path, const wchar_t* title, UINT flags) {
    // In standard-error report mode no dialog is shown and `path` is left unchanged, as it also is
    // when the user cancels.
    if (tablink::report_mode() == tablink::ReportMode::StandardError) return 0;  // nobody to answer
    BROWSEINFOW info;
    wchar_t display[MAX_PATH] = {};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = flags;
    LPITEMIDLIST item = SHBrowseForFolder(&info);
    if (!item) return 0;
    wchar_t chosen[MAX_PATH] = {};
    BOOL converted = SHGetPathFromIDList(item, chosen);
    // The item list is freed whether or not it converted to a path.
    ILFree(item);
    if (!converted) {
        show_error(L"获取路径失败");
        path.Empty();
        return 0;
    }
    // A conversion that succeeds but yields empty text is treated as a failure too.
    if (!chosen[0]) {
        show_error(L"获取路径失败!");
        path.Empty();
        return 0;
    }
    path = chosen;
    return 1;
}

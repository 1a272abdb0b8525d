#pragma once
// Files kept in database tables: CZAFPackageDbOper stores a whole file as a binary value in a new
// row of a table (further fields of the row set from a value table) and writes such a value back
// into a file; CBrowseForFolder asks the user for the folder to write it to. Paths use '/'. Data
// engine errors are reported (see report.h) and answered 0; no exception leaves an operation.
#include "platform/mfc/afx.h"

#include <cstddef>
#include <functional>

class CZAFADORXServer;
class CZAFValueTable;
class _variant_t;

class CZAFPackageDbOper {
public:
    /// Files larger than this (by more than 0.1 % of 20,000,000 bytes) are refused.
    static constexpr long long kLargestFile = 20'020'000;

    CZAFPackageDbOper() = default;
    CZAFPackageDbOper(const CZAFPackageDbOper& other) = default;
    CZAFPackageDbOper& operator=(const CZAFPackageDbOper& other) = default;
    virtual ~CZAFPackageDbOper() = default;

    /// The connection the operations use; the caller keeps owning it.
    void SetDbSrv(CZAFADORXServer* connection) { m_pDbSrv = connection; }
    /// Stores `file` in `field` of a new row of `table`; records of `extra` with three values
    /// (field name, value text, type name) set further fields. 1, or 0 with no row stored.
    int PutPackageToDb(CString& file, const CString& table, const CString& field, CZAFValueTable& extra);
    /// Runs `sql` and writes `field` of its first row to a file. `file` names the file: with
    /// `choose_place` 0 it goes to the temporary folder; else to the folder `file` names or, for a
    /// plain name, one the user chooses. On return `file` is the full path (unchanged when the
    /// user cancels). 1 when the file was written; 0 otherwise, and then an existing file is as it was.
    int OutPackageToFile(CString& file, const CString& sql, const CString& field, int choose_place);

protected:
    /// Reads the file at `path` into `bytes` (VT_ARRAY | VT_UI1); 0 when it is missing, cannot be
    /// read or is too large (reported).
    int MakeVariantFromFile(VARIANT& bytes, CString& path);
    /// Writes the first `size` bytes of `bytes` to `path` in blocks of 4096 through a temporary file
    /// in the same folder, renamed over `path` when complete; 0 when that fails.
    int MakeFileFromVariant(CString& path, const VARIANT& bytes, long size);
    /// `text` converted by the type name (varchar, text, datetime: a string; int; float); 0 for
    /// another type name.
    int GetConvertValue(_variant_t& value, const CString& text, const CString& type);

private:
    CZAFADORXServer* m_pDbSrv = nullptr;
};

class CBrowseForFolder {
public:
    CBrowseForFolder() = default;
    CBrowseForFolder(const CBrowseForFolder&) {}
    CBrowseForFolder& operator=(const CBrowseForFolder&) { return *this; }
    virtual ~CBrowseForFolder() = default;

    /// Asks for a folder under `title`; 1 with `path` set (no closing '/'), or 0 (cancelled, or
    /// report mode, where nobody answers).
    static int BrowseForFolder(HWND owner, CString& path, const wchar_t* title, UINT flags);
};

namespace tablink::testing {
/// Called before each block a package writes to a file, with its size; false makes that write fail.
/// An empty function removes it.
void set_block_write_hook(std::function<bool(std::size_t size)> hook);
}  // namespace tablink::testing

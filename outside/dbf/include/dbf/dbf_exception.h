#pragma once
// Hard failures of the table library: a CDBFException thrown by pointer, caught by pointer and
// released with Delete(), in the manner of the framework's own exceptions.
#include "platform/mfc/exception.h"

#include <memory>
#include <string>

/// Error codes carried by CDBFException.
inline constexpr int DBF_ERR_HEADER_IO = 3005;        // file error reading or writing the table header
inline constexpr int DBF_ERR_FIELD_DESCRIPTOR = 3009;  // short read of a field descriptor at open
inline constexpr int DBF_ERR_MEMO_READ = 3013;         // a dBASE III memo could not be read
inline constexpr int DBF_ERR_RECORD_OUTSIDE = 3017;    // short record read outside the file
inline constexpr int DBF_ERR_RECORD_READ = 3018;       // short or failed record read inside the file
inline constexpr int DBF_ERR_RECORD_WRITE = 3019;      // file error writing a record (or its memo)
inline constexpr int DBF_ERR_MEMO_FILE = 3024;         // a memo field is used but its memo file is unusable

/// The error-information record of an exception: the code and a text with the particulars.
struct DBFErrorInfo {
    int code = 0;
    std::string text;  // UTF-8: what failed, where
};

class CDBFException : public CException {
    DECLARE_DYNAMIC(CDBFException)
public:
    explicit CDBFException(int code, std::string detail = {});

    /// The message for the code: the string resource of that number, else "Error number 0x"
    /// with the code as eight upper-case hexadecimal digits and "."; when the library knows the
    /// particulars they follow after a blank. At most `max_length` - 1 characters and a terminator
    /// are written. Sets `*help_context` to 0 when given. Returns TRUE.
    BOOL GetErrorMessage(LPTSTR buffer, UINT max_length, UINT* help_context = nullptr) const override;
    /// The code, after making sure the error-information record exists.
    int GetErrorCode();
    /// The particulars of the failure (may be empty).
    const std::string& detail() const { return detail_; }
    const DBFErrorInfo* error_info() const { return info_.get(); }

private:
    int code_;
    std::string detail_;
    std::unique_ptr<DBFErrorInfo> info_;
};

/// A value that cannot be converted to its field's kind (DISP_E_TYPEMISMATCH) or does not fit the
/// field (DISP_E_OVERFLOW): the framework's OLE exception, with the field and value named.
class CDBFValueException : public COleException {
    DECLARE_DYNAMIC(CDBFValueException)
public:
    CDBFValueException(SCODE sc, std::string detail) : COleException(sc), detail_(std::move(detail)) {}
    /// The OLE error text followed by the particulars.
    BOOL GetErrorMessage(LPTSTR buffer, UINT max_length, UINT* help_context = nullptr) const override;
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

/// Throws a new CDBFException carrying `code` (and the particulars, when given).
[[noreturn]] void RaiseDBFError(int code);
[[noreturn]] void RaiseDBFError(int code, const std::string& detail);

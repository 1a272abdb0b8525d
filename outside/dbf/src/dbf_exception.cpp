// CDBFException: codes, message text and raising.
#include "dbf/dbf_exception.h"

#include "platform/mfc/cstring.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDBFException, CException)
IMPLEMENT_DYNAMIC(CDBFValueException, COleException)

BOOL CDBFValueException::GetErrorMessage(LPTSTR buffer, UINT max_length, UINT* help_context) const {
    // The message is "OLE error 0x%08X." built from the stored status code, then a blank and the
    // detail widened from UTF-8. Filling the caller's buffer and help context is left to
    // copy_message.
    CString text;
    text.Format(L"OLE error 0x%08X.", static_cast<unsigned>(m_sc));
    text += L" ";
    text += platform::win::widen(detail_).c_str();
    return copy_message(text, buffer, max_length, help_context);
}

CDBFException::CDBFException(int code, std::string detail) : code_(code), detail_(std::move(detail)) {}

BOOL CDBFException::GetErrorMessage(LPTSTR buffer, UINT max_length, UINT* help_context) const {
    // The help context is always 0. A null buffer or a zero length still returns TRUE, with
    // nothing written.
    if (help_context) *help_context = 0;
    if (!buffer || max_length == 0) return TRUE;
    CString text;
    // The string resource whose id equals the code is used when it exists. Otherwise the code is
    // written in hex, so code 3024 gives "Error number 0x00000BD0.".
    if (!text.LoadString(static_cast<UINT>(code_))) {
        text = platform::win::widen(platform::strf("Error number 0x%08X.", static_cast<unsigned>(code_))).c_str();
    }
    std::wstring message = text.str();
    if (!detail_.empty()) message += L" " + platform::win::widen(detail_);
    // Cuts the text to max_length - 1 characters so the terminator always fits. With max_length
    // 10, nine characters are copied and buffer[9] is L'\0'.
    const std::size_t n = std::min<std::size_t>(message.size(), max_length - 1);
    std::copy_n(message.data(), n, buffer);
    buffer[n] = L'\0';
    return TRUE;
}

// info_ is created on the first call and takes the detail text then. Later calls only refresh its
// code.
int CDBFException::GetErrorCode() {
    if (!info_) {
        info_ = std::make_unique<DBFErrorInfo>();
        info_->text = detail_;
    }
    info_->code = code_;
    return code_;
}

// Both overloads throw a heap-allocated exception by pointer, in the framework's style, so
// handlers catch CDBFException*.
void RaiseDBFError(int code) { throw new CDBFException(code); }
void RaiseDBFError(int code, const std::string& detail) { throw new CDBFException(code, detail); }

// Exception classes, their messages and the message hook through which ReportError shows them.
#include "platform/mfc/exception.h"

#include "platform/win/codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

// IsKindOf, used by COleException::Process, follows the base classes registered here.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

namespace {

constexpr int kAnswerOk = 1;  // IDOK: what a box with only an OK button answers

// The hook lives in function-local statics. set_message_hook writes it and show_message copies it,
// both under this mutex.
std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}
platform::mfc::MessageHook& hook_slot() {
    static platform::mfc::MessageHook hook;
    return hook;
}

// Non-positive codes give no reason. Other codes take the C library's strerror text, widened.
CString os_reason(LONG os_error) {
    if (os_error <= 0) return CString();
    return CString(platform::win::widen(std::strerror(os_error)));
}

}  // namespace

namespace platform::mfc {

void set_message_hook(MessageHook hook) {
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook_slot() = std::move(hook);
}

// The hook is called after the lock is released, so it may replace itself. Without a hook, the
// text goes to stderr in narrow form and the call answers IDOK, as a box with one OK button would.
int show_message(const CString& text, UINT type) {
    MessageHook hook;
    {
        std::lock_guard<std::mutex> lock(hook_mutex());
        hook = hook_slot();
    }
    if (hook) return hook(text, type);
    std::fprintf(stderr, "%s\n", platform::win::narrow(text.view()).c_str());
    return kAnswerOk;
}

}  // namespace platform::mfc

// Copies at most max_error - 1 units and always terminates: "Invalid argument." with max_error 8
// yields "Invalid". The help context is always 0. FALSE means there was no buffer to write into.
BOOL CException::copy_message(const CString& text, LPTSTR error, UINT max_error, UINT* help_context) {
    if (help_context) *help_context = 0;
    if (!error || max_error == 0) return FALSE;
    size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), max_error - 1);
    std::wmemcpy(error, text.GetString(), n);
    error[n] = L'\0';
    return TRUE;
}

// The base class has no message. It empties the buffer and returns FALSE, which sends ReportError
// to its fallbacks.
BOOL CException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    if (help_context) *help_context = 0;
    if (error && max_error > 0) error[0] = L'\0';
    return FALSE;
}

// The text comes from GetErrorMessage first, then from string resource message_id, then from a
// fixed sentence. Messages longer than 511 units are cut to fit buf.
int CException::ReportError(UINT type, UINT message_id) {
    wchar_t buf[512];
    CString text;
    if (GetErrorMessage(buf, 512)) {
        text = buf;
    } else if (message_id != 0) {
        text.LoadString(message_id);
    }
    if (text.IsEmpty()) text = L"No error message is available.";
    return platform::mfc::show_message(text, type);
}

// Deletes only when m_bAutoDelete is positive. Otherwise the object is left to whoever created it.
void CException::Delete() {
    if (m_bAutoDelete > 0) delete this;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    return copy_message(L"Out of memory.", error, max_error, help_context);
}
BOOL CInvalidArgException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    return copy_message(L"Invalid argument.", error, max_error, help_context);
}
BOOL CNotSupportedException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    return copy_message(L"Operation not supported.", error, max_error, help_context);
}

// Maps an errno value to a CFileException cause. Any value not listed becomes genericException.
int CFileException::ErrnoToException(int e) {
    switch (e) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST: return accessDenied;
        case EBADF: return invalidFile;
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        case ESPIPE: return badSeek;
        case EIO: return hardIO;
        default: return genericException;
    }
}

// Builds a sentence from the cause and the file name, adding the OS reason in parentheses when
// m_lOsError is positive. fileNotFound on "a.txt" with ENOENT gives "a.txt was not found (" plus
// strerror(ENOENT) plus ").". An empty name reads as "an unnamed file".
CString CFileException::message() const {
    CString name = m_strFileName.IsEmpty() ? CString(L"an unnamed file") : m_strFileName;
    CString what;
    switch (m_cause) {
        case none: what = L"No error occurred"; break;
        case fileNotFound: what.Format(L"%s was not found", name.GetString()); break;
        case badPath: what.Format(L"%s contains an invalid path", name.GetString()); break;
        case tooManyOpenFiles: what.Format(L"%s could not be opened because there are too many open files", name.GetString()); break;
        case accessDenied: what.Format(L"Access to %s was denied", name.GetString()); break;
        case invalidFile: what.Format(L"An invalid file handle was used with %s", name.GetString()); break;
        case removeCurrentDir: what.Format(L"%s could not be removed because it is the current directory", name.GetString()); break;
        case directoryFull: what.Format(L"%s could not be created because the directory is full", name.GetString()); break;
        case badSeek: what.Format(L"Seek failed on %s", name.GetString()); break;
        case hardIO: what.Format(L"A hardware I/O error was reported while accessing %s", name.GetString()); break;
        case sharingViolation: what.Format(L"A sharing violation occurred while accessing %s", name.GetString()); break;
        case lockViolation: what.Format(L"A locking violation occurred while accessing %s", name.GetString()); break;
        case diskFull: what.Format(L"Disk full while accessing %s", name.GetString()); break;
        case endOfFile: what.Format(L"An attempt was made to access %s past its end", name.GetString()); break;
        default: what.Format(L"An unexpected error occurred while accessing %s", name.GetString()); break;
    }
    CString reason = os_reason(m_lOsError);
    if (!reason.IsEmpty()) what += CString(L" (") + reason + L")";
    return what + L".";
}

BOOL CFileException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    return copy_message(message(), error, max_error, help_context);
}

// The table is indexed by m_cause, so its order must follow the cause values. A cause outside it
// uses the genericException entry.
CString CArchiveException::message() const {
    static const wchar_t* const texts[] = {
        L"No error occurred",
        L"An unexpected error occurred while reading the archive",
        L"An attempt was made to write to an archive opened for loading",
        L"An attempt was made to read past the end of the archive",
        L"An attempt was made to read from an archive opened for storing",
        L"The archive has an invalid format",
        L"The archive contains an unexpected object",
        L"The archive contains an incompatible version of an object",
        L"The archive buffer is full",
    };
    CString what = (m_cause >= 0 && m_cause < static_cast<int>(std::size(texts))) ? CString(texts[m_cause]) : CString(texts[genericException]);
    // A file name and a detail are appended when present, giving forms like "<text> x.dat: bad
    // header.".
    if (!m_strFileName.IsEmpty()) what += CString(L" ") + m_strFileName;
    if (!m_strDetail.IsEmpty()) what += CString(L": ") + m_strDetail;
    return what + L".";
}

BOOL CArchiveException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    return copy_message(message(), error, max_error, help_context);
}

BOOL COleException::GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context) const {
    CString text;
    // The SCODE is shown as eight hex digits: 0x1F gives "OLE error 0x0000001F.".
    text.Format(L"OLE error 0x%08X.", static_cast<unsigned>(m_sc));
    return copy_message(text, error, max_error, help_context);
}

// Maps an exception to an SCODE, checking COleException first so its own code is kept. Null and
// unlisted kinds give E_UNEXPECTED.
SCODE COleException::Process(const CException* e) {
    if (!e) return E_UNEXPECTED;
    if (e->IsKindOf(RUNTIME_CLASS(COleException))) return static_cast<const COleException*>(e)->m_sc;
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
    if (e->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
    if (e->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
    return E_UNEXPECTED;
}

// Each helper throws a heap-allocated object by pointer, so handlers catch CException* and hold
// the object; Delete releases it when m_bAutoDelete is positive.
void AfxThrowMemoryException() { throw new CMemoryException(); }
void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
void AfxThrowNotSupportedException() { throw new CNotSupportedException(); }
void AfxThrowUserException() { throw new CUserException(); }
void AfxThrowFileException(int cause, LONG os_error, LPCTSTR file_name) {
    throw new CFileException(cause, os_error, file_name);
}
void AfxThrowArchiveException(int cause, LPCTSTR file_name) { throw new CArchiveException(cause, file_name); }
void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

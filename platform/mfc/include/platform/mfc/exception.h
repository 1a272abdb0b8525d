#pragma once
// The exception classes of ported code. As in the original framework they are heap objects thrown
// by pointer and released by the catcher with Delete():
//     try { ... } catch (CFileException* e) { e->ReportError(); e->Delete(); }
// ReportError shows the message through the installed message hook (the dialog layer installs its
// message box there); without a hook the text goes to stderr.
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

#include <functional>

namespace platform::mfc {

/// Shows `text` to the user in a box of style `type` (the MB_* flags of the dialog layer) and
/// returns the answer (IDOK = 1, IDCANCEL = 2, ...).
using MessageHook = std::function<int(const CString& text, UINT type)>;

/// Installs the hook through which ReportError shows its message; an empty function restores the
/// default, which writes the text to stderr and answers 1 (IDOK).
void set_message_hook(MessageHook hook);

/// Shows a message through the installed hook (or stderr).
int show_message(const CString& text, UINT type);

}  // namespace platform::mfc

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    /// `auto_delete` is TRUE for exceptions made with new (Delete frees them), FALSE for ones on
    /// the stack.
    explicit CException(BOOL auto_delete = TRUE) : m_bAutoDelete(auto_delete) {}
    ~CException() override = default;

    /// Copies the message, at most max_error - 1 characters and a terminator, and sets the help
    /// context to 0 when given. Returns FALSE when the exception has no message.
    virtual BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const;
    /// Shows the message (or string `message_id`, or a generic text when there is neither) and
    /// returns the answer of the message box.
    virtual int ReportError(UINT type = 0 /*MB_OK*/, UINT message_id = 0);
    /// Frees an exception made with new; does nothing for others.
    void Delete();

    BOOL m_bAutoDelete;

protected:
    /// Helper for GetErrorMessage overrides: copies `text` the way GetErrorMessage promises.
    static BOOL copy_message(const CString& text, LPTSTR error, UINT max_error, UINT* help_context);
};

class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    using CException::CException;
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const override;
};

class CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const override;
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const override;
};

class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    using CSimpleException::CSimpleException;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };
    explicit CFileException(int cause = none, LONG os_error = -1, LPCTSTR file_name = nullptr)
        : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name) {}

    BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const override;
    /// The message as a string: what failed, on which file, and the system's reason.
    CString message() const;

    /// The cause for a C library errno value.
    static int ErrnoToException(int errno_value);
    static int OsErrorToException(LONG os_error) { return ErrnoToException(os_error); }

    int m_cause;
    LONG m_lOsError;  // errno of the failed call, or -1
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
        bufferFull = 8,
    };
    explicit CArchiveException(int cause = none, LPCTSTR file_name = nullptr, LPCTSTR detail = nullptr)
        : m_cause(cause), m_strFileName(file_name), m_strDetail(detail) {}

    BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const override;
    CString message() const;

    int m_cause;
    CString m_strFileName;
    CString m_strDetail;  // where and what: "offset 12: class index 9 not loaded yet"
};

class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
    BOOL GetErrorMessage(LPTSTR error, UINT max_error, UINT* help_context = nullptr) const override;
    /// The SCODE carried by an exception: COleException's m_sc, E_OUTOFMEMORY for a memory
    /// exception, E_UNEXPECTED otherwise.
    static SCODE Process(const CException* e);

    SCODE m_sc;
};

// The throw helpers: each allocates the exception with new and throws the pointer.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG os_error = -1, LPCTSTR file_name = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR file_name = nullptr);
[[noreturn]] void AfxThrowOleException(SCODE sc);

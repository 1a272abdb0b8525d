#pragma once
// Shared by the data-access classes: the session behind a connection (its ODBC connection, the
// recordsets open on it, the password to mask), the IUnknown/IDispatch side of every object, and
// the error objects raised from ODBC diagnostics.
#include "platform/ado/ado.h"
#include "platform/com/unknown_impl.h"

#include "odbc_internal.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::ado {

class Cursor;

/// One connection's state, shared by the connection and the recordsets opened on it.
struct Session {
    odbc::Connection odbc;
    std::vector<std::wstring> secrets;  // password values to mask in messages
    std::wstring source;                // the driver's name, for error objects
    bool in_transaction = false;
    std::set<Cursor*> cursors;          // open recordsets, closed before disconnecting

    /// Closes every open recordset, rolls back an open transaction and disconnects.
    void close();
};

/// Raises an error object on the thread and returns `hr`: description = the diagnostics, each
/// "[SQLSTATE] message" on its own line, with the session's secrets masked.
HRESULT fail(HRESULT hr, const std::wstring& source, const std::wstring& description);
HRESULT fail(HRESULT hr, const Session& session, const odbc::Diagnostics& diagnostics);
std::wstring describe(const odbc::Diagnostics& diagnostics, const std::vector<std::wstring>& secrets);
/// DB_E_NOTABLE when a diagnostic says that a table is missing, else DB_E_ERRORSINCOMMAND.
HRESULT statement_error(const odbc::Diagnostics& diagnostics);

/// Runs `sql` on an open session with `parameters` bound as text: a recordset, closed when the
/// statement returns no rows.
HRESULT execute(const std::shared_ptr<Session>& session, const std::wstring& sql, const std::vector<std::wstring>& parameters,
                VARIANT* affected, _Recordset** out);
/// The driver's tables as the adSchemaTables rowset.
HRESULT open_tables_schema(const std::shared_ptr<Session>& session, _Recordset** out);
/// The session of a _Connection made here, or null for another object.
std::shared_ptr<Session> session_of(IUnknown* connection);

/// IUnknown, an empty IDispatch and ISupportErrorInfo for an object serving interface `I`.
template <class I, class Self>
class AdoObject : public I, public ISupportErrorInfo, public platform::com::RefCount<Self> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == I::iid) *ppv = static_cast<I*>(this);
        else if (riid == IID_ISupportErrorInfo) *ppv = static_cast<ISupportErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        this->add_ref();
        return S_OK;
    }
    ULONG AddRef() override { return this->add_ref(); }
    ULONG Release() override { return this->release(); }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == I::iid ? S_OK : S_FALSE; }
};

/// Creation functions for the class table.
HRESULT create_connection(REFIID riid, void** ppv);
HRESULT create_command(REFIID riid, void** ppv);
HRESULT create_recordset(REFIID riid, void** ppv);

}  // namespace platform::ado

// The engine of the connection object: opening in its three forms, closing, stored names and the
// report of ADO errors.
#include "engine.h"

#include "tablink/report.h"

// The constructor registers the ADO classes first and then initializes COM for this thread. A
// failed CoInitialize is only shown as a message: the object is still built, with m_bOpen at 0 and
// no connection object.
CZAFImpADORXServer::CZAFImpADORXServer() {
    platform::ado::register_classes();
    if (FAILED(CoInitialize(nullptr))) tablink::show_message(L"初始化Com失败!");
}

CZAFImpADORXServer::~CZAFImpADORXServer() {
    // A failure to close is reported here: nothing may leave a destructor.
    if (m_pConnection && m_bOpen) {
        try {
            m_pConnection->Close();
        } catch (const _com_error& e) {
            ReportComError(e, true);
        }
    }
    // Both fields are reset whether or not Close threw. Assigning null releases the held
    // connection object, so it goes last, after any Close.
    m_bOpen = 0;
    m_pConnection = nullptr;
}

// With `show` false the error is dropped without a trace. This is how Open stays quiet when its
// caller asks for no report.
void CZAFImpADORXServer::ReportComError(const _com_error& error, bool show) {
    if (show) tablink::show_message(tablink::format_com_error(error));
}

// Close and CoUninitialize run only when a connection object is held. If Close throws,
// CoUninitialize is skipped and the error is shown. The reset below runs either way, so a fresh
// CreateConnection can follow.
void CZAFImpADORXServer::CloseConnection() {
    if (m_pConnection) {
        try {
            m_pConnection->Close();
            CoUninitialize();
        } catch (const _com_error& e) {
            ReportComError(e, true);
        }
    }
    m_bOpen = 0;
    m_pConnection = nullptr;
}

bool CZAFImpADORXServer::CreateConnection() {
    // The instance is built into a local, so a failed CreateInstance leaves the held pointer as it
    // was. On success the assignment releases any previous connection object.
    _ConnectionPtr connection;
    if (FAILED(connection.CreateInstance(CLSID_Connection, nullptr, CLSCTX_ALL))) return false;
    m_pConnection = connection;
    return true;
}

// This needs a connection object made by CreateConnection beforehand. User and password go in
// empty because they are carried by the connection string. When both `report` and `second_box` are
// true, a failure shows two messages: the formatted report and then the bare ErrorMessage text.
int CZAFImpADORXServer::Open(const CString& connection, int options, bool report, bool second_box) {
    try {
        m_pConnection->Open(connection.GetString(), L"", L"", options);
        // The string is stored only after Open succeeds, so GetConnection keeps the last string
        // that actually opened.
        m_strConnection = connection;
        m_bOpen = 1;
        return 1;
    } catch (const _com_error& e) {
        ReportComError(e, report);
        if (report && second_box) tablink::show_message(e.ErrorMessage());
        m_bOpen = 0;
        return 0;
    }
}

// Unlike the three-argument form, this one keeps the unopened connection object after a failure,
// so GetConnectionPtr still returns it.
int CZAFImpADORXServer::InitADOServer(const wchar_t* connection) {
    if (!connection) return 0;
    if (m_bOpen) CloseConnection();
    if (!CreateConnection()) return 0;
    return Open(connection, adConnectUnspecified, /*report=*/true, /*second_box=*/true);
}

int CZAFImpADORXServer::InitADOServer(const wchar_t* connection, bool report, int options) {
    if (!connection) return 0;
    if (m_bOpen) CloseConnection();
    if (!CreateConnection()) return 0;
    if (Open(connection, options, report, /*second_box=*/false)) return 1;
    // The unopened connection object is dropped, so GetConnectionPtr gives null after this
    // failure.
    m_pConnection = nullptr;
    return 0;
}

int CZAFImpADORXServer::InitADOServer(const wchar_t* dsn, const wchar_t* user, const wchar_t* password, int mode,
                                      int options) {
    if (!dsn || !user) return 0;
    // A null password is treated as empty, whereas a null DSN or user refuses the call.
    if (!password) password = L"";
    if (m_bOpen) CloseConnection();
    if (!CreateConnection()) return 0;
    // Each value is brace-quoted when it could end its attribute or start another, so a ';' in a
    // password stays part of it; plain values are written as they stand.
    CString connection;
    connection.Format(L"DSN=%s; UID=%s; PWD=%s", platform::ado::quote_connection_value(dsn).c_str(),
                      platform::ado::quote_connection_value(user).c_str(),
                      platform::ado::quote_connection_value(password).c_str());
    try {
        // The mode is set before Open because ADO accepts Mode only while the connection is
        // closed.
        m_pConnection->PutMode(static_cast<ConnectModeEnum>(mode));
    } catch (const _com_error& e) {  // caught here rather than ending the caller
        ReportComError(e, true);
        m_bOpen = 0;
        return 0;
    }
    return Open(connection, options, /*report=*/true, /*second_box=*/true);
}

// Returns the open flag, 1 or 0. `out` receives the last string that opened, which CloseConnection
// does not clear, so it can describe a connection that is already closed.
int CZAFImpADORXServer::GetConnection(CString& out) {
    out = m_strConnection;
    return m_bOpen;
}

void CZAFImpADORXServer::SetDatabase(const wchar_t* name) {
    // A null name is ignored and the previous name stays.
    if (name) m_strDatabase = name;
}
const wchar_t* CZAFImpADORXServer::GetDatabase() { return m_strDatabase.GetString(); }

void CZAFImpADORXServer::AppendAssocDatabase(const wchar_t* name, const wchar_t* database) {
    // SetAt replaces an entry with the same name, so the last association wins.
    if (name && database) m_mapAssocDatabase.SetAt(name, database);
}

int CZAFImpADORXServer::AssocDatabase(const wchar_t* name, CString& out) {
    if (!name) return 0;
    CString found;
    // When the name is not found, `out` is left untouched.
    if (!m_mapAssocDatabase.Lookup(name, found)) return 0;
    out = found;
    return 1;
}

void CZAFImpADORXServer::SetLoginID(const wchar_t* id) {
    if (id) m_strLoginID = id;
}
const wchar_t* CZAFImpADORXServer::GetLoginID() { return m_strLoginID.GetString(); }
void CZAFImpADORXServer::SetGroupID(const wchar_t* id) {
    if (id) m_strGroupID = id;
}
const wchar_t* CZAFImpADORXServer::GetGroupID() { return m_strGroupID.GetString(); }

int CZAFImpADORXServer::IsDatabaseOpen() { return m_bOpen; }

// The pointer is returned even while the connection is not open. It carries its own added
// reference, which the caller has to Release.
IDispatch* CZAFImpADORXServer::GetConnectionPtr() {
    if (!m_pConnection) return nullptr;
    IDispatch* d = m_pConnection.GetInterfacePtr();
    d->AddRef();
    return d;
}

#pragma once
// The engine behind the connection object: it holds the ADO connection and the stored names and
// does the work that CZAFADORXServer forwards to it.
#include "tablink/ado_server.h"

#include "platform/ado/ado.h"

class CZAFImpADORXServer {
public:
    CZAFImpADORXServer();
    virtual ~CZAFImpADORXServer();
    CZAFImpADORXServer(const CZAFImpADORXServer&) = delete;
    CZAFImpADORXServer& operator=(const CZAFImpADORXServer&) = delete;

    int InitADOServer(const wchar_t* dsn, const wchar_t* user, const wchar_t* password, int mode, int options);
    int InitADOServer(const wchar_t* connection, bool report, int options);
    int InitADOServer(const wchar_t* connection);
    int GetConnection(CString& out);
    void SetDatabase(const wchar_t* name);
    const wchar_t* GetDatabase();
    void AppendAssocDatabase(const wchar_t* name, const wchar_t* database);
    int AssocDatabase(const wchar_t* name, CString& out);
    void SetLoginID(const wchar_t* id);
    const wchar_t* GetLoginID();
    void SetGroupID(const wchar_t* id);
    const wchar_t* GetGroupID();
    int IsDatabaseOpen();
    IDispatch* GetConnectionPtr();

    /// Shows the report of `error` when `show` is true.
    void ReportComError(const _com_error& error, bool show);

private:
    /// Closes an open connection (a failure reported), then open = 0 and no connection.
    void CloseConnection();
    /// A new ADO connection replacing the held one; false when it cannot be made.
    bool CreateConnection();
    /// Opens with the held connection object; on failure reports as `report_twice` says.
    int Open(const CString& connection, int options, bool report, bool second_box);

    int m_bOpen = 0;
    _ConnectionPtr m_pConnection;
    CString m_strConnection;
    CString m_strLoginID;
    CString m_strGroupID;
    CString m_strDatabase;
    CMapStringToString m_mapAssocDatabase{10};
};

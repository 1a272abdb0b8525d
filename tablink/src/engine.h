#pragma once
// The engine behind the connection object: it holds the ADO connection and the stored names and
// does the work that CZAFADORXServer forwards to it.
#include "tablink/ado_server.h"

#include "platform/ado/ado.h"

#include "statements.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

    // Table definitions (table_definitions.cpp)
    int CreateOLEDBTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database);
    int CreateSQLSrvTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database);
    int IsSQLSrvTableExist(const wchar_t* table, const wchar_t* database);
    int GetSQLSrvTableStru(const wchar_t* table, CStringList& out, const wchar_t* database);
    int GetSQLSrvTableStru(const wchar_t* table, CZAFTableFieldArray& out, const wchar_t* database);
    int GetTableStructInfoEx(const wchar_t* table, CZAFTableFieldArray& out);
    int DeleteTable(CStringArray& tables);
    int DeleteTable(const wchar_t* table);
    int DeleteTableFields(const wchar_t* table, const wchar_t* column, const wchar_t* database);
    int DeleteTableFields(const wchar_t* table, CStringArray& columns, const wchar_t* database);
    int AppendTableFields(const wchar_t* table, CZAFTableField& field, const wchar_t* database);
    int AppendTableFields(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database);

    // Queries and table lists (queries.cpp)
    int GetSelData(const wchar_t* sql, _variant_t& out, LONG& rows, LONG& fields);
    int GetSelData(const wchar_t* sql, CMapStringToString& out);
    int GetSelData(const wchar_t* sql, CZAFValueTable& out, int first, int last, int headings);
    int GetSelData(const wchar_t* sql, CZAFValueTable& out, int headings);
    int GetSelData(const wchar_t* sql, CStringList& out, int first, int last, int lower);
    int GetSelData(const wchar_t* sql, CStringList& out, int lower);
    int GetSelData(const wchar_t* sql, CStringArray& out, int first, int last);
    int GetSelData(const wchar_t* sql, CStringArray& out);
    int GetSelData(const wchar_t* sql, CString& out);
    int IsSelEmpty(const wchar_t* sql);
    int GetSelDataEx(const wchar_t* sql, CMapStringToString& out);
    void GetSQLSrvTableNames(CStringArray& out, const wchar_t* database);
    void GetSQLSrvTableNames(CStringList& out, const wchar_t* database);
    void GetTableNameArray(CStringArray& out, const wchar_t* type);
    void GetOLDBTableNameList(CStringList& out, const wchar_t* type);
    int ExecuteSQL(const wchar_t* sql);

    /// Shows the report of `error` when `show` is true.
    void ReportComError(const _com_error& error, bool show);

private:
    using Range = std::optional<std::pair<int, int>>;  // first and last row
    /// Runs a statement through a Command (parameters bound); 1, or 0 reported.
    int Execute(const tablink::sql::Statement& statement);
    /// Runs a query; the recordset, or null when the statement gave no rows. Throws _com_error.
    _RecordsetPtr Run(const std::wstring& sql, const std::vector<std::wstring>& parameters);
    /// The rows of a query (the range, or all) as texts appended to `out`, fields row after row:
    /// the number of rows, -1 for no recordset or an error (reported). `names` receives the field
    /// names when given.
    int ReadRows(const std::wstring& sql, const std::vector<std::wstring>& parameters, Range range,
                 const std::function<void(CStringArray&)>& row, CStringArray* names = nullptr);
    /// The texts of a query as a list, lower-cased on request: the number of texts, or -1.
    int ReadList(const std::wstring& sql, const std::vector<std::wstring>& parameters, Range range, CStringList& out,
                 int lower);
    /// The dialect of the open connection and where its tables live.
    tablink::sql::Dialect Dialect();
    tablink::sql::Place PlaceOf(const wchar_t* database);
    /// Shows why a statement was not built; returns 0.
    int Refused(const Error& why);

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

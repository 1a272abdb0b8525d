#pragma once
// The connection object of tablink: one ADO connection, opened from an ODBC connection string or a
// data source name, with stored names, transactions and, in later steps, table definitions and
// queries. Its 47 virtual operations keep their slot order, since tabhost calls them through the
// virtual table. Failures are reported (a message box, or standard error in report mode, see
// report.h) and answered with the operation's failure value; no exception leaves an operation.
#include "platform/mfc/afx.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/map.h"

class CZAFImpADORXServer;
class CZAFValueTable;
class _variant_t;
struct IDispatch;

/// A column description for table definitions: name, SQL Server type name, size (for varchar and
/// nvarchar), whether it accepts NULL and whether it is the primary key.
class CZAFTableField {
public:
    CZAFTableField() = default;
    CZAFTableField(const CZAFTableField& other) = default;
    CZAFTableField& operator=(const CZAFTableField& other) = default;
    virtual ~CZAFTableField() = default;

    CString m_strName;
    CString m_strType;
    int m_nSize = 0;
    int m_bAllowNull = 1;
    int m_bPrimaryKey = 0;
};

using CZAFTableFieldArray = CArray<CZAFTableField, CZAFTableField>;

class CZAFADORXServer {
public:
    CZAFADORXServer();
    CZAFADORXServer(const CZAFADORXServer&) = delete;
    CZAFADORXServer& operator=(const CZAFADORXServer&) = delete;

    virtual ~CZAFADORXServer();
    /// Opens "DSN=..; UID=..; PWD=.." with the connection mode and options; a value holding ';',
    /// '{', '}', '=' or blanks at its ends is brace-quoted. 1, or 0 (null DSN or user: nothing done).
    virtual int InitADOServer(const wchar_t* dsn, const wchar_t* user, const wchar_t* password, int mode, int options);
    /// Opens `connection`; reports a failure only when `report` is true, and then drops the ADO
    /// connection object.
    virtual int InitADOServer(const wchar_t* connection, bool report, int options);
    /// Opens `connection`, reporting a failure (the report, then its meaning alone).
    virtual int InitADOServer(const wchar_t* connection);
    /// `out` = the connection string of the last successful opening; the open flag.
    virtual int GetConnection(CString& out);
    virtual void SetDatabase(const wchar_t* name);
    virtual const wchar_t* GetDatabase();
    virtual void AppendAssocDatabase(const wchar_t* name, const wchar_t* database);
    virtual int AssocDatabase(const wchar_t* name, CString& out);
    virtual void SetLoginID(const wchar_t* id);
    virtual const wchar_t* GetLoginID();
    virtual void SetGroupID(const wchar_t* id);
    virtual const wchar_t* GetGroupID();
    virtual int CreateOLEDBTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database);
    virtual int CreateSQLSrvTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database);
    virtual int IsSQLSrvTableExist(const wchar_t* table, const wchar_t* database);
    virtual int GetSQLSrvTableStru(const wchar_t* table, CStringList& out, const wchar_t* database);
    virtual int GetSQLSrvTableStru(const wchar_t* table, CZAFTableFieldArray& out, const wchar_t* database);
    virtual int GetTableStructInfoEx(const wchar_t* table, CZAFTableFieldArray& out);
    virtual int DeleteTable(CStringArray& tables);
    virtual int DeleteTable(const wchar_t* table);
    virtual int DeleteTableFields(const wchar_t* table, const wchar_t* column, const wchar_t* database);
    virtual int DeleteTableFields(const wchar_t* table, CStringArray& columns, const wchar_t* database);
    virtual int AppendTableFields(const wchar_t* table, CZAFTableField& field, const wchar_t* database);
    virtual int AppendTableFields(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database);
    virtual int GetSelData(const wchar_t* sql, _variant_t& out, LONG& rows, LONG& fields);
    virtual int GetSelData(const wchar_t* sql, CMapStringToString& out);
    virtual int GetSelData(const wchar_t* sql, CZAFValueTable& out, int first, int last, int headings);
    virtual int GetSelData(const wchar_t* sql, CZAFValueTable& out, int headings);
    virtual int GetSelData(const wchar_t* sql, CStringList& out, int first, int last, int lower);
    virtual int GetSelData(const wchar_t* sql, CStringList& out, int lower);
    virtual int GetSelData(const wchar_t* sql, CStringArray& out, int first, int last);
    virtual int GetSelData(const wchar_t* sql, CStringArray& out);
    virtual int GetSelData(const wchar_t* sql, CString& out);
    virtual int IsSelEmpty(const wchar_t* sql);
    virtual int GetSelDataEx(const wchar_t* sql, CMapStringToString& out);
    virtual void GetSQLSrvTableNames(CStringArray& out, const wchar_t* database);
    virtual void GetSQLSrvTableNames(CStringList& out, const wchar_t* database);
    virtual void GetTableNameArray(CStringArray& out, const wchar_t* type);
    virtual void GetOLDBTableNameList(CStringList& out, const wchar_t* type);
    virtual void GetOLDBTableNameArray(CStringArray& out, const wchar_t* type);
    virtual int ExecuteSQL(const wchar_t* sql);
    virtual int IsDatabaseOpen();
    /// The ADO connection with a reference for the caller, who releases it; null without one.
    virtual IDispatch* GetConnectionPtr();
    /// Transactions on the connection GetConnectionPtr gives; a failure is reported and the
    /// operation does nothing more.
    virtual void BeginTrans();
    virtual void RollbackTrans();
    virtual void CommitTrans();

private:
    CZAFImpADORXServer* m_pImp = nullptr;
};

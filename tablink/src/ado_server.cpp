// The connection object: forwards to its engine (0, null or nothing without one) and runs
// transactions on the connection GetConnectionPtr gives.
#include "tablink/ado_server.h"

#include "engine.h"
#include "tablink/report.h"

#include <new>

// The engine is allocated with the non-throwing new, so a failed allocation leaves m_pImp null
// instead of throwing. Every operation below then answers with its failure value (0, null, or
// nothing done) and reports nothing.
CZAFADORXServer::CZAFADORXServer() : m_pImp(new (std::nothrow) CZAFImpADORXServer) {}

// The object owns its engine alone, because copying is deleted. Only this destructor ever frees
// it.
CZAFADORXServer::~CZAFADORXServer() {
    delete m_pImp;
    m_pImp = nullptr;
}

// Each operation follows one pattern. It forwards its arguments unchanged to the engine's
// operation of the same form, or gives 0 when there is no engine. All opening, reporting and
// connection-string handling happen in the engine.
int CZAFADORXServer::InitADOServer(const wchar_t* dsn, const wchar_t* user, const wchar_t* password, int mode, int options) {
    return m_pImp ? m_pImp->InitADOServer(dsn, user, password, mode, options) : 0;
}
int CZAFADORXServer::InitADOServer(const wchar_t* connection, bool report, int options) {
    return m_pImp ? m_pImp->InitADOServer(connection, report, options) : 0;
}
// Without an engine this gives 0 before anything is tried, so no failure report appears even
// though this form normally reports.
int CZAFADORXServer::InitADOServer(const wchar_t* connection) { return m_pImp ? m_pImp->InitADOServer(connection) : 0; }
// Without an engine `out` is left as the caller passed it and the answer is 0, the closed state.
int CZAFADORXServer::GetConnection(CString& out) { return m_pImp ? m_pImp->GetConnection(out) : 0; }
void CZAFADORXServer::SetDatabase(const wchar_t* name) {
    if (m_pImp) m_pImp->SetDatabase(name);
}
// The string getters give null, not an empty string, when there is no engine. A caller that builds
// a CString from the result must check for null first.
const wchar_t* CZAFADORXServer::GetDatabase() { return m_pImp ? m_pImp->GetDatabase() : nullptr; }
void CZAFADORXServer::AppendAssocDatabase(const wchar_t* name, const wchar_t* database) {
    if (m_pImp) m_pImp->AppendAssocDatabase(name, database);
}
int CZAFADORXServer::AssocDatabase(const wchar_t* name, CString& out) { return m_pImp ? m_pImp->AssocDatabase(name, out) : 0; }
void CZAFADORXServer::SetLoginID(const wchar_t* id) {
    if (m_pImp) m_pImp->SetLoginID(id);
}
const wchar_t* CZAFADORXServer::GetLoginID() { return m_pImp ? m_pImp->GetLoginID() : nullptr; }
void CZAFADORXServer::SetGroupID(const wchar_t* id) {
    if (m_pImp) m_pImp->SetGroupID(id);
}
const wchar_t* CZAFADORXServer::GetGroupID() { return m_pImp ? m_pImp->GetGroupID() : nullptr; }
int CZAFADORXServer::IsDatabaseOpen() { return m_pImp ? m_pImp->IsDatabaseOpen() : 0; }
// A null result here, whether from a missing engine or a missing connection, is what on_connection
// turns into its reported E_POINTER error.
IDispatch* CZAFADORXServer::GetConnectionPtr() { return m_pImp ? m_pImp->GetConnectionPtr() : nullptr; }

// ---- Table definitions and queries --------------------------------------------------------------------

int CZAFADORXServer::CreateOLEDBTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database) {
    return m_pImp ? m_pImp->CreateOLEDBTable(table, fields, database) : 0;
}
int CZAFADORXServer::CreateSQLSrvTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database) {
    return m_pImp ? m_pImp->CreateSQLSrvTable(table, fields, database) : 0;
}
int CZAFADORXServer::IsSQLSrvTableExist(const wchar_t* table, const wchar_t* database) {
    return m_pImp ? m_pImp->IsSQLSrvTableExist(table, database) : 0;
}
int CZAFADORXServer::GetSQLSrvTableStru(const wchar_t* table, CStringList& out, const wchar_t* database) {
    return m_pImp ? m_pImp->GetSQLSrvTableStru(table, out, database) : 0;
}
int CZAFADORXServer::GetSQLSrvTableStru(const wchar_t* table, CZAFTableFieldArray& out, const wchar_t* database) {
    return m_pImp ? m_pImp->GetSQLSrvTableStru(table, out, database) : 0;
}
int CZAFADORXServer::GetTableStructInfoEx(const wchar_t* table, CZAFTableFieldArray& out) {
    return m_pImp ? m_pImp->GetTableStructInfoEx(table, out) : 0;
}
int CZAFADORXServer::DeleteTable(CStringArray& tables) { return m_pImp ? m_pImp->DeleteTable(tables) : 0; }
int CZAFADORXServer::DeleteTable(const wchar_t* table) { return m_pImp ? m_pImp->DeleteTable(table) : 0; }
int CZAFADORXServer::DeleteTableFields(const wchar_t* table, const wchar_t* column, const wchar_t* database) {
    return m_pImp ? m_pImp->DeleteTableFields(table, column, database) : 0;
}
int CZAFADORXServer::DeleteTableFields(const wchar_t* table, CStringArray& columns, const wchar_t* database) {
    return m_pImp ? m_pImp->DeleteTableFields(table, columns, database) : 0;
}
int CZAFADORXServer::AppendTableFields(const wchar_t* table, CZAFTableField& field, const wchar_t* database) {
    return m_pImp ? m_pImp->AppendTableFields(table, field, database) : 0;
}
int CZAFADORXServer::AppendTableFields(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database) {
    return m_pImp ? m_pImp->AppendTableFields(table, fields, database) : 0;
}
// Row and field counts are written only by the engine. Without one, `rows` and `fields` keep
// whatever the caller put in them.
int CZAFADORXServer::GetSelData(const wchar_t* sql, _variant_t& out, LONG& rows, LONG& fields) {
    return m_pImp ? m_pImp->GetSelData(sql, out, rows, fields) : 0;
}
int CZAFADORXServer::GetSelData(const wchar_t* sql, CMapStringToString& out) { return m_pImp ? m_pImp->GetSelData(sql, out) : 0; }
int CZAFADORXServer::GetSelData(const wchar_t* sql, CZAFValueTable& out, int first, int last, int headings) {
    return m_pImp ? m_pImp->GetSelData(sql, out, first, last, headings) : 0;
}
int CZAFADORXServer::GetSelData(const wchar_t* sql, CZAFValueTable& out, int headings) {
    return m_pImp ? m_pImp->GetSelData(sql, out, headings) : 0;
}
int CZAFADORXServer::GetSelData(const wchar_t* sql, CStringList& out, int first, int last, int lower) {
    return m_pImp ? m_pImp->GetSelData(sql, out, first, last, lower) : 0;
}
int CZAFADORXServer::GetSelData(const wchar_t* sql, CStringList& out, int lower) {
    return m_pImp ? m_pImp->GetSelData(sql, out, lower) : 0;
}
int CZAFADORXServer::GetSelData(const wchar_t* sql, CStringArray& out, int first, int last) {
    return m_pImp ? m_pImp->GetSelData(sql, out, first, last) : 0;
}
int CZAFADORXServer::GetSelData(const wchar_t* sql, CStringArray& out) { return m_pImp ? m_pImp->GetSelData(sql, out) : 0; }
int CZAFADORXServer::GetSelData(const wchar_t* sql, CString& out) { return m_pImp ? m_pImp->GetSelData(sql, out) : 0; }
int CZAFADORXServer::IsSelEmpty(const wchar_t* sql) { return m_pImp ? m_pImp->IsSelEmpty(sql) : 0; }
int CZAFADORXServer::GetSelDataEx(const wchar_t* sql, CMapStringToString& out) { return m_pImp ? m_pImp->GetSelDataEx(sql, out) : 0; }
void CZAFADORXServer::GetSQLSrvTableNames(CStringArray& out, const wchar_t* database) {
    if (m_pImp) m_pImp->GetSQLSrvTableNames(out, database);
}
void CZAFADORXServer::GetSQLSrvTableNames(CStringList& out, const wchar_t* database) {
    if (m_pImp) m_pImp->GetSQLSrvTableNames(out, database);
}
void CZAFADORXServer::GetTableNameArray(CStringArray& out, const wchar_t* type) {
    if (m_pImp) m_pImp->GetTableNameArray(out, type);
}
void CZAFADORXServer::GetOLDBTableNameList(CStringList& out, const wchar_t* type) {
    if (m_pImp) m_pImp->GetOLDBTableNameList(out, type);
}
void CZAFADORXServer::GetOLDBTableNameArray(CStringArray& out, const wchar_t* type) {
    if (m_pImp) m_pImp->GetTableNameArray(out, type);
}
int CZAFADORXServer::ExecuteSQL(const wchar_t* sql) { return m_pImp ? m_pImp->ExecuteSQL(sql) : 0; }

// ---- Transactions -------------------------------------------------------------------------------------

namespace {

/// Runs `step` on the connection's _Connection interface. A failure (no connection, or ADO refusing
/// the call) is reported and ends the operation here instead of in the caller.
template <class Step>
void on_connection(CZAFADORXServer& server, Step step) {
    try {
        // GetConnectionPtr hands over a reference that the receiver must release.
        IDispatch* dispatch = server.GetConnectionPtr();
        // With add_ref false, `held` adopts that reference rather than taking a second one. It
        // releases it when the scope ends, also when `step` throws, so the connection is never
        // left with an extra count.
        _com_ptr_t<IDispatch> held(dispatch, /*add_ref=*/false);
        // Building a _ConnectionPtr from the IDispatch queries for the _Connection interface and
        // keeps its own reference. When the dispatch is null, or the query finds no such
        // interface, the pointer stays null.
        _ConnectionPtr connection(held.GetInterfacePtr());
        // Raising E_POINTER sends the no-connection case down the same path as an ADO failure.
        // Both end in one report from the catch below.
        if (!connection) _com_issue_error(E_POINTER);
        // The ADO wrapper calls raise _com_error when the connection refuses them, for example a
        // commit or rollback with no open transaction. Anything after the failed call in `step` is
        // skipped.
        step(connection);
    } catch (const _com_error& e) {
        // The report goes out as a modal box or a line on standard error, whichever report mode is
        // set. The transaction operations return void, so the caller cannot tell that the step
        // failed.
        tablink::show_message(tablink::format_com_error(e));
    }
}

}  // namespace

void CZAFADORXServer::BeginTrans() {
    // The nesting level that ADO's BeginTrans returns is dropped inside the lambda. Callers only
    // learn of failure through the report.
    on_connection(*this, [](_ConnectionPtr& c) { c->BeginTrans(); });
}
void CZAFADORXServer::RollbackTrans() {
    on_connection(*this, [](_ConnectionPtr& c) { c->RollbackTrans(); });
}
void CZAFADORXServer::CommitTrans() {
    on_connection(*this, [](_ConnectionPtr& c) { c->CommitTrans(); });
}

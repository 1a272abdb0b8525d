// Table definitions of the engine: create, inspect, alter and drop tables from field descriptions,
// in the dialect of the connected database. A statement the database refuses is reported once and
// answered with 0.
#include "engine.h"

#include "tablink/report.h"
#include "tablink/value_table.h"


int CZAFImpADORXServer::CreateOLEDBTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database) {
    // A null table gives 0 without a report.
    if (!table) return 0;
    auto statement = tablink::sql::create_table(Dialect(), table, fields, PlaceOf(database));
    // A statement that cannot be built goes to Refused, and its value is returned. Otherwise the
    // result is whatever Execute returns.
    if (!statement) return Refused(statement.error());
    return Execute(*statement);
}

int CZAFImpADORXServer::CreateSQLSrvTable(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database) {
    // An existing table gives 0 without running CREATE. A null table also gives 0, through both
    // calls.
    if (IsSQLSrvTableExist(table, database)) return 0;
    return CreateOLEDBTable(table, fields, database);
}

int CZAFImpADORXServer::IsSQLSrvTableExist(const wchar_t* table, const wchar_t* database) {
    if (!table) return 0;
    auto statement = tablink::sql::table_exists(Dialect(), table, PlaceOf(database));
    if (!statement) return Refused(statement.error());
    CStringArray names;
    // The query selects one column, so each row adds one name. Exactly one match gives 1, and zero
    // or several give 0.
    ReadRows(statement->text, statement->parameters, std::nullopt, [&](CStringArray& row) { names.Append(row); });
    return names.GetSize() == 1 ? 1 : 0;
}

int CZAFImpADORXServer::GetSQLSrvTableStru(const wchar_t* table, CZAFTableFieldArray& out, const wchar_t* database) {
    // With a null table nothing is read, yet the result still depends on what out already holds.
    if (table) {
        auto dialect = Dialect();
        auto place = PlaceOf(database);
        auto columns = tablink::sql::table_columns(dialect, table, place);
        if (!columns) return Refused(columns.error());
        CZAFValueTable rows;
        ReadRows(columns->text, columns->parameters, std::nullopt, [&](CStringArray& row) { rows.AddValueRecord(row); });
        CMapStringToString types;  // SQL Server: xtype -> type name
        if (dialect == tablink::sql::Dialect::SqlServer) {
            auto names = tablink::sql::type_names(place);
            if (!names) return Refused(names.error());
            GetSelData(names->text.c_str(), types);
        }
        // Every column is read before any is handed out: a column whose length or type cannot be read
        // refuses the whole structure rather than leave a table with a column missing.
        CZAFTableFieldArray read;
        for (int i = 0; i < rows.GetTableLogicSize(); ++i) {
            CStringArray values;
            rows.GetValueRecord(i, values);
            // Rows without exactly three values are skipped, not refused.
            if (values.GetSize() != 3) continue;
            CZAFTableField field;
            field.m_strName = values[0];
            if (dialect == tablink::sql::Dialect::SqlServer) {
                CString type;  // a type missing from systypes stays empty
                // Lookup goes by the xtype text exactly as the column query returned it.
                types.Lookup(values[1], type);
                field.m_strType = type;
                // An empty length reads as 0. Any other unreadable length refuses the whole
                // structure.
                auto size = tablink::column_length(values[2].GetString());
                if (!size) return Refused(size.error());
                field.m_nSize = *size;
            } else {
                auto type = tablink::sql::part_type(dialect, values[1].GetString(), values[2].GetString());
                if (!type) return Refused(type.error());
                field.m_strType = type->type.c_str();
                field.m_nSize = type->size;
            }
            read.Add(field);
        }
        // Fields are appended after out's existing contents, which are never cleared.
        out.Append(read);
    }
    // The result is 1 whenever out holds any field, even one from before the call.
    return out.GetSize() > 0 ? 1 : 0;
}

int CZAFImpADORXServer::GetSQLSrvTableStru(const wchar_t* table, CStringList& out, const wchar_t* database) {
    if (!table) return 0;
    auto columns = tablink::sql::table_columns(Dialect(), table, PlaceOf(database));
    if (!columns) return Refused(columns.error());
    // Names are lowercased, and the result is 1 even when no rows come back.
    ReadRows(columns->text, columns->parameters, std::nullopt, [&](CStringArray& row) {
        if (row.GetSize() > 0) {
            CString name = row[0];
            name.MakeLower();
            out.AddTail(name);
        }
    });
    return 1;
}

int CZAFImpADORXServer::GetTableStructInfoEx(const wchar_t* table, CZAFTableFieldArray& out) {
    if (!table) return 0;
    _RecordsetPtr rs;
    try {
        HRESULT hr = rs.CreateInstance(L"ADODB.Recordset", nullptr, CLSCTX_ALL);
        if (FAILED(hr)) _com_issue_error(hr);
    } catch (const _com_error& e) {  // reported here rather than ending the caller
        ReportComError(e, true);
        return 0;
    }
    try {
        if (!m_pConnection) _com_issue_error(E_POINTER);
        // The table name is opened as adCmdTable, forward-only and read-only, on this object's
        // connection.
        rs->Open(table, _variant_t(static_cast<IDispatch*>(m_pConnection.GetInterfacePtr())), adOpenForwardOnly,
                 adLockReadOnly, adCmdTable);
    } catch (const _com_error& e) {
        ReportComError(e, true);
        // Unlike a failed CreateInstance, which gives 0, a failed open gives 1 and leaves out
        // unchanged.
        return 1;  // the unopened recordset has no field
    }
    try {
        FieldsPtr fields = rs->GetFields();
        for (LONG i = 0; i < fields->GetCount(); ++i) {
            FieldPtr f = fields->GetItem(_variant_t(i));
            CZAFTableField field;
            field.m_strName = f->GetName().str().c_str();
            CString type;
            // The type code becomes an ADO name, then a SQL type. adInteger gives int 4, adVarChar
            // with defined size 30 gives varchar 30, and an unmapped code gives varchar 50.
            field.m_nSize = tablink::sql::SqlTypeFromAdoName(tablink::sql::AdoTypeName(f->GetType()), f->GetDefinedSize(), type);
            field.m_strType = type;
            out.Add(field);
        }
        // Close runs only on success. A failure part way leaves the fields already added in out
        // and gives 0.
        rs->Close();
        return 1;
    } catch (const _com_error& e) {
        ReportComError(e, true);
        return 0;
    }
}

int CZAFImpADORXServer::DeleteTable(const wchar_t* table) {
    if (!table) return 0;
    auto statement = tablink::sql::drop_table(Dialect(), table);
    if (!statement) return Refused(statement.error());
    return Execute(*statement);
}

int CZAFImpADORXServer::DeleteTable(CStringArray& tables) {
    // Every table is tried even after a failure. The result is 0 if any drop failed, and 1 for an
    // empty array.
    int all = 1;
    for (INT_PTR i = 0; i < tables.GetSize(); ++i)
        if (!DeleteTable(tables[i].GetString())) all = 0;
    return all;
}

int CZAFImpADORXServer::DeleteTableFields(const wchar_t* table, const wchar_t* column, const wchar_t* database) {
    // The database is required here, so a null one gives 0 without a report.
    if (!table || !column || !database) return 0;
    auto statement = tablink::sql::drop_column(Dialect(), table, column, PlaceOf(database));
    if (!statement) return Refused(statement.error());
    return Execute(*statement);
}

int CZAFImpADORXServer::DeleteTableFields(const wchar_t* table, CStringArray& columns, const wchar_t* database) {
    if (!table) return 0;
    int all = 1;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i)
        if (!DeleteTableFields(table, columns[i].GetString(), database)) all = 0;
    return all;
}

int CZAFImpADORXServer::AppendTableFields(const wchar_t* table, CZAFTableField& field, const wchar_t* database) {
    if (!table || !database) return 0;
    auto statement = tablink::sql::add_column(Dialect(), table, field, PlaceOf(database));
    // Only this code is silent. Every other failure goes to Refused.
    if (!statement && statement.error().code == tablink::sql::kNotATypeName) return 0;  // runs nothing, quietly
    if (!statement) return Refused(statement.error());
    return Execute(*statement);
}

int CZAFImpADORXServer::AppendTableFields(const wchar_t* table, CZAFTableFieldArray& fields, const wchar_t* database) {
    if (!table) return 0;
    // Every field is tried. The result is 0 if any append failed, and 1 for an empty array.
    int all = 1;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        if (!AppendTableFields(table, fields[i], database)) all = 0;
    return all;
}

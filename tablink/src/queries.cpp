// Queries of the engine: the caller's SQL text run unchanged, its results copied as texts into MFC
// collections, value tables or a variant array; statements without result; table-name lists.
#include "engine.h"

#include "tablink/report.h"
#include "tablink/row_watch.h"
#include "tablink/value_table.h"

#include "platform/mfc/variant.h"
#include "platform/win/codepage.h"

#include <cwchar>

namespace {

// Shown when no connection object is held.
const wchar_t kNotConnected[] = L"数据库没有正常连接...";

/// The parameters as ADO's Execute takes them: an array of texts.
_variant_t parameter_array(const std::vector<std::wstring>& parameters) {
    // Lower bound 0, one element per parameter, each a text variant. SafeArrayPutElement copies
    // the variant, so the local `v` can be destroyed after each step.
    SAFEARRAYBOUND bound{static_cast<ULONG>(parameters.size()), 0};
    SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 1, &bound);
    if (!a) _com_issue_error(E_OUTOFMEMORY);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        _variant_t v(parameters[i].c_str());
        LONG at = static_cast<LONG>(i);
        SafeArrayPutElement(a, &at, &v);
    }
    _variant_t out;
    // Ownership of the array passes to `out`, which destroys it when cleared.
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = a;
    return out;
}

/// Raises the error of a value that has no text form, naming its field and type.
[[noreturn]] void raise_no_text(Field* field, const _variant_t& value) {
    CString ignored;
    // variant_to_text is called only for its HRESULT. If it reports success, the value still
    // failed VariantToText, so a type mismatch is raised instead.
    HRESULT hr = platform::mfc::variant_to_text(value, ignored);
    if (SUCCEEDED(hr)) hr = DISP_E_TYPEMISMATCH;
    std::wstring name;
    // A failure to read the field name leaves the name empty rather than replacing the error being
    // raised.
    try {
        name = field->GetName().str();
    } catch (const _com_error&) {
    }
    wchar_t type[16];
    // For example, VT_DISPATCH (9) is written as "0x0009".
    std::swprintf(type, std::size(type), L"0x%04x", static_cast<unsigned>(value.vt));
    platform::com::report_error(hr, L"tablink",
                                L"the value of field \"" + name + L"\" (variant type " + type + L") has no text form");
    IErrorInfo* info = nullptr;
    // Whatever error object the thread holds at this point travels in the thrown _com_error
    // together with `hr`.
    GetErrorInfo(0, &info);
    throw _com_error(hr, info);
}

/// The texts of every field of the current row, appended to `out`. A value without a text form
/// raises its error, to be reported as a failed query.
void append_texts(Fields* fields, LONG count, CStringArray& out) {
    for (LONG i = 0; i < count; ++i) {
        // Fields are read by index, from 0 to count-1, so the texts follow the column order of the
        // query.
        FieldPtr field = fields->GetItem(_variant_t(i));
        _variant_t value = field->GetValue();
        CString text;
        if (VariantToText(value, text) < 0) raise_no_text(field, value);
        out.Add(text);
    }
}

}  // namespace

// SqlServer is assumed when there is no open connection or when the DBMS name cannot be read.
tablink::sql::Dialect CZAFImpADORXServer::Dialect() {
    try {
        if (m_pConnection && m_bOpen) return tablink::sql::dialect_of(m_pConnection->GetDbmsName().str());
    } catch (const _com_error&) {
    }
    return tablink::sql::Dialect::SqlServer;
}

tablink::sql::Place CZAFImpADORXServer::PlaceOf(const wchar_t* database) {
    tablink::sql::Place place{database, {}};
    // The current database is looked up only for PostgreSQL and a non-null database. A failed
    // lookup shows its error and leaves current_database empty.
    if (database && Dialect() == tablink::sql::Dialect::Postgresql) {
        CString current;
        if (GetSelData(L"SELECT current_database()", current) == 1) place.current_database = current.GetString();
    }
    return place;
}

int CZAFImpADORXServer::Refused(const Error& why) {
    tablink::show_message(CString(platform::win::widen(why.message).c_str()));
    return 0;
}

// Without parameters the text is executed directly; with them it goes through a Command, each text
// binding to the next placeholder. A statement that gives no rows leaves a closed recordset, which
// is returned as null.
_RecordsetPtr CZAFImpADORXServer::Run(const std::wstring& sql, const std::vector<std::wstring>& parameters) {
    if (!m_pConnection) _com_issue_error(E_POINTER);
    _RecordsetPtr rs;
    if (parameters.empty()) {
        rs = m_pConnection->Execute(sql.c_str(), nullptr, adCmdText);
    } else {
        _CommandPtr command;
        HRESULT hr = command.CreateInstance(CLSID_Command);
        if (FAILED(hr)) _com_issue_error(hr);
        command->PutRefActiveConnection(m_pConnection);
        command->PutCommandText(sql.c_str());
        command->PutCommandType(adCmdText);
        _variant_t values = parameter_array(parameters);
        rs = command->Execute(nullptr, &values, adCmdText);
    }
    if (!rs || rs->GetState() == adStateClosed) return nullptr;
    return rs;
}

// The field names are collected even when there are no rows. Each row's texts go to `row`, and the
// return is the number of rows read. For example, range (2,4) skips two rows with Move and reads
// at most 4-2+1 = 3 rows, and (0,0) reads only the first row.
int CZAFImpADORXServer::ReadRows(const std::wstring& sql, const std::vector<std::wstring>& parameters, Range range,
                                 const std::function<void(CStringArray&)>& row, CStringArray* names) {
    try {
        _RecordsetPtr rs = Run(sql, parameters);
        if (!rs) return -1;
        FieldsPtr fields;
        LONG count = 0;
        try {
            fields = rs->GetFields();
            count = fields->GetCount();
        } catch (const _com_error&) {
            return -1;
        }
        if (names)
            for (LONG i = 0; i < count; ++i) {
                CString name;
                _bstr_t n = fields->GetItem(_variant_t(i))->GetName();
                BstrToText(n.GetBSTR(), name);
                names->Add(name);
            }
        // Move runs only when there are rows, since moving on an empty recordset would raise.
        if (range && !rs->GetEOF()) rs->Move(range->first);
        int read = 0;
        while (!rs->GetEOF()) {
            CStringArray texts;
            append_texts(fields, count, texts);
            // Rows already passed to `row` stay in the caller's output. A stopped query returns -1
            // without a message.
            if (!tablink::row_allowed(texts)) return -1;  // the thread's watch has stopped the query
            row(texts);
            ++read;
            // The loop breaks before MoveNext, so the cursor is not advanced past the last wanted
            // row.
            if (range && read >= range->second - range->first + 1) break;
            rs->MoveNext();
        }
        return read;
    } catch (const _com_error& e) {
        ReportComError(e, true);
        return -1;
    }
}

int CZAFImpADORXServer::ReadList(const std::wstring& sql, const std::vector<std::wstring>& parameters, Range range,
                                 CStringList& out, int lower) {
    CStringArray texts;
    // The count returned is of texts, not rows: for example, 3 rows of 2 fields gives 6.
    int rows = ReadRows(sql, parameters, range, [&](CStringArray& row) { texts.Append(row); });
    if (rows < 0) return -1;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        CString t = texts[i];
        if (lower) t.MakeLower();
        out.AddTail(t);
    }
    return static_cast<int>(texts.GetSize());
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CStringArray& out) {
    if (!sql) return 0;
    // The rows are appended field after field, so `out` is not cleared. A null query returns 0
    // here but -1 in the list forms.
    return ReadRows(sql, {}, std::nullopt, [&](CStringArray& row) { out.Append(row); });
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CStringArray& out, int first, int last) {
    if (!sql) return 0;
    return ReadRows(sql, {}, std::make_pair(first, last), [&](CStringArray& row) { out.Append(row); });
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CStringList& out, int lower) {
    if (!sql) return -1;
    return ReadList(sql, {}, std::nullopt, out, lower);
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CStringList& out, int first, int last, int lower) {
    if (!sql) return -1;
    return ReadList(sql, {}, std::make_pair(first, last), out, lower);
}

namespace {
int into_table(int rows, const CStringArray& names, int headings, CZAFValueTable& out) {
    // The headings are set only when the read succeeded, after the rows have been added.
    if (rows >= 0 && headings) out.SetLableRecord(names);
    return rows;
}
}  // namespace

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CZAFValueTable& out, int headings) {
    if (!sql) return 0;
    CStringArray names;
    int n = ReadRows(sql, {}, std::nullopt, [&](CStringArray& row) { out.AddValueRecord(row); }, &names);
    return into_table(n, names, headings, out);
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CZAFValueTable& out, int first, int last, int headings) {
    if (!sql) return 0;
    CStringArray names;
    int n = ReadRows(sql, {}, std::make_pair(first, last), [&](CStringArray& row) { out.AddValueRecord(row); }, &names);
    return into_table(n, names, headings, out);
}

// The first field of each row is the key and the second its value; further fields are ignored. A
// repeated key keeps the later row's value. A row with fewer than two texts makes the result -1.
int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CMapStringToString& out) {
    if (!sql) return -1;
    CStringArray names;
    bool two = true;
    int n = ReadRows(
        sql, {}, std::nullopt,
        [&](CStringArray& row) {
            if (row.GetSize() >= 2) out.SetAt(row[0], row[1]);
            else two = false;
        },
        &names);
    if (n >= 0 && names.GetSize() < 2) return -1;  // fewer than two fields: no message
    return two ? n : -1;
}

// Only the first row is read, and each field name is mapped to that row's value. The result is 0
// for no rows, and -1 for an error or fewer than two fields.
int CZAFImpADORXServer::GetSelDataEx(const wchar_t* sql, CMapStringToString& out) {
    if (!sql) return 0;
    CStringArray names, first;
    int n = ReadRows(sql, {}, std::make_pair(0, 0), [&](CStringArray& row) { first.Copy(row); }, &names);
    if (n < 0) return -1;
    if (names.GetSize() < 2) return -1;
    if (n == 0) return 0;
    for (INT_PTR i = 0; i < names.GetSize() && i < first.GetSize(); ++i) out.SetAt(names[i], first[i]);
    return 1;
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, CString& out) {
    if (!sql) return -1;
    CStringArray first;
    int n = ReadRows(sql, {}, std::make_pair(0, 0), [&](CStringArray& row) { first.Copy(row); });
    // The result is the first field of the first row. An empty result counts as a failure, without
    // a message.
    if (n != 1 || first.GetSize() < 1) return -1;
    out = first[0];
    return 1;
}

int CZAFImpADORXServer::GetSelData(const wchar_t* sql, _variant_t& out, LONG& rows, LONG& fields) {
    if (!sql) return -1;
    try {
        _RecordsetPtr rs;
        HRESULT hr = rs.CreateInstance(L"ADODB.Recordset", nullptr, CLSCTX_ALL);
        if (FAILED(hr)) _com_issue_error(hr);
        if (!m_pConnection) _com_issue_error(E_POINTER);
        rs->Open(sql, _variant_t(static_cast<IDispatch*>(m_pConnection.GetInterfacePtr())), adOpenForwardOnly,
                 adLockReadOnly, adCmdText);
        // An empty result returns 0 and leaves `out`, `rows` and `fields` unchanged.
        if (rs->GetEOF() || rs->GetBOF()) return 0;
        // GetRows gives a two-dimensional array indexed by field, then row. The second dimension
        // therefore counts rows and the first counts fields. For example, 3 rows of 2 fields gives
        // upper bounds 1 and 2, so fields is 2 and rows is 3.
        _variant_t all = rs->GetRows(adGetRowsRest);
        out = all;
        LONG upper = 0;
        SafeArrayGetUBound(all.parray, 2, &upper);
        rows = upper + 1;
        SafeArrayGetUBound(all.parray, 1, &upper);
        fields = upper + 1;
        rs->Close();
        return 1;
    } catch (const _com_error& e) {
        ReportComError(e, true);
        return -1;
    }
}

// A null query returns 0, but a failed query counts as empty (1) after its error is shown.
int CZAFImpADORXServer::IsSelEmpty(const wchar_t* sql) {
    if (!sql) return 0;
    try {
        _RecordsetPtr rs = Run(sql, {});
        return !rs || rs->GetEOF() ? 1 : 0;
    } catch (const _com_error& e) {  // reported here rather than ending the caller
        ReportComError(e, true);
        return 1;
    }
}

int CZAFImpADORXServer::Execute(const tablink::sql::Statement& statement) {
    _CommandPtr command;
    // The Command is created before the connection check. A failed creation is raised inside the
    // try, so it is reported like any other error.
    HRESULT hr = command.CreateInstance(L"ADODB.Command", nullptr, CLSCTX_ALL);
    if (!m_pConnection) {
        tablink::show_message(kNotConnected);
        return 0;
    }
    try {
        if (FAILED(hr)) _com_issue_error(hr);
        command->PutRefActiveConnection(m_pConnection);
        command->PutCommandText(statement.text.c_str());
        command->PutCommandType(adCmdText);
        if (statement.parameters.empty()) {
            command->Execute(nullptr, nullptr, adCmdUnknown);
        } else {
            _variant_t values = parameter_array(statement.parameters);
            command->Execute(nullptr, &values, adCmdUnknown);
        }
        return 1;
    } catch (const _com_error& e) {
        ReportComError(e, true);
        return 0;
    }
}

int CZAFImpADORXServer::ExecuteSQL(const wchar_t* sql) {
    if (!sql) return 0;
    // The text runs as it is, with no parameters bound.
    return Execute({sql, {}});
}

void CZAFImpADORXServer::GetSQLSrvTableNames(CStringArray& out, const wchar_t* database) {
    if (!database) return;
    // The statement comes from the dialect's builder. A refusal shows its reason, and query errors
    // are reported by ReadRows. The names are appended, so `out` is not cleared.
    auto statement = tablink::sql::user_tables(Dialect(), PlaceOf(database));
    if (!statement) {
        Refused(statement.error());
        return;
    }
    ReadRows(statement->text, statement->parameters, std::nullopt, [&](CStringArray& row) { out.Append(row); });
}

void CZAFImpADORXServer::GetSQLSrvTableNames(CStringList& out, const wchar_t* database) {
    if (!database) return;
    auto statement = tablink::sql::user_tables(Dialect(), PlaceOf(database));
    if (!statement) {
        Refused(statement.error());
        return;
    }
    // The list form lower-cases every name.
    ReadList(statement->text, statement->parameters, std::nullopt, out, /*lower=*/1);
}

namespace {
template <class Out, class Add>
void table_names(_ConnectionPtr& connection, const wchar_t* type, Out& out, Add add, CZAFImpADORXServer& engine) {
    // The schema rowset of all tables is walked. TABLE_TYPE is compared with `type`
    // case-insensitively, and TABLE is used when no type is given. Trailing spaces are trimmed
    // from the names that match, and any error is reported through the engine.
    if (!connection) {
        tablink::show_message(kNotConnected);
        return;
    }
    try {
        _RecordsetPtr rs = connection->OpenSchema(adSchemaTables);
        FieldsPtr fields = rs->GetFields();
        const wchar_t* wanted = type ? type : L"TABLE";
        while (!rs->GetEOF()) {
            CString name, kind;
            name.Format(L"%s", static_cast<const wchar_t*>(_bstr_t(fields->GetItem(L"TABLE_NAME")->GetValue())));
            kind.Format(L"%s", static_cast<const wchar_t*>(_bstr_t(fields->GetItem(L"TABLE_TYPE")->GetValue())));
            if (kind.CompareNoCase(wanted) == 0) {
                name.TrimRight();
                add(out, name);
            }
            rs->MoveNext();
        }
        rs->Close();
    } catch (const _com_error& e) {
        engine.ReportComError(e, true);
    }
}
}  // namespace

void CZAFImpADORXServer::GetTableNameArray(CStringArray& out, const wchar_t* type) {
    table_names(m_pConnection, type, out, [](CStringArray& o, const CString& n) { o.Add(n); }, *this);
}

void CZAFImpADORXServer::GetOLDBTableNameList(CStringList& out, const wchar_t* type) {
    table_names(m_pConnection, type, out, [](CStringList& o, const CString& n) { o.AddTail(n); }, *this);
}

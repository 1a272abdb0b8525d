// The throwing wrapper methods of the data-access interfaces: each calls its raw_ or get_/put_
// method and raises `_com_error` with the object's error object when that fails.
#include "platform/ado/ado.h"

namespace {
// Only a failing HRESULT throws, because FAILED tests just the severity bit, so success codes such
// as S_FALSE pass through silently. Handing the object and its interface id to _com_issue_errorex
// lets it pick up the error object the failed call left behind. The raised `_com_error` then
// carries that source and description rather than a bare code.
template <class I>
void check(I* self, HRESULT hr) {
    if (FAILED(hr)) _com_issue_errorex(hr, self, I::iid);
}
template <class I>
_bstr_t text(I* self, HRESULT (I::*get)(BSTR*)) {
    // The BSTR starts null so an unwritten result reads as empty. check throws before the wrap, so
    // on failure nothing is adopted; on success `_bstr_t(b, false)` takes over the callee's string
    // without copying and frees it once.
    BSTR b = nullptr;
    check(self, (self->*get)(&b));
    return _bstr_t(b, /*copy=*/false);
}
}  // namespace

// ---- Field, Fields -----------------------------------------------------------------------------------

_bstr_t Field::GetName() { return text(this, &Field::get_Name); }
DataTypeEnum Field::GetType() {
    DataTypeEnum t = adEmpty;
    check(this, get_Type(&t));
    return t;
}
LONG Field::GetDefinedSize() {
    LONG n = 0;
    check(this, get_DefinedSize(&n));
    return n;
}
_variant_t Field::GetValue() {
    // VariantInit makes the out parameter a valid VT_EMPTY before the callee writes it. The filled
    // VARIANT is attached without a copy, so the returned `_variant_t` owns what the getter
    // allocated and clears it when destroyed.
    VARIANT v;
    VariantInit(&v);
    check(this, get_Value(&v));
    return _variant_t(v, /*copy=*/false);
}
void Field::PutValue(const _variant_t& value) { check(this, put_Value(value)); }
LONG Field::GetActualSize() {
    LONG n = 0;
    check(this, get_ActualSize(&n));
    return n;
}
// Same ownership as GetValue: the chunk raw_GetChunk returns for `length` is adopted into the
// result rather than copied.
_variant_t Field::GetChunk(LONG length) {
    VARIANT v;
    VariantInit(&v);
    check(this, raw_GetChunk(length, &v));
    return _variant_t(v, /*copy=*/false);
}
void Field::AppendChunk(const _variant_t& data) { check(this, raw_AppendChunk(data)); }

LONG Fields::GetCount() {
    LONG n = 0;
    check(this, get_Count(&n));
    return n;
}
// The index variant may be an ordinal or a column name, as the tests use both. By COM convention
// get_Item hands back an already referenced pointer, so the smart pointer adopts it with add_ref
// false; adding a reference here would leave one that is never released.
FieldPtr Fields::GetItem(const _variant_t& index) {
    Field* f = nullptr;
    check(this, get_Item(index, &f));
    return FieldPtr(f, /*add_ref=*/false);
}

// ---- _Recordset -----------------------------------------------------------------------------------

void _Recordset::Open(const _variant_t& source, const _variant_t& connection, CursorTypeEnum cursor, LockTypeEnum lock,
                      LONG options) {
    check(this, raw_Open(source, connection, cursor, lock, options));
}
void _Recordset::Close() { check(this, raw_Close()); }
void _Recordset::AddNew(const _variant_t& fields, const _variant_t& values) { check(this, raw_AddNew(fields, values)); }
void _Recordset::Update(const _variant_t& fields, const _variant_t& values) { check(this, raw_Update(fields, values)); }
LONG _Recordset::GetState() {
    LONG s = 0;
    check(this, get_State(&s));
    return s;
}
VARIANT_BOOL _Recordset::GetEOF() {
    VARIANT_BOOL b = VARIANT_FALSE;
    check(this, get_EOF(&b));
    return b;
}
VARIANT_BOOL _Recordset::GetBOF() {
    VARIANT_BOOL b = VARIANT_FALSE;
    check(this, get_BOF(&b));
    return b;
}
void _Recordset::MoveNext() { check(this, raw_MoveNext()); }
void _Recordset::Move(LONG count, const _variant_t& start) { check(this, raw_Move(count, start)); }
// Adopts the returned Fields reference without adding one, as Fields::GetItem does.
FieldsPtr _Recordset::GetFields() {
    Fields* f = nullptr;
    check(this, get_Fields(&f));
    return FieldsPtr(f, /*add_ref=*/false);
}

_variant_t _Recordset::GetRows(LONG rows, const _variant_t& start, const _variant_t& fields) {
    VARIANT v;
    VariantInit(&v);
    check(this, raw_GetRows(rows, start, fields, &v));
    return _variant_t(v, /*copy=*/false);
}

// ---- _Connection ----------------------------------------------------------------------------------

_bstr_t _Connection::GetConnectionString() { return text(this, &_Connection::get_ConnectionString); }
ConnectModeEnum _Connection::GetMode() {
    ConnectModeEnum m = adModeUnknown;
    check(this, get_Mode(&m));
    return m;
}
void _Connection::PutMode(ConnectModeEnum mode) { check(this, put_Mode(mode)); }
LONG _Connection::GetState() {
    LONG s = 0;
    check(this, get_State(&s));
    return s;
}
_bstr_t _Connection::GetDbmsName() { return text(this, &_Connection::get_DbmsName); }
void _Connection::Open(const _bstr_t& connection, const _bstr_t& user, const _bstr_t& password, LONG options) {
    check(this, raw_Open(connection, user, password, options));
}
void _Connection::Close() { check(this, raw_Close()); }
// `affected` may be null when the caller does not want the count. The recordset comes back
// referenced and is adopted; for a statement without rows the tests get a closed recordset here,
// not a null pointer.
_RecordsetPtr _Connection::Execute(const _bstr_t& sql, VARIANT* affected, LONG options) {
    _Recordset* rs = nullptr;
    check(this, raw_Execute(sql, affected, options, &rs));
    return _RecordsetPtr(rs, /*add_ref=*/false);
}
// Returns the transaction level the provider reports for the new transaction.
LONG _Connection::BeginTrans() {
    LONG level = 0;
    check(this, raw_BeginTrans(&level));
    return level;
}
void _Connection::CommitTrans() { check(this, raw_CommitTrans()); }
void _Connection::RollbackTrans() { check(this, raw_RollbackTrans()); }
_RecordsetPtr _Connection::OpenSchema(SchemaEnum schema, const _variant_t& restrictions, const _variant_t& schema_id) {
    _Recordset* rs = nullptr;
    check(this, raw_OpenSchema(schema, restrictions, schema_id, &rs));
    return _RecordsetPtr(rs, /*add_ref=*/false);
}

// ---- _Command -------------------------------------------------------------------------------------

void _Command::PutRefActiveConnection(IDispatch* connection) { check(this, putref_ActiveConnection(connection)); }
void _Command::PutCommandText(const _bstr_t& sql) { check(this, put_CommandText(sql)); }
void _Command::PutCommandType(CommandTypeEnum type) { check(this, put_CommandType(type)); }
_RecordsetPtr _Command::Execute(VARIANT* affected, VARIANT* parameters, LONG options) {
    _Recordset* rs = nullptr;
    check(this, raw_Execute(affected, parameters, options, &rs));
    return _RecordsetPtr(rs, /*add_ref=*/false);
}

// The forward-only, read-only recordset: a cursor over one ODBC statement, reading each row whole
// when it moves there, and the Fields and Field objects that show the current row.
#include "ado_internal.h"

#include "platform/mfc/date_time.h"

#include <cwctype>
#include <optional>

namespace platform::ado {

namespace {
// The message shared by Cursor and the field accessors whenever an operation needs a current row
// and the cursor stands at EOF.
const wchar_t kNoCurrentRecord[] =
    L"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";
}  // namespace

/// The rows of one statement: its columns, the current row and where the cursor stands.
class Cursor {
public:
    // Takes over the statement and its column descriptions; the first row is not fetched here, so
    // a caller must call advance() once before row() holds anything.
    Cursor(std::shared_ptr<Session> session, std::unique_ptr<odbc::Statement> statement,
           std::vector<odbc::Column> columns)
        : session_(std::move(session)), statement_(std::move(statement)), columns_(std::move(columns)) {
        // Registers the cursor with its session so that Session::close can close every statement
        // still open on the connection; close() removes it again.
        session_->cursors.insert(this);
    }
    ~Cursor() { close(); }

    /// Moves to the next row; a driver error is raised and returned.
    HRESULT advance() {
        // A cursor whose statement has been released, by close() or Session::close, refuses to
        // move.
        if (!statement_) return fail(adErrObjectClosed, L"ADODB.Recordset", L"Operation is not allowed when the object is closed.");
        // Moving from EOF is refused rather than being a no-op; raw_Move relies on this to refuse
        // a move that starts at EOF.
        if (eof_) return fail(adErrNoCurrentRecord, L"ADODB.Recordset",
                              kNoCurrentRecord);
        odbc::Diagnostics d;
        // Each call fetches one row and reads all of its columns at once, so row() always holds
        // the whole current row or nothing.
        switch (statement_->fetch(d)) {
        case odbc::Statement::Fetch::End:
            eof_ = true;
            // Clearing the row at EOF means field accessors see an empty row and report no current
            // record.
            row_.clear();
            return S_OK;
        case odbc::Statement::Fetch::Row:
            // A failed read leaves row_ as read_row left it, and the error carries the driver's
            // diagnostics through the session.
            if (!statement_->read_row(columns_, row_, d)) return fail(E_FAIL, *session_, d);
            return S_OK;
        default: return fail(E_FAIL, *session_, d);
        }
    }
    // Closing twice is harmless: the statement test skips the second release and the second
    // unregistering.
    void close() {
        if (statement_) {
            statement_->close();
            statement_.reset();
            // Unregisters only while the statement still exists, so the set never keeps a pointer
            // to a closed or destroyed cursor.
            session_->cursors.erase(this);
        }
        row_.clear();
    }

    // Open means the statement is still held; eof() alone does not make a cursor closed.
    bool open() const { return statement_ != nullptr; }
    /// The table a recordset that adds rows was opened on (empty for a read-only one).
    std::wstring table;
    /// The row started by AddNew: a value and whether it was given, per column.
    std::optional<std::vector<std::pair<odbc::Value, bool>>> added;
    // A shared pointer, so a recordset that outlives its connection object still reaches the
    // session, for example for dbms_name when inserting.
    std::shared_ptr<Session> session() const { return session_; }
    bool eof() const { return eof_; }
    // Set by open_cursor from eof() right after the first advance, and read as BOF, since a
    // forward-only cursor is never before its first row otherwise.
    bool empty = false;  // EOF at opening: BOF is true as well
    const std::vector<odbc::Column>& columns() const { return columns_; }
    const std::vector<odbc::Value>& row() const { return row_; }

private:
    std::shared_ptr<Session> session_;
    std::unique_ptr<odbc::Statement> statement_;
    std::vector<odbc::Column> columns_;
    // Indexed like columns_ once a row has been read; empty before the first fetch and at EOF.
    std::vector<odbc::Value> row_;
    bool eof_ = false;
};

// Closes the cursors first, then rolls back any open transaction, then disconnects, so no
// statement handle is left on a connection that is gone.
void Session::close() {
    // Iterates over a copy because each Cursor::close erases itself from `cursors`, which would
    // invalidate an iterator over the set itself.
    for (Cursor* c : std::set<Cursor*>(cursors)) c->close();
    if (in_transaction && odbc.connected()) {
        odbc::Diagnostics ignored;
        // An unfinished transaction is rolled back, not committed; its diagnostics are dropped
        // because the connection is closing anyway.
        odbc.end_transaction(/*commit=*/false, ignored);
    }
    in_transaction = false;
    odbc.disconnect();
}

namespace {

// The message for every operation on a closed recordset or field.
const wchar_t kClosed[] = L"Operation is not allowed when the object is closed.";

// Builds a VARIANT that owns its data (a new BSTR or SAFEARRAY), so the caller frees it with
// VariantClear; on failure it stays VT_EMPTY from VariantInit.
HRESULT to_variant(const odbc::Value& v, VARIANT* out) {
    VariantInit(out);
    using Kind = odbc::Value::Kind;
    switch (v.kind) {
    case Kind::Null: out->vt = VT_NULL; return S_OK;
    // Integer width picks the VARIANT type: 2 gives VT_I2, 8 gives VT_I8, and any other width, 4
    // included, gives VT_I4. Values set through from_variant have width 8 and so come back as
    // VT_I8.
    case Kind::Integer:
        if (v.width == 2) out->vt = VT_I2, out->iVal = static_cast<SHORT>(v.integer);
        else if (v.width == 8) out->vt = VT_I8, out->llVal = v.integer;
        else out->vt = VT_I4, out->lVal = static_cast<LONG>(v.integer);
        return S_OK;
    case Kind::Real: out->vt = VT_R8, out->dblVal = v.real; return S_OK;
    case Kind::Single: out->vt = VT_R4, out->fltVal = static_cast<FLOAT>(v.real); return S_OK;
    // Any nonzero integer is true, as VARIANT_TRUE (-1), not as 1.
    case Kind::Boolean: out->vt = VT_BOOL, out->boolVal = v.integer ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case Kind::Text:
        // The length is passed explicitly so text with embedded NULs is copied whole; vt is set
        // only after allocation succeeds, so a failure leaves an empty VARIANT.
        out->bstrVal = SysAllocStringLen(v.text.data(), static_cast<UINT>(v.text.size()));
        if (!out->bstrVal) return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        return S_OK;
    case Kind::Binary: {
        // A one-dimensional byte array with lower bound 0; an empty value gives a zero-length
        // array, not NULL.
        SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(v.bytes.size()));
        if (!a) return E_OUTOFMEMORY;
        if (!v.bytes.empty()) std::memcpy(a->pvData, v.bytes.data(), v.bytes.size());
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = a;
        return S_OK;
    }
    case Kind::Timestamp: {
        // Fields are passed straight to COleDateTime, whose value is stored as an OLE DATE.
        COleDateTime t(v.year, v.month, v.day, v.hour, v.minute, v.second);
        out->vt = VT_DATE;
        out->date = t;
        return S_OK;
    }
    }
    return E_FAIL;
}

// One column of a cursor, fixed by index; it holds the cursor by shared pointer, so it stays
// usable after the Fields collection or recordset that handed it out is released.
class FieldImpl final : public AdoObject<Field, FieldImpl> {
public:
    FieldImpl(std::shared_ptr<Cursor> cursor, std::size_t index) : cursor_(std::move(cursor)), index_(index) {}
    HRESULT get_Name(BSTR* name) override {
        if (!name) return E_POINTER;
        const auto& n = cursor_->columns()[index_].name;
        *name = SysAllocStringLen(n.data(), static_cast<UINT>(n.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_Type(DataTypeEnum* type) override {
        if (!type) return E_POINTER;
        *type = static_cast<DataTypeEnum>(cursor_->columns()[index_].ado_type);
        return S_OK;
    }
    HRESULT get_DefinedSize(LONG* size) override {
        if (!size) return E_POINTER;
        *size = cursor_->columns()[index_].defined_size;
        return S_OK;
    }
    // While a row started by AddNew is pending, Value reads that row's value for this column
    // instead of the fetched row; a column never set reads as NULL.
    HRESULT get_Value(VARIANT* value) override {
        if (!value) return E_POINTER;
        if (!cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Field", kClosed);
        if (cursor_->added) return to_variant((*cursor_->added)[index_].first, value);
        // The size test also covers a cursor that has not read a row yet, whose row() is empty.
        if (cursor_->eof() || index_ >= cursor_->row().size())
            return fail(adErrNoCurrentRecord, L"ADODB.Field",
                        kNoCurrentRecord);
        return to_variant(cursor_->row()[index_], value);
    }
    // Only a row started by AddNew accepts values; the value replaces whatever the column held
    // before.
    HRESULT put_Value(VARIANT value) override {
        odbc::Value* v = nullptr;
        if (HRESULT hr = added_value(v); FAILED(hr)) return hr;
        return from_variant(value, *v, /*append=*/false);
    }
    // Text length is counted in wide characters, binary length in bytes, and every other kind
    // reports 0; the result is clamped to the largest LONG.
    HRESULT get_ActualSize(LONG* size) override {
        if (!size) return E_POINTER;
        const odbc::Value* v = nullptr;
        if (HRESULT hr = current(v); FAILED(hr)) return hr;
        std::size_t n = v->kind == odbc::Value::Kind::Binary ? v->bytes.size()
                        : v->kind == odbc::Value::Kind::Text ? v->text.size()
                                                             : 0;
        *size = static_cast<LONG>(std::min<std::size_t>(n, 0x7FFFFFFF));
        return S_OK;
    }
    // Each call copies the first min(length, size) bytes of a binary value; for example length 10
    // on a 4-byte value gives a 4-byte array. A non-binary value is returned whole, whatever the
    // length.
    HRESULT raw_GetChunk(LONG length, VARIANT* chunk) override {
        if (!chunk) return E_POINTER;
        VariantInit(chunk);
        const odbc::Value* v = nullptr;
        if (HRESULT hr = current(v); FAILED(hr)) return hr;
        if (length < 0)
            return fail(adErrInvalidArgument, L"ADODB.Field",
                        L"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
        // The length check comes first, so even a non-binary value is refused for a negative
        // length.
        if (v->kind != odbc::Value::Kind::Binary) return to_variant(*v, chunk);
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), v->bytes.size());
        SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
        if (!a) return E_OUTOFMEMORY;
        if (n) std::memcpy(a->pvData, v->bytes.data(), n);
        chunk->vt = VT_ARRAY | VT_UI1;
        chunk->parray = a;
        return S_OK;
    }
    // Appends to the pending row's value for this column: bytes join bytes and text joins text,
    // while a value of another kind is replaced (see from_variant).
    HRESULT raw_AppendChunk(VARIANT data) override {
        odbc::Value* v = nullptr;
        if (HRESULT hr = added_value(v); FAILED(hr)) return hr;
        return from_variant(data, *v, /*append=*/true);
    }

private:
    /// The value of the current row or of the row being added.
    HRESULT current(const odbc::Value*& v) {
        // Shared by ActualSize and GetChunk, with the same order of checks as get_Value: closed
        // first, then the pending added row, then the current row.
        if (!cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Field", kClosed);
        if (cursor_->added) {
            v = &(*cursor_->added)[index_].first;
            return S_OK;
        }
        if (cursor_->eof() || index_ >= cursor_->row().size())
            return fail(adErrNoCurrentRecord, L"ADODB.Field", kNoCurrentRecord);
        v = &cursor_->row()[index_];
        return S_OK;
    }
    /// The value of the row being added, marked as given.
    HRESULT added_value(odbc::Value*& v) {
        // Both checks come before the column is marked as given, so a refused call leaves the
        // pending row unchanged.
        if (!cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Field", kClosed);
        if (!cursor_->added)
            return fail(adErrFeatureNotAvailable, L"ADODB.Field",
                        L"Values can be set only on a row started with AddNew on a recordset that adds rows.");
        auto& slot = (*cursor_->added)[index_];
        // Marking happens before conversion, so a value whose conversion fails stays given, reset
        // to NULL by from_variant, and Update inserts it as NULL.
        slot.second = true;
        v = &slot.first;
        return S_OK;
    }
    /// Puts `in` into `v`, or appends it to the bytes or text already there.
    static HRESULT from_variant(const VARIANT& given, odbc::Value& v, bool append) {
        // A value passed by reference to a VARIANT is followed one level, as scripting callers
        // pass it; the unwrapped VARIANT is what gets converted.
        const VARIANT* in = &given;
        if (in->vt == (VT_BYREF | VT_VARIANT) && in->pvarVal) in = in->pvarVal;
        using Kind = odbc::Value::Kind;
        // A byte array becomes Binary whatever the append flag, so PutValue with bytes stores them
        // and AppendChunk with bytes extends them.
        if (in->vt == (VT_ARRAY | VT_UI1)) {
            if (!in->parray || SafeArrayGetDim(in->parray) != 1)
                return fail(adErrInvalidArgument, L"ADODB.Field", L"A chunk is a one-dimensional array of bytes.");
            // If the bound calls fail, lo = 0 and hi = -1 give a count of 0, so nothing is copied.
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(in->parray, 1, &lo);
            SafeArrayGetUBound(in->parray, 1, &hi);
            // Appending extends an existing Binary value only; for any other kind, or without
            // append, the value starts over as empty bytes.
            if (!append || v.kind != Kind::Binary) v = odbc::Value{}, v.kind = Kind::Binary;
            auto* bytes = static_cast<const unsigned char*>(in->parray->pvData);
            // The element count is hi - lo + 1; for example bounds 1 to 4 append 4 bytes starting
            // at pvData.
            v.bytes.insert(v.bytes.end(), bytes, bytes + (hi - lo + 1));
            return S_OK;
        }
        // Only AppendChunk concatenates text; PutValue with a string goes to the default case
        // below and replaces the value.
        if (append && in->vt == VT_BSTR) {
            if (v.kind != Kind::Text) v = odbc::Value{}, v.kind = Kind::Text;
            // SysStringLen of a null BSTR is 0, so a null string appends nothing.
            v.text.append(in->bstrVal ? in->bstrVal : L"", SysStringLen(in->bstrVal));
            return S_OK;
        }
        // Every remaining case replaces the value outright; VT_EMPTY and VT_NULL leave it as this
        // fresh NULL.
        v = odbc::Value{};
        switch (in->vt) {
        case VT_EMPTY:
        case VT_NULL: return S_OK;
        // Signed and unsigned integers all widen to a 64-bit integer through VT_I8, so width 8 is
        // recorded whatever the source type.
        case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT: {
            _variant_t n;
            if (FAILED(VariantChangeType(&n, in, 0, VT_I8))) break;
            v.kind = Kind::Integer, v.integer = n.llVal, v.width = 8;
            return S_OK;
        }
        case VT_BOOL: v.kind = Kind::Boolean, v.integer = in->boolVal != VARIANT_FALSE; return S_OK;
        // Currency and decimal go to double like the floating types, which can lose digits beyond
        // double precision.
        case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: {
            _variant_t d;
            if (FAILED(VariantChangeType(&d, in, 0, VT_R8))) break;
            v.kind = Kind::Real, v.real = d.dblVal;
            return S_OK;
        }
        // Anything else, dates included, is stored as the text VariantChangeType produces for it.
        default: {
            _variant_t t;
            if (FAILED(VariantChangeType(&t, in, 0, VT_BSTR))) break;
            v.kind = Kind::Text, v.text.assign(t.bstrVal ? t.bstrVal : L"", SysStringLen(t.bstrVal));
            return S_OK;
        }
        }
        // Reached only through a failed conversion's break; the value has already been reset to
        // NULL.
        return fail(adErrInvalidArgument, L"ADODB.Field", L"The value cannot be given to the field.");
    }

    std::shared_ptr<Cursor> cursor_;
    std::size_t index_;
};

// The Fields collection of one cursor; each Item call creates a new FieldImpl sharing the cursor,
// so fields read whatever row the cursor currently holds.
class FieldsImpl final : public AdoObject<Fields, FieldsImpl> {
public:
    explicit FieldsImpl(std::shared_ptr<Cursor> cursor) : cursor_(std::move(cursor)) {}
    HRESULT get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(cursor_->columns().size());
        return S_OK;
    }
    // A string selects the first column whose name matches regardless of case; anything else is
    // converted to a zero-based ordinal.
    HRESULT get_Item(VARIANT index, Field** field) override {
        if (!field) return E_POINTER;
        *field = nullptr;
        const VARIANT* v = &index;
        if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
        const auto& columns = cursor_->columns();
        // columns.size() serves as "not found", which also stops the name loop at the first match.
        std::size_t at = columns.size();
        if (v->vt == VT_BSTR) {
            std::wstring name(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal));
            for (std::size_t i = 0; i < columns.size() && at == columns.size(); ++i)
                if (same_name(columns[i].name, name)) at = i;
        } else {
            _variant_t number;
            // A negative or too large ordinal, or a value that cannot become an I4, leaves the
            // sentinel and so reports item not found.
            if (SUCCEEDED(VariantChangeType(&number, v, 0, VT_I4)) && number.lVal >= 0 &&
                static_cast<std::size_t>(number.lVal) < columns.size())
                at = static_cast<std::size_t>(number.lVal);
        }
        if (at == columns.size())
            return fail(adErrItemNotFound, L"ADODB.Fields",
                        L"Item cannot be found in the collection corresponding to the requested name or ordinal.");
        *field = new FieldImpl(cursor_, at);
        return S_OK;
    }

private:
    // Compares by towupper, character by character: "Name" and "NAME" match, while names of
    // different lengths never do.
    static bool same_name(const std::wstring& a, const std::wstring& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::towupper(a[i]) != std::towupper(b[i])) return false;
        return true;
    }
    std::shared_ptr<Cursor> cursor_;
};

// The recordset itself: a handle on one shared Cursor, or on none while closed. Opening, moving
// and reading all go through that cursor, and adding rows needs the table name the cursor keeps.
class RecordsetImpl final : public AdoObject<_Recordset, RecordsetImpl> {
public:
    /// Takes the result of a statement (null: a closed recordset).
    void attach(std::shared_ptr<Cursor> cursor) { cursor_ = std::move(cursor); }

    // The cursor type is ignored because every recordset here is forward-only; only an adCmdTable
    // option and a lock other than read-only change what is opened.
    HRESULT raw_Open(VARIANT source, VARIANT connection, CursorTypeEnum, LockTypeEnum lock, LONG options) override {
        if (cursor_ && cursor_->open()) return fail(adErrObjectOpen, L"ADODB.Recordset", L"Operation is not allowed when the object is open.");
        const VARIANT* s = &source;
        if (s->vt == (VT_BYREF | VT_VARIANT) && s->pvarVal) s = s->pvarVal;
        // The source must be a non-empty string, taken as SQL unless the options ask for a table.
        if (s->vt != VT_BSTR || SysStringLen(s->bstrVal) == 0)
            return fail(adErrInvalidArgument, L"ADODB.Recordset",
                        L"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
        const VARIANT* c = &connection;
        if (c->vt == (VT_BYREF | VT_VARIANT) && c->pvarVal) c = c->pvarVal;
        std::shared_ptr<Session> session;
        _ConnectionPtr own;
        // A connection object is resolved to its session; a string opens a new connection of its
        // own first, and any other type leaves no session and fails below.
        if (c->vt == VT_DISPATCH || c->vt == VT_UNKNOWN) {
            session = session_of(reinterpret_cast<IUnknown*>(c->punkVal));
        } else if (c->vt == VT_BSTR) {
            HRESULT hr = own.CreateInstance(CLSID_Connection);
            if (FAILED(hr)) return hr;
            hr = own->raw_Open(c->bstrVal, nullptr, nullptr, adConnectUnspecified);
            if (FAILED(hr)) return hr;
            session = session_of(own.GetInterfacePtr());
        }
        // Also catches a connection object that exists but is closed.
        if (!session || !session->odbc.connected())
            return fail(adErrInvalidConnection, L"ADODB.Recordset",
                        L"The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
        std::wstring sql(s->bstrVal, SysStringLen(s->bstrVal));
        std::wstring table;
        // adOptionUnspecified has every bit set, so without this test it would also match
        // adCmdTable.
        if (options != adOptionUnspecified && (options & adCmdTable)) {
            // The table name is quoted for the connected DBMS and kept quoted, since Update puts
            // it straight after INSERT INTO.
            table = quote_identifier(session->odbc.dbms_name(), sql);
            sql = L"SELECT * FROM " + table;
            // A recordset that adds rows reads the table's fields only.
            if (lock != adLockReadOnly && lock != adLockUnspecified) sql += L" WHERE 1 = 0";
            else table.clear();
        }
        // Runs the SQL through the shared execute path and then takes that recordset's cursor,
        // which is where this recordset's rows come from.
        _RecordsetPtr result;
        HRESULT hr = execute(session, sql, {}, nullptr, &result);
        if (FAILED(hr)) return hr;
        cursor_ = static_cast<RecordsetImpl*>(result.GetInterfacePtr())->cursor_;
        // The table is set after execution; an empty name keeps the recordset from adding rows.
        if (cursor_) cursor_->table = table;
        return S_OK;
    }
    HRESULT raw_Close() override {
        // Closing an already closed or never opened recordset is an error, not a no-op.
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        cursor_->close();
        return S_OK;
    }
    HRESULT get_State(LONG* state) override {
        if (!state) return E_POINTER;
        *state = cursor_ && cursor_->open() ? adStateOpen : adStateClosed;
        return S_OK;
    }
    HRESULT get_EOF(VARIANT_BOOL* eof) override {
        if (!eof) return E_POINTER;
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        *eof = cursor_->eof() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // BOF is true only when the result had no rows at all, since a forward-only cursor cannot move
    // back before its first row.
    HRESULT get_BOF(VARIANT_BOOL* bof) override {
        if (!bof) return E_POINTER;
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        *bof = cursor_->empty ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Unlike the other members, only a missing cursor is tested here; a closed one is refused by
    // Cursor::advance.
    HRESULT raw_MoveNext() override {
        if (!cursor_) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        return cursor_->advance();
    }
    // Only forward moves relative to the current row are supported: Move(3) from the last row
    // stops at EOF after one fetch and succeeds, while Move(1) from EOF fails in advance.
    HRESULT raw_Move(LONG count, VARIANT start) override {
        if (!cursor_) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        bool missing = start.vt == VT_ERROR || start.vt == VT_EMPTY;
        _variant_t bookmark;
        // A given start is accepted only as adBookmarkCurrent; any real bookmark is refused.
        if (!missing && (FAILED(VariantChangeType(&bookmark, &start, 0, VT_I4)) || bookmark.lVal != adBookmarkCurrent))
            return fail(adErrFeatureNotAvailable, L"ADODB.Recordset",
                        L"Current Recordset does not support bookmarks. This may be a limitation of the provider or of the selected cursortype.");
        // A count of 0 passes this test and the loop below does nothing.
        if (count < 0)
            return fail(adErrFeatureNotAvailable, L"ADODB.Recordset",
                        L"Rowset does not support fetching backward.");
        // From a current row a move past the last one stops at EOF; a move from EOF is refused.
        for (LONG i = 0; i < count && (i == 0 || !cursor_->eof()); ++i) {
            // A fetch error stops the move at once, leaving the cursor where that fetch left it.
            HRESULT hr = cursor_->advance();
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    // Reads from the current row on, up to `rows` rows or all remaining with adGetRowsRest, into a
    // two-dimensional array indexed by field then row; afterwards the cursor stands on the next
    // unread row or at EOF.
    HRESULT raw_GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* out) override {
        if (!out) return E_POINTER;
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        auto missing = [](const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_ERROR; };
        // adGetRowsRest is -1, so any count below it is refused along with starting points and
        // field lists; a count of 0 yields an array with no rows.
        if (!missing(start) || !missing(fields) || rows < adGetRowsRest)
            return fail(adErrFeatureNotAvailable, L"ADODB.Recordset",
                        L"GetRows takes a row count only: starting points and field lists are not available.");
        // Starting at EOF is an error, even though reading up to EOF later in the loop is not.
        if (cursor_->eof())
            return fail(adErrNoCurrentRecord, L"ADODB.Recordset",
                        kNoCurrentRecord);
        // Rows are read first, then laid out fields by rows.
        std::vector<std::vector<odbc::Value>> read;
        while (!cursor_->eof() && (rows == adGetRowsRest || static_cast<LONG>(read.size()) < rows)) {
            // Copied before advancing, because advance replaces the cursor's row.
            read.push_back(cursor_->row());
            HRESULT hr = cursor_->advance();
            if (FAILED(hr)) return hr;
        }
        // The first bound is fields and the second rows; for example 3 columns and 2 rows give a 3
        // by 2 array, both bounds starting at 0.
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(cursor_->columns().size()), 0}, {static_cast<ULONG>(read.size()), 0}};
        SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, bounds);
        if (!a) return E_OUTOFMEMORY;
        // The field index varies fastest in the array's storage, so row r and field f sit at r *
        // fields + f; row 1, field 2 of 3 fields is cell 5.
        auto* cells = static_cast<VARIANT*>(a->pvData);
        for (std::size_t r = 0; r < read.size(); ++r)
            for (std::size_t f = 0; f < read[r].size(); ++f) {
                // A conversion failure destroys the array, which clears the cells already filled,
                // so no partial result escapes.
                HRESULT hr = to_variant(read[r][f], &cells[r * read[r].size() + f]);
                if (FAILED(hr)) {
                    SafeArrayDestroy(a);
                    return hr;
                }
            }
        // Whatever the caller passed in out is released before the array replaces it.
        VariantClear(out);
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = a;
        return S_OK;
    }
    // Starts a pending row with every column NULL and not given; a second AddNew before Update
    // discards the first pending row.
    HRESULT raw_AddNew(VARIANT fields, VARIANT values) override {
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        if (HRESULT hr = adding(fields, values); FAILED(hr)) return hr;
        // One pair per column, each a default Value, which is NULL, and false.
        cursor_->added.emplace(cursor_->columns().size());
        return S_OK;
    }
    // Inserts the pending row with only the columns that were given, in column order, binding each
    // value to a '?' marker.
    HRESULT raw_Update(VARIANT fields, VARIANT values) override {
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        if (HRESULT hr = adding(fields, values); FAILED(hr)) return hr;
        // The recordset must still add rows (checked by adding above), but with no pending row
        // Update succeeds without touching the database.
        if (!cursor_->added) return S_OK;  // nothing started: nothing to store
        auto session = cursor_->session();
        std::wstring dbms = session->odbc.dbms_name(), names, markers;
        std::vector<odbc::Value> given;
        for (std::size_t i = 0; i < cursor_->columns().size(); ++i) {
            auto& [value, set] = (*cursor_->added)[i];
            // Columns never set are left out of the INSERT so the database applies its own
            // defaults to them.
            if (!set) continue;
            names += (names.empty() ? L"" : L", ") + quote_identifier(dbms, cursor_->columns()[i].name);
            markers += markers.empty() ? L"?" : L", ?";
            given.push_back(std::move(value));
        }
        // The pending row is dropped before executing, so a failed insert does not leave it
        // pending for another Update.
        cursor_->added.reset();
        // With no given columns this becomes, for example, INSERT INTO "t" DEFAULT VALUES; with
        // two it lists both names and "?, ?".
        std::wstring sql = L"INSERT INTO " + cursor_->table +
                           (given.empty() ? L" DEFAULT VALUES" : L" (" + names + L") VALUES (" + markers + L")");
        odbc::Diagnostics d;
        std::int64_t rows = -1;
        // Only success matters; the statement returned by execute is freed at once and the
        // affected count is not reported.
        if (!session->odbc.execute(sql, given, rows, d)) return fail(statement_error(d), *session, d);
        return S_OK;
    }
    // Each call returns a new collection over the same cursor.
    HRESULT get_Fields(Fields** fields) override {
        if (!fields) return E_POINTER;
        *fields = nullptr;
        if (!cursor_ || !cursor_->open()) return fail(adErrObjectClosed, L"ADODB.Recordset", kClosed);
        *fields = new FieldsImpl(cursor_);
        return S_OK;
    }

private:
    /// Refuses rows on a recordset that does not add them, and field lists (not available).
    HRESULT adding(const VARIANT& fields, const VARIANT& values) {
        // EMPTY or ERROR is how an omitted optional VARIANT argument arrives.
        auto missing = [](const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_ERROR; };
        // An empty table name means the recordset was not opened on a table with a lock allowing
        // changes (see raw_Open), so it cannot add rows.
        if (cursor_->table.empty() || !missing(fields) || !missing(values))
            return fail(adErrFeatureNotAvailable, L"ADODB.Recordset",
                        L"Rows are added only to a table opened with a lock other than adLockReadOnly, without field lists.");
        return S_OK;
    }

    // Shared with the Fields and Field objects handed out, so all of them see the same current
    // row.
    std::shared_ptr<Cursor> cursor_;
};

}  // namespace

namespace {

/// A recordset over the result of `statement` (closed when it has no columns); `rename` maps the
/// driver's column names to those the caller expects.
HRESULT open_cursor(const std::shared_ptr<Session>& session, std::unique_ptr<odbc::Statement> statement,
                    const std::vector<std::pair<std::wstring, std::wstring>>& rename, _Recordset** out) {
    // Reads the column descriptions before any fetch; a statement without columns, such as an
    // UPDATE, yields a closed recordset instead of an error.
    odbc::Diagnostics d;
    auto columns = statement->columns(d);
    // Failure is judged by the presence of diagnostics, not by the column list, which may be empty
    // for a successful statement.
    if (!d.empty()) return fail(E_FAIL, *session, d);
    // Renames every column whose driver name equals a `from` exactly, case included.
    for (auto& c : columns)
        for (const auto& [from, to] : rename)
            if (c.name == from) c.name = to;
    auto* rs = new RecordsetImpl;
    // Without columns no cursor is attached, so State reports closed and the statement is freed
    // when it goes out of scope.
    if (!columns.empty()) {
        auto cursor = std::make_shared<Cursor>(session, std::move(statement), std::move(columns));
        // Moves to the first row at once, so Fields are readable and EOF is meaningful right after
        // opening.
        HRESULT hr = cursor->advance();
        if (FAILED(hr)) {
            rs->Release();
            return hr;
        }
        // Seen right after the first fetch, EOF means the result is empty, which is what BOF
        // reports.
        cursor->empty = cursor->eof();
        rs->attach(std::move(cursor));
    }
    // With no out pointer the caller wants no recordset, and it is released at once.
    if (out) *out = rs;
    else rs->Release();
    return S_OK;
}

}  // namespace

// Runs SQL with text parameters and hands its result to open_cursor; `affected` receives the
// driver's row count as VT_I4, or -1 when unknown.
HRESULT execute(const std::shared_ptr<Session>& session, const std::wstring& sql, const std::vector<std::wstring>& parameters,
                VARIANT* affected, _Recordset** out) {
    if (out) *out = nullptr;
    if (!session || !session->odbc.connected()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
    odbc::Diagnostics d;
    std::int64_t rows = -1;
    auto statement = session->odbc.execute(sql, parameters, rows, d);
    // statement_error chooses the HRESULT from the diagnostics; fail attaches their messages
    // through the session.
    if (!statement) return fail(statement_error(d), *session, d);
    if (affected) {
        VariantClear(affected);
        affected->vt = VT_I4;
        affected->lVal = static_cast<LONG>(rows);
    }
    // The count is written before the recordset is opened, so it is set even when reading the
    // result's first row fails.
    return open_cursor(session, std::move(statement), {}, out);
}

// Lists the catalogue's tables as a recordset, using SQLTables through the connection.
HRESULT open_tables_schema(const std::shared_ptr<Session>& session, _Recordset** out) {
    if (out) *out = nullptr;
    if (!session || !session->odbc.connected()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
    odbc::Diagnostics d;
    auto statement = session->odbc.tables(d);
    if (!statement) return fail(E_FAIL, *session, d);
    // Renames ODBC's SQLTables column names to those of ADO's tables schema, so callers can look
    // fields up by the ADO names.
    return open_cursor(session, std::move(statement),
                       {{L"TABLE_CAT", L"TABLE_CATALOG"}, {L"TABLE_SCHEM", L"TABLE_SCHEMA"}, {L"REMARKS", L"DESCRIPTION"}}, out);
}

// Creates an unopened recordset for a class factory; it stays closed until raw_Open or attach
// gives it a cursor.
HRESULT create_recordset(REFIID riid, void** ppv) {
    auto* rs = new RecordsetImpl;
    // QueryInterface gives the caller its own reference on success; Release then drops the one
    // held here.
    HRESULT hr = rs->QueryInterface(riid, ppv);
    rs->Release();
    return hr;
}

}  // namespace platform::ado

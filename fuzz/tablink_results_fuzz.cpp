// ODBC results and catalogue values as tablink reads them: the connection object runs its queries,
// table lists and table-structure readers against a fake data source whose every answer (field
// names, ADO types and defined sizes, values of any variant kind, texts of any length and any code
// point, result sets or none, failures at any call) comes from the input. The fake stands where
// platform/ado's classes stand: it is registered under ADO's class ids after the connection object
// has registered the real ones.
//
// Input: byte 0 picks the DBMS name; then, in turn, one byte picks an operation of the connection
// object and the fake reads each result it is asked for from the bytes that follow (see Source).
// Besides the sanitizers, the target checks that the array form of GetSelData hands back exactly
// one text per field of every row it counts. FUZZ_SHOW_MESSAGES=1 prints the messages the library
// showed (its message boxes) on standard error.
#include "fuzz_support.h"

#include "tablink/ado_server.h"
#include "tablink/report.h"
#include "tablink/value_table.h"

#include "platform/ado/ado.h"
#include "platform/com/unknown_impl.h"
#include "platform/mfc/ui/script_reader.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- The input --------------------------------------------------------------------------------------

/// Reads the input; past its end every read gives 0.
class Bytes {
public:
    // Keeps the pointer, not a copy, so the data must outlive the reader. One Bytes serves the
    // whole input.
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // At the end it returns 0 without advancing, so done() stays true and every later read is 0.
    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        // Big-endian: bytes 01 02 03 04 give 0x01020304. With only 01 02 left, the missing bytes
        // read as 0 and the result is 0x01020000.
        for (int i = 0; i < 4; ++i) v = v << 8 | u8();
        return v;
    }
    // The first four bytes form the high half.
    std::uint64_t u64() { return static_cast<std::uint64_t>(u32()) << 32 | u32(); }
    bool done() const { return at_ >= size_; }

    /// A text: a length byte, then one byte a character: ASCII as it stands, a table of awkward
    /// code points, any 32-bit value, or a run of one character (up to 2^16 in all).
    std::wstring text() {
        // 27 entries, the last one a NUL character. Indexes are taken modulo the size, so every
        // byte lands in the table.
        static constexpr wchar_t kAwkward[] = {
            L' ', L'\t', L'\n', L'\r', L'\v', L'\f', 0x3000, 0x00A0, 0x2028, L'(', L')', L',', L'9', L'0', L'-',
            L'日', L'照', 0xFFFE, 0xFFFF, 0x0001, 0xD800, 0xDC00, static_cast<wchar_t>(0x1F600),
            static_cast<wchar_t>(0x20000), static_cast<wchar_t>(0x10FFFF), static_cast<wchar_t>(0x110000), 0};
        std::wstring out;
        // Up to 255 instructions, and each one may add a whole run.
        std::size_t n = u8();
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t b = u8();
            // 0x00 to 0x7F are taken as they are. 0x80 to 0xDF pick from kAwkward: 0x81 gives a
            // tab, and 0x9B wraps to index 0, the space.
            if (b < 0x80) {
                out += static_cast<wchar_t>(b);
            } else if (b < 0xE0) {
                out += kAwkward[(b - 0x80) % std::size(kAwkward)];
            } else if (b < 0xF0) {
                // 0xE0 to 0xEF: the next four bytes are any value, narrowed to the width of
                // wchar_t.
                out += static_cast<wchar_t>(static_cast<std::int32_t>(u32()));
            } else {
                // Mostly short runs; a few up to 65,536 characters, within a budget for the input so
                // that one run stays quick.
                std::uint8_t k = u8();
                // k below 0xF0 gives a run of 1 to 240. 0xF0 to 0xFF give 4096 to 65,536 in steps
                // of 4096 (0xFF: 16 << 12).
                std::size_t run = k < 0xF0 ? k + 1u : static_cast<std::size_t>(k - 0xEF) << 12;
                // The run is capped by what is left of the budget but is never under 1. Once the
                // budget is spent, every run has length 1 and the budget stays at 0.
                run = std::min(run, std::max<std::size_t>(budget_, 1));
                budget_ -= std::min(run, budget_);
                // The run's character byte comes after its length byte.
                out.append(run, kAwkward[u8() % std::size(kAwkward)]);
            }
        }
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    // Counted once per Bytes, so once per input. The first run of 65,536 uses it up.
    std::size_t budget_ = std::size_t{1} << 16;  // characters of runs for the whole input
};

/// Texts that name catalogue columns and types, so that the fuzzer reaches the readers' paths.
const wchar_t* const kWords[] = {L"TABLE_NAME", L"TABLE_TYPE", L"TABLE", L"VIEW", L"name", L"varchar",
                                 L"nvarchar(12)", L"varchar(2147483648)", L"character varying", L"int", L"-1",
                                 L"2147483647", L"2147483648", L"adVarChar", L"decimal(10,2)", L"text"};

// A byte below 32 picks a word (each of the 16 twice). Any other byte is spent on the choice
// alone, and the text then reads its own length byte.
std::wstring word_or_text(Bytes& in) {
    std::uint8_t b = in.u8();
    if (b < 2 * std::size(kWords)) return kWords[b % std::size(kWords)];
    return in.text();
}

// ---- One result -------------------------------------------------------------------------------------

struct Result {
    // S_OK: the result is served.
    HRESULT failure = S_OK;  // the call that asked for the result fails
    std::wstring description;
    // With false the recordset opens closed, and columns and values stay empty.
    bool rows = true;        // false: the statement returns no result set (a closed recordset)
    struct Column {
        std::wstring name;
        DataTypeEnum type = adVarWChar;
        LONG defined_size = 0;
    };
    std::vector<Column> columns;
    // values[row][column]. result_of gives each row exactly columns.size() cells.
    std::vector<std::vector<_variant_t>> values;  // rows of cells
    // Checked through Cursor::faulty by the fake objects sharing the cursor.
    unsigned fail_at = 0;    // the n-th call on the result fails (0: none)
};

// One byte modulo 20 picks the variant kind, and 16 to 19 all give a text. The _variant_t owns
// whatever BSTR or array it is given.
_variant_t value_of(Bytes& in) {
    _variant_t v;
    switch (in.u8() % 20) {
    case 0: v.vt = VT_NULL; break;
    case 1: break;  // VT_EMPTY
    // Cases 4 and 13 read more bytes than they keep: case 4 keeps only the low 16 bits of a u32.
    case 2: v = _variant_t(static_cast<LONG>(in.u32())); break;
    case 3: v.vt = VT_I8, v.llVal = static_cast<LONGLONG>(in.u64()); break;
    case 4: v.vt = VT_I2, v.iVal = static_cast<SHORT>(in.u32()); break;
    case 5: {
        std::uint64_t bits = in.u64();
        double d;
        // Copying the raw bits gives every double, NaNs and infinities included. The same holds
        // for the date and float cases.
        std::memcpy(&d, &bits, sizeof d);
        v = _variant_t(d);
        break;
    }
    case 6: {
        std::uint32_t bits = in.u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v.vt = VT_R4, v.fltVal = f;
        break;
    }
    case 7: v.vt = VT_BOOL, v.boolVal = (in.u8() & 1) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case 8: {
        std::uint64_t bits = in.u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.vt = VT_DATE, v.date = d;
        break;
    }
    case 9: {
        // Length from one byte (0 to 255), then one byte per element.
        SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, in.u8());
        if (a)
            for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) static_cast<std::uint8_t*>(a->pvData)[i] = in.u8();
        v.vt = VT_ARRAY | VT_UI1, v.parray = a;
        break;
    }
    case 10: v.vt = VT_CY, v.cyVal.int64 = static_cast<LONGLONG>(in.u64()); break;
    case 11: {
        v.vt = VT_DECIMAL;
        // Scale and sign are taken raw, with no limit on their range.
        v.decVal.scale = in.u8();
        v.decVal.sign = in.u8();
        v.decVal.Hi32 = in.u32();
        v.decVal.Lo64 = in.u64();
        break;
    }
    case 12: v.vt = VT_UI8, v.ullVal = in.u64(); break;
    case 13: v.vt = VT_UI1, v.bVal = in.u8(); break;
    case 14: v.vt = VT_ERROR, v.scode = static_cast<SCODE>(in.u32()); break;
    // An IUnknown variant with a null pointer.
    case 15: v.vt = VT_UNKNOWN, v.punkVal = nullptr; break;
    default: {
        std::wstring t = word_or_text(in);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
        break;
    }
    }
    return v;
}

// A byte below 42 picks one of the 14 types, each three times. Otherwise four more bytes give any
// 32-bit value, including ones DataTypeEnum does not name.
DataTypeEnum type_of(Bytes& in) {
    static constexpr DataTypeEnum kTypes[] = {adVarChar, adVarWChar, adLongVarChar, adInteger, adSmallInt, adDouble,
                                              adSingle, adDBTimeStamp, adLongVarBinary, adVarBinary, adBigInt, adWChar,
                                              adNumeric, adBoolean};
    std::uint8_t b = in.u8();
    if (b < 3 * std::size(kTypes)) return kTypes[b % std::size(kTypes)];
    return static_cast<DataTypeEnum>(static_cast<int>(in.u32()));
}

// The first byte modulo 16 picks the shape. 0 is a failure, 1 is no result set, 2 reads fail_at,
// and the rest are plain. For example, 0x12 is 2, so the next byte is fail_at; then 0x08 gives 2
// columns and 0x03 gives 3 rows. All column descriptions are read before any cell, and cells are
// read row by row.
Result result_of(Bytes& in) {
    Result r;
    std::uint8_t kind = in.u8();
    if (kind % 16 == 0) {
        static constexpr HRESULT kFailures[] = {DB_E_ERRORSINCOMMAND, DB_E_NOTABLE, E_FAIL, E_POINTER,
                                                adErrNoCurrentRecord, E_OUTOFMEMORY, DISP_E_TYPEMISMATCH};
        // A failure byte, then the description text.
        r.failure = kFailures[in.u8() % std::size(kFailures)];
        r.description = in.text();
        return r;
    }
    if (kind % 16 == 1) {
        r.rows = false;
        return r;
    }
    // A fail_at byte of 0 means no call fails even in shape 2.
    r.fail_at = kind % 16 == 2 ? in.u8() : 0;
    // 0 to 5 columns and 0 to 7 rows.
    std::size_t columns = in.u8() % 6, rows = in.u8() % 8;
    for (std::size_t c = 0; c < columns; ++c) {
        Result::Column col;
        col.name = word_or_text(in);
        col.type = type_of(in);
        col.defined_size = static_cast<LONG>(in.u32());
        r.columns.push_back(std::move(col));
    }
    for (std::size_t row = 0; row < rows; ++row) {
        std::vector<_variant_t> cells;
        for (std::size_t c = 0; c < columns; ++c) cells.push_back(value_of(in));
        r.values.push_back(std::move(cells));
    }
    return r;
}

/// What the fake serves from, for the whole input.
struct Source {
    Bytes in;
    std::wstring dbms;
    std::size_t last_columns = 0;  // the shape of the last result served
    std::size_t last_rows = 0;
    // Records the shape of every result served, failures included (0 columns, 0 rows). The array
    // check in operate relies on this.
    Result next() {
        Result r = result_of(in);
        last_columns = r.columns.size();
        last_rows = r.values.size();
        return r;
    }
};
// Set only while LLVMFuzzerTestOneInput's server block runs. The fakes read their answers and the
// DBMS name through it.
Source* g_source = nullptr;

// Passes the HRESULT and a description to platform::com::report_error and returns whatever it
// gives back.
HRESULT fail(HRESULT hr, const std::wstring& description) {
    return platform::com::report_error(hr, L"fake data source", description);
}

// ---- The fake classes -------------------------------------------------------------------------------

/// IUnknown, an empty IDispatch and ISupportErrorInfo for a fake serving interface `I`.
template <class I, class Self>
class Fake : public I, public ISupportErrorInfo, public platform::com::RefCount<Self> {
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
    // An empty IDispatch: there is no type information, and calls by name fail with
    // DISP_E_UNKNOWNNAME or DISP_E_MEMBERNOTFOUND.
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
    // Error information is claimed only for the served interface.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == I::iid ? S_OK : S_FALSE; }
};

/// A result being read: shared by the recordset, its fields and each field.
struct Cursor {
    // Shared by shared_ptr between the recordset, its Fields and each Field, so a Field sees the
    // moves and the closing of its recordset.
    Result result;
    std::size_t row = 0;
    bool open = true;
    // Counts only the calls that go through faulty. With fail_at 3 the third such call fails, and
    // later ones succeed again because calls has passed fail_at.
    unsigned calls = 0;
    /// Counts a call; the result's chosen call fails.
    bool faulty() { return result.fail_at && ++calls == result.fail_at; }
    // With no rows, EOF holds from the start.
    bool eof() const { return row >= result.values.size(); }
};

class FakeField final : public Fake<Field, FakeField> {
public:
    // The index comes from FakeFields::get_Item, which has already checked it against the columns.
    FakeField(std::shared_ptr<Cursor> c, std::size_t index) : c_(std::move(c)), i_(index) {}
    // Name, type and size do not check open, so they stay readable after Close.
    HRESULT get_Name(BSTR* name) override {
        if (c_->faulty()) return fail(E_FAIL, L"the name cannot be read");
        const std::wstring& n = c_->result.columns[i_].name;
        *name = SysAllocStringLen(n.data(), static_cast<UINT>(n.size()));
        return S_OK;
    }
    HRESULT get_Type(DataTypeEnum* type) override {
        if (c_->faulty()) return fail(E_FAIL, L"the type cannot be read");
        *type = c_->result.columns[i_].type;
        return S_OK;
    }
    HRESULT get_DefinedSize(LONG* size) override {
        if (c_->faulty()) return fail(E_FAIL, L"the size cannot be read");
        *size = c_->result.columns[i_].defined_size;
        return S_OK;
    }
    // Closed and EOF are checked before faulty, so those refusals do not advance the call count.
    // VariantCopy gives the caller its own copy of the cell.
    HRESULT get_Value(VARIANT* value) override {
        if (!c_->open) return fail(adErrObjectClosed, L"closed");
        if (c_->eof()) return fail(adErrNoCurrentRecord, L"no current record");
        if (c_->faulty()) return fail(E_FAIL, L"the value cannot be read");
        return VariantCopy(value, &c_->result.values[c_->row][i_]);
    }
    HRESULT put_Value(VARIANT) override { return fail(adErrFeatureNotAvailable, L"read only"); }
    // Chunk reads always find no data: the actual size is 0 and every chunk is null.
    HRESULT get_ActualSize(LONG* size) override {
        *size = 0;
        return S_OK;
    }
    HRESULT raw_GetChunk(LONG, VARIANT* chunk) override {
        VariantInit(chunk);
        chunk->vt = VT_NULL;
        return S_OK;
    }
    HRESULT raw_AppendChunk(VARIANT) override { return fail(adErrFeatureNotAvailable, L"read only"); }

private:
    std::shared_ptr<Cursor> c_;
    std::size_t i_;
};

class FakeFields final : public Fake<Fields, FakeFields> {
public:
    explicit FakeFields(std::shared_ptr<Cursor> c) : c_(std::move(c)) {}
    HRESULT get_Count(LONG* count) override {
        if (c_->faulty()) return fail(E_FAIL, L"the count cannot be read");
        *count = static_cast<LONG>(c_->result.columns.size());
        return S_OK;
    }
    // A VT_I4 or VT_I2 index selects by position, and negative ones stay not found. A BSTR matches
    // the first name equal to it regardless of case: with columns name and NAME, Name finds 0. Any
    // other variant kind is not found.
    HRESULT get_Item(VARIANT index, Field** field) override {
        *field = nullptr;
        if (c_->faulty()) return fail(E_FAIL, L"the field cannot be had");
        const auto& columns = c_->result.columns;
        // The column count stands for not found until a match sets it.
        std::size_t at = columns.size();
        if (index.vt == VT_I4 || index.vt == VT_I2) {
            LONG i = index.vt == VT_I4 ? index.lVal : index.iVal;
            if (i >= 0) at = static_cast<std::size_t>(i);
        } else if (index.vt == VT_BSTR) {
            CString wanted(index.bstrVal, static_cast<int>(SysStringLen(index.bstrVal)));
            for (at = 0; at < columns.size(); ++at)
                if (wanted.CompareNoCase(CString(columns[at].name.c_str())) == 0) break;
        }
        if (at >= columns.size()) return fail(adErrItemNotFound, L"no such field");
        *field = new FakeField(c_, at);
        return S_OK;
    }

private:
    std::shared_ptr<Cursor> c_;
};

// Has no cursor until serve runs, so one made through create and never opened answers closed.
class FakeRecordset final : public Fake<_Recordset, FakeRecordset> {
public:
    /// Takes the next result of the input; its failure, if it is one.
    HRESULT serve() {
        // Each serve makes a new cursor, and Fields taken earlier keep the old one.
        c_ = std::make_shared<Cursor>();
        c_->result = g_source->next();
        // A result without rows opens closed. A failure also closes it and returns the failure.
        c_->open = c_->result.rows;
        if (FAILED(c_->result.failure)) {
            c_->open = false;
            return fail(c_->result.failure, c_->result.description);
        }
        return S_OK;
    }
    HRESULT raw_Open(VARIANT, VARIANT, CursorTypeEnum, LockTypeEnum, LONG) override { return serve(); }
    HRESULT raw_Close() override {
        // A second Close fails, as does Close before any open.
        if (!c_ || !c_->open) return fail(adErrObjectClosed, L"closed");
        c_->open = false;
        return S_OK;
    }
    HRESULT get_State(LONG* state) override {
        *state = c_ && c_->open ? adStateOpen : adStateClosed;
        return S_OK;
    }
    HRESULT get_EOF(VARIANT_BOOL* eof) override {
        if (!usable()) return fail(adErrObjectClosed, L"closed");
        if (c_->faulty()) return fail(E_FAIL, L"EOF cannot be read");
        *eof = c_->eof() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // BOF depends only on whether the result has rows, not on the position.
    HRESULT get_BOF(VARIANT_BOOL* bof) override {
        if (!usable()) return fail(adErrObjectClosed, L"closed");
        *bof = c_->result.values.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Moving on from the last row fails with adErrNoCurrentRecord, while the step onto EOF itself
    // succeeds.
    HRESULT raw_MoveNext() override {
        if (!usable()) return fail(adErrObjectClosed, L"closed");
        if (c_->eof()) return fail(adErrNoCurrentRecord, L"no current record");
        if (c_->faulty()) return fail(E_FAIL, L"the next row cannot be read");
        ++c_->row;
        return S_OK;
    }
    // Forward only, clamped at the end: with 3 rows at row 1, Move(5) leaves row 3, which is EOF.
    // A count of 0 stays put.
    HRESULT raw_Move(LONG count, VARIANT) override {
        if (!usable()) return fail(adErrObjectClosed, L"closed");
        if (count < 0) return fail(adErrFeatureNotAvailable, L"forward only");
        if (c_->faulty()) return fail(E_FAIL, L"the rows cannot be skipped");
        c_->row = std::min(c_->result.values.size(), c_->row + static_cast<std::size_t>(count));
        return S_OK;
    }
    HRESULT get_Fields(Fields** fields) override {
        *fields = nullptr;
        if (!usable()) return fail(adErrObjectClosed, L"closed");
        if (c_->faulty()) return fail(E_FAIL, L"no fields");
        *fields = new FakeFields(c_);
        return S_OK;
    }
    // Ignores the requested row count and returns every remaining row: dimension 0 is fields,
    // dimension 1 is rows counted from the current one. With 5 rows at row 2, row indexes 0 to 2
    // hold rows 2 to 4. The cursor ends at EOF.
    HRESULT raw_GetRows(LONG, VARIANT, VARIANT, VARIANT* out) override {
        if (!usable()) return fail(adErrObjectClosed, L"closed");
        if (c_->faulty()) return fail(E_FAIL, L"the rows cannot be read");
        const auto& r = c_->result;
        // Fields by rows, as ADO's GetRows gives them.
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(r.columns.size()), 0},
                                    {static_cast<ULONG>(r.values.size() - c_->row), 0}};
        SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, bounds);
        if (!a) return E_OUTOFMEMORY;
        for (std::size_t row = c_->row; row < r.values.size(); ++row)
            for (std::size_t col = 0; col < r.columns.size(); ++col) {
                LONG at[2] = {static_cast<LONG>(col), static_cast<LONG>(row - c_->row)};
                // SafeArrayPutElement copies the variant into the array. The const_cast exists
                // only because it takes a non-const pointer.
                SafeArrayPutElement(a, at, const_cast<_variant_t*>(&r.values[row][col]));
            }
        c_->row = r.values.size();
        VariantInit(out);
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = a;
        return S_OK;
    }
    // Writing is refused, as put_Value and AppendChunk are.
    HRESULT raw_AddNew(VARIANT, VARIANT) override { return fail(adErrFeatureNotAvailable, L"read only"); }
    HRESULT raw_Update(VARIANT, VARIANT) override { return fail(adErrFeatureNotAvailable, L"read only"); }

private:
    bool usable() const { return c_ && c_->open; }
    std::shared_ptr<Cursor> c_;
};

/// A new recordset holding the next result, or the result's failure.
HRESULT next_recordset(_Recordset** result) {
    *result = nullptr;
    // On success the reference held by the new object goes to the caller. On failure it is
    // released, and the caller gets null together with the failure.
    auto* rs = new FakeRecordset;
    HRESULT hr = rs->serve();
    if (FAILED(hr)) {
        rs->Release();
        return hr;
    }
    *result = rs;
    return S_OK;
}

// Open and Close only toggle the state. Execute and OpenSchema each take the next result from the
// input, whatever their arguments.
class FakeConnection final : public Fake<_Connection, FakeConnection> {
public:
    HRESULT get_ConnectionString(BSTR* text) override {
        *text = SysAllocString(L"fake");
        return S_OK;
    }
    HRESULT get_Mode(ConnectModeEnum* mode) override {
        *mode = adModeUnknown;
        return S_OK;
    }
    HRESULT put_Mode(ConnectModeEnum) override { return S_OK; }
    HRESULT get_State(LONG* state) override {
        *state = open_ ? adStateOpen : adStateClosed;
        return S_OK;
    }
    // Returns the name chosen from the input's first byte.
    HRESULT get_DbmsName(BSTR* name) override {
        *name = SysAllocStringLen(g_source->dbms.data(), static_cast<UINT>(g_source->dbms.size()));
        return S_OK;
    }
    HRESULT raw_Open(BSTR, BSTR, BSTR, LONG) override {
        open_ = true;
        return S_OK;
    }
    HRESULT raw_Close() override {
        open_ = false;
        return S_OK;
    }
    HRESULT raw_Execute(BSTR, VARIANT* affected, LONG, _Recordset** result) override {
        // The affected-rows value is left empty.
        if (affected) VariantInit(affected);
        return next_recordset(result);
    }
    // Transactions always succeed at level 1.
    HRESULT raw_BeginTrans(LONG* level) override {
        *level = 1;
        return S_OK;
    }
    HRESULT raw_CommitTrans() override { return S_OK; }
    HRESULT raw_RollbackTrans() override { return S_OK; }
    HRESULT raw_OpenSchema(SchemaEnum, VARIANT, VARIANT, _Recordset** result) override {
        return next_recordset(result);
    }

private:
    bool open_ = false;
};

// Setting the connection, text and type is accepted and ignored. Execute serves the next result as
// the connection's Execute does.
class FakeCommand final : public Fake<_Command, FakeCommand> {
public:
    HRESULT putref_ActiveConnection(IDispatch*) override { return S_OK; }
    HRESULT put_CommandText(BSTR) override { return S_OK; }
    HRESULT put_CommandType(CommandTypeEnum) override { return S_OK; }
    HRESULT raw_Execute(VARIANT* affected, VARIANT*, LONG, _Recordset** result) override {
        if (affected) VariantInit(affected);
        return next_recordset(result);
    }
};

// QueryInterface adds a reference for the caller and Release drops the one the new object came
// with, so on success the caller holds the only reference.
template <class T>
HRESULT create(REFIID riid, void** ppv) {
    auto* object = new T;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

// Must run after CZAFADORXServer's constructor, which registers the real classes under the same
// class ids.
void register_fakes() {
    platform::com::register_builtin_class(CLSID_Connection, L"ADODB.Connection", create<FakeConnection>);
    platform::com::register_builtin_class(CLSID_Command, L"ADODB.Command", create<FakeCommand>);
    platform::com::register_builtin_class(CLSID_Recordset, L"ADODB.Recordset", create<FakeRecordset>);
}

// ---- The operations ---------------------------------------------------------------------------------

int small(Bytes& in) { return static_cast<int>(static_cast<std::int8_t>(in.u8())) % 24; }

// Reads name, database and the database choice before the operation byte, whatever the operation.
// db is null for an even byte. The SQL text is fixed because the fakes ignore it.
void operate(CZAFADORXServer& s, Bytes& in) {
    const wchar_t* sql = L"SELECT fuzz";
    std::wstring name = word_or_text(in);
    std::wstring database = word_or_text(in);
    const wchar_t* db = (in.u8() & 1) ? database.c_str() : nullptr;
    // 22 operations. Byte values with remainder 21 fall to the default.
    switch (in.u8() % 22) {
    case 0: {
        CString out;
        s.GetSelData(sql, out);
        break;
    }
    case 1: {
        CStringArray out;
        int rows = s.GetSelData(sql, out);
        // One text per field of every row counted.
        if (rows >= 0 && static_cast<std::size_t>(out.GetSize()) != static_cast<std::size_t>(rows) * g_source->last_columns)
            std::abort();
        break;
    }
    case 2: {
        CStringArray out;
        // small gives -23 to 23 (0xFF is -1, 0x30 is 0), so the bounds may be negative or
        // reversed.
        int first = small(in), last = small(in);
        s.GetSelData(sql, out, first, last);
        break;
    }
    case 3: {
        CStringList out;
        s.GetSelData(sql, out, in.u8() & 1);
        break;
    }
    case 4: {
        CStringList out;
        int first = small(in), last = small(in);
        s.GetSelData(sql, out, first, last, in.u8() & 1);
        break;
    }
    case 5: {
        CZAFValueTable out;
        s.GetSelData(sql, out, in.u8() & 1);
        break;
    }
    case 6: {
        CZAFValueTable out;
        int first = small(in), last = small(in);
        s.GetSelData(sql, out, first, last, in.u8() & 1);
        break;
    }
    case 7: {
        CMapStringToString out;
        s.GetSelData(sql, out);
        break;
    }
    case 8: {
        CMapStringToString out;
        s.GetSelDataEx(sql, out);
        break;
    }
    case 9: {
        _variant_t out;
        LONG rows = 0, fields = 0;
        s.GetSelData(sql, out, rows, fields);
        break;
    }
    case 10: s.IsSelEmpty(sql); break;
    case 11: s.ExecuteSQL(sql); break;
    case 12: {
        CZAFTableFieldArray out;
        s.GetSQLSrvTableStru(name.c_str(), out, db);
        break;
    }
    case 13: {
        CStringList out;
        s.GetSQLSrvTableStru(name.c_str(), out, db);
        break;
    }
    case 14: {
        CZAFTableFieldArray out;
        s.GetTableStructInfoEx(name.c_str(), out);
        break;
    }
    case 15: {
        CStringArray out;
        s.GetSQLSrvTableNames(out, db);
        break;
    }
    case 16: {
        CStringList out;
        s.GetSQLSrvTableNames(out, db);
        break;
    }
    case 17: {
        CStringArray out;
        s.GetTableNameArray(out, (in.u8() & 1) ? name.c_str() : nullptr);
        break;
    }
    case 18: {
        CStringList out;
        s.GetOLDBTableNameList(out, (in.u8() & 1) ? name.c_str() : nullptr);
        break;
    }
    case 19: s.IsSQLSrvTableExist(name.c_str(), db); break;
    case 20: {
        CZAFTableFieldArray fields;
        // Zero to three fields, each with a name, a type, a size and two flags from the input.
        for (int i = in.u8() % 4; i > 0; --i) {
            CZAFTableField f;
            f.m_strName = word_or_text(in).c_str();
            f.m_strType = word_or_text(in).c_str();
            f.m_nSize = static_cast<int>(in.u32());
            f.m_bAllowNull = in.u8() & 1;
            f.m_bPrimaryKey = in.u8() & 1;
            fields.Add(f);
        }
        s.CreateSQLSrvTable(name.c_str(), fields, db);
        break;
    }
    // Only remainder 21 reaches here. It always passes the database text, never null.
    default: {
        CZAFTableField f;
        f.m_strName = L"c";
        f.m_strType = word_or_text(in).c_str();
        f.m_nSize = static_cast<int>(in.u32());
        s.AppendTableFields(name.c_str(), f, database.c_str());
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::scratch();
    // Message boxes are answered by an empty script; what they say is dropped.
    std::istringstream answers("");
    std::ostringstream shown;
    ui::ScriptReader reader(answers, /*terminal=*/false, "fuzz.scr", &shown);
    ui::ReaderScope scope(reader);
    // Reports go through message boxes, which the empty script answers, and their texts collect in
    // shown.
    tablink::set_report_mode(tablink::ReportMode::MessageBox);

    static const wchar_t* const kDbms[] = {L"Microsoft SQL Server", L"SQLite", L"PostgreSQL"};
    Source source{Bytes(data, size), {}, 0, 0};
    std::uint8_t pick = source.in.u8();
    // A byte below 9 picks one of the three names, each three times. Otherwise a text from the
    // input is the DBMS name.
    source.dbms = pick < 3 * std::size(kDbms) ? kDbms[pick % std::size(kDbms)] : source.in.text();
    g_source = &source;
    {
        CZAFADORXServer server;  // registers the real classes ...
        register_fakes();        // ... which the fakes replace
        // Operations run only if the server opens, at most 16 of them, and stop when the input
        // runs out.
        if (server.InitADOServer(L"Driver=fake", /*report=*/true, /*options=*/-1))
            for (int ops = 0; ops < 16 && !source.in.done(); ++ops) operate(server, source.in);
    }
    g_source = nullptr;
    // Read once per process.
    static const bool show = std::getenv("FUZZ_SHOW_MESSAGES") != nullptr;  // for reading what a seed reaches
    if (show) std::fputs(shown.str().c_str(), stderr);
    return 0;
}

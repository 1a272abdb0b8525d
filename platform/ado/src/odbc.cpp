// unixODBC's wide calls: connecting, statements, column types mapped to ADO's as its ODBC provider
// maps them, and row values read in chunks. The only file that includes ODBC's headers.
#include "odbc_internal.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <cwctype>
#include <string_view>

namespace platform::ado::odbc {

namespace {

// SQLWCHAR is UTF-16 in unixODBC; wchar_t is UTF-32 here. Characters past U+FFFF travel as
// surrogate pairs; a wchar_t that is no character (past U+10FFFF, or a surrogate code point, which
// could pair with its neighbour into another character) becomes U+FFFD.
std::basic_string<SQLWCHAR> to_sql(std::wstring_view text) {
    std::basic_string<SQLWCHAR> out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto u = static_cast<std::uint32_t>(c);
        // U+1F600 leaves u = 0xF600, giving 0xD800 + 0x3D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
        if (u >= 0x10000 && u <= 0x10FFFF) {
            u -= 0x10000;
            out.push_back(static_cast<SQLWCHAR>(0xD800 + (u >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 + (u & 0x3FF)));
        } else {
            out.push_back(static_cast<SQLWCHAR>(u > 0x10FFFF || (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u));
        }
    }
    return out;
}

// Joins a high surrogate followed by a low one into one character. Any other surrogate becomes
// U+FFFD: D83D DE00 gives U+1F600, while a D83D at the end gives U+FFFD.
std::wstring from_sql(const SQLWCHAR* text, std::size_t units) {
    std::wstring out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

// Needs a NUL-terminated buffer. Its callers pass zero-initialised arrays.
std::wstring from_sql(const SQLWCHAR* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return from_sql(text, n);
}

/// UTF-8 for the narrow calls; a code point past U+10FFFF or a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto u = static_cast<std::uint32_t>(c);
        if (u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) u = 0xFFFD;
        // Emits one to four bytes by range. U+00E9 is below 0x800, so it becomes 0xC0|3 = C3, then
        // 0x80|0x29 = A9.
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

/// Text from UTF-8 (each byte of an ill-formed sequence becomes U+FFFD).
std::wstring from_utf8(const unsigned char* text, std::size_t size) {
    std::wstring out;
    out.reserve(size);
    for (std::size_t i = 0; i < size;) {
        unsigned char b = text[i];
        // The length comes from the lead byte. A continuation byte (10xxxxxx) or F8 to FF gives 0,
        // marking it ill-formed.
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        std::uint32_t u = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the buffer is ill-formed too.
        bool good = n > 0 && i + n <= size;
        for (std::size_t k = 1; good && k < n; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) good = false;
            else u = (u << 6) | (text[i + k] & 0x3F);
        }
        // Holds the smallest code point each length may encode. C0 80 decodes to 0, below 0x80, so
        // that overlong form is refused, like surrogates and values past U+10FFFF.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (good && (u < kLeast[n] || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000))) good = false;
        // Only the lead byte is consumed on failure, so decoding resumes at the next byte. Each
        // byte of a bad sequence yields its own U+FFFD, so C0 80 gives two.
        if (!good) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(u));
        i += n;
    }
    return out;
}

// Appends the diagnostic records of one handle. A null handle adds nothing.
void collect(SQLSMALLINT type, SQLHANDLE handle, Diagnostics& out) {
    if (!handle) return;
    // Records are numbered from 1. Reading stops at the first one not returned, normally
    // SQL_NO_DATA after the last, and after 63 at most.
    for (SQLSMALLINT i = 1; i < 64; ++i) {
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLWCHAR state[6] = {};
        SQLWCHAR message[2048];
        SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, message, std::size(message), &length);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        // `length` is the full message length in characters and may exceed the buffer when
        // truncated. It is clamped to the 2047 units written before the terminator.
        std::size_t units = std::min<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length), std::size(message) - 1);
        out.push_back({from_sql(state), from_sql(message, units)});
    }
    // Added only while `out` is still empty, counting entries from earlier calls, so every failure
    // carries at least one record.
    if (out.empty()) out.push_back({L"HY000", L"the driver reported a failure without a diagnostic"});
}

/// Drivers that take narrow text only (Debian's SQLite driver) get our wide text converted by the
/// driver manager into the character set of the locale current when the connection's handles are
/// made, and they read and write UTF-8. So the handles are made under a UTF-8 character type, for
/// this thread only.
class Utf8Scope {
public:
    // newlocale with a null base builds a new locale. If C.UTF-8 is not available, nothing changes
    // and the thread keeps its locale.
    Utf8Scope() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (utf8_) previous_ = ::uselocale(utf8_);
    }
    // The previous locale is put back before the UTF-8 one is freed, because a locale in use by a
    // thread may not be freed.
    ~Utf8Scope() {
        if (utf8_) {
            ::uselocale(previous_);
            ::freelocale(utf8_);
        }
    }
    Utf8Scope(const Utf8Scope&) = delete;
    Utf8Scope& operator=(const Utf8Scope&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = nullptr;
};

bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

/// The ADO type and defined size of an ODBC column, as ADO's ODBC provider reports them.
void map_type(Column& c, SQLULEN column_size) {
    auto size = [&](std::int32_t fixed) { c.defined_size = fixed; };
    auto var = [&] {
        // A length of 0 (unknown) or one past the largest LONG becomes 0x7FFFFFFF. A VARCHAR(255)
        // reports 255, while an unknown length reports 2147483647.
        c.defined_size = column_size == 0 || column_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(column_size);
    };
    switch (c.sql_type) {
    case SQL_CHAR: c.ado_type = 129; var(); break;                 // adChar
    case SQL_VARCHAR: c.ado_type = 200; var(); break;              // adVarChar
    case SQL_LONGVARCHAR: c.ado_type = 201; var(); break;          // adLongVarChar
    case SQL_WCHAR: c.ado_type = 130; var(); break;                // adWChar
    case SQL_WVARCHAR: c.ado_type = 202; var(); break;             // adVarWChar
    case SQL_WLONGVARCHAR: c.ado_type = 203; var(); break;         // adLongVarWChar
    case SQL_DECIMAL:
    case SQL_NUMERIC: c.ado_type = 131; size(19); break;           // adNumeric
    case SQL_SMALLINT: c.ado_type = 2; size(2); break;             // adSmallInt
    case SQL_INTEGER: c.ado_type = 3; size(4); break;              // adInteger
    case SQL_BIGINT: c.ado_type = 20; size(8); break;              // adBigInt
    case SQL_TINYINT: c.ado_type = 17; size(1); break;             // adUnsignedTinyInt
    case SQL_REAL: c.ado_type = 4; size(4); break;                 // adSingle
    case SQL_FLOAT:
    case SQL_DOUBLE: c.ado_type = 5; size(8); break;               // adDouble
    case SQL_BIT: c.ado_type = 11; size(2); break;                 // adBoolean
    case SQL_BINARY: c.ado_type = 128; var(); break;               // adBinary
    case SQL_VARBINARY: c.ado_type = 204; var(); break;            // adVarBinary
    case SQL_LONGVARBINARY: c.ado_type = 205; var(); break;        // adLongVarBinary
    case SQL_TYPE_DATE:
    case SQL_DATE: c.ado_type = 133; size(6); break;               // adDBDate
    case SQL_TYPE_TIME:
    case SQL_TIME: c.ado_type = 134; size(6); break;               // adDBTime
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: c.ado_type = 135; size(16); break;         // adDBTimeStamp
    case SQL_GUID: c.ado_type = 72; size(16); break;               // adGUID
    default: c.ado_type = 202; var(); break;                       // read as text
    }
}

/// Reads a column in chunks of `unit`-byte elements until the driver has given all of it.
template <class T>
SQLRETURN read_chunks(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT c_type, std::vector<T>& out, bool& is_null) {
    // Each call asks for kChunk elements at the end of `out` and keeps only what the driver wrote.
    // It stops at SQL_SUCCESS or SQL_NO_DATA, or returns the error code with `out` holding the
    // chunks read before it.
    constexpr std::size_t kChunk = 8192;
    is_null = false;
    out.clear();
    for (;;) {
        std::size_t old = out.size();
        out.resize(old + kChunk);
        SQLLEN indicator = 0;
        // Character data gets room for the terminator the driver appends.
        SQLLEN room = static_cast<SQLLEN>(kChunk * sizeof(T));
        SQLRETURN r = SQLGetData(stmt, col, c_type, out.data() + old, room, &indicator);
        // SQL_NO_DATA after a truncated chunk means the previous call delivered the last part.
        if (r == SQL_NO_DATA) {
            out.resize(old);
            return SQL_SUCCESS;
        }
        if (!ok(r)) {
            out.resize(old);
            return r;
        }
        // Null shows on the first call. The value is then empty and is_null is set.
        if (indicator == SQL_NULL_DATA) {
            out.clear();
            is_null = true;
            return SQL_SUCCESS;
        }
        // A character chunk holds at most kChunk - 1 units of data because of the terminator. A
        // binary chunk can be full.
        std::size_t terminator = c_type == SQL_C_BINARY ? 0 : 1;
        std::size_t got_units = kChunk - terminator;  // a full chunk (truncated)
        // `indicator` is the length still left, in bytes. If it fits, that many units were
        // written; otherwise the chunk was truncated and the loop asks again. A 20000-character
        // text takes 8191, 8191 and 3618 units over three calls.
        if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(T) <= kChunk - terminator)
            got_units = static_cast<std::size_t>(indicator) / sizeof(T);
        out.resize(old + got_units);
        if (r == SQL_SUCCESS) return SQL_SUCCESS;  // all of it
    }
}

}  // namespace

// ---- Connection -----------------------------------------------------------------------------------

Connection::Connection() = default;

// Destruction frees any handles still held.
Connection::~Connection() { disconnect(); }

namespace {

/// `connection_string` with StepAPI=1 added for the SQLite driver named by "Driver=", unless the
/// string sets StepAPI itself. Without it that driver runs a query whole when it is executed and
/// keeps every row in memory before the first fetch (a query without end never returns, one of
/// twenty million rows takes a gigabyte); with it each row is read as it is fetched, so a caller
/// keeps only what it wants and can stop between rows. A SQLite data source named by DSN keeps
/// the setting of its odbc.ini entry.
std::wstring with_row_stepping(const std::wstring& connection_string) {
    // Keys and values are compared lower-cased. Any StepAPI key, whatever its value, leaves the
    // string as given, and any Driver value containing sqlite3 counts.
    bool sqlite = false;
    for (const Attribute& a : parse_attributes(connection_string)) {
        std::wstring key = a.key, value = a.value;
        for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
        for (auto& c : value) c = static_cast<wchar_t>(std::towlower(c));
        if (key == L"stepapi") return connection_string;
        if (key == L"driver" && value.find(L"sqlite3") != std::wstring::npos) sqlite = true;
    }
    if (!sqlite) return connection_string;
    // "Driver=SQLite3;Database=a.db" becomes "Driver=SQLite3;Database=a.db;StepAPI=1". A string
    // ending in ';' gets no second separator.
    const bool separated = connection_string.empty() || connection_string.back() == L';';
    return connection_string + (separated ? L"StepAPI=1" : L";StepAPI=1");
}

}  // namespace

bool Connection::connect(const std::wstring& connection_string, bool read_only, Diagnostics& diagnostics) {
    // Frees the handles of an earlier connection first, so connect can be called again on the same
    // object.
    disconnect();
    // Lives to the end of the call, covering the allocation of both handles and the connect.
    Utf8Scope utf8;
    SQLHENV env = SQL_NULL_HENV;
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        diagnostics.push_back({L"HY001", L"the ODBC environment cannot be allocated"});
        return false;
    }
    // Stored at once, so disconnect frees the environment if a later step fails.
    env_ = env;
    // The ODBC version has to be set on the environment before a connection handle is allocated
    // from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        collect(SQL_HANDLE_ENV, env, diagnostics);
        disconnect();
        return false;
    }
    dbc_ = dbc;
    // Set on the connection handle before SQLDriverConnectW makes the connection.
    if (read_only)
        SQLSetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    auto text = to_sql(with_row_stepping(connection_string));
    SQLWCHAR completed[1024];
    SQLSMALLINT completed_length = 0;
    // The length argument is a SQLSMALLINT, hence the clamp at 32767 units. The completed string
    // is not read. SQL_DRIVER_NOPROMPT with no window makes the driver fail rather than ask for
    // missing values.
    SQLRETURN r = SQLDriverConnectW(dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), 32767)),
                                    completed, std::size(completed), &completed_length, SQL_DRIVER_NOPROMPT);
    if (!ok(r)) {
        collect(SQL_HANDLE_DBC, dbc, diagnostics);
        disconnect();
        return false;
    }
    connected_ = true;
    // Probed once per connection, this choice is copied into every Statement made from it.
    narrow_ = wide_calls_lose_pairs();
    return true;
}

// Sends a statement with two characters past U+FFFF through SQLNativeSqlW, which returns the text
// as the driver would send it. An unchanged return keeps the wide calls (false). Otherwise the
// UTF-8 probe is tried through SQLNativeSql, and true is returned only if it comes back byte for
// byte.
bool Connection::wide_calls_lose_pairs() {
    auto dbc = static_cast<SQLHDBC>(dbc_);
    const std::wstring probe = L"SELECT '\U0001F600\U00020000'";
    auto wide = to_sql(probe);
    SQLWCHAR wide_out[64] = {};
    SQLINTEGER wide_length = 0;
    // The SQLite driver ends its copy by writing a terminator into the *input* at the output's
    // size less one: each input buffer is at least as long as its output buffer.
    const std::size_t wide_count = wide.size();
    if (wide.size() < std::size(wide_out)) wide.resize(std::size(wide_out));
    SQLRETURN r = SQLNativeSqlW(dbc, wide.data(), static_cast<SQLINTEGER>(wide_count), wide_out,
                                static_cast<SQLINTEGER>(std::size(wide_out)), &wide_length);
    // A length at or past the buffer size means truncation and counts as a loss.
    if (ok(r) && wide_length >= 0 && static_cast<std::size_t>(wide_length) < std::size(wide_out) &&
        from_sql(wide_out, static_cast<std::size_t>(wide_length)) == probe)
        return false;  // the wide calls carry them
    const std::string narrow = to_utf8(probe);
    SQLCHAR narrow_out[64] = {};
    SQLINTEGER narrow_length = 0;
    std::string narrow_in = narrow;
    if (narrow_in.size() < sizeof narrow_out) narrow_in.resize(sizeof narrow_out);
    r = SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(narrow_in.data()), static_cast<SQLINTEGER>(narrow.size()), narrow_out,
                     static_cast<SQLINTEGER>(sizeof narrow_out), &narrow_length);
    // Only when the narrow calls carry them unchanged; else the wide calls stay (nothing better).
    return ok(r) && narrow_length >= 0 && static_cast<std::size_t>(narrow_length) < sizeof narrow_out &&
           std::string(reinterpret_cast<const char*>(narrow_out), static_cast<std::size_t>(narrow_length)) == narrow;
}

// May be called in any state and again. Each handle is freed only if held, the connection handle
// before its environment. SQLDisconnect runs only after a successful connect.
void Connection::disconnect() {
    narrow_ = false;
    if (dbc_) {
        if (connected_) SQLDisconnect(static_cast<SQLHDBC>(dbc_));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    }
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
    dbc_ = env_ = nullptr;
    connected_ = false;
}

namespace {
// The buffer length is in bytes, as SQLGetInfoW takes for strings. The zero-filled buffer keeps
// the result terminated for from_sql. Any failure gives empty text.
std::wstring info_text(void* dbc, SQLUSMALLINT kind) {
    if (!dbc) return {};
    SQLWCHAR text[256] = {};
    SQLSMALLINT length = 0;
    if (!ok(SQLGetInfoW(static_cast<SQLHDBC>(dbc), kind, text, sizeof text, &length))) return {};
    return from_sql(text);
}
}  // namespace

std::wstring Connection::dbms_name() const { return connected_ ? info_text(dbc_, SQL_DBMS_NAME) : std::wstring(); }
std::wstring Connection::driver_name() const { return connected_ ? info_text(dbc_, SQL_DRIVER_NAME) : std::wstring(); }

bool Connection::set_autocommit(bool on, Diagnostics& diagnostics) {
    SQLRETURN r = SQLSetConnectAttrW(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    // Diagnostics are appended, not replaced, so a caller making several calls collects all of
    // them.
    if (!ok(r)) collect(SQL_HANDLE_DBC, dbc_, diagnostics);
    return ok(r);
}

bool Connection::end_transaction(bool commit, Diagnostics& diagnostics) {
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!ok(r)) collect(SQL_HANDLE_DBC, dbc_, diagnostics);
    return ok(r);
}

std::unique_ptr<Statement> Connection::execute(const std::wstring& sql, const std::vector<std::wstring>& parameters,
                                               std::int64_t& affected, Diagnostics& diagnostics) {
    // Each text becomes a Text value, bound as SQL_WVARCHAR by the overload below.
    std::vector<Value> values(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        values[i].kind = Value::Kind::Text;
        values[i].text = parameters[i];
    }
    return execute(sql, values, affected, diagnostics);
}

std::unique_ptr<Statement> Connection::execute(const std::wstring& sql, const std::vector<Value>& parameters,
                                               std::int64_t& affected, Diagnostics& diagnostics) {
    // Stays -1 unless SQLRowCount succeeds after execution.
    affected = -1;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &stmt))) {
        collect(SQL_HANDLE_DBC, dbc_, diagnostics);
        return nullptr;
    }
    // The statement takes the handle and this connection's narrow_ choice before any step that can
    // fail.
    auto statement = std::make_unique<Statement>(stmt, narrow_);
    // The bound values and their lengths must live until the statement has run.
    std::vector<std::basic_string<SQLWCHAR>> texts(parameters.size());
    std::vector<SQLLEN> lengths(parameters.size());
    std::vector<SQLBIGINT> integers(parameters.size());
    std::vector<double> reals(parameters.size());
    // The four arrays are sized once before binding and never grow, so the addresses given to
    // SQLBindParameter do not move before execution.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Value& v = parameters[i];
        auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN r = SQL_SUCCESS;
        switch (v.kind) {
        case Value::Kind::Integer:
        case Value::Kind::Boolean:
            // Booleans travel in a BIGINT like integers, taken from `integer`.
            integers[i] = v.integer;
            r = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &integers[i], 0, nullptr);
            break;
        case Value::Kind::Real:
        case Value::Kind::Single:
            // Single values are sent as doubles.
            reals[i] = v.real;
            r = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &reals[i], 0, nullptr);
            break;
        case Value::Kind::Binary:
            // Sent at execution in pieces; the parameter's token is its index.
            lengths[i] = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(v.bytes.size()));
            // The column size is at least 1. The buffer pointer carries the token i + 1, not data,
            // so index 0 never gives a null token.
            r = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                 std::max<SQLULEN>(v.bytes.size(), 1), 0, reinterpret_cast<SQLPOINTER>(i + 1), 0,
                                 &lengths[i]);
            break;
        case Value::Kind::Null:
            // Null is sent as a wide-text null of size 1 with no buffer.
            lengths[i] = SQL_NULL_DATA;
            r = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0, &lengths[i]);
            break;
        default:  // text, and timestamps as their text
            texts[i] = to_sql(v.text);
            // The length is in bytes: "abc" is 3 units and 6 bytes. The column size is the unit
            // count, at least 1 for empty text.
            lengths[i] = static_cast<SQLLEN>(texts[i].size() * sizeof(SQLWCHAR));
            r = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                 std::max<SQLULEN>(texts[i].size(), 1), 0, texts[i].data(), lengths[i], &lengths[i]);
            break;
        }
        if (!ok(r)) {
            collect(SQL_HANDLE_STMT, stmt, diagnostics);
            return nullptr;
        }
    }
    SQLRETURN r;
    // The SQL text goes the way the probe chose: UTF-8 through the narrow call, else UTF-16
    // through the wide one.
    if (narrow_) {
        std::string text = to_utf8(sql);
        r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    } else {
        auto text = to_sql(sql);
        r = SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    }
    // Each data-at-exec parameter is requested in turn: SQLParamData returns SQL_NEED_DATA with
    // its token. The call after the last piece returns the statement's own result, which leaves
    // the loop in `r`.
    while (r == SQL_NEED_DATA) {
        SQLPOINTER token = nullptr;
        r = SQLParamData(stmt, &token);
        if (r != SQL_NEED_DATA) break;
        // Turns token i + 1 back into index i.
        const auto& bytes = parameters[reinterpret_cast<std::uintptr_t>(token) - 1].bytes;
        constexpr std::size_t kPiece = 1 << 16;
        std::size_t at = 0;
        do {
            // Sent in 64 KiB pieces: 150000 bytes go as 65536, 65536 and 18928.
            std::size_t n = std::min(kPiece, bytes.size() - at);
            static unsigned char nothing = 0;  // an empty value is one piece of no bytes
            auto* piece = bytes.empty() ? &nothing : const_cast<unsigned char*>(bytes.data() + at);
            if (!ok(SQLPutData(stmt, piece, static_cast<SQLLEN>(n)))) {
                collect(SQL_HANDLE_STMT, stmt, diagnostics);
                return nullptr;
            }
            at += n;
        } while (at < bytes.size());
    }
    // SQL_NO_DATA counts as success: ODBC 3 returns it for a searched UPDATE or DELETE that
    // affects no rows.
    if (!ok(r) && r != SQL_NO_DATA) {
        collect(SQL_HANDLE_STMT, stmt, diagnostics);
        return nullptr;
    }
    SQLLEN rows = -1;
    if (ok(SQLRowCount(stmt, &rows))) affected = rows;
    return statement;
}

// Lists tables with "%" as the table-name pattern and no catalog, schema or type filter. The
// result set is read like a query's.
std::unique_ptr<Statement> Connection::tables(Diagnostics& diagnostics) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &stmt))) {
        collect(SQL_HANDLE_DBC, dbc_, diagnostics);
        return nullptr;
    }
    auto statement = std::make_unique<Statement>(stmt, narrow_);
    SQLWCHAR any[] = {'%', 0};
    if (!ok(SQLTablesW(stmt, nullptr, 0, nullptr, 0, any, SQL_NTS, nullptr, 0))) {
        collect(SQL_HANDLE_STMT, stmt, diagnostics);
        return nullptr;
    }
    return statement;
}

// ---- Statement ------------------------------------------------------------------------------------

std::vector<Column> Statement::columns(Diagnostics& diagnostics) {
    // An empty result means no result set, no columns, or a failure. Only a failure adds
    // diagnostics. A failure on any column drops the columns already described.
    std::vector<Column> out;
    SQLSMALLINT count = 0;
    if (!ok(SQLNumResultCols(static_cast<SQLHSTMT>(stmt_), &count))) {
        collect(SQL_HANDLE_STMT, stmt_, diagnostics);
        return out;
    }
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[512] = {};
        SQLCHAR narrow_name[2048] = {};
        SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // The name is read narrow or wide as the connection chose. name_length is the full length,
        // possibly past the buffer, so it is clamped below to what was written before the
        // terminator.
        SQLRETURN r = narrow_ ? SQLDescribeCol(static_cast<SQLHSTMT>(stmt_), i, narrow_name, sizeof narrow_name,
                                               &name_length, &type, &size, &digits, &nullable)
                              : SQLDescribeColW(static_cast<SQLHSTMT>(stmt_), i, name, std::size(name), &name_length,
                                                &type, &size, &digits, &nullable);
        if (!ok(r)) {
            collect(SQL_HANDLE_STMT, stmt_, diagnostics);
            return {};
        }
        Column c;
        std::size_t length = name_length < 0 ? 0 : static_cast<std::size_t>(name_length);
        c.name = narrow_ ? from_utf8(narrow_name, std::min(length, sizeof narrow_name - 1))
                         : from_sql(name, std::min(length, std::size(name) - 1));
        c.sql_type = type;
        map_type(c, size);
        out.push_back(std::move(c));
    }
    return out;
}

// Has three outcomes: End after the last row (SQL_NO_DATA), Row on success with or without info,
// and Error with diagnostics otherwise.
Statement::Fetch Statement::fetch(Diagnostics& diagnostics) {
    SQLRETURN r = SQLFetch(static_cast<SQLHSTMT>(stmt_));
    if (r == SQL_NO_DATA) return Fetch::End;
    if (ok(r)) return Fetch::Row;
    collect(SQL_HANDLE_STMT, stmt_, diagnostics);
    return Fetch::Error;
}

// Reads each column of the fetched row in order with SQLGetData, by the ADO type map_type gave it.
// `columns` must come from columns() on this statement. On a failure, false is returned and `row`
// holds the cells read so far.
bool Statement::read_row(const std::vector<Column>& columns, std::vector<Value>& row, Diagnostics& diagnostics) {
    auto stmt = static_cast<SQLHSTMT>(stmt_);
    row.assign(columns.size(), Value{});
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto col = static_cast<SQLUSMALLINT>(i + 1);
        Value& v = row[i];
        SQLLEN indicator = 0;
        SQLRETURN r = SQL_SUCCESS;
        switch (columns[i].ado_type) {
        case 2: case 3: case 20: case 17: {
            SQLBIGINT n = 0;
            r = SQLGetData(stmt, col, SQL_C_SBIGINT, &n, sizeof n, &indicator);
            v.kind = Value::Kind::Integer;
            v.integer = n;
            // The width follows the ADO type: adSmallInt is 2, adBigInt is 8, and adInteger and
            // adUnsignedTinyInt are both 4.
            v.width = columns[i].ado_type == 2 ? 2 : columns[i].ado_type == 20 ? 8 : 4;
            break;
        }
        case 4: case 5: case 131: {
            double d = 0;
            r = SQLGetData(stmt, col, SQL_C_DOUBLE, &d, sizeof d, &indicator);
            // adNumeric is read as a double like adDouble. Only adSingle is marked Single.
            v.kind = columns[i].ado_type == 4 ? Value::Kind::Single : Value::Kind::Real;
            v.real = d;
            break;
        }
        case 11: {
            unsigned char b = 0;
            r = SQLGetData(stmt, col, SQL_C_BIT, &b, sizeof b, &indicator);
            v.kind = Value::Kind::Boolean;
            v.integer = b != 0;
            break;
        }
        case 133: case 134: case 135: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (columns[i].ado_type == 134) {
                SQL_TIME_STRUCT t{};
                r = SQLGetData(stmt, col, SQL_C_TYPE_TIME, &t, sizeof t, &indicator);
                // A time alone is placed on 30 December 1899, the zero day of an OLE Automation
                // DATE, so it converts to a pure time.
                ts.year = 1899, ts.month = 12, ts.day = 30;
                ts.hour = t.hour, ts.minute = t.minute, ts.second = t.second;
            } else {
                // adDBDate is read as a timestamp too, and an ODBC date converted to a timestamp
                // has zero time fields.
                r = SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator);
            }
            v.kind = Value::Kind::Timestamp;
            v.year = ts.year, v.month = ts.month, v.day = ts.day;
            v.hour = ts.hour, v.minute = ts.minute, v.second = ts.second;
            break;
        }
        case 128: case 204: case 205: {
            bool is_null = false;
            r = read_chunks(stmt, col, SQL_C_BINARY, v.bytes, is_null);
            v.kind = is_null ? Value::Kind::Null : Value::Kind::Binary;
            // read_chunks reports null itself and leaves `indicator` at 0, so a successful read
            // skips the check below.
            if (ok(r)) continue;
            break;
        }
        default: {
            std::vector<SQLWCHAR> units;
            bool is_null = false;
            r = read_chunks(stmt, col, SQL_C_WCHAR, units, is_null);
            v.kind = is_null ? Value::Kind::Null : Value::Kind::Text;
            v.text = from_sql(units.data(), units.size());
            if (ok(r)) continue;
            break;
        }
        }
        if (!ok(r)) {
            collect(SQL_HANDLE_STMT, stmt_, diagnostics);
            return false;
        }
        // For the fixed-size types, null shows only in the indicator. The cell is reset to a
        // default Value, whatever was stored above.
        if (indicator == SQL_NULL_DATA) v = Value{};
    }
    return true;
}

// Frees the handle once. Later calls do nothing.
void Statement::close() {
    if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_));
    stmt_ = nullptr;
}

// ---- Connection strings -----------------------------------------------------------------------------

std::vector<Attribute> parse_attributes(const std::wstring& text) {
    // Splits "key=value" pairs on ';'. Leading ';' and whitespace are skipped, keys are trimmed at
    // the end, and braced values keep ';' with "}}" standing for '}'. "Driver={SQLite3};Database =
    // a.db ;PWD={x}}y}" gives SQLite3, a.db and x}y. `begin` is the key's start and `end` the
    // pair's ';' or the text's end.
    std::vector<Attribute> out;
    std::size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && (text[i] == L';' || std::iswspace(text[i]))) ++i;
        if (i >= n) break;
        Attribute a;
        a.begin = i;
        std::size_t eq = text.find(L'=', i);
        std::size_t semi = text.find(L';', i);
        // A ';' before any '=' ends a key without a value. "x;y=1" gives key x, then y=1.
        if (eq == std::wstring::npos || (semi != std::wstring::npos && semi < eq)) {  // a key without value
            a.end = semi == std::wstring::npos ? n : semi;
            a.key = text.substr(i, a.end - i);
            while (!a.key.empty() && std::iswspace(a.key.back())) a.key.pop_back();
            out.push_back(std::move(a));
            i = a.end;
            continue;
        }
        a.key = text.substr(i, eq - i);
        while (!a.key.empty() && std::iswspace(a.key.back())) a.key.pop_back();
        i = eq + 1;
        while (i < n && text[i] == L' ') ++i;
        // A braced value runs to its closing brace, or to the end of the text if unclosed.
        // Anything after the brace up to the next ';' is skipped.
        if (i < n && text[i] == L'{') {
            ++i;
            while (i < n) {
                if (text[i] == L'}') {
                    if (i + 1 < n && text[i + 1] == L'}') {
                        a.value.push_back(L'}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                a.value.push_back(text[i++]);
            }
            while (i < n && text[i] != L';') ++i;
        } else {
            // Only spaces after '=' were skipped. An unbraced value runs to the next ';' and loses
            // trailing whitespace.
            std::size_t end = text.find(L';', i);
            if (end == std::wstring::npos) end = n;
            a.value = text.substr(i, end - i);
            while (!a.value.empty() && std::iswspace(a.value.back())) a.value.pop_back();
            i = end;
        }
        a.end = i;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace platform::ado::odbc

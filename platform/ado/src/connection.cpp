// The Connection and Command classes: opening ODBC connections from ADO connection strings,
// transactions as autocommit off and SQLEndTran, statements, and the errors raised from ODBC's
// diagnostics.
#include "ado_internal.h"

#include <cwctype>

namespace platform::ado {

namespace {

// Text of the adErrObjectClosed error raised by each Connection method that needs an open session.
const wchar_t kClosed[] = L"Operation is not allowed when the object is closed.";
// Replaces each secret found in error text. Its length also sets how far describe's search moves
// past each replacement.
const wchar_t kMask[] = L"******";

// Compares case-insensitively by towlower on each character, and the lengths must match. So "PWD"
// matches "pwd" but not "pwd ", and keys therefore need to arrive trimmed, as parse_attributes
// leaves them.
bool same_key(const std::wstring& a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// Lowers only `text`, so `part` must already be lower case, as "no such table" is at its one
// caller.
bool contains_no_case(const std::wstring& text, std::wstring_view part) {
    std::wstring t = text;
    for (auto& c : t) c = std::towlower(c);
    return t.find(part) != std::wstring::npos;
}

}  // namespace

// Joins the records one per line, then masks the secrets. A record with state 28000 and message
// "bad pwd x1" and secret "x1" gives "[28000] bad pwd ******".
std::wstring describe(const odbc::Diagnostics& diagnostics, const std::vector<std::wstring>& secrets) {
    std::wstring out;
    for (const auto& d : diagnostics) {
        if (!out.empty()) out += L'\n';
        out += L"[" + d.state + L"] " + d.message;
    }
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        // The search resumes after the inserted mask, not at `at`. Otherwise a secret found inside
        // the mask itself, such as "*", would be found and replaced again without end. Empty
        // secrets are skipped because an empty string matches everywhere.
        for (std::size_t at = out.find(secret); at != std::wstring::npos; at = out.find(secret, at + std::size(kMask) - 1))
            out.replace(at, secret.size(), kMask);
    }
    return out;
}

HRESULT fail(HRESULT hr, const std::wstring& source, const std::wstring& description) {
    return platform::com::report_error(hr, source, description);
}

HRESULT fail(HRESULT hr, const Session& session, const odbc::Diagnostics& diagnostics) {
    return fail(hr, session.source, describe(diagnostics, session.secrets));
}

// 42S02 is ODBC's base-table-not-found state and 42P01 is PostgreSQL's undefined table. The
// message test catches drivers that report a missing table under some other state.
HRESULT statement_error(const odbc::Diagnostics& diagnostics) {
    for (const auto& d : diagnostics)
        if (d.state == L"42S02" || d.state == L"42P01" || contains_no_case(d.message, L"no such table"))
            return DB_E_NOTABLE;
    return DB_E_ERRORSINCOMMAND;
}

// Wraps a name in brackets or double quotes and doubles each closing character inside it. With SQL
// Server, a]b becomes [a]]b]. With any other DBMS, a"b becomes "a""b".
std::wstring quote_identifier(std::wstring_view dbms, std::wstring_view name) {
    // Only a DBMS that reports exactly this name gets brackets. Every other DBMS gets the standard
    // double quote.
    bool brackets = dbms == L"Microsoft SQL Server";
    wchar_t open = brackets ? L'[' : L'"', close = brackets ? L']' : L'"';
    std::wstring out(1, open);
    for (wchar_t c : name) {
        out += c;
        if (c == close) out += c;
    }
    return out + close;
}

// Braces a value that parse_attributes would split or alter. Doubling each '}' lets the braced
// form read back the same: a;b becomes {a;b}, and x}y becomes {x}}y}.
std::wstring quote_connection_value(std::wstring_view value) {
    bool plain = value.find_first_of(L";{}=") == std::wstring_view::npos &&
                 (value.empty() || (!std::iswspace(value.front()) && !std::iswspace(value.back())));
    if (plain) return std::wstring(value);
    std::wstring out = L"{";
    for (wchar_t c : value) {
        out += c;
        if (c == L'}') out += c;
    }
    return out + L"}";
}

// Runs odbc::parse_attributes over a copy and adds where each value starts in `text`, for
// splicing. For "PWD=abc" the pair spans 0 to 7, '=' is at 3 and value_begin is 4. A pair without
// '=' gets has_value false and value_begin at its end.
std::vector<ConnectionAttribute> connection_attributes(std::wstring_view text) {
    std::wstring whole(text);
    std::vector<ConnectionAttribute> out;
    for (auto& a : odbc::parse_attributes(whole)) {
        ConnectionAttribute c;
        c.key = std::move(a.key);
        c.value = std::move(a.value);
        c.begin = a.begin;
        c.end = a.end;
        // The key never holds '=': the first '=' of the pair ends it.
        std::size_t eq = std::wstring_view(whole).substr(a.begin, a.end - a.begin).find(L'=');
        c.has_value = eq != std::wstring_view::npos;
        c.value_begin = c.has_value ? a.begin + eq + 1 : a.end;
        out.push_back(std::move(c));
    }
    return out;
}

// Case-insensitive, so "PWD", "Pwd" and "Password" all count. raw_Open uses the same test to
// collect secrets.
bool is_password_key(std::wstring_view key) {
    std::wstring k(key);
    return same_key(k, L"pwd") || same_key(k, L"password");
}

// Keeps keys and everything else, replacing each password value through to its pair's end.
// "UID=a;PWD={x;y}" becomes "UID=a;PWD=" followed by the mask, with the braces removed along with
// the value.
std::wstring mask_connection_passwords(std::wstring_view text, std::wstring_view mask) {
    std::wstring out;
    std::size_t copied = 0;
    for (const auto& a : connection_attributes(text)) {
        if (!a.has_value || !is_password_key(a.key)) continue;
        // Copies up to the value, including the key and '='.
        out.append(text.substr(copied, a.value_begin - copied));
        out.append(mask);
        copied = a.end;
    }
    // Appends the rest after the last password, or the whole text when there is none.
    out.append(text.substr(copied));
    return out;
}

namespace {

// session_ is null before Open, after Close and after a failed Open. is_open also requires its
// ODBC connection to be up.
class ConnectionImpl final : public AdoObject<_Connection, ConnectionImpl> {
public:
    // Covers a connection released without Close. Session::close also closes the cursors of
    // recordsets that still share the session.
    ~ConnectionImpl() {
        if (session_) session_->close();
    }

    std::shared_ptr<Session> session() const { return session_; }

    // Returns the text given to the last successful Open as passed, not the rebuilt ODBC string.
    // It is empty before any Open.
    HRESULT get_ConnectionString(BSTR* text) override {
        if (!text) return E_POINTER;
        *text = SysAllocStringLen(string_.data(), static_cast<UINT>(string_.size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_Mode(ConnectModeEnum* mode) override {
        if (!mode) return E_POINTER;
        *mode = mode_;
        return S_OK;
    }
    HRESULT put_Mode(ConnectModeEnum mode) override {
        // Mode is read only at Open, so it may change only while closed.
        if (is_open()) return fail(adErrObjectOpen, L"ADODB.Connection", L"Operation is not allowed when the object is open.");
        mode_ = mode;
        return S_OK;
    }
    HRESULT get_State(LONG* state) override {
        if (!state) return E_POINTER;
        *state = is_open() ? adStateOpen : adStateClosed;
        return S_OK;
    }
    HRESULT get_DbmsName(BSTR* name) override {
        if (!name) return E_POINTER;
        // Asked of the driver on each call. It is empty while closed.
        std::wstring n = is_open() ? session_->odbc.dbms_name() : std::wstring();
        *name = SysAllocStringLen(n.data(), static_cast<UINT>(n.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    // Builds a new session and stores it only after the driver connects. A refused provider or
    // failed connect therefore leaves the object closed and its string unchanged.
    HRESULT raw_Open(BSTR connection, BSTR user, BSTR password, LONG) override {
        if (is_open()) return fail(adErrObjectOpen, L"ADODB.Connection", L"Operation is not allowed when the object is open.");
        std::wstring text(connection ? connection : L"", SysStringLen(connection));
        auto session = std::make_shared<Session>();
        // An OLE DB provider other than ODBC's cannot be reached: refused, named. ODBC's own provider
        // (MSDASQL) is dropped, the rest goes to the driver manager.
        std::wstring odbc_text;
        std::wstring driver, dsn;
        for (const auto& a : odbc::parse_attributes(text)) {
            if (same_key(a.key, L"provider")) {
                std::wstring p = a.value;
                if (!same_key(p, L"msdasql") && !same_key(p, L"msdasql.1"))
                    return fail(adErrProviderNotFound, L"ADODB.Connection",
                                L"Provider cannot be found. It may not be properly installed. (Provider=" + p +
                                    L": only ODBC connection strings can be opened)");
                continue;
            }
            // Password values are recorded before connecting, so even the connect failure's
            // diagnostics are masked.
            if (is_password_key(a.key)) session->secrets.push_back(a.value);
            if (same_key(a.key, L"driver")) driver = a.value;
            if (same_key(a.key, L"dsn")) dsn = a.value;
            if (!odbc_text.empty()) odbc_text += L';';
            // Each pair written again as read here, so the driver manager reads the same pairs (and
            // the same password) as this parser and the masking of passwords built on it.
            std::wstring pair = text.substr(a.begin, a.end - a.begin);
            bool has_value = pair.find(L'=') != std::wstring::npos;
            // A pair without a value is passed on as written. A value is re-quoted, so "PWD =
            // {a;b}" becomes "PWD={a;b}", and a braced " x " keeps its braces.
            odbc_text += has_value ? a.key + L"=" + quote_connection_value(a.value) : pair;
        }
        std::wstring uid(user ? user : L"", SysStringLen(user)), pwd(password ? password : L"", SysStringLen(password));
        // The user and password arguments are appended after the string's own pairs.
        if (!uid.empty()) odbc_text += L";UID=" + quote_connection_value(uid);
        if (!pwd.empty()) {
            odbc_text += L";PWD=" + quote_connection_value(pwd);
            session->secrets.push_back(pwd);
        }
        // Sets the error source before the driver is known: the Driver value, else the DSN, else
        // the driver manager. Once connected, it is replaced below by the driver's own name.
        session->source = !driver.empty() ? driver : !dsn.empty() ? L"ODBC data source " + dsn : L"unixODBC";
        odbc::Diagnostics d;
        // The connection is read-only only when the read/write bits are exactly adModeRead.
        // adModeUnknown and adModeReadWrite connect read-write.
        if (!session->odbc.connect(odbc_text, (mode_ & adModeReadWrite) == adModeRead, d))
            return fail(E_FAIL, *session, d);
        std::wstring name = session->odbc.driver_name();
        if (!name.empty()) session->source = name;
        session_ = std::move(session);
        string_ = text;
        return S_OK;
    }
    HRESULT raw_Close() override {
        if (!is_open()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
        // Ends each recordset and any open transaction before disconnecting. Recordsets still
        // holding the Session see it closed.
        session_->close();
        session_.reset();
        return S_OK;
    }
    HRESULT raw_Execute(BSTR text, VARIANT* affected, LONG, _Recordset** result) override {
        if (result) *result = nullptr;
        if (!is_open()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
        return execute(session_, std::wstring(text ? text : L"", SysStringLen(text)), {}, affected, result);
    }
    HRESULT raw_BeginTrans(LONG* level) override {
        if (!is_open()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
        // One level only: a nested BeginTrans is refused, and the level reported is always 1.
        if (session_->in_transaction)
            return fail(XACT_E_XTIONEXISTS, session_->source, L"Only one transaction can be active on this session.");
        odbc::Diagnostics d;
        // Turning autocommit off is what starts the transaction. in_transaction is set only if the
        // driver accepts it.
        if (!session_->odbc.set_autocommit(false, d)) return fail(E_FAIL, *session_, d);
        session_->in_transaction = true;
        if (level) *level = 1;
        return S_OK;
    }
    HRESULT raw_OpenSchema(SchemaEnum schema, VARIANT, VARIANT, _Recordset** result) override {
        if (result) *result = nullptr;
        if (!is_open()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
        // Criteria and the schema ID are not read. Only adSchemaTables is served.
        if (schema != adSchemaTables)
            return fail(adErrFeatureNotAvailable, L"ADODB.Connection", L"Only the schema of tables (adSchemaTables) is available.");
        return open_tables_schema(session_, result);
    }
    HRESULT raw_CommitTrans() override { return end(/*commit=*/true); }
    HRESULT raw_RollbackTrans() override { return end(/*commit=*/false); }

private:
    bool is_open() const { return session_ && session_->odbc.connected(); }

    // The transaction counts as over even when SQLEndTran fails, and autocommit is turned back on
    // either way. Diagnostics from both calls collect in `d`, so one failure reports both.
    HRESULT end(bool commit) {
        if (!is_open()) return fail(adErrObjectClosed, L"ADODB.Connection", kClosed);
        if (!session_->in_transaction) return fail(XACT_E_NOTRANSACTION, session_->source, L"No transaction is active.");
        odbc::Diagnostics d;
        bool ended = session_->odbc.end_transaction(commit, d);
        session_->in_transaction = false;
        bool restored = session_->odbc.set_autocommit(true, d);
        return ended && restored ? S_OK : fail(E_FAIL, *session_, d);
    }

    std::shared_ptr<Session> session_;
    std::wstring string_;
    ConnectModeEnum mode_ = adModeUnknown;
};

class CommandImpl final : public AdoObject<_Command, CommandImpl> {
public:
    // Accepts only connections that session_of can resolve, because Execute needs their Session. A
    // closed one is accepted here and refused at Execute. Null detaches.
    HRESULT putref_ActiveConnection(IDispatch* connection) override {
        if (connection && !session_of(connection))
            return fail(adErrInvalidConnection, L"ADODB.Command",
                        L"The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
        connection_ = connection ? _ConnectionPtr(static_cast<IUnknown*>(connection)) : _ConnectionPtr();
        return S_OK;
    }
    HRESULT put_CommandText(BSTR text) override {
        text_.assign(text ? text : L"", SysStringLen(text));
        return S_OK;
    }
    HRESULT put_CommandType(CommandTypeEnum type) override {
        type_ = type;
        return S_OK;
    }
    HRESULT raw_Execute(VARIANT* affected, VARIANT* parameters, LONG options, _Recordset** result) override {
        if (result) *result = nullptr;
        // The session is looked up on each Execute, so the connection's current open state
        // decides.
        auto session = connection_ ? session_of(connection_.GetInterfacePtr()) : nullptr;
        if (!session || !session->odbc.connected())
            return fail(adErrInvalidConnection, L"ADODB.Command",
                        L"The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
        // adOptionUnspecified has every bit set, so it is excluded before testing adCmdTable.
        // Otherwise the type from put_CommandType applies.
        CommandTypeEnum type = options != adOptionUnspecified && (options & adCmdTable) ? adCmdTable : type_;
        // A table name is quoted for the DBMS. Orders runs SELECT * FROM [Orders] on SQL Server
        // and SELECT * FROM "Orders" elsewhere.
        std::wstring sql = type == adCmdTable ? L"SELECT * FROM " + quote_identifier(session->odbc.dbms_name(), text_) : text_;
        std::vector<std::wstring> values;
        if (HRESULT hr = parameter_texts(parameters, values); FAILED(hr)) return hr;
        return execute(session, sql, values, affected, result);
    }

private:
    /// The texts of the parameter values: an array of one dimension or a single value.
    static HRESULT parameter_texts(const VARIANT* parameters, std::vector<std::wstring>& out) {
        // No argument, VT_EMPTY, or VT_ERROR (how COM passes an omitted optional argument) each
        // leave `out` empty.
        if (!parameters || parameters->vt == VT_EMPTY || parameters->vt == VT_ERROR) return S_OK;
        // One level of by-reference variant is unwrapped. Anything but a one-dimensional VARIANT
        // array, including other arrays, is taken as one value.
        const VARIANT* p = parameters->vt == (VT_BYREF | VT_VARIANT) && parameters->pvarVal ? parameters->pvarVal : parameters;
        std::vector<const VARIANT*> values;
        if (p->vt == (VT_ARRAY | VT_VARIANT) && p->parray && p->parray->cDims == 1) {
            const auto* cells = static_cast<const VARIANT*>(p->parray->pvData);
            for (ULONG i = 0; i < p->parray->rgsabound[0].cElements; ++i) values.push_back(cells + i);
        } else {
            values.push_back(p);
        }
        for (const VARIANT* v : values) {
            _variant_t text;
            // Null and Empty are refused, as is any value VariantChangeType cannot turn into text.
            // An integer 42 becomes "42".
            if (v->vt == VT_NULL || v->vt == VT_EMPTY || FAILED(VariantChangeType(&text, v, 0, VT_BSTR)))
                return fail(adErrInvalidArgument, L"ADODB.Command",
                            L"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
            out.emplace_back(text.bstrVal ? text.bstrVal : L"", SysStringLen(text.bstrVal));
        }
        return S_OK;
    }

    _ConnectionPtr connection_;
    std::wstring text_;
    CommandTypeEnum type_ = adCmdUnknown;
};

// Builds a T and returns the interface `riid` in `ppv`. The Release after QueryInterface gives up
// the pointer held in `object`, so the caller's reference is the one that remains.
template <class T>
HRESULT create(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    auto* object = new (std::nothrow) T;
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace

// Returns the shared session of a connection created by this module, for Command and recordsets.
std::shared_ptr<Session> session_of(IUnknown* connection) {
    if (!connection) return nullptr;
    _Connection* c = nullptr;
    if (FAILED(connection->QueryInterface(_Connection::iid, reinterpret_cast<void**>(&c)))) return nullptr;
    // dynamic_cast tells this module's connections apart from any other _Connection
    // implementation, which gets null.
    auto* impl = dynamic_cast<ConnectionImpl*>(c);
    std::shared_ptr<Session> s = impl ? impl->session() : nullptr;
    // The QueryInterface reference is dropped, and the returned shared_ptr keeps the session alive
    // on its own.
    c->Release();
    return s;
}

HRESULT create_connection(REFIID riid, void** ppv) { return create<ConnectionImpl>(riid, ppv); }
HRESULT create_command(REFIID riid, void** ppv) { return create<CommandImpl>(riid, ppv); }

// Registers the three ProgIDs, each with the creation function that builds it.
void register_classes() {
    platform::com::register_builtin_class(CLSID_Connection, L"ADODB.Connection", create_connection);
    platform::com::register_builtin_class(CLSID_Command, L"ADODB.Command", create_command);
    platform::com::register_builtin_class(CLSID_Recordset, L"ADODB.Recordset", create_recordset);
}

}  // namespace platform::ado

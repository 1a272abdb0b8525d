#pragma once
// ADO-style data access over unixODBC: the Connection, Command and forward-only, read-only
// Recordset classes with their Fields, under ADO's interface shapes and enum values. Connection
// strings go to ODBC unchanged ("Driver=SQLite3;Database=FILE", "DSN=..."); an OLE DB provider
// other than ODBC's is refused. Interfaces carry raw_ methods that return HRESULTs (with an error
// object: source and description) and wrapper methods that throw `_com_error`, as callers of ADO
// are used to.
#include "platform/com/comutil.h"

#include <string>
#include <string_view>
#include <vector>

// ---- Enum values, as ADO numbers them ---------------------------------------------------------------

enum DataTypeEnum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

enum ConnectModeEnum : int {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 0xC,
    adModeShareDenyNone = 0x10,
    adModeRecursive = 0x400000,
};

enum CommandTypeEnum : int {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adCmdFile = 256,
    adCmdTableDirect = 512,
};

enum ConnectOptionEnum : int { adConnectUnspecified = -1, adAsyncConnect = 0x10 };
enum ExecuteOptionEnum : int { adOptionUnspecified = -1, adExecuteNoRecords = 0x80 };
enum CursorTypeEnum : int { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};
enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1 };
enum BookmarkEnum : int { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
enum GetRowsOptionEnum : int { adGetRowsRest = -1 };
enum SchemaEnum : int { adSchemaTables = 20 };

// ---- Errors -----------------------------------------------------------------------------------------

/// Failures of statements, from the provider's side (OLE DB numbers).
inline constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);  // statement refused
inline constexpr HRESULT DB_E_NOTABLE = static_cast<HRESULT>(0x80040E37u);          // no such table
inline constexpr HRESULT XACT_E_NOTRANSACTION = static_cast<HRESULT>(0x8004D00Eu);
inline constexpr HRESULT XACT_E_XTIONEXISTS = static_cast<HRESULT>(0x8004D013u);
/// Failures of the ADO objects themselves (ADO's ErrorValueEnum in the 0x800A facility).
inline constexpr HRESULT adErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
inline constexpr HRESULT adErrInvalidArgument = static_cast<HRESULT>(0x800A0BB9u);
inline constexpr HRESULT adErrFeatureNotAvailable = static_cast<HRESULT>(0x800A0CB3u);
inline constexpr HRESULT adErrItemNotFound = static_cast<HRESULT>(0x800A0CC1u);
inline constexpr HRESULT adErrObjectClosed = static_cast<HRESULT>(0x800A0E78u);
inline constexpr HRESULT adErrObjectOpen = static_cast<HRESULT>(0x800A0E79u);
inline constexpr HRESULT adErrProviderNotFound = static_cast<HRESULT>(0x800A0E7Au);
inline constexpr HRESULT adErrInvalidConnection = static_cast<HRESULT>(0x800A0E7Du);

// ---- Classes ----------------------------------------------------------------------------------------

inline constexpr CLSID CLSID_Connection = platform::com::guid("00000514-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Command = platform::com::guid("00000507-0000-0010-8000-00AA006D2EA4");
inline constexpr CLSID CLSID_Recordset = platform::com::guid("00000535-0000-0010-8000-00AA006D2EA4");

struct Field;
struct Fields;
struct _Recordset;
struct _Connection;
struct _Command;
using FieldPtr = _com_ptr_t<Field>;
using FieldsPtr = _com_ptr_t<Fields>;
using _RecordsetPtr = _com_ptr_t<_Recordset>;
using _ConnectionPtr = _com_ptr_t<_Connection>;
using _CommandPtr = _com_ptr_t<_Command>;

/// One column of a recordset: its name, ADO type, defined size (bytes for fixed-size types,
/// characters or bytes for text and binary ones) and the current row's value (VT_NULL for NULL).
struct Field : IDispatch {
    static constexpr IID iid = platform::com::guid("00001569-0000-0010-8000-00AA006D2EA4");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Type(DataTypeEnum* type) = 0;
    virtual HRESULT get_DefinedSize(LONG* size) = 0;
    virtual HRESULT get_Value(VARIANT* value) = 0;
    /// Sets the value of the row being added (AddNew); adErrFeatureNotAvailable on a read row.
    virtual HRESULT put_Value(VARIANT value) = 0;
    /// Bytes of a binary value, characters of a text one, 0 for NULL; of the row being added too.
    virtual HRESULT get_ActualSize(LONG* size) = 0;
    /// The first `length` bytes of a binary value (VT_ARRAY | VT_UI1), as much as there is when
    /// it holds fewer; VT_NULL for NULL.
    virtual HRESULT raw_GetChunk(LONG length, VARIANT* chunk) = 0;
    /// Appends bytes (VT_ARRAY | VT_UI1) or text to the value of the row being added.
    virtual HRESULT raw_AppendChunk(VARIANT data) = 0;

    _bstr_t GetName();
    DataTypeEnum GetType();
    LONG GetDefinedSize();
    _variant_t GetValue();
    void PutValue(const _variant_t& value);
    LONG GetActualSize();
    _variant_t GetChunk(LONG length);
    void AppendChunk(const _variant_t& data);

protected:
    ~Field() = default;
};

struct Fields : IDispatch {
    static constexpr IID iid = platform::com::guid("00001564-0000-0010-8000-00AA006D2EA4");
    virtual HRESULT get_Count(LONG* count) = 0;
    /// By position (a number, 0 first) or by name (text, without regard to case);
    /// adErrItemNotFound for neither.
    virtual HRESULT get_Item(VARIANT index, Field** field) = 0;

    LONG GetCount();
    FieldPtr GetItem(const _variant_t& index);

protected:
    ~Fields() = default;
};

/// A forward-only, read-only recordset. EOF and BOF are both true on an empty result; moving past
/// the end or backwards is refused (adErrNoCurrentRecord, adErrFeatureNotAvailable). A recordset of
/// a statement that returns no rows is closed (adErrObjectClosed for its EOF).
/// Opened on a table (adCmdTable) with a lock other than adLockReadOnly, it adds rows: it shows the
/// table's fields and none of its rows; AddNew starts a row, its fields take values (PutValue,
/// AppendChunk), and Update stores it as one INSERT with the values bound.
struct _Recordset : IDispatch {
    static constexpr IID iid = platform::com::guid("00001556-0000-0010-8000-00AA006D2EA4");
    /// Runs `source` (SQL text; a table name with adCmdTable) on `connection` (a _Connection, as
    /// VT_DISPATCH, or a connection string as VT_BSTR).
    virtual HRESULT raw_Open(VARIANT source, VARIANT connection, CursorTypeEnum cursor, LockTypeEnum lock, LONG options) = 0;
    virtual HRESULT raw_Close() = 0;
    virtual HRESULT get_State(LONG* state) = 0;
    virtual HRESULT get_EOF(VARIANT_BOOL* eof) = 0;
    virtual HRESULT get_BOF(VARIANT_BOOL* bof) = 0;
    virtual HRESULT raw_MoveNext() = 0;
    /// Moves `count` rows forward from the current row (`start` must be missing or
    /// adBookmarkCurrent); a negative count is refused.
    virtual HRESULT raw_Move(LONG count, VARIANT start) = 0;
    virtual HRESULT get_Fields(Fields** fields) = 0;
    /// Up to `rows` rows (adGetRowsRest: all that remain) from the current one into a
    /// two-dimensional VT_ARRAY | VT_VARIANT, fields by rows; the recordset is then past them.
    /// `start` and `fields` must be missing.
    virtual HRESULT raw_GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* out) = 0;
    /// Starts a new row (field lists must be missing); a row already started is dropped.
    virtual HRESULT raw_AddNew(VARIANT fields, VARIANT values) = 0;
    /// Stores the row started by AddNew: the fields given values, the others left to the table.
    virtual HRESULT raw_Update(VARIANT fields, VARIANT values) = 0;

    void Open(const _variant_t& source, const _variant_t& connection, CursorTypeEnum cursor, LockTypeEnum lock,
              LONG options);
    void Close();
    LONG GetState();
    VARIANT_BOOL GetEOF();
    VARIANT_BOOL GetBOF();
    void MoveNext();
    void Move(LONG count, const _variant_t& start = vtMissing);
    FieldsPtr GetFields();
    _variant_t GetRows(LONG rows, const _variant_t& start = vtMissing, const _variant_t& fields = vtMissing);
    void AddNew(const _variant_t& fields = vtMissing, const _variant_t& values = vtMissing);
    void Update(const _variant_t& fields = vtMissing, const _variant_t& values = vtMissing);

protected:
    ~_Recordset() = default;
};

/// A connection to an ODBC data source. Errors carry the driver as source and its diagnostics,
/// each with its SQLSTATE, as description (a password of the connection string shown masked):
/// DB_E_NOTABLE for a missing table, DB_E_ERRORSINCOMMAND for another refused statement, E_FAIL
/// for anything else.
struct _Connection : IDispatch {
    static constexpr IID iid = platform::com::guid("00001550-0000-0010-8000-00AA006D2EA4");
    virtual HRESULT get_ConnectionString(BSTR* text) = 0;
    virtual HRESULT get_Mode(ConnectModeEnum* mode) = 0;
    /// Only while closed (adErrObjectOpen otherwise); adModeRead opens read-only.
    virtual HRESULT put_Mode(ConnectModeEnum mode) = 0;
    virtual HRESULT get_State(LONG* state) = 0;
    /// The DBMS name the driver reports ("SQLite", "PostgreSQL", "Microsoft SQL Server"); "" while
    /// closed.
    virtual HRESULT get_DbmsName(BSTR* name) = 0;
    /// `user` and `password`, when not empty, are added as UID and PWD.
    virtual HRESULT raw_Open(BSTR connection, BSTR user, BSTR password, LONG options) = 0;
    /// Closes the connection and every recordset still open on it.
    virtual HRESULT raw_Close() = 0;
    /// Runs SQL text; the recordset is closed when the statement returns no rows. `affected`
    /// (optional) receives the number of rows changed as VT_I4.
    virtual HRESULT raw_Execute(BSTR text, VARIANT* affected, LONG options, _Recordset** result) = 0;
    /// Turns autocommit off until CommitTrans or RollbackTrans; the level is 1 (no nesting:
    /// XACT_E_XTIONEXISTS inside a transaction).
    virtual HRESULT raw_BeginTrans(LONG* level) = 0;
    /// XACT_E_NOTRANSACTION outside a transaction.
    virtual HRESULT raw_CommitTrans() = 0;
    virtual HRESULT raw_RollbackTrans() = 0;
    /// adSchemaTables only (adErrFeatureNotAvailable otherwise), without restrictions: the driver's
    /// tables of every type with the columns TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE and
    /// DESCRIPTION.
    virtual HRESULT raw_OpenSchema(SchemaEnum schema, VARIANT restrictions, VARIANT schema_id, _Recordset** result) = 0;

    _bstr_t GetConnectionString();
    ConnectModeEnum GetMode();
    void PutMode(ConnectModeEnum mode);
    LONG GetState();
    _bstr_t GetDbmsName();
    void Open(const _bstr_t& connection, const _bstr_t& user, const _bstr_t& password, LONG options);
    void Close();
    _RecordsetPtr Execute(const _bstr_t& text, VARIANT* affected, LONG options);
    LONG BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    _RecordsetPtr OpenSchema(SchemaEnum schema, const _variant_t& restrictions = vtMissing,
                             const _variant_t& schema_id = vtMissing);

protected:
    ~_Connection() = default;
};

struct _Command : IDispatch {
    static constexpr IID iid = platform::com::guid("B08400BD-F9D1-4D02-B856-71D5DBA123E9");
    /// The _Connection the command runs on (adErrInvalidConnection for another object).
    virtual HRESULT putref_ActiveConnection(IDispatch* connection) = 0;
    virtual HRESULT put_CommandText(BSTR text) = 0;
    virtual HRESULT put_CommandType(CommandTypeEnum type) = 0;
    /// adErrInvalidConnection without an open connection; else as _Connection::raw_Execute, with
    /// `parameters` (optional: a VT_ARRAY | VT_VARIANT of one dimension, or one value) bound as text
    /// to the '?' markers of the command text, in order; a NULL or missing value is refused.
    virtual HRESULT raw_Execute(VARIANT* affected, VARIANT* parameters, LONG options, _Recordset** result) = 0;

    void PutRefActiveConnection(IDispatch* connection);
    void PutCommandText(const _bstr_t& text);
    void PutCommandType(CommandTypeEnum type);
    _RecordsetPtr Execute(VARIANT* affected, VARIANT* parameters, LONG options);

protected:
    ~_Command() = default;
};

namespace platform::ado {

/// Makes Connection, Command and Recordset creatable through CoCreateInstance by CLSID and by
/// ProgID ("ADODB.Connection", "ADODB.Command", "ADODB.Recordset"). Harmless to call again.
void register_classes();

/// `name` as a quoted identifier for the DBMS a connection reports: in brackets with ']' doubled
/// for Microsoft SQL Server, in double quotes with '"' doubled for every other.
std::wstring quote_identifier(std::wstring_view dbms, std::wstring_view name);

/// A value for an ODBC connection string: as it is when plain, else in braces with '}' doubled
/// (when it holds ';', '{', '}', '=' or blanks at either end), so that it cannot add attributes.
std::wstring quote_connection_value(std::wstring_view value);

/// One `key=value` pair of a connection string as Connection::Open reads it: the key with blanks
/// trimmed, the value unquoted (braces removed, '}}' as '}'), and where the pair lies in the text.
struct ConnectionAttribute {
    std::wstring key;
    std::wstring value;
    bool has_value = false;          // false for a part without '='
    std::size_t begin = 0;           // the key's first character
    std::size_t value_begin = 0;     // just after '=' (blanks and braces included); `end` without '='
    std::size_t end = 0;             // the ';' that ends the pair, or the end of the text
};
/// The pairs of `text` in order, as the connection reads them before handing them to ODBC.
std::vector<ConnectionAttribute> connection_attributes(std::wstring_view text);
/// True for the keys whose value the driver takes as the password: PWD and Password, in any case.
bool is_password_key(std::wstring_view key);
/// `text` with the value of every password pair (as connection_attributes reads it, so exactly what
/// the driver takes as the password) replaced by `mask`; everything else as it was.
std::wstring mask_connection_passwords(std::wstring_view text, std::wstring_view mask = L"***");

}  // namespace platform::ado

#pragma once
// The ODBC side of the data-access classes, behind declarations free of ODBC's headers (whose
// Windows type names clash with ours): one connection handle, statements over it, column
// descriptions with their ADO types, and row values in a neutral form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::ado::odbc {

/// One diagnostic record of a failed call.
struct Diagnostic {
    std::wstring state;    // SQLSTATE, five characters
    std::wstring message;  // the driver's message text
};
using Diagnostics = std::vector<Diagnostic>;

/// A column of a result: its name, the ADO type code and defined size it maps to.
struct Column {
    std::wstring name;
    int sql_type = 0;
    int ado_type = 0;
    std::int32_t defined_size = 0;
};

/// One value of a row.
struct Value {
    enum class Kind { Null, Integer, Real, Single, Boolean, Text, Binary, Timestamp } kind = Kind::Null;
    int width = 4;  // bytes of an Integer: 2, 4 or 8
    std::int64_t integer = 0;
    double real = 0;
    std::wstring text;
    std::vector<unsigned char> bytes;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Statement;

/// An ODBC connection: environment and connection handles, connected or not.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// SQLDriverConnect without prompting; false with the diagnostics on failure.
    bool connect(const std::wstring& connection_string, bool read_only, Diagnostics& diagnostics);
    void disconnect();
    bool connected() const { return connected_; }
    std::wstring dbms_name() const;
    std::wstring driver_name() const;
    /// Autocommit on or off.
    bool set_autocommit(bool on, Diagnostics& diagnostics);
    bool end_transaction(bool commit, Diagnostics& diagnostics);
    /// Runs `sql` with `parameters` bound as text to its '?' markers, in order; null with the
    /// diagnostics on failure. `affected` receives the row count (-1 when the driver does not know).
    std::unique_ptr<Statement> execute(const std::wstring& sql, const std::vector<std::wstring>& parameters,
                                       std::int64_t& affected, Diagnostics& diagnostics);
    /// As above with typed parameters: NULL, integers, reals, text, and binary values, which go
    /// to the driver in pieces through SQLPutData.
    std::unique_ptr<Statement> execute(const std::wstring& sql, const std::vector<Value>& parameters,
                                       std::int64_t& affected, Diagnostics& diagnostics);
    /// The catalogue's tables of every type (SQLTables over every catalogue and schema).
    std::unique_ptr<Statement> tables(Diagnostics& diagnostics);

private:
    /// Whether characters outside the Basic Multilingual Plane are lost in the driver manager's
    /// wide calls but carried by its narrow ones: true for a driver without wide entry points, whose
    /// wide calls unixODBC converts through UCS-2 (no surrogate pairs). Such a driver gets its SQL
    /// texts, and gives its column names, in UTF-8 through the narrow calls, which the driver manager
    /// passes on unchanged. Values keep going through bound wide buffers, which the driver converts
    /// itself. (Messages stay wide: the driver manager keeps them as UCS-2 whichever call reads them.)
    bool wide_calls_lose_pairs();

    void* env_ = nullptr;
    void* dbc_ = nullptr;
    bool connected_ = false;
    bool narrow_ = false;
};

/// A statement with its result; freed by close() or destruction.
class Statement {
public:
    /// `narrow`: the connection's driver takes UTF-8 through the narrow calls (Connection::narrow_).
    explicit Statement(void* handle, bool narrow = false) : stmt_(handle), narrow_(narrow) {}
    ~Statement() { close(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// The result's columns (none for a statement that returns no rows).
    std::vector<Column> columns(Diagnostics& diagnostics);
    enum class Fetch { Row, End, Error };
    Fetch fetch(Diagnostics& diagnostics);
    /// Reads every column of the current row into `row`; false on a driver error.
    bool read_row(const std::vector<Column>& columns, std::vector<Value>& row, Diagnostics& diagnostics);
    void close();

private:
    void* stmt_ = nullptr;
    bool narrow_ = false;
};

/// ODBC's connection-string attribute syntax: `key=value` pairs separated by ';', a value in braces
/// may hold ';' and '=' and doubles '}'. Keys compare without regard to case.
struct Attribute {
    std::wstring key;
    std::wstring value;   // unquoted
    std::size_t begin = 0, end = 0;  // the pair's extent in the text, separator excluded
};
std::vector<Attribute> parse_attributes(const std::wstring& text);

}  // namespace platform::ado::odbc

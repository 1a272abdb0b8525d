#pragma once
// Statements built from names and field descriptions, in the dialect of the connected database:
// pure functions (dialect, names, fields -> text and bound parameters), so that they are checked
// without a server. Names are always quoted identifiers; values compared in catalogue queries are
// bound parameters (literals with '' doubled on SQL Server, whose catalogue texts stay as they
// always were).
#include "tablink/ado_server.h"
#include "tablink/column_length.h"

#include "platform/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace tablink::sql {

enum class Dialect { SqlServer, Sqlite, Postgresql };

/// The dialect of the DBMS name a driver reports: "Microsoft SQL Server", "SQLite"; any other
/// database is spoken to as PostgreSQL is (standard quoting and information_schema).
Dialect dialect_of(std::wstring_view dbms);

/// A statement with the values bound to its '?' markers, in order.
struct Statement {
    std::wstring text;
    std::vector<std::wstring> parameters;
};

/// Where a table lives: the database given by the caller (null: the connection's own) and, for
/// PostgreSQL, the connected database's name, the only one accepted there.
struct Place {
    const wchar_t* database = nullptr;
    std::wstring current_database;
};

/// `name` quoted for the dialect ([a]]b] or "a""b"); fails for a name holding NUL.
[[nodiscard]] Result<std::wstring> quote(Dialect d, std::wstring_view name);

/// CREATE TABLE with one column clause a field whose type the dialect knows (type names compare
/// without regard to case); fails when no field gives a clause or a name cannot be quoted.
[[nodiscard]] Result<Statement> create_table(Dialect d, std::wstring_view table, const CZAFTableFieldArray& fields,
                                             const Place& place);
/// The objects named `table`: one row each.
[[nodiscard]] Result<Statement> table_exists(Dialect d, std::wstring_view table, const Place& place);
/// The columns of `table` in order: name, type and length (SQL Server: the type as its xtype).
[[nodiscard]] Result<Statement> table_columns(Dialect d, std::wstring_view table, const Place& place);
/// SQL Server's xtype-to-name map of systypes.
[[nodiscard]] Result<Statement> type_names(const Place& place);
/// The user tables of the database `place` names (required).
[[nodiscard]] Result<Statement> user_tables(Dialect d, const Place& place);
[[nodiscard]] Result<Statement> drop_table(Dialect d, std::wstring_view table);
/// ALTER TABLE ... DROP COLUMN on the three-part name.
[[nodiscard]] Result<Statement> drop_column(Dialect d, std::wstring_view table, std::wstring_view column,
                                            const Place& place);
/// The error code of add_column for a type text that is not a type name.
inline constexpr int kNotATypeName = 1;
/// ALTER TABLE ... ADD; fails (kNotATypeName) for a type text other than a type name optionally followed by numbers
/// in parentheses (letters, digits, spaces, commas and parentheses only).
[[nodiscard]] Result<Statement> add_column(Dialect d, std::wstring_view table, const CZAFTableField& field,
                                           const Place& place);

/// A column type as the database reports it in its catalogue (SQLite: the declared type;
/// PostgreSQL: information_schema's data_type and character_maximum_length) in the names table
/// definitions use: int 4, varchar with its length, float 8, real 4, image 16, datetime 8, text 16;
/// "" and 0 for a type without such a name. Fails for a length that column_length refuses. Plain
/// bounded scanning: catalogue texts of any length are read without recursion.
struct PartType {
    std::wstring type;
    int size = 0;
};
[[nodiscard]] Result<PartType> part_type(Dialect d, std::wstring_view type, std::wstring_view length);

/// The name of the ADO DataTypeEnum constant `code` ("adInteger"), "*UNKNOWN*" for another code.
CString AdoTypeName(int code);
/// The SQL Server type for an ADO type name (compared without regard to case), and the size to
/// store: `defined_size` for adVarChar, fixed sizes otherwise; varchar 50 for any other name.
int SqlTypeFromAdoName(const CString& ado_name, int defined_size, CString& sql_type);

}  // namespace tablink::sql

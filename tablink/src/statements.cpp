// Statements of table definitions and catalogue questions for SQL Server, SQLite and PostgreSQL.
#include "statements.h"

#include "platform/win/codepage.h"

#include <climits>
#include <cstdio>
#include <cwctype>
#include <iterator>

namespace tablink::sql {

namespace {

// Each wchar_t is lowered on its own with towlower, so the result depends on the current C locale.
std::wstring lower(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

platform::Unexpected refuse(const std::wstring& why) { return platform::fail(platform::win::narrow(why)); }

// The view covers GetLength() characters, not just up to the first NUL, so a NUL inside a CString
// reaches quote's NUL check instead of silently shortening the name.
std::wstring_view view(const CString& s) { return {s.GetString(), static_cast<std::size_t>(s.GetLength())}; }

bool blank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
// These are ASCII only, unlike blank(), which follows iswspace and the locale.
bool ascii_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool ascii_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The result points into the same characters as s, so the text must outlive the returned view.
std::wstring_view trimmed(std::wstring_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void skip_blanks(std::wstring_view s, std::size_t& at) {
    while (at < s.size() && blank(s[at])) ++at;
}

/// The digits from `at` on (moving past them): false when there are none.
bool skip_digits(std::wstring_view s, std::size_t& at) {
    std::size_t from = at;
    while (at < s.size() && ascii_digit(s[at])) ++at;
    return at > from;
}

/// At most `limit` characters of a text quoted in a message, "…" standing for the rest.
std::wstring shown(std::wstring_view text, std::size_t limit = 60) {
    // Limits count wchar_t units, so a 70-unit text gives its first 60 units plus "…". A surrogate
    // pair that straddles the limit is cut in half.
    if (text.size() <= limit) return std::wstring(text);
    return std::wstring(text.substr(0, limit)) + L"…";
}

/// shown() on one line: control characters as "\xHH", as a client's text may hold line breaks.
std::wstring shown_on_one_line(std::wstring_view text) {
    std::wstring out;
    // The text is cut before escaping, so each escaped character lengthens the result by three
    // more units.
    for (wchar_t c : shown(text)) {
        // Every unit from 0x20 up is kept, non-ASCII included, except DEL. A line break (0x0A)
        // comes out as the four characters \x0A.
        if (c >= 0x20 && c != 0x7F) {
            out += c;
            continue;
        }
        wchar_t escape[8];
        // Only units below 0x20 and 0x7F get here, so two hex digits and the NUL fit in the
        // eight-unit buffer.
        std::swprintf(escape, std::size(escape), L"\\x%02X", static_cast<unsigned>(c));
        out += escape;
    }
    return out;
}

/// A type name optionally followed by one or two numbers in parentheses ("int", "decimal(10,2)"):
/// letters, digits and spaces after a first letter, blanks around it.
bool is_type_text(std::wstring_view type) {
    std::wstring_view t = trimmed(type);
    if (t.empty() || !ascii_letter(t[0])) return false;
    std::size_t at = 1;
    while (at < t.size() && (ascii_letter(t[at]) || ascii_digit(t[at]) || t[at] == L' ')) ++at;
    if (at == t.size()) return true;
    if (t[at++] != L'(') return false;
    skip_blanks(t, at);
    if (!skip_digits(t, at)) return false;
    skip_blanks(t, at);
    if (at < t.size() && t[at] == L',') {
        ++at;
        skip_blanks(t, at);
        if (!skip_digits(t, at)) return false;
        skip_blanks(t, at);
    }
    // The ')' must be the very last character, so "a(1))" and "a(1)x" fail.
    return at + 1 == t.size() && t[at] == L')';
}

/// The table's name with its database: [db].dbo.[t] on SQL Server, "db"."t" on SQLite (an attached
/// database), "t" on PostgreSQL, where only the connected database is accepted.
Result<std::wstring> qualified(Dialect d, std::wstring_view table, const Place& place) {
    // The table is quoted first, so a NUL in it fails even when no database is given.
    auto t = quote(d, table);
    if (!t) return t;
    // Without a database the name is only quoted, e.g. [t] on SQL Server or "t" on SQLite and
    // PostgreSQL.
    if (!place.database) return t;
    auto db = quote(d, place.database);
    if (!db) return db;
    switch (d) {
    // Database sales and table a]b give [sales].dbo.[a]]b].
    case Dialect::SqlServer: return *db + L".dbo." + *t;
    case Dialect::Sqlite: return *db + L"." + *t;
    case Dialect::Postgresql:
        // The comparison is exact and case-sensitive, between the given name and the stored name
        // of the connected database.
        if (place.database != place.current_database)
            return refuse(L"database \"" + std::wstring(place.database) + L"\" is not the connected database \"" +
                          place.current_database + L"\": PostgreSQL reaches tables of the connected database only");
        return t;
    }
    // This line is reached only for a value outside the three enumerators.
    return t;
}

/// A catalogue of SQL Server, database-qualified when a database is given.
Result<std::wstring> catalogue(std::wstring_view name, const Place& place) {
    // The catalogue name is inserted unquoted, so only fixed names such as sysobjects belong here.
    if (!place.database) return std::wstring(name);
    auto db = quote(Dialect::SqlServer, place.database);
    if (!db) return db;
    return *db + L".dbo." + std::wstring(name);
}

/// SQL Server's string literal: in single quotes, each one doubled.
std::wstring literal(std::wstring_view value) {
    // For example, O'Brien becomes 'O''Brien'.
    std::wstring out = L"'";
    for (wchar_t c : value) {
        out += c;
        if (c == L'\'') out += c;
    }
    return out + L"'";
}

/// SQLite's schema of an attached database, "main" without one.
Result<std::wstring> sqlite_schema(const Place& place) {
    // Without a database the result is "main", quoted in SQLite's double quotes.
    auto s = quote(Dialect::Sqlite, place.database ? place.database : L"main");
    return s;
}

/// The column type of a field type for the dialect ("" when the field gives no column).
std::wstring column_type(Dialect d, const CZAFTableField& f) {
    // On SQL Server, varchar size 40 gives "varchar (40)"; on SQLite or PostgreSQL, NVARCHAR gives
    // "varchar(40)". Smallint becomes int everywhere. Any unlisted type gives "", and create_table
    // then skips the field.
    std::wstring type = lower(view(f.m_strType));
    bool server = d == Dialect::SqlServer;
    if (type == L"varchar" || type == L"nvarchar")
        return (server ? type : L"varchar") + (server ? L" (" : L"(") + std::to_wstring(f.m_nSize) + L")";
    if (type == L"int" || type == L"smallint") return L"int";
    if (type == L"float" || type == L"real") return type;
    if (type == L"image") return server ? L"image" : d == Dialect::Sqlite ? L"BLOB" : L"bytea";
    if (type == L"datetime") return server ? L"datetime" : L"timestamp";
    if (type == L"text" || type == L"ntext") return server ? type : L"text";
    return {};
}

std::wstring nullability(const CZAFTableField& f) {
    // A primary key takes precedence, and no NULL or NOT NULL is written next to it.
    return f.m_bPrimaryKey ? L"PRIMARY KEY" : f.m_bAllowNull ? L"NULL" : L"NOT NULL";
}

}  // namespace

// The SQL Server name must match exactly, case included. "sqlite" matches in any case. Every other
// name, the empty one included, falls to PostgreSQL.
Dialect dialect_of(std::wstring_view dbms) {
    if (dbms == L"Microsoft SQL Server") return Dialect::SqlServer;
    if (lower(dbms) == L"sqlite") return Dialect::Sqlite;
    return Dialect::Postgresql;
}

Result<std::wstring> quote(Dialect d, std::wstring_view name) {
    // NUL is the only character refused. Every other character is copied, with only the closing
    // quote doubled: a]b becomes [a]]b], while [ is left single.
    if (name.find(L'\0') != std::wstring_view::npos) return refuse(L"a name holds the character NUL");
    wchar_t open = d == Dialect::SqlServer ? L'[' : L'"', close = d == Dialect::SqlServer ? L']' : L'"';
    std::wstring out(1, open);
    for (wchar_t c : name) {
        out += c;
        if (c == close) out += c;
    }
    return out + close;
}

Result<Statement> create_table(Dialect d, std::wstring_view table, const CZAFTableFieldArray& fields, const Place& place) {
    // Errors in qualifying the table, such as a NUL or a PostgreSQL database other than the
    // connected one, end the call before any field is read.
    auto name = qualified(d, table, place);
    if (!name) return platform::Unexpected(name.error());
    std::wstring clauses;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const CZAFTableField& f = fields[i];
        std::wstring type = column_type(d, f);
        if (type.empty()) continue;
        auto column = quote(d, view(f.m_strName));
        if (!column) return platform::Unexpected(column.error());
        // image, text and ntext are always NULL, even for a key field. datetime gets a
        // current-time default and no nullability. Every other type follows nullability(), so an
        // int key field gives "[id] int PRIMARY KEY".
        std::wstring t = lower(view(f.m_strType));
        std::wstring clause = *column + L" " + type + L" ";
        if (t == L"image" || t == L"text" || t == L"ntext") clause += L"NULL";
        else if (t == L"datetime") clause += d == Dialect::SqlServer ? L"DEFAULT GETDATE()" : L"DEFAULT CURRENT_TIMESTAMP";
        else clause += nullability(f);
        // Clauses are joined by a bare comma with no space.
        clauses += (clauses.empty() ? L"" : L",") + clause;
    }
    if (clauses.empty()) return refuse(L"CREATE TABLE " + *name + L": no field has a column type (varchar, nvarchar, int, smallint, float, real, image, datetime, text, ntext)");
    // Every name is inlined in quoted form, so the statement binds no parameters.
    return Statement{L"CREATE TABLE " + *name + L" (" + clauses + L")", {}};
}

Result<Statement> table_exists(Dialect d, std::wstring_view table, const Place& place) {
    // The NUL check happens here because the SQL Server and SQLite branches never quote the table
    // name.
    if (table.find(L'\0') != std::wstring_view::npos) return refuse(L"a name holds the character NUL");
    switch (d) {
    case Dialect::SqlServer: {
        auto objects = catalogue(L"sysobjects", place);
        if (!objects) return platform::Unexpected(objects.error());
        // SQL Server puts the name inline as a literal, while the other dialects bind it to '?'.
        // sysobjects matches objects of any kind with this name.
        return Statement{L"SELECT name FROM " + *objects + L" WHERE name = " + literal(table), {}};
    }
    case Dialect::Sqlite: {
        auto schema = sqlite_schema(place);
        if (!schema) return platform::Unexpected(schema.error());
        // Views count as well as tables, so a view named table also gives a row.
        return Statement{L"SELECT name FROM " + *schema + L".sqlite_master WHERE type IN ('table', 'view') AND name = ?",
                         {std::wstring(table)}};
    }
    case Dialect::Postgresql: {
        // Only the success of this call matters, and its text is unused. The query itself looks
        // only in current_schema().
        auto name = qualified(d, table, place);  // refuses another database
        if (!name) return platform::Unexpected(name.error());
        return Statement{L"SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = ?",
                         {std::wstring(table)}};
    }
    }
    return refuse(L"unknown dialect");
}

Result<Statement> table_columns(Dialect d, std::wstring_view table, const Place& place) {
    if (table.find(L'\0') != std::wstring_view::npos) return refuse(L"a name holds the character NUL");
    switch (d) {
    case Dialect::SqlServer: {
        // Both names are built before either is checked, so the error for syscolumns is returned
        // first.
        auto columns = catalogue(L"syscolumns", place);
        auto objects = catalogue(L"sysobjects", place);
        if (!columns) return platform::Unexpected(columns.error());
        if (!objects) return platform::Unexpected(objects.error());
        return Statement{L"SELECT name,xtype,length FROM " + *columns + L" WHERE id = (SELECT id FROM " + *objects +
                             L" WHERE name = " + literal(table) + L") ORDER BY colid",
                         {}};
    }
    case Dialect::Sqlite: {
        auto schema = sqlite_schema(place);
        if (!schema) return platform::Unexpected(schema.error());
        return Statement{L"SELECT name, type, '' FROM pragma_table_info(?, ?) ORDER BY cid",
                         {std::wstring(table), place.database ? std::wstring(place.database) : std::wstring(L"main")}};
    }
    case Dialect::Postgresql: {
        auto name = qualified(d, table, place);
        if (!name) return platform::Unexpected(name.error());
        // character_maximum_length comes back null for non-character types. part_type then sees a
        // length that does not start with a digit.
        return Statement{L"SELECT column_name, data_type, character_maximum_length FROM information_schema.columns "
                         L"WHERE table_schema = current_schema() AND table_name = ? ORDER BY ordinal_position",
                         {std::wstring(table)}};
    }
    }
    return refuse(L"unknown dialect");
}

Result<Statement> type_names(const Place& place) {
    // No dialect is taken, so this is meant for SQL Server only. Without a database the
    // connection's own systypes is read unqualified.
    if (!place.database) return Statement{L"SELECT xtype,name from systypes", {}};
    auto types = catalogue(L"systypes", place);
    if (!types) return platform::Unexpected(types.error());
    return Statement{L"SELECT xtype,name from " + *types, {}};
}

Result<Statement> user_tables(Dialect d, const Place& place) {
    // Every dialect needs a database here, PostgreSQL included, where it must then be the
    // connected one.
    if (!place.database) return refuse(L"no database named");
    switch (d) {
    case Dialect::SqlServer: {
        auto objects = catalogue(L"sysobjects", place);
        if (!objects) return platform::Unexpected(objects.error());
        return Statement{L"SELECT name FROM " + *objects + L" WHERE xtype = 'U'", {}};
    }
    case Dialect::Sqlite: {
        auto schema = sqlite_schema(place);
        if (!schema) return platform::Unexpected(schema.error());
        // The escaped underscore makes the pattern a literal "sqlite_" prefix, so SQLite's
        // internal tables are left out. A name such as sqliteX is kept.
        return Statement{L"SELECT name FROM " + *schema + L".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                         {}};
    }
    case Dialect::Postgresql: {
        // An empty table name is used only so that qualified() checks the database.
        auto check = qualified(d, L"", place);
        if (!check) return platform::Unexpected(check.error());
        return Statement{L"SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                         L"AND table_type = 'BASE TABLE'",
                         {}};
    }
    }
    return refuse(L"unknown dialect");
}

Result<Statement> drop_table(Dialect d, std::wstring_view table) {
    // There is no Place, so the table is dropped by its quoted bare name, wherever the connection
    // resolves it.
    auto name = quote(d, table);
    if (!name) return platform::Unexpected(name.error());
    return Statement{L"DROP TABLE " + *name, {}};
}

Result<Statement> drop_column(Dialect d, std::wstring_view table, std::wstring_view column, const Place& place) {
    auto name = qualified(d, table, place);
    auto col = quote(d, column);
    if (!name) return platform::Unexpected(name.error());
    if (!col) return platform::Unexpected(col.error());
    return Statement{L"ALTER TABLE " + *name + L" DROP COLUMN " + *col, {}};
}

Result<Statement> add_column(Dialect d, std::wstring_view table, const CZAFTableField& field, const Place& place) {
    std::wstring type(view(field.m_strType));
    // Validation comes before any other step, so kNotATypeName is returned only for bad type text
    // and never for a failure in quoting.
    if (!is_type_text(type))
        return platform::fail(platform::win::narrow(L"the type text \"" + shown(type) + L"\" is not a type name"),
                              kNotATypeName);
    auto name = qualified(d, table, place);
    auto col = quote(d, view(field.m_strName));
    if (!name) return platform::Unexpected(name.error());
    if (!col) return platform::Unexpected(col.error());
    std::wstring t = lower(type);
    std::wstring column;
    // Only the exact names take the field's size. SQL Server keeps the type as written, so
    // "NVarChar" with size 20 gives "NVarChar(20)", while the other dialects give "varchar(20)".
    if (t == L"varchar" || t == L"nvarchar")
        column = (d == Dialect::SqlServer ? type : L"varchar") + L"(" + std::to_wstring(field.m_nSize) + L")";
    else if (d != Dialect::SqlServer && !column_type(d, field).empty())
        column = column_type(d, field);
    else
        column = type;
    std::wstring add = d == Dialect::SqlServer ? L" ADD " : L" ADD COLUMN ";
    return Statement{L"ALTER TABLE " + *name + add + *col + L" " + column, {}};
}

Result<PartType> part_type(Dialect d, std::wstring_view type, std::wstring_view length) {
    std::wstring t = lower(trimmed(type));
    // A length in the type text: varchar(40), nvarchar ( 7 ), character varying(12).
    for (std::wstring_view name : {L"varchar", L"nvarchar", L"character varying"}) {
        // This is a prefix match. When what follows is not "(digits)", as in "varchar2(5)", the
        // break leaves the loop and the name tests below run on the whole text.
        if (t.compare(0, name.size(), name) != 0) continue;
        std::size_t at = name.size();
        skip_blanks(t, at);
        if (at == t.size() || t[at] != L'(') break;
        skip_blanks(t, ++at);
        std::size_t digits = at;
        if (!skip_digits(t, at)) break;
        std::wstring_view number = std::wstring_view(t).substr(digits, at - digits);
        skip_blanks(t, at);
        if (at + 1 != t.size() || t[at] != L')') break;
        // Only digits reach column_length here, so it can fail only on range, e.g. for
        // varchar(99999999999).
        auto size = tablink::column_length(number);
        if (!size) return refuse(L"the column type \"" + shown(trimmed(type)) + L"\" has a length out of range");
        return PartType{L"varchar", *size};
    }
    int size = 0;
    // A length that does not start with an ASCII digit (empty, signed, or with leading blanks)
    // leaves size 0. A digit-led length that column_length refuses fails the call.
    if (!length.empty() && ascii_digit(length[0])) {
        auto n = tablink::column_length(length);
        if (!n) return platform::Unexpected(n.error());
        size = *n;
    }
    // For example, PostgreSQL's "character varying" with length "12" gives varchar 12.
    if (t == L"varchar" || t == L"character varying" || t == L"nvarchar") return PartType{L"varchar", size};
    // Fixed-size types ignore the length column.
    if (t == L"int" || t == L"integer" || t == L"int4") return PartType{L"int", 4};
    if (t == L"smallint" || t == L"int2") return PartType{L"smallint", 2};
    if (t == L"float" || t == L"double" || t == L"double precision" || t == L"float8") return PartType{L"float", 8};
    if (t == L"real" || t == L"float4") return PartType{L"real", 4};
    if (t == L"blob" || t == L"bytea" || t == L"image") return PartType{L"image", 16};
    if (t == L"timestamp" || t == L"datetime" || t == L"timestamp without time zone") return PartType{L"datetime", 8};
    if (t == L"text" || t == L"ntext") return PartType{L"text", 16};
    (void)d;
    // An unmatched type gives "" with size 0.
    return PartType{};
}

CString AdoTypeName(int code) {
    struct Name {
        int code;
        const wchar_t* name;
    };
    static constexpr Name kNames[] = {
        {0, L"adEmpty"},          {2, L"adSmallInt"},        {3, L"adInteger"},         {4, L"adSingle"},
        {5, L"adDouble"},         {6, L"adCurrency"},        {7, L"adDate"},            {8, L"adBSTR"},
        {9, L"adIDispatch"},      {10, L"adError"},          {11, L"adBoolean"},        {12, L"adVariant"},
        {13, L"adIUnknown"},      {14, L"adDecimal"},        {16, L"adTinyInt"},        {17, L"adUnsignedTinyInt"},
        {18, L"adUnsignedSmallInt"}, {19, L"adUnsignedInt"}, {20, L"adBigInt"},         {21, L"adUnsignedBigInt"},
        {64, L"adFileTime"},      {72, L"adGUID"},           {128, L"adBinary"},        {129, L"adChar"},
        {130, L"adWChar"},        {131, L"adNumeric"},       {132, L"adUserDefined"},   {133, L"adDBDate"},
        {134, L"adDBTime"},       {135, L"adDBTimeStamp"},   {136, L"adChapter"},       {138, L"adPropVariant"},
        {139, L"adVarNumeric"},   {200, L"adVarChar"},       {201, L"adLongVarChar"},   {202, L"adVarWChar"},
        {203, L"adLongVarWChar"}, {204, L"adVarBinary"},     {205, L"adLongVarBinary"},
    };
    // This is a linear search. The matching wide literal becomes the returned CString.
    for (const Name& n : kNames)
        if (n.code == code) return n.name;
    return L"*UNKNOWN*";
}

int SqlTypeFromAdoName(const CString& ado_name, int defined_size, CString& sql_type) {
    struct Map {
        const wchar_t* ado;
        const wchar_t* sql;
        int size;  // -1: the defined size
    };
    static constexpr Map kMap[] = {
        {L"adVarChar", L"varchar", -1}, {L"adLongVarChar", L"text", 16}, {L"adVarbinary", L"varbinary", 50},
        {L"adLongVarBinary", L"image", 16}, {L"adInteger", L"int", 4}, {L"adDouble", L"float", 8},
        {L"adSingle", L"real", 4}, {L"adSmallInt", L"smallint", 2}, {L"adDBTimeStamp", L"datetime", 8},
    };
    // CompareNoCase lets the entry "adVarbinary" match AdoTypeName's "adVarBinary". adVarChar with
    // defined size 40 gives varchar 40. An unlisted name such as adVarWChar gives varchar 50.
    for (const Map& m : kMap)
        if (ado_name.CompareNoCase(m.ado) == 0) {
            sql_type = m.sql;
            return m.size < 0 ? defined_size : m.size;
        }
    sql_type = L"varchar";
    return 50;
}

}  // namespace tablink::sql

namespace tablink {

platform::Result<int> column_length(std::wstring_view text) {
    using sql::ascii_digit;
    std::wstring_view t = sql::trimmed(text);
    // Empty or all-blank text is a success with 0, not a refusal.
    if (t.empty()) return 0;
    auto refused = [&](const wchar_t* why) {
        return sql::refuse(L"the column length \"" + sql::shown_on_one_line(t) + L"\" " + why);
    };
    std::size_t at = 0;
    bool negative = false;
    // At most one sign is read, so "--1" and a lone "-" are refused as not whole numbers.
    if (t[at] == L'-' || t[at] == L'+') negative = t[at++] == L'-';
    const std::size_t digits = at;
    long long value = 0;
    for (; at < t.size() && ascii_digit(t[at]); ++at) {
        value = value * 10 + (t[at] - L'0');
        // The limit allows INT_MAX+1 only for negatives, so "-2147483648" passes. value never
        // exceeds that limit before the next step, so value*10+9 stays far inside long long.
        if (value > static_cast<long long>(INT_MAX) + (negative ? 1 : 0)) return refused(L"is out of range");
    }
    // Any trailing non-digit fails the call, e.g. "1e3" stops at 'e'. Blanks were already trimmed,
    // so " 7 " gives 7.
    if (at == digits || at != t.size()) return refused(L"is not a whole decimal number");
    // Negating INT_MAX+1 in long long and then casting gives INT_MIN.
    return static_cast<int>(negative ? -value : value);
}

}  // namespace tablink

// Statement builders without a server: SQL Server's texts exactly as they have always been, the
// quoting of hostile names in every dialect, refused type texts and names, and the mapping of the
// databases' column types back to the names of table definitions.
#include <gtest/gtest.h>

#include "statements.h"

#include <climits>

namespace {

using tablink::sql::Dialect;
using tablink::sql::Place;

// Builds one field description from its five parts so every case can state a column in a single
// call; allow_null and primary_key are plain ints and are stored exactly as passed.
CZAFTableField field(const wchar_t* name, const wchar_t* type, int size, int allow_null, int primary_key) {
    CZAFTableField f;
    f.m_strName = name;
    f.m_strType = type;
    f.m_nSize = size;
    f.m_bAllowNull = allow_null;
    f.m_bPrimaryKey = primary_key;
    return f;
}

// Compares SQL Server's statements character for character. Names are bracketed with any closing
// bracket doubled, and every value is pasted into the text, so no statement here carries bound
// parameters.
TEST(Statements, SqlServerTextsAreExact) {
    CZAFTableFieldArray fields;
    fields.Add(field(L"id", L"int", 0, 0, 1));
    fields.Add(field(L"title", L"varchar", 40, 1, 0));
    fields.Add(field(L"created", L"datetime", 0, 0, 0));
    // An empty Place leaves the table name unqualified; later cases with Place{L"db", {}} expect
    // the prefix [db].dbo. in front of the table.
    auto create = tablink::sql::create_table(Dialect::SqlServer, L"t", fields, Place{});
    ASSERT_TRUE(create);
    // The int key gets PRIMARY KEY and no NULL clause, and the datetime gets a GETDATE() default
    // in place of one. create_table writes "varchar (40)" with a space, while add_column below
    // writes "varchar(20)" without one, so each builder's spacing is pinned separately.
    EXPECT_EQ(create->text, L"CREATE TABLE [t] ([id] int PRIMARY KEY,[title] varchar (40) NULL,[created] datetime DEFAULT GETDATE())");
    EXPECT_TRUE(create->parameters.empty());

    // Each case gives a caller's type text, a size and the expected ALTER text, or nullptr when
    // the text must be refused. A size is appended only when it is nonzero, and a type that
    // carries its own list, such as decimal(10,2), passes through as written. A statement
    // separator, a stray quote, an empty text or a bare parenthesis must all be refused.
    struct Case {
        const wchar_t* type;
        int size;
        const wchar_t* text;  // nullptr: refused
    } adds[] = {
        {L"varchar", 20, L"ALTER TABLE [db].dbo.[t] ADD [c] varchar(20)"},
        {L"decimal(10,2)", 0, L"ALTER TABLE [db].dbo.[t] ADD [c] decimal(10,2)"},
        {L"int", 0, L"ALTER TABLE [db].dbo.[t] ADD [c] int"},
        {L"int; DROP TABLE x", 0, nullptr},
        {L"varchar(2)'", 0, nullptr},
        {L"", 0, nullptr},
        {L"(1)", 0, nullptr},
    };
    for (const Case& c : adds) {
        // The field allows NULL and is no key, so none of the expected ALTER texts has a NULL or
        // PRIMARY KEY clause.
        auto add = tablink::sql::add_column(Dialect::SqlServer, L"t", field(L"c", c.type, c.size, 1, 0), Place{L"db", {}});
        if (!c.text) {
            ASSERT_FALSE(add);
            // Refusals are checked by error code, so the test does not depend on the wording of
            // the message.
            EXPECT_EQ(add.error().code, tablink::sql::kNotATypeName);
        } else {
            ASSERT_TRUE(add);
            EXPECT_EQ(add->text, c.text);
        }
    }
    // type_names takes no dialect and reads systypes directly; an empty Place adds no database
    // prefix.
    EXPECT_EQ(tablink::sql::type_names(Place{})->text, L"SELECT xtype,name from systypes");
    // The name a]b becomes [a]]b], so the bracket inside the name cannot end the quoted name
    // early.
    EXPECT_EQ(tablink::sql::drop_table(Dialect::SqlServer, L"a]b")->text, L"DROP TABLE [a]]b]");
    // The database part of the Place is quoted by the same rule, so d]b becomes [d]]b].
    EXPECT_EQ(tablink::sql::drop_column(Dialect::SqlServer, L"t", L"c", Place{L"d]b", {}})->text,
              L"ALTER TABLE [d]]b].dbo.[t] DROP COLUMN [c]");
    // For SQL Server the table name goes in as a string literal with its quote doubled, so o'k
    // becomes 'o''k'. The PostgreSQL case below binds the value instead.
    EXPECT_EQ(tablink::sql::table_exists(Dialect::SqlServer, L"o'k", Place{})->text, L"SELECT name FROM sysobjects WHERE name = 'o''k'");
    EXPECT_EQ(tablink::sql::user_tables(Dialect::SqlServer, Place{L"db", {}})->text, L"SELECT name FROM [db].dbo.sysobjects WHERE xtype = 'U'");
}

// Type names match without regard to case and are written lower-case, and smallint is written as
// int. A field whose type has no mapping, such as money, is left out without refusing the
// statement. When no field remains, or none was given, there is no statement at all.
TEST(Statements, TypeNamesCompareWithoutCaseAndFieldsWithoutAColumnRunNothing) {
    CZAFTableFieldArray fields;
    fields.Add(field(L"a", L"VarChar", 10, 0, 0));  // once dropped silently
    fields.Add(field(L"b", L"SmallInt", 0, 1, 0));
    fields.Add(field(L"c", L"IMAGE", 0, 0, 0));
    fields.Add(field(L"d", L"money", 0, 1, 0));  // unknown: left out
    auto s = tablink::sql::create_table(Dialect::SqlServer, L"t", fields, Place{});
    ASSERT_TRUE(s);
    // The image column is written NULL even though its field has allow_null 0; only the varchar
    // honours NOT NULL here.
    EXPECT_EQ(s->text, L"CREATE TABLE [t] ([a] varchar (10) NOT NULL,[b] int NULL,[c] image NULL)");

    CZAFTableFieldArray none;
    none.Add(field(L"x", L"money", 0, 1, 0));
    // With every field left out, the builder refuses rather than returning "CREATE TABLE [t] ()".
    EXPECT_FALSE(tablink::sql::create_table(Dialect::SqlServer, L"t", none, Place{}));
    EXPECT_FALSE(tablink::sql::create_table(Dialect::Sqlite, L"t", CZAFTableFieldArray(), Place{}));
}

// SQLite and PostgreSQL quote names in double quotes, with inner double quotes doubled. The
// semicolon, comment dashes and single quote in the table name therefore stay inside the quoted
// name. Types are mapped per dialect: image becomes BLOB or bytea, nvarchar becomes varchar,
// datetime becomes timestamp with a CURRENT_TIMESTAMP default, and ntext becomes text.
TEST(Statements, OtherDialectsQuoteNamesBindValuesAndMapTypes) {
    CZAFTableFieldArray fields;
    fields.Add(field(L"i\"d", L"int", 0, 0, 1));
    fields.Add(field(L"t", L"nvarchar", 40, 1, 0));
    fields.Add(field(L"p", L"image", 0, 0, 0));
    fields.Add(field(L"w", L"datetime", 0, 0, 0));
    fields.Add(field(L"n", L"ntext", 0, 0, 0));
    auto lite = tablink::sql::create_table(Dialect::Sqlite, L"a\"b;--'", fields, Place{});
    ASSERT_TRUE(lite);
    EXPECT_EQ(lite->text, L"CREATE TABLE \"a\"\"b;--'\" (\"i\"\"d\" int PRIMARY KEY,\"t\" varchar(40) NULL,\"p\" BLOB NULL,"
                          L"\"w\" timestamp DEFAULT CURRENT_TIMESTAMP,\"n\" text NULL)");
    auto pg = tablink::sql::create_table(Dialect::Postgresql, L"x", fields, Place{});
    ASSERT_TRUE(pg);
    EXPECT_NE(pg->text.find(L"\"p\" bytea NULL"), std::wstring::npos);
    // A Place naming a database makes SQLite qualify the table as "aux"."x". Only the first 26
    // characters are compared, so the column list is not spelled out again.
    EXPECT_EQ(tablink::sql::create_table(Dialect::Sqlite, L"x", fields, Place{L"aux", {}})->text.substr(0, 26),
              L"CREATE TABLE \"aux\".\"x\" (\"i");

    // Catalogue values are bound, never pasted.
    auto exists = tablink::sql::table_exists(Dialect::Postgresql, L"o'k", Place{});
    ASSERT_TRUE(exists);
    // The name must not appear anywhere in the text; it travels only in parameters, in order.
    EXPECT_EQ(exists->text.find(L"o'k"), std::wstring::npos);
    EXPECT_EQ(exists->parameters, std::vector<std::wstring>{L"o'k"});

    // A name holding NUL is refused; so is another PostgreSQL database, by name.
    EXPECT_FALSE(tablink::sql::drop_table(Dialect::Sqlite, std::wstring(L"a\0b", 3)));
    EXPECT_FALSE(tablink::sql::table_exists(Dialect::Postgresql, std::wstring(L"a\0b", 3), Place{}));
    // When the Place's first name differs from its second, PostgreSQL refuses the statement, and
    // the message names the database in double quotes. When the two match, the statement is built
    // with no qualification at all.
    auto other = tablink::sql::drop_column(Dialect::Postgresql, L"t", L"c", Place{L"other", L"postgres"});
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().message.find("\"other\""), std::string::npos);
    EXPECT_EQ(tablink::sql::drop_column(Dialect::Postgresql, L"t", L"c", Place{L"postgres", L"postgres"})->text,
              L"ALTER TABLE \"t\" DROP COLUMN \"c\"");
    // SQLite's column addition uses ADD COLUMN, maps image to BLOB, and qualifies the table with
    // the given database.
    EXPECT_EQ(tablink::sql::add_column(Dialect::Sqlite, L"t", field(L"c", L"image", 0, 1, 0), Place{L"main", {}})->text,
              L"ALTER TABLE \"main\".\"t\" ADD COLUMN \"c\" BLOB");
}

// part_type maps a type as the database reports it, plus PostgreSQL's separate length text, back
// to a definition name and size. Sizes are fixed per type, for example int 4, float 8, real 4,
// image, text 16 and datetime 8. varchar takes its size from the parenthesised number or the
// length text, ignoring case and blanks, so "VARCHAR ( 7 )" gives varchar 7. A type with no
// definition name still succeeds, with an empty name and size 0.
TEST(Statements, DatabaseTypesReadBackUnderTheirDefinitionNames) {
    struct Case {
        Dialect dialect;
        const wchar_t* type;
        const wchar_t* length;
        const wchar_t* name;
        int size;
    } cases[] = {
        {Dialect::Sqlite, L"int", L"", L"int", 4},
        {Dialect::Sqlite, L"varchar(40)", L"", L"varchar", 40},
        {Dialect::Sqlite, L"VARCHAR ( 7 )", L"", L"varchar", 7},
        {Dialect::Sqlite, L"float", L"", L"float", 8},
        {Dialect::Sqlite, L"real", L"", L"real", 4},
        {Dialect::Sqlite, L"BLOB", L"", L"image", 16},
        {Dialect::Sqlite, L"timestamp", L"", L"datetime", 8},
        {Dialect::Sqlite, L"text", L"", L"text", 16},
        {Dialect::Postgresql, L"integer", L"", L"int", 4},
        {Dialect::Postgresql, L"character varying", L"40", L"varchar", 40},
        {Dialect::Postgresql, L"double precision", L"", L"float", 8},
        {Dialect::Postgresql, L"bytea", L"", L"image", 16},
        {Dialect::Postgresql, L"timestamp without time zone", L"", L"datetime", 8},
        {Dialect::Postgresql, L"point", L"", L"", 0},  // no definition name: left empty
    };
    for (const Case& c : cases) {
        auto t = tablink::sql::part_type(c.dialect, c.type, c.length);
        ASSERT_TRUE(t);
        // Each wide character is narrowed to char for the failure message; the type texts here are
        // plain ASCII.
        EXPECT_EQ(t->type, c.name) << static_cast<int>(c.dialect) << " " << std::string(c.type, c.type + std::wcslen(c.type));
        EXPECT_EQ(t->size, c.size);
    }
}

// Catalogue texts come from the database, so any length and any number: a length beyond int is
// refused with a message, and long runs of blanks are scanned without recursion (a regular
// expression engine recursed once per character here and overflowed the stack).
TEST(Statements, CatalogueTypesOfAnyLengthAndNumberAreReadOrRefused) {
    // One string of 300000 blanks is reused as a whole text, around a name, and inside and after a
    // parenthesised length.
    const std::wstring blanks(300000, L' ');
    struct Case {
        const char* name;
        Dialect dialect;
        std::wstring type, length;
        // A nullptr result means a refusal, which here is always a length beyond int. An empty
        // result means the text was read but matched no definition name.
        const wchar_t* result;  // nullptr: refused
        int size;
    } cases[] = {
        {"largest int length", Dialect::Sqlite, L"varchar(2147483647)", L"", L"varchar", 2147483647},
        {"one past int", Dialect::Sqlite, L"varchar(2147483648)", L"", nullptr, 0},
        {"twenty digits", Dialect::Sqlite, L"nvarchar(99999999999999999999)", L"", nullptr, 0},
        {"catalogue length past int", Dialect::Postgresql, L"character varying", L"2147483648", nullptr, 0},
        {"catalogue length at int", Dialect::Postgresql, L"character varying", L"2147483647", L"varchar", 2147483647},
        {"blanks only", Dialect::Sqlite, blanks, L"", L"", 0},
        {"blanks inside the length", Dialect::Sqlite, L"varchar" + blanks + L"(" + blanks + L"12" + blanks + L")", L"",
         L"varchar", 12},
        {"blanks around a name", Dialect::Sqlite, blanks + L"int" + blanks, L"", L"int", 4},
        {"a name then junk", Dialect::Sqlite, L"varchar(12)x", L"", L"", 0},
        {"no number", Dialect::Sqlite, L"varchar()", L"", L"", 0},
        {"unclosed", Dialect::Sqlite, L"varchar(12" + blanks, L"", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = tablink::sql::part_type(c.dialect, c.type, c.length);
        // Only numbers that do not fit an int are refused. Malformed texts such as "varchar()" or
        // an unclosed parenthesis are read as an unknown type instead. The message must say "out
        // of range" and stay under 200 characters, so a 300000-character text is quoted only in
        // short.
        if (!c.result) {
            ASSERT_FALSE(t);
            EXPECT_NE(t.error().message.find("out of range"), std::string::npos) << t.error().message;
            EXPECT_LT(t.error().message.size(), 200u);  // the text quoted in short
            continue;
        }
        ASSERT_TRUE(t) << t.error().message;
        EXPECT_EQ(t->type, c.result);
        EXPECT_EQ(t->size, c.size);
    }

    // SQL Server's length column: a whole decimal number with an optional sign, within int.
    EXPECT_EQ(*tablink::column_length(L"40"), 40);
    EXPECT_EQ(*tablink::column_length(L" -1"), -1);  // varchar(max)
    // The value is written as -2147483647 - 1 because the literal 2147483648 does not fit an int
    // before it is negated.
    EXPECT_EQ(*tablink::column_length(L"-2147483648"), -2147483647 - 1);
    // An empty length column reads as 0, not as an error.
    EXPECT_EQ(*tablink::column_length(L""), 0);
    EXPECT_FALSE(tablink::column_length(L"2147483648"));
    EXPECT_FALSE(tablink::column_length(L"-2147483649"));
    // Five thousand nines are refused rather than wrapped to some int.
    EXPECT_FALSE(tablink::column_length(std::wstring(5000, L'9')));

    // A caller's type text for a new column: checked by plain scanning too, whatever its length.
    auto add = [](const std::wstring& type) {
        return tablink::sql::add_column(Dialect::SqlServer, L"t", field(L"c", type.c_str(), 0, 1, 0), Place{L"db", {}});
    };
    // Blanks are accepted before the opening parenthesis and after the comma, and a type name may
    // be two words.
    EXPECT_TRUE(add(L"decimal" + blanks + L"(10," + blanks + L"2)"));
    EXPECT_TRUE(add(L"double precision"));
    // A text of blanks alone is refused, and so are a trailing semicolon, a third list number, an
    // empty second number and a tab before the parenthesis, although spaces are accepted there.
    EXPECT_FALSE(add(blanks));
    EXPECT_FALSE(add(L"int" + blanks + L";"));
    EXPECT_FALSE(add(L"decimal(10,2,3)"));
    EXPECT_FALSE(add(L"decimal(10,)"));
    EXPECT_FALSE(add(L"int\t(5)"));
    std::wstring huge(300000, L'a');
    // A 300000-letter name is accepted. Adding one quote makes it a refusal whose message still
    // stays under 200 characters.
    EXPECT_TRUE(add(huge));
    auto refused = add(huge + L"'");
    ASSERT_FALSE(refused);
    EXPECT_LT(refused.error().message.size(), 200u);
}

// One reader for every column length, whether a client's field list or a catalogue gives it: a
// whole decimal number within int, or a refusal on one line that quotes the text; nothing wraps.
TEST(Statements, ColumnLengthsAreWholeNumbersWithinInt) {
    // read tells whether the text must parse. why is a piece the refusal message must contain,
    // either the reason or the quoted text.
    struct Case {
        const char* name;
        std::wstring text;
        bool read;
        int value = 0;
        const char* why = "";  // part of the message when refused
    } cases[] = {
        {"blanks only", L" \t ", true, 0},
        {"blanks around", L" 10\n", true, 10},
        {"plus sign", L"+7", true, 7},
        {"largest int", L"2147483647", true, INT_MAX},
        {"smallest int", L"-2147483648", true, INT_MIN},
        {"one past int", L"2147483648", false, 0, "out of range"},
        {"two to the 32", L"4294967296", false, 0, "out of range"},
        {"twenty digits", L"99999999999999999999", false, 0, "out of range"},
        {"one below int", L"-2147483649", false, 0, "out of range"},
        {"letters", L"abc", false, 0, "not a whole decimal number"},
        {"digits then junk", L"12abc", false, 0, "not a whole decimal number"},
        {"a sign alone", L"-", false, 0, "not a whole decimal number"},
        {"two numbers", L"1 2", false, 0, "not a whole decimal number"},
        {"a fraction", L"10.5", false, 0, "not a whole decimal number"},
        {"hexadecimal", L"0x10", false, 0, "not a whole decimal number"},
        {"a line break inside", L"1\n2", false, 0, "\"1\\x0A2\""},
    };
    // Blanks, tabs and newlines around the number are ignored, and a leading plus sign is
    // accepted. Blanks between digits, fractions and hex are refused. A line break inside the text
    // shows in the message as \x0A within quotes, so every message stays on one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = tablink::column_length(c.text);
        ASSERT_EQ(n.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(*n, c.value);
            continue;
        }
        EXPECT_NE(n.error().message.find(c.why), std::string::npos) << n.error().message;
        EXPECT_EQ(n.error().message.find('\n'), std::string::npos) << n.error().message;
    }
}

// AdoTypeName turns a numeric type code into its name, with "*UNKNOWN*" for codes it does not
// list. SqlTypeFromAdoName matches names without regard to case, writes the SQL type into its out
// parameter and returns the size. adVarChar keeps the defined size 30, but adVarWChar gives 50
// whatever is defined. Long types return 16, and an unknown name falls back to varchar 50.
TEST(Statements, AdoTypeNamesAndTheirSqlTypes) {
    EXPECT_EQ(tablink::sql::AdoTypeName(3), L"adInteger");
    EXPECT_EQ(tablink::sql::AdoTypeName(135), L"adDBTimeStamp");
    EXPECT_EQ(tablink::sql::AdoTypeName(202), L"adVarWChar");
    EXPECT_EQ(tablink::sql::AdoTypeName(1), L"*UNKNOWN*");
    EXPECT_EQ(tablink::sql::AdoTypeName(137), L"*UNKNOWN*");
    struct Case {
        const wchar_t* ado;
        int defined;
        const wchar_t* sql;
        int size;
    } cases[] = {
        {L"adVarChar", 30, L"varchar", 30}, {L"advarchar", 30, L"varchar", 30},  {L"adLongVarChar", 9, L"text", 16},
        {L"adVarWChar", 30, L"varchar", 50}, {L"adInteger", 0, L"int", 4},        {L"adDBTimeStamp", 16, L"datetime", 8},
        {L"adLongVarBinary", 0, L"image", 16}, {L"adDouble", 8, L"float", 8},     {L"*UNKNOWN*", 1, L"varchar", 50},
    };
    for (const Case& c : cases) {
        CString type;
        EXPECT_EQ(tablink::sql::SqlTypeFromAdoName(c.ado, c.defined, type), c.size);
        EXPECT_EQ(type, c.sql);
    }
}

}  // namespace

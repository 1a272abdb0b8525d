// Queries, table lists and table definitions of the connection object on SQLite and on a
// PostgreSQL server the test starts, the same data on both, checked against the peers' own
// catalogue queries (sqlite3, psql).
#include <gtest/gtest.h>

#include "tablink/ado_server.h"
#include "tablink/value_table.h"

#include "platform/com/comutil.h"
#include "boxes.h"
#include "test_databases.h"

#include <algorithm>
#include <sstream>

namespace {

using platform::ado::testing::Backend;
using platform::ado::testing::TestDatabases;

// Copies an MFC string array into a standard vector in index order, so a whole result can be
// compared against a literal list with EXPECT_EQ and printed when the check fails.
std::vector<std::wstring> texts(const CStringArray& a) {
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) out.emplace_back(a[i].GetString());
    return out;
}
// Same for a string list, walked from head to tail; GetNext returns the current element and moves
// the position on, leaving it null after the last one.
std::vector<std::wstring> texts(const CStringList& l) {
    std::vector<std::wstring> out;
    for (POSITION p = l.GetHeadPosition(); p;) out.emplace_back(l.GetNext(p).GetString());
    return out;
}

// Tests a table-name list for one member, so names that other tests left in the same database do
// not upset the check.
bool has(const std::vector<std::wstring>& all, const std::wstring& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

// Run by each peer before the checks; the leading drops let the script succeed whether or not the
// tables already exist. pairs repeats key 'a', ten gives ten ordered rows, four holds padding, a
// NULL and case differences, and one has a single column.
const char kData[] =
    "DROP TABLE IF EXISTS pairs; DROP TABLE IF EXISTS ten; DROP TABLE IF EXISTS four; DROP TABLE IF EXISTS one;"
    "CREATE TABLE pairs (k varchar(10), v varchar(10));"
    "INSERT INTO pairs VALUES ('a', '1'), ('b', '2'), ('a', '3');"
    "CREATE TABLE ten (n int);"
    "INSERT INTO ten VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
    "CREATE TABLE four (a int, b varchar(10), c varchar(10));"
    "INSERT INTO four VALUES (1, ' x ', NULL), (2, 'y', 'z'), (3, 'y', 'z'), (4, 'Y', 'Z');"
    "CREATE TABLE one (only_field int); INSERT INTO one VALUES (1);";

class Query : public ::testing::Test {
protected:
    // Calls TestDatabases::get() for its effect alone; each test body fetches it again where it
    // needs it.
    void SetUp() override { TestDatabases::get(); }
};

TEST_F(Query, OneTableOfCasesOnBothBackEnds) {
    // Every backend goes through the same sequence, and SCOPED_TRACE tags each failure with its
    // name; an ASSERT failure returns from the whole test, so later backends then go unchecked.
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        ASSERT_EQ(b->peer(kData).status, 0);
        // boxes.count() is read as the number of messages shown so far; comparing it before and
        // after a call tells a reported failure from a silent one.
        Boxes boxes;
        CZAFADORXServer s;
        ASSERT_EQ(s.InitADOServer(b->connection.c_str()), 1);

        // The array starts with one element, so the next check shows that GetSelData appends
        // behind existing contents instead of clearing them.
        CStringArray six = [] {
            CStringArray a;
            a.Add(L"before");
            return a;
        }();
        // The answer counts rows (3), while the array takes the field texts row by row: 3 rows × 2
        // fields give 6 texts behind "before".
        EXPECT_EQ(s.GetSelData(L"SELECT k, v FROM pairs ORDER BY v", six), 3);
        EXPECT_EQ(texts(six), (std::vector<std::wstring>{L"before", L"a", L"1", L"b", L"2", L"a", L"3"}));

        // Row numbers count from 0, as n = 0..9 shows: {1,2} reads n = 1 and 2. A last row past
        // the end is clipped ({8,20} gives 8 and 9), a last below the first still reads the first
        // ({3,1} gives 3), and a first past the end reads nothing.
        struct Range {
            int first, last, read;
            std::vector<std::wstring> rows;
        } ranges[] = {
            {1, 2, 2, {L"1", L"2"}},
            {8, 20, 2, {L"8", L"9"}},
            {3, 1, 1, {L"3"}},
            {12, 14, 0, {}},
        };
        for (const Range& r : ranges) {
            CStringArray got;
            // The streamed r.first names the failing case in the output.
            EXPECT_EQ(s.GetSelData(L"SELECT n FROM ten ORDER BY n", got, r.first, r.last), r.read) << r.first;
            EXPECT_EQ(texts(got), r.rows);
            CZAFValueTable table;
            // The table form takes the same range plus a trailing flag; its logical size must
            // equal the answered row count.
            EXPECT_EQ(s.GetSelData(L"SELECT n FROM ten ORDER BY n", table, r.first, r.last, 1), r.read);
            EXPECT_EQ(table.GetTableLogicSize(), r.read);
        }

        CStringList lower;
        // With the trailing 1 the texts come back in lower case although the SQL upper-cases k,
        // and the answer is 6, the number of texts, where the array form answered 3 rows.
        EXPECT_EQ(s.GetSelData(L"SELECT upper(k), v FROM pairs ORDER BY v", lower, 1), 6);
        EXPECT_EQ(texts(lower), (std::vector<std::wstring>{L"a", L"1", L"b", L"2", L"a", L"3"}));

        CMapStringToString map;
        // The first field is the key and the second the value; the repeated key 'a' keeps the
        // value of the last row read, '3', because the rows come ordered by v.
        EXPECT_EQ(s.GetSelData(L"SELECT k, v FROM pairs ORDER BY v", map), 3);
        CString a, bb;
        EXPECT_TRUE(map.Lookup(L"a", a) && map.Lookup(L"b", bb));
        EXPECT_EQ(a, L"3");
        EXPECT_EQ(bb, L"2");
        int before = boxes.count();
        // A one-column result cannot fill a key/value map: the answer is -1, and the unchanged
        // count shows that no message was shown.
        EXPECT_EQ(s.GetSelData(L"SELECT only_field FROM one", map), -1);
        EXPECT_EQ(boxes.count(), before);  // without a message

        CZAFValueTable table;
        // The heading record carries the field names; the first value record shows ' x ' trimmed
        // to "x".
        EXPECT_EQ(s.GetSelData(L"SELECT a, b, c FROM four ORDER BY a", table, 1), 4);
        CStringArray heading, first;
        table.GetLableRecord(heading);
        EXPECT_EQ(texts(heading), (std::vector<std::wstring>{L"a", L"b", L"c"}));
        table.GetValueRecord(0, first);
        EXPECT_EQ(texts(first), (std::vector<std::wstring>{L"1", L"x", L""}));  // trimmed; NULL is ""

        CString out = L"unchanged";
        // The single-value form leaves its output untouched and answers -1 when no row comes back;
        // with a row it answers 1 and the first field's text.
        EXPECT_EQ(s.GetSelData(L"SELECT n FROM ten WHERE n > 99", out), -1);
        EXPECT_EQ(out, L"unchanged");
        EXPECT_EQ(s.GetSelData(L"SELECT b FROM four WHERE a = 2", out), 1);
        EXPECT_EQ(out, L"y");

        CMapStringToString ex;
        // GetSelDataEx answers 0 for no row and 1 otherwise, mapping field names to the first
        // row's values: ordered by v, that row is ('a', '1').
        EXPECT_EQ(s.GetSelDataEx(L"SELECT k, v FROM pairs WHERE v = 'none'", ex), 0);
        EXPECT_EQ(s.GetSelDataEx(L"SELECT k, v FROM pairs ORDER BY v", ex), 1);
        CString k;
        EXPECT_TRUE(ex.Lookup(L"k", k));
        EXPECT_EQ(k, L"a");

        // A null statement answers 0, the same as a result that has rows.
        EXPECT_EQ(s.IsSelEmpty(nullptr), 0);
        EXPECT_EQ(s.IsSelEmpty(L"SELECT n FROM ten WHERE n > 99"), 1);
        EXPECT_EQ(s.IsSelEmpty(L"SELECT n FROM ten"), 0);

        _variant_t all;
        LONG rows = 0, fields = 0;
        // The variant form fills a two-dimensional SAFEARRAY and sets rows and fields through its
        // reference arguments.
        EXPECT_EQ(s.GetSelData(L"SELECT a, b, c FROM four ORDER BY a", all, rows, fields), 1);
        EXPECT_EQ(rows, 4);
        EXPECT_EQ(fields, 3);
        LONG at[2] = {1, 3};  // field b of row 3
        _variant_t cell;
        // Indices go field first, then row, both from 0: {1, 3} is b of (4, 'Y', 'Z').
        ASSERT_EQ(SafeArrayGetElement(all.parray, at, &cell), S_OK);
        EXPECT_EQ(std::wstring(_bstr_t(cell)), L"Y");
        // With no rows this form answers 0, where the string forms answer -1.
        EXPECT_EQ(s.GetSelData(L"SELECT a FROM four WHERE a > 9", all, rows, fields), 0);

        CStringArray names;
        // With a null second argument all four kData tables are expected among the listed names.
        s.GetTableNameArray(names, nullptr);
        for (const wchar_t* t : {L"pairs", L"ten", L"four", L"one"})
            EXPECT_TRUE(has(texts(names), std::wstring(t))) << b->name;
        // Every call up to here was expected to run without a message; the stream printed on
        // failure holds any that were shown.
        EXPECT_EQ(boxes.count(), 0) << boxes.out.str();

        // A refused statement: one report, the failure value, and the connection goes on.
        EXPECT_EQ(s.ExecuteSQL(L"INSERT INTO no_such_table VALUES (1)"), 0);
        EXPECT_EQ(boxes.count(), 1);
        // A statement that does not parse makes IsSelEmpty answer 1, as for an empty result, and
        // shows one more message.
        EXPECT_EQ(s.IsSelEmpty(L"SELEC nonsense"), 1);
        EXPECT_EQ(boxes.count(), 2);
        // After both failures, a valid statement still succeeds on the same connection.
        EXPECT_EQ(s.ExecuteSQL(L"INSERT INTO ten VALUES (10)"), 1);

        // Array forms try every element and answer 0 when one failed.
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS gone; CREATE TABLE gone (g int);").status, 0);
        // The missing table comes first, so its failure must not stop the drop of "gone", which
        // the peer's catalogue confirms below.
        CStringArray drops;
        drops.Add(L"never_there");
        drops.Add(L"gone");
        EXPECT_EQ(s.DeleteTable(drops), 0);
        EXPECT_EQ(boxes.count(), 3);
        // The peer prints the count followed by a line break, so "0\n" means the table is gone.
        EXPECT_EQ(b->peer(b->name == "sqlite" ? "SELECT count(*) FROM sqlite_master WHERE name = 'gone';"
                                              : "SELECT count(*) FROM information_schema.tables WHERE table_name = 'gone';")
                      .out,
                  "0\n");
    }
    // Outside the loop, a server that was never initialised answers 0 to ExecuteSQL and shows
    // exactly one message, whose text is checked as it stands.
    Boxes boxes;
    CZAFADORXServer never_opened;
    EXPECT_EQ(never_opened.ExecuteSQL(L"SELECT 1"), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.shown()[0], "数据库没有正常连接...");
    CStringArray none;
    EXPECT_EQ(never_opened.GetSelData(L"SELECT 1", none), -1);  // the invalid-pointer error, reported
    EXPECT_EQ(boxes.count(), 2);
}

/// The names the peer's catalogue lists, one a line.
std::string peer_tables(const Backend& b) {
    // Both catalogue queries sort by name, so callers can search the output for a whole "name\n"
    // line.
    return b.name == "sqlite" ? b.peer("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;").out
                              : b.peer("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                                       "ORDER BY table_name;").out;
}
// table_literal must already be a quoted SQL literal with its inner quote doubled; it is pasted
// into the statement as it stands.
std::string peer_columns(const Backend& b, const std::string& table_literal) {
    return b.name == "sqlite" ? b.peer("SELECT name FROM pragma_table_info(" + table_literal + ") ORDER BY cid;").out
                              : b.peer("SELECT column_name FROM information_schema.columns WHERE table_name = " +
                                       table_literal + " ORDER BY ordinal_position;").out;
}

TEST_F(Query, HostileNamesAreCreatedListedReadAlteredAndDropped) {
    // The names carry a double quote, a bracket, a single quote, a semicolon and a comment marker,
    // so quoting that breaks on any of them shows; table_literal is the table name with its '
    // doubled, for the peer's catalogue queries.
    const std::wstring table = L"t\"x]y'z;--w";
    const std::string table_literal = "'t\"x]y''z;--w'";
    const std::wstring column = L"c\"o]l'u;--m";
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        const bool sqlite = b->name == "sqlite";
        // The database argument for the structure calls: the main schema on SQLite, the postgres
        // database on PostgreSQL.
        const wchar_t* database = sqlite ? L"main" : L"postgres";
        // keep holds 7 and is read again at the end to show that no pasted statement dropped it;
        // the hostile table is dropped with its inner double quote doubled.
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS keep; CREATE TABLE keep (k int); INSERT INTO keep VALUES (7);"
                          "DROP TABLE IF EXISTS \"t\"\"x]y'z;--w\";")
                      .status,
                  0);
        Boxes boxes;
        CZAFADORXServer s;
        ASSERT_EQ(s.InitADOServer(b->connection.c_str()), 1);

        CZAFTableFieldArray fields;
        CZAFTableField id, name;
        id.m_strName = column.c_str();
        id.m_strType = L"int";
        id.m_bPrimaryKey = 1;
        name.m_strName = L"title";
        name.m_strType = L"varchar";
        name.m_nSize = 40;
        fields.Add(id);
        fields.Add(name);
        // The table is created through CreateOLEDBTable; CreateSQLSrvTable on the same name then
        // answers 0.
        EXPECT_EQ(s.CreateOLEDBTable(table.c_str(), fields, nullptr), 1);
        EXPECT_NE(peer_tables(*b).find("t\"x]y'z;--w\n"), std::string::npos) << peer_tables(*b);
        EXPECT_EQ(s.IsSQLSrvTableExist(table.c_str(), nullptr), 1);
        EXPECT_EQ(s.CreateSQLSrvTable(table.c_str(), fields, nullptr), 0);  // exists: no CREATE runs
        EXPECT_EQ(boxes.count(), 0) << boxes.out.str();

        CStringArray listed;
        s.GetSQLSrvTableNames(listed, database);
        EXPECT_TRUE(has(texts(listed), table));
        CStringArray schema_names;
        s.GetTableNameArray(schema_names, L"table");
        EXPECT_TRUE(has(texts(schema_names), table));

        CZAFTableFieldArray structure;
        structure.Add(CZAFTableField());  // results are appended behind
        // Two columns appended behind the placeholder make the size 3, with int reported as size
        // 4.
        EXPECT_EQ(s.GetSQLSrvTableStru(table.c_str(), structure, nullptr), 1);
        ASSERT_EQ(structure.GetSize(), 3);
        EXPECT_EQ(structure[1].m_strName, column.c_str());
        EXPECT_EQ(structure[1].m_strType, L"int");
        EXPECT_EQ(structure[1].m_nSize, 4);
        EXPECT_EQ(structure[2].m_strName, L"title");
        EXPECT_EQ(structure[2].m_strType, L"varchar");
        EXPECT_EQ(structure[2].m_nSize, 40);
        CStringList lower_names;
        // The list form gives the column names alone, in declared order and with their characters
        // unchanged.
        EXPECT_EQ(s.GetSQLSrvTableStru(table.c_str(), lower_names, nullptr), 1);
        EXPECT_EQ(texts(lower_names), (std::vector<std::wstring>{L"c\"o]l'u;--m", L"title"}));

        // Through the driver's own description of the columns: recorded per driver.
        CZAFTableFieldArray described;
        // described starts empty, so its two entries are exactly the two columns.
        EXPECT_EQ(s.GetTableStructInfoEx(table.c_str(), described), 1);
        ASSERT_EQ(described.GetSize(), 2);
        EXPECT_EQ(described[0].m_strType, L"int");
        EXPECT_EQ(described[0].m_nSize, 4);
        // SQLite's driver reports varchar(40) as adVarChar 40; PostgreSQL's Unicode driver as
        // adVarWChar, which the mapping turns into varchar 50.
        EXPECT_EQ(described[1].m_strType, L"varchar");
        EXPECT_EQ(described[1].m_nSize, sqlite ? 40 : 50);

        CZAFTableField added;
        added.m_strName = L"more;\"]";
        added.m_strType = L"varchar";
        added.m_nSize = 20;
        // The peer's column list must show the added name with its semicolon, quote and bracket
        // intact.
        EXPECT_EQ(s.AppendTableFields(table.c_str(), added, database), 1);
        EXPECT_NE(peer_columns(*b, table_literal).find("more;\"]\n"), std::string::npos);
        CZAFTableField bad = added;
        // The type text carries a second statement; the answer is 0 with no message counted, and
        // keep's value at the end shows the DROP did not run.
        bad.m_strType = L"int; DROP TABLE keep";
        EXPECT_EQ(s.AppendTableFields(table.c_str(), bad, database), 0);
        EXPECT_EQ(s.DeleteTableFields(table.c_str(), L"more;\"]", database), 1);
        EXPECT_EQ(peer_columns(*b, table_literal).find("more"), std::string::npos);
        EXPECT_EQ(s.DeleteTableFields(table.c_str(), L"title", nullptr), 0);  // null database: nothing runs
        EXPECT_EQ(boxes.count(), 0) << boxes.out.str();

        EXPECT_EQ(s.DeleteTable(table.c_str()), 1);
        EXPECT_EQ(peer_tables(*b).find("t\"x]y"), std::string::npos);
        EXPECT_EQ(s.DeleteTable(table.c_str()), 0);  // refused by the database: one report
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(b->peer("SELECT k FROM keep;").out, "7\n");
    }
}

// A byte value has no text form: the reading forms report the error (naming the field) and answer
// -1 instead of handing back "" as if the query had succeeded; rows read before it stay.
TEST_F(Query, AValueWithoutATextFormFailsTheQueryWithAReport) {
    // Rows 1 and 3 hold NULL and row 2 holds bytes, so reading stops at row 2 after row 1's two
    // texts.
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        const bool sqlite = b->name == "sqlite";
        ASSERT_EQ(b->peer(sqlite ? "DROP TABLE IF EXISTS bin; CREATE TABLE bin (n int, raw BLOB);"
                                   "INSERT INTO bin VALUES (1, NULL), (2, X'00FF'), (3, NULL);"
                                 : "DROP TABLE IF EXISTS bin; CREATE TABLE bin (n int, raw bytea);"
                                   "INSERT INTO bin VALUES (1, NULL), (2, '\\x00ff'), (3, NULL);")
                      .status,
                  0);
        Boxes boxes;
        CZAFADORXServer s;
        ASSERT_EQ(s.InitADOServer(b->connection.c_str()), 1);
        const wchar_t* sql = L"SELECT n, raw FROM bin ORDER BY n";

        CStringArray array;
        EXPECT_EQ(s.GetSelData(sql, array), -1);
        EXPECT_EQ(texts(array), (std::vector<std::wstring>{L"1", L""}));  // the row before it stays
        ASSERT_EQ(boxes.count(), 1);
        // The message must start with the error heading and name the field in double quotes.
        EXPECT_EQ(boxes.shown()[0].rfind("Error:\n\tCode = ", 0), 0u) << boxes.shown()[0];
        EXPECT_NE(boxes.shown()[0].find("\"raw\""), std::string::npos) << boxes.shown()[0];

        CString one = L"unchanged";
        EXPECT_EQ(s.GetSelData(L"SELECT raw FROM bin WHERE n = 2", one), -1);
        EXPECT_EQ(one, L"unchanged");
        CStringList list;
        EXPECT_EQ(s.GetSelData(sql, list, 0), -1);
        CZAFValueTable table;
        EXPECT_EQ(s.GetSelData(sql, table, 1), -1);
        CMapStringToString map;
        EXPECT_EQ(s.GetSelData(L"SELECT raw, n FROM bin WHERE n = 2", map), -1);
        EXPECT_EQ(s.GetSelDataEx(L"SELECT n, raw FROM bin WHERE n = 2", map), -1);
        // One more message for each of the five calls since the first: 1 + 5 = 6.
        EXPECT_EQ(boxes.count(), 6);

        // The same rows without the byte value read as before; NULL stays "".
        CStringArray fine;
        // Without row 2, NULL bytes read as "" and no new message is shown.
        EXPECT_EQ(s.GetSelData(L"SELECT n, raw FROM bin WHERE n <> 2 ORDER BY n", fine), 2);
        EXPECT_EQ(texts(fine), (std::vector<std::wstring>{L"1", L"", L"3", L""}));
        EXPECT_EQ(boxes.count(), 6);
    }
}

// Declared types are the database's own text: a length past int is refused through the message of
// the table-structure reader, nothing appended; a type text with long runs of blanks is read.
TEST_F(Query, TableStructuresWithHugeLengthsAndLongTypeTextsAreRefusedOrRead) {
    // SQLite only: the declared types are stored as written, so a length of 2147483648, one past
    // the largest 32-bit int, and 300000 blanks inside a type text both reach the reader.
    const Backend& b = TestDatabases::get().sqlite();
    const std::string blanks(300000, ' ');
    ASSERT_EQ(b.peer("DROP TABLE IF EXISTS wide; CREATE TABLE wide (a varchar(2147483648), b int);"
                     "DROP TABLE IF EXISTS spaced; CREATE TABLE spaced (a varchar" + blanks + "(" + blanks + "5" + blanks +
                     "), b int);")
                  .status,
              0);
    Boxes boxes;
    CZAFADORXServer s;
    ASSERT_EQ(s.InitADOServer(b.connection.c_str()), 1);

    CZAFTableFieldArray wide;
    wide.Add(CZAFTableField());
    // The answer is 0 and only the placeholder remains; the single message quotes the declared
    // type and says "out of range".
    EXPECT_EQ(s.GetSQLSrvTableStru(L"wide", wide, nullptr), 0);
    EXPECT_EQ(wide.GetSize(), 1);  // nothing appended: no structure with a column missing
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_NE(boxes.shown()[0].find("varchar(2147483648)"), std::string::npos) << boxes.shown()[0];
    EXPECT_NE(boxes.shown()[0].find("out of range"), std::string::npos) << boxes.shown()[0];

    CZAFTableFieldArray spaced;
    // The blanks are dropped when the type is read, leaving varchar with size 5.
    EXPECT_EQ(s.GetSQLSrvTableStru(L"spaced", spaced, nullptr), 1);
    ASSERT_EQ(spaced.GetSize(), 2);
    EXPECT_EQ(spaced[0].m_strType, L"varchar");
    EXPECT_EQ(spaced[0].m_nSize, 5);
    EXPECT_EQ(spaced[1].m_strType, L"int");
    EXPECT_EQ(boxes.count(), 1);

    // The connection goes on.
    CString n;
    // After the refused read the connection still answers; wide has no rows, so the count is "0".
    EXPECT_EQ(s.GetSelData(L"SELECT count(*) FROM wide", n), 1);
    EXPECT_EQ(n, L"0");
}

TEST_F(Query, ThePostgresqlDialectRefusesAnotherDatabaseByName) {
    // PostgreSQL only: naming a database other than the connected one makes DeleteTableFields
    // answer 0 with one message that quotes the name.
    const Backend& pg = TestDatabases::get().postgresql();
    ASSERT_EQ(pg.skip_reason, "");
    Boxes boxes;
    CZAFADORXServer s;
    ASSERT_EQ(s.InitADOServer(pg.connection.c_str()), 1);
    EXPECT_EQ(s.DeleteTableFields(L"keep", L"k", L"elsewhere"), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_NE(boxes.out.str().find("\"elsewhere\""), std::string::npos);
}

}  // namespace

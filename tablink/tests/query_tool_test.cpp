// bin/tablink_query as a user runs it: its help, the printed form of values (NULL, empty texts,
// tabs, line breaks, backslashes, bytes), statements that return rows whatever their first word,
// the reasons of failed --put and --get, and the masked password. What the tool prints is checked
// against the texts the peers (sqlite3, psql) store and against literal expected lines.
#include <gtest/gtest.h>

#include "test_databases.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using platform::ado::testing::Backend;
using platform::ado::testing::RunResult;
using platform::ado::testing::TestDatabases;
namespace fs = std::filesystem;

std::string narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) out += static_cast<char>(c);  // the connection strings are ASCII
    return out;
}

/// The tool's standard output alone (`errors` false) or its standard error alone, and its status.
RunResult tool(std::vector<std::string> args, bool errors = false) {
    std::vector<std::string> argv = {"sh", "-c", errors ? "exec \"$0\" \"$@\" 2>&1 >/dev/null" : "exec \"$0\" \"$@\" 2>/dev/null",
                                     TABLINK_QUERY};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::ado::testing::run(argv);
}

class QueryTool : public ::testing::Test {
protected:
    void SetUp() override { TestDatabases::get(); }
    static std::string lite() {
        return "Driver=SQLite3;Database=" + (TestDatabases::get().folder() / "tool.db").string();
    }
};

TEST_F(QueryTool, HelpIsAskedForNotTakenAsAConnectionString) {
    auto help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tablink_query CONNECTION-STRING [SQL...]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("NULL"), std::string::npos);
    EXPECT_EQ(tool({"-h"}).out, help.out);
    EXPECT_EQ(tool({"--help"}, /*errors=*/true).out, "");  // nothing tried, nothing reported

    struct Case {
        std::vector<std::string> args;
        const char* says;
    } wrong[] = {
        {{}, "no connection string"},
        {{"--verbose"}, "unknown option --verbose"},
        {{lite(), "--put", "only-a-file"}, "--put takes three arguments"},
        {{lite(), "--get", "SELECT 1", "f"}, "--get takes three arguments"},
    };
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.says);
        auto r = tool(c.args, /*errors=*/true);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out.rfind(std::string("tablink_query: ") + c.says + "\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("usage:"), std::string::npos);
    }
}

TEST_F(QueryTool, ValuesPrintOnOneLineEachAndNullIsNotEmpty) {
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        const bool sqlite = b->name == "sqlite";
        // The peer stores the awkward texts: tab, line break, carriage return, backslash, the
        // text NULL, an empty text, NULL itself and bytes.
        ASSERT_EQ(b->peer(sqlite ? "DROP TABLE IF EXISTS odd; CREATE TABLE odd (n int, t varchar(20), raw BLOB);"
                                   "INSERT INTO odd VALUES (1, 'a' || char(9) || 'b', NULL), (2, 'c' || char(10) || 'd', NULL),"
                                   "(3, 'e\\f' || char(13) || 'g', NULL), (4, 'NULL', NULL), (5, '', X'00FF10'), (6, NULL, NULL);"
                                 : "DROP TABLE IF EXISTS odd; CREATE TABLE odd (n int, t varchar(20), raw bytea);"
                                   "INSERT INTO odd VALUES (1, E'a\\tb', NULL), (2, E'c\\nd', NULL), (3, E'e\\\\f\\rg', NULL),"
                                   "(4, 'NULL', NULL), (5, '', '\\x00ff10'), (6, NULL, NULL);")
                      .status,
                  0);
        // The peer's own view of the lengths: the tool must not lose or add characters.
        EXPECT_EQ(b->peer("SELECT n, length(t) FROM odd ORDER BY n;").out, "1|3\n2|3\n3|5\n4|4\n5|0\n6|\n");

        auto r = tool({narrow(b->connection), "SELECT n, t AS \"a\tname\", raw FROM odd ORDER BY n"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "n\ta\\tname\traw\n"
                         "1\ta\\tb\tNULL\n"
                         "2\tc\\nd\tNULL\n"
                         "3\te\\\\f\\rg\tNULL\n"
                         "4\t\\NULL\tNULL\n"
                         "5\t\t\\x00ff10\n"
                         "6\tNULL\tNULL\n");
    }
}

TEST_F(QueryTool, EveryStatementThatReturnsRowsPrintsThem) {
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        const bool sqlite = b->name == "sqlite";
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS ret; CREATE TABLE ret (id int, name varchar(9));"
                          "INSERT INTO ret VALUES (1, 'one');")
                      .status,
                  0);
        std::vector<std::string> args = {narrow(b->connection),
                                         "UPDATE ret SET name = 'uno' WHERE id = 1",  // no result set: no output
                                         "-- a comment first\nSELECT count(*) AS n FROM ret"};
        std::string expected = "n\n1\n";
        // SQLite's ODBC driver gives rows for SELECT only: RETURNING inserts its row there but
        // returns none, VALUES returns none.
        if (!sqlite) {
            args.push_back("VALUES (7, 'x')");
            expected += "column1\tcolumn2\n7\tx\n";
            args.push_back("  INSERT INTO ret VALUES (2, 'two') RETURNING id, name");
            args.push_back("TABLE ret ORDER BY id");
            expected += "id\tname\n2\ttwo\nid\tname\n1\tuno\n2\ttwo\n";
        }
        auto r = tool(args);
        EXPECT_EQ(r.status, 0) << tool(args, true).out;
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(b->peer("SELECT id, name FROM ret ORDER BY id;").out, sqlite ? "1|uno\n" : "1|uno\n2|two\n");
    }
}

TEST_F(QueryTool, FailedPutsAndGetsNameTheFileAndTheReason) {
    const Backend& b = TestDatabases::get().sqlite();
    const std::string db = narrow(b.connection);
    ASSERT_EQ(b.peer("DROP TABLE IF EXISTS att; CREATE TABLE att (name varchar(40), data blob);").status, 0);
    fs::path folder = TestDatabases::get().folder() / "tool-files";
    fs::create_directories(folder);
    fs::path plan = folder / "plan.bin";
    std::ofstream(plan, std::ios::binary) << std::string("\x01\x02\x03 plan", 8);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string says;  // the start of the last line on standard error
    } cases[] = {
        {"missing file", {db, "--put", (folder / "none.bin").string(), "att", "data"},
         "tablink_query: --put: cannot read " + (folder / "none.bin").string() + ": No such file or directory"},
        {"a folder to put", {db, "--put", folder.string(), "att", "data"},
         "tablink_query: --put: cannot read " + folder.string() + ": not a regular file"},
        {"missing table", {db, "--put", plan.string(), "no_table", "data"},
         "tablink_query: --put: " + plan.string() + " was not stored in field data of table no_table"},
        {"missing folder", {db, "--get", "SELECT data FROM att", "data", (folder / "no/such/x.bin").string()},
         "tablink_query: --get: cannot write " + (folder / "no/such/x.bin").string() + ": the folder " +
             (folder / "no/such/").string() + ": No such file or directory"},
        {"a folder to get into", {db, "--get", "SELECT data FROM att", "data", folder.string()},
         "tablink_query: --get: cannot write " + folder.string() + ": it is a folder"},
        {"no row", {db, "--get", "SELECT data FROM att WHERE 0", "data", (folder / "back.bin").string()},
         "tablink_query: --get: nothing written to " + (folder / "back.bin").string() + ": the query gave no row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = tool(c.args, /*errors=*/true);
        EXPECT_EQ(r.status, 1);
        std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
        if (r.out.find('\n') == r.out.size() - 1) last = r.out;
        EXPECT_EQ(last.rfind(c.says, 0), 0u) << r.out;
    }
    EXPECT_FALSE(fs::exists(folder / "back.bin"));
    EXPECT_EQ(b.peer("SELECT count(*) FROM att;").out, "0\n");

    // The working round trip, with the peer's view of the stored bytes.
    EXPECT_EQ(tool({db, "--put", plan.string(), "att", "data"}).status, 0);
    EXPECT_EQ(b.peer("SELECT hex(data) FROM att;").out, "01020320706C616E\n");
    EXPECT_EQ(tool({db, "--get", "SELECT data FROM att", "data", (folder / "back.bin").string()}).status, 0);
    std::ifstream back(folder / "back.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), std::string("\x01\x02\x03 plan", 8));
}

TEST_F(QueryTool, ThePrintedConnectionStringHidesItsPasswords) {
    // SQLite's driver ignores the login keys, so the string opens as it stands.
    auto r = tool({lite() + ";UID=me;PWD={se;cret};Password=two"});
    EXPECT_EQ(r.status, 0) << tool({lite() + ";PWD=x"}, true).out;
    EXPECT_EQ(r.out, lite() + ";UID=me;PWD=***;Password=***\n");
    EXPECT_EQ(r.out.find("se;cret"), std::string::npos);
    EXPECT_EQ(r.out.find("two"), std::string::npos);

    const Backend& pg = TestDatabases::get().postgresql();
    ASSERT_EQ(pg.skip_reason, "");
    auto p = tool({narrow(pg.connection)});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out.find(TestDatabases::kPassword), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("PWD=***"), std::string::npos) << p.out;
}

}  // namespace

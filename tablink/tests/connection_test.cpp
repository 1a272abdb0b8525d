// The connection object on real drivers: opening in its three forms on a SQLite file and on a
// PostgreSQL server the test starts, the message boxes of failures, stored names, transactions
// seen by the peers (sqlite3, psql), isql on the same data source, and the report mode of
// tablink_query.
#include <gtest/gtest.h>

#include "tablink/ado_server.h"
#include "tablink/report.h"

#include "platform/ado/ado.h"
#include "boxes.h"
#include "test_databases.h"

#include <regex>
#include <sstream>

namespace {

using platform::ado::testing::Backend;
using platform::ado::testing::TestDatabases;

// Each test first makes sure the shared test databases exist through TestDatabases::get().
class Connection : public ::testing::Test {
protected:
    void SetUp() override { TestDatabases::get(); }
    static const Backend& pg() { return TestDatabases::get().postgresql(); }
    // Cuts the PostgreSQL connection string at its first "PWD=" and appends the given password, so
    // everything after PWD= is replaced. With no PWD=, the whole string is kept and the attribute
    // is added at the end.
    static std::wstring pg_with_password(const std::wstring& password) {
        const std::wstring& c = pg().connection;
        return c.substr(0, c.find(L"PWD=")) + L"PWD=" + password;
    }
};

TEST_F(Connection, OpeningFormsAndWhatTheyLeave) {
    ASSERT_EQ(pg().skip_reason, "");
    const std::wstring lite = TestDatabases::get().sqlite().connection;
    {
        SCOPED_TRACE("data-source form with a null password");
        Boxes boxes;
        CZAFADORXServer s;
        // A null password is stored as an empty PWD=, in the "DSN=...; UID=...; PWD=" layout the
        // object builds.
        EXPECT_EQ(s.InitADOServer(L"tablite", L"y", nullptr, adModeUnknown, adConnectUnspecified), 1);
        CString stored;
        EXPECT_EQ(s.GetConnection(stored), 1);
        EXPECT_EQ(stored, L"DSN=tablite; UID=y; PWD=");
        EXPECT_TRUE(boxes.shown().empty());
    }
    {
        SCOPED_TRACE("a null DSN or user opens nothing");
        CZAFADORXServer s;
        // Neither call creates a connection object, so the pointer stays null and nothing is open.
        EXPECT_EQ(s.InitADOServer(nullptr, L"y", L"p", adModeUnknown, adConnectUnspecified), 0);
        EXPECT_EQ(s.InitADOServer(L"tablite", nullptr, L"p", adModeUnknown, adConnectUnspecified), 0);
        EXPECT_EQ(s.GetConnectionPtr(), nullptr);
        EXPECT_EQ(s.IsDatabaseOpen(), 0);
    }
    {
        SCOPED_TRACE("a null string keeps an open object open; a failed re-open keeps the old string");
        Boxes boxes;
        CZAFADORXServer s;
        ASSERT_EQ(s.InitADOServer(lite.c_str()), 1);
        // A null string returns 0 without touching the open connection.
        EXPECT_EQ(s.InitADOServer(nullptr), 0);
        EXPECT_EQ(s.IsDatabaseOpen(), 1);
        // A failing re-open returns 0 and leaves the connection closed, as the 0 from
        // GetConnection below shows. The stored string stays that of the SQLite file.
        EXPECT_EQ(s.InitADOServer(L"Driver=NoSuchDriver;Database=x"), 0);
        CString stored;
        EXPECT_EQ(s.GetConnection(stored), 0);
        EXPECT_EQ(stored, lite.c_str());
        EXPECT_EQ(boxes.shown().size(), 2u);
        IDispatch* closed = s.GetConnectionPtr();  // the closed connection object remains
        ASSERT_NE(closed, nullptr);
        // The pointer is released here, so the test takes GetConnectionPtr as handing over a
        // reference.
        closed->Release();
    }
    {
        SCOPED_TRACE("a wrong password: two boxes, the report then its meaning, neither with the password");
        Boxes boxes;
        CZAFADORXServer s;
        EXPECT_EQ(s.InitADOServer(pg_with_password(L"Wr0ng;Pass").c_str()), 0);
        EXPECT_EQ(s.IsDatabaseOpen(), 0);
        auto shown = boxes.shown();
        ASSERT_EQ(shown.size(), 2u) << boxes.out.str();
        // The box prints its text with line breaks as they are.
        EXPECT_TRUE(std::regex_search(shown[0], std::regex("^Error:\n\tCode = [0-9a-f]{8}\n\tCode meaning = ")))
            << shown[0];
        // The code and its meaning are checked whole; the source and the driver's description
        // after [08001] are checked only in part.
        EXPECT_NE(shown[0].find("\tCode = 80004005\n\tCode meaning = Unspecified error\n\tSource = "), std::string::npos);
        EXPECT_NE(shown[0].find("\tDescription = [08001] "), std::string::npos) << shown[0];
        EXPECT_EQ(shown[1], "Unspecified error");
        // No box may contain any part of the password.
        for (const auto& text : shown) EXPECT_EQ(text.find("Wr0ng"), std::string::npos);
    }
    {
        SCOPED_TRACE("the report-flag form with false shows nothing and drops the connection object");
        Boxes boxes;
        CZAFADORXServer s;
        // With false, a failure shows no box and leaves no connection object behind, even though
        // the earlier open had one.
        ASSERT_EQ(s.InitADOServer(lite.c_str(), false, adConnectUnspecified), 1);
        EXPECT_EQ(s.InitADOServer(pg_with_password(L"wrong").c_str(), false, adConnectUnspecified), 0);
        EXPECT_EQ(s.GetConnectionPtr(), nullptr);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(s.InitADOServer(pg_with_password(L"wrong").c_str(), true, adConnectUnspecified), 0);
        EXPECT_EQ(boxes.shown().size(), 1u);  // with true: the report alone
    }
}

TEST_F(Connection, PasswordsHoldingConnectionStringSyntaxLogIn) {
    ASSERT_EQ(pg().skip_reason, "");
    // A role whose password would end its attribute and start another if pasted raw.
    const std::string password = "a;b}c{=d";
    // The role is created through psql, and a nonzero status stops the test before any open.
    ASSERT_EQ(pg().peer("DROP ROLE IF EXISTS odd; CREATE ROLE odd LOGIN PASSWORD '" + password + "';").status, 0);
    Boxes boxes;
    CZAFADORXServer s;
    EXPECT_EQ(s.InitADOServer(L"tabpg", L"odd", L"a;b}c{=d", adModeUnknown, adConnectUnspecified), 1)
        << boxes.out.str();
    CString stored;
    s.GetConnection(stored);
    // Braces quote the value and its closing brace is doubled, so "a;b}c{=d" becomes
    // "{a;b}}c{=d}".
    EXPECT_EQ(stored, L"DSN=tabpg; UID=odd; PWD={a;b}}c{=d}");
    // A value with a ';' can no longer add an attribute: "x;PWD=..." is one (wrong) user name.
    CZAFADORXServer t;
    // The user name "odd;PWD=a;b}c{=d" is taken whole, so with an empty password the login fails
    // and returns 0.
    EXPECT_EQ(t.InitADOServer(L"tabpg", (std::wstring(L"odd;PWD=") + L"a;b}c{=d").c_str(), L"", adModeUnknown,
                              adConnectUnspecified),
              0);
    // isql opens the same data source.
    auto isql = platform::ado::testing::run({"isql", "-b", TestDatabases::kDsn, TestDatabases::kUser, TestDatabases::kPassword},
                                             "SELECT 42\n");
    // isql is run with the test data source, user and password and must print 42.
    EXPECT_EQ(isql.status, 0) << isql.out;
    EXPECT_NE(isql.out.find("42"), std::string::npos) << isql.out;
}

TEST_F(Connection, StoredNames) {
    CZAFADORXServer s;
    // Names start empty.
    EXPECT_STREQ(s.GetDatabase(), L"");
    s.SetDatabase(L"main");
    // A null database name is ignored and the earlier one kept.
    s.SetDatabase(nullptr);
    EXPECT_STREQ(s.GetDatabase(), L"main");
    s.SetLoginID(L"li");
    s.SetGroupID(L"组");
    EXPECT_STREQ(s.GetLoginID(), L"li");
    EXPECT_STREQ(s.GetGroupID(), L"组");
    s.AppendAssocDatabase(L"a", L"db1");
    // The second entry for "a" replaces the first, as the lookup of db2 below shows. The entry
    // with a null key has no effect on the lookups checked below.
    s.AppendAssocDatabase(L"a", L"db2");
    s.AppendAssocDatabase(nullptr, L"db3");
    CString out = L"unchanged";
    EXPECT_EQ(s.AssocDatabase(L"A", out), 0);  // case-sensitive
    EXPECT_EQ(out, L"unchanged");
    EXPECT_EQ(s.AssocDatabase(L"a", out), 1);
    EXPECT_EQ(out, L"db2");
    EXPECT_EQ(s.GetConnectionPtr(), nullptr);  // never opened
}

TEST_F(Connection, TransactionsThroughTheConnectionPointer) {
    for (const Backend* b : TestDatabases::get().backends()) {
        SCOPED_TRACE(b->name);
        ASSERT_EQ(b->skip_reason, "");
        ASSERT_EQ(b->peer("DROP TABLE IF EXISTS tl; CREATE TABLE tl (v varchar(20));").status, 0);
        Boxes boxes;
        CZAFADORXServer s;
        ASSERT_EQ(s.InitADOServer(b->connection.c_str()), 1);
        auto insert = [&](const wchar_t* value) {
            // held takes over the reference GetConnectionPtr hands out and releases it when the
            // lambda ends; _ConnectionPtr queries its own interface from it.
            _com_ptr_t<IDispatch> held(s.GetConnectionPtr(), /*add_ref=*/false);
            _ConnectionPtr c(held.GetInterfacePtr());
            c->Execute((std::wstring(L"INSERT INTO tl VALUES ('") + value + L"')").c_str(), nullptr, adCmdText);
        };
        // The rolled-back row must not appear and the committed one must, as read by the backend's
        // own client.
        s.BeginTrans();
        insert(L"unseen");
        s.RollbackTrans();
        s.BeginTrans();
        insert(L"已提交");
        s.CommitTrans();
        // The peer output is compared as bytes, so the non-ASCII value must survive the round trip
        // unchanged.
        EXPECT_EQ(b->peer("SELECT v FROM tl;").out, "已提交\n");
        EXPECT_TRUE(boxes.shown().empty()) << boxes.out.str();

        s.CommitTrans();  // none active: reported, and the caller goes on
        ASSERT_EQ(boxes.shown().size(), 1u);
        // Only the code is checked; the call returns normally.
        EXPECT_NE(boxes.shown()[0].find("Code = 8004d00e"), std::string::npos) << boxes.shown()[0];
    }
    Boxes boxes;
    CZAFADORXServer never_opened;
    never_opened.BeginTrans();  // no connection: reported, not thrown
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].find("Code meaning = Invalid pointer"), std::string::npos);
}

TEST_F(Connection, ReportModeWritesToStandardErrorAndWaitsForNothing) {
    // The report mode is process-wide, so it is set back to message boxes right after the capture,
    // before any expectation.
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    Boxes boxes;
    testing::internal::CaptureStderr();
    {
        CZAFADORXServer s;
        // The object is destroyed inside the block, so anything it reports on destruction is
        // captured too.
        EXPECT_EQ(s.InitADOServer(L"Provider=SQLOLEDB;Data Source=x"), 0);
    }
    std::string err = testing::internal::GetCapturedStderr();
    tablink::set_report_mode(tablink::ReportMode::MessageBox);
    EXPECT_TRUE(boxes.shown().empty());
    // The report keeps its tab-indented layout on standard error and names the provider.
    EXPECT_NE(err.find("Error:\n\tCode = 800a0e7a\n"), std::string::npos) << err;
    EXPECT_NE(err.find("SQLOLEDB"), std::string::npos);
}

TEST_F(Connection, TablinkQueryPrintsTheStringOrTheReport) {
    // The SQLite database file lives in the shared test folder; on success the tool echoes the
    // connection string on one line.
    const std::string lite = "Driver=SQLite3;Database=" + (TestDatabases::get().folder() / "query.db").string();
    auto ok = platform::ado::testing::run({TABLINK_QUERY, lite});
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(ok.out, lite + "\n");
    auto bad = platform::ado::testing::run({TABLINK_QUERY, "Driver=NoSuchDriver"});
    EXPECT_EQ(bad.status, 1);
    // A failed open exits with 1, and the output begins with the report.
    EXPECT_EQ(bad.out.rfind("Error:\n\tCode = 80004005\n", 0), 0u) << bad.out;

    // Statements run in turn: queries print their heading row and rows, tab-separated.
    auto rows = platform::ado::testing::run({TABLINK_QUERY, lite, "CREATE TABLE q (a int, b varchar(9))",
                                             "INSERT INTO q VALUES (1, ' 甲 '), (2, NULL)", "SELECT a, b FROM q ORDER BY a"});
    EXPECT_EQ(rows.status, 0) << rows.out;
    // Columns and fields are tab-separated, NULL is printed as the word NULL, and the spaces
    // around the stored text are gone.
    EXPECT_EQ(rows.out, "a\tb\n1\t甲\n2\tNULL\n");
    // The first failure ends the run: the insert after it does not happen.
    auto stop = platform::ado::testing::run({TABLINK_QUERY, lite, "INSERT INTO nowhere VALUES (1)", "INSERT INTO q VALUES (3, 'c')"});
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.out.find("Code = 80040e37"), std::string::npos) << stop.out;
    // The count stays at 2 from the earlier insert, so the statement after the failing one never
    // ran.
    EXPECT_EQ(platform::ado::testing::run({"sqlite3", (TestDatabases::get().folder() / "query.db").string(),
                                           "SELECT count(*) FROM q"}).out, "2\n");
}

}  // namespace

// The service's methods without a bus, on a SQLite file and a PostgreSQL server the test starts:
// connection maps per client (backends counted in pg_stat_activity), the texts of GetSelData's
// forms, the null key, table definitions through field lists, masked connection strings, and files
// kept to the allowed folders (checked with the sqlite3 shell and the bytes on disk).
#include <gtest/gtest.h>

#include "tabhost/dispatch.h"
#include "tabhost/service.h"
#include "tabhost/texts.h"

#include "tablink/report.h"

#include "platform/win/codepage.h"
#include "scratch.h"
#include "test_databases.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::ado::testing::Backend;
using platform::ado::testing::TestDatabases;

// Builds the CString from the wide string's terminated buffer, so keys, paths and field lists
// reach the service as the texts the test built.
CString wide(const std::wstring& s) { return CString(s.c_str()); }
// Strips only trailing newlines and carriage returns, which the shell's output ends with, so "0\n"
// from psql or sqlite3 compares equal to "0"; characters inside the text are kept.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}
// Reads the whole file in binary mode, so zero bytes and 0xFF survive the comparison; a file that
// does not open reads as an empty string.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture for the service tests: every test shares the SQLite and PostgreSQL backends held by
// TestDatabases, and each test first asserts that its backend's skip_reason is empty before using
// it.
class ServiceTest : public ::testing::Test {
protected:
    // Set once for the whole suite, so the service's report lines go to standard error unless a
    // test installs its own report with set_report.
    static void SetUpTestSuite() { tablink::set_report_mode(tablink::ReportMode::StandardError); }
    // Makes sure the shared databases exist before any test body runs, whichever backend that test
    // goes on to use.
    void SetUp() override { TestDatabases::get(); }
    static const Backend& lite() { return TestDatabases::get().sqlite(); }
    static const Backend& pg() { return TestDatabases::get().postgresql(); }
    // The dispatch tests pass arguments as std::string, so the SQLite connection string is
    // narrowed to UTF-8 here.
    static std::string lite_utf8() { return platform::win::narrow(lite().connection); }
    /// Client backends of the PostgreSQL server other than the asking psql.
    static int pg_backends() {
        // Counts client backends through psql's own session and leaves that session out, so with
        // no service connection open the count is 0; a failed psql call gives -1, which no
        // expected count matches.
        auto r = pg().peer("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> "
                           "pg_backend_pid();");
        return r.status == 0 ? std::atoi(r.out.c_str()) : -1;
    }
};

TEST_F(ServiceTest, EachClientHasItsOwnConnectionMap) {
    // Needs the PostgreSQL server; an empty skip_reason means it was started.
    ASSERT_EQ(pg().skip_reason, "");
    const CString key = wide(pg().connection);
    CString lower = key;
    // Only the key name changes case, so the server sees the same database while the service's map
    // sees a second key and opens a second connection.
    lower.Replace(L"Server=", L"server=");  // the same database under a key differing in case
    tabhost::Service service;
    // The counts below assume no other client is connected to the test server when the test
    // begins.
    ASSERT_EQ(pg_backends(), 0);
    EXPECT_EQ(service.InitADOServer(":1.1", key), 1);
    // Opening the same key again by the same client reuses its entry: the backend count stays at
    // 1.
    EXPECT_EQ(service.InitADOServer(":1.1", key), 1);
    EXPECT_EQ(pg_backends(), 1);  // one connection for the same key
    EXPECT_EQ(service.InitADOServer(":1.1", lower), 1);
    EXPECT_EQ(pg_backends(), 2);

    // A failed opening leaves no entry; "Colse" of an unknown key does nothing.
    CString wrong = key;
    // Prefixing "x" to the password value makes the server refuse the login, so this key must
    // leave nothing in the map.
    wrong.Replace(L"PWD=", L"PWD=x");
    EXPECT_EQ(service.InitADOServer(":1.1", wrong), 0);
    EXPECT_EQ(service.IsDatabaseOpen(":1.1", wrong), 0);
    CString out = L"sent";
    // out is preset to "sent" so the check can tell that a failed lookup writes nothing back.
    EXPECT_EQ(service.GetConnection(":1.1", wrong, out), 0);
    EXPECT_EQ(out, L"sent");
    // Closing a key that was never opened must neither fail nor touch the two open connections,
    // which the count below confirms.
    service.Colse(":1.1", L"Driver=nothing");
    EXPECT_EQ(service.IsDatabaseOpen(":1.1", L"Driver=nothing"), 0);
    EXPECT_EQ(pg_backends(), 2);

    // Another client cannot reach the first one's connection, and opens its own.
    EXPECT_EQ(service.IsDatabaseOpen(":1.2", key), 0);
    // The statement is refused before it reaches the server; psql confirms that no table of that
    // name was made.
    EXPECT_EQ(service.ExecuteSQL(":1.2", key, L"CREATE TABLE other_client (x int)"), 0);
    EXPECT_EQ(trim(pg().peer("SELECT count(*) FROM pg_tables WHERE tablename = 'other_client';").out), "0");
    EXPECT_EQ(service.InitADOServer(":1.2", key), 1);
    EXPECT_EQ(pg_backends(), 3);
    // Two clients now hold entries, ":1.1" with two keys and ":1.2" with one.
    EXPECT_EQ(service.client_count(), 2u);

    // The connection string comes back without its password.
    EXPECT_EQ(service.GetConnection(":1.1", key, out), 1);
    // The password the test databases use must not appear anywhere in the returned text, only the
    // masked "PWD=***".
    EXPECT_EQ(out.Find(wide(platform::win::widen(TestDatabases::kPassword))), -1);
    EXPECT_NE(out.Find(L"PWD=***"), -1);

    // Closes only the lower-case entry: one backend goes and ":1.1" keeps its other key.
    service.Colse(":1.1", lower);
    EXPECT_EQ(pg_backends(), 2);
    EXPECT_EQ(service.IsDatabaseOpen(":1.1", lower), 0);
    // client_left returns true while the client still has entries, and closes what it holds.
    EXPECT_TRUE(service.client_left(":1.1"));  // its last connection closes with it
    EXPECT_EQ(pg_backends(), 1);
    // A second call finds nothing left for that client.
    EXPECT_FALSE(service.client_left(":1.1"));
    // close_all ends the connection of ":1.2" as well, bringing the count back to 0.
    service.close_all();
    EXPECT_EQ(pg_backends(), 0);
}

TEST_F(ServiceTest, GetSelDataForms) {
    ASSERT_EQ(lite().skip_reason, "");
    // Both tables are made through the sqlite3 shell: ab holds one row and empty holds none, to
    // exercise the forms on zero and one row.
    ASSERT_EQ(lite().peer("DROP TABLE IF EXISTS ab; CREATE TABLE ab (ID int, NAME varchar(20)); "
                          "INSERT INTO ab VALUES (1, 'x'); DROP TABLE IF EXISTS empty; CREATE TABLE empty (v int);")
                  .status,
              0);
    tabhost::Service service;
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.5", key), 1);
    // Two rows, "a" then "b", whose order the array and list texts below depend on.
    const CString ab = L"SELECT 'a' UNION ALL SELECT 'b'";
    // method is the form number, headings the flag asking for column names, result the expected
    // return and text the expected out.
    struct Case {
        const char* what;
        CString sql;
        std::int16_t method, headings;
        std::int16_t result;
        const wchar_t* text;
    };
    // Form 0 gives the first value with no markup and returns -1 with out emptied on no rows;
    // forms 1 and 2 return the row count; form 3 writes only with headings; form 4 pairs the first
    // two columns; form 5 returns 0 and leaves out alone.
    const Case cases[] = {
        {"0: the first value", ab, 0, 0, 1, L"a"},
        {"0: failed, the text all the same", L"SELECT v FROM empty", 0, 0, -1, L""},
        {"1: array", ab, 1, 0, 2, L"<CStringArray><Item><![CDATA[a]]></Item><Item><![CDATA[b]]></Item></CStringArray>"},
        {"1: no rows", L"SELECT v FROM empty", 1, 0, 0, L""},
        {"1: a failing statement", L"SELECT nothing FROM nowhere", 1, 0, -1, L""},
        {"2: list, lower case", L"SELECT 'A' UNION ALL SELECT 'Bc'", 2, 0, 2,
         L"<CStringList><Item><![CDATA[a]]></Item><Item><![CDATA[bc]]></Item></CStringList>"},
        {"3: value table with headings", L"SELECT ID, NAME FROM ab", 3, 1, 1,
         L"<Table><LableI><Item><![CDATA[ID]]></Item><Item><![CDATA[NAME]]></Item></LableI><Record><Item><![CDATA[1]]>"
         L"</Item><Item><![CDATA[x]]></Item></Record></Table>"},
        {"3: without headings nothing is written", L"SELECT ID, NAME FROM ab", 3, 0, 1, L""},
        {"4: map", L"SELECT 'k', 'v'", 4, 0, 1,
         L"<CMapStringToString><Item id=\"0\"><Key><![CDATA[k]]></Key><Value><![CDATA[v]]></Value></Item>"
         L"</CMapStringToString>"},
        {"5: no such form, out untouched", ab, 5, 0, 0, L"sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset so the form 5 case can show that out was never written.
        CString out = L"sent";
        EXPECT_EQ(service.GetSelData(":1.5", key, c.sql, out, c.method, c.headings), c.result);
        EXPECT_EQ(out, c.text);
    }
    CString map = L"sent";
    EXPECT_EQ(service.GetSelDataEx(":1.5", key, L"SELECT ID, NAME FROM ab", map), 1);
    // The right side reduces to the position of the first "<Key>", so the check requires the
    // ID-to-1 pair to be the first key written; with no key at all both sides are -1.
    EXPECT_EQ(map.Find(L"<Key><![CDATA[ID]]></Key><Value><![CDATA[1]]></Value>"), -1 + map.Find(L"<Key>") + 1);
    // A failing statement returns 0 and empties out, even though out held the previous map.
    EXPECT_EQ(service.GetSelDataEx(":1.5", key, L"SELECT nothing FROM nowhere", map), 0);
    EXPECT_EQ(map, L"");

    // More rows than a short holds: the count is held at 32767 and the text is whole.
    for (int rows : {65535, 70000}) {
        SCOPED_TRACE(rows);
        CString sql;
        // Counts from 1 to rows, one row per number.
        sql.Format(L"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %d) SELECT i FROM s", rows);
        CString out;
        EXPECT_EQ(service.GetSelData(":1.5", key, sql, out, 1, 0), 32767);
        std::wstring text = out.GetString();
        std::size_t items = 0;
        // Counts the "<Item>" openings, restarting each search one character past the last hit so
        // no item is counted twice.
        for (std::size_t at = text.find(L"<Item>"); at != std::wstring::npos; at = text.find(L"<Item>", at + 1)) ++items;
        EXPECT_EQ(items, static_cast<std::size_t>(rows));
        // The last item must hold the last number, which shows the text was not cut where the
        // count was clamped.
        EXPECT_TRUE(text.ends_with(L"<Item><![CDATA[" + std::to_wstring(rows) + L"]]></Item></CStringArray>"));
    }
}

// Two keys no entry exists for: the empty string and a SQLite file in a folder that does not
// exist.
TEST_F(ServiceTest, NullAndUnknownKeys) {
    tabhost::Service service;
    for (const CString& key : {CString(), CString(L"Driver=SQLite3;Database=/nonexistent/never.db")}) {
        SCOPED_TRACE(platform::win::narrow(key.GetString()));
        // Preset so the checks below can show that no call writes into out or into file.
        CString out = L"sent", file = L"/tmp/x";
        EXPECT_EQ(service.IsDatabaseOpen(":1.9", key), 0);
        EXPECT_EQ(service.IsSelEmpty(":1.9", key, L"SELECT 1"), 0);
        EXPECT_EQ(service.ExecuteSQL(":1.9", key, L"SELECT 1"), 0);
        EXPECT_EQ(service.GetDatabase(":1.9", key), L"");
        EXPECT_EQ(service.GetSelData(":1.9", key, L"SELECT 1", out, 0, 0), 0);
        // GetTableStructInfoEx returns 1 for a known key even when the table does not open, as the
        // field-list test shows; for these keys it must return 0.
        EXPECT_EQ(service.GetTableStructInfoEx(":1.9", key, L"t", out), 0);  // a null key too, not 1
        EXPECT_EQ(service.GetSelDataEx(":1.9", key, L"SELECT 1, 2", out), 0);
        EXPECT_EQ(service.CreateOLEDBTable(":1.9", key, L"t", L"", L""), 0);
        EXPECT_EQ(service.GetConnection(":1.9", key, out), 0);
        EXPECT_EQ(service.PutPackageToDb(":1.9", key, file, L"t", L"f", out), 0);
        EXPECT_EQ(service.OutPackageToFile(":1.9", key, file, L"SELECT 1", L"f", 0), 0);
        EXPECT_EQ(out, L"sent");
        EXPECT_EQ(file, L"/tmp/x");
        // With the empty key out is left as "sent"; with an unknown key it is set to the empty
        // list.
        service.GetTableNameArray(":1.9", key, out, L"TABLE");
        EXPECT_EQ(out, key.IsEmpty() ? L"sent" : L"");  // a key not in the map gets the empty list
        // These calls return nothing; the test needs only that each one comes back for a key with
        // no entry.
        service.SetDatabase(":1.9", key, L"db");
        service.BeginTrans(":1.9", key);
        service.CommitTrans(":1.9", key);
        service.RollbackTrans(":1.9", key);
        service.Colse(":1.9", key);
    }
    // InitADOServer also refuses the empty string, returning 0.
    EXPECT_EQ(service.InitADOServer(":1.9", CString()), 0);  // an empty connection string opens nothing
}

TEST_F(ServiceTest, RefusalsAreReportedOneLineEachWithPasswordsMasked) {
    ASSERT_EQ(lite().skip_reason, "");
    tabhost::Service service;
    std::vector<std::string> lines;
    // Every report line is collected, so each case can check that exactly one line, or none, was
    // written.
    service.set_report([&](const std::string& line) { lines.push_back(line); });
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.6", key), 1);
    // A successful opening reports nothing.
    EXPECT_TRUE(lines.empty());
    // file names a path outside the one allowed folder set for this service, so PutPackageToDb
    // must refuse it.
    CString out = L"sent", file = L"/etc/passwd";
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string line;  // empty: nothing reported
    };
    // The newline in the first key is shown as \x0A and the braced password is masked whole,
    // semicolon included; the SQLite key appears in its line exactly as narrowed.
    const Case cases[] = {
        {"a key this client has not opened", [&] { service.ExecuteSQL(":1.6", L"DSN=x\n;PWD={se;cret}", L"SELECT 1"); },
         "tabhost: ExecuteSQL: no connection 'DSN=x\\x0A;PWD=***' opened by this client (call InitADOServer first)"},
        {"another client's key", [&] { service.GetSelData(":1.7", key, L"SELECT 1", out, 1, 0); },
         "tabhost: GetSelData: no connection '" + platform::win::narrow(key.GetString()) +
             "' opened by this client (call InitADOServer first)"},
        {"no key", [&] { service.BeginTrans(":1.6", CString()); }, "tabhost: BeginTrans: no connection string (sMdb is empty)"},
        {"a question is no refusal", [&] { service.IsDatabaseOpen(":1.6", L"DSN=y"); }, ""},
        {"no such form", [&] { service.GetSelData(":1.6", key, L"SELECT 1", out, -3, 0); },
         "tabhost: GetSelData: nMethordId -3 is none of 0 to 4"},
        {"a path outside", [&] { service.PutPackageToDb(":1.6", key, file, L"t", L"f", out); },
         "tabhost: PutPackageToDb: '/etc/passwd' lies outside the allowed folders: nothing read"},
        {"not a plain name", [&] {
             // Held in a variable because OutPackageToFile takes the file name as a CString it may
             // write the final path back into, as the package tests show.
             CString name = L"../x";
             service.OutPackageToFile(":1.6", key, name, L"SELECT 1", L"f", 0);
         },
         "tabhost: OutPackageToFile: '../x' is not a plain file name: nothing written"},
        {"not a field list", [&] { service.CreateOLEDBTable(":1.6", key, L"never_made", L"<Table>", L""); },
         "tabhost: CreateOLEDBTable: pszFields holds no field list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        c.call();
        // An expected empty line means no report; lines.front() is streamed only when the check
        // fails, that is when a line exists.
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        // Each refusal is one line, not one per step.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    }
    // No case wrote into out, though several were handed it.
    EXPECT_EQ(out, L"sent");
}

TEST_F(ServiceTest, ResultsLargerThanOneMessageAreRefused) {
    ASSERT_EQ(lite().skip_reason, "");
    tabhost::Service service;
    std::vector<std::string> lines;
    service.set_report([&](const std::string& line) { lines.push_back(line); });
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.8", key), 1);
    // 200 values of 10 characters (3 bytes each in UTF-8): 6000 bytes of values alone.
    const CString sql = L"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 200) "
                        L"SELECT i || '日照日照日照日照日照', i FROM s";
    // The limit is counted in UTF-8 bytes of the result text, as the messages below show.
    const std::size_t limit = 6000;
    service.set_result_limit(limit);
    // Form 0 writes one value with no markup, so it gets its own query: zeroblob(3001) is 3001
    // zero bytes and hex gives 6002 characters, two over the limit; the other forms use the
    // 6000-byte values plus their markup.
    for (std::int16_t form : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(form);
        CString out = L"sent";
        lines.clear();
        // headings is 1 so form 3 writes its table.
        std::int16_t r = service.GetSelData(":1.8", key, form == 0 ? CString(L"SELECT hex(zeroblob(3001))") : sql, out, form, 1);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(out, L"");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("tabhost: GetSelData: the result text of ", 0), 0u) << lines[0];
        // The message names the limit in bytes, 6000 here.
        EXPECT_NE(lines[0].find("(6000 bytes): refused"), std::string::npos) << lines[0];
    }
    CString out = L"sent";
    // GetSelDataEx keeps the same limit: it returns 0 and empties out.
    EXPECT_EQ(service.GetSelDataEx(":1.8", key, L"SELECT hex(zeroblob(3001)) AS a", out), 0);
    EXPECT_EQ(out, L"");
    // At the limit a text goes through: the form 0 value of exactly 6000 bytes.
    EXPECT_EQ(service.GetSelData(":1.8", key, L"SELECT hex(zeroblob(3000))", out, 0, 0), 1);
    EXPECT_EQ(out.GetLength(), 6000);
    // The same connection serves on.
    EXPECT_EQ(service.GetSelData(":1.8", key, L"SELECT 5", out, 1, 0), 1);
    EXPECT_EQ(out, L"<CStringArray><Item><![CDATA[5]]></Item></CStringArray>");
}

// Forms whose text grows with their rows stop reading as soon as the text must pass the limit: an
// endless query is refused (without the early stop the call would never end), while a text of
// exactly the limit still goes through whole and one byte less is refused.
TEST_F(ServiceTest, EndlessResultsStopAtTheLimit) {
    ASSERT_EQ(lite().skip_reason, "");
    tabhost::Service service;
    std::vector<std::string> lines;
    service.set_report([&](const std::string& line) { lines.push_back(line); });
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.20", key), 1);
    // The recursion has no bound, so only the size limit can end the read.
    const CString endless = L"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s) SELECT i, '日照' FROM s";
    // Values that escapes, CDATA splits and empty texts make larger than their characters.
    const CString finite = L"SELECT '' UNION ALL SELECT 'a' || char(1) UNION ALL SELECT ']]>' UNION ALL SELECT '日照'";
    // Only the forms whose text grows with each row; form 0 writes one value and form 4 is not
    // tested here.
    const struct {
        const char* name;
        std::int16_t form;
    } forms[] = {{"array", 1}, {"list", 2}, {"value table", 3}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        // 1 << 20 is 1048576 bytes, the number the message must name.
        service.set_result_limit(1 << 20);
        lines.clear();
        CString out = L"sent";
        // headings is 1 so the value table writes at all.
        EXPECT_EQ(service.GetSelData(":1.20", key, endless, out, f.form, 1), -1);
        EXPECT_EQ(out, L"");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("tabhost: GetSelData: the result text of more than 1048576 bytes", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("(1048576 bytes): refused after "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" rows, the rest unread"), std::string::npos) << lines[0];

        // The default limit is restored so the finite query comes back whole and its size can be
        // measured.
        service.set_result_limit(tabhost::kDefaultResultLimit);
        CString whole;
        // Four rows, so all four forms of growth are in the measured text.
        ASSERT_EQ(service.GetSelData(":1.20", key, finite, whole, f.form, 1), 4);
        // The size is measured in UTF-8 bytes: '日照' counts 6 bytes, not 2 characters.
        const std::size_t size = tabhost::utf8_size(std::wstring_view(whole.GetString(), whole.GetLength()));
        service.set_result_limit(size);
        // With the limit equal to the size, the same text comes back unchanged.
        EXPECT_EQ(service.GetSelData(":1.20", key, finite, out, f.form, 1), 4);
        EXPECT_EQ(out, whole);
        // One byte less and the same query is refused with out emptied.
        service.set_result_limit(size - 1);
        EXPECT_EQ(service.GetSelData(":1.20", key, finite, out, f.form, 1), -1);
        EXPECT_EQ(out, L"");
    }
}

// A client that has left: its running query stops at the next row (a map of ten keys would otherwise
// be read for ever), its later calls are not run, and once it is gone for good its name serves again.
TEST_F(ServiceTest, CallsOfAClientThatLeftAreAbandoned) {
    ASSERT_EQ(lite().skip_reason, "");
    tabhost::Service service;
    // Guards the collected lines because the report may be written from the query's thread.
    std::mutex lock;
    std::vector<std::string> lines;
    service.set_report([&](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    });
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.21", key), 1);
    // A second client on the same key, which must keep working after the first is abandoned.
    ASSERT_EQ(service.InitADOServer(":1.22", key), 1);
    std::int16_t result = 0;
    CString out = L"sent";
    // result and out are written by the worker and read only after join, which orders the
    // accesses.
    std::thread call([&] {
        result = service.GetSelData(":1.21", key,
                                    L"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s) SELECT i % 10, i FROM s",
                                    out, 4, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // mostly inside the query; before it works too
    // Marks ":1.21" as left from the main thread while its query may still be running.
    service.abandon(":1.21");
    call.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(out, L"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("tabhost: GetSelData: abandoned: its caller has left the bus or the service is ending after ", 0), 0u)
        << lines[0];
    // The abandoned mark stays on the client, and only on that one.
    EXPECT_TRUE(service.abandoned(":1.21"));
    EXPECT_FALSE(service.abandoned(":1.22"));

    // Queued calls of the abandoned client are not run; another client's are.
    auto refused = tabhost::dispatch(service, ":1.21", "ExecuteSQL", {std::string(lite_utf8()), std::string("SELECT 1")});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "ExecuteSQL: not run: its caller has left");
    // Arguments are the key, the query, an empty text for out, form 0 and no headings; element 1
    // of the returned values holds the text.
    auto other = tabhost::dispatch(service, ":1.22", "GetSelData",
                                   {std::string(lite_utf8()), std::string("SELECT 7"), std::string(), std::int16_t{0}, std::int16_t{0}});
    ASSERT_TRUE(other) << other.error().message;
    EXPECT_EQ(std::get<std::string>((*other)[1]), "7");

    // client_left ends the client: its mark is cleared, so the name can serve again, and its
    // connections close.
    EXPECT_TRUE(service.client_left(":1.21"));
    EXPECT_FALSE(service.abandoned(":1.21"));
    EXPECT_EQ(service.IsDatabaseOpen(":1.21", key), 0);  // its connections went with it
}

TEST_F(ServiceTest, TableDefinitionsThroughFieldLists) {
    ASSERT_EQ(lite().skip_reason, "");
    // Dropped first, so a table left by an earlier run cannot make the creation below fail or
    // pass.
    ASSERT_EQ(lite().peer("DROP TABLE IF EXISTS made;").status, 0);
    tabhost::Service service;
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.3", key), 1);
    // One int field of size 4, not null and the primary key, in the field-list form
    // CreateOLEDBTable reads.
    const CString id = L"<Table><Field><Name><![CDATA[ID]]></Name><Type><![CDATA[int]]></Type><Size><![CDATA[4]]></Size>"
                       L"<AllowNull><![CDATA[FALSE]]></AllowNull><PKey><![CDATA[TRUE]]></PKey></Field></Table>";
    EXPECT_EQ(service.CreateOLEDBTable(":1.3", key, L"made", id, L""), 1);
    // The sqlite3 shell shows the made table's schema, which must name the column.
    EXPECT_NE(lite().peer(".schema made").out.find("ID"), std::string::npos);
    CString out;
    EXPECT_EQ(service.GetTableStructInfoEx(":1.3", key, L"made", out), 1);
    CZAFTableFieldArray fields;
    // The description read back parses as a field list with the same name, type and size.
    ASSERT_EQ(tabhost::XmlToFields(fields, out.GetString()), 1) << platform::win::narrow(out.GetString());
    ASSERT_EQ(fields.GetSize(), 1);
    EXPECT_EQ(fields[0].m_strName, L"ID");
    EXPECT_EQ(fields[0].m_strType, L"int");
    EXPECT_EQ(fields[0].m_nSize, 4);
    out = L"sent";  // a table that does not open is reported and described without fields
    EXPECT_EQ(service.GetTableStructInfoEx(":1.3", key, L"no_such_table", out), 1);
    EXPECT_EQ(out, L"");

    CString tables = L"sent";
    // The table list holds the made table as a CDATA item.
    service.GetTableNameArray(":1.3", key, tables, L"TABLE");
    EXPECT_NE(tables.Find(L"<Item><![CDATA[made]]></Item>"), -1) << platform::win::narrow(tables.GetString());
}

// A field list's size reaches CREATE TABLE only as a whole number within int: a size that would
// wrap, is negative or is no number is refused with one line and makes no table; the columns made
// are read back by the sqlite3 shell.
TEST_F(ServiceTest, FieldListSizesThatWouldWrapMakeNoTable) {
    ASSERT_EQ(lite().skip_reason, "");
    tabhost::Service service;
    std::vector<std::string> lines;
    service.set_report([&](const std::string& line) { lines.push_back(line); });
    const CString key = wide(lite().connection);
    ASSERT_EQ(service.InitADOServer(":1.31", key), 1);
    // The common start of every refusal line; the part after it differs with the kind of size.
    const std::string refused = "tabhost: CreateOLEDBTable: pszFields, Field 1: the column length ";
    // cases: 2147483647 is the largest int and is kept; 2147483648 is one past it; 4294967296 is
    // 2^32, which would wrap to 0 in 32 bits; 20 digits pass even 64 bits.
    struct Case {
        std::string table;
        std::wstring size;
        int result;
        std::string line;    // empty: nothing reported
        std::string column;  // as sqlite3 lists the table's column; empty: no table
    } cases[] = {
        {"sized_10", L"10", 1, "", "c|varchar(10)"},
        {"sized_0", L"0", 1, "", "c|varchar(0)"},
        {"sized_max", L"2147483647", 1, "", "c|varchar(2147483647)"},
        {"sized_20_digits", L"99999999999999999999", 0,
         refused + "\"99999999999999999999\" is out of range; no table made", ""},
        {"sized_2_32", L"4294967296", 0, refused + "\"4294967296\" is out of range; no table made", ""},
        {"sized_2_31", L"2147483648", 0, refused + "\"2147483648\" is out of range; no table made", ""},
        {"sized_minus_5", L"-5", 0, refused + "-5 is negative; no table made", ""},
        {"sized_abc", L"abc", 0, refused + "\"abc\" is not a whole decimal number; no table made", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Dropped first so each case starts without the table, and an empty column list means this
        // call made none.
        ASSERT_EQ(lite().peer("DROP TABLE IF EXISTS " + c.table + ";").status, 0);
        lines.clear();
        const std::wstring field_list =
            L"<Table><Field><Name><![CDATA[c]]></Name><Type><![CDATA[varchar]]></Type><Size><![CDATA[" + c.size +
            L"]]></Size><AllowNull><![CDATA[TRUE]]></AllowNull><PKey><![CDATA[FALSE]]></PKey></Field></Table>";
        EXPECT_EQ(service.CreateOLEDBTable(":1.31", key, wide(platform::win::widen(c.table)), wide(field_list), L""),
                  c.result);
        // lines.front() is streamed only when the check fails, so it is never reached with no
        // lines.
        if (c.line.empty()) EXPECT_TRUE(lines.empty()) << lines.front();
        else EXPECT_EQ(lines, std::vector<std::string>{c.line});
        // The shell prints one "name|type" line per column and nothing when the table does not
        // exist.
        auto columns = lite().peer("SELECT name, type FROM pragma_table_info('" + c.table + "');");
        ASSERT_EQ(columns.status, 0) << columns.out;
        EXPECT_EQ(trim(columns.out), c.column);
    }
}

// Adds a service whose only allowed folder is a scratch folder in the build tree, with a folder
// link from it to a folder outside, and a table att for the packages.
class Packages : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Made in the build tree and removed in TearDown.
        root = make_scratch("tabhost-pkg");
        ASSERT_FALSE(root.empty());
        fs::create_directories(root / "allowed");
        fs::create_directories(root / "elsewhere");
        // A link inside the allowed folder that leads out of it, for the refusals below.
        fs::create_symlink(root / "elsewhere", root / "allowed" / "out");
        // The length 11 keeps the zero byte: 01, 00 and FF, then a space and "payload", which the
        // hex check below reads back.
        std::ofstream(root / "allowed" / "in.bin", std::ios::binary) << std::string("\x01\x00\xff payload", 11);
        std::ofstream(root / "elsewhere" / "secret") << "secret";
        std::ofstream(root / "elsewhere" / "kept") << "kept";
        tabhost::AllowedFolders folders;
        ASSERT_TRUE(folders.allow(root / "allowed"));
        // The service is made after the allowed folder is set, so it checks paths against that
        // folder.
        service = std::make_unique<tabhost::Service>(folders);
        ASSERT_EQ(lite().peer("DROP TABLE IF EXISTS att; CREATE TABLE att (name varchar(40), data blob);").status, 0);
        // key is a member initializer, so it is already set when SetUp runs.
        ASSERT_EQ(service->InitADOServer(":1.4", key), 1);
    }
    void TearDown() override { fs::remove_all(root); }
    // Counts the stored rows through the sqlite3 shell, outside the service's connection.
    int rows() const { return std::atoi(lite().peer("SELECT count(*) FROM att;").out.c_str()); }
    // Absolute paths under the scratch folder, as a client would send them.
    CString path(const std::string& relative) const { return wide((root / relative).wstring()); }

    fs::path root;
    CString key = wide(lite().connection);
    std::unique_ptr<tabhost::Service> service;
};

TEST_F(Packages, StoredAndWrittenBackInsideAllowedFolders) {
    CString file = path("allowed/in.bin"), xml = L"sent";
    // The file's bytes go into att.data; file stays as given and xml is emptied.
    EXPECT_EQ(service->PutPackageToDb(":1.4", key, file, L"att", L"data", xml), 1);
    EXPECT_EQ(file, path("allowed/in.bin"));
    EXPECT_EQ(xml, L"");
    // The stored bytes match the 11 written in SetUp.
    EXPECT_EQ(trim(lite().peer("SELECT hex(data) FROM att;").out), "0100FF207061796C6F6164");

    CString out = path("allowed/back.bin");
    // The last argument is 1 with a full path here and 0 with a plain name below.
    EXPECT_EQ(service->OutPackageToFile(":1.4", key, out, L"SELECT data FROM att", L"data", 1), 1);
    // out is replaced by the canonical path actually written.
    EXPECT_EQ(out, wide((fs::canonical(root / "allowed") / "back.bin").wstring()));
    EXPECT_EQ(bytes_of(root / "allowed" / "back.bin"), bytes_of(root / "allowed" / "in.bin"));

    // A plain name goes to the service's private temporary folder.
    CString plain = L"a.bin";
    EXPECT_EQ(service->OutPackageToFile(":1.4", key, plain, L"SELECT data FROM att", L"data", 0), 1);
    fs::path in_tmp = service->folders().temporary() / "a.bin";
    // The private temporary folder lies directly in the system's temporary folder.
    EXPECT_EQ(in_tmp.parent_path().parent_path(), fs::canonical(fs::temp_directory_path()));
    // The plain name is replaced by the full path written.
    EXPECT_EQ(plain, wide(in_tmp.wstring()));
    EXPECT_EQ(bytes_of(in_tmp), bytes_of(root / "allowed" / "in.bin"));
}

TEST_F(Packages, PathsOutsideAreRefusedUntouched) {
    // One row, so the writes below have data to write and the count after the refused reads stays
    // 1.
    ASSERT_EQ(lite().peer("INSERT INTO att VALUES ('x', X'0102');").status, 0);
    // Reads through dot-dot, through the folder link and straight outside the allowed folder.
    const std::string reads[] = {"allowed/../elsewhere/secret", "allowed/out/secret", "elsewhere/secret"};
    for (const std::string& r : reads) {
        SCOPED_TRACE(r);
        CString file = path(r), xml = L"sent";
        EXPECT_EQ(service->PutPackageToDb(":1.4", key, file, L"att", L"data", xml), 0);
        EXPECT_EQ(file, path(r));
        EXPECT_EQ(xml, L"sent");
    }
    // None of the refused reads stored a row.
    EXPECT_EQ(rows(), 1);  // nothing stored
    const std::string writes[] = {"allowed/../elsewhere/kept", "allowed/out/kept", "elsewhere/kept"};
    for (const std::string& w : writes) {
        SCOPED_TRACE(w);
        CString file = path(w);
        EXPECT_EQ(service->OutPackageToFile(":1.4", key, file, L"SELECT data FROM att", L"data", 1), 0);
        EXPECT_EQ(file, path(w));
    }
    // The names a plain-name check must refuse; name[0] == L'r' passes 1 only for "relative.bin",
    // a relative path that the full-path check must refuse as well.
    for (const wchar_t* name : {L"../kept", L"..", L"sub/a.bin", L"relative.bin"}) {
        CString file = name;
        EXPECT_EQ(service->OutPackageToFile(":1.4", key, file, L"SELECT data FROM att", L"data", name[0] == L'r'), 0);
        EXPECT_EQ(file, name);
    }
    // The outside file keeps its bytes, and the folder still holds only secret and kept, so
    // nothing was created there.
    EXPECT_EQ(bytes_of(root / "elsewhere" / "kept"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "elsewhere"), fs::directory_iterator()), 2);
}

}  // namespace

// bin/tabhost on a private session bus the test starts (its own service folder, so the bus starts
// tabhost by activation), called by real peers: gdbus and python3-dbus clients, on a SQLite file and
// a PostgreSQL server the test starts (backends counted in pg_stat_activity).
#include <gtest/gtest.h>

#include "platform/other_user.h"
#include "platform/win/codepage.h"
#include "test_databases.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::ado::testing::RunResult;
using platform::ado::testing::TestDatabases;
using platform::ado::testing::run;

// Starts a private dbus-daemon once for the suite, with a service folder of its own, and registers
// tabhost into it with --regserver so that the bus launches the service on the first call. The
// tests then call the service as real clients: gdbus, python3-dbus scripts and psql. The fixture's
// statics hold the shared folder, the bus address, the daemon's pid and the registration's result,
// and SetUp fails each test early when the socket or the registration is missing. All tests share
// the bus, the service's log and the database files, so each one drops and makes the tables it
// uses.
const std::string kTabhost = std::string(SUITE_BINARY_DIR) + "/bin/tabhost";

/// Lines a python3-dbus client starts with: the service's interface as `tab`, Int16 as `n`.
const char kPreamble[] = R"(
import dbus, os, sys, signal, subprocess, time
bus = dbus.SessionBus()
tab = dbus.Interface(bus.get_object('RIDODAVezod.Avoredaredi', '/RIDODAVezod/Avoredaredi'),
                     'RIDODAVezod.Avoredaredi.IZAFDADUriru')
n = dbus.Int16
)";

class Bus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestDatabases::get();  // the ODBC files, in the environment the bus hands to tabhost
        // The bus's socket is reached by another user in the refusal test: its folder lies where
        // every user may enter, wherever the build tree lies.
        shared_ = std::make_unique<platform::testing::SharedFolder>("tabhost-bus");
        // The allowed folder is the one that --regserver passes on with --allow-folder; the
        // refusal tests put files and links next to it and inside it.
        folder_ = shared_->path();
        fs::create_directories(folder_ / "data" / "dbus-1" / "services");
        fs::create_directories(folder_ / "allowed");
        // The service the bus starts makes its private folder here, where the tests can see it.
        fs::create_directories(folder_ / "tmp");
        ::setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
        // The socket file at this path also serves as the sign that the daemon is listening.
        address_ = "unix:path=" + (folder_ / "socket").string();
        // The policy lets any user connect, own any name and send to any destination. The
        // servicedir is where the bus looks for activatable services, and it is also where
        // --regserver writes through XDG_DATA_HOME.
        std::ofstream(folder_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>" << address_ << "</listen><auth>EXTERNAL</auth>"
            << "<servicedir>" << (folder_ / "data" / "dbus-1" / "services").string() << "</servicedir>"
            << "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // The child points its standard output and error at bus.log before exec, so that file
        // collects what the daemon and the processes it starts write.
        daemon_ = ::fork();
        // _exit rather than exit if exec fails: the forked copy of the test process must not run
        // its exit handlers or flush its copied buffers.
        if (daemon_ == 0) {
            int log = ::open((folder_ / "bus.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile",
                     ("--config-file=" + (folder_ / "bus.conf").string()).c_str(), nullptr);
            ::_exit(127);
        }
        // Waits up to 100 × 50 ms = 5 s for the socket. If it never appears, setup goes on and
        // SetUp fails every test. XDG_DATA_HOME is set to the data folder so that --regserver
        // writes its service file where the bus config looks.
        for (int i = 0; i < 100 && !fs::exists(folder_ / "socket"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        // A small result limit, so that a result refused as too large for one message is cheap to make.
        registered_ = run({kTabhost, "--regserver", "--allow-folder", (folder_ / "allowed").string(), "--result-limit",
                           std::to_string(kResultLimit)});
    }
    static void TearDownTestSuite() {
        // Only the parent, holding a pid from a successful fork, signals the daemon and reaps it.
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
        shared_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(fs::exists(folder_ / "socket")) << "dbus-daemon did not start";
        ASSERT_EQ(registered_.status, 0) << registered_.out;
    }

    /// Runs a python3-dbus client (the preamble, then `code`) with `args` in sys.argv[1:].
    static RunResult python(const std::string& code, const std::vector<std::string>& args = {}) {
        // With -c, python3 puts '-c' in sys.argv[0], so the extra args land in sys.argv[1:].
        std::vector<std::string> argv = {"/usr/bin/python3", "-c", std::string(kPreamble) + code};
        argv.insert(argv.end(), args.begin(), args.end());
        // PGPASSWORD lets the psql commands that the scripts start through with_backend_count log
        // in without a prompt.
        return run(argv, {}, {std::string("PGPASSWORD=") + TestDatabases::kPassword});
    }
    static RunResult gdbus(const std::string& method, const std::vector<std::string>& args) {
        // Each gdbus call is its own process and bus connection, so the service sees it as a
        // separate client.
        std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", "RIDODAVezod.Avoredaredi",
                                         "--object-path", "/RIDODAVezod/Avoredaredi", "--method",
                                         "RIDODAVezod.Avoredaredi.IZAFDADUriru." + method};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    static std::string lite() { return platform::win::narrow(TestDatabases::get().sqlite().connection); }
    static std::string pg() { return platform::win::narrow(TestDatabases::get().postgresql().connection); }
    /// Client backends of the PostgreSQL server other than the asking psql, once the count settles
    /// at `expected` (a leaving client's backend ends a moment later), else the last count.
    static int pg_backends(int expected) {
        // -1 stands for a failed psql, so a failure never matches an expected count of 0.
        int n = -1;
        for (int i = 0; i < 100; ++i) {
            auto r = TestDatabases::get().postgresql().peer(std::string(kBackendCount) + ";");
            n = r.status == 0 ? std::atoi(r.out.c_str()) : -1;
            // Stops at the first match; otherwise it gives up after 100 × 50 ms = 5 s and returns
            // the last count.
            if (n == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return n;
    }

    /// `args` followed by a psql command line that prints the number of client backends other than its own.
    static std::vector<std::string> with_backend_count(std::vector<std::string> args) {
        // -X skips psqlrc, and -A with -t prints the bare count with no alignment or header, so
        // the scripts can compare it with '0'.
        for (std::string a : {"psql", "-X", "-A", "-t", "-h", "127.0.0.1", "-p"}) args.push_back(a);
        args.push_back(std::to_string(TestDatabases::get().port()));
        for (std::string a : {"-U", TestDatabases::kUser, "-c", kBackendCount, "postgres"}) args.push_back(a);
        return args;
    }
    /// The service's standard error: the bus that starts it hands it its own.
    static std::string service_log() {
        std::ifstream in(folder_ / "bus.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The same 8000000 appears in the refusal message that NoClientWaitsForAnother matches.
    static constexpr std::size_t kResultLimit = 8'000'000;
    // pg_backend_pid() leaves out the asking psql's own backend, so 0 means that no connection
    // from the service remains.
    static constexpr const char* kBackendCount =
        "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()";

    static inline std::unique_ptr<platform::testing::SharedFolder> shared_;
    static inline fs::path folder_;
    static inline std::string address_;
    static inline pid_t daemon_ = -1;
    static inline RunResult registered_;
};

TEST_F(Bus, ActivationIntrospectionAndOneCallOfEachKind) {
    // --regserver must have written the service file where the bus looks for it. The file names
    // the binary in quotes, --embedding and the allowed folder.
    std::ifstream file(folder_ / "data" / "dbus-1" / "services" / "RIDODAVezod.Avoredaredi.service");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Name=RIDODAVezod.Avoredaredi\nExec='" + kTabhost + "' --embedding --allow-folder '"),
              std::string::npos)
        << text;
    // --regserver says what it wrote.
    fs::path service_file = folder_ / "data" / "dbus-1" / "services" / "RIDODAVezod.Avoredaredi.service";
    // rfind with position 0 can only match at the start, so this checks the output's prefix.
    EXPECT_EQ(registered_.out.rfind("tabhost: wrote " + service_file.string() + ": the bus starts '" + kTabhost + "' --embedding", 0),
              0u)
        << registered_.out;

    auto introspect = run({"gdbus", "introspect", "--session", "--dest", "RIDODAVezod.Avoredaredi", "--object-path",
                           "/RIDODAVezod/Avoredaredi"});
    ASSERT_EQ(introspect.status, 0) << introspect.out;
    // The methods with the type library's argument names, in order (outputs: result first).
    const char* methods[][2] = {
        {"InitADOServer", "in s sMdb, out n result"},
        {"IsDatabaseOpen", "in s sMdb, out n result"},
        {"GetDatabase", "in s sMdb, out s result"},
        {"SetDatabase", "in s sMdb, in s bstrDatabase"},
        {"GetTableNameArray", "in s sMdb, in s pszarTables, in s pszTableType, out s pszarTables"},
        {"IsSelEmpty", "in s sMdb, in s pszStrSQL, out n result"},
        {"ExecuteSQL", "in s sMdb, in s pszStrSQL, out n result"},
        {"GetSelData", "in s sMdb, in s pszStrSQL, in s bstrXmlRes, in n nMethordId, in n bUpdateLable, out n result, "
                       "out s bstrXmlRes"},
        {"Colse", "in s sMdb"},
        {"GetTableStructInfoEx", "in s sMdb, in s pszTableName, in s bstrXmlRes, out n result, out s bstrXmlRes"},
        {"GetSelDataEx", "in s sMdb, in s pszStrSQL, in s bstrXmlRes, out n result, out s bstrXmlRes"},
        {"CreateOLEDBTable", "in s sMdb, in s pszTableName, in s pszFields, in s pszDbName, out n result"},
        {"GetConnection", "in s sMdb, in s bstrConnectRes, out n result, out s bstrConnectRes"},
        {"BeginTrans", "in s sMdb"},
        {"RollbackTrans", "in s sMdb"},
        {"CommitTrans", "in s sMdb"},
        {"PutPackageToDb", "in s sMdb, in s bstrFileName, in s pszTableName, in s pszFieldName, in s bstrXmlRes, out n "
                           "result, out s bstrFileName, out s bstrXmlRes"},
        {"OutPackageToFile", "in s sMdb, in s bstrFileName, in s pszStrSQL, in s pszFieldName, in n nChoosePlace, out "
                             "n result, out s bstrFileName"},
    };
    // gdbus prints "Name(in  s a,\n   in  s b);": one line per method once the blanks are folded.
    std::string folded = std::regex_replace(introspect.out, std::regex(",\\s+"), ", ");
    // After each ',\s+' becomes ', ', runs of spaces shrink to one, so "in  s sMdb" compares as
    // "in s sMdb".
    folded = std::regex_replace(folded, std::regex("  +"), " ");
    std::size_t from = folded.find("interface RIDODAVezod.Avoredaredi.IZAFDADUriru {");
    ASSERT_NE(from, std::string::npos) << folded;
    // Cut at the next 'signals:' so that the count below sees only this interface's methods, not
    // those of the other interfaces that gdbus lists.
    std::string ours = folded.substr(from, folded.find("signals:", from) - from);
    std::size_t listed = 0;
    // Each method ends in ');', so 18 matches the table's 18 entries and means no method beyond
    // them.
    for (std::size_t at = ours.find(");"); at != std::string::npos; at = ours.find(");", at + 1)) ++listed;
    EXPECT_EQ(listed, 18u) << ours;
    // The leading space makes a name match only where it begins.
    for (const auto& [name, args] : methods)
        EXPECT_NE(folded.find(std::string(" ") + name + "(" + args + ");"), std::string::npos) << name << "\n" << folded;

    // One call of each kind; each gdbus call is a client of its own.
    EXPECT_EQ(gdbus("InitADOServer", {lite()}).out, "(int16 1,)\n");
    // GetDatabase gives back an empty string here. SetDatabase returns no values, which gdbus
    // prints as ().
    EXPECT_EQ(gdbus("GetDatabase", {lite()}).out, "('',)\n");
    EXPECT_EQ(gdbus("SetDatabase", {lite(), "x"}).out, "()\n");
    // Method id 5 returns 0 and hands bstrXmlRes back as it was sent.
    EXPECT_EQ(gdbus("GetSelData", {lite(), "SELECT 1", "sent", "5", "0"}).out, "(int16 0, 'sent')\n");
    // An empty sMdb with a path outside the allowed folder gives 0, and both in-out strings come
    // back unchanged.
    EXPECT_EQ(gdbus("PutPackageToDb", {"", "/etc/passwd", "t", "f", "x"}).out, "(int16 0, '/etc/passwd', 'x')\n");
}

TEST_F(Bus, QueriesAndFieldListsOnSqlite) {
    // Makes ab with one row and drops made, so CreateOLEDBTable below starts with no such table.
    ASSERT_EQ(TestDatabases::get().sqlite().peer("DROP TABLE IF EXISTS ab; CREATE TABLE ab (ID int, NAME varchar(9)); "
                                                 "INSERT INTO ab VALUES (1, 'x'); DROP TABLE IF EXISTS made;")
                  .status,
              0);
    // Each (sql, m, h) prints m, the result and the text. By the expected output, id 0 gives the
    // first value and id 1 a CStringArray of the first column; with no matching row, id 1 gives 0
    // and an empty text. Id 3 with h = 1 gives a Table led by the column names, id 4 a map of the
    // first column to the second, and id 5 leaves 'sent' as it was.
    auto r = python(R"py(
k = sys.argv[1]
print(tab.InitADOServer(k))
ab = "SELECT 'a' UNION ALL SELECT 'b'"
for sql, m, h in ((ab, 0, 0), (ab, 1, 0), ("SELECT ID FROM ab WHERE ID > 5", 1, 0), ("SELECT ID, NAME FROM ab", 3, 1),
                  ("SELECT 'k', 'v'", 4, 0), (ab, 5, 0)):
    r, text = tab.GetSelData(k, sql, 'sent', n(m), n(h))
    print(m, r, text)
r, text = tab.GetSelData(k, "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 70000) SELECT i FROM s",
                         '', n(1), n(0))
print(r, text.count('<Item>'), text.endswith('<Item><![CDATA[70000]]></Item></CStringArray>'))
print(tab.CreateOLEDBTable(k, 'made', sys.argv[2], ''))
print(tab.GetTableStructInfoEx(k, 'made', ''))
)py",
                    {lite(), "<Table><Field><Name><![CDATA[ID]]></Name><Type><![CDATA[int]]></Type><Size><![CDATA[4]]>"
                             "</Size><AllowNull><![CDATA[FALSE]]></AllowNull><PKey><![CDATA[TRUE]]></PKey></Field></Table>"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The 70000-row query reports 32767, the largest Int16, as its result, while its text still
    // holds all 70000 items up to the last.
    EXPECT_EQ(r.out,
              "1\n"
              "0 1 a\n"
              "1 2 <CStringArray><Item><![CDATA[a]]></Item><Item><![CDATA[b]]></Item></CStringArray>\n"
              "1 0 \n"
              "3 1 <Table><LableI><Item><![CDATA[ID]]></Item><Item><![CDATA[NAME]]></Item></LableI><Record><Item>"
              "<![CDATA[1]]></Item><Item><![CDATA[x]]></Item></Record></Table>\n"
              "4 1 <CMapStringToString><Item id=\"0\"><Key><![CDATA[k]]></Key><Value><![CDATA[v]]></Value></Item>"
              "</CMapStringToString>\n"
              "5 0 sent\n"
              "32767 70000 True\n"
              "1\n"
              "(dbus.Int16(1), dbus.String('<Table><Field><Name><![CDATA[ID]]></Name><Type><![CDATA[int]]></Type><Size>"
              "<![CDATA[4]]></Size><AllowNull><![CDATA[TRUE]]></AllowNull><PKey><![CDATA[FALSE]]></PKey></Field></Table>'))\n");
    // The schema shows the table exists in the file itself, not only in the service's answer.
    EXPECT_NE(TestDatabases::get().sqlite().peer(".schema made").out.find("ID"), std::string::npos);
}

TEST_F(Bus, SampleClientPrintsTheValueTable) {
    ASSERT_EQ(TestDatabases::get().sqlite().peer("DROP TABLE IF EXISTS sample; CREATE TABLE sample (id int, name varchar(9)); "
                                                 "INSERT INTO sample VALUES (1, '日照');")
                  .status,
              0);
    // The sample client takes a bare file path rather than a connection string, and its printed
    // table must carry the non-ASCII value unchanged.
    auto r = run({"/usr/bin/python3", std::string(SUITE_SOURCE_DIR) + "/samples/tabhost_client.py",
                  (TestDatabases::get().folder() / "test.db").string(), "SELECT id, name FROM sample"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "<Table><LableI><Item><![CDATA[id]]></Item><Item><![CDATA[name]]></Item></LableI><Record><Item>"
                     "<![CDATA[1]]></Item><Item><![CDATA[日照]]></Item></Record></Table>\n");
}

TEST_F(Bus, ConnectionsPerClientOnPostgresql) {
    // An empty skip_reason means the PostgreSQL server is up; otherwise this test fails rather
    // than skips.
    ASSERT_EQ(TestDatabases::get().postgresql().skip_reason, "");
    // Starting from no client backends makes the counts below the service's alone.
    ASSERT_EQ(pg_backends(0), 0);
    // The expected output traces as follows. Two calls with one string give '1 1' and a count of
    // 1, so a repeated string reuses its connection. The 'server=' spelling still opens. A wrong
    // password gives '0 0'. GetConnection shows the password as *** and never in clear. A second
    // client with the same string finds nothing open, '0 0'.
    auto r = python(R"py(
k = sys.argv[1]
print(tab.InitADOServer(k), tab.InitADOServer(k))
sys.stdout.flush()
print(subprocess.run(sys.argv[2:], capture_output=True, text=True).stdout.strip())
print(tab.InitADOServer(k.replace('Server=', 'server=')))
bad = k.replace('PWD=', 'PWD=x')
print(tab.InitADOServer(bad), tab.IsDatabaseOpen(bad))
tab.Colse('Driver=unknown')
print(tab.IsDatabaseOpen('Driver=unknown'))
r, text = tab.GetConnection(k, '')
print(r, 'PWD=***' in text, sys.argv[1].split('PWD=')[1] in text)
# A second client does not reach this one's connection.
other = subprocess.run(['/usr/bin/python3', '-c', """
import dbus, sys
t = dbus.Interface(dbus.SessionBus().get_object('RIDODAVezod.Avoredaredi', '/RIDODAVezod/Avoredaredi'),
                   'RIDODAVezod.Avoredaredi.IZAFDADUriru')
print(t.IsDatabaseOpen(sys.argv[1]), t.ExecuteSQL(sys.argv[1], 'SELECT 1'))""", k], capture_output=True, text=True)
print(other.stdout.strip())
)py",
                    with_backend_count({pg()}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "1 1\n1\n1\n0 0\n0\n1 True False\n0 0\n") << r.out;
    // Both connections, the plain one and the 'server=' one, are gone once the script's process
    // has left.
    EXPECT_EQ(pg_backends(0), 0);  // the client left the bus: its connections closed
}

TEST_F(Bus, FilesOutsideAllowedFoldersAreRefused) {
    ASSERT_EQ(TestDatabases::get().sqlite().peer("DROP TABLE IF EXISTS att; CREATE TABLE att (data blob); "
                                                 "INSERT INTO att VALUES (X'414243');")
                  .status,
              0);
    fs::create_directories(folder_ / "elsewhere");
    std::ofstream(folder_ / "elsewhere" / "kept") << "kept";
    // out is a symbolic link inside the allowed folder that leads to elsewhere, so a path through
    // it looks allowed by its text alone.
    fs::create_symlink(folder_ / "elsewhere", folder_ / "allowed" / "out");
    // Expected: a path going out with '..', a path through the link, /etc and a relative path each
    // give 0 with the path unchanged. Only back.bin, truly inside, gives 1 and comes back under
    // the canonical folder. Reading through the link gives 0 too.
    auto r = python(R"py(
k, allowed = sys.argv[1], sys.argv[2]
tab.InitADOServer(k)
for path in (allowed + '/../elsewhere/kept', allowed + '/out/kept', '/etc/kept', allowed + '/back.bin'):
    print(tab.OutPackageToFile(k, path, 'SELECT data FROM att', 'data', n(1)))
print(tab.OutPackageToFile(k, '../kept', 'SELECT data FROM att', 'data', n(0)))
print(tab.PutPackageToDb(k, allowed + '/out/kept', 'att', 'data', ''))
)py",
                    {lite(), (folder_ / "allowed").string()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "(dbus.Int16(0), dbus.String('" + (folder_ / "allowed/../elsewhere/kept").string() +
                         "'))\n(dbus.Int16(0), dbus.String('" + (folder_ / "allowed/out/kept").string() +
                         "'))\n(dbus.Int16(0), dbus.String('/etc/kept'))\n(dbus.Int16(1), dbus.String('" +
                         (fs::canonical(folder_ / "allowed") / "back.bin").string() +
                         "'))\n(dbus.Int16(0), dbus.String('../kept'))\n(dbus.Int16(0), dbus.String('" +
                         (folder_ / "allowed/out/kept").string() + "'), dbus.String(''))\n");
    std::ifstream kept(folder_ / "elsewhere" / "kept");
    // kept still holds its own text, so none of the refused writes reached it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    std::ifstream back(folder_ / "allowed" / "back.bin");
    // back.bin holds the blob inserted above.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "ABC");
    // Still one row, so PutPackageToDb through the link added nothing.
    EXPECT_EQ(std::atoi(TestDatabases::get().sqlite().peer("SELECT count(*) FROM att;").out.c_str()), 1);
}

TEST_F(Bus, AnotherUserIsRefused) {
    // setpriv needs root to change user ids; without root the test skips.
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root; the refusal of another user id is not tried";
    // The script runs as nobody on the same bus and prints the D-Bus error name when the call is
    // refused, instead of failing.
    auto r = run({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c",
                  std::string(kPreamble) + R"py(
try:
    print(tab.InitADOServer(sys.argv[1]))
except dbus.DBusException as e:
    print(e.get_dbus_name())
)py",
                  lite()});
    EXPECT_EQ(r.out, "org.freedesktop.DBus.Error.AccessDenied\n");
}

TEST_F(Bus, TerminationClosesEveryConnection) {
    ASSERT_EQ(TestDatabases::get().postgresql().skip_reason, "");
    // Starting from 0 makes the 2 below the service's own two connections.
    ASSERT_EQ(pg_backends(0), 0);
    // The client stays on the bus while it counts: only the service's end closes the connections.
    auto r = python(R"py(
k = sys.argv[1]
print(tab.InitADOServer(k), tab.InitADOServer(k.replace('Server=', 'server=')))
pid = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus').GetConnectionUnixProcessID(
    'RIDODAVezod.Avoredaredi', dbus_interface='org.freedesktop.DBus')
count = lambda: subprocess.run(sys.argv[2:], capture_output=True, text=True).stdout.strip()
print(count())
os.kill(pid, signal.SIGTERM)
for i in range(100):
    if count() == '0':
        break
    time.sleep(0.05)
print(count())
)py",
                    with_backend_count({pg()}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "1 1\n2\n0\n");
}

TEST_F(Bus, RefusalsAreReportedOneLineEach) {
    fs::create_directories(folder_ / "elsewhere");
    std::ofstream(folder_ / "elsewhere" / "linked") << "linked";
    // A hard link in the allowed folder to a file outside it: its path passes any folder check,
    // and only its link count of 2 gives it away.
    fs::create_hard_link(folder_ / "elsewhere" / "linked", folder_ / "allowed" / "hard");
    ASSERT_EQ(TestDatabases::get().sqlite().peer("DROP TABLE IF EXISTS wrapped;").status, 0);
    // sys.argv[3] is a connection string this client never opened, with a password in it.
    // sys.argv[4] asks for a column size of 4294967296, which is 2^32, one past the largest 32-bit
    // unsigned value.
    auto r = python(R"py(
k, allowed = sys.argv[1], sys.argv[2]
print(tab.InitADOServer(k))
print(tab.PutPackageToDb(k, allowed + '/hard', 'att', 'data', '')[0])
print(tab.ExecuteSQL(sys.argv[3], 'SELECT 1'))
print(tab.GetSelData(k, 'SELECT 1', 'sent', n(9), n(0)))
print(tab.CreateOLEDBTable(k, 'wrapped', sys.argv[4], ''))
)py",
                    {lite(), (folder_ / "allowed").string(), "Driver=SQLite3;Database=/nowhere.db;PWD=hush",
                     "<Table><Field><Name>c</Name><Type>varchar</Type><Size>4294967296</Size><AllowNull>TRUE"
                     "</AllowNull><PKey>FALSE</PKey></Field></Table>"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Each refusal returns 0; GetSelData also hands 'sent' back unchanged.
    EXPECT_EQ(r.out, "1\n0\n0\n(dbus.Int16(0), dbus.String('sent'))\n0\n");
    // A refused field list leaves no table behind in the file.
    EXPECT_EQ(TestDatabases::get().sqlite().peer("SELECT count(*) FROM sqlite_master WHERE name = 'wrapped';").out,
              "0\n");
    std::string log = service_log();
    const std::string lines[] = {
        "tabhost: PutPackageToDb: " + (fs::canonical(folder_ / "allowed") / "hard").string() +
            " has 2 hard links (it may be a file from elsewhere): nothing read\n",
        "tabhost: ExecuteSQL: no connection 'Driver=SQLite3;Database=/nowhere.db;PWD=***' opened by this client "
        "(call InitADOServer first)\n",
        "tabhost: GetSelData: nMethordId 9 is none of 0 to 4\n",
        "tabhost: CreateOLEDBTable: pszFields, Field 1: the column length \"4294967296\" is out of range; no table "
        "made\n",
    };
    // bus.log is appended to across the whole suite, and each refusal must appear as one whole
    // line.
    for (const std::string& line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The password from the unopened connection string appears nowhere in the log, only its ***
    // mask.
    EXPECT_EQ(log.find("hush"), std::string::npos);
}

TEST_F(Bus, ResultTextsHoldEveryCharacter) {
    // Values with characters XML 1.0 cannot hold and the bus refuses (U+0001, U+FFFE, U+FDD0), one
    // that looks like an escape, and one that ends a CDATA section: every text parses (Python's
    // expat) and the documented escapes give the values back.
    auto r = python(R"py(
import re, xml.etree.ElementTree as ET
k = sys.argv[1]
tab.InitADOServer(k)
tab.ExecuteSQL(k, 'DROP TABLE IF EXISTS odd')
tab.ExecuteSQL(k, 'CREATE TABLE odd (v text)')
values = ['a\x01b', 'x\ufffey', '\ufdd0', '&#x41;', ']]>', '日\t照\n.']
for v in values:
    sql = 'INSERT INTO odd VALUES (' + ' || '.join('char(%d)' % ord(c) for c in v) + ')'
    assert tab.ExecuteSQL(k, sql) == 1, sql
unescape = lambda t: re.sub(r'&#x([0-9A-F]+);', lambda m: chr(int(m.group(1), 16)), t or '')
r, text = tab.GetSelData(k, 'SELECT v FROM odd ORDER BY rowid', '', n(1), n(0))
print(r, [unescape(i.text) for i in ET.fromstring(text)] == values)
r, text = tab.GetSelData(k, 'SELECT v, v FROM odd ORDER BY rowid', '', n(3), n(1))
print(r, [unescape(i.text) for i in ET.fromstring(text).iter('Item')][2::2] == values)
r, text = tab.GetSelData(k, 'SELECT v, v FROM odd ORDER BY rowid', '', n(4), n(0))
print(r, sorted(unescape(i.text) for i in ET.fromstring(text).iter('Value')) == sorted(values))
print(tab.GetSelData(k, 'SELECT char(65534)', '', n(0), n(0)))
)py",
                    {lite()});
    ASSERT_EQ(r.status, 0) << r.out;
    // A lone U+FFFE comes back as the escape &#xFFFE; with result 1.
    EXPECT_EQ(r.out, "6 True\n6 True\n6 True\n(dbus.Int16(1), dbus.String('&#xFFFE;'))\n");
}

// A client that leaves the bus in the middle of an endless query (killed while it waits for the
// reply): the service abandons the query, says so, and serves the next client. Without the
// abandonment the query would run for ever and the log line never come.
TEST_F(Bus, ACallWhoseCallerLeavesIsAbandoned) {
    // The leaver's 3600 s timeout keeps its client's default reply timeout from ending the call
    // first. The 'calling' line and a second's sleep ensure the query runs in the service before
    // the kill, and afterwards this script's own calls still get '1 3'.
    auto r = python(R"py(
k, py = sys.argv[1], '/usr/bin/python3'
print(tab.InitADOServer(k))  # a client of its own: the service, started by the bus, stays when the other leaves
leaver = subprocess.Popen([py, '-c', """
import dbus, sys
tab = dbus.Interface(dbus.SessionBus().get_object('RIDODAVezod.Avoredaredi', '/RIDODAVezod/Avoredaredi'),
                     'RIDODAVezod.Avoredaredi.IZAFDADUriru')
k = sys.argv[1]
tab.InitADOServer(k)
print('calling', flush=True)
tab.GetSelData(k, 'WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s) SELECT i % 10, i FROM s', '',
               dbus.Int16(4), dbus.Int16(0), timeout=3600)
""", k], stdout=subprocess.PIPE, text=True)
print(leaver.stdout.readline().strip())
time.sleep(1)  # the call is running in the service
leaver.kill()
leaver.wait()
print(tab.InitADOServer(k), tab.GetSelData(k, 'SELECT 3', '', n(0), n(0))[1])
)py",
                    {lite()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "1\ncalling\n1 3\n");
    std::string log;
    // The log line may come late, so the log is polled for up to 600 × 100 ms = 60 s.
    for (int i = 0; i < 600; ++i) {
        log = service_log();
        if (log.find("tabhost: GetSelData: abandoned: its caller has left the bus") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The longer prefix checks the message as a whole, not only its opening words.
    EXPECT_NE(log.find("tabhost: GetSelData: abandoned: its caller has left the bus or the service is ending after "),
              std::string::npos)
        << log;
}

/// The service's private folders in the test's temporary folder.
std::vector<fs::path> private_folders(const fs::path& tmp) {
    // Only entries whose names begin with 'tabhost-' count.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("tabhost-", 0) == 0) out.push_back(e.path());
    return out;
}

// SIGTERM while two calls run: an endless query, which stops at its next row, and a count over a
// billion rows, which no row check reaches and still runs when the service gives up waiting. The
// service ends all the same, and its private folder goes with it.
TEST_F(Bus, TerminationWithCallsRunningLeavesNoFolder) {
    // Form 4 runs the endless query and form 0 the count. Each caller prints 'calling' before its
    // call, so both are in the service before SIGTERM. The /proc entry is polled for up to 60 s,
    // and the callers are killed at the end because their calls may never be answered.
    auto r = python(R"py(
k, tmp, py = sys.argv[1], sys.argv[2], '/usr/bin/python3'
print(tab.InitADOServer(k))
pid = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus').GetConnectionUnixProcessID(
    'RIDODAVezod.Avoredaredi', dbus_interface='org.freedesktop.DBus')
folders = lambda: sorted(f for f in os.listdir(tmp) if f.startswith('tabhost-'))
print(len(folders()) >= 1)
caller = """
import dbus, sys
tab = dbus.Interface(dbus.SessionBus().get_object('RIDODAVezod.Avoredaredi', '/RIDODAVezod/Avoredaredi'),
                     'RIDODAVezod.Avoredaredi.IZAFDADUriru')
tab.InitADOServer(sys.argv[1])
print('calling', flush=True)
try:
    tab.GetSelData(sys.argv[1], sys.argv[2], '', dbus.Int16(int(sys.argv[3])), dbus.Int16(0), timeout=3600)
except dbus.DBusException:
    pass
"""
endless = 'WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s) SELECT i % 10, i FROM s'
counting = 'WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000000000) SELECT count(*) FROM s'
calls = [subprocess.Popen([py, '-c', caller, k, sql, form], stdout=subprocess.PIPE, text=True)
         for sql, form in ((endless, '4'), (counting, '0'))]
print([c.stdout.readline().strip() for c in calls])
time.sleep(1)  # both calls are running in the service
os.kill(pid, signal.SIGTERM)
for i in range(600):
    if not os.path.exists('/proc/%d' % pid):
        break
    time.sleep(0.1)
print(os.path.exists('/proc/%d' % pid), folders())
for c in calls:
    c.kill()
    c.wait()
)py",
                    {lite(), (folder_ / "tmp").string()});
    ASSERT_EQ(r.status, 0) << r.out;
    // 'False []' means the process is gone and no private folder is left.
    EXPECT_EQ(r.out, "1\nTrue\n['calling', 'calling']\nFalse []\n");
    // Checks from outside the script that no private folder is left.
    EXPECT_EQ(private_folders(folder_ / "tmp"), std::vector<fs::path>{});
}

TEST_F(Bus, NoClientWaitsForAnother) {
    // One client holds a write transaction on a SQLite file and a second waits in the driver for
    // its lock; a third asks for a result far over the result limit, which is refused. A fourth
    // client's calls, on another database, are answered at once all the same, and the service goes
    // on serving the others.
    const fs::path dir = TestDatabases::get().folder();
    // BeginTrans and an INSERT give this client the SQLite write lock, so waiting's INSERT blocks
    // until RollbackTrans. huge asks for 500000 rows of at least 30 bytes each, 15000000 bytes or
    // more against the 8000000 limit: it gets -1 and an empty text, and its next call is still
    // answered. quick uses other.db and must be answered in under a second while waiting still
    // runs, shown by poll() being None.
    auto r = python(R"py(
k, other, py = sys.argv[1], sys.argv[2], '/usr/bin/python3'
client = """
import dbus, sys, time
tab = dbus.Interface(dbus.SessionBus().get_object('RIDODAVezod.Avoredaredi', '/RIDODAVezod/Avoredaredi'),
                     'RIDODAVezod.Avoredaredi.IZAFDADUriru')
n = dbus.Int16
k = sys.argv[1]
"""
print(tab.InitADOServer(k), tab.ExecuteSQL(k, 'DROP TABLE IF EXISTS busy'), tab.ExecuteSQL(k, 'CREATE TABLE busy (v int)'))
tab.BeginTrans(k)
print(tab.ExecuteSQL(k, 'INSERT INTO busy VALUES (1)'))
waiting = subprocess.Popen([py, '-c', client + "print(tab.InitADOServer(k), tab.ExecuteSQL(k, 'INSERT INTO busy VALUES (2)'))",
                            k], stdout=subprocess.PIPE, text=True)
huge = subprocess.Popen([py, '-c', client + """
tab.InitADOServer(k)
r, text = tab.GetSelData(k, "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 500000) "
                            "SELECT printf('%030d', i) FROM s", 'sent', n(1), n(0), timeout=600)
print(r, repr(text))
print(tab.GetSelData(k, 'SELECT 5', '', n(0), n(0)))
""", k], stdout=subprocess.PIPE, text=True)
time.sleep(1.5)  # the second client is in the driver's wait, the third's result being made
quick = subprocess.run([py, '-c', client + """
start = time.monotonic()
a = tab.InitADOServer(k)
b = tab.GetSelData(k, 'SELECT 7', '', n(0), n(0))
print(a, b[0], b[1], time.monotonic() - start)
""", other], capture_output=True, text=True, timeout=120)
a, r, v, seconds = quick.stdout.split()
print(a, r, v, waiting.poll() is None)
print('answered within a second' if float(seconds) < 1.0 else 'answered after %s s' % seconds)
tab.RollbackTrans(k)
print(waiting.communicate(timeout=300)[0].strip())
print(huge.communicate(timeout=600)[0].strip())
)py",
                    {lite(), "Driver=SQLite3;Database=" + (dir / "other.db").string()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "1 1 1\n1\n1 1 7 True\nanswered within a second\n1 1\n-1 dbus.String('')\n(dbus.Int16(1), dbus.String('5'))\n");
    // The result was refused as soon as its text had to pass the limit, not after all its rows.
    std::smatch refused;
    const std::string log = service_log();
    // The group captures how many rows were read before the refusal.
    ASSERT_TRUE(std::regex_search(log, refused, std::regex("tabhost: GetSelData: the result text of more than 8000000 bytes "
                                                           "is larger than one bus message may carry \\(8000000 bytes\\): "
                                                           "refused after ([0-9]+) rows, the rest unread")))
        << log;
    // Fewer than 500000 rows read means the refusal came while rows were still unread.
    EXPECT_LT(std::stoi(refused[1]), 500000);
}

}  // namespace

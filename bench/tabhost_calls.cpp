// GetSelData method 3 (a value table with headings, as text) on 1,000 rows of a SQLite file: through
// the session bus, a private dbus-daemon and bin/tabhost started for the run, called by an sdbus-c++
// client; and the same query into a CZAFValueTable with its text on tablink in process.
// Run: build/bin/tabhost_calls
#include "tabhost/texts.h"
#include "tablink/ado_server.h"
#include "tablink/report.h"
#include "tablink/value_table.h"
#include "test_databases.h"

#include "child_process.h"

#include "platform/win/codepage.h"

#include <benchmark/benchmark.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::ado::testing::TestDatabases;

// The same statement is run in process, widened to a wide string, and over the bus as a narrow
// string; ORDER BY id keeps the row order the same on every run.
const char kQuery[] = "SELECT id, name, place, x, y FROM rows1k ORDER BY id";
// Matches the 1,000 rows that fill() inserts; both benchmarks mark the run with an error when a
// call returns any other count.
constexpr int kRows = 1000;

// Fills the table once per process: the static flag lets the second benchmark reuse the rows. The
// table is dropped first, so a table left in the same folder by an earlier run is replaced. The
// recursive count gives i = 0 to 999; for i = 5 the row is (5, '城市5', '某某省', 73.505, 18.26).
void fill() {
    static bool done = false;
    if (done) return;
    done = true;
    TestDatabases::get().sqlite().peer(
        "DROP TABLE IF EXISTS rows1k; CREATE TABLE rows1k (id int, name varchar(40), place varchar(40), x float, y float);"
        "INSERT INTO rows1k WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 999) "
        "SELECT i, '城市' || i, '某某省', 73.5 + i * 0.001, 18.25 + i * 0.002 FROM s;");
}

using bench::start;

/// A private session bus with bin/tabhost on it, ended with the program.
struct PrivateBus {
    // The steps run in order: write the config, start the daemon, wait for its socket, set the bus
    // address, then start tabhost, so the service comes up after the bus is listening.
    PrivateBus() {
        fs::path folder = TestDatabases::get().folder();
        // The socket sits in the test database folder, and the same address is later handed to the
        // sdbus-c++ client connection.
        address = "unix:path=" + (folder / "bus.socket").string();
        // A session-type bus that listens only on this socket, uses EXTERNAL authentication, and
        // by default lets any user send, receive and own any name.
        std::ofstream(folder / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>" << address << "</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        // With --nofork the daemon stays in the foreground, so the pid returned here is the one
        // the destructor signals.
        daemon = start({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + (folder / "bus.conf").string()},
                       folder / "bus.log");
        // Polls for the socket at most 100 times, 50 ms apart, which is about 5 s.
        for (int i = 0; i < 100 && !fs::exists(folder / "bus.socket"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A daemon that fails to start is only reported with its log; construction goes on and the
        // later bus calls fail.
        if (!fs::exists(folder / "bus.socket")) {
            std::ifstream log(folder / "bus.log");
            std::fprintf(stderr, "dbus-daemon did not start: %s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // A short pause after the socket appears, before tabhost connects.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The address was set in the environment just above, for a child that inherits it.
        service = start({TABHOST_PROGRAM, "--embedding"}, folder / "tabhost.log");
    }
    // The service is stopped before the daemon. Each process is sent SIGTERM and reaped with
    // waitpid; as a function-level static, this runs at program exit.
    ~PrivateBus() {
        for (pid_t p : {service, daemon}) {
            ::kill(p, SIGTERM);
            ::waitpid(p, nullptr, 0);
        }
    }
    std::string address;
    // -1 until start() returns each process id.
    pid_t daemon = -1, service = -1;
};

// The same work as the service does for one call, without the bus: open the connection, read the
// rows into a fresh value table and turn it into text, all inside the timed loop.
void BM_InProcess(benchmark::State& state) {
    fill();
    tablink::set_report_mode(tablink::ReportMode::StandardError);
    CZAFADORXServer server;
    // A failed connection skips the whole benchmark before any timing.
    if (!server.InitADOServer(TestDatabases::get().sqlite().connection.c_str())) {  // as the service opens
        state.SkipWithError("cannot connect");
        return;
    }
    // Widens the bytes one by one, which is exact because the query is ASCII; sizeof - 1 leaves
    // out the terminating NUL.
    std::wstring query(kQuery, kQuery + sizeof kQuery - 1);
    for (auto _ : state) {
        CZAFValueTable table;
        // A wrong count records the error, but the loop still runs to the end.
        if (server.GetSelData(query.c_str(), table, 1) != kRows) state.SkipWithError("wrong row count");
        CString text = tabhost::ValueTableToXml(table);
        benchmark::DoNotOptimize(text);
    }
    // Counting rows as items makes the report show rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The bus, the connection and the proxy are statics, so they are made on the first run and shared
// by every later run of this benchmark.
void BM_ThroughTheBus(benchmark::State& state) {
    fill();
    static PrivateBus bus;
    // One client for every run: the service, started as by the bus, ends when its last client leaves.
    static std::unique_ptr<sdbus::IConnection> connection;
    static std::unique_ptr<sdbus::IProxy> proxy;
    const char* iface = "RIDODAVezod.Avoredaredi.IZAFDADUriru";
    // The narrowed connection string goes first in every call, as the key for the database the
    // service opens.
    std::string key = platform::win::narrow(TestDatabases::get().sqlite().connection);
    if (!connection) {
        connection = sdbus::createSessionBusConnectionWithAddress(bus.address);
        proxy = sdbus::createProxy(*connection, "RIDODAVezod.Avoredaredi", "/RIDODAVezod/Avoredaredi");
        std::int16_t opened = 0;
        // Tries at most 100 times; it waits 50 ms only after an exception, so a reply of 0 is
        // retried at once.
        for (int i = 0; i < 100 && opened != 1; ++i) {  // the service may still be coming up
            try {
                proxy->callMethod("InitADOServer").onInterface(iface).withArguments(key).storeResultsTo(opened);
            } catch (const sdbus::Error&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        // Only a message: the timed loop still runs, and its row check reports the failure.
        if (opened != 1) std::fprintf(stderr, "the service did not open the database\n");
    }
    for (auto _ : state) {
        std::int16_t rows = 0;
        std::string text;
        // Sends the key, the SQL, an empty string, method 3 and 1; the reply is an int16 row count
        // and the text of the table.
        proxy->callMethod("GetSelData")
            .onInterface(iface)
            .withArguments(key, std::string(kQuery), std::string(), std::int16_t{3}, std::int16_t{1})
            .storeResultsTo(rows, text);
        if (rows != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each benchmark runs for at least 2 s and reports in milliseconds.
BENCHMARK(BM_InProcess)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ThroughTheBus)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

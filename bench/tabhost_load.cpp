// tabhost under load on a private bus (a dbus-daemon and bin/tabhost started for the run): 14 fast
// clients ask for a 10-row value table again and again, a newcomer connects, opens and asks once a
// second, and two leavers send a query of 20 million rows (a cross join of 4,473 rows with itself,
// as a value table) and leave the bus a few seconds later, again and again. Prints the fast calls'
// latencies (median, p99, most), the calls that got an error (NoReply among them), the service's
// largest resident size, and whether SIGTERM with calls running left its private folder behind.
// Run: build/bin/tabhost_load [--seconds N] [--result-limit BYTES]   (120 s, the service's default)
#include "test_databases.h"

#include "child_process.h"

#include "platform/win/codepage.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::ado::testing::TestDatabases;
using Clock = std::chrono::steady_clock;

// Every call goes to this interface on the same service name and object path.
const char kInterface[] = "RIDODAVezod.Avoredaredi.IZAFDADUriru";
// Returns 10 rows, the count that the fast clients and the newcomer check.
const char kSmall[] = "SELECT id, name FROM small ORDER BY id";
// big holds 4,473 rows, so the cross join yields 4,473 × 4,473 = 20,007,729 rows, which the report
// rounds to 20,000,000.
const char kHuge[] = "SELECT a.id, b.id FROM big a CROSS JOIN big b";
constexpr int kFastClients = 14;
constexpr int kLeavers = 2;
// Each call waits at most 60 s for a reply before sdbus-c++ throws; the leavers are killed after 2
// to 5 s, well inside this.
constexpr auto kCallTimeout = std::chrono::seconds(60);

using bench::start;

std::unique_ptr<sdbus::IProxy> proxy_on(sdbus::IConnection& connection) {
    return sdbus::createProxy(connection, "RIDODAVezod.Avoredaredi", "/RIDODAVezod/Avoredaredi");
}

// Returns the service's answer; every caller treats only 1 as opened.
std::int16_t init(sdbus::IProxy& proxy, const std::string& key) {
    std::int16_t opened = 0;
    proxy.callMethod("InitADOServer").onInterface(kInterface).withTimeout(kCallTimeout).withArguments(key).storeResultsTo(opened);
    return opened;
}

// Returns the row count from the reply and fills text; it sends method 3 with the same arguments
// as the in-process benchmark.
std::int16_t select(sdbus::IProxy& proxy, const std::string& key, const char* sql, std::string& text) {
    std::int16_t rows = 0;
    proxy.callMethod("GetSelData")
        .onInterface(kInterface)
        .withTimeout(kCallTimeout)
        .withArguments(key, std::string(sql), std::string(), std::int16_t{3}, std::int16_t{1})
        .storeResultsTo(rows, text);
    return rows;
}

/// The leaver's child: opens and sends the huge query; the parent kills it while it waits.
int leave(const std::string& address, const std::string& key) {
    try {
        auto connection = sdbus::createSessionBusConnectionWithAddress(address);
        auto proxy = proxy_on(*connection);
        init(*proxy, key);
        std::string text;
        select(*proxy, key, kHuge, text);
    } catch (const sdbus::Error&) {
    }
    return 0;
}

// Shared by every client thread: the lock guards both latency lists and the error counts.
struct Stats {
    std::mutex lock;
    std::vector<double> fast_ms, newcomer_ms;
    std::map<std::string, int> errors;
    // Counts each kind of error under its text, so errors with the same name collect in one entry
    // of the report.
    void error(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock);
        ++errors[what];
    }
};

// Works on a sorted copy and picks index floor(p × n), capped at the last element. With n = 200: p
// = 0.99 gives index 198, and p = 1.0 gives 200, capped to 199, the largest. An empty list gives
// 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Finds the status line that starts with field. For "VmRSS:    12345 kB", atol skips the spaces
// and stops at " kB", giving 12345. Returns -1 when no line matches, as when the file cannot be
// read.
long rss_kib(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Lists the entries under tmp whose names begin with "tabhost-"; the error_code overload makes a
// missing folder give an empty list instead of throwing.
std::vector<fs::path> private_folders(const fs::path& tmp) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tmp, ec))
        if (e.path().filename().string().rfind("tabhost-", 0) == 0) out.push_back(e.path());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The leavers start this same executable through /proc/self/exe with --leave, the address and
    // the key, and it only runs leave().
    if (argc == 4 && std::string(argv[1]) == "--leave") return leave(argv[2], argv[3]);
    int seconds = 120;
    std::string limit;
    // Options are read in pairs, so an option given without a value is ignored; atoi turns a
    // non-number into 0 seconds.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--seconds") seconds = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--result-limit") limit = argv[i + 1];
    }

    TestDatabases& databases = TestDatabases::get();
    const std::string key = platform::win::narrow(databases.sqlite().connection);
    // small gets ids 1 to 10 and big gets ids 1 to 4,473, both counted by the database itself.
    auto filled = databases.sqlite().peer(
        "DROP TABLE IF EXISTS small; CREATE TABLE small (id int, name varchar(20));"
        "INSERT INTO small WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 10) "
        "SELECT i, '日照' || i FROM s;"
        "DROP TABLE IF EXISTS big; CREATE TABLE big (id int);"
        "INSERT INTO big WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 4473) SELECT i FROM s;");
    // Stops before any process is started, so nothing is left to clean up.
    if (filled.status != 0) {
        std::fprintf(stderr, "cannot fill the database: %s\n", filled.out.c_str());
        return 1;
    }

    const fs::path folder = databases.folder();
    // Passed to the service as TMPDIR below, so that private_folders() looks where the service
    // makes its temporary folders.
    const fs::path tmp = folder / "load-tmp";
    fs::create_directories(tmp);
    const std::string address = "unix:path=" + (folder / "load.socket").string();
    // Same policy as the benchmark bus, plus a message size limit of 1,000,000,000 bytes for the
    // large replies.
    std::ofstream(folder / "load.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>" << address << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
           "<allow own=\"*\"/></policy><limit name=\"max_message_size\">1000000000</limit></busconfig>\n";
    const pid_t daemon = start({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + (folder / "load.conf").string()},
                               folder / "load-bus.log");
    // Waits at most about 5 s for the socket. Unlike the benchmark bus, a daemon that fails is not
    // reported here.
    for (int i = 0; i < 100 && !fs::exists(folder / "load.socket"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::vector<std::string> service_argv = {TABHOST_PROGRAM};
    // --result-limit is passed only when given, so by default the service uses its own limit.
    if (!limit.empty()) service_argv.insert(service_argv.end(), {"--result-limit", limit});
    // Plain mode would write a service file; --embedding serves as the bus would start it.
    service_argv.push_back("--embedding");
    const pid_t service = start(service_argv, folder / "load-tabhost.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // A client that stays to the end: the service, started as by the bus, would end with its last client.
    auto holder_connection = sdbus::createSessionBusConnectionWithAddress(address);
    auto holder = proxy_on(*holder_connection);
    // Tries at most 100 times and sleeps only after an exception; once it is opened, the holder is
    // never closed before the end.
    for (int i = 0; i < 100; ++i) {
        try {
            if (init(*holder, key) == 1) break;
        } catch (const sdbus::Error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    Stats stats;
    // One deadline is shared by every thread and by the sampling loop below.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto ms_since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };

    std::vector<std::thread> threads;
    // Each fast client has its own connection and opens once. It then times only the select,
    // pauses 20 ms, and repeats until the deadline.
    for (int c = 0; c < kFastClients; ++c)
        threads.emplace_back([&] {
            try {
                auto connection = sdbus::createSessionBusConnectionWithAddress(address);
                auto proxy = proxy_on(*connection);
                // Bus errors while connecting or opening fall to the outer catch, which ends that
                // client.
                if (init(*proxy, key) != 1) stats.error("InitADOServer gave 0");
                while (Clock::now() < deadline) {
                    const auto t = Clock::now();
                    try {
                        std::string text;
                        // A wrong count is recorded, but the latency of that call is still kept.
                        if (select(*proxy, key, kSmall, text) != 10) stats.error("wrong row count");
                        // Measured before taking the lock, so time spent waiting for other threads
                        // is not counted.
                        const double ms = ms_since(t);
                        std::lock_guard<std::mutex> hold(stats.lock);
                        stats.fast_ms.push_back(ms);
                    } catch (const sdbus::Error& e) {
                        // Error names such as NoReply are counted here, and the client goes on
                        // calling.
                        stats.error(e.getName());
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            } catch (const sdbus::Error& e) {
                stats.error("connecting: " + e.getName());
            }
        });
    // Each visit times a new connection, proxy, open and query. The connection goes out of scope
    // at the end of the visit, so the newcomer leaves the bus once a second.
    threads.emplace_back([&] {  // the newcomer
        while (Clock::now() < deadline) {
            const auto t = Clock::now();
            try {
                auto connection = sdbus::createSessionBusConnectionWithAddress(address);
                auto proxy = proxy_on(*connection);
                std::string text;
                // If the open fails, the query is not sent.
                if (init(*proxy, key) != 1 || select(*proxy, key, kSmall, text) != 10) stats.error("newcomer: wrong answer");
                const double ms = ms_since(t);
                std::lock_guard<std::mutex> hold(stats.lock);
                stats.newcomer_ms.push_back(ms);
            } catch (const sdbus::Error& e) {
                stats.error("newcomer: " + e.getName());
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::atomic<int> left{0};
    for (int c = 0; c < kLeavers; ++c)
        threads.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c + 1));
            std::uniform_int_distribution<int> wait_ms(2000, 5000);
            while (Clock::now() < deadline) {
                const pid_t child = start({"/proc/self/exe", "--leave", address, key}, folder / "load-leaver.log");
                std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms(random)));
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                // Counts killed children, shown in the report as huge queries left.
                ++left;
            }
        });
    // The main thread samples the service's resident size every 100 ms until the deadline; a -1
    // reading leaves the maximum unchanged.
    long most_rss = 0;
    while (Clock::now() < deadline) {
        most_rss = std::max(most_rss, rss_kib(service, "VmRSS:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Fast clients stop at their next deadline check, but a leaver may still finish a wait of up
    // to 5 s first.
    for (auto& t : threads) t.join();

    // SIGTERM with calls running: a leaver's query in the service.
    const pid_t last = start({"/proc/self/exe", "--leave", address, key}, folder / "load-leaver.log");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // VmHWM is the peak resident size the kernel kept. It is read before SIGTERM, while the
    // service's /proc entry still exists.
    const long peak = rss_kib(service, "VmHWM:");
    // Times from the signal until waitpid reaps the service.
    const auto term = Clock::now();
    ::kill(service, SIGTERM);
    int status = 0;
    ::waitpid(service, &status, 0);
    const double ended_ms = ms_since(term);
    // Counted after the service has been reaped, so any folder still present was left behind by
    // it.
    const auto folders_left = private_folders(tmp);
    ::kill(last, SIGKILL);
    ::waitpid(last, nullptr, 0);
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);

    std::printf("tabhost under load for %d s: %d fast clients, a newcomer a second, %d leavers (%d queries of 20,000,000 "
                "rows left), result limit %s\n",
                seconds, kFastClients, kLeavers, left.load(), limit.empty() ? "the default" : limit.c_str());
    std::printf("fast calls:      %zu, median %.1f ms, p99 %.1f ms, most %.1f ms\n", stats.fast_ms.size(),
                percentile(stats.fast_ms, 0.5), percentile(stats.fast_ms, 0.99), percentile(stats.fast_ms, 1.0));
    std::printf("newcomer visits: %zu, median %.1f ms, p99 %.1f ms, most %.1f ms\n", stats.newcomer_ms.size(),
                percentile(stats.newcomer_ms, 0.5), percentile(stats.newcomer_ms, 0.99), percentile(stats.newcomer_ms, 1.0));
    int errors = 0;
    for (const auto& [what, n] : stats.errors) {
        std::printf("errors:          %d x %s\n", n, what.c_str());
        errors += n;
    }
    if (!errors) std::printf("errors:          none\n");
    std::printf("service memory:  most resident %.0f MiB sampled, peak %.0f MiB (VmHWM)\n", most_rss / 1024.0, peak / 1024.0);
    // Prints -1 when the service did not exit normally, for example when a signal ended it.
    std::printf("SIGTERM:         ended after %.0f ms with status %d; private folders left: %zu\n", ended_ms,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, folders_left.size());
    // Counts service log lines that contain ": abandoned: ", and lines that contain both " rows,
    // the rest unread" and "refused after".
    int abandoned = 0, refused = 0;
    {
        std::ifstream log(folder / "load-tabhost.log");
        for (std::string line; std::getline(log, line);) {
            if (line.find(": abandoned: ") != std::string::npos) ++abandoned;
            if (line.find(" rows, the rest unread") != std::string::npos && line.find("refused after") != std::string::npos)
                ++refused;
        }
    }
    std::printf("service log:     %d calls abandoned, %d results refused early\n", abandoned, refused);
    // The run fails if any call got an error or any private folder was left.
    return errors || !folders_left.empty() ? 1 : 0;
}

// Reads 100,000 rows of 5 fields into a CZAFValueTable through tablink (GetSelData, value-table
// form) on a SQLite file and on a PostgreSQL server started for the run, and times the peers'
// shells printing the same query (sqlite3 -csv, psql -A) for comparison.
// Run: build/bin/tablink_query_bench [--benchmark_filter=...]
#include "tablink/ado_server.h"
#include "tablink/value_table.h"
#include "test_databases.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using platform::ado::testing::Backend;
using platform::ado::testing::TestDatabases;

// Both benchmarks check this count and report rows per second.
constexpr int kRows = 100000;
const char kQuery[] = "SELECT id, name, place, x, y FROM rows5 ORDER BY id";

/// 100,000 rows made by the database itself (a recursive count), Chinese text included.
std::string fill_sql(const Backend& b) {
    // sqlite counts with a recursive CTE and the other backend with generate_series(0, 99999);
    // both give i = 0 to 99,999, which is 100,000 rows.
    std::string series = b.name == "sqlite"
                             ? "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 99999) "
                             : "WITH s(i) AS (SELECT generate_series(0, 99999)) ";
    return "DROP TABLE IF EXISTS rows5; CREATE TABLE rows5 (id int, name varchar(40), place varchar(40), x float, y float);"
           "INSERT INTO rows5 " + series + "SELECT i, '城市' || i, '某某省', 73.5 + i * 0.001, 18.25 + i * 0.002 FROM s;";
}

// Any name other than "sqlite" gives the PostgreSQL backend.
const Backend& backend(const std::string& name) {
    auto& db = TestDatabases::get();
    return name == "sqlite" ? db.sqlite() : db.postgresql();
}

// Fills each backend once, using slot 0 for sqlite and slot 1 for the other. The flag is set even
// when filling fails, so it is not retried; the row checks then report the failure.
void prepare(const Backend& b) {
    static bool done[2] = {false, false};
    bool& d = done[b.name == "sqlite" ? 0 : 1];
    if (!d) {
        if (b.peer(fill_sql(b)).status != 0) std::fprintf(stderr, "cannot fill the %s table\n", b.name.c_str());
        d = true;
    }
}

void BM_ValueTable(benchmark::State& state, const char* name) {
    const Backend& b = backend(name);
    // A backend with a skip reason is reported as skipped, with that reason as the message.
    if (!b.skip_reason.empty()) {
        state.SkipWithError(b.skip_reason.c_str());
        return;
    }
    prepare(b);
    CZAFADORXServer server;
    if (!server.InitADOServer(b.connection.c_str(), false, -1)) {
        state.SkipWithError("cannot connect");
        return;
    }
    // Widened byte by byte, which is exact because the query is ASCII; sizeof - 1 leaves out the
    // NUL.
    std::wstring query(kQuery, kQuery + sizeof kQuery - 1);
    for (auto _ : state) {
        CZAFValueTable table;
        int rows = server.GetSelData(query.c_str(), table, 1);
        // A wrong count records the error, and the loop goes on.
        if (rows != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each iteration starts the shell as a new process and captures its printed output, so process
// start-up is part of the time.
void BM_PeerShell(benchmark::State& state, const char* name) {
    const Backend& b = backend(name);
    if (!b.skip_reason.empty()) {
        state.SkipWithError(b.skip_reason.c_str());
        return;
    }
    prepare(b);
    std::vector<std::string> argv;
    std::vector<std::string> env;
    auto& db = TestDatabases::get();
    if (b.name == "sqlite") {
        argv = {"sqlite3", "-csv", (db.folder() / "test.db").string(), kQuery};
    } else {
        // -X skips psql's startup file and -A prints unaligned rows; the password comes from
        // PGPASSWORD in the environment, so psql does not prompt.
        argv = {"psql", "-X", "-A", "-h", "127.0.0.1", "-p", std::to_string(db.port()), "-U", TestDatabases::kUser,
                "-c", kQuery, "postgres"};
        env = {std::string("PGPASSWORD=") + TestDatabases::kPassword};
    }
    for (auto _ : state) {
        auto r = platform::ado::testing::run(argv, {}, env);
        if (r.status != 0) state.SkipWithError("the shell failed");
        benchmark::DoNotOptimize(r.out);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each capture registers one benchmark for one backend, named with the suffix given here.
BENCHMARK_CAPTURE(BM_ValueTable, sqlite, "sqlite")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_PeerShell, sqlite3_csv, "sqlite")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_ValueTable, postgresql, "postgresql")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_PeerShell, psql_A, "postgresql")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

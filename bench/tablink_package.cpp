// Stores a 20,000,000-byte file in a SQLite table and writes it back (CZAFPackageDbOper's
// PutPackageToDb and OutPackageToFile), and times the sqlite3 shell doing the same with
// readfile() and writefile() on the same table.
// Run: build/bin/tablink_package [--benchmark_filter=...]
#include "tablink/ado_server.h"
#include "tablink/package.h"
#include "tablink/value_table.h"
#include "test_databases.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::ado::testing::TestDatabases;

// The byte rate counts twice this size per iteration, once stored and once written back.
constexpr std::size_t kBytes = 20'000'000;

/// The file to store and the table, made once.
const fs::path& source() {
    // The static lambda runs once per process. It writes the file and recreates the empty att
    // table.
    static const fs::path file = [] {
        fs::path p = TestDatabases::get().folder() / "package.bin";
        std::string bytes(kBytes, '\0');
        // Each byte comes from a formula of its index, so the file is not all zeros.
        for (std::size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::ofstream(p, std::ios::binary) << bytes;
        TestDatabases::get().sqlite().peer("DROP TABLE IF EXISTS att; CREATE TABLE att (data blob);");
        return p;
    }();
    return file;
}

void BM_Package(benchmark::State& state) {
    const fs::path& in = source();
    const auto& b = TestDatabases::get().sqlite();
    CZAFADORXServer server;
    if (!server.InitADOServer(b.connection.c_str(), false, -1)) {
        state.SkipWithError("cannot connect");
        return;
    }
    CZAFPackageDbOper oper;
    oper.SetDbSrv(&server);
    CZAFValueTable none;
    // The table is emptied first, so the SELECT below finds only this iteration's row; the package
    // then goes out to ours.bin.
    for (auto _ : state) {
        server.ExecuteSQL(L"DELETE FROM att");
        CString file(in.wstring().c_str());
        CString out((in.parent_path() / "ours.bin").wstring().c_str());
        // none is an empty value table passed as the last argument.
        if (!oper.PutPackageToDb(file, L"att", L"data", none) ||
            !oper.OutPackageToFile(out, L"SELECT data FROM att", L"data", 1))
            state.SkipWithError("the round trip failed");
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kBytes));
}

// The same round trip in one shell run: readfile() stores the file and writefile() writes it back
// to shell.bin. Starting the shell process is part of each timed run.
void BM_Sqlite3Shell(benchmark::State& state) {
    const fs::path& in = source();
    const auto& b = TestDatabases::get().sqlite();
    std::string sql = "DELETE FROM att; INSERT INTO att (data) VALUES (readfile('" + in.string() +
                      "')); SELECT writefile('" + (in.parent_path() / "shell.bin").string() + "', data) FROM att;";
    for (auto _ : state)
        if (b.peer(sql).status != 0) state.SkipWithError("the shell failed");
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kBytes));
}

// Real time is needed because the shell's work happens in a child process, which the CPU time of
// this process would not show.
BENCHMARK(BM_Package)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Sqlite3Shell)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

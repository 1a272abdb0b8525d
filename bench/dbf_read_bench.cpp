// Reads a 100,000-record table shaped like zone.dbf (five character fields, Chinese text) through
// DbfTableHolder, the way the place picker does, and prints dbfread's time on the same file.
// Run: build/bin/dbf_read_bench [--benchmark_filter=...]
#include "dbfread_time.h"
#include "dbf/recordset.h"

#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One hundred thousand records of 129 bytes each, so the records alone come to 12,900,000 bytes
// after the 193-byte header.
constexpr int kRecords = 100000;
// Path of the generated table, set by main before any benchmark runs and read by BM_ReadZoneTable
// on every pass.
std::string g_path;

/// Writes the table directly (header, five C fields, records) so that the benchmark measures reading.
void write_table(const std::string& path) {
    using dbf::wide_to_oem;
    const struct { const wchar_t* name; unsigned length; } fields[] = {
        {L"城市", 20}, {L"省份", 20}, {L"经度", 14}, {L"纬度", 14}, {L"附注", 60}};
    // The first 32 bytes are held for the DBFHeader, which is copied in last, once the header
    // length is known; each field then adds its own 32-byte descriptor.
    std::string head(32, '\0');
    // Starts at 1 for the flag byte that leads every record: 1 + 20 + 20 + 14 + 14 + 60 = 129.
    unsigned record_length = 1;
    for (const auto& f : fields) {
        DBFFieldDesc d{};
        const std::string name = wide_to_oem(f.name);
        std::memcpy(d.name, name.data(), name.size());
        d.type = 'C';
        d.length = static_cast<std::uint8_t>(f.length);
        record_length += f.length;
        head.append(reinterpret_cast<const char*>(&d), 32);
    }
    // Closes the field list; headerLength counts this byte, so here 32 + 5 × 32 + 1 = 193.
    head += '\x0D';
    DBFHeader h{};
    h.version = 0x03;
    h.year = 124;
    h.month = 1;
    h.day = 1;
    h.recordCount = kRecords;
    h.headerLength = static_cast<std::uint16_t>(head.size());
    h.recordLength = static_cast<std::uint16_t>(record_length);
    // Copied over the reserved first 32 bytes only now, after headerLength and recordLength have
    // been set.
    std::memcpy(head.data(), &h, 32);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    const std::string city = wide_to_oem(L"城市"), province = wide_to_oem(L"某某省");
    for (int i = 0; i < kRecords; ++i) {
        char rec[256];
        // The leading space fills the flag byte, and each field is padded to its width. Record 7
        // gives the city text with "7", longitude 73.57 and latitude 18.17, each number in 14
        // characters. Only record_length bytes of the buffer are written.
        std::snprintf(rec, sizeof rec, " %-20s%-20s%14.10f%14.10f%-60s", (city + std::to_string(i)).c_str(),
                      province.c_str(), 73.5 + (i % 6000) * 0.01, 18.1 + (i % 3500) * 0.01, "");
        out.write(rec, record_length);
    }
    out << '\x1A';
}

void BM_ReadZoneTable(benchmark::State& state) {
    const std::wstring path = platform::win::widen(g_path);
    for (auto _ : state) {
        // A fresh holder on each pass, so opening the table is timed along with the reads.
        DbfTableHolder holder;
        holder.m_nOpenMode = 1;
        DbfTable* t = holder.Open(path.c_str());
        if (!t) {
            state.SkipWithError("table did not open");
            return;
        }
        std::size_t chars = 0;
        CString city, province, lon, lat, remark;
        // Every field of every record is fetched by name.
        for (t->First(TRUE); !t->IsEOF(); t->Next(TRUE)) {
            t->GetFieldStringByName(L"城市", &city);
            t->GetFieldStringByName(L"省份", &province);
            t->GetFieldStringByName(L"经度", &lon);
            t->GetFieldStringByName(L"纬度", &lat);
            t->GetFieldStringByName(L"附注", &remark);
            // Summed and passed to DoNotOptimize so that the reads cannot be dropped as unused.
            chars += static_cast<std::size_t>(city.GetLength() + lon.GetLength());
        }
        benchmark::DoNotOptimize(chars);
    }
    // Makes the report show records read per second.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadZoneTable)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto dir = std::filesystem::temp_directory_path() / "dbf_read_bench";
    std::filesystem::create_directories(dir);
    g_path = (dir / "zone100k.dbf").string();
    // The table is written before the benchmark starts, so writing it is not timed. dbfread reads
    // the same file afterwards, and the folder is removed at the end.
    write_table(g_path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ms = bench::dbfread_ms(g_path);
    // A negative time means python3 or dbfread could not be run.
    if (ms >= 0) std::printf("dbfread, same file (%d records, best of 3): %.1f ms\n", kRecords, ms);
    else std::printf("dbfread: not available (/usr/bin/python3 with python3-dbfread)\n");
    std::filesystem::remove_all(dir);
    return 0;
}

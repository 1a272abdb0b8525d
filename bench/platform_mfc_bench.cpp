// How fast archives and code-page conversion handle many short strings (a table of value
// records, a dBASE table's text fields).
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/win/codepage.h"

#include <benchmark/benchmark.h>

namespace {

void ArchiveStringRoundTrip(benchmark::State& state) {
    const CString value(L"日照分析 window 12");
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive out(&file, CArchive::store);
            for (int i = 0; i < 1000; ++i) out << value;
        }
        file.SeekToBegin();
        CArchive in(&file, CArchive::load);
        CString s;
        for (int i = 0; i < 1000; ++i) in >> s;
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ArchiveStringRoundTrip);

void GbkFieldDecode(benchmark::State& state) {
    const std::string field = "\xC8\xD5\xD5\xD5\xB7\xD6\xCE\xF6 0012";  // "日照分析 0012"
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(CString(field.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(GbkFieldDecode);

}  // namespace

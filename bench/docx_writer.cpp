// Rows per second writing a 1,000 x 10 Word table through the Word wrappers the table writers
// use (every cell fetched once, every tenth row merged with the next across three columns, every
// fifth cell shaded, bold and coloured) and saving it as .docx; then python-docx writing the same
// table as the reference, and the ratio.
// Run: build/bin/docx_writer_bench [--benchmark_filter=...]
#include "nexkit/word.h"


#include "platform/win/codepage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A 1,000 × 10 grid of 10,000 cells. The merges take in 500 of them: 100 blocks of six cells, each
// skipping five.
constexpr int kRows = 1000, kColumns = 10;

// Scratch folder set by main. Our document, the reference script and its document all go here, and
// main removes it at the end.
std::string g_dir;

// Cell text from the zero-based row and column, the same text the reference script writes.
std::wstring text_of(int r, int c) { return L"第" + std::to_wstring(r) + L"行" + std::to_wstring(c); }

void write_table(const std::string& path) {
    CWordApplication word;
    word.InitWordApplication(0);
    word.CreateAndOpenDocument(platform::win::widen(path).c_str());
    word.AddText(L"性能测试表", L"宋体", 15, 1, 10, 1, 0, 6);
    CWordArray widths;
    for (int c = 0; c < kColumns; ++c) widths.Add(42);
    _Table table = word.CreateTable(kRows, kColumns, widths, 30);
    Borders borders(table.GetBorders());
    borders.SetOutsideLineStyle(1);
    borders.SetInsideLineStyle(1);
    Range whole(table.GetRange());
    Paragraphs(whole.GetParagraphs()).SetAlignment(1);
    _Font font(whole.GetFont());
    font.SetName(L"宋体");
    font.SetSize(9);
    // Each cell wrapper is fetched once up front and indexed by r * kColumns + c, so the
    // formatting pass does not ask the table for cells. The table's own rows and columns count
    // from 1.
    std::vector<Cell> cells;
    cells.reserve(kRows * kColumns);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) cells.emplace_back(table.Cell(r + 1, c + 1));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // A merge starts in column 0 of every tenth row and reaches row r + 1, column 2,
            // making a 2 × 3 block. For r = 0, the cell at row 0, column 0 takes in columns 1–2 of
            // row 0 and columns 0–2 of row 1. The r + 1 < kRows test keeps the block inside the
            // table.
            const bool merged = r % 10 == 0 && r + 1 < kRows && c < 3;
            // Columns 1 and 2 of a merge row belong to the block and get no text of their own.
            if (merged && c > 0) continue;
            if (r % 10 == 1 && c < 3) continue;   // taken in by the merge above
            Cell& cell = cells[r * kColumns + c];
            // Merged through the dispatch of the block's far corner cell; the merged cell then
            // gets column 0's text.
            if (merged) cell.Merge(cells[(r + 1) * kColumns + 2].m_lpDispatch);
            Range range(cell.GetRange());
            // Because r * kColumns is a multiple of 5, this picks columns 0 and 5 of every row.
            // For row 3 that is cells 30 and 35.
            if ((r * kColumns + c) % 5 == 0) {
                _Font f(range.GetFont());
                f.SetColorIndex(6);
                f.SetBold(1);
                Shading(cell.GetShading()).SetBackgroundPatternColorIndex(16);
            }
            cell.SetVerticalAlignment(1);
            range.SetText(text_of(r, c).c_str());
        }
    // Releases the cell wrappers before the document is finished.
    cells.clear();
    word.GoToTheEnd();
    word.Show(TRUE);
}

void BM_WriteTable(benchmark::State& state) {
    const std::string path = g_dir + "/ours.docx";
    for (auto _ : state) write_table(path);
    // A rate counter: rows written over all iterations, divided by the elapsed time.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

/// python-docx writing the same table (same merges, shading, colours and texts), best of three,
/// in seconds; -1 when it cannot run.
double python_docx_seconds() {
    const std::string script = g_dir + "/reference.py";
    // When the script cannot be written, python3 has nothing to run, and the read below returns
    // -1.
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(R"PY(import sys, time
import docx
from docx.shared import Pt, RGBColor
from docx.oxml.ns import qn
from docx.oxml import OxmlElement
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.enum.table import WD_CELL_VERTICAL_ALIGNMENT
R, C = 1000, 10
def write(path):
    d = docx.Document()
    p = d.add_paragraph()
    run = p.add_run("性能测试表"); run.font.size = Pt(15); run.font.bold = True; run.font.name = "宋体"
    run.font.color.rgb = RGBColor(0xFF, 0, 0); p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    t = d.add_table(rows=R, cols=C)
    t.style = "Table Grid"
    # Every cell once, in one pass over the grid (t.cell(r, c) walks the table at each call).
    grid = t._cells
    cells = [grid[r * C:(r + 1) * C] for r in range(R)]
    for r in range(R):
        for c in range(C):
            merged = r % 10 == 0 and r + 1 < R and c < 3
            if merged and c > 0: continue
            if r % 10 == 1 and c < 3: continue
            cell = cells[r][c]
            if merged: cell = cell.merge(cells[r + 1][2])
            cell.vertical_alignment = WD_CELL_VERTICAL_ALIGNMENT.CENTER
            para = cell.paragraphs[0]
            para.alignment = WD_ALIGN_PARAGRAPH.CENTER
            run = para.add_run("第%d行%d" % (r, c)); run.font.name = "宋体"; run.font.size = Pt(9)
            if (r * C + c) % 5 == 0:
                run.font.bold = True; run.font.color.rgb = RGBColor(0xFF, 0, 0)
                shd = OxmlElement("w:shd"); shd.set(qn("w:val"), "clear"); shd.set(qn("w:fill"), "C0C0C0")
                cell._tc.get_or_add_tcPr().append(shd)
    d.save(path)
best = 1e9
for _ in range(3):
    t0 = time.perf_counter(); write(sys.argv[1]); best = min(best, time.perf_counter() - t0)
print(best)
)PY", f);
        std::fclose(f);
    }
    // The reference document also goes to g_dir. Its stderr is discarded, so only the printed best
    // time reaches the pipe.
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + g_dir + "/reference.docx' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    double s = -1;
    // Anything but a number, such as no output when python3 or docx is missing, gives -1.
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    ::pclose(p);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    g_dir = (std::filesystem::temp_directory_path() / "docx_writer_bench").string();
    std::filesystem::create_directories(g_dir);
    benchmark::Initialize(&argc, argv);
    // Our own best of three, timed the same way as the reference.
    double ours = 1e9;
    // Timed by hand the same way as the reference, before RunSpecifiedBenchmarks; each pass
    // rewrites ours.docx.
    for (int i = 0; i < 3; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        write_table(g_dir + "/ours.docx");
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    benchmark::RunSpecifiedBenchmarks();
    // Runs after all our own passes, so the two are never timed at once.
    const double reference = python_docx_seconds();
    std::printf("\n1,000 x 10 table with merges and shading, best of three:\n");
    std::printf("  ours        %8.3f s  %10.0f rows/s\n", ours, kRows / ours);
    // Any value that is not positive means the reference did not run.
    if (reference > 0) {
        std::printf("  python-docx %8.3f s  %10.0f rows/s\n", reference, kRows / reference);
        // The ratio of rows per second equals the reference time over ours: 6 s against 2 s prints
        // 3.0 x.
        std::printf("  ours / python-docx: %.1f x the rows per second\n", reference / ours);
    } else {
        std::printf("  python-docx: could not run (/usr/bin/python3 with python3-docx needed)\n");
    }
    // Removes both documents and the script together.
    std::filesystem::remove_all(g_dir);
    return 0;
}

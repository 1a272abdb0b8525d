// The glare tables built from made-up window rows: cell texts, headers and merges, colour marks
// against the limit, merged runs and folded rows, the windows a folded row counts, placement of
// tables, note and statistics line; and the tables read back by ezdxf from the saved drawing, whose
// plain copy passes its audit.
#include "insolar/reflection/glare_table.h"

#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "insolar/core/win_sunlight.h"
#include "nexcore/drawing.h"
#include "nexcore/model_export.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace insolar::reflection;

namespace {

// Narrows a CString's wide text so snprintf can format it into an expected dump line, which is
// then compared byte for byte with what the Python script prints.
std::string utf8(const CString& s) { return platform::win::narrow(s.str()); }

// Sizes of the tables as this test expects them (paper units).
constexpr double kRow = 7, kTitleRow = 10, kText = 3.5;

// Each call wipes and recreates the directory, so a file left by an earlier run can never be read
// in place of one that this run failed to write.
fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-glare-table" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

/// The working drawing of one test, with the print scale `scale` (1:scale), in metres or not.
struct Drawing {
    // The drawing owns its database. The constructor makes it the host's working database and the
    // destructor clears that before the member is destroyed, so the host never keeps pointing at a
    // freed database between tests.
    std::unique_ptr<AcDbDatabase> db = std::make_unique<AcDbDatabase>();
    explicit Drawing(double scale = 100, bool metres = false) {
        // Entity classes are registered before any table is created in, or saved from, this
        // database.
        VskSubExport::RegisterEntityClasses();
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        TDbConfig* config = nullptr;
        // Opens the drawing's global settings object for writing and creates it when absent. It is
        // closed again before the code under test reads the print scale and unit flag.
        EXPECT_EQ(GetDwgGlobal(config, AcDb::kForWrite, db.get(), /*create=*/true), Acad::eOk);
        config->SetPScale(scale);
        // The metre flag is OR-ed into the existing flags so the other bits stay. With it,
        // DocGetPScale reports 0.1 instead of 100 for 1:100, as the placement test checks.
        if (metres) config->SetFlags(config->GetFlags() | TDbConfig::kMeterUnit);
        config->close();
    }
    ~Drawing() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    /// Saves the drawing (and its plain copy) and returns ezdxf's dump of each.
    std::pair<std::string, std::string> peer_dumps(const std::string& name) {
        // Writes the drawing twice, once normally and once with the plain option, then runs
        // glare_sheets.py on each file. Stderr is merged into the output so a Python traceback
        // shows in the failure message, and a non-zero exit status fails the test.
        const fs::path dir = temp_dir(name);
        auto saved = platform::host::write_dxf_file(*db, (dir / "out.dxf").string());
        // The ternary reads error() only when the write returned no value.
        EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().message);
        platform::host::DxfWriteOptions plain;
        plain.plain = true;
        auto flat = platform::host::write_dxf_file(*db, (dir / "plain.dxf").string(), plain);
        EXPECT_TRUE(flat.has_value()) << (flat ? "" : flat.error().message);
        auto dump = [&](const char* file) {
            auto r = platform::run_command("/usr/bin/python3 " + (fs::path(SUITE_TEST_DATA_DIR) / "glare_sheets.py").string() +
                                           " " + (dir / file).string() + " 2>&1");
            EXPECT_EQ(r.status, 0) << r.output;
            return r.output;
        };
        return {dump("out.dxf"), dump("plain.dxf")};
    }
};

// rfind with start position 0 tries a match only at the very start, so this keeps the lines that
// begin with the prefix. The tests use it to collect AUDIT lines; an empty result means the audit
// reported nothing.
std::vector<std::string> lines_starting(const std::string& dump, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// Appending the newline ties the end of the expected text to a line end, so "CELL 2,6 0 0" does
// not match "CELL 2,6 0 0～0". The start of the line is not tied.
bool has_line(const std::string& dump, const std::string& line) {
    return dump.find(line + "\n") != std::string::npos;
}

// Cells are addressed row first, then column, with row 0 the first header row below the title.
// Colour 0 is what the tests expect for unmarked cells.
std::wstring text(const TDbSheet& s, int r, int c) { return s(r, c).GetText(); }
int colour(const TDbSheet& s, int r, int c) { return s(r, c).GetGridStyle().GetTextColor(); }

/// The merged blocks of a sheet as "r1,c1-r2,c2".
std::vector<std::string> merges(const TDbSheet& s) {
    // Coordinate 1 of a range is its row and coordinate 0 its column, so "0,3-0,5" is one block
    // over columns 3 to 5 of row 0. Sorting makes the comparison independent of the order in which
    // the sheet stores its ranges.
    std::vector<std::string> out;
    for (const auto& g : s.GetRanges())
        out.push_back(std::to_string(g.GetCoordMin(1)) + "," + std::to_string(g.GetCoordMin(0)) + "-" +
                      std::to_string(g.GetCoordMax(1)) + "," + std::to_string(g.GetCoordMax(0)));
    std::sort(out.begin(), out.end());
    return out;
}

// A phase holds its (start, end) periods in minutes of the day, its total influence minutes and
// its luminance range. The total is passed on its own rather than summed from the periods here.
GlarePhase phase(std::vector<GlarePeriod> periods, double total, double lum_min = 0, double lum_max = 0) {
    return GlarePhase{std::move(periods), total, lum_min, lum_max};
}

// phases[0] is the phase a one-phase table shows and the before phase of a two-phase table.
// phases[1], empty by default, is the after phase.
GlareWindow window(int floor, int number, double top, GlarePhase p0, GlarePhase p1 = {}, std::wstring household = L"") {
    GlareWindow w;
    w.floor = floor;
    w.window = number;
    w.top_height = top;
    w.household = std::move(household);
    w.phases[0] = std::move(p0);
    w.phases[1] = std::move(p1);
    return w;
}

/// A minutes value as the clock text a reader expects: hours and minutes, seconds rounded.
std::wstring clock(double minutes) {
    // Rounds to whole seconds first, then to the nearest minute with half a minute going up. 59.5
    // gives 3570 s, (3570 + 30) / 60 = 60, "01:00"; 59.49 gives 3569 s and 59, "00:59". Hours are
    // not wrapped at 24.
    const long s = std::lround(minutes * 60);
    const long m = (s + 30) / 60;
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%02ld:%02ld", m / 60, m % 60);
    return buf;
}

// --- cell texts -----------------------------------------------------------------------------------

TEST(GlareCellTexts, PeriodsTotalsAndLuminance) {
    // An empty list prints "0", and several periods are joined by "\r\n". Each end is rounded on
    // its own and their order is not checked, so 479.5 to 479.4 prints an end before its start;
    // 612.25 gives 10:12.
    EXPECT_EQ(GlarePeriodText({}), L"0");
    EXPECT_EQ(GlarePeriodText({{480, 600}}), L"08:00～10:00");
    // Half a minute rounds up, as the clock texts of every table do.
    EXPECT_EQ(GlarePeriodText({{479.5, 479.4}}), L"08:00～07:59");
    EXPECT_EQ(GlarePeriodText({{540, 555}, {600, 612.25}}), L"09:00～09:15\r\n10:00～10:12");

    // The values sit on both sides of the half-minute step (59.49 and 59.5) and include the last
    // minute of the day; the local clock helper gives the reference text.
    for (double m : {0.0, 59.49, 59.5, 90.0, 615.0, 1439.0}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(GlareTotalText(m), clock(m));
    }

    // Luminance is truncated, not rounded: 12.9 to 3400.7 prints "12～3400" and 0.4 to 1.9 prints
    // "0～1". The zero_as_0 flag matters only when both ends truncate to 0, where it prints a lone
    // "0" instead of "0～0".
    struct Lum { double lo, hi; bool zero_as_0; const wchar_t* expected; };
    const Lum lums[] = {
        {0, 0, true, L"0"},            // no reflected light
        {0, 0, false, L"0～0"},        // the multi-window table by floor keeps the range
        {0.4, 0.9, true, L"0"},        // both truncate to 0
        {0.4, 1.9, true, L"0～1"},
        {12.9, 3400.7, false, L"12～3400"},
        {12.9, 3400.7, true, L"12～3400"},
    };
    for (const auto& c : lums) {
        SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi << " " << c.zero_as_0);
        EXPECT_EQ(GlareLuminanceText(c.lo, c.hi, c.zero_as_0), c.expected);
    }
}

TEST(GlareCellTexts, InfluenceTimeFollowsTheStandardsEffectiveTimeRules) {
    struct Case {
        const char* name;
        std::vector<GlarePeriod> periods;
        int longest_min, other_min, accum_rule;
        double expected;
    };
    // Periods of 30, 45 and 20 minutes.
    const std::vector<GlarePeriod> three = {{600, 630}, {700, 745}, {800, 820}};
    // Worked through the periods of 30, 45 and 20 minutes: with no rule all count, 95. AccumRule 1
    // keeps the two longest, 45 + 30 = 75. OtherMinMinutes 25 drops the 20-minute period, 75.
    // LongestMinMinutes 45 is met by the 45-minute period, so all 95 count; 50 is not met and the
    // result is 0.
    const Case cases[] = {
        {"no period", {}, 0, 0, 0, 0},
        {"every period counts", three, 0, 0, 0, 95},
        {"the longest two", three, 0, 0, 1, 75},
        {"others at least 25 minutes", three, 0, 25, 0, 75},
        {"longest at least 45 minutes", three, 45, 0, 0, 95},
        {"longest shorter than 50 minutes: nothing counts", three, 50, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts one fresh standard into the otherwise empty list and points index 0 at
        // it. The list takes ownership through release(), and the loop's cleanup deletes it, so
        // the next case's standard is again at index 0.
        auto standard = std::make_unique<TSunStdSet>();
        standard->LongestMinMinutes = c.longest_min;
        standard->OtherMinMinutes = c.other_min;
        standard->AccumRule = c.accum_rule;
        TSunSettings::StdList.AddTail(standard.release());
        TSunSettings::CurStdIndex = 0;
        TWinSunlightInfo w;
        w.Periods.Append(new TADSGePoint3d(0, 900, 0));   // replaced, not added to
        EXPECT_DOUBLE_EQ(GlareInfluenceMinutes(w, c.periods), c.expected);
        // The stored count equals the input count in every case, including those whose result is
        // 0, so periods are kept even when none of them counts.
        EXPECT_EQ(w.Periods.Length(), static_cast<int>(c.periods.size()));
        while (!TSunSettings::StdList.IsEmpty()) delete TSunSettings::StdList.RemoveHead();
    }
}

TEST(GlareCellTexts, TopHeightInMetres) {
    {
        // The block destroys this drawing, clearing the working database, before the metre drawing
        // is made.
        Drawing mm;
        // In a millimetre drawing the sum 28500 + 1500 = 30000 mm is given as 30 m.
        EXPECT_DOUBLE_EQ(GlareTopHeight(28500, 1500), 30.0);
    }
    Drawing m(100, /*metres=*/true);
    // With the metre flag the sum 28.5 + 1.5 is already in metres and stays 30.
    EXPECT_DOUBLE_EQ(GlareTopHeight(28.5, 1.5), 30.0);
}

TEST(GlareCellTexts, EightPeriodsStayInOneCellAndTheRowGrows) {
    Drawing d;
    std::vector<GlarePeriod> eight;
    // Eight 10-minute periods half an hour apart, all for window 1 of floor 2. That window is data
    // row 2, after the two header rows, and its periods go in column 3.
    for (int k = 0; k < 8; ++k) eight.push_back({480.0 + 30 * k, 490.0 + 30 * k});
    // The last argument is the limit in hours: the colour tests pass 2 and 1 and judge against 120
    // and 60 minutes.
    auto sheet = BuildMultiWindowTable(AcGePoint3d(0, 0, 0), {window(2, 1, 6.3, phase(eight, 80, 10, 20))}, 1, 2);
    const std::wstring cell = text(*sheet, 2, 3);
    // Eight lines need seven "\r\n" separators. The first 13 characters are one 11-character
    // period plus its separator.
    EXPECT_EQ(std::count(cell.begin(), cell.end(), L'\n'), 7);
    EXPECT_EQ(cell.substr(0, 13), L"08:00～08:10\r\n");
    // Eight lines 1.5 text heights apart and half a text height of margin.
    EXPECT_DOUBLE_EQ(sheet->GetRow(2)->GetHeight(), 8 * 1.5 * kText + 0.5 * kText);
    // The header row is unaffected and keeps kRow.
    EXPECT_DOUBLE_EQ(sheet->GetRow(0)->GetHeight(), kRow);
}

// --- multi-window table ---------------------------------------------------------------------------

TEST(GlareMultiWindowTable, HeaderByOrder) {
    Drawing d;
    struct Case { int order; const wchar_t* first; const wchar_t* second; };
    // Order 0 puts the floor column first and order 1 the window column first; every other header
    // is the same for both orders.
    for (const Case& c : {Case{0, L"层号", L"窗位"}, Case{1, L"窗位", L"层数"}}) {
        SCOPED_TRACE(c.order);
        auto s = BuildMultiWindowTable(AcGePoint3d(5, 6, 0), {}, c.order, 2);
        EXPECT_STREQ(s->GetTitleText(), L"窗光污染影响分析表");
        EXPECT_DOUBLE_EQ(s->GetTitle()->GetHeight(), kTitleRow);
        EXPECT_DOUBLE_EQ(s->GetTitle()->GetCell().GetGridStyle().GetTextHeight(), 7);
        EXPECT_TRUE(s->GetTitle()->GetCell().GetGridStyle().GetFlagBit(67));
        ASSERT_EQ(s->GetRowNum(), 2);   // no window: the two header rows only
        ASSERT_EQ(s->GetColumnNum(), 6);
        EXPECT_EQ(text(*s, 0, 0), c.first);
        EXPECT_EQ(text(*s, 0, 1), c.second);
        EXPECT_EQ(text(*s, 0, 2), L"窗顶高(米)");
        EXPECT_EQ(text(*s, 0, 3), L"光污染影响程度");
        EXPECT_EQ(text(*s, 1, 3), L"影响时间段");
        EXPECT_EQ(text(*s, 1, 4), L"影响总时间数");
        EXPECT_EQ(text(*s, 1, 5), L"亮度(Cd/m^U2^U)");
        // The first three headers span both header rows, and the influence heading spans columns 3
        // to 5 of row 0 above its three sub-headings.
        EXPECT_EQ(merges(*s), (std::vector<std::string>{"0,0-1,0", "0,1-1,1", "0,2-1,2", "0,3-0,5"}));
        const double widths[] = {10, 15, 25, 25, 25, 25};
        for (int col = 0; col < 6; ++col) EXPECT_DOUBLE_EQ(s->GetColumnWidth(col), widths[col]) << col;
        const TGridStyle& cell = s->GetGridStyle();
        EXPECT_DOUBLE_EQ(cell.GetTextHeight(), kText);
        EXPECT_EQ(cell.GetHorMode(), AcDb::kTextMid);
        EXPECT_EQ(cell.GetVerMode(), AcDb::kTextVertMid);
        EXPECT_EQ(cell.GetTextStyleName(), std::wstring(TextStyleName(8).c_str()));
    }
}

TEST(GlareMultiWindowTable, WindowWithoutInfluenceAndColumnTexts) {
    Drawing d;
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        // A window with no periods and a zero total. The first two columns swap with the order,
        // and the height prints with two decimals (21.456 to 21.46). The luminance reads "0～0" by
        // floor but "0" by window.
        auto s = BuildMultiWindowTable(AcGePoint3d(0, 0, 0), {window(7, 3, 21.456, phase({}, 0))}, order, 2);
        ASSERT_EQ(s->GetRowNum(), 3);
        EXPECT_EQ(text(*s, 2, 0), order == 0 ? L"7" : L"3");
        EXPECT_EQ(text(*s, 2, 1), order == 0 ? L"3" : L"7");
        EXPECT_EQ(text(*s, 2, 2), L"21.46");
        EXPECT_EQ(text(*s, 2, 3), L"0");
        EXPECT_EQ(text(*s, 2, 4), L"00:00");
        EXPECT_EQ(text(*s, 2, 5), order == 0 ? L"0～0" : L"0");
        EXPECT_EQ(s->GetRow(2)->GetRowHeightStyle(), 3);
    }
}

TEST(GlareMultiWindowTable, TotalsOverTheLimitAreRed) {
    Drawing d;
    // Limit 2 hours; the total is judged as the table shows it (whole minutes).
    struct Case { const char* name; double total; bool red; };
    const Case cases[] = {
        {"well below", 30, false},
        {"exactly the limit", 120, false},
        {"shows 02:00", 120.4, false},
        {"shows 02:01", 120.6, true},
        {"one minute over", 121, true},
        {"far over", 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the period and total cells (columns 3 and 4) take the limit colour. 120.4 minutes
        // prints 02:00 and stays uncoloured; 120.6 prints 02:01 and is coloured.
        auto s = BuildMultiWindowTable(AcGePoint3d(0, 0, 0), {window(1, 1, 3, phase({{600, 600 + c.total}}, c.total, 5, 9))}, 1, 2);
        const int want = c.red ? kGlareOverLimitColor : 0;
        EXPECT_EQ(colour(*s, 2, 3), want);
        EXPECT_EQ(colour(*s, 2, 4), want);
        for (int col : {0, 1, 2, 5}) EXPECT_EQ(colour(*s, 2, col), 0) << col;
    }
}

TEST(GlareMultiWindowTable, FloorRunsMergeAndEqualWindowsFold) {
    Drawing d;
    const GlarePhase same = phase({{600, 630}}, 30, 100, 200);
    // Windows 2 to 5 of floor 3 have equal phases and consecutive numbers, so they fold into one
    // row showing number and height ranges. Window 1 differs in its period and window 6 in its
    // maximum luminance, so each keeps its own row. Window 1 of floor 4 has the same phase but
    // stands on another floor.
    const std::vector<GlareWindow> windows = {
        window(3, 1, 9.1, phase({{600, 640}}, 40, 100, 200)),
        window(3, 2, 9.2, same),
        window(3, 3, 9.3, same),
        window(3, 4, 9.4, same),
        window(3, 5, 9.5, same),
        window(3, 6, 9.6, phase({{600, 630}}, 30, 100, 201)),   // luminance differs: its own row
        window(4, 1, 12.1, same),                                // another floor: never folded in
        window(5, 1, 15.1, same),
        window(5, 2, 15.2, same),
    };
    auto s = BuildMultiWindowTable(AcGePoint3d(0, 0, 0), windows, 0, 2);
    struct Row { const wchar_t* floor; const wchar_t* number; const wchar_t* height; };
    const Row rows[] = {
        {L"3", L"1", L"9.10"}, {L"3", L"2～5", L"9.20～9.50"}, {L"3", L"6", L"9.60"},
        {L"4", L"1", L"12.10"}, {L"5", L"1～2", L"15.10～15.20"},
    };
    ASSERT_EQ(s->GetRowNum(), 2 + 5);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(text(*s, k + 2, 0), rows[k].floor);
        EXPECT_EQ(text(*s, k + 2, 1), rows[k].number);
        EXPECT_EQ(text(*s, k + 2, 2), rows[k].height);
    }
    // The folded row shows the shared period text once.
    EXPECT_EQ(text(*s, 3, 3), L"10:00～10:30");
    // Floor 3 (rows 2 to 4 once folded) and floor 5 (one row once folded) in column 0.
    EXPECT_EQ(merges(*s), (std::vector<std::string>{"0,0-1,0", "0,1-1,1", "0,2-1,2", "0,3-0,5", "2,0-4,0"}));
}

TEST(GlareMultiWindowTable, ByWindowFloorsFoldIntoARange) {
    Drawing d;
    const GlarePhase lit = phase({{700, 800}}, 100, 50, 60);
    // By window (order 1) with a 1-hour limit. Window 1 on floors 2 and 3 shares a phase and folds
    // to "2～3"; floors 4 and 5 have no influence and fold to "4～5". Window 2 keeps its own row.
    // Column 0 then merges rows 2 and 3, the two rows of window 1.
    const std::vector<GlareWindow> windows = {
        window(2, 1, 6, lit), window(3, 1, 9, lit), window(4, 1, 12, phase({}, 0)), window(5, 1, 15, phase({}, 0)),
        window(2, 2, 6, lit),
    };
    auto s = BuildMultiWindowTable(AcGePoint3d(0, 0, 0), windows, 1, 1);
    ASSERT_EQ(s->GetRowNum(), 2 + 3);
    EXPECT_EQ(text(*s, 2, 1), L"2～3");
    EXPECT_EQ(text(*s, 2, 2), L"6.00～9.00");
    EXPECT_EQ(text(*s, 3, 1), L"4～5");
    // An unlit row in the by-window table prints a lone 0 for luminance.
    EXPECT_EQ(text(*s, 3, 5), L"0");
    EXPECT_EQ(text(*s, 4, 0), L"2");
    EXPECT_EQ(colour(*s, 2, 4), kGlareOverLimitColor);   // 100 minutes over one hour
    EXPECT_EQ(colour(*s, 3, 4), 0);
    EXPECT_EQ(merges(*s), (std::vector<std::string>{"0,0-1,0", "0,1-1,1", "0,2-1,2", "0,3-0,5", "2,0-3,0"}));
}

// --- building table -------------------------------------------------------------------------------

TEST(GlareBuildingTable, NoWindowsNoTable) {
    Drawing d;
    // A building with no windows gets no table. WriteWindow takes the window's index within the
    // count given at build time and returns false for indices outside 0 to count − 1, here 1 and
    // −1. Its last argument is the limit in minutes.
    EXPECT_EQ(BuildReflectionTable(L"A", 0, AcGePoint3d(0, 0, 0), true, 0), nullptr);
    auto t = BuildReflectionTable(L"A", 1, AcGePoint3d(0, 0, 0), true, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->WriteWindow(1, window(1, 1, 3, phase({}, 0)), 60));
    EXPECT_FALSE(t->WriteWindow(-1, window(1, 1, 3, phase({}, 0)), 60));
}

TEST(GlareBuildingTable, HeadersByPhaseCountAndOrder) {
    Drawing d;
    // The three orders rotate the floor, household and window keys through the first three
    // columns.
    const wchar_t* keys[3][3] = {{L"层号", L"分户编号", L"窗位"}, {L"窗位", L"层号", L"分户编号"}, {L"分户编号", L"窗位", L"层号"}};
    for (int order = 0; order < 3; ++order)
        for (bool single : {true, false}) {
            SCOPED_TRACE(testing::Message() << "order " << order << (single ? " one phase" : " two phases"));
            auto t = BuildReflectionTable(L"5#", 4, AcGePoint3d(0, 0, 0), single, order);
            TDbSheet& s = t->Sheet();
            EXPECT_STREQ(s.GetTitleText(), L"5#楼窗光污染分析表");
            EXPECT_DOUBLE_EQ(s.GetTitle()->GetHeight(), kTitleRow);
            // One phase gives 7 columns and one header row; two phases give 10 columns and two
            // header rows. Before any window is written, the row count is the window count plus
            // the header rows.
            ASSERT_EQ(s.GetColumnNum(), single ? 7 : 10);
            ASSERT_EQ(s.GetRowNum(), 4 + (single ? 1 : 2));
            EXPECT_EQ(t->FirstDataRow(), single ? 1 : 2);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(text(s, 0, c), keys[order][c]);
            EXPECT_EQ(text(s, 0, 3), L"窗顶高(米)");
            const double widths[] = {10, 15, 15, 25};
            // Every column past the third is 25 wide, so min(c, 3) picks the last width for them.
            for (int c = 0; c < s.GetColumnNum(); ++c) EXPECT_DOUBLE_EQ(s.GetColumnWidth(c), widths[std::min(c, 3)]) << c;
            const int header = single ? 0 : 1;
            // Each phase has three columns starting at 4 + 3p, and their sub-headings sit on the
            // last header row.
            for (int p = 0; p < (single ? 1 : 2); ++p) {
                EXPECT_EQ(text(s, header, 4 + 3 * p), L"影响时间段");
                EXPECT_EQ(text(s, header, 5 + 3 * p), L"影响总时间数");
                EXPECT_EQ(text(s, header, 6 + 3 * p), L"亮度(Cd/m^U2^U)");
            }
            if (single) {
                EXPECT_TRUE(merges(s).empty());
            } else {
                EXPECT_EQ(text(s, 0, 4), L"建设前影响程度");
                EXPECT_EQ(text(s, 0, 7), L"建设后影响程度");
                // With two phases, the key and height columns span both header rows and each phase
                // heading spans its three columns.
                EXPECT_EQ(merges(s), (std::vector<std::string>{"0,0-1,0", "0,1-1,1", "0,2-1,2", "0,3-1,3", "0,4-0,6",
                                                               "0,7-0,9"}));
            }
        }
}

TEST(GlareBuildingTable, ColourRulesByPhase) {
    Drawing d;
    // Limit 60 minutes. Totals are rounded to whole minutes before they are judged.
    struct Case { const char* name; double before, after; int colour_before, colour_after; };
    // Each phase is judged on its total rounded to whole minutes. An after total over the limit
    // takes the worsened colour when the before total was also over and the after total is
    // strictly longer; otherwise it takes the limit colour. So 70 then 90 is worsened, and 90 then
    // 90 is only over. 60.5 rounds to 61 and is over; 61.5 rounds to 62, longer than 61, so
    // worsened; 60.49 rounds to 60 and is not over.
    const Case cases[] = {
        {"worsened: over before, longer after", 70, 90, 0 + kGlareOverLimitColor, kGlareWorsenedColor},
        {"over before, shorter after", 100, 90, kGlareOverLimitColor, kGlareOverLimitColor},
        {"over before, equal after", 90, 90, kGlareOverLimitColor, kGlareOverLimitColor},
        {"under before, over after", 50, 90, 0, kGlareOverLimitColor},
        {"exactly the limit", 60, 60, 0, 0},
        {"rounds to the limit", 60.4, 60.49, 0, 0},
        {"rounds over the limit", 60.5, 61.5, kGlareOverLimitColor, kGlareWorsenedColor},
        {"none", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cells are read straight after WriteWindow, without Finish. Data row 2 follows the
        // two header rows.
        auto t = BuildReflectionTable(L"A", 1, AcGePoint3d(0, 0, 0), false, 0);
        ASSERT_TRUE(t->WriteWindow(0, window(1, 1, 3, phase({{600, 600 + c.before}}, c.before),
                                                 phase({{600, 600 + c.after}}, c.after)), 60));
        TDbSheet& s = t->Sheet();
        EXPECT_EQ(colour(s, 2, 4), c.colour_before);
        EXPECT_EQ(colour(s, 2, 5), c.colour_before);
        EXPECT_EQ(colour(s, 2, 7), c.colour_after);
        EXPECT_EQ(colour(s, 2, 8), c.colour_after);
        // Only the period and total cells of each phase are coloured; key, height and luminance
        // columns stay 0.
        for (int col : {0, 1, 2, 3, 6, 9}) EXPECT_EQ(colour(s, 2, col), 0) << col;
        EXPECT_EQ(text(s, 2, 5), clock(std::round(c.before)));
        EXPECT_EQ(text(s, 2, 8), clock(std::round(c.after)));
        // The one-phase table marks only red.
        auto one = BuildReflectionTable(L"A", 1, AcGePoint3d(0, 0, 0), true, 0);
        ASSERT_TRUE(one->WriteWindow(0, window(1, 1, 3, phase({{600, 600 + c.after}}, c.after)), 60));
        // In the one-phase table the phase sits in row 1 and column 5 is its total. A total that
        // the two-phase table marks as worsened is marked with the limit colour here.
        EXPECT_EQ(colour(one->Sheet(), 1, 5), c.colour_after ? kGlareOverLimitColor : 0);
    }
}

TEST(GlareBuildingTable, WindowWithoutInfluenceAndTextsAsGiven) {
    Drawing d;
    // The building name and household are used as given. "%s" is not treated as a format, and the
    // two characters backslash and n stay in the cell.
    auto t = BuildReflectionTable(L"%s楼", 1, AcGePoint3d(0, 0, 0), false, 0);
    EXPECT_STREQ(t->Sheet().GetTitleText(), L"%s楼楼窗光污染分析表");
    ASSERT_TRUE(t->WriteWindow(0, window(12, 4, 36.004, phase({}, 0), phase({}, 0), L"B-%d\\n"), 60));
    TDbSheet& s = t->Sheet();
    // The height 36.004 prints as 36.00, and a phase without influence prints 0, 00:00 and 0 in
    // both phases.
    const wchar_t* row[] = {L"12", L"B-%d\\n", L"4", L"36.00", L"0", L"00:00", L"0", L"0", L"00:00", L"0"};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(text(s, 2, c), row[c]) << c;
}

/// Builds, fills and finishes a building table of `windows`, limit 60 minutes.
std::unique_ptr<GlareBuildingTable> finished(const std::vector<GlareWindow>& windows, bool single, int order,
                                             AcGePoint3d* next = nullptr) {
    // Builds at the origin with room for every window, writes each window at its own index, then
    // calls Finish. Finish gets the caller's point to advance for the next table, or a local point
    // when the caller passes none. The tests below read folded rows, merges and counts only after
    // Finish.
    auto t = BuildReflectionTable(L"A", static_cast<int>(windows.size()), AcGePoint3d(0, 0, 0), single, order);
    for (size_t k = 0; k < windows.size(); ++k) EXPECT_TRUE(t->WriteWindow(static_cast<int>(k), windows[k], 60));
    AcGePoint3d ignored(0, 0, 0);
    t->Finish(next ? *next : ignored);
    return t;
}

std::vector<std::wstring> row_texts(const TDbSheet& s, int row, int columns) {
    std::vector<std::wstring> out;
    for (int c = 0; c < columns; ++c) out.push_back(text(s, row, c));
    return out;
}

TEST(GlareBuildingTable, OrderZeroMergesFloorsAndHouseholds) {
    Drawing d;
    const GlarePhase a = phase({{600, 700}}, 100, 1, 2), b = phase({}, 0);
    // Order 0 folds nothing, even equal phases on consecutive floors. The "B" block crosses the
    // floor boundary, joining floor 1 window 3 and floor 2 window 1. Floors 2 and 3 and household
    // "C" have single rows and get no block.
    auto t = finished({window(1, 1, 3, a, {}, L"A"), window(1, 2, 3, b, {}, L"a"), window(1, 3, 3, a, {}, L"B"),
                       window(2, 1, 6, a, {}, L"B"), window(3, 1, 9, a, {}, L"C")},
                      true, 0);
    TDbSheet& s = t->Sheet();
    ASSERT_EQ(s.GetRowNum(), 6);   // order 0 folds nothing
    // Floors 1 (rows 1-3); households "A"/"a" (rows 1-2, case ignored) and "B" (rows 3-4).
    EXPECT_EQ(merges(s), (std::vector<std::string>{"1,0-3,0", "1,1-2,1", "3,1-4,1"}));
}

TEST(GlareBuildingTable, OrderOneFoldsFloorRangesAndListsHouseholds) {
    Drawing d;
    const GlarePhase a = phase({{600, 700}}, 100, 10, 20);
    // Window 1 on floors 3 to 7 folds into one row. Its household cell lists each distinct
    // non-empty household once, in first-seen order, joined by "\n": "12", "1", "12", "", "2"
    // gives "12\n1\n2". Window 2 has its own row, so only the header blocks are merged.
    auto t = finished({window(3, 1, 9, a, a, L"12"), window(4, 1, 12, a, a, L"1"), window(5, 1, 15, a, a, L"12"),
                       window(6, 1, 18, a, a, L""), window(7, 1, 21, a, phase({{600, 700}}, 100, 10, 99), L"2"),
                       window(3, 2, 9, a, a, L"12")},
                      false, 1);
    TDbSheet& s = t->Sheet();
    ASSERT_EQ(s.GetRowNum(), 2 + 2);
    // Floors 3 to 7 fold (the last differs only in the after luminance, and keeps the first's text).
    EXPECT_EQ(row_texts(s, 2, 4), (std::vector<std::wstring>{L"1", L"3～7", L"12\n1\n2", L"9.00～21.00"}));
    EXPECT_EQ(text(s, 2, 9), L"10～20");
    EXPECT_EQ(row_texts(s, 3, 4), (std::vector<std::wstring>{L"2", L"3", L"12", L"9.00"}));
    EXPECT_EQ(merges(s), (std::vector<std::string>{"0,0-1,0", "0,1-1,1", "0,2-1,2", "0,3-1,3", "0,4-0,6", "0,7-0,9"}));
    // Household lines make the row taller.
    EXPECT_DOUBLE_EQ(s.GetRow(2)->GetHeight(), 3 * 1.5 * kText + 0.5 * kText);
}

TEST(GlareBuildingTable, OrderTwoFoldsByHouseholdAndPosition) {
    Drawing d;
    const GlarePhase a = phase({{600, 700}}, 100, 10, 20), b = phase({{600, 650}}, 50, 10, 20);
    // By household (order 2). "A" on floor 1 and "a" on floor 2 have equal phases and consecutive
    // floors but different household texts, so they stay on separate rows. "A" on floors 3 and 4
    // share phase b and fold; position 2 and household "B" each keep a row.
    auto t = finished({window(1, 1, 3, a, {}, L"A"), window(2, 1, 6, a, {}, L"a"), window(3, 1, 9, b, {}, L"A"),
                       window(4, 1, 12, b, {}, L"A"), window(1, 2, 3, b, {}, L"A"), window(1, 1, 3, b, {}, L"B")},
                      true, 2);
    TDbSheet& s = t->Sheet();
    ASSERT_EQ(s.GetRowNum(), 1 + 5);
    // "A" and "a" merge in column 0 and, with the same position, in column 1, but only the exact
    // same household folds.
    EXPECT_EQ(row_texts(s, 1, 4), (std::vector<std::wstring>{L"A", L"1", L"1", L"3.00"}));
    EXPECT_EQ(row_texts(s, 2, 4), (std::vector<std::wstring>{L"a", L"1", L"2", L"6.00"}));
    EXPECT_EQ(row_texts(s, 3, 4), (std::vector<std::wstring>{L"A", L"1", L"3～4", L"9.00～12.00"}));
    EXPECT_EQ(row_texts(s, 4, 4), (std::vector<std::wstring>{L"A", L"2", L"1", L"3.00"}));
    EXPECT_EQ(row_texts(s, 5, 4), (std::vector<std::wstring>{L"B", L"1", L"1", L"3.00"}));
    EXPECT_EQ(merges(s), (std::vector<std::string>{"1,0-4,0", "1,1-3,1"}));
}

TEST(GlareBuildingTable, StatisticsCountTheWindowsFoldedRowsJoin) {
    Drawing d;
    const GlarePhase over = phase({{600, 700}}, 100), under = phase({{600, 630}}, 30), worse = phase({{600, 720}}, 120);
    const GlarePhase over_b = phase({{600, 700}}, 100, 1, 2);   // same times, other luminance
    struct Case {
        const char* name;
        std::vector<GlareWindow> windows;
        bool single;
        int order;
        int rows;
        GlareWindowCounts counts;
        const wchar_t* line;
    };
    // The line reads before, after, worsened and increase in that order. A one-phase table reports
    // its count as the after figure, with before 0. In the two-phase case, windows 3 and 4 are
    // over before (2); windows 3 to 6 are over after (4); windows 3 and 4 worsened (2); the
    // increase is 4 − 2 = 2. In the last case 1 − 2 gives −1. Folded rows count every window they
    // join: floors 3 and 5 give 2, and two households on one row give 2.
    const Case cases[] = {
        {"floors 3 to 7 fold into one row of five windows",
         {window(3, 1, 9, over), window(4, 1, 12, over), window(5, 1, 15, over), window(6, 1, 18, over), window(7, 1, 21, over)},
         true, 1, 1, {5, 0, 0}, L"建设前：0个，建设后：5个，恶化：0个，增加：0个"},
        {"floors 3 and 5 fold to 3～5: two windows",
         {window(3, 1, 9, over), window(5, 1, 15, over)}, true, 1, 1, {2, 0, 0},
         L"建设前：0个，建设后：2个，恶化：0个，增加：0个"},
        {"two households on one floor: two windows",
         {window(3, 1, 9, over, {}, L"A"), window(3, 1, 9, over, {}, L"B")}, true, 1, 1, {2, 0, 0},
         L"建设前：0个，建设后：2个，恶化：0个，增加：0个"},
        {"by household: floors 2 to 4 of one position",
         {window(2, 1, 6, over, {}, L"A"), window(3, 1, 9, over, {}, L"A"), window(4, 1, 12, over, {}, L"A"),
          window(5, 1, 15, under, {}, L"A")},
         true, 2, 2, {3, 0, 0}, L"建设前：0个，建设后：3个，恶化：0个，增加：0个"},
        {"order 0 folds nothing",
         {window(3, 1, 9, over), window(4, 1, 12, over), window(5, 1, 15, under)}, true, 0, 3, {2, 0, 0},
         L"建设前：0个，建设后：2个，恶化：0个，增加：0个"},
        {"two phases: folded rows count in both",
         {window(3, 1, 9, over, worse), window(4, 1, 12, over, worse), window(5, 1, 15, under, over),
          window(6, 1, 18, under, over_b), window(7, 1, 21, under, under)},
         false, 1, 3, {2, 2, 2}, L"建设前：2个，建设后：4个，恶化：2个，增加：2个"},
        {"after construction fewer windows over the limit",
         {window(3, 1, 9, over, under), window(3, 2, 9, over, under), window(3, 3, 9, under, worse)},
         false, 0, 3, {2, 1, 0}, L"建设前：2个，建设后：1个，恶化：0个，增加：-1个"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = finished(c.windows, c.single, c.order);
        // The data rows left once Finish has folded them.
        EXPECT_EQ(t->Sheet().GetRowNum() - t->FirstDataRow(), c.rows);
        const GlareWindowCounts n = t->CountWindows();
        EXPECT_EQ(n.before, c.counts.before);
        EXPECT_EQ(n.after_over, c.counts.after_over);
        EXPECT_EQ(n.worsened, c.counts.worsened);
        EXPECT_EQ(t->StatisticsText(), c.line);
    }
}

TEST(GlareBuildingTable, TablesStandLeftToRight) {
    struct Case { const char* name; double scale; bool metres; double pscale; };
    // 1:100 in millimetres gives a factor of 100, in metres 0.1, and 1:500 gives 500. The
    // one-phase width is 10 + 15 + 15 + 4 × 25 = 140, the two-phase width 10 + 15 + 15 + 7 × 25 =
    // 215. Each Finish moves next.x right by the width plus 10, times the factor, and leaves y
    // alone: at 1:100 in millimetres, 1000 becomes 16000, then 38500.
    for (const Case& c : {Case{"1:100 in millimetres", 100, false, 100}, Case{"1:100 in metres", 100, true, 0.1},
                          Case{"1:500 in millimetres", 500, false, 500}}) {
        SCOPED_TRACE(c.name);
        Drawing d(c.scale, c.metres);
        ASSERT_DOUBLE_EQ(DocGetPScale(), c.pscale);
        AcGePoint3d next(1000, 2000, 0);
        finished({window(1, 1, 3, phase({}, 0))}, true, 0, &next);
        // 10 + 15 + 15 + 4 × 25 paper units of columns and a gap of 10.
        EXPECT_NEAR(next.x, 1000 + (140 + 10) * c.pscale, 1e-9);
        EXPECT_DOUBLE_EQ(next.y, 2000);
        // The second table starts from the point the first one moved, so the offsets add up.
        finished({window(1, 1, 3, phase({}, 0))}, false, 0, &next);
        EXPECT_NEAR(next.x, 1000 + (140 + 10 + 215 + 10) * c.pscale, 1e-9);
    }
}

// --- single-window table --------------------------------------------------------------------------

TEST(GlareSingleWindowTable, GridRowsBelowTheColumnNames) {
    Drawing d;
    const std::wstring title = L"A建筑3层2号窗(分户号：301)影响分析表";
    // The title row is kRow high with kText text, and every column is 30 wide. A short data row is
    // padded with empty cells and a long one loses its extra cells. The two-line cell makes its
    // row 2 × 1.5 × 3.5 + 0.5 × 3.5 = 12.25 high.
    auto s = BuildSingleWindowTable(AcGePoint3d(0, 0, 0), title.c_str(), {L"幕墙", L"影响时间段", L"亮度"},
                                    {{L"1", L"08:00～09:00\r\n10:00～10:30", L"10～20"}, {L"2"}, {L"3", L"0", L"0", L"dropped"}});
    EXPECT_EQ(std::wstring(s->GetTitleText()), title);
    EXPECT_DOUBLE_EQ(s->GetTitle()->GetHeight(), kRow);
    EXPECT_DOUBLE_EQ(s->GetTitle()->GetCell().GetGridStyle().GetTextHeight(), kText);
    EXPECT_TRUE(s->GetTitle()->GetCell().GetGridStyle().GetFlagBit(67));
    ASSERT_EQ(s->GetRowNum(), 4);
    ASSERT_EQ(s->GetColumnNum(), 3);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(s->GetColumnWidth(c), 30);
    EXPECT_EQ(row_texts(*s, 0, 3), (std::vector<std::wstring>{L"幕墙", L"影响时间段", L"亮度"}));
    EXPECT_EQ(row_texts(*s, 1, 3), (std::vector<std::wstring>{L"1", L"08:00～09:00\r\n10:00～10:30", L"10～20"}));
    EXPECT_EQ(row_texts(*s, 2, 3), (std::vector<std::wstring>{L"2", L"", L""}));
    EXPECT_EQ(row_texts(*s, 3, 3), (std::vector<std::wstring>{L"3", L"0", L"0"}));
    EXPECT_DOUBLE_EQ(s->GetRow(1)->GetHeight(), 2 * 1.5 * kText + 0.5 * kText);
    EXPECT_DOUBLE_EQ(s->GetRow(2)->GetHeight(), kRow);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(s->GetRow(r)->GetRowHeightStyle(), 3) << r;
}

// --- in the drawing, read back by ezdxf ---------------------------------------------------------

TEST(GlareTablesInTheDrawing, NoteTablesAndStatisticsReadBackByEzdxf) {
    Drawing d;   // 1:100 in millimetres
    // The settings the line describes: solar terms and a current standard, as the loaded
    // plug-in has them.
    BuildSTermTables();
    auto standard = std::make_unique<TSunStdSet>();
    standard->Name = L"国家标准";
    TSunSettings::StdList.AddTail(standard.release());
    TSunSettings::CurStdIndex = 0;
    // The destructor empties the standard list even when an ASSERT below returns early, so no
    // standard outlives this test.
    struct Cleanup {
        ~Cleanup() { while (!TSunSettings::StdList.IsEmpty()) delete TSunSettings::StdList.RemoveHead(); }
    } cleanup;
    // k turns paper units into drawing units at 1:100 in millimetres.
    const double k = 100;
    const AcGePoint3d at(1000, 5000, 0);
    ASSERT_TRUE(AddGlareNote(at));
    const GlarePhase over = phase({{600, 700}}, 100, 12.5, 80.2);
    // Finish moves next right past the first table, and the multi-window table is then built
    // there.
    AcGePoint3d next = at;
    // Windows 3 and 4 of household "A" fold into one row; floor 5 has no influence and keeps its
    // own row, so the table has two data rows.
    auto t = finished({window(3, 1, 9, over, {}, L"A"), window(4, 1, 12, over, {}, L"A"), window(5, 1, 15, phase({}, 0), {}, L"B")},
                      true, 1, &next);
    // finished() built the table at the origin: move it where the note stands.
    t->Sheet().SetLocation(at);
    // The statistics line is placed from the sheet's location, so the move must come first. It is
    // called while the table still holds its sheet, before ReleaseSheet hands the sheet to
    // AddGlareTable.
    ASSERT_TRUE(t->AddStatisticsLine());
    const double height = kTitleRow + 2 * kRow + kRow;   // title, header and two rows
    // AddGlareTable takes the sheet and returns the id of the added entity; a null id means
    // nothing was added.
    ASSERT_FALSE(AddGlareTable(t->ReleaseSheet()).isNull());
    // By floor with a 1-hour limit: windows 1 and 2 of floor 2 fold to "1～2", and with equal tops
    // the height shows 6.00, not a range.
    auto multi = BuildMultiWindowTable(next, {window(2, 1, 6, over), window(2, 2, 6, over)}, 0, 1);
    ASSERT_FALSE(AddGlareTable(std::move(multi)).isNull());

    // Saved only after the note, both tables and the statistics line are in the drawing.
    auto [dump, plain] = d.peer_dumps("drawing");
    EXPECT_TRUE(lines_starting(dump, "AUDIT").empty()) << dump;
    // The note stands a third of its drawn height above the table point; the statistics line
    // 4.2 paper units below the table's lower-left corner.
    char expect[160];
    // The note point is 3.5 × 100 / 3 ≈ 116.667 drawing units above y 5000.
    std::snprintf(expect, sizeof expect, "TEXT %.3f %.3f 3.5 %s", at.x, at.y + kText * k / 3,
                  utf8(GetSunSettingText()).c_str());
    EXPECT_TRUE(has_line(dump, expect)) << dump;
    // The table is 31 paper units high and the line sits 4.2 below it: (31 + 4.2) × 100 = 3520
    // below 5000, at y 1480.
    std::snprintf(expect, sizeof expect, "TEXT %.3f %.3f 3.5 建设前：0个，建设后：2个，恶化：0个，增加：0个", at.x,
                  at.y - height * k - 4.2 * k);
    EXPECT_TRUE(has_line(dump, expect)) << dump;

    EXPECT_TRUE(has_line(dump, "TABLE 1000.00 5000.00 A楼窗光污染分析表")) << dump;
    EXPECT_TRUE(has_line(dump, "TITLE 10 7 1")) << dump;
    EXPECT_TRUE(has_line(dump, "WIDTHS 10.00 15.00 15.00 25.00 25.00 25.00 25.00")) << dump;
    // The folded row shows floors "3～4", and luminance 12.5 to 80.2 prints as "12～80".
    EXPECT_TRUE(has_line(dump, "CELL 1,1 0 3～4")) << dump;
    EXPECT_TRUE(has_line(dump, "CELL 1,4 1 10:00～11:40")) << dump;
    EXPECT_TRUE(has_line(dump, "CELL 1,5 1 01:40")) << dump;
    EXPECT_TRUE(has_line(dump, "CELL 1,6 0 12～80")) << dump;
    // Floor 5 has no influence, and the by-window table prints its luminance as a lone 0.
    EXPECT_TRUE(has_line(dump, "CELL 2,6 0 0")) << dump;

    // The multi-window table stands 150 paper units right of the first: its 140-unit width plus
    // the gap of 10, times 100, puts it at x 16000.
    std::snprintf(expect, sizeof expect, "TABLE %.2f 5000.00 窗光污染影响分析表", 1000 + 150 * k);
    EXPECT_TRUE(has_line(dump, expect)) << dump;
    EXPECT_TRUE(has_line(dump, "WIDTHS 10.00 15.00 25.00 25.00 25.00 25.00")) << dump;
    EXPECT_TRUE(has_line(dump, "CELL 2,1 0 1～2")) << dump;
    EXPECT_TRUE(has_line(dump, "CELL 2,2 0 6.00")) << dump;
    EXPECT_TRUE(has_line(dump, "CELL 2,5 0 12～80")) << dump;
    EXPECT_TRUE(has_line(dump, "MERGE 0,3-0,5")) << dump;

    // The plain copy passes the audit and shows the texts as plain texts.
    EXPECT_TRUE(lines_starting(plain, "AUDIT").empty()) << plain;
    for (const char* t : {"PLAIN A楼窗光污染分析表", "PLAIN 窗光污染影响分析表", "PLAIN 建设前：0个，建设后：2个，恶化：0个，增加：0个",
                          "PLAIN 3～4", "PLAIN 光污染影响程度"})
        EXPECT_TRUE(has_line(plain, t)) << t << "\n" << plain;
}

}  // namespace

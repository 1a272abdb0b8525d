// The floors of a project: project files read and written back, damaged ones refused without a
// change, floor tables read from what our writer wrote, the checks and the sameness of floors.
#include "nexkit/floor_data.h"

#include "dbf/recordset.h"

#include "platform/host/acstatus.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "nexkit-floors" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

XFloorData floor(int number, const wchar_t* plan, double height) {
    XFloorData f;
    f.Number = number;
    f.PlanFile = plan;
    f.Height = height;
    return f;
}

TEST(ProjectFile, ReadsFloorsAndPlansOfItsFolderAndWritesThemBack) {
    fs::path dir = temp_dir("project");
    write(dir / "a.qpf", "\xEF\xBB\xBFQPF 1\r\n# comment\r\n\r\nfloor\t-1\t4000\tplans\\b1.dwg\r\n"
                         "floor\t1\t3000.5\tF1.dwg\t100\t200\t-1000\t-1000\t20000\t15000\r\n");
    TProject project(nullptr);
    ASSERT_TRUE(project.Load((dir / "a.qpf").wstring().c_str()));
    TDPtrList<XFloorData> list;
    ASSERT_EQ(project.GetFloorData(list), RTNORM);
    ASSERT_EQ(list.Length(), 2);
    EXPECT_EQ(list[0]->Number, -1);
    // A folder below the project's, Windows separators too.
    EXPECT_EQ(std::wstring(list[0]->PlanFile.c_str()), (dir / "plans" / "b1.dwg").wstring());
    EXPECT_FALSE(list[0]->InFrame);
    EXPECT_EQ(std::wstring(list[1]->PlanFile.c_str()), (dir / "F1.dwg").wstring());
    EXPECT_DOUBLE_EQ(list[1]->Height, 3000.5);
    EXPECT_TRUE(list[1]->InFrame);
    EXPECT_DOUBLE_EQ(list[1]->BasePoint.y, 200);
    EXPECT_DOUBLE_EQ(list[1]->Corner2.x, 20000);
    EXPECT_EQ(CheckFloorData(list), RTNORM);

    // Written back through a temporary file and read again: the same floors.
    ASSERT_TRUE(project.Save());
    EXPECT_FALSE(fs::exists(dir / "a.qpf.tmp"));
    TProject again(nullptr);
    ASSERT_TRUE(again.Load((dir / "a.qpf").wstring().c_str()));
    ASSERT_EQ(again.Floors.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(again.Floors[i].IsSameData(project.Floors[i]));
        EXPECT_EQ(again.Floors[i].Number, project.Floors[i].Number);
    }
}

// A private project file reached through a symbolic link, with links planted where saves used to
// put their temporary file ("NAME.tmp", beside the link and beside the file): the save replaces
// the file the link names, which keeps mode 0600, the link stays, and nothing is written through
// the planted links.
TEST(ProjectFile, SavingKeepsTheLinkAndTheModeAndFollowsNoPlantedLink) {
    fs::path dir = temp_dir("link-mode");
    fs::create_directories(dir / "store");
    const fs::path real = dir / "store" / "a.qpf";
    write(real, "QPF 1\nfloor\t1\t3000\tF1.dwg\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("store/a.qpf", dir / "a.qpf");
    write(dir / "victim", "not to be touched");
    fs::create_symlink(dir / "victim", dir / "a.qpf.tmp");
    fs::create_symlink(dir / "victim", dir / "store" / "a.qpf.tmp");

    TProject project(nullptr);
    ASSERT_TRUE(project.Load((dir / "a.qpf").wstring().c_str()));
    project.Floors.push_back(floor(2, L"F2.dwg", 2900.25));
    ASSERT_TRUE(project.Save());
    EXPECT_TRUE(fs::is_symlink(dir / "a.qpf"));
    EXPECT_EQ(fs::read_symlink(dir / "a.qpf"), fs::path("store/a.qpf"));
    const std::string saved = read(real);
    EXPECT_EQ(saved.rfind("QPF 1\nfloor\t1\t3000\t", 0), 0u) << saved;
    EXPECT_NE(saved.find("\nfloor\t2\t2900.25\tF2.dwg\n"), std::string::npos) << saved;
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read(dir / "victim"), "not to be touched");
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    EXPECT_EQ(names, (std::set<std::string>{"a.qpf", "a.qpf.tmp", "store", "store/a.qpf", "store/a.qpf.tmp", "victim"}));
}

TEST(ProjectFile, DamagedFilesAreRefusedAndChangeNothing) {
    fs::path dir = temp_dir("damaged");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"no header", "floor\t1\t3000\tF1.dwg\n"},
        {"height no number", "QPF 1\nfloor\t1\tthree\tF1.dwg\n"},
        {"floor number not whole", "QPF 1\nfloor\t1.5\t3000\tF1.dwg\n"},
        {"a frame of five numbers", "QPF 1\nfloor\t1\t3000\tF1.dwg\t0\t0\t1\t1\t2\n"},
        {"unknown line", "QPF 1\nroof\t1\t3000\tF1.dwg\n"},
        {"trailing characters", "QPF 1\nfloor\t1\t3000mm\tF1.dwg\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir / "bad.qpf", c.text);
        TProject project(nullptr);
        project.Floors = {floor(7, L"kept.dwg", 2800)};
        EXPECT_FALSE(project.Load((dir / "bad.qpf").wstring().c_str()));
        ASSERT_EQ(project.Floors.size(), 1u);
        EXPECT_EQ(project.Floors[0].Number, 7);
        EXPECT_TRUE(project.GetFileFullName().IsEmpty());
    }
    TProject missing(nullptr);
    EXPECT_FALSE(missing.Load((dir / "none.qpf").wstring().c_str()));
    EXPECT_FALSE(missing.Save());   // no file name yet
}

// Hostile project files: each refused with the file and line named, whatever its size; the limits'
// own boundaries are still read.
TEST(ProjectFile, LimitsAndPlansOutsideTheFolderAreRefused) {
    using namespace std::string_literals;
    fs::path dir = temp_dir("limits");
    auto floors = [](int n, const std::string& line) {
        std::string text = "QPF 1\n";
        for (int i = 0; i < n; ++i) text += line;
        return text;
    };
    const std::string long_plan(4097 - 4, 'p');   // with ".dwg": one byte over
    const struct {
        const char* name;
        std::string text;
        const char* why;   // in LoadError(), null: read
    } cases[] = {
        {"NUL inside a height", "QPF 1\nfloor\t1\t30\0 00\tF1.dwg\n"s, "line 2: control character 0x00"},
        {"height 1e300", "QPF 1\nfloor\t1\t1e300\tF1.dwg\n", "line 2: the height"},
        {"height above 100 m", "QPF 1\nfloor\t1\t100000.5\tF1.dwg\n", "the height"},
        {"height of 100 m", "QPF 1\nfloor\t1\t100000\tF1.dwg\n", nullptr},
        {"frame value 1e300", "QPF 1\nfloor\t1\t3000\tF1.dwg\t0\t0\t0\t0\t1e300\t0\n", "frame value 5"},
        {"absolute plan", "QPF 1\nfloor\t1\t3000\t/etc/passwd\n", "outside the project's folder"},
        {"drive", "QPF 1\nfloor\t1\t3000\tC:\\plans\\F1.dwg\n", "outside the project's folder"},
        {"climbs out", "QPF 1\nfloor\t1\t3000\t../F1.dwg\n", "outside the project's folder"},
        {"climbs out further down", "QPF 1\n\n# c\nfloor\t1\t3000\tsub\\..\\..\\F1.dwg\n", "line 4: the plan"},
        {"the folder itself", "QPF 1\nfloor\t1\t3000\tsub/..\n", "outside the project's folder"},
        {"dots that do not climb", "QPF 1\nfloor\t1\t3000\t..F1.dwg\n", nullptr},
        {"down and back up", "QPF 1\nfloor\t1\t3000\tsub/../F1.dwg\n", nullptr},
        {"absolute, inside the folder", "QPF 1\nfloor\t1\t3000\t" + (dir / "plans" / "F1.dwg").string() + "\n", nullptr},
        {"out and back in", "QPF 1\nfloor\t1\t3000\t../" + dir.filename().string() + "/F1.dwg\n", nullptr},
        {"plan name one byte too long", "QPF 1\nfloor\t1\t3000\t" + long_plan + ".dwg\n", "longer than 4096"},
        {"plan name at the limit", "QPF 1\nfloor\t1\t3000\t" + long_plan.substr(1) + ".dwg\n", nullptr},
        {"1000 floors", floors(1000, "floor\t1\t3000\tF1.dwg\n"), nullptr},
        {"1001 floors", floors(1001, "floor\t1\t3000\tF1.dwg\n"), "line 1002: more than 1000 floors"},
        {"a comment of 5121 bytes", "QPF 1\n#" + std::string(5120, 'c') + "\n", "line 2: longer than 5120 bytes"},
        {"4 MB plan name", "QPF 1\nfloor\t1\t3000\t" + std::string(4 << 20, 'p') + "\n", "larger than a project file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(dir / "p.qpf", c.text);
        TProject project(nullptr);
        project.Floors = {floor(7, L"kept.dwg", 2800)};
        const bool read = project.Load((dir / "p.qpf").wstring().c_str());
        if (!c.why) {
            EXPECT_TRUE(read) << project.LoadError();
            EXPECT_NE(project.Floors[0].Number, 7);
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_NE(project.LoadError().find(c.why), std::string::npos) << project.LoadError();
        ASSERT_EQ(project.Floors.size(), 1u);
        EXPECT_EQ(project.Floors[0].Number, 7);
    }
    // A height past the limit in a floor table is refused by the check.
    TDPtrList<XFloorData> list;
    list.Append(new XFloorData(floor(1, L"F1.dwg", 1e300)));
    EXPECT_EQ(CheckFloorData(list), RTERROR);
}

// Only regular files are read: a FIFO no one writes and a link to /dev/zero are refused at once
// (a test that hangs or runs out of memory here has found the fault).
TEST(ProjectFile, OnlyRegularFilesAreRead) {
    fs::path dir = temp_dir("kinds");
    ASSERT_EQ(::mkfifo((dir / "fifo.qpf").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.qpf");
    for (const char* name : {"fifo.qpf", "zero.qpf"}) {
        SCOPED_TRACE(name);
        TProject project(nullptr);
        EXPECT_FALSE(project.Load((dir / name).wstring().c_str()));
        EXPECT_NE(project.LoadError().find("no regular file"), std::string::npos) << project.LoadError();
    }
}

TEST(FloorTable, WrittenTableReadsBackAndBrokenOnesAreRefused) {
    fs::path dir = temp_dir("table");
    XFloorData framed = floor(2, L"上层.dwg", 3300);
    framed.InFrame = true;
    framed.BasePoint = TADSGePoint3d(10, 20, 0);
    framed.Corner1 = TADSGePoint3d(-5, -6, 0);
    framed.Corner2 = TADSGePoint3d(7000.125, 8000, 0);
    const std::vector<XFloorData> floors = {floor(1, L"F1", 3000), framed};
    auto written = nexkit::write_floor_table(dir / "floors.dbf", floors);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_FALSE(fs::exists(dir / "floors.dbf.tmp"));
    {
        DbfTableHolder holder;
        holder.m_nOpenMode = 1;
        DbfTable* table = holder.Open((dir / "floors.dbf").wstring().c_str());
        ASSERT_NE(table, nullptr) << holder.last_error();
        TDPtrList<XFloorData> list;
        ASSERT_EQ(GetFloorData(dir.wstring().c_str(), *table, list), RTNORM);
        ASSERT_EQ(list.Length(), 2);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i]->Number, floors[i].Number);
            EXPECT_TRUE(list[i]->IsSameData(floors[i]));
        }
        EXPECT_DOUBLE_EQ(list[1]->Corner2.x, 7000.125);
    }
    // A table whose floor number is a word: refused, not read as floor 0.
    const std::string bytes = read(dir / "floors.dbf");
    std::string bad = bytes;
    const auto at = bad.find(" 1       F1");   // the first record: deletion flag, FLOOR, PLAN
    ASSERT_NE(at, std::string::npos);
    bad.replace(at + 1, 8, "one     ");
    write(dir / "bad.dbf", bad);
    DbfTableHolder holder;
    DbfTable* table = holder.Open((dir / "bad.dbf").wstring().c_str());
    if (table) {
        TDPtrList<XFloorData> list;
        std::string why;
        EXPECT_NE(GetFloorData(dir.wstring().c_str(), *table, list, &why), RTNORM);
        EXPECT_EQ(why, "record 1: the field FLOOR is missing or holds no whole number");
    }
}

// One set of rules in both formats: each case is written as a floor table (its text checked with
// dbfread) and as a project file of the same folder, and both are read alike or both refused. A
// plan name without folder stays as written in a table (its caller places it in the folder); every
// other plan comes back joined to the folder. Numbers are decimal only.
TEST(FloorTable, PlansAndHeightsFollowTheProjectFileRules) {
    const fs::path dir = temp_dir("rules");
    const fs::path site = dir / "site";
    fs::create_directories(site / "plans");
    const std::string in_plans = (site / "plans" / "F1.dwg").string();
    const struct {
        const char* name;
        std::string plan, height;
        std::string joined;   // the plan read from either file, "" when both refuse it
        double mm;
    } cases[] = {
        {"name without folder", "F1.dwg", "3000", (site / "F1.dwg").string(), 3000},
        {"relative, with a folder", "plans\\F1.dwg", "3000", in_plans, 3000},
        {"down and back up", "plans/../F1.dwg", "3000", (site / "F1.dwg").string(), 3000},
        {"absolute, inside the folder", in_plans, "3000", in_plans, 3000},
        {"absolute, elsewhere", "/etc/passwd", "3000", "", 0},
        {"absolute, a sibling folder", (dir / "site2" / "F1.dwg").string(), "3000", "", 0},
        {"climbs out at the start", "../F1.dwg", "3000", "", 0},
        {"climbs out in the middle", "plans/../../F1.dwg", "3000", "", 0},
        {"\"..\" alone", "..", "3000", "", 0},
        {"drive", "C:\\plans\\F1.dwg", "3000", "", 0},
        {"decimal fraction", "F1.dwg", "2999.5", (site / "F1.dwg").string(), 2999.5},
        {"decimal exponent", "F1.dwg", "3e3", (site / "F1.dwg").string(), 3000},
        {"signed exponent", "F1.dwg", "+2.8E+03", (site / "F1.dwg").string(), 2800},
        {"hexadecimal", "F1.dwg", "0x10", "", 0},
        {"hexadecimal, upper case", "F1.dwg", "0XBB8", "", 0},
        {"hexadecimal float", "F1.dwg", "0x1.77p11", "", 0},
        {"infinity", "F1.dwg", "inf", "", 0},
        {"not a number", "F1.dwg", "nan", "", 0},
    };
    // The tables: our writer's, the height's text put in place of "3000" (the field is 24 wide).
    std::string expected_rows;
    const std::size_t n = std::size(cases);
    for (std::size_t i = 0; i < n; ++i) {
        const fs::path table = site / ("t" + std::to_string(i) + ".dbf");
        const std::wstring plan(cases[i].plan.begin(), cases[i].plan.end());
        auto written = nexkit::write_floor_table(table, {floor(1, plan.c_str(), 3000)});
        ASSERT_TRUE(written) << written.error().message;
        std::string bytes = read(table);
        const std::size_t at = bytes.find("3000" + std::string(20, ' '));
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 24, (cases[i].height + std::string(24, ' ')).substr(0, 24));
        write(table, bytes);
        expected_rows += cases[i].plan + "|" + cases[i].height + "\n";
    }
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0) {
        const auto peer = platform::run_command(
            "cd '" + site.string() + "' && /usr/bin/python3 -c 'from dbfread import DBF\nfor i in range(" +
            std::to_string(n) + "):\n    for r in DBF(\"t%d.dbf\" % i): print(r[\"PLAN\"] + \"|\" + r[\"HEIGHT\"])' 2>&1");
        EXPECT_EQ(peer.output, expected_rows);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        write(site / "p.qpf", "QPF 1\nfloor\t1\t" + c.height + "\t" + c.plan + "\n");
        TProject project(nullptr);
        const bool project_read = project.Load((site / "p.qpf").wstring().c_str());
        DbfTableHolder holder;
        DbfTable* table = holder.Open((site / ("t" + std::to_string(i) + ".dbf")).wstring().c_str());
        ASSERT_NE(table, nullptr) << holder.last_error();
        TDPtrList<XFloorData> list;
        std::string why;
        const int table_read = GetFloorData(site.wstring().c_str(), *table, list, &why);
        if (c.joined.empty()) {
            EXPECT_FALSE(project_read);
            EXPECT_EQ(table_read, RTERROR);
            EXPECT_EQ(list.Length(), 0);
            // The refusal names the record and what is wrong in it: the plan, or the height's field.
            const std::string wrong = c.height == "3000" ? "the plan \"" + c.plan + "\" lies outside the table's folder"
                                                         : "the field HEIGHT is missing or holds no decimal number";
            EXPECT_EQ(why, "record 1: " + wrong);
            if (c.plan.starts_with("..")) {   // a table opened without folder: the current one
                EXPECT_EQ(GetFloorData(L"", *table, list), RTERROR);
                EXPECT_EQ(list.Length(), 0);
            }
            continue;
        }
        ASSERT_TRUE(project_read) << project.LoadError();
        ASSERT_EQ(table_read, RTNORM);
        ASSERT_EQ(list.Length(), 1);
        const std::wstring joined(c.joined.begin(), c.joined.end());
        EXPECT_EQ(std::wstring(project.Floors[0].PlanFile.c_str()), joined);
        EXPECT_EQ(std::wstring(list[0]->PlanFile.c_str()), c.plan == "F1.dwg" ? L"F1.dwg" : joined);
        EXPECT_EQ(project.Floors[0].Height, c.mm);
        EXPECT_EQ(list[0]->Height, c.mm);
    }
}

TEST(FloorData, ChecksAndSameness) {
    const struct {
        const char* name;
        XFloorData floor;
        int check;
    } checks[] = {
        {"usable", floor(1, L"F1.dwg", 3000), RTNORM},
        {"no plan", floor(1, L"  ", 3000), RTERROR},
        {"height 0", floor(1, L"F1.dwg", 0), RTERROR},
        {"negative height", floor(1, L"F1.dwg", -3000), RTERROR},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.name);
        TDPtrList<XFloorData> list;
        list.Append(new XFloorData(c.floor));
        EXPECT_EQ(CheckFloorData(list), c.check);
    }
    TDPtrList<XFloorData> none;
    EXPECT_EQ(CheckFloorData(none), RTNORM);   // its caller says the list is empty

    XFloorData a = floor(2, L"plans\\F2.DWG", 3000);
    EXPECT_TRUE(a.IsSameData(floor(3, L"plans/f2.dwg", 3000)));   // number aside; case and separator too
    EXPECT_FALSE(a.IsSameData(floor(3, L"plans/f2.dwg", 3100)));
    EXPECT_FALSE(a.IsSameData(floor(3, L"plans/f3.dwg", 3000)));
    XFloorData framed = a;
    framed.InFrame = true;
    EXPECT_FALSE(a.IsSameData(framed));
    XFloorData moved = framed;
    moved.Corner1 = TADSGePoint3d(1, 0, 0);
    EXPECT_FALSE(framed.IsSameData(moved));
}

}  // namespace

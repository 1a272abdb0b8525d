// End-to-end runs of the place database editor through cadhost: TCityData edits a copy of the
// bundled zone.dbf by script, imports a place text file and saves; dbfread reads the result.
#include "platform/host_run.h"
#include "platform/not_regular_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

fs::path temp_dir(const std::string& name) { return fresh_dir("insolar-place", name); }

/// The live records as dbfread reads them, one "city|province|longitude|latitude|remark" a line.
std::vector<std::string> dbfread_rows(const fs::path& table) {
    auto r = platform::run_command(
        "/usr/bin/python3 -c 'import sys\nfrom dbfread import DBF\n"
        "for r in DBF(sys.argv[1], encoding=\"gbk\", char_decode_errors=\"strict\"): print(\"|\".join(r.values()))' " +
        q(table) + " 2>&1");
    std::vector<std::string> rows;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
}

}  // namespace

TEST(PlaceCommands, CityDataEditsImportsAndSavesKeepingUntouchedCoordinates) {
    const fs::path dir = temp_dir("citydata");
    const fs::path bundled = fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf";
    const fs::path zone = dir / "config" / "cadhost" / "zone.dbf";
    fs::copy_file(bundled, zone);
    std::ofstream(dir / "more.txt", std::ios::binary) << "  新疆维吾尔自治区\n  **石河子,44:18:10,86:02:40\n";

    // Row 0 is 北京, row 1 天津: a new remark for 北京 and new degrees for 天津.
    auto r = cadhost(dir, "--load insolar", "TCityData\n@1304:cell=0,4,首都（已核对）\n@1304:cell=1,3,03905\n@导入数据\n" +
                              (dir / "more.txt").string() + "\n@OK\n@OK\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("地区数据库"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("导入成功!"), std::string::npos) << r.out;

    const std::vector<std::string> before = dbfread_rows(bundled);
    const std::vector<std::string> after = dbfread_rows(zone);
    ASSERT_GE(before.size(), 60u);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0], "北京|北京市|116.4074000000| 39.9042000000|首都（已核对）");
    EXPECT_EQ(after[1], "天津|天津市|117.2010000000| 39.0833333333|");
    for (size_t i = 2; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "row " << i << " was not edited";
    EXPECT_EQ(after.back(), "石河子|新疆维吾尔自治区| 86.0500000000| 44.3000000000|");
}

TEST(PlaceCommands, CityDataWithoutZoneTableSaysSoAndEndsCleanly) {
    const fs::path dir = temp_dir("nozone");
    auto r = cadhost(dir, "--load insolar", "TCityData\n@OK\n@OK\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("找不到zone.dbf文件"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "config" / "cadhost" / "zone.dbf"));
}

// Editing the installed zone.dbf: coordinates typed as the grid shows them or in decimal degrees
// are stored, text that is no coordinate is refused with the editor left open, and the edits go to
// the user's own copy in the config folder while the installed table stays as it was.
TEST(PlaceCommands, EditsOfTheInstalledTableGoToTheUsersCopy) {
    const fs::path dir = temp_dir("usercopy");
    const fs::path installed = dir / "installed";
    fs::create_directories(installed);
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", installed / "zone.dbf");
    const std::string before_bytes = read_file(installed / "zone.dbf");
    const std::vector<std::string> before = dbfread_rows(installed / "zone.dbf");
    ASSERT_GE(before.size(), 2u);

    auto r = cadhost(dir, "--load insolar",
                     "TCityData\n@1304:cell=0,2,120.97\n@1304:cell=0,3,31度23分\n@1304:cell=1,2,东经120\n@OK\n@OK\n"
                     "@1304:cell=1,2,12058\n@OK\n",
                     installed);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("第2行经度\"东经120\"无法识别"), std::string::npos) << r.out;

    EXPECT_EQ(read_file(installed / "zone.dbf"), before_bytes) << "the installed table is left as installed";
    const fs::path mine = dir / "config" / "cadhost" / "zone.dbf";
    ASSERT_TRUE(fs::exists(mine));
    const std::vector<std::string> after = dbfread_rows(mine);
    ASSERT_EQ(after.size(), before.size());
    // "city|province|longitude|latitude|remark": the coordinates of rows 0 and 1 changed.
    auto field = [](const std::string& row, int n) {
        size_t from = 0;
        for (int i = 0; i < n; ++i) from = row.find('|', from) + 1;
        return row.substr(from, row.find('|', from) - from);
    };
    EXPECT_EQ(field(after[0], 2), "120.9700000000");
    EXPECT_EQ(field(after[0], 3), " 31.3833333333");
    EXPECT_EQ(field(after[1], 2), "120.9666666667");
    EXPECT_EQ(field(after[1], 3), field(before[1], 3));
    for (int f : {0, 1, 4}) EXPECT_EQ(field(after[0], f), field(before[0], f));
    for (size_t i = 2; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "row " << i << " was not edited";
}

// zone.dbf beside the drawing, a link to another folder's table that only its owner may read and
// write: the edit goes into the table the link names, which keeps its mode, and the link stays.
TEST(PlaceCommands, CityDataSavesATableBesideTheDrawingThroughItsLink) {
    const fs::path dir = temp_dir("linked");
    fs::create_directories(dir / "drawing");
    fs::create_directories(dir / "tables");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "road.dxf", dir / "drawing" / "road.dxf");
    const fs::path table = dir / "tables" / "zone.dbf";
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", table);
    ASSERT_EQ(::chmod(table.c_str(), 0600), 0);
    fs::create_symlink(table, dir / "drawing" / "zone.dbf");
    const std::vector<std::string> before = dbfread_rows(table);
    ASSERT_GE(before.size(), 2u);

    auto r = cadhost(dir, "--load insolar " + q(dir / "drawing" / "road.dxf"), "TCityData\n@1304:cell=0,4,EDITED\n@OK\n");
    ASSERT_EQ(r.status, 0) << r.out;

    struct stat link {}, named {};
    ASSERT_EQ(::lstat((dir / "drawing" / "zone.dbf").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced";
    EXPECT_EQ(fs::read_symlink(dir / "drawing" / "zone.dbf"), table);
    ASSERT_EQ(::stat(table.c_str(), &named), 0);
    EXPECT_EQ(named.st_mode & 07777, 0600u);
    const std::vector<std::string> after = dbfread_rows(table);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], "北京|北京市|116.4074000000| 39.9042000000|EDITED");
    for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "row " << i << " was not edited";
}

// A zone.dbf beside the drawing that is no regular file is passed over for the user's table, and
// the editor says which file it left out.
TEST(PlaceCommands, CityDataNamesAZoneTableBesideTheDrawingThatIsNoRegularFile) {
    for (const auto& k : platform::testing::not_regular_files()) {
        SCOPED_TRACE(k.kind);
        const fs::path dir = temp_dir(std::string("other-") + k.kind);
        fs::create_directories(dir / "drawing");
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "road.dxf", dir / "drawing" / "road.dxf");
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir / "config" / "cadhost" / "zone.dbf");
        ASSERT_TRUE(k.make(dir / "drawing" / "zone.dbf"));
        auto r = cadhost(dir, "--load insolar " + q(dir / "drawing" / "road.dxf"), "TCityData\n@OK\n@CANCEL\n");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("地区数据文件 " + (dir / "drawing" / "zone.dbf").string() + " 不是普通文件, 已跳过"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("石家庄"), std::string::npos) << "the user's table is shown\n" << r.out;
    }
}

// The bundled place database support/zone.dbf: read by dbfread, places of every province found
// through the picker with their public coordinates, and saved settings naming one of the cities
// of the earlier, smaller table.
#include "insolar/shell/ui/place_dlg.h"
#include "insolar/shell/ui/sun_setup.h"

#include "archive_bytes.h"
#include "place_test_util.h"
#include "shell_dialog_fixture.h"

#include <cwchar>
#include <map>

namespace {

namespace fs = std::filesystem;
using shell_test::utf8;

// A path in the source tree. The tests read the file in place or copy it into a fixture's support
// folder.
const fs::path kBundled = fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf";

/// dbfread's summary of a zone table, "key value" a line.
std::map<std::string, std::string> dbfread_summary(const fs::path& table) {
    // Decodes the text fields as GBK with strict errors, so any bad byte raises and the script
    // prints no summary. The six printed keys are rows, provinces, duplicates, blank, lon and lat.
    const std::string code =
        "import sys\nfrom dbfread import DBF\n"
        "rows = list(DBF(sys.argv[1], encoding=\"gbk\", char_decode_errors=\"strict\"))\n"
        "lon = [float(r[\"经度\"]) for r in rows]\nlat = [float(r[\"纬度\"]) for r in rows]\n"
        "pairs = [(r[\"省份\"], r[\"城市\"]) for r in rows]\n"
        "print(\"rows\", len(rows))\nprint(\"provinces\", len(set(p for p, _ in pairs)))\n"
        "print(\"duplicates\", len(pairs) - len(set(pairs)))\n"
        "print(\"blank\", sum(1 for p, c in pairs if not p or not c))\n"
        "print(\"lon\", min(lon), max(lon))\nprint(\"lat\", min(lat), max(lat))\n";
    // The code is wrapped in single quotes for the shell, so it uses only double quotes inside.
    // 2>&1 puts a Python error into the output shown when the count check below fails.
    auto r = platform::run_command("/usr/bin/python3 -c '" + code + "' '" + table.string() + "' 2>&1");
    std::map<std::string, std::string> summary;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // The key runs to the first space and the rest is the value, so a line "lon 73.5 135.0"
        // gives key lon with value "73.5 135.0". Lines without a space are skipped.
        const auto space = line.find(' ');
        if (space != std::string::npos) summary[line.substr(0, space)] = line.substr(space + 1);
    }
    EXPECT_EQ(summary.size(), 6u) << r.output;
    return summary;
}

// wcstod skips leading spaces, so a stored " 39.4704000000" reads as 39.4704.
double degrees(const CString& text) { return std::wcstod(text.GetString(), nullptr); }

TEST(BundledZoneTable, ReadsInDbfreadWithEveryProvinceAndOnlyPlacesInsideChina) {
    auto s = dbfread_summary(kBundled);
    EXPECT_GT(std::stoi(s["rows"]), 3000);
    EXPECT_EQ(s["provinces"], "34");
    EXPECT_EQ(s["duplicates"], "0") << "no province holds two places of one name";
    EXPECT_EQ(s["blank"], "0");
    double low = 0, high = 0;
    ASSERT_EQ(std::sscanf(s["lon"].c_str(), "%lf %lf", &low, &high), 2);
    EXPECT_GE(low, 73.0);
    EXPECT_LE(high, 136.0);
    ASSERT_EQ(std::sscanf(s["lat"].c_str(), "%lf %lf", &low, &high), 2);
    EXPECT_GE(low, 3.0);
    EXPECT_LE(high, 54.0);
}

TEST(BundledZoneTable, KnownPlacesAreFoundThroughThePickerAtTheirPublicCoordinates) {
    place_test::SupportDir dir;
    ::setenv("CADHOST_SUPPORT_DIR", kBundled.parent_path().c_str(), 1);
    // Coordinates of the town centres as public gazetteers give them, in decimal degrees. The
    // cities of the earlier table keep their names (拉萨, 三亚, 喀什 without 市).
    struct Known {
        const char* province;
        const char* city;
        double longitude, latitude;
    };
    const Known known[] = {
        {"北京市", "北京", 116.3975, 39.9067},          {"上海市", "上海", 121.4747, 31.2286},
        {"江苏省", "昆山市", 120.9500, 31.3833},        {"浙江省", "义乌市", 120.0667, 29.3000},
        {"西藏自治区", "拉萨", 91.1167, 29.6500},       {"海南省", "三亚", 109.5000, 18.2500},
        {"黑龙江省", "漠河市", 122.5333, 52.9667},      {"新疆维吾尔自治区", "喀什", 75.9833, 39.4667},
    };
    // One picker is reused. Each script picks the province, then the city in 地区和城市, and the empty
    // last line confirms.
    CPlaceDlg picker;
    for (const Known& k : known) {
        SCOPED_TRACE(k.city);
        const std::string script = std::string("@省份=") + k.province + "\n@地区和城市=" + k.city + "\n\n";
        place_test::Outcome r = place_test::run_dialog(picker, script);
        ASSERT_FALSE(r.stopped) << r.out;
        ASSERT_EQ(r.code, IDOK) << r.out;
        CZoneRecord record;
        picker.GetCurRecord(record);
        EXPECT_EQ(utf8(record.City), k.city);
        EXPECT_EQ(utf8(record.Province), k.province);
        // Allows the table's point to differ from the gazetteer's town centre by a quarter of a
        // degree.
        EXPECT_NEAR(degrees(record.Longitude), k.longitude, 0.25);
        EXPECT_NEAR(degrees(record.Latitude), k.latitude, 0.25);
    }
}

class SavedSettingsTest : public shell_test::ShellDialogTest {};

/// sunSet.dat as an earlier version wrote it: `city` current and the only city of the list, no
/// standards (loading adds the two defaults).
shell_test::Bytes settings_naming(const std::u16string& city) {
    shell_test::Bytes b;
    // Writes the current city, nine 32-bit integers, and a city list holding one CCity. new_class
    // writes the class header because this is the archive's first CCity.
    b.str(city).i32(9).i32(0).i32(15).i32(0).i32(10).i32(0).i32(2024).i32(1).i32(20);
    b.count(1).new_class("CCity").str(city);
    b.count(0);
    return b;
}

TEST_F(SavedSettingsTest, ACityOfTheEarlierTableIsStillTheSelectedPlace) {
    // Stored values of the earlier table, which the larger one keeps as they were.
    struct Case {
        std::u16string city;
        const char* province;
        const wchar_t* longitude;
        const wchar_t* latitude;
    };
    const Case cases[] = {
        {u"喀什", "新疆维吾尔自治区", L" 75.9897000000", L" 39.4704000000"},
        {u"苏州", "江苏省", L"120.5853000000", L" 31.2989000000"},
        {u"吉林", "吉林省", L"126.5496000000", L" 43.8378000000"},
        {u"台北", "台湾省", L"121.5654000000", L" 25.0330000000"},
    };
    std::filesystem::create_directories(root_ / "config" / "cadhost");
    // The settings and the setup dialog then read the bundled table from the fixture's support
    // folder.
    std::filesystem::copy_file(kBundled, root_ / "support" / "zone.dbf");
    for (const Case& c : cases) {
        // Each UTF-16 unit becomes one wchar_t, which holds for these single-unit city names.
        const std::string name = platform::win::narrow(std::wstring(c.city.begin(), c.city.end()));
        SCOPED_TRACE(name);
        const auto bytes = settings_naming(c.city).bytes();
        // trunc overwrites the previous case's file.
        std::ofstream(root_ / "config" / "cadhost" / "sunSet.dat", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        LoadSunSettings();
        ASSERT_EQ(utf8(TSunSettings::CurCity), name);

        CDlgSunSetup setup;
        shell_test::Outcome r = run(setup, "\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        // The absence of this message means the city was found in the place table.
        EXPECT_EQ(r.out.find("请在地区数据库中建立"), std::string::npos) << r.out;
        EXPECT_EQ(utf8(setup.Zone.City), name);
        EXPECT_EQ(utf8(setup.Zone.Province), c.province);
        // Compared as stored text, with the leading space and ten decimals included.
        EXPECT_EQ(setup.Zone.Longitude, CString(c.longitude));
        EXPECT_EQ(setup.Zone.Latitude, CString(c.latitude));
    }
}

}  // namespace

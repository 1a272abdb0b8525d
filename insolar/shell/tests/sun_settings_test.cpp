// The settings archive sunSet.dat: its bytes both ways, defaults, damaged files, where it is found
// and written, and the texts built from the settings.
#include "insolar/shell/sun_settings.h"

#include "archive_bytes.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using shell_test::Bytes;

namespace {

std::string utf8(const CString& s) { return platform::win::narrow(s.str()); }

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

/// The start of a version 6 record up to the date, then the fields of `version` as the original
/// writes them, with a legend of two rows.
Bytes standard_record(std::int32_t version, const std::u16string& name) {
    Bytes b;
    b.i32(version).str(name).i32(0).i32(1).f64(3000).f64(900);
    b.i32(1).i32(20).i32(0).i32(8).i32(30).i32(16).i32(0).i32(5);  // rule .. interval
    b.i32(2021).i32(1).i32(20);                                     // date
    if (version >= 2) b.i32(11);                                    // OtherMinMinutes
    if (version >= 3) b.i32(1);                                     // TimeBasis
    if (version >= 4) b.i32(2).i32(40);                             // AccumRule, LongestMinMinutes
    if (version >= 5) b.i32(2).i32(3).f64(0).i32(3).f64(4.5).i32(1).i32(6);  // legend, one category
    if (version >= 6) b.i32(1).i32(90);                             // AccumAtLeast, minutes
    return b;
}

/// A whole settings file: header fields, the city list and the standards list.
Bytes settings_file(const std::vector<std::u16string>& cities, const std::vector<Bytes>& standards,
                    std::int32_t cur_std_index = 0) {
    Bytes b;
    b.str(u"上海").i32(8).i32(15).i32(16).i32(30).i32(5).i32(cur_std_index).i32(2024).i32(12).i32(21);
    // Classes and objects share one index sequence from 1.
    std::uint16_t next_index = 1;
    b.count(static_cast<std::uint16_t>(cities.size()));
    std::uint16_t city_class = 0;
    for (const auto& c : cities) {
        if (!city_class) {
            b.new_class("CCity");
            city_class = next_index++;
        } else {
            b.old_class(city_class);
        }
        ++next_index;
        b.str(c);
    }
    b.count(static_cast<std::uint16_t>(standards.size()));
    std::uint16_t std_class = 0;
    for (const auto& s : standards) {
        if (!std_class) {
            b.new_class("TSunStdSet");
            std_class = next_index++;
        } else {
            b.old_class(std_class);
        }
        ++next_index;
        b.append(s);
    }
    return b;
}

class SunSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("sunset_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "support");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("CADHOST_SUPPORT_DIR", (root_ / "support").c_str(), 1);
        reader_ = std::make_unique<ui::ScriptReader>(input_, /*terminal=*/false, "test", &output_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
        BuildSTermTables();
        // Each test starts from the settings of a fresh start.
        TSunSettings::CurCity = L"北京";
        TSunSettings::StartHour = 9;
        TSunSettings::StartMinute = 0;
        TSunSettings::EndHour = 15;
        TSunSettings::EndMinute = 0;
        TSunSettings::Interval = 10;
        TSunSettings::CurStdIndex = 0;
        TSunSettings::AnaDate = TSunDate();
    }
    void TearDown() override {
        scope_.reset();
        reader_.reset();
        fs::remove_all(root_);
    }

    fs::path user_file() const { return root_ / "config" / "cadhost" / "sunSet.dat"; }
    fs::path support_file() const { return root_ / "support" / "sunSet.dat"; }
    std::string output() const { return output_.str(); }
    size_t count_in_output(const std::string& what) const {
        size_t n = 0;
        for (size_t at = output_.str().find(what); at != std::string::npos; at = output_.str().find(what, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> std_names() const {
        std::vector<std::string> names;
        for (POSITION p = TSunSettings::StdList.GetHeadPosition(); p;) names.push_back(utf8(TSunSettings::StdList.GetNext(p)->Name));
        return names;
    }
    /// The defaults a failed load must leave.
    void expect_defaults() {
        ASSERT_EQ(TSunSettings::CityList.GetCount(), 1);
        EXPECT_EQ(utf8(TSunSettings::CityList.GetHead()->Name), utf8(TSunSettings::CurCity));
        EXPECT_EQ(std_names(), (std::vector<std::string>{"国家标准", "上海标准"}));
        EXPECT_EQ(TSunSettings::CurStdIndex, 0);
        const TSunStdSet* national = GetSunStd(0);
        EXPECT_EQ(national->EffectiveRule, 1);
        EXPECT_EQ(national->StatMethod, 0);
        EXPECT_EQ(GetSunStd(1)->StatMethod, 1);
    }

    fs::path root_;
    std::istringstream input_;
    std::ostringstream output_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

TEST_F(SunSettingsTest, FirstStartWithoutAFileShowsOneMessageAndBuildsTheDefaults) {
    LoadSunSettings();
    EXPECT_EQ(count_in_output("未找到最近日照分析设置文件,建立默认设置"), 1u) << output();
    expect_defaults();
    EXPECT_EQ(utf8(TSunSettings::CityList.GetHead()->Name), "北京");
}

TEST_F(SunSettingsTest, AFileAsTheOriginalWritesItLoadsEveryField) {
    write_bytes(support_file(),
                settings_file({u"上海", u"北京"}, {standard_record(6, u"南京"), standard_record(6, u"苏州")}, 1).bytes());
    LoadSunSettings();
    EXPECT_EQ(output(), "");
    EXPECT_EQ(utf8(TSunSettings::CurCity), "上海");
    EXPECT_EQ(TSunSettings::StartHour, 8);
    EXPECT_EQ(TSunSettings::StartMinute, 15);
    EXPECT_EQ(TSunSettings::EndHour, 16);
    EXPECT_EQ(TSunSettings::EndMinute, 30);
    EXPECT_EQ(TSunSettings::Interval, 5);
    EXPECT_EQ(TSunSettings::CurStdIndex, 1);
    EXPECT_EQ(TSunSettings::AnaDate.Year, 2024);
    EXPECT_EQ(TSunSettings::AnaDate.Month, 12);
    EXPECT_EQ(TSunSettings::AnaDate.Day, 21);
    ASSERT_EQ(TSunSettings::CityList.GetCount(), 2);
    EXPECT_EQ(utf8(TSunSettings::CityList.GetTail()->Name), "北京");
    EXPECT_EQ(std_names(), (std::vector<std::string>{"南京", "苏州"}));
    const TSunStdSet& s = *GetCurSunStd();
    EXPECT_EQ(s.WinMethod, 0);
    EXPECT_EQ(s.LimitWidth, 1);
    EXPECT_EQ(s.MaxWidth, 3000);
    EXPECT_EQ(s.MinWidth, 900);
    EXPECT_EQ(s.EffectiveRule, 1);
    EXPECT_EQ(s.MinWallAngle, 20);
    EXPECT_EQ(s.StatMethod, 0);
    EXPECT_EQ(s.StartHour, 8);
    EXPECT_EQ(s.StartMinute, 30);
    EXPECT_EQ(s.EndHour, 16);
    EXPECT_EQ(s.EndMinute, 0);
    EXPECT_EQ(s.Interval, 5);
    EXPECT_EQ(s.Date.Year, 2021);
    EXPECT_EQ(s.Date.Month, 1);
    EXPECT_EQ(s.Date.Day, 20);
    EXPECT_EQ(s.OtherMinMinutes, 11);
    EXPECT_EQ(s.TimeBasis, 1);
    EXPECT_EQ(s.AccumRule, 2);
    EXPECT_EQ(s.LongestMinMinutes, 40);
    ASSERT_EQ(s.ColorTable.GetLength(), 2);
    EXPECT_EQ(s.ColorTable.GetAt(0).Color, 3);
    EXPECT_EQ(s.ColorTable.GetAt(0).Hours, 0);
    EXPECT_EQ(s.ColorTable.GetAt(1).Color, 3);
    EXPECT_EQ(s.ColorTable.GetAt(1).Hours, 4.5);
    ASSERT_EQ(s.ColorTable.CategoryColors.GetLength(), 1);
    EXPECT_EQ(s.ColorTable.CategoryColors.GetAt(0), 6);
    EXPECT_EQ(s.AccumAtLeast, 1);
    EXPECT_EQ(s.AccumAtLeastMinutes, 90);
    EXPECT_EQ(&GetCurStdDate(), &GetCurSunStd()->Date);
}

TEST_F(SunSettingsTest, OlderRecordsKeepTheDefaultsOfTheFieldsTheyLack) {
    std::vector<Bytes> records;
    for (int v = 1; v <= 5; ++v) records.push_back(standard_record(v, u"v" + std::u16string(1, u'0' + v)));
    write_bytes(support_file(), settings_file({u"上海"}, records).bytes());
    LoadSunSettings();
    ASSERT_EQ(TSunSettings::StdList.GetCount(), 5);
    const TSunStdSet defaults;
    for (int v = 1; v <= 5; ++v) {
        SCOPED_TRACE(v);
        const TSunStdSet& s = *GetSunStd(v - 1);
        EXPECT_EQ(s.MinWallAngle, 20);  // present in every version
        EXPECT_EQ(s.OtherMinMinutes, v >= 2 ? 11 : defaults.OtherMinMinutes);
        EXPECT_EQ(s.TimeBasis, v >= 3 ? 1 : defaults.TimeBasis);
        EXPECT_EQ(s.AccumRule, v >= 4 ? 2 : defaults.AccumRule);
        EXPECT_EQ(s.LongestMinMinutes, v >= 4 ? 40 : defaults.LongestMinMinutes);
        EXPECT_EQ(s.ColorTable.GetLength(), v >= 5 ? 2 : 8);
        EXPECT_EQ(s.AccumAtLeast, 0);
        EXPECT_EQ(s.AccumAtLeastMinutes, 60);
    }
}

TEST_F(SunSettingsTest, SavedFileHasTheLayoutOfTheOriginal) {
    LoadSunSettings();
    TSunSettings::CurCity = L"上海";
    TSunSettings::StartHour = 8;
    TSunSettings::StartMinute = 15;
    TSunSettings::EndHour = 16;
    TSunSettings::EndMinute = 30;
    TSunSettings::Interval = 5;
    TSunSettings::AnaDate = TSunDate(2024, 12, 21);
    while (!TSunSettings::CityList.IsEmpty()) delete TSunSettings::CityList.RemoveHead();
    TSunSettings::CityList.AddTail(new CCity(L"上海"));
    TSunSettings::CityList.AddTail(new CCity(L"北京"));
    while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
    for (const wchar_t* name : {L"南京", L"苏州"}) {
        TSunStdSet s;
        s.Name = name;
        s.WinMethod = 0;
        s.LimitWidth = 1;
        s.MaxWidth = 3000;
        s.MinWidth = 900;
        s.EffectiveRule = 1;
        s.MinWallAngle = 20;
        s.StatMethod = 0;
        s.StartHour = 8;
        s.StartMinute = 30;
        s.EndHour = 16;
        s.EndMinute = 0;
        s.Interval = 5;
        s.Date = TSunDate(2021, 1, 20);
        s.OtherMinMinutes = 11;
        s.TimeBasis = 1;
        s.AccumRule = 2;
        s.LongestMinMinutes = 40;
        s.ColorTable.Clear();
        s.ColorTable.AddTail({0, 3});
        s.ColorTable.AddTail({4.5, 3});
        s.ColorTable.CategoryColors.Clear();
        s.ColorTable.CategoryColors.AddTail(6);
        s.AccumAtLeast = 1;
        s.AccumAtLeastMinutes = 90;
        AddSunStd(&s);
    }
    TSunSettings::CurStdIndex = 1;
    SaveSunSettings();
    const Bytes expected =
        settings_file({u"上海", u"北京"}, {standard_record(6, u"南京"), standard_record(6, u"苏州")}, 1);
    ASSERT_TRUE(fs::exists(user_file())) << output();
    const auto written = read_bytes(user_file());
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != expected.bytes()[i]) {
            ADD_FAILURE() << "first difference at offset " << i;
            break;
        }
    }
    // And it reads back to the same settings.
    LoadSunSettings();
    EXPECT_EQ(TSunSettings::CurStdIndex, 1);
    EXPECT_EQ(std_names(), (std::vector<std::string>{"南京", "苏州"}));
    SaveSunSettings();
    EXPECT_EQ(read_bytes(user_file()), written);
}

TEST_F(SunSettingsTest, EmptyListsAndBadIndexesFallBackToTheDefaults) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> standards;
    };
    const std::vector<Case> cases = {
        {"no standards, index 5", settings_file({u"上海"}, {}, 5), {"国家标准", "上海标准"}},
        {"three standards, index 3",
         settings_file({u"上海"}, {standard_record(6, u"a"), standard_record(6, u"b"), standard_record(6, u"c")}, 3),
         {"a", "b", "c"}},
        {"three standards, index -1",
         settings_file({u"上海"}, {standard_record(6, u"a"), standard_record(6, u"b"), standard_record(6, u"c")}, -1),
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(support_file(), c.file.bytes());
        LoadSunSettings();
        EXPECT_EQ(std_names(), c.standards);
        EXPECT_EQ(TSunSettings::CurStdIndex, 0);
    }
    // A file without cities gets the current city.
    write_bytes(support_file(), settings_file({}, {standard_record(6, u"a")}).bytes());
    LoadSunSettings();
    ASSERT_EQ(TSunSettings::CityList.GetCount(), 1);
    EXPECT_EQ(utf8(TSunSettings::CityList.GetHead()->Name), "上海");
    EXPECT_EQ(output(), "");
}

TEST_F(SunSettingsTest, DamagedFilesAreReportedKeptAsBadCopiesAndIgnored) {
    const Bytes good = settings_file({u"上海", u"北京"}, {standard_record(6, u"南京"), standard_record(6, u"苏州")});
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    // Every cut of the file: within the header, a class name, a string, a legend...
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        cases.push_back({"cut at " + std::to_string(cut), {good.bytes().begin(), good.bytes().begin() + cut}});
    }
    cases.push_back({"count of legend rows past the end",
                     settings_file({u"上海"}, {Bytes().i32(5).str(u"x").i32(0).i32(1).f64(1).f64(1)
                                                   .i32(1).i32(0).i32(0).i32(9).i32(0).i32(15).i32(0).i32(10)
                                                   .i32(2024).i32(1).i32(1).i32(0).i32(0).i32(0).i32(0)
                                                   .i32(0x7FFFFFFF)}).bytes()});
    {
        // The second city refers back to the first object instead of being a new one.
        Bytes b;
        b.str(u"上海").i32(9).i32(0).i32(15).i32(0).i32(10).i32(0).i32(2024).i32(12).i32(21);
        b.count(2).new_class("CCity").str(u"上海").u16(2);
        b.count(0);
        cases.push_back({"city list holding one object twice", b.bytes()});
    }
    {
        Bytes b;
        b.str(u"上海").i32(9).i32(0).i32(15).i32(0).i32(10).i32(0).i32(2024).i32(12).i32(21);
        b.count(1).new_class("CSTerm").str(u"冬至").str(u"12月22日").i32(0).i32(1).i32(53).i32(-23).i32(-27).i32(0);
        b.count(0);
        cases.push_back({"city list holding another class", b.bytes()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output_.str("");
        write_bytes(support_file(), c.bytes);
        fs::remove(support_file().string() + ".bad");
        LoadSunSettings();
        expect_defaults();
        EXPECT_NE(output().find("无法读取"), std::string::npos) << output();
        EXPECT_EQ(read_bytes(support_file().string() + ".bad"), c.bytes);
        EXPECT_EQ(read_bytes(support_file()), c.bytes);  // the damaged file itself is untouched
    }
}

TEST_F(SunSettingsTest, AStandardOfANewerVersionRefusesTheFileInsteadOfMisreadingTheRest) {
    // Version 7 adds a field after the version 6 ones; the city after it must not be read from
    // the middle of that record.
    Bytes newer = standard_record(6, u"新");
    newer.i32(123);
    std::vector<std::uint8_t> bytes = settings_file({u"上海"}, {standard_record(6, u"南京"), newer}).bytes();
    // Patch the version of the second record: it follows the class index tag of TSunStdSet.
    const Bytes head = settings_file({u"上海"}, {standard_record(6, u"南京")});
    const size_t at = head.size() + 2;  // after the old-class tag of the second standard
    ASSERT_EQ(bytes[at], 6);
    bytes[at] = 7;
    write_bytes(support_file(), bytes);
    LoadSunSettings();
    EXPECT_EQ(count_in_output("不能识别的日照分析标准!"), 1u) << output();
    EXPECT_NE(output().find("无法读取"), std::string::npos) << output();
    expect_defaults();
    EXPECT_EQ(read_bytes(support_file().string() + ".bad"), bytes);
}

TEST_F(SunSettingsTest, SavingGoesBesideTheFoundCopyOrIntoTheUserConfigFolder) {
    // Found in the user's config folder: replaced there.
    write_bytes(user_file(), settings_file({u"上海"}, {standard_record(6, u"a")}).bytes());
    LoadSunSettings();
    EXPECT_EQ(insolar::shell::sun_settings_save_path(), user_file());
    SaveSunSettings();
    EXPECT_EQ(read_bytes(user_file()), settings_file({u"上海"}, {standard_record(6, u"a")}).bytes());
    EXPECT_FALSE(fs::exists(support_file()));

    // Only the installed copy exists: written over while it may be, left alone once read-only.
    fs::remove(user_file());
    const auto installed = settings_file({u"上海"}, {standard_record(6, u"b")}).bytes();
    write_bytes(support_file(), installed);
    EXPECT_EQ(insolar::shell::sun_settings_save_path(), support_file());
    const fs::perms write_bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(support_file(), write_bits, fs::perm_options::remove);
    LoadSunSettings();
    TSunSettings::Interval = 3;
    SaveSunSettings();
    EXPECT_EQ(read_bytes(support_file()), installed);
    ASSERT_TRUE(fs::exists(user_file()));
    // The user's copy is found first from now on.
    TSunSettings::Interval = 10;
    LoadSunSettings();
    EXPECT_EQ(TSunSettings::Interval, 3);

    // A read-only copy in the user's folder is not replaced either.
    fs::permissions(user_file(), write_bits, fs::perm_options::remove);
    const auto users = read_bytes(user_file());
    TSunSettings::Interval = 4;
    output_.str("");
    SaveSunSettings();
    EXPECT_EQ(count_in_output("未能保存当前日照分析设置环境!"), 1u) << output();
    EXPECT_EQ(read_bytes(user_file()), users);
    EXPECT_EQ(output().find("未找到"), std::string::npos);
}

TEST_F(SunSettingsTest, AFailedSaveReportsAndLeavesNoFile) {
    LoadSunSettings();
    // The config folder cannot be made: a plain file stands where it belongs.
    write_bytes(root_ / "config", {});
    output_.str("");
    SaveSunSettings();
    EXPECT_EQ(count_in_output("未能保存当前日照分析设置环境!"), 1u) << output();
    EXPECT_FALSE(fs::exists(support_file()));
}

TEST_F(SunSettingsTest, StandardsListOperations) {
    LoadSunSettings();
    EXPECT_EQ(FindSunStd(L"上海标准"), 1);
    EXPECT_EQ(FindSunStd(L"上海"), -1);
    GetSunStd(1)->ColorTable.Clear();
    GetSunStd(1)->ColorTable.AddTail({2, 9});
    TSunStdSet* copy = AddSunStd(GetSunStd(1));
    EXPECT_EQ(copy, GetSunStd(2));
    ASSERT_EQ(copy->ColorTable.GetLength(), 1);
    EXPECT_EQ(copy->ColorTable.GetAt(0).Color, 9);
    RemoveSunStd(7);
    RemoveSunStd(-1);
    EXPECT_EQ(TSunSettings::StdList.GetCount(), 3);
    RemoveSunStd(0);
    EXPECT_EQ(std_names(), (std::vector<std::string>{"上海标准", "上海标准"}));
    try {
        GetSunStd(2);
        ADD_FAILURE() << "no exception";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    TSunSettings::CurStdIndex = 1;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(0, RECT{0, 0, 10, 10}, nullptr, 1));
    combo.AddString(L"old");
    FillSunStdCombo(&combo);
    EXPECT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetCurSel(), 1);
}

TEST_F(SunSettingsTest, SettingTextNamesTheTermOnlyOnATermDate) {
    LoadSunSettings();
    TSunSettings::CurStdIndex = 1;
    TSunSettings::AnaDate = TSunDate(2024, 3, 1);
    EXPECT_EQ(utf8(GetSunSettingText()), "分析标准:上海标准;地区:北京;时间:2024年 3月 1日09:00～15:00,计算精度:10分钟");
    TSunSettings::CurStdIndex = 0;
    TSunSettings::AnaDate = TSunDate(2024, 12, 21);
    TSunSettings::StartHour = 8;
    TSunSettings::StartMinute = 5;
    TSunSettings::Interval = 1;
    EXPECT_EQ(utf8(GetSunSettingText()),
              "分析标准:国家标准;地区:北京;时间:2024年12月21日(冬至)08:05～15:00,计算精度:1分钟");
}

TEST(ZoneRecordTest, DegreeTextsCarryRoundedMinutes) {
    struct Case { const wchar_t* value; int deg, min; const char* text; };
    const Case cases[] = {
        {L"0.0", 0, 0, "  0度 0分"},
        {L"39.95", 39, 57, " 39度57分"},
        {L"39.9999", 40, 0, " 40度 0分"},
        {L"39.99", 39, 59, " 39度59分"},
        {L"116.31666666666666", 116, 19, "116度19分"},
        {L"-39.9999", -40, 0, "-40度 0分"},
        {L"-0.5", 0, -30, "  0度-30分"},
        {L"not a number", 0, 0, "  0度 0分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.value));
        CZoneRecord r;
        r.Longitude = c.value;
        r.Latitude = c.value;
        std::int32_t deg = 0, min = 0;
        r.GetLongitudeDM(deg, min);
        EXPECT_EQ(deg, c.deg);
        EXPECT_EQ(min, c.min);
        r.GetLatitudeDM(deg, min);
        EXPECT_EQ(deg, c.deg);
        CString lon, lat;
        r.FormatLongitude(lon);
        r.FormatLatitude(lat);
        EXPECT_EQ(utf8(lon), c.text);
        EXPECT_EQ(utf8(lat), c.text);
    }
    const CZoneRecord fresh;
    EXPECT_EQ(utf8(fresh.City), "未定义");
    EXPECT_EQ(utf8(fresh.Latitude), "0.0");
    CZoneRecord copy;
    copy = fresh;
    EXPECT_EQ(utf8(copy.Province), "未定义");
}

}  // namespace

// A damaged file of which no copy could be kept is the only record of the user's settings: the
// save at unload must not replace it with the defaults the load fell back to.
TEST_F(SunSettingsTest, AnUnreadFileWithoutACopyIsNeverOverwritten) {
    const std::vector<std::uint8_t> damaged = {0x05, 0x00, 0x00, 'g', 'a', 'r', 'b'};
    write_bytes(user_file(), damaged);
    // Folders where the ".bad" copies would go: no copy can be made.
    fs::create_directories(user_file().string() + ".bad");
    LoadSunSettings();
    expect_defaults();
    EXPECT_NE(output().find("未能保存原文件的副本"), std::string::npos) << output();
    output_.str("");
    SaveSunSettings();
    EXPECT_EQ(read_bytes(user_file()), damaged);
    EXPECT_EQ(count_in_output("未能保存当前日照分析设置环境!"), 1u) << output();

    // Once the file reads again, saving replaces it as usual.
    fs::remove(user_file());
    LoadSunSettings();
    SaveSunSettings();
    EXPECT_GT(read_bytes(user_file()).size(), damaged.size());
}

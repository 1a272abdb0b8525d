// The place picker over zone.dbf, driven by script: list order, deleted records, the city lookup,
// confirming and cancelling; and the bundled zone.dbf.
#include "insolar/shell/ui/place_dlg.h"

#include "place_test_util.h"

using namespace place_test;

namespace {

// 朝阳 is both a city of 辽宁省 and a district of 北京市; the first in the file wins a lookup.
const std::initializer_list<Place> kPlaces = {
    {L"北京", L"北京市", L"116.4074000000", L" 39.9042000000", L"首都"},
    {L"朝阳", L"辽宁省", L"120.4500000000", L" 41.5700000000"},
    {L"旧城", L"河北省", L"115.0000000000", L" 38.0000000000", L"", /*deleted=*/true},
    {L"天津", L"天津市", L"117.2010000000", L" 39.0842000000"},
    {L"石家庄", L"河北省", L"114.5149000000", L" 38.0428000000", L"省会"},
    {L"保定", L"河北省", L"115.4648000000", L" 38.8739000000"},
    {L"朝阳", L"北京市", L"116.4430000000", L" 39.9214000000", L"区"},
};

// Before each test, writes a zone.dbf built from kPlaces, including the deleted 旧城, into the
// support folder of dir_.
class PlaceDlgTest : public ::testing::Test {
protected:
    void SetUp() override { dir_.write_zone(kPlaces); }
    SupportDir dir_;
};

TEST_F(PlaceDlgTest, ScriptPicksProvinceThenCityInFileOrder) {
    struct Case {
        const char* name;
        const wchar_t* preselect;  // FindCity before the dialog opens
        const char* script;
        INT_PTR code;
        const wchar_t* city;  // current record afterwards
        const wchar_t* province;
    };
    // "#3" is a zero-based index: the provinces are 北京市 0, 辽宁省 1, 天津市 2, 河北省 3. A double click on
    // item 1 of 河北省's live cities (石家庄 0, 保定 1) confirms without an empty line. With 北京
    // preselected, the city list is 北京市's, so 朝阳 resolves to the district; choosing 辽宁省 selects
    // its first city, 朝阳, which Cancel keeps.
    const Case cases[] = {
        {"OK keeps the preselected place", L"保定", "\n", IDOK, L"保定", L"河北省"},
        // Provinces in the order of their first live record: 北京市, 辽宁省, 天津市, 河北省 (the deleted
        // 旧城 does not bring 河北省 forward).
        {"a province by index selects its first city", L"北京", "@1122=#3\n\n", IDOK, L"石家庄", L"河北省"},
        {"province then city by name", L"北京", "@省份=河北省\n@地区和城市=保定\n\n", IDOK, L"保定", L"河北省"},
        {"a double click on a city confirms", L"石家庄", "@1123:dblclick=1\n", IDOK, L"保定", L"河北省"},
        {"the same city name in two provinces", L"北京", "@1123=朝阳\n\n", IDOK, L"朝阳", L"北京市"},
        {"Cancel keeps the last clicked place", L"北京", "@1122=辽宁省\n@CANCEL\n", IDCANCEL, L"朝阳", L"辽宁省"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlaceDlg picker;
        CZoneRecord found;
        ASSERT_TRUE(picker.FindCity(c.preselect, found));
        Outcome r = run_dialog(picker, c.script);
        EXPECT_FALSE(r.stopped) << r.out;
        EXPECT_EQ(r.code, c.code) << r.out;
        CZoneRecord record;
        picker.GetCurRecord(record);
        EXPECT_EQ(record.City, CString(c.city));
        EXPECT_EQ(record.Province, CString(c.province));
    }
}

TEST_F(PlaceDlgTest, TheNextOpeningAfterCancelShowsTheLastClickedPlace) {
    CPlaceDlg picker;
    Outcome r = run_dialog(picker, "@省份=河北省\n@地区和城市=保定\n@CANCEL\n");
    ASSERT_EQ(r.code, IDCANCEL) << r.out;
    r = run_dialog(picker, "\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    // 115.4648 degrees gives 0.4648 * 60 = 27.888 minutes, shown as 115度28分, so the minutes are
    // rounded and not cut.
    EXPECT_NE(r.out.find("115度28分"), std::string::npos) << "保定 is shown again\n" << r.out;
    CZoneRecord record;
    picker.GetCurRecord(record);
    EXPECT_EQ(record.City, CString(L"保定"));
}

TEST_F(PlaceDlgTest, DeletedRecordsAppearNowhere) {
    CPlaceDlg picker;
    // Seven records minus the deleted 旧城.
    EXPECT_EQ(picker.zone_count(), 6);
    CZoneRecord record;
    EXPECT_FALSE(picker.FindCity(L"旧城", record));
    Outcome r = run_dialog(picker, "@省份=河北省\n@地区和城市=旧城\n");
    // The script stops because the city list of 河北省 has no 旧城 item to choose.
    EXPECT_TRUE(r.stopped) << "旧城 is no item of the city list\n" << r.out;
}

TEST_F(PlaceDlgTest, FindCityTakesTheFirstExactMatchAndShowsItsDegrees) {
    CPlaceDlg picker;
    CZoneRecord record;
    ASSERT_TRUE(picker.FindCity(L"朝阳", record));
    EXPECT_EQ(record.Province, CString(L"辽宁省"));
    // Index 1 among the live records: 北京 0, 朝阳 1. The later 朝阳 of 北京市 is never reached.
    EXPECT_EQ(picker.current_index(), 1);

    CZoneRecord untouched;
    untouched.City = L"原样";
    EXPECT_FALSE(picker.FindCity(L"北", untouched)) << "a prefix is no match";
    // The city name differs in its last character, so it is no exact match either.
    EXPECT_FALSE(picker.FindCity(L"石家莊", untouched));
    EXPECT_EQ(untouched.City, CString(L"原样"));
    // Failed lookups leave the caller's record and the current index as they were.
    EXPECT_EQ(picker.current_index(), 1);

    ASSERT_TRUE(picker.FindCity(L"北京", record));
    Outcome r = run_dialog(picker, "\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    // The driver lists the controls with their values when the dialog opens.
    EXPECT_NE(r.out.find("116度24分"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 39度54分"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("首都"), std::string::npos) << r.out;
}

TEST(PlaceDlgNoDatabase, MissingOrBrokenTableShowsOneDefaultPlace) {
    SupportDir dir;
    // An empty content writes no file, so the first pass has no zone.dbf; the second writes bytes
    // that are not a table.
    for (const char* content : {"", "not a table at all"}) {
        SCOPED_TRACE(*content ? "broken zone.dbf" : "no zone.dbf");
        if (*content) std::ofstream(dir.zone(), std::ios::binary) << content;
        CPlaceDlg picker;
        EXPECT_EQ(picker.zone_count(), 0);
        CZoneRecord record;
        EXPECT_FALSE(picker.FindCity(L"北京", record));
        Outcome r = run_dialog(picker, "\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        picker.GetCurRecord(record);
        EXPECT_EQ(record.City, CString(L"未定义"));
        // The fallback place has the city 未定义 and the longitude 0.0, and the dialog still opens
        // and confirms.
        EXPECT_EQ(record.Longitude, CString(L"0.0"));
    }
}

TEST(BundledZoneTable, HoldsTheProvincialCapitalsWithTheirCoordinates) {
    SupportDir dir;
    ::setenv("CADHOST_SUPPORT_DIR", (fs::path(SUITE_SOURCE_DIR) / "support").c_str(), 1);
    CPlaceDlg picker;
    EXPECT_GE(picker.zone_count(), 60);
    struct Capital {
        const wchar_t* city;
        const wchar_t* province;
        const wchar_t* longitude;
    };
    // Longitudes below 100 keep a leading space in the text, as with 87.6168 and 91.1409.
    const Capital capitals[] = {{L"北京", L"北京市", L"116.4074000000"}, {L"乌鲁木齐", L"新疆维吾尔自治区", L" 87.6168000000"},
                                {L"广州", L"广东省", L"113.2644000000"},  {L"哈尔滨", L"黑龙江省", L"126.5350000000"},
                                {L"拉萨", L"西藏自治区", L" 91.1409000000"}, {L"海口", L"海南省", L"110.1999000000"}};
    for (const Capital& c : capitals) {
        SCOPED_TRACE(utf8(c.city));
        CZoneRecord record;
        ASSERT_TRUE(picker.FindCity(c.city, record));
        EXPECT_EQ(record.Province, CString(c.province));
        EXPECT_EQ(record.Longitude, CString(c.longitude));
    }
    // The table reads in dbfread with its GBK text.
    const std::string rows = dbfread_rows(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf");
    EXPECT_NE(rows.find("北京|北京市|116.4074000000| 39.9042000000|首都"), std::string::npos) << rows;
}

}  // namespace

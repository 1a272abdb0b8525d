// The place database editor driven by script: editing, adding and deleting rows, importing a place
// text file, and what OK writes into zone.dbf as dbfread reads it; the degree conversions.
#include "insolar/shell/ui/zone_db_dlg.h"

#include "insolar/shell/ui/place_dlg.h"
#include "place_test_util.h"
#include "platform/not_regular_files.h"
#include "platform/other_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

using namespace place_test;

namespace {

const std::initializer_list<Place> kPlaces = {
    {L"北京", L"北京市", L"116.4074000000", L" 39.9042000000", L"首都"},
    {L"旧城", L"河北省", L"115.0000000000", L" 38.0000000000", L"", /*deleted=*/true},
    {L"石家庄", L"河北省", L"114.5149000000", L" 38.0428000000", L"省会"},
    {L"保定", L"河北省", L"115.4648000000", L" 38.8739000000"},
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZoneDegrees, ConversionsBetweenDecimalDegreesMinutesAndSeconds) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case dms[] = {
        {L"116:28:45", L"116度29分"},  // more than 30 seconds add a minute
        {L"116:28:30", L"116度28分"},  // exactly 30 do not
        {L"39:59:40", L" 40度 0分"},   // the minute carries into the degrees
        {L"8:05:00", L"  8度 5分"},
    };
    for (const Case& c : dms) {
        SCOPED_TRACE(utf8(c.in));
        EXPECT_EQ(CZoneDBDlg::DmsToDegreeText(c.in), CString(c.out));
    }
    const Case decimal[] = {{L"39.9", L" 39度54分"}, {L"116.4666666667", L"116度28分"}, {L"0.0", L"  0度 0分"}, {L"", L"  0度 0分"}};
    for (const Case& c : decimal) {
        SCOPED_TRACE(utf8(c.in));
        EXPECT_EQ(CZoneDBDlg::DecimalToDegreeText(c.in), CString(c.out));
    }
    struct Back {
        const wchar_t* cell;
        bool valid;
        const wchar_t* decimal;
    };
    const Back back[] = {
        {L"   度  分", true, L"  0.0000000000"},  // an untouched new cell is 0 degrees
        {L"116度29分", true, L"116.4833333333"},
        {L"180度60分", true, L"181.0000000000"},  // both limits are allowed
        {L"190度 0分", false, L"keep"},
        {L" 40度61分", false, L"keep"},
        {L"-12度30分", false, L"keep"},
        // Typed as the grid shows it, or as decimal degrees.
        {L"31度23分", true, L" 31.3833333333"},
        {L" 31 度 23 分 ", true, L" 31.3833333333"},
        {L"31°23'", true, L" 31.3833333333"},
        {L"39度", true, L" 39.0000000000"},
        {L"120.97", true, L"120.9700000000"},
        {L"39", true, L" 39.0000000000"},
        {L"180.5", false, L"keep"},
        {L"东经120", false, L"keep"},
        {L"120.97.1", false, L"keep"},
        {L"31度23分45秒", false, L"keep"},
        {L"", false, L"keep"},
    };
    for (const Back& c : back) {
        SCOPED_TRACE(utf8(c.cell));
        CString text = L"keep";
        EXPECT_EQ(CZoneDBDlg::DegreeTextToDecimal(c.cell, text), c.valid);
        EXPECT_EQ(text, CString(c.decimal));
    }
}

// Cells are read in one pass whatever their length: 300,000 blanks around a value, or a run of
// digits far past any int, neither exhaust the stack nor overflow.
TEST(ZoneDegrees, LongCellsAreReadOrRefusedWithoutExhaustingTheStack) {
    const std::wstring blanks(300000, L' ');
    const std::wstring digits(100000, L'9');
    struct Long {
        std::wstring cell;
        bool valid;
        const wchar_t* decimal;
    };
    const Long cases[] = {
        {blanks + L"31度23分", true, L" 31.3833333333"},
        {L"31度" + blanks + L"23分" + blanks, true, L" 31.3833333333"},
        {blanks + L"120.97" + blanks + L"°", true, L"120.9700000000"},
        {L"1." + std::wstring(200000, L'5'), true, L"  1.5555555556"},
        {blanks + L"31度23分x", false, L"keep"},
        {digits + L"度", false, L"keep"},
        {digits, false, L"keep"},
        {L"." + blanks, false, L"keep"},
        {std::wstring(300000, L'度'), false, L"keep"},
    };
    for (const Long& c : cases) {
        SCOPED_TRACE(c.cell.size());
        CString text = L"keep";
        EXPECT_EQ(CZoneDBDlg::DegreeTextToDecimal(c.cell.c_str(), text), c.valid);
        EXPECT_EQ(text, CString(c.decimal));
    }
}

class ZoneDBDlgTest : public ::testing::Test {
protected:
    void SetUp() override { dir_.write_zone(kPlaces); }
    std::string rows() const { return dbfread_rows(dir_.zone()); }
    SupportDir dir_;
};

TEST_F(ZoneDBDlgTest, OkWritesEditedCellsAndKeepsTheDigitsOfUntouchedOnes) {
    CZoneDBDlg editor;
    Outcome r = run_dialog(editor,
                           "@1304:cell=1,2,11500\n"     // 石家庄's longitude
                           "@1304:cell=0,4,首都 北京\n"  // a remark
                           "@1304:cell=3,0,山西省\n"     // a new row
                           "@1304:cell=3,1,太原\n"
                           "@1304:cell=3,2,11233\n"
                           "@1304:cell=3,3,03752\n"
                           "@1304:cell=4,1,无名\n"      // a new row whose degrees stay empty
                           "@OK\n");
    ASSERT_FALSE(r.stopped) << r.out;
    ASSERT_EQ(r.code, IDOK) << r.out;
    // The deleted record is overwritten in place order: live records are reused, then appended.
    EXPECT_EQ(rows(),
              "北京|北京市|116.4074000000| 39.9042000000|首都 北京\n"
              "石家庄|河北省|115.0000000000| 38.0428000000|省会\n"
              "保定|河北省|115.4648000000| 38.8739000000|\n"
              "太原|山西省|112.5500000000| 37.8666666667|\n"
              "无名||  0.0000000000|  0.0000000000|\n"
              "deleted 1\n");
    EXPECT_TRUE(fs::is_empty(dir_.zone().parent_path()) == false);
    for (const auto& entry : fs::directory_iterator(dir_.zone().parent_path()))
        EXPECT_EQ(entry.path().filename(), "zone.dbf") << "no temporary file is left behind";
}

TEST_F(ZoneDBDlgTest, DeletingARowShiftsTheRecordsAndAnInvalidCellIsRefused) {
    CZoneDBDlg editor;
    Outcome r = run_dialog(editor,
                           "@1304=#1\n@1304:key=Delete\n"  // 石家庄 goes
                           "@1304:cell=1,2,19000\n"        // 190 degrees: not a longitude
                           "\n@OK\n"                       // refused: the dialog stays open
                           "@1304:cell=1,2,11500\n"
                           "\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_NE(r.out.find("第2行经度\"190度00分\"无法识别"), std::string::npos) << r.out;
    EXPECT_EQ(rows(),
              "北京|北京市|116.4074000000| 39.9042000000|首都\n"
              "保定|河北省|115.0000000000| 38.8739000000|\n"
              "deleted 2\n");
}

// Coordinates typed into the grid in the forms a user reads them: each is stored as its degrees,
// or refused with the dialog left open; nothing is stored as 0 for text that could not be read.
TEST_F(ZoneDBDlgTest, CoordinatesAreTypedInTheFormsTheGridShowsOrRefused) {
    struct Case {
        const char* typed;
        const char* stored;  // the longitude dbfread reads for 北京; nullptr: refused
    } cases[] = {
        {"31度23分", " 31.3833333333"},
        {"120.97", "120.9700000000"},
        {"12058", "120.9666666667"},  // digits fill the mask "___度__分"
        {"120度5分", "120.0833333333"},
        {"东经120", nullptr},
        {"120,97", nullptr},
        {"181", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dir_.write_zone(kPlaces);
        const std::string before = read_all(dir_.zone());
        CZoneDBDlg editor;
        Outcome r = run_dialog(editor, std::string("@1304:cell=0,2,") + c.typed + "\n@OK\n@OK\n@CANCEL\n");
        if (!c.stored) {
            EXPECT_EQ(r.code, IDCANCEL) << r.out;
            EXPECT_NE(r.out.find("第1行经度"), std::string::npos) << r.out;
            EXPECT_EQ(read_all(dir_.zone()), before);
            continue;
        }
        EXPECT_EQ(r.code, IDOK) << r.out;
        EXPECT_EQ(rows().substr(0, rows().find('\n')), std::string("北京|北京市|") + c.stored + "| 39.9042000000|首都");
    }
}

TEST_F(ZoneDBDlgTest, CancelLeavesTheFileAlone) {
    const std::string before = read_all(dir_.zone());
    CZoneDBDlg editor;
    Outcome r = run_dialog(editor, "@1304:cell=0,2,10000\n@1304=#2\n@1304:key=Delete\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_EQ(read_all(dir_.zone()), before);
}

TEST_F(ZoneDBDlgTest, ImportMergesPlacesAndAsksOnceBeforeReplacing) {
    // Province lines, places of their own province ("*") and places of the current province ("**").
    std::ofstream(dir_.file("places.txt"), std::ios::binary) << "  河北省\r\n"
                                                                 "  **保定,38:50:26,115:20:31\r\n"
                                                                 "  **唐山,39:37:51,118:10:49\r\n"
                                                                 "  **石家庄,38:00:00,114:00:00\r\n"
                                                                 "  *天津,39:05:03,117:12:04\r\n"
                                                                 "  **武清,39:23:00,117:03:00\r\n";
    struct Case {
        const char* answer;
        const char* baoding;
        const char* shijiazhuang;
    };
    const Case cases[] = {
        {"@OK", "保定|河北省|115.3500000000| 38.8333333333|", "石家庄|河北省|114.0000000000| 38.0000000000|省会"},
        {"@CANCEL", "保定|河北省|115.4648000000| 38.8739000000|", "石家庄|河北省|114.5149000000| 38.0428000000|省会"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SetUp();
        CZoneDBDlg editor;
        const std::string script = "@导入数据\n" + dir_.file("places.txt").string() + "\n" + c.answer + "\n\n";
        Outcome r = run_dialog(editor, script);
        ASSERT_FALSE(r.stopped) << r.out;
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_NE(r.out.find("是否替换已有项？"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("导入成功!"), std::string::npos) << r.out;
        EXPECT_EQ(rows(), "北京|北京市|116.4074000000| 39.9042000000|首都\n" + std::string(c.shijiazhuang) + "\n" +
                              c.baoding + "\n"
                              "唐山|河北省|118.1833333333| 39.6333333333|\n"
                              "天津|天津|117.2000000000| 39.0833333333|\n"
                              "武清|天津|117.0500000000| 39.3833333333|\n"
                              "deleted 1\n");
    }
}

TEST_F(ZoneDBDlgTest, ImportOfAMissingFileOrNoChoiceChangesNothing) {
    CZoneDBDlg editor;
    Outcome r = run_dialog(editor, "@导入数据\n@CANCEL\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_EQ(r.out.find("导入成功!"), std::string::npos) << r.out;
    CZoneDBDlg again;
    EXPECT_FALSE(again.ImportFile(dir_.file("missing.txt").c_str()));
}

TEST_F(ZoneDBDlgTest, AMissingOrWriteProtectedFileIsReportedAndNotWritten) {
    {
        fs::rename(dir_.zone(), dir_.file("kept.dbf"));
        CZoneDBDlg editor;
        Outcome r = run_dialog(editor, "\n");
        EXPECT_EQ(r.code, IDOK) << r.out;
        EXPECT_NE(r.out.find("找不到zone.dbf文件"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir_.zone())) << "the editor creates no table";
        fs::rename(dir_.file("kept.dbf"), dir_.zone());
    }
    // A table the user may read but not write. The editor runs in a child as that user (an
    // unprivileged one when the suite runs as root, who may write any file), which reaches the
    // file through folders every user may enter.
    const fs::perms shared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir_.zone().parent_path().parent_path(), shared);
    fs::permissions(dir_.zone().parent_path(), shared);
    fs::permissions(dir_.zone(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = read_all(dir_.zone());
    const int status = platform::testing::run_as_ordinary_user([this] {
        if (::access(dir_.zone().c_str(), R_OK) != 0) return 3;
        if (::access(dir_.zone().c_str(), W_OK) == 0) return 4;
        // OK cannot write the rows the editor shows: it says so and stays open; Cancel ends it.
        CZoneDBDlg editor;
        Outcome r = run_dialog(editor, "\n@CANCEL\n");
        const bool told = r.code == IDCANCEL && !r.stopped && r.out.find("打不开zone.dbf数据文件") != std::string::npos;
        if (!told) std::fprintf(stderr, "%s\n", r.out.c_str());
        return told ? 0 : 1;
    });
    ASSERT_NE(status, platform::testing::kNoOrdinaryUser) << "no unprivileged user to run the editor as";
    EXPECT_NE(status, 3) << "the user cannot read " << dir_.zone();
    EXPECT_NE(status, 4) << "the user may write " << dir_.zone();
    EXPECT_EQ(status, 0) << "the write-protected table was not reported (the editor's output is above)";
    EXPECT_EQ(read_all(dir_.zone()), before);
}

TEST_F(ZoneDBDlgTest, RowsTypedIntoAnEditorWithoutATableAreNotDroppedSilently) {
    fs::remove(dir_.zone());
    CZoneDBDlg editor;
    Outcome r = run_dialog(editor, "@1304:cell=0,1,太原\n@OK\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << "OK could not write and left the dialog open\n" << r.out;
    EXPECT_NE(r.out.find("打不开zone.dbf数据文件"), std::string::npos) << r.out;
}

// zone.dbf as a link to a table elsewhere (by an absolute or a relative name): OK replaces the
// file the link names, whose mode stays, and the link stays a link to it.
TEST_F(ZoneDBDlgTest, ALinkedTableIsEditedThroughTheLinkKeepingItsMode) {
    const fs::path elsewhere = dir_.file("elsewhere") / "zone.dbf";
    for (const fs::path& link_to : {elsewhere, fs::path("../elsewhere/zone.dbf")}) {
        SCOPED_TRACE(link_to.string());
        dir_.write_zone(kPlaces);
        fs::create_directories(elsewhere.parent_path());
        fs::rename(dir_.zone(), elsewhere);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
        fs::create_symlink(link_to, dir_.zone());
        CZoneDBDlg editor;
        Outcome r = run_dialog(editor, "@1304:cell=0,4,EDITED\n@OK\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
        struct stat link {}, named {};
        ASSERT_EQ(::lstat(dir_.zone().c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
        EXPECT_EQ(fs::read_symlink(dir_.zone()), link_to);
        ASSERT_EQ(::lstat(elsewhere.c_str(), &named), 0);
        EXPECT_TRUE(S_ISREG(named.st_mode));
        EXPECT_EQ(named.st_mode & 07777, 0600u);
        EXPECT_EQ(dbfread_rows(elsewhere),
                  "北京|北京市|116.4074000000| 39.9042000000|EDITED\n"
                  "石家庄|河北省|114.5149000000| 38.0428000000|省会\n"
                  "保定|河北省|115.4648000000| 38.8739000000|\n"
                  "deleted 1\n");
        for (const auto& entry : fs::directory_iterator(elsewhere.parent_path()))
            EXPECT_EQ(entry.path().filename(), "zone.dbf") << "no temporary file is left behind";
        fs::remove(dir_.zone());
    }
}

// A zone.dbf that is no regular file is passed over by the search, and the editor names it: the
// places then come from the next zone.dbf on the search path (here the installed one), or there is
// none and the editor says so in the same message.
TEST_F(ZoneDBDlgTest, AZoneTableThatIsNoRegularFileIsNamed) {
    const fs::path installed = dir_.file("installed");
    fs::create_directories(installed);
    fs::rename(dir_.zone(), installed / "zone.dbf");
    const std::string installed_bytes = read_all(installed / "zone.dbf");
    const std::string named = "地区数据文件 " + dir_.zone().string() + " 不是普通文件, 已跳过";
    for (const auto& k : platform::testing::not_regular_files()) {
        SCOPED_TRACE(k.kind);
        ASSERT_TRUE(k.make(dir_.zone()));
        for (const bool with_installed : {true, false}) {
            SCOPED_TRACE(with_installed ? "installed table found" : "no other table");
            ::setenv("CADHOST_SUPPORT_DIR", (with_installed ? installed : dir_.file("no-support")).c_str(), 1);
            CZoneDBDlg editor;
            Outcome r = run_dialog(editor, "@OK\n@CANCEL\n");
            EXPECT_EQ(r.code, IDCANCEL) << r.out;
            EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("找不到zone.dbf文件") != std::string::npos, !with_installed) << r.out;
            EXPECT_EQ(r.out.find("石家庄") != std::string::npos, with_installed) << r.out;
        }
        std::error_code ec;
        EXPECT_FALSE(fs::is_regular_file(dir_.zone(), ec)) << "left as it was";
        fs::remove(dir_.zone());
        EXPECT_EQ(read_all(installed / "zone.dbf"), installed_bytes);
    }
}

// Coordinates stored as "nan" or an infinity have no degrees to show: their cells stay empty and
// the editor names them; OK keeps their text unless the user typed a value.
TEST_F(ZoneDBDlgTest, CoordinatesThatAreNotFiniteAreRefusedWhenTheTableIsRead) {
    dir_.write_zone({
        {L"北京", L"北京市", L"nan", L"inf"},
        {L"保定", L"河北省", L"-inf", L" 38.8739000000"},
    });
    CZoneDBDlg editor;
    Outcome r = run_dialog(editor, "@OK\n@1304:cell=1,2,11528\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_NE(r.out.find("#0: 北京市 | 北京 |    度  分 |    度  分 | "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1: 河北省 | 保定 |    度  分 |  38度52分 | "), std::string::npos) << r.out;
    for (const char* line : {"第1行经度\"nan\"不是有效的度数, 未读入", "第1行纬度\"inf\"不是有效的度数, 未读入",
                             "第2行经度\"-inf\"不是有效的度数, 未读入"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("2147483646"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("-1度"), std::string::npos) << r.out;
    EXPECT_EQ(rows(),
              "北京|北京市|nan|inf|\n"
              "保定|河北省|115.4666666667| 38.8739000000|\n"
              "deleted 0\n");
}

TEST_F(ZoneDBDlgTest, ThePickerReloadsAfterTheEditor) {
    CPlaceDlg picker;
    CZoneRecord record;
    ASSERT_TRUE(picker.FindCity(L"保定", record));
    ASSERT_EQ(picker.current_index(), 2);
    // The editor removes 保定, the current place: the picker falls back to the first place.
    Outcome r = run_dialog(picker, "@编辑数据文件\n@1304=#2\n@1304:key=Delete\n@OK\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(picker.zone_count(), 2);
    picker.GetCurRecord(record);
    EXPECT_EQ(record.City, CString(L"北京"));
}

}  // namespace

// Our tables read in dbfread and GDAL, and GDAL's tables read in ours: zone.dbf-shaped tables with
// Chinese text, every field kind, and memos of each kind dbfread knows.
#include "dbf/dbf_exception.h"
#include "dbf/recordset.h"

#include "dbf_test_util.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

using namespace dbf_test;
using namespace dbf;

namespace {

// One row of the zone table; the coordinates are kept as text in C fields, formatted by degrees
// below.
struct Place {
    const wchar_t* city;
    const wchar_t* province;
    double longitude, latitude;
    const wchar_t* remark;
};

// The empty remark in the second row checks that a blank C field reads back as an empty string in
// every reader.
const Place kPlaces[] = {
    {L"北京", L"北京市", 116.46666666666667, 39.9, L"首都"},
    {L"乌鲁木齐", L"新疆维吾尔自治区", 87.6, 43.8, L""},
    {L"三亚", L"海南省", 109.5, 18.233333333333334, L"最南的城市之一"},
};

// %14.10f gives exactly the 14 characters of the coordinate fields: 116.46666666666667 becomes
// "116.4666666667" and 39.9 becomes " 39.9000000000", whose leading space both peers report
// unchanged.
std::wstring degrees(double d) { return platform::win::widen(platform::strf("%14.10f", d)); }

std::vector<DBFFieldInfo> zone_fields() {
    // Field names are stored as converted by wide_to_oem, while the calls below look them up by
    // their wide form.
    return {{wide_to_oem(L"城市"), 'C', 20, 0},
            {wide_to_oem(L"省份"), 'C', 20, 0},
            {wide_to_oem(L"经度"), 'C', 14, 0},
            {wide_to_oem(L"纬度"), 'C', 14, 0},
            {wide_to_oem(L"附注"), 'C', 60, 0}};
}

/// zone.dbf as the place database editor writes it.
void write_zone(const std::string& path) {
    // The holder owns the table; SaveRecord and CloseTable at the end finish the file before the
    // holder goes away.
    DbfTableHolder holder;
    const auto fields = zone_fields();
    DbfTable* t = holder.Create(wide(path).c_str(), fields.data(), static_cast<int>(fields.size()));
    ASSERT_NE(t, nullptr) << holder.last_error();
    // Each record goes through the full cycle: BeginAppend starts a new record, the BeginEdit and
    // EndEdit pair inside it writes nothing on its own, and EndAppend writes the record.
    for (const Place& p : kPlaces) {
        t->BeginAppend();
        t->BeginEdit();
        t->SetFieldTextByName(L"城市", p.city);
        t->SetFieldTextByName(L"省份", p.province);
        t->SetFieldTextByName(L"经度", degrees(p.longitude).c_str());
        t->SetFieldTextByName(L"纬度", degrees(p.latitude).c_str());
        t->SetFieldTextByName(L"附注", p.remark);
        t->EndEdit();
        t->EndAppend();
    }
    t->SaveRecord();
    t->CloseTable();
}

// Builds the expected dbfread output from the same wide strings the table was given.
std::string utf8(const std::wstring& w) { return platform::win::narrow(w); }

}  // namespace

TEST(DbfPeers, ZoneTableReadsTheSameInDbfreadGdalAndOurs) {
    TempDir dir;
    const std::string path = dir.file("zone.dbf");
    write_zone(path);

    // dbfread's JSON dump is compared whole, so field order, the untrimmed leading spaces and the
    // deleted count of 0 all matter.
    RunResult r = dbfread_dump(path);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "{\"fields\": [\"城市\", \"省份\", \"经度\", \"纬度\", \"附注\"], \"records\": ["
              "[\"北京\", \"北京市\", \"116.4666666667\", \" 39.9000000000\", \"首都\"], "
              "[\"乌鲁木齐\", \"新疆维吾尔自治区\", \" 87.6000000000\", \" 43.8000000000\", \"\"], "
              "[\"三亚\", \"海南省\", \"109.5000000000\", \" 18.2333333333\", \"最南的城市之一\"]], \"deleted\": 0}\n");

    // Skips only the GDAL and reread parts; dbfread has already been checked.
    if (!have_program("ogrinfo")) GTEST_SKIP() << "GDAL is not installed (scripts/setup)";
    // -ro opens read-only and ENCODING=CP936 tells GDAL how the text bytes are coded; 2>&1 folds
    // errors into the output shown on failure.
    RunResult g = run("ogrinfo -ro -al -q -oo ENCODING=CP936 '" + path + "' 2>&1");
    ASSERT_EQ(g.status, 0) << g.out;
    // Each expected line is searched for as a substring, so the order of features in ogrinfo's
    // output does not matter.
    for (const char* line : {"  城市 (String) = 乌鲁木齐", "  省份 (String) = 新疆维吾尔自治区",
                             "  经度 (String) = 116.4666666667", "  附注 (String) = 最南的城市之一"})
        EXPECT_NE(g.out.find(line), std::string::npos) << line << "\n" << g.out;

    DbfTableHolder holder;
    // Mode 1 opens for reading only, so this check cannot change the file the peers read.
    holder.m_nOpenMode = 1;
    DbfTable* t = holder.Open(wide(path).c_str());
    ASSERT_NE(t, nullptr) << holder.last_error();
    EXPECT_EQ(t->GetRecordCount(TRUE), 3);
    // Matches case exactly (third argument FALSE) and skips deleted records (fourth TRUE), the
    // meanings the recordset tests show for these flags.
    ASSERT_TRUE(t->FindFirst(L"城市", L"三亚", FALSE, TRUE));
    CString province, longitude;
    t->GetFieldStringByName(L"省份", &province);
    t->GetFieldStringByName(L"经度", &longitude);
    EXPECT_EQ(province.str(), L"海南省");
    EXPECT_EQ(longitude.str(), L"109.5000000000");
    double value = 0;
    // The stored text " 18.2333333333" parses to that number, leading space and all.
    t->GetFieldDoubleByName(L"纬度", &value);
    EXPECT_DOUBLE_EQ(value, 18.2333333333);
}

TEST(DbfPeers, GdalTablesReadInOurs) {
    // This test needs GDAL from the start, since GDAL makes its table.
    if (!have_program("ogr2ogr")) GTEST_SKIP() << "GDAL is not installed (scripts/setup)";
    TempDir dir;
    write_bytes(dir.file("places.csv"),
                "city,province,lon,lat,people,founded\n"
                "北京,北京市,116.4666666667,39.9,21893095,1949-10-01\n"
                "乌鲁木齐,新疆维吾尔自治区,87.6,43.8,4054369,\n"
                "\"逗号,城\",某省,-0.25,-1.5,0,2000-02-29\n");
    // The .csvt file beside the CSV gives ogr2ogr the column types: lon and lat as reals 14 wide
    // with 10 decimals, people as an integer and founded as a date.
    write_bytes(dir.file("places.csvt"), "String(20),String(30),Real(14.10),Real(14.10),Integer(10),Date\n");
    // The same data under two encoding options; both must read back identically through our code.
    for (const char* option : {"-lco ENCODING=CP936", "-lco ENCODING=LDID/77"}) {
        SCOPED_TRACE(option);
        const std::string out = dir.file("gdal.dbf");
        std::error_code ec;
        // Removes the previous pass's output first; the error code absorbs the failure when there
        // is none.
        fs::remove(out, ec);
        RunResult g = run("ogr2ogr -f 'ESRI Shapefile' " + std::string(option) + " '" + out + "' '" + dir.file("places.csv") + "' 2>&1");
        ASSERT_EQ(g.status, 0) << g.out;

        DbfTableHolder holder;
        holder.m_nOpenMode = 1;
        DbfTable* t = holder.Open(wide(out).c_str());
        ASSERT_NE(t, nullptr) << holder.last_error();
        // FALSE counts deleted records too, so all three CSV rows must have arrived as records.
        ASSERT_EQ(t->GetRecordCount(FALSE), 3);
        struct Row {
            std::wstring city, province;
            double lon, lat;
            int people;
            std::string founded;  // YYYY-MM-DD, or "" for none
        } rows[] = {
            {L"北京", L"北京市", 116.4666666667, 39.9, 21893095, "1949-10-01"},
            {L"乌鲁木齐", L"新疆维吾尔自治区", 87.6, 43.8, 4054369, ""},
            {L"逗号,城", L"某省", -0.25, -1.5, 0, "2000-02-29"},
        };
        // TRUE skips deleted records while moving, as does the Next at the end of the loop.
        t->First(TRUE);
        for (const Row& row : rows) {
            ASSERT_FALSE(t->IsEOF());
            CString city, province;
            double lon = 0, lat = 0;
            // Starts at -1 so a call that leaves it unset cannot pass as the third row's 0.
            int people = -1;
            t->GetFieldStringByName(L"city", &city);
            // Mixed case in these lookups (city, PROVINCE) works because field names are matched
            // without regard to case.
            t->GetFieldStringByName(L"PROVINCE", &province);
            t->GetFieldDoubleByName(L"lon", &lon);
            t->GetFieldDoubleByName(L"lat", &lat);
            t->GetFieldIntByName(L"people", &people);
            EXPECT_EQ(city.str(), row.city);
            EXPECT_EQ(province.str(), row.province);
            // Exact equality holds because each value's ten-decimal text parses to the same double
            // as the literal.
            EXPECT_EQ(lon, row.lon);
            EXPECT_EQ(lat, row.lat);
            EXPECT_EQ(people, row.people);
            COleVariant founded;
            t->GetFieldVariantByName("founded", &founded);
            DateParts parts;
            std::string date;
            // A blank date does not give a usable VT_DATE, so date stays "" and matches the second
            // row.
            if (founded.vt == VT_DATE && ymd_from_date(founded.date, parts))
                date = platform::strf("%04d-%02d-%02d", parts.year, parts.month, parts.day);
            EXPECT_EQ(date, row.founded);
            t->Next(TRUE);
        }
        // After the third row the loop must have moved off the end.
        EXPECT_TRUE(t->IsEOF());
    }
}

namespace {

// One parameter set: version and flags go into the header built by table_image, memo_kind picks
// the memo_image layout, and memo_file is the name that image is written under beside the table.
struct MemoCase {
    const char* name;
    std::uint8_t version, flags;
    const char* memo_file;
    char memo_kind;
    bool foxpro_fields;  // I, B, Y, T and 4-byte memo pointers
};

// Sixty numbered sentences, several hundred characters in all, used as the long memo.
const std::wstring kLongMemo = [] {
    std::wstring s;
    for (int i = 0; i < 60; ++i) s += L"日照分析备注第" + std::to_wstring(i) + L"行。";
    return s;
}();

// gtest calls this to print a parameter, so failures name the case instead of dumping its bytes.
void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// Parameterised over the three memo layouts listed in the instantiation below.
class DbfMemoPeers : public ::testing::TestWithParam<MemoCase> {};

TEST_P(DbfMemoPeers, EveryFieldKindAndMemosReadBackInDbfread) {
    const MemoCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("kinds.dbf");
    // The memo field is 4 bytes wide in the case with foxpro_fields and 10 otherwise.
    std::vector<FieldSpec> fields = {{L"名称", 'C', 12}, {L"数量", 'N', 10, 2}, {L"比例", 'F', 12, 3},
                                     {L"日期", 'D', 8},  {L"是否", 'L', 1},      {L"备注", 'M', c.foxpro_fields ? 4u : 10u}};
    if (c.foxpro_fields) {
        fields.push_back({L"序号", 'I', 4});
        fields.push_back({L"双精", 'B', 8});
        fields.push_back({L"金额", 'Y', 8, 4});
        fields.push_back({L"时刻", 'T', 8});
    }
    // table_image gives an empty table of these fields and memo_image an empty memo file of the
    // chosen kind.
    write_bytes(path, table_image(c.version, c.flags, fields));
    write_bytes(dir.file(c.memo_file), memo_image(c.memo_kind));

    DbfTableHolder holder;
    // Default open mode, which allows writing.
    DbfTable* t = holder.Open(wide(path).c_str());
    ASSERT_NE(t, nullptr) << holder.last_error();
    for (int i = 0; i < 2; ++i) {
        t->BeginAppend();
        t->SetFieldTextByName(L"名称", i == 0 ? L"南向窗户" : L"ab");
        t->SetFieldDoubleByName(L"数量", i == 0 ? 123.456 : -7);
        // The variant setters take the OEM-converted name as a narrow string, while the text
        // setters take the wide name.
        COleVariant ratio(0.125), date(L"2005-03-09"), flag(static_cast<short>(i == 0 ? VARIANT_TRUE : VARIANT_FALSE), VT_BOOL);
        t->SetFieldVariantByName(WideToOem(L"比例").c_str(), &ratio);
        t->SetFieldVariantByName(WideToOem(L"日期").c_str(), &date);
        t->SetFieldVariantByName(WideToOem(L"是否").c_str(), &flag);
        // The first record gets a one-character memo, the second the long one.
        t->SetFieldTextByName(L"备注", i == 0 ? L"短" : kLongMemo.c_str());
        if (c.foxpro_fields) {
            t->SetFieldIntByName(L"序号", -42 + i);
            t->SetFieldDoubleByName(L"双精", 0.1);
            t->SetFieldDoubleByName(L"金额", 12.3456);
            COleVariant when(L"2010-01-01 12:30:15");
            t->SetFieldVariantByName(WideToOem(L"时刻").c_str(), &when);
        }
        t->EndAppend();
    }
    // Rewrite the first memo longer: it moves (or grows in place) and reads back whole.
    t->First(TRUE);
    // Rewriting the first, short memo with the long text forces the store to find room for it.
    t->BeginEdit();
    t->SetFieldTextByName(L"备注", (L"改写：" + kLongMemo).c_str());
    t->EndEdit();
    CString memo;
    t->GetFieldStringByName(L"备注", &memo);
    // Read back through the same open table before it is closed.
    EXPECT_EQ(memo.str(), L"改写：" + kLongMemo);
    t->CloseTable();
    // Table and holder are closed so both files are complete before dbfread reads them.
    holder.Close();

    RunResult r = dbfread_dump(path);
    ASSERT_EQ(r.status, 0) << r.out;
    // 123.456 in N(10,2) is stored rounded to two decimals, so dbfread reports 123.46; -7 is
    // reported as -7.0 and the currency field arrives as the string "12.3456".
    std::string expected = "{\"fields\": [\"名称\", \"数量\", \"比例\", \"日期\", \"是否\", \"备注\"" +
                           std::string(c.foxpro_fields ? ", \"序号\", \"双精\", \"金额\", \"时刻\"" : "") +
                           "], \"records\": [[\"南向窗户\", 123.46, 0.125, \"2005-03-09\", true, \"" +
                           utf8(L"改写：" + kLongMemo) + "\"" +
                           std::string(c.foxpro_fields ? ", -42, 0.1, \"12.3456\", \"2010-01-01T12:30:15\"" : "") +
                           "], [\"ab\", -7.0, 0.125, \"2005-03-09\", false, \"" + utf8(kLongMemo) + "\"" +
                           std::string(c.foxpro_fields ? ", -41, 0.1, \"12.3456\", \"2010-01-01T12:30:15\"" : "") +
                           "]], \"deleted\": 0}\n";
    EXPECT_EQ(r.out, expected);

    // GDAL reads the dBASE III kinds (memo fields show their block numbers).
    if (c.foxpro_fields || !have_program("ogrinfo")) return;
    // Only the cases without foxpro_fields reach here; the encoding option matches the zone test.
    RunResult g = run("ogrinfo -ro -al -q -oo ENCODING=CP936 '" + path + "' 2>&1");
    ASSERT_EQ(g.status, 0) << g.out;
    // Each line ends in \n so "123.46" cannot match the start of a longer number; GDAL shows dates
    // with slashes, logicals as T or F and -7 with the field's two decimals.
    for (const char* line : {"  名称 (String) = 南向窗户\n", "  数量 (Real) = 123.46\n", "  比例 (Real) = 0.125\n",
                             "  日期 (Date) = 2005/03/09\n", "  是否 (String) = T\n", "  名称 (String) = ab\n",
                             "  数量 (Real) = -7.00\n", "  是否 (String) = F\n"})
        EXPECT_NE(g.out.find(line), std::string::npos) << line << g.out;
}

// The third argument names each instance from MemoCase::name; gtest accepts only letters, digits
// and underscores in such names, hence dBASE_III.
INSTANTIATE_TEST_SUITE_P(Kinds, DbfMemoPeers,
                         ::testing::Values(MemoCase{"dBASE_III", 0x83, 0, "kinds.DBT", '3', false},
                                           MemoCase{"FoxPro", 0xF5, 0, "kinds.FPT", 'F', false},
                                           MemoCase{"VisualFoxPro", 0x30, 0x02, "kinds.FPT", 'F', true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfMemos, Dbase4AndSmtMemosRoundTrip) {
    // The two memo layouts the parameterised test leaves out, read back through our own code only.
    struct Case {
        const char* name;
        std::uint8_t version;
        const char* memo_file;
        char kind;
    } cases[] = {{"dBASE IV", 0x8B, "t.DBT", '4'}, {".SMT", 0xE5, "t.SMT", 'S'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("t.dbf");
        write_bytes(path, table_image(c.version, 0, {{L"M", 'M', 10}, {L"C", 'C', 3}}));
        write_bytes(dir.file(c.memo_file), memo_image(c.kind));
        // The empty third text checks that a memo with nothing stored reads back as empty.
        const std::wstring texts[] = {L"第一", kLongMemo, L"", L"末"};
        {
            // The holder lives only inside these braces, so the table is closed before the reopen
            // below.
            DbfTableHolder holder;
            DbfTable* t = holder.Open(wide(path).c_str());
            ASSERT_NE(t, nullptr) << holder.last_error();
            for (const auto& text : texts) {
                t->BeginAppend();
                t->SetFieldTextByName(L"M", text.c_str());
                t->SetFieldTextByName(L"C", L"x");
                t->EndAppend();
            }
            // Moves to the second record, the long memo, and rewrites it shorter; FALSE includes
            // deleted records, though none exist here.
            t->First(FALSE);  // shrink the long one, grow the short one
            t->Next(FALSE);
            t->BeginEdit();
            t->SetFieldTextByName(L"M", L"短了");
            t->EndEdit();
        }
        DbfTableHolder holder;
        DbfTable* t = holder.Open(wide(path).c_str());
        ASSERT_NE(t, nullptr);
        // The other three memos must survive the rewrite unchanged.
        const std::wstring expected[] = {L"第一", L"短了", L"", L"末"};
        t->First(FALSE);
        for (const auto& e : expected) {
            CString text;
            t->GetFieldStringByName(L"M", &text);
            EXPECT_EQ(text.str(), e);
            t->Next(FALSE);
        }
    }
}

TEST(DbfMemos, MissingMemoFileIsAClearErrorNotLostText) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    // A table with a memo field plus its .DBT, so the first session can store a memo.
    write_bytes(path, table_image(0x83, 0, {{L"M", 'M', 10}, {L"C", 'C', 3}}));
    write_bytes(dir.file("t.DBT"), memo_image('3'));
    {
        DbfTableHolder holder;
        DbfTable* t = holder.Open(wide(path).c_str());
        ASSERT_NE(t, nullptr);
        t->BeginAppend();
        t->SetFieldTextByName(L"M", L"memo");
        t->SetFieldTextByName(L"C", L"abc");
        t->EndAppend();
    }
    // The record now points at a memo whose file is gone.
    fs::remove(dir.file("t.DBT"));
    DbfTableHolder holder;
    DbfTable* t = holder.Open(wide(path).c_str());
    ASSERT_NE(t, nullptr) << "the other fields stay readable";
    CString c;
    t->GetFieldStringByName(L"C", &c);
    EXPECT_EQ(c.str(), L"abc");
    // Reading and then writing the memo must each raise the memo-file error and name the missing
    // file.
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        try {
            if (write) {
                t->SetFieldTextByName(L"M", L"new");
            } else {
                CString m;
                t->GetFieldStringByName(L"M", &m);
            }
            // Reached only if no exception was thrown.
            ADD_FAILURE() << "no exception";
        } catch (CDBFException* e) {
            EXPECT_EQ(e->GetErrorCode(), DBF_ERR_MEMO_FILE);
            EXPECT_NE(e->detail().find("t.DBT"), std::string::npos) << e->detail();
            // The exception is thrown as a pointer and freed by Delete, not by the catch.
            e->Delete();
        }
    }
}

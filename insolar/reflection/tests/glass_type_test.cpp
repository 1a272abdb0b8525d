// Glass types: loading glass.dbf from the support path (none, empty, live and deleted records,
// damaged), lookup by name, luminance and glare against the closed form.
#include "insolar/reflection/glass_type.h"

#include "dbf/recordset.h"
#include "platform/other_user.h"
#include "platform/run_command.h"

#include "search_path_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592653589793;

/// A user config folder and an installed support folder of their own, searched for glass.dbf.
class GlassLibraryTest : public reflection_test::SearchPathTest {
protected:
    void SetUp() override { point_search_path("insolar-reflection"); }

    fs::path library() const { return dir_ / "support" / "glass.dbf"; }
    /// The bundled library as its script makes it.
    void make_bundled() const {
        auto r = platform::run_command("/usr/bin/python3 '" + std::string(SUITE_SOURCE_DIR) +
                                       "/support/make_glass_dbf.py' '" + library().string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    struct Row {
        std::wstring name;
        double reflectance;
        std::wstring remark;
    };
    static std::vector<Row> listed() {
        std::vector<Row> rows;
        for (g_GlassTypeList.MoveToFirst(); !g_GlassTypeList.IsOut(); g_GlassTypeList.MoveToNext()) {
            const TGlassType* t = g_GlassTypeList.GetCurData();
            rows.push_back({t->m_strName.GetString(), t->m_dReflectance, t->m_strRemark.GetString()});
        }
        return rows;
    }

};

TEST_F(GlassLibraryTest, WithoutALibraryTheTwoBuiltInTypes) {
    LoadGlassTypes();
    auto rows = listed();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"普通玻璃");
    EXPECT_EQ(rows[0].reflectance, 0);
    EXPECT_EQ(rows[1].name, L"全反射玻璃");
    EXPECT_EQ(rows[1].reflectance, 1);
    EXPECT_EQ(rows[0].remark + rows[1].remark, L"");
}

TEST_F(GlassLibraryTest, TheBundledLibraryReadsHereAndInDbfread) {
    make_bundled();
    LoadGlassTypes();
    auto rows = listed();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, L"普通玻璃");
    EXPECT_EQ(rows[1].name, L"全反射玻璃");
    EXPECT_EQ(rows[1].reflectance, 1);
    // The coated glass of the sample tower.
    EXPECT_EQ(rows[2].name, L"镀膜玻璃");
    EXPECT_DOUBLE_EQ(rows[2].reflectance, 0.3);
    // The file bundled in support/ is what the script makes.
    std::ifstream a(library(), std::ios::binary), b(fs::path(SUITE_SOURCE_DIR) / "support" / "glass.dbf", std::ios::binary);
    std::string made((std::istreambuf_iterator<char>(a)), {}), bundled((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(made, bundled);
    auto r = platform::run_command("/usr/bin/python3 -c \"import dbfread; print([tuple(r.values()) for r in "
                                   "dbfread.DBF('" + library().string() + "', encoding='gbk')])\" 2>&1");
    if (r.status != 0) GTEST_SKIP() << "python3-dbfread is missing: " << r.output;
    EXPECT_EQ(r.output, "[('普通玻璃', '0', ''), ('全反射玻璃', '1', ''), ('镀膜玻璃', '0.3', '')]\n");
}

// The installed library of a user who may not write it is only read, so it loads without a
// message. The loading runs in a child as that user (an unprivileged one when the suite runs as
// root, who may write any file), on files in a folder every user reaches wherever the build lies.
TEST_F(GlassLibraryTest, AnInstalledLibraryTheUserMayNotWriteStillLoads) {
    const platform::testing::SharedFolder shared("insolar-glass");
    ASSERT_FALSE(shared.path().empty());
    point_search_path("library", shared.path());
    for (const fs::path& p : {dir_.parent_path(), dir_, dir_ / "config", dir_ / "config" / "cadhost", dir_ / "support"})
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    make_bundled();
    fs::permissions(library(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const int status = platform::testing::run_as_ordinary_user([this] {
        if (::access(library().c_str(), R_OK) != 0) return 3;   // the user cannot even read it
        if (::access(library().c_str(), W_OK) == 0) return 4;   // the user could write it after all
        LoadGlassTypes();
        return listed().size() == 3 ? 0 : 1;
    });
    ASSERT_NE(status, platform::testing::kNoOrdinaryUser) << "no unprivileged user to read as";
    EXPECT_NE(status, 3) << "the user cannot read " << library();
    EXPECT_NE(status, 4) << "the user may write " << library();
    EXPECT_EQ(status, 0) << "the library did not load for a user who may only read it";
}

TEST_F(GlassLibraryTest, LiveRecordsInOrderDeletedOnesSkippedLettersReadAsZero) {
    make_bundled();
    {
        DbfTableHolder holder;
        DbfTable* t = holder.Open(library().wstring().c_str());
        ASSERT_NE(t, nullptr) << holder.last_error();
        const wchar_t* added[][3] = {{L"热反射玻璃", L"0.126", L"南立面"}, {L"旧玻璃", L"0.3", L""}, {L"Glass", L"abc", L""}};
        for (const auto& row : added) {
            t->BeginAppend();
            t->SetFieldTextByName(L"名称", row[0]);
            t->SetFieldTextByName(L"反射率", row[1]);
            t->SetFieldTextByName(L"备注", row[2]);
            t->EndAppend();
        }
        ASSERT_TRUE(t->MoveTo(4));   // 旧玻璃, after the three bundled records
        t->Delete();
        t->CloseTable();
    }
    LoadGlassTypes();
    auto rows = listed();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].name, L"热反射玻璃");
    EXPECT_DOUBLE_EQ(rows[3].reflectance, 0.126);
    EXPECT_EQ(rows[3].remark, L"南立面");
    EXPECT_EQ(rows[4].name, L"Glass");
    EXPECT_EQ(rows[4].reflectance, 0);
    // Lookup: exact names only, case counts.
    ASSERT_NE(FindGlassType(L"热反射玻璃"), nullptr);
    EXPECT_EQ(FindGlassType(L"热反射玻璃")->m_strRemark, CString(L"南立面"));
    EXPECT_EQ(FindGlassType(L"glass"), nullptr);
    EXPECT_EQ(FindGlassType(L"旧玻璃"), nullptr);
    EXPECT_EQ(FindGlassType(L""), nullptr);
}

TEST_F(GlassLibraryTest, AnEmptyOrDamagedLibraryGivesAnEmptyList) {
    // Empty: the bundled header without its records.
    make_bundled();
    {
        std::ifstream in(library(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const int header = 32 + 32 * 3 + 1;
        bytes = bytes.substr(0, header) + "\x1a";
        bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;   // no records
        std::ofstream(library(), std::ios::binary) << bytes;
    }
    LoadGlassTypes();
    EXPECT_TRUE(listed().empty());
    // Damaged: not a table at all.
    std::ofstream(library(), std::ios::binary) << "not a dBASE table";
    LoadGlassTypes();
    EXPECT_TRUE(listed().empty());
}

TEST(GlassType, LuminanceAndGlareAgainstTheClosedForm) {
    struct Case {
        const char* name;
        double reflectance, angle;
        double luminance;   // NaN: only the sign is checked
        bool glare;
    } cases[] = {
        {"0.2 head on", 0.2, 0, 100000 * 0.2 / kPi, false},
        {"0.25 head on", 0.25, 0, 100000 * 0.25 / kPi, true},
        {"exactly the threshold", 7000 * kPi / 100000, 0, 7000, true},
        {"full mirror at 60 degrees", 1, kPi / 3, 100000 * 0.5 / kPi, true},
        {"grazing at 90 degrees", 1, kPi / 2, std::numeric_limits<double>::quiet_NaN(), false},
        {"from behind", 1, 2, std::numeric_limits<double>::quiet_NaN(), false},
        {"an angle that is not a number", 1, std::numeric_limits<double>::quiet_NaN(),
         std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGlassType t(L"g", c.reflectance, L"");
        double l = t.GetReflectLuminance(c.angle);
        if (!std::isnan(c.luminance)) {
            EXPECT_NEAR(l, c.luminance, 1e-6);
        } else if (!std::isnan(c.angle)) {
            EXPECT_LE(l, 1e-9);
        }
        EXPECT_EQ(t.IsGlare(c.angle), c.glare);
    }
    EXPECT_NEAR(TGlassType(L"g", 0.2, L"").GetReflectLuminance(0), 6366.2, 0.05);
    EXPECT_NEAR(TGlassType(L"g", 0.25, L"").GetReflectLuminance(0), 7957.7, 0.05);
}

}  // namespace

// The settings note text, UCS directions and the drawing unit switch.
#include "insolar/shell/ui/settings_commands.h"

#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ucs_angle.h"
#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

class SettingNoteTest : public ::testing::Test {
protected:
    // Empties the standard list, whatever earlier tests left in it, and adds one standard, so
    // index 0 is the only one and GetCurSunStd returns it.
    void SetUp() override {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.Name = L"测试标准";
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::CurCity = L"北京";
    }
    static TSunStdSet& standard() { return *GetCurSunStd(); }
};

TEST_F(SettingNoteTest, LinesFollowTheCurrentStandard) {
    struct Case {
        const char* name;
        TSunDate date;
        int start_h, start_m, end_h, end_m, basis, interval, stat, accum, win;
        const wchar_t* expected;
    };
    // Each case writes its fields into the current standard and regenerates the note. In the first
    // case, basis 1 prints 北京时间, the start 9:05 keeps its zero, stat 1 gives the longest-period
    // method and win 1 the full window. The second case has zeros there, so it prints true solar
    // time and the sill midpoint. Cases with a null expected text check only the statistics line:
    // accumulation rule 1 gives the longest two periods, and any other non-zero rule, here 7, the
    // longest three.
    const Case cases[] = {
        {"term date in Beijing time, minutes padded", TSunDate(2024, 12, 21), 9, 5, 15, 0, 1, 10, 1, 0, 1,
         L"分析标准: 测试标准\n城市名称: 北京\n分析时间: 冬至 9:05～15:00(北京时间)\n计算精度: 10分钟\n"
         L"统计方式: 最长有效连照分析\n窗户日照: 满窗日照\n"},
        {"plain date in true solar time, total of all periods", TSunDate(2023, 5, 5), 8, 0, 16, 30, 0, 5, 0, 0, 0,
         L"分析标准: 测试标准\n城市名称: 北京\n分析时间: 2023年 5月 5日 8:00～16:30(真太阳时)\n计算精度: 5分钟\n"
         L"统计方式: 总有效日照分析，全部累计\n窗户日照: 窗台中点日照\n"},
        {"longest two periods", TSunDate(2023, 5, 5), 8, 0, 16, 0, 0, 5, 0, 1, 1, nullptr},
        {"any other accumulation rule counts three periods", TSunDate(2023, 5, 5), 8, 0, 16, 0, 0, 5, 0, 7, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunStdSet& s = standard();
        s.Date = c.date;
        s.StartHour = c.start_h;
        s.StartMinute = c.start_m;
        s.EndHour = c.end_h;
        s.EndMinute = c.end_m;
        s.TimeBasis = c.basis;
        s.Interval = c.interval;
        s.StatMethod = c.stat;
        s.AccumRule = c.accum;
        s.WinMethod = c.win;
        const CString text = insolar::shell::setting_note_text();
        if (c.expected) {
            EXPECT_EQ(std::wstring(text.GetString()), std::wstring(c.expected));
        } else if (c.accum == 1) {
            EXPECT_NE(text.Find(L"统计方式: 总有效日照分析，累计最长两段\n"), -1);
        } else {
            EXPECT_NE(text.Find(L"统计方式: 总有效日照分析，累计最长三段\n"), -1);
        }
    }
}

TEST(UcsAngle, DirectionsOfTheWorldUcsComeBackNormalised) {
    // The headless host's UCS is the world's: the angle comes back as acutAngle gives it, 0 to 2π.
    const struct {
        double in, out;
    } cases[] = {{0, 0}, {kPi / 2, kPi / 2}, {kPi, kPi}, {-kPi / 2, 3 * kPi / 2}, {2.5 * kPi, kPi / 2}};
    // Angles come back in 0 to 2π: −π/2 gains 2π and becomes 3π/2, and 2.5π loses 2π and becomes
    // π/2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(AngleOfUnitVector(c.in), c.out, 1e-12);
    }
}

class DrawingUnitTest : public ::testing::Test {
protected:
    // Each test gets its own drawing as the working database, and the snap distance is set to 2.0
    // so that the scaling done by the unit switch shows. TearDown puts the saved value back and
    // detaches the database before db_ frees it.
    void SetUp() override {
        VskSubExport::RegisterClassId();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        saved_snap_ = VskGeLib::_distSnap;
        VskGeLib::_distSnap = 2.0;
    }
    void TearDown() override {
        VskGeLib::SetDistSnap(saved_snap_);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    static std::uint32_t flags() {
        TDbConfig* config = nullptr;
        // All bits set marks a configuration that could not be opened for reading, so the exact
        // comparison with 0x3 below fails instead of passing by chance.
        if (GetDwgGlobal(config, AcDb::kForRead) != Acad::eOk) return 0xFFFFFFFF;
        const std::uint32_t f = config->GetFlags();
        config->close();
        return f;
    }
    std::unique_ptr<AcDbDatabase> db_;
    double saved_snap_ = 0;
};

TEST_F(DrawingUnitTest, MetresSetTheFlagAndScaleTheSnapDistance) {
    // A drawing without a configuration object gets one, so the chosen unit is not lost.
    SetDwgMeterUnit(true);
    EXPECT_EQ(flags() & 0x80u, 0x80u);
    EXPECT_NE(DocGetCurMeterUnitDraw(), 0);
    // Metres divide the snap distance by 1000, so 2.0 becomes 0.002.
    EXPECT_DOUBLE_EQ(VskGeLib::_DIST_SNAP, 0.002);

    // Other flag bits survive the switch back.
    TDbConfig* config = nullptr;
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite), Acad::eOk);
    // Bits 0x1 and 0x2 are set by hand. After the switch back only they remain, so turning metres
    // off clears bit 0x80 alone, and the snap distance returns to 2.0.
    config->SetFlags(config->GetFlags() | 0x3);
    config->close();
    SetDwgMeterUnit(false);
    EXPECT_EQ(flags(), 0x3u);
    EXPECT_EQ(DocGetCurMeterUnitDraw(), 0);
    EXPECT_DOUBLE_EQ(VskGeLib::_DIST_SNAP, 2.0);
}

}  // namespace

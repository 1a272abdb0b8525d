// Registry values and config.ini: keys, range fallbacks, the flags word, encodings and rereading.
#include "insolar/shell/sun_config.h"

#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

/// The values before anything is read.
void reset_to_initial_values() {
    // Must match the defaults in KeysAndRangeFallbacks' Case struct and the 0x12 flags the other
    // tests expect.
    SunDistPrec = 0.05;
    SunAngPrec = 0.00001;
    SunDivPrec = 50;
    SunWinOffset = 5;
    MainScopeRadius = 300000;
    SunNJKtWEMinScope = 30000;
    SunNJKtWEMaxScope = 50000;
    SunNJKtWERatio = 0.5;
    SunNJZtWEMinScope = 30000;
    SunNJZtWEMaxScope = 50000;
    SunNJZtWERatio = 0.5;
    SunAviFile = DefaultAviFile().c_str();
    TSunConfig::SunWinThick = 200;
    TSunConfig::UseExtrudedSlab = false;
    TSunConfig::SimMaxFaces = 5000;
    TSunConfig::UseOpenGLAccel = true;
    TSunConfig::BuildLimitHeight = 100000;
    TSunConfig::ObjScopeRadius = 300000;
    TSunConfig::ObjScopeRatio = 1.4;
    TSunConfig::AlarmMinutes = 5;
    TSunConfig::CutterTimePrec = 10;
    TSunConfig::MinRayAltitude = 5;
    TSunConfig::MPointDetail = false;
    TSunConfig::Flags = 0x12;
}

class SunConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder, so each test gets its own root.
        root_ = fs::temp_directory_path() / ("sunconfig_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "support");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("CADHOST_SUPPORT_DIR", (root_ / "support").c_str(), 1);
        ::setenv("CADHOST_REGISTRY", (root_ / "registry.reg").c_str(), 1);
        reset_to_initial_values();
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_config(const std::string& bytes) {
        // Binary mode with truncation writes the bytes exactly, which the encoding test relies on.
        std::ofstream out(root_ / "support" / "config.ini", std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    fs::path root_;
};

TEST_F(SunConfigTest, KeysAndRangeFallbacks) {
    struct Case {
        const char* name;
        const char* ini;
        // The field defaults equal the initial values, so each case names only what its file
        // changes.
        double win_thick = 200, obj_radius = 300000, obj_ratio = 1.4, build_limit = 100000, main_radius = 300000;
        int faces = 5000, alarm = 5;
        double cutter = 10, altitude = 5;
        int flags = 0x12;
    };
    // Values outside a range keep the initial value: thickness 0 and 1500 keep 200 while 350 is
    // taken; 50 faces becomes 100; ray altitude 0 and 25 keep 5 while 20 stays; metres become
    // millimetres (250 m gives 250000).
    const Case cases[] = {
        {.name = "empty file", .ini = ""},
        {.name = "only comments and an unrelated section", .ini = "; note\n[其它]\n键=1\n"},
        {.name = "window thickness 0", .ini = "[模型]\n日照窗厚度(mm)=0\n"},
        {.name = "window thickness 1500", .ini = "[模型]\n日照窗厚度(mm)=1500\n"},
        {.name = "window thickness 350", .ini = "[模型]\n日照窗厚度(mm)=350\n", .win_thick = 350},
        {.name = "50 faces", .ini = "[分析/日照仿真]\n日照仿真最大规模（面数）=50\n", .faces = 100},
        {.name = "alarm 0 minutes", .ini = "[分析/高级设置/管理控制报警]\n报警时间(分钟)=0\n"},
        {.name = "alarm 12 minutes", .ini = "[分析/高级设置/管理控制报警]\n报警时间(分钟)=12\n", .alarm = 12},
        {.name = "cutter step 0.5", .ini = "[分析/高级设置]\n切割器对象时间精度（分钟）=0.5\n"},
        {.name = "ray altitude 0", .ini = "[分析/高级设置]\n光线最小高度角=0\n"},
        {.name = "ray altitude 25", .ini = "[分析/高级设置]\n光线最小高度角=25\n"},
        {.name = "ray altitude 20 stays", .ini = "[分析/高级设置]\n光线最小高度角=20\n", .altitude = 20},
        {.name = "object radius 0.05 m", .ini = "[分析/主客体范围]\n客体范围半径(米)=0.05\n"},
        {.name = "object radius 250 m", .ini = "[分析/主客体范围]\n客体范围半径(米)=250\n", .obj_radius = 250000},
        {.name = "object ratio 0.05", .ini = "[分析/主客体范围]\n客体范围系数=0.05\n"},
        {.name = "building limit 80 m", .ini = "[分析/主客体范围]\n建筑限高(米)=80\n", .build_limit = 80000},
        {.name = "main radius 120 m", .ini = "[分析/主客体范围]\n主体范围半径(米)=120\n", .main_radius = 120000},
        {.name = "main radius 0 m", .ini = "[分析/主客体范围]\n主体范围半径(米)=0\n"},
        {.name = "every switch turned", .ini = "[分析]\n是否忽略阳台对自身建筑的遮挡=0\n"
                                               "[分析/主客体范围]\n是否限定最大客体范围=0\n"
                                               "[分析/高级设置]\n是否锁定计算精度=0\n是否计算精度等同计算间隔=1\n"
                                               "[分析/高级设置/管理控制报警]\n是否启用管理控制报警=1\n"
                                               "[分析/高级设置/遮挡分析]\n是否启用高级遮挡=1\n是否限定最大客体范围=1\n",
         .flags = 0x1 | 0x4 | 0x8 | 0x20 | 0x40},
        {.name = "the same key in the wrong section does nothing", .ini = "[分析]\n是否启用高级遮挡=1\n"},
        {.name = "a value that is no number keeps the option", .ini = "[模型]\n日照窗厚度(mm)=厚\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case, because LoadSunConfig keeps the numbers whose keys are absent
        // (see the rereading test).
        reset_to_initial_values();
        write_config(c.ini);
        LoadSunConfig();
        EXPECT_EQ(TSunConfig::SunWinThick, c.win_thick);
        EXPECT_EQ(TSunConfig::SimMaxFaces, c.faces);
        EXPECT_EQ(TSunConfig::ObjScopeRadius, c.obj_radius);
        EXPECT_EQ(TSunConfig::ObjScopeRatio, c.obj_ratio);
        EXPECT_EQ(TSunConfig::BuildLimitHeight, c.build_limit);
        EXPECT_EQ(MainScopeRadius, c.main_radius);
        EXPECT_EQ(TSunConfig::AlarmMinutes, c.alarm);
        EXPECT_EQ(TSunConfig::CutterTimePrec, c.cutter);
        EXPECT_EQ(TSunConfig::MinRayAltitude, c.altitude);
        // "every switch turned": from 0x12 the "=0" keys clear bits 0x2 and 0x10, and the others
        // set 0x1, 0x4, 0x8, 0x20 and 0x40.
        EXPECT_EQ(TSunConfig::Flags, c.flags);
    }
}

TEST_F(SunConfigTest, PlainSwitchesAreStoredOnlyWhenPresent) {
    // 是, false and yes are all accepted as switch words.
    write_config("[模型]\n是否使用拉伸曲线做为平板模型=是\n[分析/日照仿真]\n是否使用OpenGL硬件加速=false\n"
                 "[分析]\n多点分析是否输出详细时间=yes\n");
    LoadSunConfig();
    EXPECT_TRUE(TSunConfig::UseExtrudedSlab);
    EXPECT_FALSE(TSunConfig::UseOpenGLAccel);
    EXPECT_TRUE(TSunConfig::MPointDetail);
    // An empty file leaves these three switches as the previous read set them.
    write_config("");
    LoadSunConfig();
    EXPECT_TRUE(TSunConfig::UseExtrudedSlab);
    EXPECT_FALSE(TSunConfig::UseOpenGLAccel);
    EXPECT_TRUE(TSunConfig::MPointDetail);
}

TEST_F(SunConfigTest, WithoutTheFileNothingChanges) {
    TSunConfig::Flags = 0x7F;
    TSunConfig::SunWinThick = 0;  // even an out-of-range value stays: nothing is read
    // With no config.ini, LoadSunConfig neither resets nor checks anything.
    LoadSunConfig();
    EXPECT_EQ(TSunConfig::Flags, 0x7F);
    EXPECT_EQ(TSunConfig::SunWinThick, 0);
}

TEST_F(SunConfigTest, RereadingResetsSwitchesButKeepsNumbersWhoseKeysWereRemoved) {
    const std::string full = "[分析/高级设置/遮挡分析]\n是否启用高级遮挡=1\n[分析/主客体范围]\n主体范围半径(米)=120\n"
                             "[分析/高级设置/管理控制报警]\n报警时间(分钟)=9\n";
    write_config(full);
    LoadSunConfig();
    const int flags = TSunConfig::Flags;
    // Reading twice gives the same flags: bits are set from a fixed base, not added up across
    // reads.
    LoadSunConfig();  // twice is once
    EXPECT_EQ(TSunConfig::Flags, flags);
    // 0x1A: the initial 0x12 plus 0x8 from 是否启用高级遮挡=1.
    EXPECT_EQ(TSunConfig::Flags, 0x12 | 0x8);
    EXPECT_EQ(MainScopeRadius, 120000);
    EXPECT_EQ(TSunConfig::AlarmMinutes, 9);

    write_config("[分析/高级设置/管理控制报警]\n报警时间(分钟)=9\n");
    // Without the switch key, bit 0x8 falls back to the base 0x12, while the radius, whose key was
    // removed, keeps 120000.
    TLoadConfig();
    EXPECT_EQ(TSunConfig::Flags, 0x12);
    EXPECT_EQ(MainScopeRadius, 120000);
    EXPECT_EQ(TSunConfig::AlarmMinutes, 9);
}

TEST_F(SunConfigTest, GbkAndUtf8FilesReadAlike) {
    const std::wstring text = L"[模型]\r\n日照窗厚度(mm)=240\r\n[分析/高级设置/遮挡分析]\r\n是否启用高级遮挡=是\r\n"
                              L"[分析/日照仿真]\r\n日照仿真最大规模（面数）=800\r\n";
    struct Case { const char* name; std::string bytes; };
    // Exactly the same text in three byte forms; each must give the same three values.
    const Case cases[] = {
        {"UTF-8", platform::win::narrow(text)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + platform::win::narrow(text)},
        {"GBK", *platform::win::encode(text, platform::win::Encoding::Gbk)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_to_initial_values();
        write_config(c.bytes);
        LoadSunConfig();
        EXPECT_EQ(TSunConfig::SunWinThick, 240);
        EXPECT_EQ(TSunConfig::SimMaxFaces, 800);
        EXPECT_EQ(TSunConfig::Flags, 0x12 | 0x8);
    }
}

TEST_F(SunConfigTest, RegistryValuesAreReadBeforeConfigIniAndWrittenBack) {
    // A registry file as regedit would export it: 0.25 as the 8 bytes of a double.
    std::ofstream(root_ / "registry.reg") << "Windows Registry Editor Version 5.00\r\n\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\nexcore\\Settings]\r\n"
                                             "\"SunDistPrec\"=hex:00,00,00,00,00,00,d0,3f\r\n"
                                             "\"MainScopeRadius\"=hex:00,00,00,00,00,6a,f8,40\r\n"
                                             "\"SunAviFile\"=\"/tmp/日照.avi\"\r\n";
    // Values missing from the registry file keep their current values.
    LoadRegSettings();
    EXPECT_EQ(SunDistPrec, 0.25);
    EXPECT_EQ(MainScopeRadius, 100000);
    EXPECT_EQ(platform::win::narrow(SunAviFile.str()), "/tmp/日照.avi");
    EXPECT_EQ(SunDivPrec, 50);  // missing: unchanged
    EXPECT_EQ(TSunConfig::Flags, 0x12);

    // config.ini's main range radius wins over the registry's.
    write_config("[分析/主客体范围]\n主体范围半径(米)=120\n");
    // LoadRegSettings also reads config.ini, and that file's radius of 120 m replaces the
    // registry's 100000.
    LoadRegSettings();
    EXPECT_EQ(MainScopeRadius, 120000);

    SunNJZtWERatio = 0.75;
    // Writes every registry-backed setting, including ones that were never in the file, which
    // gives the twelve values checked below.
    SaveRegSettings();
    platform::win::Registry reg(root_ / "registry.reg");
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\nexcore\\Settings";
    EXPECT_EQ(reg.get_double(key, L"SunNJZtWERatio").value(), 0.75);
    EXPECT_EQ(reg.get_double(key, L"MainScopeRadius").value(), 120000);
    EXPECT_EQ(reg.get_double(key, L"SunDivPrec").value(), 50);
    EXPECT_EQ(reg.get_string(key, L"SunAviFile").value(), L"/tmp/日照.avi");
    EXPECT_EQ(reg.values(key)->size(), 12u);
}

}  // namespace

TEST(SunConfig, TheDefaultAviFileIsSunAviInTheHomeFolder) {
    // HOME is saved and put back, or unset again if it was unset, so later tests see the
    // environment unchanged.
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    ::setenv("HOME", "/tmp/用户", 1);
    EXPECT_EQ(DefaultAviFile(), L"/tmp/用户/sun.avi");
    if (old) ::setenv("HOME", saved.c_str(), 1); else ::unsetenv("HOME");
}

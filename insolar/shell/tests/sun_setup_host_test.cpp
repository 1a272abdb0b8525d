// The analysis settings dialog and the standards manager run by scripts in cadhost, through a test
// plug-in that starts and stops as the insolar plug-in does: the numbers a command receives, and
// standards made, renamed, edited and deleted in the manager, kept in sunSet.dat on OK and restored
// exactly on Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_command.h"

namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

class SunSetupHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-shell" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "cadhost");
        // The bundled place database, found in the user's config folder.
        fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir_ / "config" / "cadhost" / "zone.dbf");
    }

    /// Runs one cadhost session with the probe loaded; the settings live in this test's folders.
    platform::CommandResult cadhost(const std::string& script) {
        std::ofstream(dir_ / "run.scr", std::ios::binary) << script;
        return platform::run_command("cd " + q(dir_) + " && CADHOST_REGISTRY=" + q(dir_ / "registry.reg") +
                                     " XDG_CONFIG_HOME=" + q(dir_ / "config") + " CADHOST_SUPPORT_DIR=" +
                                     q(dir_ / "nosupport") + " CADHOST_PLUGIN_PATH=" + q(SETUP_PROBE_DIR) + " " +
                                     CADHOST_PROGRAM " --load insolar_setup_probe --script run.scr </dev/null 2>&1");
    }

    /// The lines of `out` that start with `prefix`.
    static std::vector<std::string> lines(const std::string& out, const std::string& prefix) {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    fs::path dir_;
};

TEST_F(SunSetupHostTest, ACommandReceivesTheChosenStandardPlaceTermTimesAndStep) {
    auto r = cadhost(
        "TSUNSETUPPROBE\n"
        "@日照标准=上海标准\n"
        // 上海 from the picker joins the combo; then 北京 again from the combo.
        "@地点选择\n@1122=上海市\n@1123=上海\n@OK\n"
        "@当前地点=北京\n"
        "@1009=冬至\n"
        "@开始=0830\n"
        "@结束=1530\n"
        "@1116=15\n"
        "\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // 北京 of the bundled zone.dbf; 冬至 gives the term's declination.
    const auto params = lines(r.output, "SUNPARAMS");
    ASSERT_EQ(params.size(), 1u) << r.output;
    std::istringstream in(params[0].substr(10));
    double lon = 1, lat = 1, decl = 0, te = 0;
    int start = 0, end = 0, step = 0, orientation = -1;
    in >> lon >> lat >> decl >> te >> start >> end >> step >> orientation;
    EXPECT_NEAR(lon, 116.4074, 1e-9);
    EXPECT_NEAR(lat, 39.9042, 1e-9);
    EXPECT_NEAR(decl, -23.44, 0.05);
    EXPECT_EQ(start, 510);
    EXPECT_EQ(end, 930);
    EXPECT_EQ(step, 30) << "twice the interval";
    EXPECT_EQ(orientation, 1) << "上海标准 uses the facing-dependent rule";
    const auto state = lines(r.output, "SUNSTATE");
    ASSERT_FALSE(state.empty());
    EXPECT_NE(state[0].find("current=上海标准 city=北京"), std::string::npos) << state[0];
    EXPECT_EQ(lines(r.output, "SUNCITY"), (std::vector<std::string>{"SUNCITY 北京", "SUNCITY 上海"}));
    EXPECT_NE(state[0].find("-12-2"), std::string::npos) << "the term's day in the same year: " << state[0];
}

TEST_F(SunSetupHostTest, ManagerOkKeepsTheNewStandardInTheSettingsFile) {
    auto r = cadhost(
        "TSUNSETUPPROBE\n"
        "@1244=配置管理器...\n"
        "@新建\n@1247=测试标准\n@OK\n"
        "@改名\n@1247=小区标准\n@OK\n"
        "@1116=25\n@开始=0800\n"
        "@1244=国家标准\n@删除\n"
        "@OK\n"
        "@OK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(dir_ / "config" / "cadhost" / "sunSet.dat"));

    // A new session reads the standards back from sunSet.dat.
    auto next = cadhost("TSUNSTATEPROBE\n");
    ASSERT_EQ(next.status, 0) << next.output;
    const auto stds = lines(next.output, "SUNSTD");
    ASSERT_EQ(stds.size(), 2u) << next.output;
    EXPECT_EQ(stds[0].rfind("SUNSTD 上海标准 ", 0), 0u) << stds[0];
    EXPECT_EQ(stds[1].rfind("SUNSTD 小区标准 interval=25 start=08:00", 0), 0u) << stds[1];
}

TEST_F(SunSetupHostTest, ManagerCancelRestoresThePreviousListExactly) {
    auto before = cadhost("TSUNSTATEPROBE\n");
    ASSERT_EQ(before.status, 0) << before.output;
    auto r = cadhost(
        "TSUNSETUPPROBE\n"
        "@1244=配置管理器...\n"
        "@新建\n@1247=临时标准\n@OK\n@1116=40\n"
        "@1244=上海标准\n@改名\n@1247=改掉的名字\n@OK\n@结束=1700\n"
        "@删除\n"
        "@CANCEL\n"
        "@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(lines(r.output, "SUNSTD"), lines(before.output, "SUNSTD")) << r.output;
    EXPECT_EQ(lines(r.output, "SUNSTATE"), lines(before.output, "SUNSTATE")) << r.output;
}

}  // namespace

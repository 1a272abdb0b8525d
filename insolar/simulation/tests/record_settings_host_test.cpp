// The record settings dialog run by scripts in cadhost through a test plug-in: the path confirmed
// with "确定" is the default of the next dialog, in the same run and, through the registry written
// at unload, in the next run; "取消" changes nothing, also after browsing.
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

class RecordSettingsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-simulation" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "cadhost");
        fs::create_directories(dir_ / "home");
    }

    /// One cadhost session with the probe loaded; settings and home folder are this test's own.
    platform::CommandResult cadhost(const std::string& script) {
        std::ofstream(dir_ / "run.scr", std::ios::binary) << script;
        return platform::run_command("cd " + q(dir_) + " && HOME=" + q(dir_ / "home") + " CADHOST_REGISTRY=" +
                                     q(dir_ / "registry.reg") + " XDG_CONFIG_HOME=" + q(dir_ / "config") +
                                     " CADHOST_SUPPORT_DIR=" + q(dir_ / "nosupport") + " CADHOST_PLUGIN_PATH=" +
                                     q(RECORD_PROBE_DIR) + " " CADHOST_PROGRAM
                                     " --load insolar_record_probe --script run.scr </dev/null 2>&1");
    }

    static std::vector<std::string> lines(const std::string& out, const std::string& prefix) {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(RecordSettingsHostTest, TheConfirmedPathIsTheNextDefaultAlsoInTheNextRun) {
    const std::string home_avi = (dir_ / "home" / "sun.avi").string();
    const std::string chosen = (dir_ / "录像" / "日照.avi").string();
    auto r = cadhost(
        "TRECORDSETPROBE\n"
        "@1047=" + chosen + "\n"
        "@确定\n"
        // The next dialog starts with it; Cancel after browsing to another file keeps it.
        "TRECORDSETPROBE\n"
        "@浏览\n" + (dir_ / "other.avi").string() + "\n"
        "@取消\n"
        "TRECORDSETPROBE\n"
        "@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("录像设置"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("filter: Windows 视频文件 (*.avi)  *.AVI"), std::string::npos) << "the browse filter\n" << r.output;
    EXPECT_NE(r.output.find(home_avi), std::string::npos) << "the first dialog shows the default in the home folder\n"
                                                        << r.output;
    EXPECT_EQ(lines(r.output, "AVIPATH"),
              (std::vector<std::string>{"AVIPATH " + chosen, "AVIPATH " + chosen, "AVIPATH " + chosen}));

    // The registry written at unload carries the path into the next run.
    auto next = cadhost("TRECORDSETPROBE\n@OK\n");
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(lines(next.output, "AVIPATH"), (std::vector<std::string>{"AVIPATH " + chosen}));
}

TEST_F(RecordSettingsHostTest, BrowsingFillsThePathThatOkKeeps) {
    const std::string browsed = (dir_ / "b.avi").string();
    auto r = cadhost("TRECORDSETPROBE\n@1349\n" + browsed + "\n@OK\nTRECORDPATHPROBE\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(lines(r.output, "AVIPATH"), (std::vector<std::string>{"AVIPATH " + browsed, "AVIPATH " + browsed}));
}

TEST_F(RecordSettingsHostTest, AStoredPathIsUsedAsItStands) {
    auto first = cadhost("TRECORDPATHPROBE\n");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(lines(first.output, "AVIPATH"),
              (std::vector<std::string>{"AVIPATH " + (dir_ / "home" / "sun.avi").string()}));
    // A value written by another installation, drive letter and all, is kept.
    auto r = cadhost("TRECORDSETPROBE\n@1047=c:\\sun.avi\n@OK\n");
    ASSERT_EQ(r.status, 0) << r.output;
    auto next = cadhost("TRECORDPATHPROBE\n");
    EXPECT_EQ(lines(next.output, "AVIPATH"), (std::vector<std::string>{"AVIPATH c:\\sun.avi"}));
}

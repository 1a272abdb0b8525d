// TShadow run by scripts in cadhost with the insolar plug-in: the modeless simulation dialog
// opens over the drawing after the two picks and the model pick, takes its lines at the command
// prompt and @WAIT, plays to the end time, and Escape closes it; a second TShadow only focuses the
// open dialog, and Esc at the second pick opens none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>

#include "platform/run_command.h"

namespace fs = std::filesystem;

namespace {

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

class ShadowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-simulation-shadow" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "cadhost");
        fs::create_directories(dir_ / "home");
    }
    /// Runs `script` in cadhost with the insolar plug-in, after the shell's `limits` ("ulimit -f 100 && ").
    platform::CommandResult cadhost(const std::string& script, const std::string& limits = "") {
        std::ofstream(dir_ / "run.scr", std::ios::binary) << script;
        return platform::run_command("cd " + q(dir_) + " && " + limits + "HOME=" + q(dir_ / "home") + " CADHOST_REGISTRY=" +
                                     q(dir_ / "registry.reg") + " XDG_CONFIG_HOME=" + q(dir_ / "config") + " " CADHOST_PROGRAM
                                     " --load insolar --script run.scr </dev/null 2>&1");
    }
    static int count(const std::string& out, const std::string& what) {
        int n = 0;
        for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
        return n;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(ShadowHostTest, TheDialogTakesItsLinesAtThePromptPlaysAndEscapeClosesIt) {
    auto r = cadhost("TShadow\n0,-50000\n0,0\n\n"
                     "@1075=14:58\n@1346\n@1094\n@WAIT 1000\n"
                     "TShadow\n"                      // only focuses the open dialog: no picks asked
                     "@1075:key=Escape\n"
                     "TShadow\n0,0\n@ESC\n"           // Esc at the second pick: no dialog
                     "QUIT\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(count(r.output, "Dialog \"日照仿真\" (211)"), 1) << r.output;
    EXPECT_NE(r.output.find("1072 slider    = 660 [540..900]"), std::string::npos) << r.output;
    EXPECT_EQ(count(r.output, "初始观察位置"), 2) << "the second TShadow asks nothing: " << r.output;
    EXPECT_EQ(count(r.output, "初始观察方向"), 2) << r.output;
    EXPECT_EQ(r.output.find("发生异常"), std::string::npos) << r.output;
}

TEST_F(ShadowHostTest, AutoRecordWritesOneFrameAStepWithTheTimeStamped) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
    const fs::path avi = dir_ / "录像" / "日照.avi";
    fs::create_directories(avi.parent_path());
    auto r = cadhost("TShadow\n0,-50000\n0,0\n\n"
                     "@1093\n@1047=" + avi.string() + "\n@确定\n"
                     "@1347\n@1073=14:50\n@1346\n@1094\n@WAIT 5000\n"
                     "@1075:key=Escape\nQUIT\n");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(avi)) << r.output;
    const auto probe = platform::run_command("ffprobe -v error -select_streams v:0 -show_entries "
                                             "stream=width,height,r_frame_rate:packet=pts -of csv=p=0 " + q(avi) + " 2>&1");
    ASSERT_EQ(probe.status, 0) << probe.output;
    EXPECT_NE(probe.output.find("25/1"), std::string::npos) << probe.output;
    for (const char* pts : {"\n0\n", "\n25\n", "\n50\n", "\n75\n", "\n100\n"})
        EXPECT_NE(("\n" + probe.output).find(pts), std::string::npos) << pts << " in " << probe.output;
    EXPECT_EQ(count(probe.output, "\n"), 6) << "one stream line and five packets: " << probe.output;
    // The first frame's top-left corner carries the red time text.
    const fs::path png = dir_ / "first.png";
    ASSERT_EQ(platform::run_command("ffmpeg -v error -y -i " + q(avi) + " -frames:v 1 " + q(png) + " 2>&1").status, 0);
    const auto red = platform::run_command(
        "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png.string() +
        "').convert('RGB'); print(sum(1 for y in range(14) for x in range(40) if (lambda p: p[0] > 150 and p[1] < 90 "
        "and p[2] < 90)(im.getpixel((x, y)))))\"");
    ASSERT_EQ(red.status, 0) << red.output;
    EXPECT_GT(std::stoi(red.output), 10) << "red pixels of the time text";
}

TEST_F(ShadowHostTest, AnExistingFileAnsweredNoStaysAndTheAnimationPlays) {
    const fs::path avi = dir_ / "old.avi";
    const std::string old_bytes = "not a video, and it must stay exactly so";
    std::ofstream(avi, std::ios::binary) << old_bytes;
    auto r = cadhost("TShadow\n0,-50000\n0,0\n\n"
                     "@1093\n@1047=" + avi.string() + "\n@确定\n"
                     "@1347\n@1073=14:54\n@1346\n@1094\n@NO\n@WAIT 3000\n"
                     "@1075:key=Escape\nQUIT\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("文件已经存在"), std::string::npos) << r.output;
    std::ifstream in(avi, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old_bytes);
}

TEST_F(ShadowHostTest, PlaceDateAndVideoPathOutliveTheSession) {
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "support" / "zone.dbf", dir_ / "config" / "cadhost" / "zone.dbf");
    const fs::path avi = dir_ / "later.avi";
    // The database cancelled keeps 北京; 保定 picked twice is listed once; then a date and a path.
    auto first = cadhost("TShadow\n0,-50000\n0,0\n\n"
                         "@1007=地区数据库...\n@CANCEL\n"
                         "@1007=地区数据库...\n@省份=河北省\n@地区和城市=保定\n@OK\n"
                         "@1007=地区数据库...\n@省份=河北省\n@地区和城市=保定\n@OK\n"
                         "@1242=2027-03-20\n"
                         "@1093\n@1047=" + avi.string() + "\n@确定\n"
                         "@1075:key=Escape\nQUIT\n");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(fs::exists(dir_ / "config" / "cadhost" / "sunSet.dat")) << first.output;
    auto second = cadhost("TShadow\n0,-50000\n0,0\n\n@1075:key=Escape\nQUIT\n");
    ASSERT_EQ(second.status, 0) << second.output;
    const auto opened = second.output.find("Dialog \"日照仿真\" (211)");
    ASSERT_NE(opened, std::string::npos) << second.output;
    const std::string dump = second.output.substr(opened);
    EXPECT_NE(dump.find("1007 droplist  \"地点\" = \"保定\" {北京 | 保定 | 地区数据库...}"), std::string::npos) << dump;
    EXPECT_NE(dump.find("1242 date      = 2027-03-20"), std::string::npos) << dump;
    std::ifstream registry(dir_ / "registry.reg", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(registry)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find(avi.filename().string()), std::string::npos) << stored;
}

// Past the file-size limit the recording fails: the old video keeps every byte, no temporary file
// is left, the failure is printed with its reason and the run fails, while the animation plays.
TEST_F(ShadowHostTest, ARecordingPastTheFileSizeLimitSaysSoAndKeepsTheOldFile) {
    const fs::path avi = dir_ / "videos" / "old.avi";
    fs::create_directories(avi.parent_path());
    const std::string old_bytes = "the user's earlier video";
    std::ofstream(avi, std::ios::binary) << old_bytes;
    // 200 blocks hold the settings files written at unload, not five frames of the view.
    auto r = cadhost("TShadow\n0,-50000\n0,0\n\n"
                     "@1093\n@1047=" + avi.string() + "\n@确定\n"
                     "@1347\n@1073=14:50\n@1346\n@1094\n@YES\n@WAIT 5000\n"
                     "@1075:key=Escape\nQUIT\n",
                     "ulimit -f 200 && ");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("录像失败：cannot write " + avi.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    std::ifstream in(avi, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old_bytes);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(avi.parent_path())) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

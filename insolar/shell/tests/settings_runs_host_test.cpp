// The settings runs in cadhost through a probe plug-in: the header echoed on the command line,
// checked as text, the outputs, and nothing printed after a cancel; and an analysis dialog family
// that keeps its interval apart from the settings'.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Holds the exit status of the host process and everything it printed, stderr included.
struct HostRun {
    int status = -1;
    std::string out;
};

// Wraps a path in single quotes for the shell command line.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

class SettingsRunsHostTest : public ::testing::Test {
protected:
    // Each test gets a folder named after it under the build tree, emptied first, so a registry or
    // sunSet.dat from an earlier run is never read.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "settings-runs" / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "cadhost");
    }
    // Writes the script, then runs cadhost in the test folder with the registry, the config folder
    // and the support folder all inside it. The support folder is never created. The probe plug-in
    // is loaded, input comes from /dev/null, and stderr joins the output.
    HostRun cadhost(const std::string& args, const std::string& script) {
        std::ofstream(dir_ / "run.scr", std::ios::binary) << script;
        auto r = platform::run_command("cd " + q(dir_) + " && CADHOST_REGISTRY=" + q(dir_ / "registry.reg") +
                                       " XDG_CONFIG_HOME=" + q(dir_ / "config") + " CADHOST_SUPPORT_DIR=" +
                                       q(dir_ / "nosupport") + " CADHOST_PLUGIN_PATH=" + q(SETTINGS_PROBE_DIR) + " " +
                                       CADHOST_PROGRAM " --load insolar_settings_probe " + args +
                                       " --script run.scr </dev/null 2>&1");
        return {r.status, r.output};
    }
    // The scripts type dates in the current year, so the expected headers carry that year too.
    static std::string year() {
        std::time_t now = std::time(nullptr);
        return std::to_string(std::localtime(&now)->tm_year + 1900);
    }
    /// Stands in an expected header for the date the dialog showed.
    inline static const std::string kShownDate = "<shown date>";
    /// The date of the dialog's date control as its dump lists it ("1243 date = 2026-12-16"), as
    /// "%4d年%2d月%2d日".
    static std::string dialog_date(const std::string& out) {
        // For "1243 date      = 2023-06-21" this gives "2023年 6月21日", with the month padded to two
        // places as the header prints it. When that line is missing, the returned text matches no
        // header and the case fails with the output shown.
        int y = 0, m = 0, d = 0;
        const size_t at = out.find("1243 date      = ");
        if (at == std::string::npos || std::sscanf(out.c_str() + at, "1243 date      = %d-%d-%d", &y, &m, &d) != 3)
            return "(no date control)";
        char text[32];
        std::snprintf(text, sizeof text, "%4d年%2d月%2d日", y, m, d);
        return text;
    }
    fs::path dir_;
};

TEST_F(SettingsRunsHostTest, HeaderStatesCityChosenDateWholeHoursAndStep) {
    struct Case {
        const char* name;
        std::string script;
        std::string header;
        const char* result;
    };
    // The date is the one the dialog shows (its date control as the dump lists it), which is not
    // the standard's 22 December unless chosen.
    const std::string shown = "\n北京：" + kShownDate;
    // With the settings' interval of 10, the step is 20 and times are in minutes, so 9 to 15 is
    // 540 to 900. Typing 0830 gives 510, shown as 8 in the header. Interval 5 gives a step of 10,
    // and 15 gives 30. Sun runs leave the orientation at -1, while window results are matched only
    // up to the space before it.
    const Case cases[] = {
        {"defaults: the step is twice the interval", "TSUNRUNPROBE\n\n",
         shown + "\n测试时间：9～15；时间间隔：20分\n", "RUNRESULT ok 540 900 20 -1"},
        {"8:30 prints as 8", "TSUNRUNPROBE\n@开始=0830\n@1116=5\n\n",
         shown + "\n测试时间：8～15；时间间隔：10分\n", "RUNRESULT ok 510 900 10 -1"},
        {"window run passes the orientation flag", "TWINDOWRUNPROBE\n\n",
         shown + "\n测试时间：9～15；时间间隔：20分\n", "RUNRESULT ok 540 900 20 "},
        // The header tells the day and step the run uses, not the standard's own.
        {"a date and interval chosen in the dialog", "TSUNRUNPROBE\n@1243=" + year() + "-06-21\n@1116=5\n\n",
         "\n北京：" + year() + "年 6月21日\n测试时间：9～15；时间间隔：10分\n", "RUNRESULT ok 540 900 10 -1"},
        {"the same in a window run", "TWINDOWRUNPROBE\n@1243=" + year() + "-03-05\n@1116=15\n\n",
         "\n北京：" + year() + "年 3月 5日\n测试时间：9～15；时间间隔：30分\n", "RUNRESULT ok 540 900 30 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing sunSet.dat makes each run start from the defaults instead of what the previous
        // case left.
        fs::remove(dir_ / "config" / "cadhost" / "sunSet.dat");   // each case from the defaults
        HostRun r = cadhost("", c.script);
        ASSERT_EQ(r.status, 0) << r.out;
        std::string header = c.header;
        // The placeholder is replaced by the date this run's dialog showed, read back from its
        // dump.
        if (const size_t at = header.find(kShownDate); at != std::string::npos)
            header.replace(at, kShownDate.size(), dialog_date(r.out));
        EXPECT_NE(r.out.find(header), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.result), std::string::npos) << r.out;
    }
}

TEST_F(SettingsRunsHostTest, CancelPrintsNothingAndReturnsFalse) {
    for (const char* command : {"TSUNRUNPROBE", "TWINDOWRUNPROBE", "TPOINTRUNPROBE"}) {
        SCOPED_TRACE(command);
        HostRun r = cadhost("", std::string(command) + "\n@CANCEL\n");
        ASSERT_EQ(r.status, 0) << r.out;
        // All outputs keep their -1 start values, with the height printed as -1.00, and no header
        // is echoed.
        EXPECT_NE(r.out.find("RUNRESULT cancelled -1 -1 -1 -1 -1.00"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("测试时间"), std::string::npos) << r.out;
    }
}

TEST_F(SettingsRunsHostTest, PointRunEchoesTheHeightWithTheDrawingsPrecision) {
    // The drawing sets $LUPREC to 2, so a height typed as 1500 is echoed as 1500.00.
    std::ofstream(dir_ / "make.py") << "import ezdxf\ndoc = ezdxf.new('R2010')\ndoc.header['$LUPREC'] = 2\ndoc.header['$INSUNITS'] = 4\n"
                                       "doc.saveas('luprec2.dxf')\n";
    auto made = platform::run_command("cd " + q(dir_) + " && /usr/bin/python3 make.py 2>&1");
    // Without the ezdxf module the drawing cannot be made, so the test is skipped instead of
    // failed.
    if (made.status != 0) GTEST_SKIP() << "python3-ezdxf is needed to make the drawing: " << made.output;
    HostRun r = cadhost("luprec2.dxf", "TPOINTRUNPROBE\n@计算高度=1500\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n测试时间：9～15；时间间隔：20分；计算高度：1500.00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("RUNRESULT ok 540 900 20 -1 1500.00"), std::string::npos) << r.out;
}

TEST_F(SettingsRunsHostTest, OutlineFamilyRemembersItsIntervalAndLeavesTheMainOne) {
    // Runs two outline dialogs, then a sun run, in one session. The first dialog sets 45 and the
    // second confirms without typing; both must show 45 while the settings' interval stays 10.
    HostRun r = cadhost("", "TOUTLINEPROBE\n@1116=45\n\nTOUTLINEPROBE\n\nTSUNRUNPROBE\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("RUNOUTLINE shown=45 settings=10"), std::string::npos) << r.out;
    // The search starts after the first RUNOUTLINE line, so it finds the second one.
    const auto second = r.out.find("RUNOUTLINE shown=45 settings=10", r.out.find("RUNOUTLINE") + 1);
    EXPECT_NE(second, std::string::npos) << "the second run opens with the interval left by the first\n" << r.out;
    // A step of 20 shows the sun run still used the interval 10.
    EXPECT_NE(r.out.find("时间间隔：20分"), std::string::npos) << "the main interval is untouched\n" << r.out;
}

}  // namespace

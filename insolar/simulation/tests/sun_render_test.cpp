// The simulation dialog driven line by line as a modeless panel: its fresh state, the time and
// height checks (reported when an edit loses the focus, silent under the watcher), the animation
// ending at the end time, the shadow modes against the face limit, Enter and Esc, and the sun
// direction against a closed form.
#include "insolar/simulation/sun_render.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/driver.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"
#include "platform/mfc/ui/resources.h"

#include "scene_host.h"
#include "sun_panel_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using P = TADSGePoint3d;
using sim_test::HostTest;
namespace fs = std::filesystem;

ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("sun_render_test");
        add_sun_render_templates(*m);
        add_progress_templates(*m);
        return m;
    }();
    return *module;
}

class SunRenderTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        sun_panel_test::use_test_standard();
        templates_ = std::make_unique<ui::ResourceScope>(resources());
        saved_limit_ = TSunConfig::SimMaxFaces;
    }
    void TearDown() override {
        if (CSunRender::s_open) CSunRender::s_open->DestroyWindow();
        TSunConfig::SimMaxFaces = saved_limit_;
        templates_.reset();
        HostTest::TearDown();
    }
    /// Opens the dialog over an empty drawing (Enter at the model pick) with a 10 m box scene.
    CSunRender& open() {
        start("\n");
        auto* d = new CSunRender(nullptr);
        CSunRender::s_open = d;
        EXPECT_TRUE(d->Create(CSunRender::IDD, nullptr));
        d->ShowWindow(SW_SHOWNORMAL);
        CSunSample& v = d->m_view;
        v.m_groundFace = QVGe3DFace(P(-50, -50, 0), P(50, -50, 0), P(50, 50, 0), P(-50, 50, 0));
        v.m_slabs.Append(new TDbSlab(TBulgeOutline{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 0, 20));
        v.m_modelBottom = 0;
        v.m_modelTop = 20.4;
        v.BuildScene();
        d->m_heightSlider.SetRange(0, 20);
        return *d;
    }
    /// Applies panel lines one by one, as the command prompt would; fails the test on a refusal.
    void lines(const std::string& text) {
        start(text);
        sun_panel_test::offer_lines(*reader_);
    }
    static std::string text_of(CWnd& w) { return sun_panel_test::text_of(w); }
    int count(const std::string& what) const { return sun_panel_test::count_in(printed(), what); }
    std::unique_ptr<ui::ResourceScope> templates_;
    int saved_limit_ = 0;
};

TEST_F(SunRenderTest, AFreshDialogShowsTheDayAndGroundShadows) {
    TSunSettings::StartHour = 7, TSunSettings::EndHour = 17;   // whatever the settings hold
    CSunRender& d = open();
    EXPECT_EQ(text_of(d.StartEdit), "09:00");
    EXPECT_EQ(text_of(d.m_current), "11:00");
    EXPECT_EQ(text_of(d.EndEdit), "15:00");
    EXPECT_EQ(d.m_timeSlider.GetRangeMin(), 540);
    EXPECT_EQ(d.m_timeSlider.GetRangeMax(), 900);
    EXPECT_EQ(d.m_timeSlider.GetPos(), 660);
    EXPECT_EQ(text_of(*d.GetDlgItem(CSunRender::kStep)), "3");
    EXPECT_EQ(text_of(d.m_heightEdit), "0");
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kGround), BST_CHECKED);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kAll), BST_UNCHECKED);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kRoofs), BST_CHECKED);
    EXPECT_FALSE(d.m_playing);
    EXPECT_TRUE(d.m_view.HasContext());
}

TEST_F(SunRenderTest, TimesAreCheckedWhenTheFocusLeavesAndSilentlyUnderTheWatcher) {
    CSunRender& d = open();
    // Typing a start after the end: the watcher runs and says nothing.
    lines("@1073=16:00\n@WAIT 200\n");
    EXPECT_EQ(count("无效的开始时间"), 0) << printed();
    EXPECT_EQ(d.m_timeSlider.GetRangeMin(), 540) << "nothing applied";
    // Leaving the edit reports it once.
    lines("@1346\n");   // the focus goes to a button
    EXPECT_EQ(count("无效的开始时间"), 1) << printed();
    // A valid range applies and clamps the current time (11:00) into it.
    lines("@1073=12:00\n@1346\n");
    EXPECT_EQ(d.m_timeSlider.GetRangeMin(), 720);
    EXPECT_EQ(text_of(d.m_current), "12:00");
    EXPECT_EQ(d.m_timeSlider.GetPos(), 720);
    // A current time outside the range.
    lines("@1075=16:30\n@1346\n");
    EXPECT_EQ(count("无效的当前时间"), 1) << printed();
}

TEST_F(SunRenderTest, HeightEditAppliesWholeNumbersAndRefusesHeightsAboveTheModel) {
    CSunRender& d = open();
    lines("@1077=12.\n@WAIT 200\n");
    EXPECT_EQ(d.m_view.m_shadowHeight, 0) << "an unfinished number applies nothing";
    lines("@1077=12.5\n@WAIT 200\n");
    EXPECT_EQ(d.m_view.m_shadowHeight, 12.5);
    EXPECT_EQ(d.m_heightSlider.GetPos(), 13);
    lines("@1077=30\n@1346\n");
    EXPECT_EQ(count("无效的阴影高度"), 1) << printed();
    EXPECT_EQ(d.m_view.m_shadowHeight, 12.5);
    // Text that is no number is refused as well, not taken for the last good height.
    lines("@1077=abc\n@1346\n");
    EXPECT_EQ(count("无效的阴影高度"), 2) << printed();
    EXPECT_EQ(d.m_view.m_shadowHeight, 12.5);
}

TEST_F(SunRenderTest, ATermMovesTheDatePickerAndATermsDateSelectsTheTerm) {
    CSunRender& d = open();
    TSunSettings::AnaDate = TSunDate(2031, 3, 1);
    lines("@1009=夏至\n");
    EXPECT_EQ(TSunSettings::AnaDate.Year, 2031);
    EXPECT_EQ(TSunSettings::AnaDate.Month, 6);
    SYSTEMTIME st{};
    d.DatePicker.GetTime(&st);
    EXPECT_EQ(st.wYear, 2031);
    EXPECT_EQ(st.wMonth, 6);
    EXPECT_EQ(st.wDay, TSunSettings::AnaDate.Day);
    // Back on the winter solstice's date by the picker: the term list follows.
    lines("@1242=2031-12-22\n");
    EXPECT_EQ(text_of(d.STermCombo), "冬至");
}

TEST_F(SunRenderTest, TheAnimationStopsAtTheEndTime) {
    CSunRender& d = open();
    lines("@1075=14:58\n@1346\n@1094\n");
    ASSERT_TRUE(d.m_playing);
    lines("@WAIT 1000\n");
    EXPECT_EQ(text_of(d.m_current), "15:00");
    EXPECT_FALSE(d.m_playing);
    EXPECT_EQ(text_of(d), "日照仿真");
    // Play again at the end: one tick, and it stops.
    lines("@1094\n");
    EXPECT_TRUE(d.m_playing);
    lines("@WAIT 1000\n");
    EXPECT_FALSE(d.m_playing);
    EXPECT_EQ(text_of(d.m_current), "15:00");
}

TEST_F(SunRenderTest, TicksQueuedBehindASlowStepAreDroppedAndTheDialogKeepsTheFocus) {
    CSunRender& d = open();
    lines("@1094\n");
    ASSERT_TRUE(d.m_playing);
    // Three ticks wait in the queue when the next one comes: that one step runs, they do not.
    for (int i = 0; i < 3; ++i) d.PostMessage(WM_TIMER, CSunRender::kAnimationTimer, 0);
    lines("@WAIT 1000\n");
    EXPECT_EQ(text_of(d.m_current), "11:03");
    lines("@WAIT 1000\n");
    EXPECT_EQ(text_of(d.m_current), "11:06");
    EXPECT_EQ(d.SendMessage(WM_ACAD_KEEPFOCUS, 0, 0), TRUE);
}

TEST_F(SunRenderTest, UpdatingTheModelOverTheFaceLimitReturnsToGroundShadows) {
    CSunRender& d = open();
    TSunConfig::SimMaxFaces = 5000;
    lines("@1106\n@WAIT 100\n");
    ASSERT_TRUE(d.m_view.m_bAllShadows);
    ASSERT_FALSE(d.m_heightEdit.IsWindowEnabled());
    // The model picked again (Enter: all of it) has more faces than the new limit allows.
    TSunConfig::SimMaxFaces = 0;
    lines("@1153\n\n");
    EXPECT_FALSE(d.m_view.m_bAllShadows);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kGround), BST_CHECKED);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kAll), BST_UNCHECKED);
    EXPECT_TRUE(d.m_heightSlider.IsWindowEnabled());
    EXPECT_TRUE(d.m_heightEdit.IsWindowEnabled());
    EXPECT_EQ(count("建筑物规模过大"), 1) << printed();
}

TEST_F(SunRenderTest, TheEyeIsInMetresInBothUnitsAndASecondRunOnlyFocusesTheDialog) {
    struct Case {
        const char* name;
        bool metres;
        const char* picks;
    } cases[] = {
        {"millimetre drawing", false, "10000,-20000,1500\n0,0\n\n"},
        {"metre drawing", true, "10,-20,1.5\n0,0\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_database(std::make_unique<AcDbDatabase>());
        if (c.metres) db_->setInsunits(AcDb::kUnitsMeters);
        start(c.picks);
        TShadow();
        ASSERT_NE(CSunRender::s_open, nullptr) << printed();
        CSunRender& d = *CSunRender::s_open;
        EXPECT_NEAR(d.m_view.m_eye.x, 10, 1e-9);
        EXPECT_NEAR(d.m_view.m_eye.y, -20, 1e-9);
        EXPECT_NEAR(d.m_view.m_eye.z, 1.5, 1e-9);
        // Again while it is open: no picks are asked, the open dialog takes the focus.
        const std::size_t asked = printed().size();
        ::SetFocus(nullptr);
        start("");
        TShadow();
        EXPECT_EQ(CSunRender::s_open, &d);
        EXPECT_EQ(printed().find("初始观察位置", asked), std::string::npos) << printed();
        EXPECT_EQ(::GetFocus(), d.m_hWnd);
        d.DestroyWindow();
        EXPECT_EQ(CSunRender::s_open, nullptr);
    }
}

TEST_F(SunRenderTest, FramesKeepTheFirstFramesSizeWhenTheDialogIsResizedWhileRecording) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
    CSunRender& d = open();
    const fs::path avi = sim_test::temp_dir("render-resize") / "resize.avi";
    d.m_aviPath = avi.c_str();
    CRect view;
    d.m_view.GetClientRect(&view);
    lines("@1347\n@1073=14:50\n@1346\n@1094\n@WAIT 2000\n");
    ASSERT_NE(d.m_avi, nullptr) << printed();
    CRect outer;
    d.GetWindowRect(&outer);
    d.MoveWindow(outer.left, outer.top, outer.Width() + 120, outer.Height() + 80, TRUE);
    CRect grown;
    d.m_view.GetClientRect(&grown);
    ASSERT_NE(grown.Width(), view.Width()) << "the view follows the dialog";
    lines("@WAIT 5000\n");
    ASSERT_FALSE(d.m_playing);
    const auto probe = platform::run_command("ffprobe -v error -select_streams v:0 -show_entries frame=width,height "
                                             "-of csv=p=0 '" + avi.string() + "' 2>&1");
    ASSERT_EQ(probe.status, 0) << probe.output;
    const std::string size = std::to_string(view.Width()) + "," + std::to_string(view.Height());
    int frames = 0;
    std::istringstream in(probe.output);
    for (std::string line; std::getline(in, line); ++frames) EXPECT_EQ(line, size);
    EXPECT_EQ(frames, 5);
}

TEST(SunRenderPictures, PlayIsATriangleAndStopASquare) {
    CBitmap play, stop;
    ASSERT_TRUE(play.allocate(15, 15));
    ASSERT_TRUE(stop.allocate(15, 15));
    DrawPlayStopPictures(play, stop);
    auto at = [](const CBitmap& b, int x, int y) { return b.pixels[static_cast<std::size_t>(y) * b.width + x] & 0xFFFFFF; };
    // The triangle: wide at its base on the left, a point on the middle row at the right.
    EXPECT_EQ(at(play, 4, 7), 0u);
    EXPECT_EQ(at(play, 11, 7), 0u);
    EXPECT_EQ(at(play, 4, 3), 0u);
    EXPECT_EQ(at(play, 11, 3), 0xFFFFFFu);
    EXPECT_EQ(at(play, 0, 0), 0xFFFFFFu);
    // The square: filled in the middle, white round it.
    EXPECT_EQ(at(stop, 7, 7), 0u);
    EXPECT_EQ(at(stop, 4, 4), 0u);
    EXPECT_EQ(at(stop, 10, 10), 0u);
    EXPECT_EQ(at(stop, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(stop, 12, 7), 0xFFFFFFu);
}

TEST_F(SunRenderTest, ARecordingThatCannotStartSaysSoAndTheAnimationPlays) {
    CSunRender& d = open();
    const fs::path avi = sim_test::temp_dir("render-no") / "old.avi";
    std::ofstream(avi, std::ios::binary) << "old";
    d.m_aviPath = avi.c_str();
    lines("@1347\n@1094\n@NO\n");
    EXPECT_TRUE(d.m_playing);
    EXPECT_EQ(d.m_avi, nullptr);
    EXPECT_EQ(text_of(d), "日照仿真(无法自动录像，请关闭动画后检查录像设置!)");
    EXPECT_FALSE(d.GetDlgItem(CSunRender::kAutoRecord)->IsWindowEnabled()) << "no settings while playing";
    lines("@WAIT 1000\n");
    EXPECT_EQ(text_of(d.m_current), "11:03");
    lines("@1094\n");
    EXPECT_FALSE(d.m_playing);
    EXPECT_EQ(text_of(d), "日照仿真");
    EXPECT_EQ(fs::file_size(avi), 3u);
}

TEST_F(SunRenderTest, AllShadowsAgainstTheFaceLimit) {
    CSunRender& d = open();
    TSunConfig::SimMaxFaces = 2;   // the scene has more faces
    lines("@1106\n");
    EXPECT_FALSE(d.m_view.m_bAllShadows);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kGround), BST_CHECKED);
    EXPECT_EQ(d.IsDlgButtonChecked(CSunRender::kAll), BST_UNCHECKED);
    EXPECT_EQ(count("建筑物规模过大"), 1) << printed();
    TSunConfig::SimMaxFaces = 5000;
    lines("@1106\n@WAIT 100\n");
    EXPECT_TRUE(d.m_view.m_bAllShadows);
    EXPECT_TRUE(d.m_facePairsReady);
    EXPECT_FALSE(d.m_heightSlider.IsWindowEnabled());
    lines("@1150\n");
    EXPECT_FALSE(d.m_view.m_bAllShadows);
    EXPECT_TRUE(d.m_heightSlider.IsWindowEnabled());
}

TEST_F(SunRenderTest, EnterKeepsTheDialogAndEscapeClosesIt) {
    open();
    lines("@1075:key=Enter\n");
    ASSERT_NE(CSunRender::s_open, nullptr);
    lines("@1075:key=Escape\n");
    EXPECT_EQ(CSunRender::s_open, nullptr);
}

TEST_F(SunRenderTest, SunVectorAtNoonInWinter) {
    CSunRender& d = open();
    // 39.95 degrees north on the winter solstice (declination -23.45) at 12:00 true solar time:
    // the sun stands due south at 90 - 39.95 - 23.45 = 26.6 degrees and lights toward the north.
    d.Zone.Longitude = L"116.47";
    d.Zone.Latitude = L"39.95";
    TSunSettings::AnaDate = TSunDate(2026, 12, 22);
    const double declination = TSunSettings::AnaDate.GetDeclination();
    ASSERT_NEAR(declination, -23.45, 0.05);
    lines("@1075=12:00\n@1346\n");
    TSunStdSet* standard = GetCurSunStd();
    ASSERT_NE(standard, nullptr);
    const auto saved = standard->TimeBasis;
    standard->TimeBasis = 0;   // true solar time
    const P dir = d.GetSunVector();
    standard->TimeBasis = saved;
    const double h = (90 - 39.95 + declination) * std::numbers::pi / 180;
    EXPECT_NEAR(h * 180 / std::numbers::pi, 26.6, 0.05);
    EXPECT_NEAR(dir.x, 0, 1e-3);
    EXPECT_NEAR(dir.y, std::cos(h), 1e-3);
    EXPECT_NEAR(dir.z, -std::sin(h), 1e-3);
}

}  // namespace

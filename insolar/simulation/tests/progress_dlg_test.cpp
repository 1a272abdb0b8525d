// The progress dialog driven by script under a small parent that holds a view: its caption and
// template texts, the matrix complete and the dialog closed after the 100 ms tick (not before), and
// a view without faces closing at the first tick.
#include "insolar/simulation/progress_dlg.h"

#include "insolar/simulation/sun_sample.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using P = TADSGePoint3d;
constexpr UINT kHolderDialog = 9301;

/// The parent the simulation dialog will be: a modeless window that holds the view.
class ViewHolder : public CDialog, public SimulationViewHost {
public:
    CSunSample view;
    CSunSample& simulation_view() override { return view; }
};

/// The dialog with what its bar showed when it ended.
class ProbeDlg : public CProgressDlg {
public:
    using CProgressDlg::CProgressDlg;
    int end_pos = -1, range_high = -1;
    CString caption;

protected:
    void OnCancel() override {
        end_pos = m_progress.GetPos();
        int low = 0;
        m_progress.GetRange(low, range_high);
        GetWindowText(caption);
        CProgressDlg::OnCancel();
    }
};

ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("progress_dlg_test");
        add_progress_templates(*m);
        ui::DialogTemplate t;
        t.id = kHolderDialog;
        t.caption = L"日照仿真";
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

/// A view of the ground and `walls` parallel walls 2 m apart facing +y, with its matrix made.
void build_walls(CSunSample& view, int walls) {
    view.m_groundFace = QVGe3DFace(P(-50, -50, 0), P(50, -50, 0), P(50, 50, 0), P(-50, 50, 0));
    view.m_roofFaces.Reset();
    for (int k = 0; k < walls; ++k) {
        const double y = 2.0 * k;
        view.m_roofFaces.Append(new QVGe3DFace(P(10, y, 0), P(0, y, 0), P(0, y, 5), P(10, y, 5)));
    }
    view.BuildScene();
}

struct Outcome {
    INT_PTR code;
    std::string out;
};

Outcome run(ProbeDlg& dialog, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
    ui::ReaderScope scope(reader);
    const INT_PTR code = dialog.DoModal();
    return {code, out.str()};
}

class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        templates_ = std::make_unique<ui::ResourceScope>(resources());
        ASSERT_TRUE(holder_.Create(kHolderDialog));
    }
    void TearDown() override {
        holder_.DestroyWindow();
        templates_.reset();
    }
    std::unique_ptr<ui::ResourceScope> templates_;
    ViewHolder holder_;
};

TEST_F(ProgressDlgTest, FiveHundredFacesFilledAfterTheTickThenClosed) {
    build_walls(holder_.view, 499);
    ASSERT_EQ(holder_.view.m_faceCount, 500);
    ASSERT_TRUE(holder_.view.CheckFaceLimit());
    ProbeDlg dialog(&holder_);
    const Outcome r = run(dialog, "@WAIT 99\n@WAIT 1\n");
    EXPECT_EQ(r.code, IDCANCEL);
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.caption, CString(L"建筑模型平面分析(共500面)"));
    EXPECT_NE(r.out.find("Dialog \"建筑模型平面分析(共500面)\" (1014)"), std::string::npos) << "shown with its caption";
    EXPECT_NE(r.out.find("\u3000\u3000系统正在对建筑物进行平面分析,这个过程可能需要十几秒时间，请稍等。"), std::string::npos)
        << r.out;
    EXPECT_EQ(dialog.range_high, 500);
    EXPECT_EQ(dialog.end_pos, 500) << "one step per face";
    // Complete: no entry left to compute. The walls face +y, so each shades the ones behind it
    // (at smaller y), stands on the ground it can shade, and the ground shades nothing.
    const CSunSample& v = holder_.view;
    for (int j = 0; j < 500; ++j)
        for (int i = 0; i < 500; ++i) ASSERT_NE(v.PairEntry(j, i), 2) << j << ", " << i;
    EXPECT_EQ(v.PairEntry(2, 1), 1) << "the wall at y 2 over the wall at y 0";
    EXPECT_EQ(v.PairEntry(499, 1), 1);
    EXPECT_EQ(v.PairEntry(1, 2), 0);
    EXPECT_EQ(v.PairEntry(1, 0), 1);
    EXPECT_EQ(v.PairEntry(0, 1), 0);
}

TEST_F(ProgressDlgTest, WaitsForTheTick) {
    build_walls(holder_.view, 3);
    ASSERT_TRUE(holder_.view.CheckFaceLimit());
    ProbeDlg dialog(&holder_);
    // The script ends before the tick: the dialog is left open (the end of a script cancels it),
    // and nothing was computed.
    const Outcome r = run(dialog, "@WAIT 99\n");
    EXPECT_EQ(dialog.end_pos, 0) << r.out;
    EXPECT_EQ(holder_.view.PairEntry(1, 2), 2);
}

TEST_F(ProgressDlgTest, NoFacesClosesAtTheFirstTick) {
    ProbeDlg dialog(&holder_);   // the view has no scene yet
    const Outcome r = run(dialog, "@WAIT 100\n");
    EXPECT_EQ(r.code, IDCANCEL);
    EXPECT_EQ(dialog.caption, CString(L"建筑模型平面分析(共0面)"));
    EXPECT_EQ(dialog.end_pos, 0);
    EXPECT_EQ(dialog.range_high, 0);
}

}  // namespace

// The envelope search's progress panel driven as a user and a script would, with a test worker
// thread in place of the search: labels, the volume chart (its block, its view, its picture read
// back by python3-pil), the pause door and the update queue, and the timer's empty input lines.
#include "insolar/optimisation/cal_max_shape_dlg.h"
#include "insolar/optimisation/evolve_worker.h"

#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using insolar::optimisation::CurrentWorkerScope;
using insolar::optimisation::PassWorker;

std::string text_of(CWnd& dialog, int id) {
    CString t;
    dialog.GetDlgItemText(id, t);
    // Narrows the control's wide text so tests can compare it with UTF-8 string literals.
    return platform::win::narrow(static_cast<const wchar_t*>(t));
}

/// A drawing in millimetres (or metres) as the working drawing, and a script reader whose lines
/// the test gives.
struct Session {
    // Members are initialised in declaration order: the script stream exists before the reader
    // that takes it, and the reader exists before the scope that takes the reader. Entity classes
    // are registered before the database is made the working one.
    explicit Session(AcDb::UnitsValue units = AcDb::kUnitsMillimeters, const std::string& script = "")
        : db(std::make_unique<AcDbDatabase>()), in(script), reader(in, /*terminal=*/false, "panel.scr", &out),
          scope(reader) {
        VskSubExport::RegisterEntityClasses();
        db->setInsunits(units);
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
    }
    // The working database is cleared in the destructor body, which runs before the db member is
    // destroyed, so the host never points at a deleted database.
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    static void apply(CWnd& dialog, const std::string& text) {
        ui::ScriptLine line;
        line.text = text;
        // An ASSERT failure here returns from apply only, not from the calling test. The message
        // names the script line and the error.
        auto r = ui::apply_line(dialog, line);
        ASSERT_TRUE(r) << text << ": " << r.error().message;
    }
    std::unique_ptr<AcDbDatabase> db;
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
};

/// Spins (yielding) until `done` holds; false after 20 s, so that a fault fails rather than hangs.
bool eventually(const std::function<bool()>& done) {
    // Each check of `done` is followed by a yield rather than a sleep. The 20 s deadline is
    // measured on the steady clock, so changes to the wall clock do not move it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::yield();
    }
    return true;
}

/// A pass worker as the search runs one: published as the current worker, it steps the progress
/// bar while the panel runs (or until told to stop).
class TestWorker {
public:
    explicit TestWorker(CCalMaxShapeDlg& panel) : panel_(panel) {
        // The thread is started in the constructor body, after every member, including stop_ and
        // steps_ declared after thread_, has been initialised. The worker is published as current
        // for the thread's whole life, and it stops when told to or once the panel no longer runs.
        thread_ = std::thread([this] {
            CurrentWorkerScope current(me_);
            published_ = true;
            while (!stop_ && panel_.IsRunning()) {
                panel_.StepProgress();
                ++steps_;
                std::this_thread::yield();
            }
        });
        // Waits for publication so that a test pausing right after construction finds a current
        // worker.
        EXPECT_TRUE(eventually([this] { return published_.load(); }));
    }
    ~TestWorker() { finish(); }
    void finish() {
        stop_ = true;
        // The joinable check makes a second call, such as the one from the destructor, do nothing.
        if (thread_.joinable()) thread_.join();
    }
    int steps() const { return steps_.load(); }
    /// Whether the worker still makes progress.
    bool advances() {
        const int from = steps_.load();
        // Asks for at least three further steps within the 20 s limit: from 10, steps must reach
        // 13.
        return eventually([&] { return steps_.load() > from + 2; });
    }

private:
    CCalMaxShapeDlg& panel_;
    PassWorker me_;
    std::thread thread_;
    std::atomic<bool> published_{false}, stop_{false};
    std::atomic<int> steps_{0};
};

// ---- labels --------------------------------------------------------------------------------------

TEST(ProgressPanel, LabelsShowTheirNumbersInTheirFormats) {
    // Each case names a label setter, the control id it writes and the expected text. The volume
    // cases divide by 1e9 in millimetre drawings (2.5e12 gives 2500) and truncate (1.999e9 gives
    // 1). In metre drawings they only truncate (2500.9 gives 2500).
    struct Case {
        const char* name;
        AcDb::UnitsValue units;
        std::function<void(CCalMaxShapeDlg&)> show;
        int id;
        std::string expected;
    } cases[] = {
        {"units", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowUnitCount(124); }, 1292, "单元数量:124"},
        {"windows", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowWindowCount(7); }, 1287, "门窗数量:7"},
        {"floors", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowMaxFloors(33); }, 1226, "最大层数:33"},
        {"population", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowPopulationSize(40); }, 1291, "当前规模:40"},
        {"ratio rounds to two places", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowFloorAreaRatio(2.0049); }, 1290,
         "当前容积率:2.00"},
        {"ratio", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowFloorAreaRatio(1.5); }, 1290, "当前容积率:1.50"},
        // Cubic millimetres to cubic metres: 1e9 of them a cubic metre, truncated.
        {"volume mm", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowVolume(2.5e12); }, 1289, "当前容积:2500立方米"},
        {"volume mm truncates", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowVolume(1.999e9); }, 1289,
         "当前容积:1立方米"},
        {"volume zero", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowVolume(0); }, 1289, "当前容积:0立方米"},
        // A metre drawing's volume is in cubic metres already.
        {"volume m", AcDb::kUnitsMeters, [](auto& d) { d.ShowVolume(2500.9); }, 1289, "当前容积:2500立方米"},
        {"volume m large", AcDb::kUnitsMeters, [](auto& d) { d.ShowVolume(3.2e6); }, 1289, "当前容积:3200000立方米"},
        {"status", AcDb::kUnitsMillimeters, [](auto& d) { d.ShowStatus(L"正在计算第3代"); }, 1279, "正在计算第3代"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Session per case, so each case's drawing units apply to its own panel only.
        Session s(c.units);
        CCalMaxShapeDlg panel;
        ASSERT_TRUE(panel.Open());
        c.show(panel);
        EXPECT_EQ(text_of(panel, c.id), c.expected);
        panel.DestroyWindow();
    }
}

TEST(ProgressPanel, OpensWithItsTemplateCaptionAndButtons) {
    Session s;
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    // Control id 0 reads as empty on a freshly opened panel.
    EXPECT_EQ(text_of(panel, 0), "");
    CString caption;
    panel.GetWindowText(caption);
    EXPECT_EQ(platform::win::narrow(static_cast<const wchar_t*>(caption)), "建筑方案优化计算");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "暂停");
    EXPECT_EQ(text_of(panel, IDOK), "结束");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kVolume), "当前容积：");
    EXPECT_TRUE(panel.IsRunning());
    Session::apply(panel, "@1");   // "结束"
    // After the end button the window handle is null and the panel no longer reports running.
    EXPECT_EQ(panel.m_hWnd, nullptr);
    EXPECT_FALSE(panel.IsRunning());
}

// ---- the chart -----------------------------------------------------------------------------------

/// What the chart block holds.
struct ChartContents {
    struct Line {
        AcGePoint3d from, to;
        std::wstring layer;
    };
    std::vector<Line> lines;
    std::vector<std::pair<std::wstring, std::wstring>> texts;   // text, layer
    std::vector<std::vector<AcGePoint2d>> polylines;
    std::vector<int> polyline_colours;
    std::vector<std::wstring> polyline_layers;
    /// The line along an axis from the origin to `end`.
    bool has_line(const AcGePoint3d& from, const AcGePoint3d& to) const {
        // The match depends on direction: `from` and `to` must each lie within 1e-9 of the given
        // points.
        for (const Line& l : lines)
            if (l.from.distanceTo(from) < 1e-9 && l.to.distanceTo(to) < 1e-9) return true;
        return false;
    }
};

ChartContents read_chart(AcDbObjectId block) {
    ChartContents c;
    AcDbBlockTableRecord* rec = nullptr;
    // A block that cannot be opened fails the test here, and the function returns empty contents.
    EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
    if (!rec) return c;
    const std::vector<AcDbObjectId> ids = rec->host_entities();
    // The entity ids are copied and the record is closed before any entity is opened.
    rec->close();
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        // Entities that fail to open are skipped without failing the test.
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        const std::wstring layer = e->layer_name();
        if (auto* l = AcDbLine::cast(e)) {
            c.lines.push_back({l->startPoint(), l->endPoint(), layer});
        } else if (auto* t = AcDbText::cast(e)) {
            c.texts.emplace_back(t->textStringConst(), layer);
        } else if (auto* p = AcDbPolyline::cast(e)) {
            std::vector<AcGePoint2d> pts;
            for (unsigned i = 0; i < p->numVerts(); ++i) {
                AcGePoint2d q;
                p->getPointAt(i, q);
                pts.push_back(q);
            }
            c.polylines.push_back(pts);
            c.polyline_colours.push_back(p->colorIndex());
            c.polyline_layers.push_back(layer);
        } else {
            // Any entity other than a line, text or polyline fails the test.
            ADD_FAILURE() << "unexpected entity in the chart";
        }
        e->close();
    }
    return c;
}

TEST(ProgressPanel, ChartDrawsTheAxesAndALineThroughTheValues) {
    // Cases vary the axis lengths and the first view: the y axis is 100 with no values, 110
    // otherwise, and 130 when the last value is 130. Two hundred values lengthen the x axis to
    // 200, move the camera to 95 and widen the field to 215.
    struct Case {
        const char* name;
        std::vector<double> values;
        double x_end, y_top;              // the axes
        double camera_x, width, height;   // the view of a first drawing
    } cases[] = {
        {"no values: the axes only", {}, 120, 100, 55, 140, 120},
        {"one value draws no line", {50}, 120, 110, 55, 140, 120},
        {"two values", {40, 60}, 120, 110, 55, 140, 120},
        {"a last value above 110 raises the y axis and the field", {10, 20, 130}, 120, 130, 55, 140, 130},
        {"200 passes lengthen the x axis and widen the field", std::vector<double>(200, 99.5), 200, 110, 95, 215, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        CCalMaxShapeDlg panel;   // no window: the chart is built all the same
        for (double v : c.values) panel.m_values.AddTail(v);
        panel.DrawChart();
        ChartContents chart = read_chart(panel.ChartBlock());
        EXPECT_TRUE(chart.has_line(AcGePoint3d(0, 0, 0), AcGePoint3d(c.x_end, 0, 0)));
        EXPECT_TRUE(chart.has_line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, c.y_top, 0)));
        for (const auto& line : chart.lines) EXPECT_EQ(line.layer, LAY_DIM);
        ASSERT_EQ(chart.texts.size(), 2u);
        EXPECT_EQ(chart.texts[0], (std::pair<std::wstring, std::wstring>(L"优化次数", LAY_TEXT)));
        EXPECT_EQ(chart.texts[1], (std::pair<std::wstring, std::wstring>(L"容积率", LAY_TEXT)));
        // Arrow heads: a triangle at each axis end, 15 long and 2.5 wide on either side.
        int head_lines = 0;
        for (const auto& line : chart.lines) {
            for (const AcGeVector3d along : {AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0)}) {
                const AcGePoint3d tip = along.x > 0 ? AcGePoint3d(c.x_end, 0, 0) : AcGePoint3d(0, c.y_top, 0);
                // A line counts as an arrow-head side when one of its ends lies on the axis tip
                // being checked.
                const bool from_tip = line.from.distanceTo(tip) < 1e-9, to_tip = line.to.distanceTo(tip) < 1e-9;
                if (!from_tip && !to_tip) continue;
                // The axis lines themselves also end at the tips. They start at the origin, so
                // they are skipped here.
                if (line.from.distanceTo(AcGePoint3d(0, 0, 0)) < 1e-9) continue;   // the axis itself
                // Example for the x tip (120, 0): a side ending at (105, 2.5) gives back = (-15,
                // 2.5), so it lies 15 along the axis and 2.5 across. Two sides on each of the two
                // axes make four.
                const AcGeVector3d back = (from_tip ? line.to : line.from) - tip;
                EXPECT_NEAR(back.dotProduct(along), -15, 1e-9);
                EXPECT_NEAR(std::fabs(back.dotProduct(AcGeVector3d(-along.y, along.x, 0))), 2.5, 1e-9);
                ++head_lines;
            }
        }
        EXPECT_EQ(head_lines, 4);
        if (c.values.size() < 2) {
            EXPECT_TRUE(chart.polylines.empty());
        } else {
            ASSERT_EQ(chart.polylines.size(), 1u);
            ASSERT_EQ(chart.polylines[0].size(), c.values.size());
            // Vertex i sits at x = i and y = the i-th value, in the order the values were added.
            for (size_t i = 0; i < c.values.size(); ++i) {
                EXPECT_DOUBLE_EQ(chart.polylines[0][i].x, static_cast<double>(i));
                EXPECT_DOUBLE_EQ(chart.polylines[0][i].y, c.values[i]);
            }
            EXPECT_EQ(chart.polyline_colours[0], 1);
            EXPECT_EQ(chart.polyline_layers[0], L"0");
        }
        const AcGsView* view = panel.Chart().view();
        ASSERT_NE(view, nullptr);
        // The camera sits one unit above its target, looking straight down with y up and no
        // perspective. y = 48 in every case.
        EXPECT_EQ(view->position(), AcGePoint3d(c.camera_x, 48, 1));
        EXPECT_EQ(view->target(), AcGePoint3d(c.camera_x, 48, 0));
        EXPECT_EQ(view->upVector(), AcGeVector3d(0, 1, 0));
        EXPECT_DOUBLE_EQ(view->fieldWidth(), c.width);
        EXPECT_DOUBLE_EQ(view->fieldHeight(), c.height);
        EXPECT_FALSE(view->isPerspective());
    }
}

/// Live blocks of `db` whose names start with "*U".
std::vector<std::wstring> anonymous_blocks(AcDbDatabase& db) {
    // Returns an empty list if the block table cannot be opened. The iterator is deleted and the
    // table closed before returning.
    std::vector<std::wstring> names;
    AcDbBlockTable* table = nullptr;
    if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return names;
    AcDbSymbolTableIterator* it = nullptr;
    table->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        AcDbBlockTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
        if (rec->name().starts_with(L"*U")) names.push_back(rec->name());
        rec->close();
    }
    delete it;
    table->close();
    return names;
}

TEST(ProgressPanel, RedrawsKeepTheUsersZoomAndPanAndOneChartBlock) {
    Session s;
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());   // the first drawing, with the default view
    Session::apply(panel, "@1280:wheel=240");   // two notches in: the field shrinks by 1.25 twice
    const AcGsView& zoomed = *panel.Chart().view();
    // 1.25 squared is 1.5625, so the 140 x 120 field becomes 89.6 x 76.8.
    EXPECT_DOUBLE_EQ(zoomed.fieldWidth(), 140 / 1.5625);
    EXPECT_DOUBLE_EQ(zoomed.fieldHeight(), 120 / 1.5625);
    // Three redraws after the one made by Open, each with one more value. None of them may reset
    // the zoom or the target.
    for (int pass = 0; pass < 3; ++pass) {
        panel.m_values.AddTail(40.0 + 10 * pass);
        panel.DrawChart();
    }
    const AcGsView* view = panel.Chart().view();
    EXPECT_DOUBLE_EQ(view->fieldWidth(), 140 / 1.5625);
    EXPECT_DOUBLE_EQ(view->fieldHeight(), 120 / 1.5625);
    EXPECT_EQ(view->target(), AcGePoint3d(55, 48, 0));
    EXPECT_EQ(view->blocks(), std::vector<AcDbObjectId>{panel.ChartBlock()});
    // Four drawings made four blocks; the old ones are erased.
    EXPECT_EQ(anonymous_blocks(panel.ChartDatabase()), std::vector<std::wstring>{L"*U4"});
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, panel.ChartBlock(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(rec->isAnonymous());
    rec->close();
    // A pan moves camera and target; the next redraw keeps it.
    CRect client;
    panel.Chart().GetClientRect(&client);
    // scale is pixels per drawing unit, so a 10 px drag moves camera and target by 10 / scale
    // units.
    const double scale = view->scale_for(client.Width(), client.Height());
    ASSERT_GT(scale, 0);
    Session::apply(panel, "@1280:ldrag=100,50,90,50");   // the drawing follows the cursor 10 px left
    panel.DrawChart();
    // Dragging 100 to 90 moves the drawing left, so the camera moves right: the target x grows
    // from 55.
    EXPECT_NEAR(panel.Chart().view()->target().x, 55 + 10 / scale, 1e-9);
    EXPECT_NEAR(panel.Chart().view()->position().x, 55 + 10 / scale, 1e-9);
    panel.DestroyWindow();
}

TEST(ProgressPanel, ABlockTableThatCannotBeOpenedLeavesTheChartAsItWas) {
    Session s;
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    const AcDbObjectId before = panel.ChartBlock();
    AcDbBlockTable* held = nullptr;
    // Holding the chart database's block table open for write makes the next DrawChart unable to
    // open it.
    ASSERT_EQ(panel.ChartDatabase().getBlockTable(held, AcDb::kForWrite), Acad::eOk);
    panel.m_values.AddTail(10);
    panel.m_values.AddTail(20);
    panel.DrawChart();
    held->close();
    EXPECT_EQ(panel.ChartBlock(), before);
    ASSERT_NE(panel.Chart().view(), nullptr);
    EXPECT_EQ(panel.Chart().view()->blocks(), std::vector<AcDbObjectId>{before});
    // The earlier block was drawn by Open with no values, so it holds no polyline.
    EXPECT_TRUE(read_chart(before).polylines.empty());
    panel.DrawChart();   // the table opens again: the chart catches up
    EXPECT_EQ(read_chart(panel.ChartBlock()).polylines.size(), 1u);
    panel.DestroyWindow();
}

/// Colours near pixel positions of a PNG, read with python3-pil: for each point "red", "dark",
/// "white" or "other", looking at the 3 x 3 pixels around it (lines are antialiased).
std::vector<std::string> classify_pixels(const std::filesystem::path& png, const std::vector<std::pair<double, double>>& at,
                                         int& width, int& height) {
    // Points are rounded to whole pixels and passed as "x,y" arguments after the image path.
    std::string points;
    for (auto [x, y] : at) points += " " + std::to_string(static_cast<int>(std::lround(x))) + "," +
                                     std::to_string(static_cast<int>(std::lround(y)));
    // The script prints the image size first, then one word per point. It tests red first, then
    // dark, then white, where all nine pixels must exceed 240 in every channel. Neighbours outside
    // the image are left out at the edges.
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "print(im.size[0], im.size[1])\n"
        "for arg in sys.argv[2:]:\n"
        "    x, y = map(int, arg.split(','))\n"
        "    near = [im.getpixel((i, j)) for i in range(x - 1, x + 2) for j in range(y - 1, y + 2)\n"
        "            if 0 <= i < im.size[0] and 0 <= j < im.size[1]]\n"
        "    if any(r > 180 and g < 150 and b < 150 for r, g, b in near): print('red')\n"
        "    elif any(max(p) < 120 for p in near): print('dark')\n"
        "    elif all(min(p) > 240 for p in near): print('white')\n"
        "    else: print('other')\n";
    const auto script_path = png.parent_path() / "classify.py";
    {
        std::ofstream f(script_path);
        f << script;
    }
    // Output includes stderr, so a python failure shows in the assertion message beside the
    // non-zero status.
    auto r = platform::run_command("/usr/bin/python3 '" + script_path.string() + "' '" + png.string() + "'" + points +
                                   " 2>&1");
    std::istringstream lines(r.output);
    EXPECT_EQ(r.status, 0) << r.output;
    lines >> width >> height;
    std::vector<std::string> out;
    for (std::string word; lines >> word;) out.push_back(word);
    return out;
}

TEST(ProgressPanel, SnapshotShowsTheRedLineAndTheAxesWhereTheViewPutsThem) {
    // Skipped rather than failed when PIL cannot be imported.
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    Session s;
    const auto dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "optimisation" / "chart";
    // The directory is emptied first, so a picture left from an earlier run cannot pass.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    // A rising line: 100 passes from 20 to 79.4 percent.
    for (int i = 0; i < 100; ++i) panel.m_values.AddTail(20 + 0.6 * i);
    panel.DrawChart();
    const auto png = dir / "chart.png";
    Session::apply(panel, "@1280:snapshot=" + png.string());
    CRect client;
    panel.Chart().GetClientRect(&client);
    // The view's mapping, worked out here: the 140 x 120 field about (55, 48) fitted into the picture.
    const double w = client.Width(), h = client.Height();
    // Example: a 280 x 200 client gives scale = min(2, 1.667) = 1.667, and the field centre (55,
    // 48) maps to pixel (140, 100). Image y grows downward, hence the minus.
    const double scale = std::min(w / 140, h / 120);
    auto px = [&](double x, double y) { return std::pair{w / 2 + (x - 55) * scale, h / 2 - (y - 48) * scale}; };
    struct Probe {
        const char* name;
        double x, y;
        const char* expected;
    } probes[] = {
        {"line at pass 30", 30, 38, "red"},
        {"line at pass 60", 60, 56, "red"},
        {"line at pass 90", 90, 74, "red"},
        {"x axis", 70, 0, "dark"},
        {"y axis", 0, 60, "dark"},
        {"above the line", 30, 70, "white"},
        {"below the line", 80, 20, "white"},
    };
    std::vector<std::pair<double, double>> at;
    for (const Probe& p : probes) at.push_back(px(p.x, p.y));
    int width = 0, height = 0;
    std::vector<std::string> got = classify_pixels(png, at, width, height);
    EXPECT_EQ(width, client.Width());
    EXPECT_EQ(height, client.Height());
    ASSERT_EQ(got.size(), std::size(probes));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], probes[i].expected) << probes[i].name;
    panel.DestroyWindow();
}

// ---- the pause door and the update queue ---------------------------------------------------------

TEST(ProgressPanel, PauseWithoutAWorkerChangesNothing) {
    Session s;
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    // Control 1308 is the pause button. With no worker published, a click leaves the caption, the
    // paused flag and the running flag as they were.
    Session::apply(panel, "@1308");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "暂停");
    EXPECT_FALSE(panel.IsPaused());
    EXPECT_TRUE(panel.IsRunning());
    panel.DestroyWindow();
}

TEST(ProgressPanel, PausePausesTheWorkerAtItsNextCheckAndResumeLetsItGo) {
    Session s;
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    TestWorker worker(panel);
    EXPECT_TRUE(worker.advances());
    // The button is clicked by its caption here and by its id below.
    Session::apply(panel, "@暂停");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "继续");
    EXPECT_TRUE(panel.IsPaused());
    // PausedWaits counts the worker's waits at the pause. Once it is at least 1 the worker is
    // held, so `held` is a stable count.
    ASSERT_TRUE(eventually([&] { return panel.PausedWaits() >= 1; }));
    const int held = worker.steps();
    Session::apply(panel, "@1308");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "暂停");
    EXPECT_TRUE(worker.advances());
    EXPECT_GT(worker.steps(), held);
    // Twice quickly: pause, then resume; the caption ends as "暂停" and the worker runs.
    Session::apply(panel, "@1308");
    Session::apply(panel, "@1308");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "暂停");
    EXPECT_FALSE(panel.IsPaused());
    EXPECT_TRUE(worker.advances());
    worker.finish();
    panel.DestroyWindow();
}

TEST(ProgressPanel, AClickWhileTheWorkerMutexIsHeldIsIgnored) {
    Session s;
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    TestWorker worker(panel);
    std::atomic<bool> holding{false}, let_go{false};
    std::thread holder([&] {
        // A second thread holds the worker mutex so that the panel's click finds it taken.
        std::lock_guard<std::timed_mutex> lock(insolar::optimisation::worker_mutex());
        holding = true;
        while (!let_go) std::this_thread::yield();
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    Session::apply(panel, "@1308");
    // The click is dropped, not deferred: after the mutex is released the caption stays "暂停" until
    // the next click.
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "暂停");
    EXPECT_FALSE(panel.IsPaused());
    let_go = true;
    holder.join();
    EXPECT_TRUE(worker.advances());
    Session::apply(panel, "@1308");   // the mutex is free again: the click counts
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kPause), "继续");
    // Resumes before finish. The worker checks stop_ only between steps, so it must not be left
    // waiting at the pause when joined.
    Session::apply(panel, "@1308");
    worker.finish();
    panel.DestroyWindow();
}

TEST(ProgressPanel, EndingWhilePausedReleasesTheWorkerAndClearsTheRunningFlag) {
    struct Case {
        const char* name;
        const char* line;   // how the panel ends
        std::vector<std::wstring> answers;   // the next prompts' answers: the close box posts an empty line
    } cases[] = {{"结束", "@1", {L"END"}}, {"close box", "@CANCEL", {L"", L"END"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(AcDb::kUnitsMillimeters, "END\n");
        CCalMaxShapeDlg panel;
        ASSERT_TRUE(panel.Open());
        TestWorker worker(panel);
        Session::apply(panel, "@1308");
        ASSERT_TRUE(eventually([&] { return panel.PausedWaits() >= 1; }));
        // Ending while the worker is held at the pause must also release it, or finish below would
        // not return.
        Session::apply(panel, c.line);
        EXPECT_EQ(panel.m_hWnd, nullptr);
        EXPECT_FALSE(panel.IsRunning());
        worker.finish();   // joins: the worker was let go and saw the end
        // A worker that checks after the end goes straight on.
        std::thread late([&] {
            panel.StepProgress();
            EXPECT_FALSE(panel.IsRunning());
        });
        late.join();
        std::vector<std::wstring> answers;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            ACHAR buffer[64] = {};
            // Reads as many prompt answers as the case expects. A cancel here means the input ran
            // out early.
            ASSERT_NE(acedGetString(1, L"> ", buffer), RTCAN);
            answers.emplace_back(buffer);
        }
        EXPECT_EQ(answers, c.answers);
    }
}

TEST(ProgressPanel, WhatTheWorkerShowsWaitsForTheCommandThread) {
    // The script starts with a 200 ms wait, which the panel is offered below.
    Session s(AcDb::kUnitsMillimeters, "@WAIT 200\nEND\n");
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    CProgressCtrl& bar = *static_cast<CProgressCtrl*>(panel.GetDlgItem(CCalMaxShapeDlg::kProgress));
    // Every call runs on a thread other than the panel's. The panel must queue them rather than
    // touch its controls.
    std::thread worker([&] {
        panel.ResetProgress(10);
        for (int i = 0; i < 3; ++i) panel.StepProgress();
        panel.ShowUnitCount(5);
        panel.ShowVolume(2.5e12);
        panel.ShowStatus(L"计算中");
    });
    worker.join();
    // Nothing reached the windows from the worker's thread.
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kUnitCount), "单元数量：");
    EXPECT_EQ(bar.GetPos(), 0);
    // Applying the queue replays the calls in order: range 0 to 10, then three steps to 3, then
    // the labels.
    panel.ApplyUpdates();
    int lower = -1, upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 10);
    EXPECT_EQ(bar.GetPos(), 3);
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kUnitCount), "单元数量:5");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kStatus), "计算中");
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kVolume), "当前容积:2500立方米");
    // The timer applies them too.
    std::thread more([&] {
        panel.StepProgress();
        panel.ShowMaxFloors(18);
    });
    more.join();
    // The panel is registered and offered the "@WAIT 200" line. Taking it runs the wait, during
    // which the timer applies the step and floor count queued by `more`.
    ui::register_panel(panel);
    auto line = s.reader.next_line();
    ASSERT_TRUE(line);
    auto taken = ui::offer_panel_line(*line);
    ASSERT_TRUE(taken && *taken);
    EXPECT_EQ(bar.GetPos(), 4);
    EXPECT_EQ(text_of(panel, CCalMaxShapeDlg::kMaxFloors), "最大层数:18");
    panel.DestroyWindow();
    // The timer's one empty line comes before the script's.
    ACHAR buffer[64] = {};
    ASSERT_NE(acedGetString(1, L"> ", buffer), RTCAN);
    EXPECT_STREQ(buffer, L"");
    ASSERT_NE(acedGetString(1, L"> ", buffer), RTCAN);
    EXPECT_STREQ(buffer, L"END");
}

// ---- the timer -----------------------------------------------------------------------------------

TEST(ProgressPanel, TheTimerPostsAnEmptyLineEvery200Ms) {
    // A 600 ms wait spans three 200 ms timer ticks, so three empty lines come before the script's
    // "END".
    Session s(AcDb::kUnitsMillimeters, "@WAIT 600\nEND\n");
    CCalMaxShapeDlg panel;
    ASSERT_TRUE(panel.Open());
    ui::register_panel(panel);
    auto wait = s.reader.next_line();
    ASSERT_TRUE(wait);
    // The panel must take the wait line itself, which is what lets its timer post during the wait.
    auto taken = ui::offer_panel_line(*wait);
    ASSERT_TRUE(taken && *taken);
    panel.DestroyWindow();
    // The posted lines answer the next prompts before the script's own line.
    std::vector<std::wstring> answers;
    for (int i = 0; i < 4; ++i) {
        ACHAR buffer[64] = {};
        int rc = acedGetString(1, L"> ", buffer);
        ASSERT_NE(rc, RTCAN);
        ASSERT_NE(rc, RTERROR);
        answers.emplace_back(buffer);
    }
    // 600 / 200 = 3 empty answers, then the script's own line.
    EXPECT_EQ(answers, (std::vector<std::wstring>{L"", L"", L"", L"END"}));
}

}  // namespace

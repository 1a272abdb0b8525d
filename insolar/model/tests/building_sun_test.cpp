// TBudSunAna in cadhost on the road sample after samples/road.scr (slab buildings 1# to 5#, windows
// on 3# and 4#), read back and audited by ezdxf: confirmed moves, turns, mirrors and grip edits
// against exact geometry, names and groups kept, every way out that leaves the drawing as it was,
// the modes that offer no grip edits, and two routes to the same values (a building moved as the
// subject, or standing as an obstruction while another is the subject).
#include "cadhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar_test;

// Slabs and polylines with their flags and geometry, result texts with their first value, audit.
const char* kCheck = R"(
import sys
doc = ezdxf.readfile(sys.argv[1] if len(sys.argv) > 1 else "out.dxf")
for e in doc.audit().errors:
    print("AUDIT", e.message)
def r(v):
    return "%d" % round(v)
print("COUNT", len(doc.modelspace()))
for e in doc.modelspace():
    t = e.dxftype()
    if t == "VSK_SLAB":
        inv, pts, elev, h = 0, [], 0, 0
        for sub in e.xtags.subclasses:
            for tag in sub:
                if tag.code == 60: inv = tag.value
        for tag in e.xtags.get_subclass("TDbSlab"):
            if tag.code == 148: elev = tag.value
            elif tag.code == 149: h = tag.value
            elif tag.code == 10: pts.append(tag.value)
        xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
        xd = [v.value for v in e.get_xdata("_INSOLAR")] if e.has_xdata("_INSOLAR") else []
        print("SLAB", e.dxf.handle, inv, r(elev), r(h), ",".join(r(v) for v in (min(xs), min(ys), max(xs), max(ys))),
              "|".join(xd) or "-")
    elif t == "LWPOLYLINE" and e.dxf.layer == "SUN_BUILD":
        pts = list(e.get_points("xy"))
        xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
        print("PLINE", e.dxf.handle, e.dxf.get("invisible", 0), r(e.dxf.elevation), r(e.dxf.thickness),
              ",".join(r(v) for v in (min(xs), min(ys), max(xs), max(ys))))
    elif t == "TEXT" and e.dxf.layer == "SUN_SHADOW":
        p = e.dxf.align_point
        pairs = [v.value for v in e.get_xdata("_INSOLAR")] if e.has_xdata("_INSOLAR") else ["?", "?"]
        print("TEXT", r(p[0]), r(p[1]), r(p[2]), e.dxf.text, pairs[1])
)";

struct Slab {
    std::string handle;
    int invisible = 0;
    int elev = 0, height = 0;
    std::string box, names;
};

struct State {
    std::vector<Slab> slabs;
    std::vector<std::string> plines, audit;
    std::map<std::string, std::string> values;   // "x y z" of a result text: its value
    size_t texts = 0;
    int entities = 0;   // in model space
    /// The slab named `name` ("1#"); an empty one when missing or not unique.
    Slab named(const std::string& name) const {
        Slab found;
        int n = 0;
        for (const Slab& s : slabs)
            if (s.names.rfind(name + "|", 0) == 0) found = s, ++n;
        return n == 1 ? found : Slab{};
    }
    int invisible() const {
        int n = 0;
        for (const Slab& s : slabs) n += s.invisible;
        return n;
    }
};

State read_state(const fs::path& dir, const std::string& dxf = "out.dxf") {
    write_text(dir / "check.py", std::string("import ezdxf\n") + kCheck);
    auto out = platform::run_command("cd " + quoted(dir) + " && /usr/bin/python3 check.py " + dxf + " 2>&1");
    EXPECT_EQ(out.status, 0) << out.output;
    State st;
    std::istringstream in(out.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "AUDIT") st.audit.push_back(line);
        if (kind == "COUNT") s >> st.entities;
        if (kind == "SLAB") {
            Slab b;
            s >> b.handle >> b.invisible >> b.elev >> b.height >> b.box >> b.names;
            st.slabs.push_back(b);
        }
        if (kind == "PLINE") st.plines.push_back(line.substr(6));
        if (kind == "TEXT") {
            std::string x, y, z, text, value;
            s >> x >> y >> z >> text >> value;
            st.values[x + " " + y + " " + z] = value;
            ++st.texts;
        }
    }
    return st;
}

// The road's selections: the windows of 3#, the planned 1#, 1# and 2#, everything.
const std::string kWindows3 = "W -1000,39000 46000,53000\n\n";
const std::string kSubject1 = "W -1000,-1000 55000,13000\n\n";
const std::string kSubject2 = "W 69000,-1000 107000,14000\n\n";
const std::string kSubject12 = "W -1000,-1000 107000,14000\n\n";
const std::string kAll = "W -60000,-60000 130000,90000\n\n";
/// National standard, Beijing, winter solstice, 9:00 to 15:00 every 10 minutes; the subject moves.
const std::string kDialog = "TBudSunAna\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@移动主体\n";
const std::string kWindowMode = kDialog + "@窗位置日照\n@OK\n";
const std::string kActionAll = "选择动作[移动(F)/转90(A)/左右(S)/上下(D)/转角(R)/基点(T)/高度(E)/拉伸(G)]<确定>:";
const std::string kActionFew = "选择动作[移动(F)/转90(A)/左右(S)/上下(D)/转角(R])/基点(T)]<确定>:";

class BudSun : public ::testing::Test {
protected:
    // Each test makes its own road (ctest runs the tests as separate processes side by side).
    void SetUp() override {
        if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        base_ = fresh_dir("model", "budsun_base_" + test);
        auto r = cadhost(base_, quoted(fs::path(SUITE_SOURCE_DIR) / "samples/road.dxf"), read_sample("road.scr"),
                         fs::path(SUITE_SOURCE_DIR) / "support");
        ASSERT_EQ(r.status, 0) << r.output;
        python(base_, "doc = ezdxf.readfile('out.dxf')\ndoc.header['$LUPREC'] = 2\ndoc.saveas('road.dxf')\n");
        before_ = read_state(base_, "road.dxf");
        prefix_ = "budsun_" + test + "_";
    }
    /// Runs `script` on a fresh copy of the road (`drawing` given: that file of an earlier run).
    platform::CommandResult run(const std::string& name, const std::string& script, const fs::path& drawing = {}) {
        dir_ = fresh_dir("model", prefix_ + name);
        fs::copy_file(drawing.empty() ? base_ / "road.dxf" : drawing, dir_ / "road.dxf");
        return cadhost(dir_, "road.dxf", script, fs::path(SUITE_SOURCE_DIR) / "support");
    }
    fs::path base_, dir_;
    std::string prefix_;
    State before_;
};

TEST_F(BudSun, MovedSouthAndRaisedKeepsNameAndGroupAndTheValuesMatchAnObstructionRoute) {
    ASSERT_EQ(before_.named("1#").box, "0,0,54000,12000");
    auto r = run("move_raise", kWindowMode + kWindows3 + kSubject1 + kAll + "F\n0,-6000\nE\n60000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(kActionAll), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n输入建筑高度<54000.00>:"), std::string::npos) << r.output;
    const State moved = read_state(dir_);
    EXPECT_TRUE(moved.audit.empty()) << moved.audit.front();
    const Slab one = moved.named("1#");
    EXPECT_EQ(one.box, "0,-6000,54000,6000");
    EXPECT_EQ(one.height, 60000);
    EXPECT_EQ(one.elev, 0);
    EXPECT_EQ(one.names, "1#|规划");
    EXPECT_NE(one.handle, before_.named("1#").handle) << "the slab was written anew";
    EXPECT_EQ(moved.slabs.size(), before_.slabs.size());
    EXPECT_EQ(moved.invisible(), 0);
    for (const char* other : {"2#", "3#", "4#", "5#"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(moved.named(other).box, before_.named(other).box);
        EXPECT_EQ(moved.named(other).handle, before_.named(other).handle);
    }
    ASSERT_GT(moved.texts, 0u);

    // The other route on the confirmed drawing: 2# is the subject (confirmed where it stands, Enter
    // at the first prompt) and the moved 1# an obstruction. The same value at every window.
    auto again = run("move_raise_again", kWindowMode + kWindows3 + kSubject2 + kAll + "\n", dir_ / "out.dxf");
    ASSERT_EQ(again.status, 0) << again.output;
    const State second = read_state(dir_);
    EXPECT_EQ(second.named("2#").box, before_.named("2#").box);
    EXPECT_EQ(second.named("2#").names, "2#|规划");
    // Both runs' texts are in the second drawing, each window's twice.
    ASSERT_EQ(second.texts, 2 * moved.texts);
    EXPECT_EQ(second.values, moved.values);
}

TEST_F(BudSun, EveryWayOutBeforeConfirmingLeavesTheDrawingAsItWas) {
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"escape at the action prompt", kWindowMode + kWindows3 + kSubject1 + kAll + "F\n0,-6000\nA\n@ESC\n"},
        {"escape while moving", kWindowMode + kWindows3 + kSubject1 + kAll + "F\n@MOVE 0,-9000\n@ESC\n"},
        {"escape while turning", kWindowMode + kWindows3 + kSubject1 + kAll + "R\n@MOVE 0,100\n@ESC\n"},
        {"escape in the height edit, no grip picked", kWindowMode + kWindows3 + kSubject12 + kAll + "E\n@ESC\n"},
        {"escape in the stretch, no grip picked", kWindowMode + kWindows3 + kSubject1 + kAll + "G\n@ESC\n"},
        {"a break in the shadow steps", kWindowMode + kWindows3 + kSubject1 + kAll + "@BREAK\n"},
        {"escape at the obstructions", kWindowMode + kWindows3 + kSubject1 + "@ESC\n"},
        {"a base point cancelled, then escape", kWindowMode + kWindows3 + kSubject1 + kAll + "T\n@ESC\n@ESC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run("cancel", c.script);
        ASSERT_EQ(r.status, 0) << r.output;
        const State after = read_state(dir_);
        EXPECT_TRUE(after.audit.empty());
        EXPECT_EQ(after.invisible(), 0) << "the subject is shown again";
        EXPECT_EQ(after.texts, 0u);
        EXPECT_EQ(after.entities, before_.entities) << "nothing added, nothing left behind";
        ASSERT_EQ(after.slabs.size(), before_.slabs.size());
        for (size_t i = 0; i < after.slabs.size(); ++i) {
            EXPECT_EQ(after.slabs[i].handle, before_.slabs[i].handle);
            EXPECT_EQ(after.slabs[i].box, before_.slabs[i].box);
            EXPECT_EQ(after.slabs[i].height, before_.slabs[i].height);
        }
    }
}

// 1# about the base point (0,0), its lower corner: two quarter turns, or a mirror each way, put it
// at -54000..0 x -12000..0; a base point raised to 3 m changes no height; a point at the action
// prompt changes nothing.
TEST_F(BudSun, HalfTurnsAndMirrorsAboutTheBasePointInPlan) {
    struct Case {
        const char* name;
        std::string actions;
        std::string box;
    } cases[] = {
        {"A twice", "A\nA\n", "-54000,-12000,0,0"},
        {"S then D", "S\nD\n", "-54000,-12000,0,0"},
        {"S alone: left and right", "S\n", "-54000,0,0,12000"},
        {"R by a typed 90 degrees", "R\n90\n", "-12000,0,0,54000"},
        {"A, then moved back by F", "A\nF\n12000,0\n", "0,0,12000,54000"},
        {"S then D about a base point at 3 m", "T\n0,0,3000\nS\nD\n", "-54000,-12000,0,0"},
        {"a point at the action prompt", "20000,5000\n", "0,0,54000,12000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run("turn", kWindowMode + kWindows3 + kSubject1 + kAll + c.actions + "\n");
        ASSERT_EQ(r.status, 0) << r.output;
        const State after = read_state(dir_);
        EXPECT_TRUE(after.audit.empty());
        const Slab one = after.named("1#");
        EXPECT_EQ(one.box, c.box);
        EXPECT_EQ(one.elev, 0);
        EXPECT_EQ(one.height, 54000);
        EXPECT_EQ(one.names, "1#|规划");
    }
}

TEST_F(BudSun, GripEditsPickBuildingsAndGripsAndPutCancelledOnesBack) {
    // Two slabs: a miss, then the height grip of 2#: the edit ends without asking a height.
    auto r = run("grips_height", kWindowMode + kWindows3 + kSubject12 + kAll + "E\n200000,200000\n88000,6500\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = r.output;
    const size_t miss = out.find("\n未选取夹点!");
    ASSERT_NE(miss, std::string::npos) << out;
    EXPECT_NE(out.find("选取建筑<确定>:", miss), std::string::npos) << "asked again";
    EXPECT_EQ(out.find("输入建筑高度"), std::string::npos) << out;
    State after = read_state(dir_);
    EXPECT_EQ(after.named("2#").height, 33000);

    // One slab: the height is asked at once, and Enter keeps it.
    r = run("grips_keep", kWindowMode + kWindows3 + kSubject1 + kAll + "E\n\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n输入建筑高度<54000.00>:"), std::string::npos) << r.output;
    EXPECT_EQ(read_state(dir_).named("1#").height, 54000);

    // The grip "移动建筑" of 1# (its centre) moved by (10 m, 10 m): the whole outline follows and
    // the rebuilt grips stand there; a vertex picked at its new place, its target cancelled, goes
    // back; Enter ends the stretch.
    r = run("grips_stretch", kWindowMode + kWindows3 + kSubject1 + kAll +
                                 "G\n@MOVE 27000,6000\n27000,6000\n37000,16000\n@MOVE 10000,10000\n10000,10000\n"
                                 "@MOVE 0,0\n@ESC\n\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[移动建筑]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[移动顶点]"), std::string::npos) << "a grip at the moved corner";
    EXPECT_NE(r.output.find("选取目标点<确定>:"), std::string::npos);
    after = read_state(dir_);
    EXPECT_EQ(after.named("1#").box, "10000,10000,64000,22000");
    EXPECT_EQ(after.named("1#").height, 54000);
    EXPECT_EQ(after.named("1#").names, "1#|规划");
}

TEST_F(BudSun, MovingTheObjectsOffersNoGripEditsAndSelectsNoWindows) {
    auto r = run("objects", kDialog + "@移动客体\n@计算高度=1000\n@OK\n" "W -1000,39000 46000,53000\n\n" + kAll +
                                "F\n0,45000\n\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(kActionFew), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("高度(E)"), std::string::npos);
    EXPECT_EQ(r.output.find("日照窗"), std::string::npos);
    const State after = read_state(dir_);
    EXPECT_TRUE(after.audit.empty());
    const Slab three = after.named("3#");
    EXPECT_EQ(three.box, "0,45000,45000,57000");
    EXPECT_EQ(three.handle, before_.named("3#").handle) << "moved, not replaced";
    EXPECT_EQ(after.invisible(), 0);
    EXPECT_GT(after.texts, 0u) << "samples along 3# where it now stands";
    for (const auto& [at, value] : after.values) {
        std::istringstream s(at);
        double x, y;
        s >> x >> y;
        EXPECT_TRUE(y < 45000 || y > 57000 || x < 0 || x > 45000) << "outside the building: " << at;
    }
}

// A subject of slabs and one extruded polyline: no grip edits, and confirming moves the selected
// entities themselves.
TEST_F(BudSun, SlabsWithAPolylineBuildingAreTransformedNotReplaced) {
    dir_ = fresh_dir("model", prefix_ + "mixed_base");
    fs::copy_file(base_ / "road.dxf", dir_ / "in.dxf");
    python(dir_, "doc = ezdxf.readfile('in.dxf')\n"
                 "p = doc.modelspace().add_lwpolyline([(20000, 20000), (30000, 20000), (30000, 26000), (20000, 26000)],"
                 " close=True, dxfattribs={'layer': 'SUN_BUILD'})\np.dxf.thickness = 9000\ndoc.saveas('mixed.dxf')\n");
    const fs::path mixed = dir_ / "mixed.dxf";
    auto r = run("mixed", kWindowMode + kWindows3 + "W -1000,-1000 55000,27000\n\n" + kAll + "F\n0,-6000\n\n", mixed);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(kActionFew), std::string::npos) << r.output;
    const State after = read_state(dir_);
    EXPECT_TRUE(after.audit.empty());
    EXPECT_EQ(after.named("1#").box, "0,-6000,54000,6000");
    EXPECT_EQ(after.named("1#").handle, before_.named("1#").handle);
    ASSERT_EQ(after.plines.size(), 1u);
    EXPECT_NE(after.plines[0].find(" 0 0 9000 20000,14000,30000,20000"), std::string::npos) << after.plines[0];
    EXPECT_EQ(after.invisible(), 0);
}

// A tower on a 20 m podium, wholly above the ground plane, 72 m south of 3#: as the subject it
// still shades the samples along 3#, exactly as it does standing among the obstructions. Two
// small far buildings stand in where a selection must not be empty.
TEST_F(BudSun, ATowerAboveThePlaneCastsItsShadowAsTheSubject) {
    dir_ = fresh_dir("model", prefix_ + "tower_base");
    fs::copy_file(base_ / "road.dxf", dir_ / "in.dxf");
    python(dir_, R"(doc = ezdxf.readfile('in.dxf')
def box(x0, y0, x1, y1, base, height):
    p = doc.modelspace().add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True,
                                        dxfattribs={'layer': 'SUN_BUILD'})
    p.dxf.thickness = height
    p.dxf.elevation = base
box(15000, -40000, 25000, -32000, 20000, 60000)   # the tower
box(300000, 0, 301000, 1000, 0, 1000)             # far away
box(320000, 0, 321000, 1000, 0, 1000)
doc.saveas('tower.dxf')
)");
    const fs::path tower = dir_ / "tower.dxf";
    const std::string samples = kDialog + "@采样点日照\n@计算高度=0\n@采样点距=3000\n@OK\n" + kWindows3;
    const std::string theTower = "W 14000,-41000 26000,-31000\n\n";
    const std::string far1 = "W 299000,-1000 302000,2000\n\n";
    const std::string far2 = "W 319000,-1000 322000,2000\n\n";

    auto asSubject = run("tower_subject", samples + theTower + far1 + "\n", tower);
    ASSERT_EQ(asSubject.status, 0) << asSubject.output;
    const State a = read_state(dir_);
    auto asObstruction = run("tower_obstruction", samples + far1 + theTower + "\n", tower);
    ASSERT_EQ(asObstruction.status, 0) << asObstruction.output;
    const State b = read_state(dir_);
    auto without = run("tower_none", samples + far1 + far2 + "\n", tower);
    ASSERT_EQ(without.status, 0) << without.output;
    const State c = read_state(dir_);

    ASSERT_GT(c.texts, 0u);
    EXPECT_EQ(a.values, b.values);
    int shaded = 0;
    for (const auto& [at, value] : c.values) {
        auto it = a.values.find(at);
        const std::string got = it == a.values.end() ? "00:00" : it->second;   // under an hour: no text
        EXPECT_LE(got, value) << at;
        shaded += got < value;
    }
    EXPECT_GT(shaded, 0) << "the tower shades some samples";

    // Moving it alone (the objects move): it stands above the plane, so it gets no samples.
    auto objects = run("tower_objects", kDialog + "@移动客体\n@计算高度=0\n@OK\n" + theTower + far1 + "\n", tower);
    ASSERT_EQ(objects.status, 0) << objects.output;
    EXPECT_EQ(read_state(dir_).texts, 0u);
}

// Samples along 3# with 1# moved 6 m south as the subject; then, on the confirmed drawing, the
// outline sunlight of 3# against every building: the same value at every sample.
TEST_F(BudSun, SampleValuesMatchTheOutlineSunlightOfTheConfirmedDrawing) {
    const std::string moved = kDialog + "@采样点日照\n@计算高度=0\n@采样点距=3000\n@显示小于1时间的日照时间=1\n@OK\n" +
                              kWindows3 + kSubject1 + kAll + "F\n0,-6000\n\n";
    auto r = run("samples_moved", moved);
    ASSERT_EQ(r.status, 0) << r.output;
    const State a = read_state(dir_);
    EXPECT_TRUE(a.audit.empty());
    EXPECT_EQ(a.named("1#").box, "0,-6000,54000,6000");
    ASSERT_GT(a.texts, 0u);

    const std::string outline = "TOutlineSun\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@采样点距=3000\n"
                                "@显示小于1小时的日照时间=1\n@计算高度=0\n@恶化分析=0\n@OK\n" +
                                kAll + "\n" + kWindows3 + "@ESC\n";
    auto o = run("samples_outline", outline, dir_ / "out.dxf");
    ASSERT_EQ(o.status, 0) << o.output;
    const State b = read_state(dir_);
    ASSERT_EQ(b.texts, 2 * a.texts) << "the same samples";
    // The outline command's texts come last, so its value stands for each place.
    EXPECT_EQ(b.values, a.values);
}

TEST_F(BudSun, TheSampleScriptMovesAndRaises1AgainstTheWindowsOf3) {
    auto r = run("sample", read_sample("budsun.scr"));
    ASSERT_EQ(r.status, 0) << r.output;
    const State after = read_state(dir_);
    EXPECT_TRUE(after.audit.empty());
    EXPECT_EQ(after.named("1#").box, "0,-6000,54000,6000");
    EXPECT_EQ(after.named("1#").height, 60000);
    EXPECT_GT(after.texts, 0u);
    for (const auto& [at, value] : after.values) EXPECT_NE(at.find(" 40820 "), std::string::npos) << at;
}

TEST_F(BudSun, AStepOfZeroOrAnEndBeforeTheStartIsRefusedWithTheDrawingUnchanged) {
    struct Case {
        const char* name;
        std::string dialog, message;
    } cases[] = {
        {"step 0", "@计算精度=0\n", "时间步长须大于0"},
        {"an end before the start", "@开始=15:00\n@结束=09:00\n", "早于开始时刻"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run("steps", kDialog + c.dialog + "@OK\n");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("选择需要分析的日照窗"), std::string::npos) << r.output;
        const State after = read_state(dir_);
        EXPECT_EQ(after.texts, 0u);
        ASSERT_EQ(after.slabs.size(), before_.slabs.size());
        for (size_t i = 0; i < after.slabs.size(); ++i) EXPECT_EQ(after.slabs[i].handle, before_.slabs[i].handle);
    }
}

}  // namespace

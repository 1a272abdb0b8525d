// End-to-end runs of cadhost on drawings as users bring them: a saved result reopened with or
// without the plug-ins named, a drawing in metres, the README's command from another folder and a
// long configuration folder. ezdxf reads what cadhost wrote.
#include "platform/host_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

fs::path temp_dir(const std::string& name) { return fresh_dir("insolar-drawings", name); }

const fs::path kSamples = fs::path(SUITE_SOURCE_DIR) / "samples";
/// The installed support folder with the window blocks.
const fs::path kSupport = fs::path(SUITE_SOURCE_DIR) / "support";

/// samples/road.scr up to its last step (the window table of 3#) and that step.
std::pair<std::string, std::string> road_script_parts() {
    const std::string all = read_file(kSamples / "road.scr");
    const size_t table = all.rfind("TWinSunAna");
    return {all.substr(0, table), all.substr(table)};
}

/// Every text of the model space of a DXF file as ezdxf reads it: kind, text and height, sorted.
std::string texts_of(const fs::path& dir, const fs::path& dxf) {
    write_file(dir / "texts.py", "import sys, ezdxf\n"
                                 "doc = ezdxf.readfile(sys.argv[1])\n"
                                 "rows = []\n"
                                 "for e in doc.modelspace():\n"
                                 "    t = e.dxftype()\n"
                                 "    if t == 'TEXT': rows.append(('T', e.dxf.text, e.dxf.height))\n"
                                 "    elif t == 'MTEXT': rows.append(('M', e.text, e.dxf.char_height))\n"
                                 "    elif t == 'INSERT': rows += [('A', a.dxf.text, a.dxf.height) for a in e.attribs]\n"
                                 "for k, text, h in sorted(rows): print(k, text.replace('\\n', ' '), '%.9g' % h)\n");
    return capture("cd " + q(dir) + " && /usr/bin/python3 texts.py " + q(dxf) + " 2>&1").out;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// The same text list with the heights divided by `factor`.
std::string scaled_heights(const std::string& listing, double factor) {
    std::istringstream in(listing);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t sp = line.rfind(' ');
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g", std::stod(line.substr(sp + 1)) / factor);
        out += line.substr(0, sp + 1) + buf + "\n";
    }
    return out;
}

}  // namespace

// A result saved with --out keeps the kernel's buildings; opened again with only the plug-in, or
// with no plug-in at all on a fresh configuration, the same window table comes out.
TEST(ReopenedDrawings, TheWindowTableOfASavedRoadIsTheSameWithOrWithoutLoad) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const auto [build, table] = road_script_parts();
    const std::string road = q(kSamples / "road.dxf");

    const fs::path first = temp_dir("first");
    HostRun r = cadhost(first, "--load insolar " + road + " --plain plain.dxf", build + table, kSupport);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string expected = texts_of(first, first / "plain.dxf");
    ASSERT_NE(expected.find("3#"), std::string::npos) << expected;

    const fs::path saved_dir = temp_dir("saved");
    r = cadhost(saved_dir, "--load insolar " + road + " --out saved.dxf", build, kSupport);
    ASSERT_EQ(r.status, 0) << r.out;
    const fs::path saved = saved_dir / "saved.dxf";

    struct Case {
        const char* name;
        const char* load;
    } cases[] = {{"only the plug-in", "--load insolar "}, {"nothing loaded, fresh configuration", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = temp_dir(std::string("again-") + (*c.load ? "insolar" : "none"));
        r = cadhost(dir, c.load + q(saved) + " --plain plain.dxf", table, kSupport);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("kept as read"), std::string::npos) << r.out;
        EXPECT_EQ(texts_of(dir, dir / "plain.dxf"), expected);
    }
}

// Objects of a class no plug-in provides are kept in the saved drawing, and the command line says
// which and how many.
TEST(ReopenedDrawings, ObjectsOfAnUnknownApplicationAreKeptAndNamed) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const fs::path dir = temp_dir("unknown-app");
    HostRun r = cadhost(dir, "--load insolar " + q(kSamples / "road.dxf") + " --out built.dxf",
                        "TPoly2Build\nW -1000,-1000 55000,13000\n\n54000\n0\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The same drawing, its kernel classes said to belong to an application nobody has.
    std::istringstream in(read_file(dir / "built.dxf"));
    std::string renamed, line, previous;
    bool in_classes = false;
    while (std::getline(in, line)) {
        if (line == "CLASSES") in_classes = true;
        if (line == "ENDSEC") in_classes = false;
        if (in_classes && (previous == "  3" || previous == "3") && (line == "NEXCORE" || line == "nexcore"))
            line = "SOMEONESCAD";
        renamed += line + "\n";
        previous = line;
    }
    write_file(dir / "foreign.dxf", renamed);
    r = cadhost(dir, "foreign.dxf --out kept.dxf", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Warning: 1 objects of class VSK_SLAB (application SOMEONESCAD) are kept as read"),
              std::string::npos)
        << r.out;
    HostRun slabs = python(dir, "import ezdxf\nprint(len(ezdxf.readfile('kept.dxf').modelspace().query('VSK_SLAB')))\n");
    EXPECT_EQ(slabs.out, "1\n");
}

// One site drawn in millimetres and in metres: the same sunlight figures, and every label and
// table text 1000 times smaller in the metre drawing.
TEST(ReopenedDrawings, AMetreDrawingGetsItsLabelsAndTableInMetres) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const fs::path dir = temp_dir("metres");
    HostRun made = python(dir, "import ezdxf\n"
                               "for name, units, k in (('mm.dxf', 4, 1.0), ('m.dxf', 6, 0.001)):\n"
                               "    doc = ezdxf.new('R2010')\n"
                               "    doc.header['$INSUNITS'] = units\n"
                               "    msp = doc.modelspace()\n"
                               "    for x, y, w, d in ((0, 0, 54000, 12000), (0, 40000, 45000, 12000)):\n"
                               "        pts = [(x, y), (x + w, y), (x + w, y + d), (x, y + d)]\n"
                               "        msp.add_lwpolyline([(px * k, py * k) for px, py in pts], close=True)\n"
                               "    doc.saveas(name)\n");
    ASSERT_EQ(made.status, 0) << made.out;
    // The script of samples/road.scr for two buildings, its lengths in the drawing's unit.
    auto script = [](double k) {
        auto n = [k](double v) {
            char b[32];
            std::snprintf(b, sizeof b, "%.10g", v * k);
            return std::string(b);
        };
        auto pt = [&](double x, double y) { return n(x) + "," + n(y); };
        return "TPoly2Build\nW " + pt(-1000, -1000) + " " + pt(55000, 13000) + "\n\n" + n(54000) + "\n0\n" +
               "TPoly2Build\nW " + pt(-1000, 39000) + " " + pt(46000, 53000) + "\n\n" + n(18000) + "\n0\n" +
               "TBuildName\n1#\nW " + pt(-1000, -1000) + " " + pt(55000, 13000) + "\n\n" + pt(27000, 6000) + "\n" +
               "TBuildName\n3#\nW " + pt(-1000, 39000) + " " + pt(46000, 53000) + "\n\n" + pt(22500, 46000) + "\n" +
               "TBuildGroup\n现状\nW " + pt(-1000, -1000) + " " + pt(55000, 53000) + "\n\n" +
               "TSeqSunWin\n" + pt(1000, 40000) + "\n@重复层数=3\n@窗宽=" + n(1800) + "\n" + n(1500) + "\nL\nL\n\n" +
               "TWinSunAna\nW " + pt(-1000, 39000) + " " + pt(46000, 53000) +
               "\n\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@OK\n" + pt(-5000, 80000) + "\n";
    };
    HostRun mm = cadhost(dir, "--load insolar mm.dxf --plain mm-plain.dxf", script(1.0), kSupport);
    ASSERT_EQ(mm.status, 0) << mm.out;
    HostRun m = cadhost(dir, "--load insolar m.dxf --plain m-plain.dxf", script(0.001), kSupport);
    ASSERT_EQ(m.status, 0) << m.out;
    const std::string in_mm = texts_of(dir, dir / "mm-plain.dxf");
    const std::string in_m = texts_of(dir, dir / "m-plain.dxf");
    ASSERT_NE(in_mm.find("3#"), std::string::npos) << in_mm;
    EXPECT_EQ(scaled_heights(in_mm, 1000.0), scaled_heights(in_m, 1.0));
}

// The README's command for a drawing of one's own, run from another folder: the support files
// beside the program are found; a support setting that points nowhere is reported once, and the
// command that cannot insert its window block stops with one message.
TEST(ReopenedDrawings, TheReadmeCommandWorksFromAnotherFolder) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const fs::path dir = temp_dir("elsewhere");
    const std::string windows = road_script_parts().first;
    write_file(dir / "MY.scr", windows);
    fs::copy_file(kSamples / "road.dxf", dir / "SITE.dxf");
    const std::string env = "cd " + q(dir) + " && env -u CADHOST_SUPPORT_DIR CADHOST_REGISTRY=" + q(dir / "registry.reg") +
                            " XDG_CONFIG_HOME=" + q(dir / "config") + " ";
    HostRun r = capture(env + CADHOST_PROGRAM " --load insolar SITE.dxf --script MY.scr --out OUT.dxf </dev/null 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
    HostRun windows_out = python(dir, "import ezdxf\n"
                                      "print(len(ezdxf.readfile('OUT.dxf').modelspace().query('INSERT[name==\"_SUNWD\"]')))\n");
    EXPECT_GT(std::atoi(windows_out.out.c_str()), 0) << windows_out.out;

    r = capture(env + "CADHOST_SUPPORT_DIR=support " CADHOST_PROGRAM
                      " --load insolar SITE.dxf --script MY.scr --out OUT2.dxf </dev/null 2>&1");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "CADHOST_SUPPORT_DIR=support is not a folder"), 1u) << r.out;
    EXPECT_EQ(count_of(r.out, "Block \"_SUNWD\" not found"), 1u) << r.out;
    EXPECT_FALSE(fs::exists(dir / "OUT2.dxf"));
}

// A configuration folder whose path is longer than any fixed buffer: the settings archive written
// by one session is read by the next, not replaced by defaults.
TEST(ReopenedDrawings, ALongConfigurationPathKeepsTheSettingsArchive) {
    const fs::path dir = temp_dir("long-path");
    fs::path config = dir / "config";
    while (config.string().size() < 300) config /= std::string(60, 'x');
    fs::create_directories(config / "cadhost");
    ASSERT_GE((config / "cadhost" / "sunSet.dat").string().size(), 300u);
    const std::string run = "cd " + q(dir) + " && CADHOST_REGISTRY=" + q(dir / "registry.reg") +
                            " XDG_CONFIG_HOME=" + q(config) + " CADHOST_SUPPORT_DIR=" + q(dir) + " " CADHOST_PROGRAM +
                            " --load insolar --script run.scr </dev/null 2>&1";
    write_file(dir / "run.scr", "");
    HostRun r = capture(run);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("未找到最近日照分析设置文件"), std::string::npos) << "the first session starts afresh\n" << r.out;
    const fs::path archive = config / "cadhost" / "sunSet.dat";
    ASSERT_TRUE(fs::exists(archive));
    const std::string written = read_file(archive);

    r = capture(run);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("建立默认设置"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(archive), written);
}

TEST(GlassSample, TheScriptMakesTheNeighboursBuildingsWithWindowsAndKeepsTheGlassFaces) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = temp_dir("glass");
    // The drawing as its script makes it (the committed one differs only in ezdxf's stamps).
    HostRun made = python(dir, "import runpy, sys\nsys.argv = ['make', 'glass.dxf']\nrunpy.run_path(" +
                                   q(kSamples / "make_glass_site.py") + ", run_name='__main__')\n");
    ASSERT_EQ(made.status, 0) << made.out;
    HostRun r = cadhost(dir, "--load insolar glass.dxf --out out.dxf",
                        read_file(kSamples / "glass.scr"), kSupport);
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = python(dir, R"(import collections, ezdxf
doc = ezdxf.readfile('out.dxf')
print('errors', len(doc.audit().errors))
print(sorted(collections.Counter(e.dxftype() for e in doc.modelspace()).items()))
print([[v for c, v in f.get_xdata('_VSK_TLEA')] for f in doc.modelspace().query('3DFACE')])
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    // Two buildings with their name labels, 9 x 2 + 6 x 2 windows, the tower's four faces.
    EXPECT_NE(check.out.find("[('3DFACE', 4), ('INSERT', 30), ('TEXT', 3), ('VSK_SLAB', 2), ('VSK_TEXT', 2)]"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("[['镀膜玻璃', 'M-1'], ['普通玻璃', 'M-2'], ['镀膜玻璃', 'M-3'], ['普通玻璃', 'M-4']]"),
              std::string::npos)
        << check.out;
}

TEST(GlassSample, ReflectedRaysAndBrightnessChartsOfTheTower) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = temp_dir("reflect-rays");
    fs::copy_file(kSamples / "glass.dxf", dir / "glass.dxf");
    HostRun r = cadhost(dir, "--load insolar glass.dxf --out out.dxf", read_file(kSamples / "reflect_rays.scr"), kSupport);
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = python(dir, R"(import ezdxf
doc = ezdxf.readfile('out.dxf')
print('errors', len(doc.audit().errors))
msp = doc.modelspace()
print('rays', len(msp.query('RAY')), 'groups', len(doc.groups))
for p in msp.query('LWPOLYLINE[layer=="SUN_SHADOW"]'):
    print('curve', p.dxf.color, 'flat' if len({round(v[1], 6) for v in p.get_points('xy')}) == 1 else 'rising', len(p))
for t in msp.query('VSK_TEXT'):
    text = [g.value for g in t.xtags.get_subclass('TDbText') if g.code == 1][0]
    if '反射率' in text:
        print('title', text)
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    // The rays of 11:00, 12:00 and 13:00 reach the point (three groups), and two charts (two more):
    // the coated south facade's curve rises and falls over all 451 minutes, the plain east facade's
    // stays at 0 (and ends at noon, when the sun passes behind it).
    EXPECT_NE(check.out.find("rays 3 groups 5"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("curve 2 rising 451"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("curve 2 flat"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("反射亮度(反射率30%)"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("反射亮度(反射率0%)"), std::string::npos) << check.out;
}

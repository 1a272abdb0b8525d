// Selection wrappers, entity groups and command registration, run inside cadhost: a probe
// plug-in (probe_plugin.cpp) calls the kernel, scripts answer its prompts, and the printed
// results and the saved drawing are checked.
#include "nexcore/drawing.h"
#include "platform/run_command.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
    // Each test gets its own emptied folder under the build tree, so a registry or drawing left by
    // an earlier run cannot affect the next.
    auto p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes keep a path with spaces as one shell word.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// The site: A a closed square 10x10 at the origin with thickness 20, B a circle at (30,5) r 3,
// D an open polyline from (50,0) to (60,0), all on the building layer; C a line on layer 0 at
// y = 20; E a circle at (30,40) r 2 on layer OTHER.
void write_site(const fs::path& file) {
    AcDbDatabase db;
    InitLayer(LAY_SUN_BUILD, 1, &db);
    InitLayer(L"OTHER", 1, &db);
    // setDatabaseDefaults runs before setLayer so the layer chosen here is the one kept. The
    // lambda returns void, which ASSERT needs.
    auto add = [&](AcDbEntity* e, const wchar_t* layer) {
        e->setDatabaseDefaults(&db);
        e->setLayer(layer);
        ASSERT_FALSE(VskExport::AddToModelSpace(e, 1, &db).isNull());
    };
    auto* a = new AcDbPolyline();
    a->addVertexAt(0, AcGePoint2d(0, 0));
    a->addVertexAt(1, AcGePoint2d(10, 0));
    a->addVertexAt(2, AcGePoint2d(10, 10));
    a->addVertexAt(3, AcGePoint2d(0, 10));
    a->setClosed(true);
    a->setThickness(20);
    add(a, LAY_SUN_BUILD);
    add(new AcDbCircle(AcGePoint3d(30, 5, 0), AcGeVector3d(0, 0, 1), 3), LAY_SUN_BUILD);
    add(new AcDbLine(AcGePoint3d(0, 20, 0), AcGePoint3d(40, 20, 0)), L"0");
    auto* d = new AcDbPolyline();
    d->addVertexAt(0, AcGePoint2d(50, 0));
    d->addVertexAt(1, AcGePoint2d(60, 0));
    add(d, LAY_SUN_BUILD);
    add(new AcDbCircle(AcGePoint3d(30, 40, 0), AcGeVector3d(0, 0, 1), 2), L"OTHER");
    ASSERT_TRUE(platform::host::write_dxf_file(db, file.string()));
}

struct HostRun {
    int status;
    std::string output;
};

// Runs cadhost on `drawing` with `script`, the registry and config folder inside `dir`.
HostRun cadhost(const fs::path& dir, const std::string& args, const std::string& script) {
    {
        // The script is written in its own block, so the file is closed and flushed before cadhost
        // reads it.
        std::ofstream f(dir / "run.scr");
        f << script;
    }
    // The registry file and config folder sit inside `dir`, so each run reads and writes only this
    // test's state. Stderr is merged so that messages such as "Invalid point" reach the output,
    // and timeout stops a hung host after 120 seconds.
    std::string cmd = "CADHOST_REGISTRY=" + q(dir / "registry.reg") + " XDG_CONFIG_HOME=" + q(dir / "config") +
                      " CADHOST_PLUGIN_PATH=" + q(NEXCORE_PROBE_DIR) + " timeout 120 " + std::string(SUITE_BINARY_DIR) +
                      "/bin/cadhost " + args + " --script " + q(dir / "run.scr") + " 2>&1";
    auto r = platform::run_command(cmd);
    return {r.status, r.output};
}

// system returns 0 only when python3 runs and the import of ezdxf succeeds.
bool have_ezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

// Runs a Python snippet on `file` with ezdxf (`doc` is the drawing, `msp` its model space) and
// returns what it prints.
std::string ezdxf_query(const fs::path& file, const std::string& body) {
    fs::path py = file.parent_path() / "query.py";
    {
        std::ofstream f(py);
        // The audit assertion fails the script when the written drawing has errors, and its
        // message then replaces the lines the test looks for.
        f << "import sys, ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\nmsp = doc.modelspace()\n"
             "assert not doc.audit().has_errors, 'audit'\n" << body << "\n";
    }
    return platform::run_command("/usr/bin/python3 " + q(py) + " " + q(file) + " 2>&1").output;
}

class SelectionInCadhost : public testing::Test {
protected:
    void SetUp() override {
        // Each test writes a new site into a folder named after the test itself.
        dir_ = fresh_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
        write_site(dir_ / "site.dxf");
    }
    HostRun run(const std::string& script, bool out = false) {
        std::string args = "--load nexcore_probe " + q(dir_ / "site.dxf");
        // --out is added only when a test reads the saved drawing back.
        if (out) args += " --out " + q(dir_ / "out.dxf");
        return cadhost(dir_, args, script);
    }
    fs::path dir_;
};

TEST_F(SelectionInCadhost, FiltersAndSetArithmetic) {
    struct Case { const char* name; std::string script; std::string expected; int status = 0; };
    // The expected lines trace from the site. NXSELECT keeps A, B and D. NXALL keeps only A, the
    // closed polyline of thickness 20. The fence at y = 5 crosses A and B, and the crossing window
    // (45,-5) to (65,5) holds D. So the union has 3, the difference 2, and the copy one circle.
    const Case cases[] = {
        {"interactive, type and layer filter", "NXSELECT\nALL\n\n", "selected 3: CIRCLE LWPOLYLINE LWPOLYLINE"},
        {"window keeps only what passes", "NXSELECT\nW -1,-1 70,12\n\n", "selected 3: CIRCLE LWPOLYLINE LWPOLYLINE"},
        {"cancelled selection", "NXSELECT\n@ESC\n", "status -5002"},
        {"X with bit and relational tests", "NXALL\n", "all 1: LWPOLYLINE"},
        {"fence", "NXFENCE\n", "fence 2: CIRCLE LWPOLYLINE"},
        {"crossing", "NXFENCE\n", "crossing 1: LWPOLYLINE"},
        {"union", "NXFENCE\n", "union 3: CIRCLE LWPOLYLINE LWPOLYLINE"},
        {"difference", "NXFENCE\n", "difference 2: CIRCLE LWPOLYLINE"},
        {"type filter on a copy", "NXFENCE\n", "circles 1: CIRCLE"},
        {"single pick retries until the filter passes", "NXPICK\n30,42\n40,20\n30,8\n", "picked CIRCLE 30,5 r3 on SUN_BUILD"},
        {"single pick, Enter", "NXPICK\n\n", "status -5001"},
        {"bad answer stops the script", "NXPICK\nnot-a-point\n30,8\n", "Invalid point", 1},
    };
    // Each case starts its own cadhost, so the several NXFENCE runs each check one printed line.
    // In the pick case, 30,42 hits E on layer OTHER and 40,20 hits line C; both fail the filter,
    // and 30,8 lies on the top of B. -5002 is RTCAN and -5001 is RTERROR.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostRun r = run(c.script);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    }
}

TEST_F(SelectionInCadhost, GroupsAreWrittenBackAndNewEntitiesRecorded) {
    // The pick at 5,-4 reaches A's bottom edge. NXGROUP's drag to 100,0 moves the lines at y 50
    // and 60, and NXERASE removes D through a crossing window.
    HostRun r = run("NXTHICK\n5,-4\nNXGROUP\n100,0\nNXERASE\n", /*out=*/true);
    ASSERT_EQ(r.status, 0) << r.output;
    // 5100 is RTNORM, printed once for Modify and once for SetXData.
    EXPECT_NE(r.output.find("thick LWPOLYLINE 5100 5100"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("recorded 2: LINE LINE"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("moved 5100"), std::string::npos) << r.output;
    if (!have_ezdxf()) GTEST_SKIP() << "ezdxf missing";
    std::string got = ezdxf_query(dir_ / "out.dxf", R"(
a = [e for e in msp.query('LWPOLYLINE') if e.closed][0]
print('thickness', a.dxf.thickness, 'colour', a.dxf.color, 'xdata', [(t.code, t.value) for t in a.get_xdata('_INSOLAR')])
print('open polylines', len([e for e in msp.query('LWPOLYLINE') if not e.closed]))
lines = [e for e in msp.query('LINE') if e.dxf.start.x >= 100]
print('moved lines', len(lines), sorted(e.dxf.start.y for e in lines))
groups = [g for g in doc.groups]
print('groups', len(groups), [len(list(g[1])) for g in groups])
)");
    // A's thickness of 20 plus 3000 gives 3020.
    EXPECT_NE(got.find("thickness 3020.0 colour 3 xdata [(1000, '楼号'), (1000, '1#')]"), std::string::npos) << got;
    EXPECT_NE(got.find("open polylines 0"), std::string::npos) << got;
    // Only the moved lines start at x >= 100; the originals ran from x 0 to x 10.
    EXPECT_NE(got.find("moved lines 2 [50.0, 60.0]"), std::string::npos) << got;
    EXPECT_NE(got.find("groups 1 [2]"), std::string::npos) << got;
}

TEST_F(SelectionInCadhost, TypingACommandLoadsItsPlugin) {
    // The first run registers the demand-load entries; the second types a command of the plug-in
    // without loading it.
    HostRun first = run("NXHELLO\n");
    ASSERT_EQ(first.status, 0) << first.output;
    std::string reg = read_text(dir_ / "registry.reg");
    EXPECT_NE(reg.find("[HKEY_CURRENT_USER\\Software\\cadhost\\Applications\\NXPROBE\\Commands]"), std::string::npos) << reg;
    // There is no --load this time. The command can only run if the registry written by the first
    // run leads cadhost to the plug-in.
    HostRun second = cadhost(dir_, q(dir_ / "site.dxf"), "NXHELLO\n");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("hello from the probe"), std::string::npos) << second.output;

    // With bit 8 of the custom flags no entries are written.
    fs::remove(dir_ / "registry.reg");
    {
        std::ofstream f(dir_ / "registry.reg");
        f << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\nexcore]\n\"CustomFlag\"=dword:00000008\n";
    }
    HostRun third = run("NXHELLO\n");
    ASSERT_EQ(third.status, 0) << third.output;
    // The seeded file has no Applications key, so any such key would have to come from the probe's
    // registration.
    EXPECT_EQ(read_text(dir_ / "registry.reg").find("Applications"), std::string::npos);
}

}  // namespace

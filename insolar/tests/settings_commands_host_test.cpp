// End-to-end runs of the settings commands in cadhost: the settings note written into the drawing
// (read back by ezdxf), the regional range values reaching the registry at unload, the colour
// legend through sunSet.dat and the drawing unit switched by the precision dialog.
#include "platform/host_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace insolar_test;

// Qualified so the call reaches the shared two-argument helper, which this one-argument wrapper
// hides inside the anonymous namespace; the prefix "insolar-settings" keeps these runs' folders
// apart from the plug-in suite's "insolar" ones.
fs::path fresh_dir(const std::string& name) { return insolar_test::fresh_dir("insolar-settings", name); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SettingsCommands, SettingNoteIsPlacedWhereTheUserPointsAndRemovedOnCancel) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = fresh_dir("note");
    // The script answers the command's single point prompt with 100,50; the run writes the drawing
    // twice, once to out.dxf and once to plain.dxf, and both are audited below.
    HostRun r = cadhost(dir, "--load insolar --out out.dxf --plain plain.dxf", "TSettingDim\n100,50\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Prints each file's audit error count, then every text line of plain.dxf (MTEXT reduced to
    // its plain text), and the smallest insertion x rounded to whole units.
    HostRun check = python(dir, R"(import ezdxf
for name in ('out.dxf', 'plain.dxf'):
    doc = ezdxf.readfile(name)
    print(name, 'errors', len(doc.audit().errors))
doc = ezdxf.readfile('plain.dxf')
texts = [e for e in doc.modelspace() if e.dxftype() in ('TEXT', 'MTEXT')]
lines = [e.plain_text() if e.dxftype() == 'MTEXT' else e.dxf.text for e in texts]
for line in lines:
    print('line', line)
xs = [e.dxf.insert.x for e in texts]
print('left', round(min(xs)), 'count', len(lines))
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(contains(check.out, "out.dxf errors 0")) << check.out;
    EXPECT_TRUE(contains(check.out, "plain.dxf errors 0")) << check.out;
    // Each of these lines has a fixed value under the defaults, so the text after its label is
    // checked as well.
    for (const char* line : {"分析标准: 国家标准", "城市名称: 北京", "计算精度: 10分钟", "窗户日照: "})
        EXPECT_TRUE(contains(check.out, std::string("line ") + line)) << line << "\n" << check.out;
    // The time line's value is not fixed, so only its label is looked for.
    EXPECT_TRUE(contains(check.out, "分析时间: ")) << check.out;
    // The leftmost text starts at the typed x, 100, which shows that the note went where the user
    // pointed.
    EXPECT_TRUE(contains(check.out, "left 100")) << check.out;

    // A cancelled drag leaves nothing in the drawing.
    r = cadhost(dir, "--load insolar --out cancelled.dxf", "TSettingDim\n@ESC\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Zero entities in modelspace means the Esc during the drag added nothing at all.
    check = python(dir, "import ezdxf\nprint('entities', len(ezdxf.readfile('cancelled.dxf').modelspace()))\n");
    EXPECT_TRUE(contains(check.out, "entities 0")) << check.out;
}

TEST(SettingsCommands, RegionalRangesReachTheRegistryAtUnload) {
    fs::path dir = fresh_dir("regional");
    // Sets control 1050 to 40 and control 1055 to 0.8; the empty line then answers the dialog so
    // the values are kept.
    HostRun r = cadhost(dir, "--load insolar", "TNJSet\n@1050=40\n@1055=0.8\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "南京高级选项")) << r.out;
    const std::string reg = read_file(dir / "registry.reg");
    // Only the value's name is looked for, because its stored bytes are not spelled out here.
    EXPECT_TRUE(contains(reg, "\"SunNJKtWEMinScope\"")) << reg;
    // The next session reads them back: the dialog shows 40 metres and the coefficient.
    r = cadhost(dir, "--load insolar", "TNJSet\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The spacing must match the dialog dump exactly; 1051 still showing 50 confirms that only
    // 1050 changed.
    EXPECT_TRUE(contains(r.out, "1050 edit      \"东西端最小范围(m)\" = \"40\"")) << r.out;
    EXPECT_TRUE(contains(r.out, "1051 edit      \"东西端最大范围(m)\" = \"50\"")) << r.out;
    EXPECT_TRUE(contains(r.out, "= \"0.8\"")) << r.out;
}

TEST(SettingsCommands, ColourLegendRoundTripsThroughTheSettingsArchive) {
    fs::path dir = fresh_dir("legend");
    // Edits one cell of control 1059's table to 12.5, so that the row's value differs from any
    // default.
    HostRun r = cadhost(dir, "--load insolar", "TColorTable\n@1059:cell=0,0,12.5\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The archive exists only because the unload at the end of the run wrote it, and the second
    // session then reads it back.
    ASSERT_TRUE(fs::exists(dir / "config" / "cadhost" / "sunSet.dat")) << r.out;
    r = cadhost(dir, "--load insolar", "TColorTable\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Sorted last, exactly as typed, with the colour its row had.
    EXPECT_TRUE(contains(r.out, "#7: 12.5 | 1")) << r.out;
}

TEST(SettingsCommands, ColourLegendIsInsertedInTwoColumns) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = fresh_dir("legend-insert");
    // Presses button 1305, then gives 0,0 as the insertion point of the legend.
    HostRun r = cadhost(dir, "--load insolar --out out.dxf", "TColorTable\n@1305\n0,0\n");
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = python(dir, R"(import ezdxf
doc = ezdxf.readfile('out.dxf')
print('errors', len(doc.audit().errors))
refs = [e for e in doc.modelspace() if e.dxftype() == 'INSERT' and e.dxf.name == '_COLORDIM']
xs = sorted(set(round(e.dxf.insert.x, 3) for e in refs))
print('count', len(refs), 'columns', len(xs))
print('labels', sorted(a.dxf.text for e in refs for a in e.attribs))
print('colours', sorted(e.dxf.color for e in refs))
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(contains(check.out, "errors 0")) << check.out;
    // Eight references whose insertion points share two distinct x values make four rows in each
    // of the two columns.
    EXPECT_TRUE(contains(check.out, "count 8 columns 2")) << check.out;
    EXPECT_TRUE(contains(check.out, "'0小时'")) << check.out;
    EXPECT_TRUE(contains(check.out, "'7小时'")) << check.out;
    // Every reference has its own colour index, from 1 through 8.
    EXPECT_TRUE(contains(check.out, "colours [1, 2, 3, 4, 5, 6, 7, 8]")) << check.out;
}

TEST(SettingsCommands, PrecisionDialogTurnsTheDrawingIntoMetres) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = fresh_dir("precision");
    HostRun r = cadhost(dir, "--load insolar --out metres.dxf", "TSetSunPrec\n@1245=米（M）\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string dxf = read_file(dir / "metres.dxf");
    // A raw text search comes before parsing, so a drawing without the object fails with its own
    // message rather than an empty flag list.
    const auto config = dxf.find("VSK_DBCONFIG");
    ASSERT_NE(config, std::string::npos) << "the drawing got its configuration object";
    // Reads the code 90 tags of the object's last subclass; without xtags an empty list is
    // printed, and the flag check below then fails.
    HostRun check = python(dir, R"(import ezdxf
doc = ezdxf.readfile('metres.dxf')
print('errors', len(doc.audit().errors), 'insunits', doc.header.get('$INSUNITS'))
for e in doc.objects.query('VSK_DBCONFIG'):
    tags = [t for t in e.xtags.subclasses[-1] if t.code == 90] if hasattr(e, 'xtags') else []
    print('flags', [t.value for t in tags])
)");
    ASSERT_EQ(check.status, 0) << check.out;
    // In DXF, $INSUNITS 6 means metres, so the drawing unit changed as well as the object's flags.
    EXPECT_TRUE(contains(check.out, "errors 0 insunits 6")) << check.out;
    EXPECT_TRUE(contains(check.out, "flags [128]")) << "bit 0x80 of the drawing's configuration\n" << check.out;
    // Reopened, the dialog shows the drawing in metres and the tolerances in metres.
    r = cadhost(dir, "--load insolar metres.dxf", "TSetSunPrec\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "米（M）")) << r.out;
    EXPECT_TRUE(contains(r.out, "5e-05")) << r.out;
}

TEST(SettingsCommands, PrecisionDialogButtonStoresAndThenPlacesTheNote) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    fs::path dir = fresh_dir("precision-note");
    // Selects metres, presses button 4, and places the note at 10,10, all in one run of the
    // dialog.
    HostRun r = cadhost(dir, "--load insolar --out out.dxf --plain plain.dxf", "TSetSunPrec\n@1245=米（M）\n@4\n10,10\n");
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = python(dir, R"(import ezdxf
doc = ezdxf.readfile('plain.dxf')
print('errors', len(doc.audit().errors))
print([e.dxf.text for e in doc.modelspace() if e.dxftype() == 'TEXT'][:2])
print('insunits', ezdxf.readfile('out.dxf').header.get('$INSUNITS'))
)");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(contains(check.out, "errors 0")) << check.out;
    EXPECT_TRUE(contains(check.out, "分析标准: 国家标准")) << r.out << check.out;
    // The drawing's unit is metres even though the note was placed through the dialog's button,
    // after the unit was chosen.
    EXPECT_TRUE(contains(check.out, "insunits 6")) << "the unit was stored before the note\n" << check.out;
}

TEST(SettingsCommands, SnapshotOfTheDialogIsAPictureOfIt) {
    fs::path dir = fresh_dir("snapshot");
    // Control 0 snapshots the whole dialog and control 1050 just its edit box, both before the
    // dialog is cancelled.
    HostRun r = cadhost(dir, "--load insolar", "TNJSet\n@0:snapshot=tnj.png\n@1050:snapshot=edit.png\n@CANCEL\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(dir / "tnj.png")) << r.out;
    // Without Pillow the script still exits with 0 and prints a marker, so the test is skipped
    // instead of failed.
    HostRun check = python(dir, R"(try:
    from PIL import Image
except ImportError:
    print('no pillow')
    raise SystemExit(0)
im = Image.open('tnj.png').convert('RGB')
print('size', im.size[0], im.size[1])
print('colours', len(im.getcolors(1 << 20)))
print('edit', Image.open('edit.png').size[0])
)");
    ASSERT_EQ(check.status, 0) << check.out;
    if (contains(check.out, "no pillow")) GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    // Top-level windows are 400 pixels wide in the headless layout, controls 300; the dialog grows
    // downwards with its 16 controls.
    EXPECT_TRUE(contains(check.out, "size 400 ")) << check.out;
    EXPECT_TRUE(contains(check.out, "edit 300")) << check.out;
    auto at = check.out.find("colours ");
    ASSERT_NE(at, std::string::npos) << check.out;
    // The count is parsed right after the eight characters of "colours "; at least three distinct
    // colours means the picture is more than a blank fill.
    EXPECT_GE(std::atoi(check.out.c_str() + at + 8), 3) << check.out;
}

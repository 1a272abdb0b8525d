// The render bars run by script in cadhost: names holding quotes and backslashes travel through
// the posted calls exactly and a filter text cannot add a call of its own; component groups made,
// given a material, detached and dissolved through the group bar, read back with ezdxf; the sample
// samples/materials.scr makes two materials, attaches one to a layer, saves the page and gives a
// component group the other, and samples/matman.scr shows that library in the material manager and
// gives a layer its wood; ezdxf, dbfread and Pillow read what they wrote.
#include "platform/host_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace insolar_test;

// Layer names cannot hold quotes or backslashes (the host and ezdxf refuse them); material names
// and the filter text can.
constexpr const char* kMakeDrawing = R"(import ezdxf
doc = ezdxf.new('R2010')
doc.layers.add('A1')
doc.layers.add('B2')
doc.modelspace().add_line((0, 0), (1000, 0), dxfattribs={'layer': 'B2'})
doc.saveas('names.dxf')
)";

/// Materials, layer attachments and the audit of a DXF the bar changed.
constexpr const char* kReadBack = R"(import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1] if len(sys.argv) > 1 else 'out.dxf')
print('errors', len(doc.audit().errors))
msp = doc.modelspace()
print('materials', [i.get_attrib_text('NAME') for i in msp.query('INSERT') if i.dxf.name == 'RM_SDB'])
d = doc.rootdict.get('RM_ATTACHMENTS')
print('attachments', [v for c, v in d.get_xdata('RM_ATTACHMENTS') if c == 1000] if d is not None and d.has_xdata('RM_ATTACHMENTS') else [])
)";

HostRun read_back(const fs::path& dir, const std::string& file) {
    write_file(dir / "read_back.py", kReadBack);
    return capture("cd " + q(dir) + " && /usr/bin/python3 read_back.py " + file + " 2>&1");
}

/// The audit of a DXF, then one line "group HANDLE GROUP MATERIAL finish=NAME" for every entity
/// with a component-group record (NAME the material its AVE_FINISH handle points at, "-" without
/// one), the count of members, of entities with a render material and of building outlines.
constexpr const char* kReadGroups = R"(import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
print('errors', len(doc.audit().errors))
msp = doc.modelspace()
refs = {i.dxf.handle: i.get_attrib_text('NAME') for i in msp.query('INSERT') if i.dxf.name == 'RM_SDB'}
members = 0
for e in msp:
    if not e.has_xdata('VSK_GROUPNAME'):
        continue
    members += 1
    texts = [v for c, v in e.get_xdata('VSK_GROUPNAME') if c == 1000]
    finish = [v for c, v in e.get_xdata('AVE_FINISH') if c == 1005] if e.has_xdata('AVE_FINISH') else []
    print('group', e.dxf.handle, *texts, 'finish=' + (refs.get(finish[0], '?') if finish else '-'))
print('members', members)
print('finished', sum(1 for e in msp if e.has_xdata('AVE_FINISH')))
print('outlines', len(msp.query('LWPOLYLINE[layer=="建筑"]')))
)";

/// How often `part` occurs in `text`.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

HostRun read_groups(const fs::path& dir, const std::string& file) {
    write_file(dir / "read_groups.py", kReadGroups);
    return capture("cd " + q(dir) + " && /usr/bin/python3 read_groups.py " + file + " 2>&1");
}

TEST(RenderBarHost, QuotesAndBackslashesReachTheFunctionsAndNothingElseRuns) {
    const fs::path dir = fresh_dir("paintwork_bar", "names");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup)";
    ASSERT_EQ(python(dir, kMakeDrawing).status, 0);
    // A new material named m"1\x on the layer B2 (rows: 0, A1, B2), then renamed m"2\y: the store
    // call carries the old name.
    HostRun r = cadhost(dir, "--load paintwork names.dxf --out out.dxf",
                        "TMaterial\n"
                        "@1007:dblclick=0\n@309=m\"1\\x\n@OK\n"
                        "@1007:click=0\n@1007:drop=0,1006,2\n"
                        "@1007:dblclick=0\n@309=m\"2\\y\n@OK\n"
                        "@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (TInsMat \"m\\\"1\\\\x\" \"\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Command: (C:DragAttachMat)"), std::string::npos) << r.out;
    HostRun check = read_back(dir, "out.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("materials ['m\"2\\\\y']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("attachments ['LAYER', 'B2']"), std::string::npos) << check.out;

    // The layer's material detached through the list's menu; then a filter text that closes the
    // call and opens another: the list function gets it as its pattern and no reload runs.
    r = cadhost(dir, "--load paintwork out.dxf --out out2.dxf",
                "TMaterial\n"
                "@1006=#2\n@1006:menu=32826\n"
                "@1009=A\") (C:RESETMAT\n@1009:key=Return\n"
                "@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (TDetachMat \"B2\")"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Detach Mat error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Command: (TResetLayer \"A\\\") (C:RESETMAT\")"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Command: (C:RESETMAT)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Malformed"), std::string::npos) << r.out;
    check = read_back(dir, "out2.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("attachments []"), std::string::npos) << check.out;
}

// Three lines: the first two in the group a"b\c without material, the third in none.
constexpr const char* kMakeGroups = R"(import ezdxf
doc = ezdxf.new('R2010')
doc.appids.new('VSK_GROUPNAME')
msp = doc.modelspace()
for i in range(3):
    line = msp.add_line((0, i * 1000), (10000, i * 1000))
    if i < 2:
        line.set_xdata('VSK_GROUPNAME', [(1000, 'a"b\\c'), (1000, '')])
doc.saveas('groups.dxf')
)";

TEST(RenderBarHost, GroupsAreExtendedGivenAMaterialDetachedAndDissolvedThroughTheGroupBar) {
    const fs::path dir = fresh_dir("paintwork_bar", "groups");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup)";
    ASSERT_EQ(python(dir, kMakeGroups).status, 0);
    // A material stored from the group bar's page (the store call carries the old name, empty);
    // the group extended by the third line (its name travels whole, and only the one call runs),
    // then the material dropped on it.
    HostRun r = cadhost(dir, "--load paintwork groups.dxf --out out.dxf",
                        "TMkBlk3d\n"
                        "@1011:dblclick=0\n@309=石材\n@OK\n"
                        "@1010=#0\n@1010:menu=32827\n5000,2000\n\n"
                        "@1011:click=0\n@1011:drop=0,1010,0\n"
                        "@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (TBlkInsMat \"\" \"\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Command: (IPickEnt \"a\\\"b\\\\c\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("请选择实体<退出>"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Malformed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Command: (C:DragAttachMat)"), std::string::npos) << r.out;
    HostRun check = read_groups(dir, "out.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("members 3"), std::string::npos) << check.out;
    EXPECT_EQ(count(check.out, " a\"b\\c 石材 finish=石材\n"), 3u) << check.out;

    // Detached: the render material goes, the records keep its name; then dissolved: the records
    // go too.
    r = cadhost(dir, "--load paintwork out.dxf --out detached.dxf",
                "TMkBlk3d\n@1010=#0\n@1010:menu=32826\n@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (TDetachBlkMat \"a\\\"b\\\\c\")"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Detach Mat error"), std::string::npos) << r.out;
    check = read_groups(dir, "detached.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_EQ(count(check.out, " a\"b\\c 石材 finish=-\n"), 3u) << check.out;
    EXPECT_NE(check.out.find("finished 0"), std::string::npos) << check.out;
    r = cadhost(dir, "--load paintwork out.dxf --out dissolved.dxf", "TMkBlk3d\n@1010=#0\n@1010:menu=32829\n@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.out;
    check = read_groups(dir, "dissolved.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("members 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("finished 3"), std::string::npos) << check.out;   // the material stays
    check = read_back(dir, "dissolved.dxf");
    EXPECT_NE(check.out.find("materials ['石材']"), std::string::npos) << check.out;
}

TEST(RenderBarHost, SampleScriptsMakeTwoMaterialsAttachThemToLayersAndAGroupAndSaveThePage) {
    const fs::path dir = fresh_dir("paintwork_bar", "sample");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup)";
    HostRun r = cadhost(dir, "--load paintwork " SUITE_SOURCE_DIR "/samples/site.dxf --out site-materials.dxf",
                        read_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "materials.scr"));
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = read_back(dir, "site-materials.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("materials ['红砖', '木纹']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("attachments ['LAYER', '建筑']"), std::string::npos) << check.out;
    EXPECT_NE(r.out.find("Command: (IPickEnt \"新构件1\")"), std::string::npos) << r.out;
    check = read_groups(dir, "site-materials.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    // The component group: the outlines of buildings 1 and 2 (handles 3B and 3D) point at the
    // wood's reference.
    EXPECT_NE(check.out.find("group 3B 新构件1 木纹 finish=木纹"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("group 3D 新构件1 木纹 finish=木纹"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("members 2"), std::string::npos) << check.out;

    // A second run lists the group again: the next new group is the second, a double click on the
    // first row makes the two outlines the pick-first set that ERASE takes.
    r = cadhost(dir, "--load paintwork site-materials.dxf --out again.dxf",
                "TMkBlk3d\n@1016=32830\n\n@1010:dblclick=0\nERASE\n@CLOSE\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Command: (IPickEnt \"新构件2\")"), std::string::npos) << r.out;
    check = read_groups(dir, "again.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("members 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("outlines 4"), std::string::npos) << check.out;   // six less the two

    // samples/matman.scr on the sample's drawing: the saved library added to the manager shows both
    // materials, and TMatAtt gives the wood to the layer 道路.
    r = cadhost(dir, "--load paintwork site-materials.dxf --out site-matman.dxf",
                read_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "matman.scr"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("6006 listctrl  = #-1 {红砖 | 木纹}"), std::string::npos) << r.out;
    check = read_back(dir, "site-matman.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("materials ['红砖', '木纹']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("attachments ['LAYER', '建筑', 'LAYER', '道路']"), std::string::npos) << check.out;

    check = python(dir, "import dbfread\n"
                        "print('rows', [r['name'] for r in dbfread.DBF('materials.qzk', encoding='gbk')])\n"
                        "from PIL import Image\n"
                        "print('picture', Image.open('materials.png').size)\n"
                        "im = Image.open('matman.png').convert('RGB')\n"
                        "print('manager page shaded', len(set(im.getdata())) > 100)\n");
    if (check.out.find("No module named") != std::string::npos) GTEST_SKIP() << check.out;
    EXPECT_NE(check.out.find("rows ['红砖', '木纹']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("picture ("), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("manager page shaded True"), std::string::npos) << check.out;
}

}  // namespace

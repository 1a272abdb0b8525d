// The layer render bar run by script in cadhost: names holding quotes and backslashes travel
// through the posted calls exactly and a filter text cannot add a call of its own; the sample
// samples/materials.scr makes two materials, attaches one to a layer and saves the page, and
// samples/matman.scr shows that library in the material manager and gives a layer its wood;
// ezdxf, dbfread and Pillow read what they wrote.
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

TEST(RenderBarHost, SampleScriptMakesTwoMaterialsAttachesOneAndSavesThePage) {
    const fs::path dir = fresh_dir("paintwork_bar", "sample");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup)";
    HostRun r = cadhost(dir, "--load paintwork " SUITE_SOURCE_DIR "/samples/site.dxf --out site-materials.dxf",
                        read_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "materials.scr"));
    ASSERT_EQ(r.status, 0) << r.out;
    HostRun check = read_back(dir, "site-materials.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("materials ['红砖', '木纹']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("attachments ['LAYER', '建筑']"), std::string::npos) << check.out;
    check = python(dir, "import dbfread\n"
                        "print('rows', [r['name'] for r in dbfread.DBF('materials.qzk', encoding='gbk')])\n"
                        "from PIL import Image\n"
                        "print('picture', Image.open('materials.png').size)\n");
    if (check.out.find("No module named") != std::string::npos) GTEST_SKIP() << check.out;
    EXPECT_NE(check.out.find("rows ['红砖', '木纹']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("picture ("), std::string::npos) << check.out;
}

TEST(RenderBarHost, ManagerSampleShowsTheSavedLibraryAndGivesTheWoodToARoadLayer) {
    // samples/matman.scr runs on what samples/materials.scr left: its drawing and its library.
    const fs::path dir = fresh_dir("paintwork_bar", "manager_sample");
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup)";
    HostRun r = cadhost(dir, "--load paintwork " SUITE_SOURCE_DIR "/samples/site.dxf --out site-materials.dxf",
                        read_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "materials.scr"));
    ASSERT_EQ(r.status, 0) << r.out;
    r = cadhost(dir, "--load paintwork site-materials.dxf --out site-matman.dxf",
                read_file(fs::path(SUITE_SOURCE_DIR) / "samples" / "matman.scr"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("6006 listctrl  = #-1 {红砖 | 木纹}"), std::string::npos) << r.out;
    HostRun check = read_back(dir, "site-matman.dxf");
    EXPECT_NE(check.out.find("errors 0"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("materials ['红砖', '木纹']"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("attachments ['LAYER', '建筑', 'LAYER', '道路']"), std::string::npos) << check.out;
    check = python(dir, "from PIL import Image\n"
                        "im = Image.open('matman.png').convert('RGB')\n"
                        "print('colours', len(set(im.getdata())) > 100)\n");
    if (check.out.find("No module named") != std::string::npos) GTEST_SKIP() << check.out;
    EXPECT_NE(check.out.find("colours True"), std::string::npos) << check.out;
}

}  // namespace

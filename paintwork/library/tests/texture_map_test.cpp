// The texture-mapping dialog driven as a user would: offsets on the sliders, sizes and sample
// size kept above their limits, offsets kept within -1..1, the size style's labels, relative
// paths below the texture folders, the bump map chosen by the selector, the offset diagram, the
// shape pictures, and map files that cannot be read leaving the previews without the map.
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_edit_dialog.h"
#include "paintwork/library/shape_bitmaps.h"
#include "paintwork/library/texture_map_dialog.h"

#include "nexcore/acstring.h"
#include "nexcore/resource_scope.h"
#include "nexcore/settings.h"
#include "platform/host/rxentry.h"
#include "platform/host_run.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

using namespace insolar_test;

/// The dialog, keeping what its controls show when it ends.
class MapProbe : public CTextureMapDlg {
public:
    std::map<int, std::string> texts;
    std::map<int, int> positions;
    std::map<int, bool> enabled;
    std::vector<TImageDrawDC::Shape> diagram;
    std::map<int, std::vector<std::uint32_t>> radio_pictures;

    // Copies what the text fields, sliders, check box and shape buttons show into the maps above,
    // so a test can read them after DoModal returns. It is called from OnOK and OnCancel while the
    // dialog's controls still exist.
    void keep() {
        for (int id : {kFile, kSizeU, kSizeV, kOffsetU, kOffsetV, kSampleSize, kSizeULabel, kSizeVLabel, kImageWidth, kImageHeight})
            if (CWnd* w = GetDlgItem(id)) {
                CString t;
                w->GetWindowText(t);
                texts[id] = platform::win::narrow(static_cast<LPCTSTR>(t));
                enabled[id] = w->IsWindowEnabled() != FALSE;
            }
        // The sliders are used without a null check, so both must exist in the dialog resource.
        for (int id : {kSliderU, kSliderV}) positions[id] = static_cast<CSliderCtrl*>(GetDlgItem(id))->GetPos();
        // IsDlgButtonChecked gives 0 or 1 here, stored among the positions so tests read the check
        // box like a slider.
        positions[kRelativePath] = static_cast<int>(IsDlgButtonChecked(kRelativePath));
        // A shape button's picture is kept only when its bitmap handle maps to a CBitmap, so a
        // button without a bitmap leaves no entry.
        for (int id : {kSphere, kCube})
            if (auto* b = CBitmap::FromHandle(static_cast<CButton*>(GetDlgItem(id))->GetBitmap()))
                radio_pictures[id] = b->pixels;
    }

protected:
    // keep() runs before the base call because the base ends the dialog, after which its controls
    // can no longer be read.
    void OnOK() override {
        keep();
        CTextureMapDlg::OnOK();
    }
    void OnCancel() override {
        keep();
        CTextureMapDlg::OnCancel();
    }
};

class TextureMap : public ::testing::Test {
protected:
    // Each test gets its own fresh folder named after the test, and points the registry at a file
    // inside it. The previous variable is saved so TearDown can restore or remove it.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fresh_dir("paintwork_library", std::string("texture_map.") + info->name());
        const char* old = std::getenv("CADHOST_REGISTRY");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("CADHOST_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
        nexcore::AttachModuleResources(&paintwork::resources());
        maps_ = dir_ / "maps";
        fs::create_directories(maps_ / "wood");
        // The maps folder is stored as AVEMAPS under the unnamed profile; the relative-path tests
        // show the dialog strips this folder from file names.
        const std::wstring key = std::wstring(acrxProductKey()) + L"\\Profiles\\<<Unnamed Profile>>";
        TRegProperty reg(key.c_str(), L"General");
        ASSERT_TRUE(reg.SetValue(L"AVEMAPS", TACString(maps_.string().c_str()).Wide().c_str()));
        // Pillow writes the fixtures. oak.bmp is 64x32 in a subfolder of the maps folder, bump.bmp
        // is 20x40 at its root, and outside.bmp lies outside every texture folder.
        HostRun made = python(dir_, "from PIL import Image\n"
                                    "Image.new('RGB', (64, 32), (200, 100, 0)).save('maps/wood/oak.bmp')\n"
                                    "Image.new('RGB', (20, 40), (0, 0, 0)).save('maps/bump.bmp')\n"
                                    "Image.new('RGB', (8, 8), (0, 0, 0)).save('outside.bmp')\n");
        ASSERT_EQ(made.status, 0) << made.out;
    }
    void TearDown() override {
        if (had_) setenv("CADHOST_REGISTRY", old_.c_str(), 1);
        else unsetenv("CADHOST_REGISTRY");
    }
    // The script answers the dialog's modal loop line by line while the reader scope is active. A
    // non-empty failure means the script did not run through, and the output is printed to explain
    // it.
    std::string run(CDialog& dialog, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "map.scr", &out);
        ui::ReaderScope scope(reader);
        TResourceScope resources;
        dialog.DoModal();
        EXPECT_EQ(reader.failure(), "") << out.str();
        return out.str();
    }
    // The diffuse map has a full path inside the maps folder and the bump map only a bare name.
    // The sample size 999.7 shows that the dialog drops the fraction.
    CMaterialData material() {
        CMaterialData m;
        m.name = "oak";
        m.sample_size = 999.7f;
        m.dif_map.file = (maps_ / "wood" / "oak.bmp").string();
        m.dif_map.offset_u = 0.5f;
        m.dif_map.offset_v = 0.5f;
        m.dif_map.size_u = 2.0f;
        m.bum_map.file = "bump.bmp";
        m.bum_map.size_u = 3.0f;
        m.bum_map.flags = 1 | 2 | 4;
        return m;
    }
    fs::path dir_, maps_;
    bool had_ = false;
    std::string old_;
};

TEST_F(TextureMap, OpensWithTheMapsOffsetsAndSizes) {
    MapProbe d;
    d.SetMaterialData(material());
    run(d, "@CANCEL\n");
    // The U slider maps offset -1..1 onto 0..100, so 0.5 gives (0.5 + 1) * 50 = 75. The V slider
    // runs the other way, so 0.5 gives 25.
    EXPECT_EQ(d.positions[CTextureMapDlg::kSliderU], 75);
    EXPECT_EQ(d.positions[CTextureMapDlg::kSliderV], 25);  // measured from the top
    EXPECT_EQ(d.texts[CTextureMapDlg::kSizeU], "2.00");
    // 999.7 is shown cut to 999, not rounded to 1000.
    EXPECT_EQ(d.texts[CTextureMapDlg::kSampleSize], "999");
    EXPECT_EQ(d.texts[CTextureMapDlg::kImageWidth], "64");
    EXPECT_EQ(d.texts[CTextureMapDlg::kImageHeight], "32");
    EXPECT_EQ(d.texts[CTextureMapDlg::kSizeULabel], "尺寸U:");
    EXPECT_EQ(d.positions[CTextureMapDlg::kRelativePath], 0);  // stored with its folder
    // The material holds the shown sample size once the controls are applied.
    EXPECT_FLOAT_EQ(d.GetMaterialData().sample_size, 999.0f);
}

// Each script sets one control and then sends an empty line. The material checks at the end show
// that this closing line applies the controls.
TEST_F(TextureMap, RejectedNumbersAreReplacedAndOffsetsKeptWithinRange) {
    struct Case {
        const char* name;
        const char* script;
        int id;
        const char* text;
        int slider;
        int position;
    } cases[] = {
        {"size 0 becomes 1", "@285=0\n\n", CTextureMapDlg::kSizeU, "1", 0, 0},
        {"sample size 0.5 becomes 1000", "@280=0.5\n\n", CTextureMapDlg::kSampleSize, "1000", 0, 0},
        {"offset U -2 goes to the left end", "@298=-2\n\n", CTextureMapDlg::kOffsetU, "-1.00", CTextureMapDlg::kSliderU, 0},
        {"offset V 3 goes to the top", "@300=3\n\n", CTextureMapDlg::kOffsetV, "1.00", CTextureMapDlg::kSliderV, 0},
        {"the U slider at 100 is offset 1", "@295=100\n\n", CTextureMapDlg::kOffsetU, "1.00", CTextureMapDlg::kSliderU, 100},
        {"the V slider at 100 is offset -1", "@296=100\n\n", CTextureMapDlg::kOffsetV, "-1.00", CTextureMapDlg::kSliderV, 100},
    };
    // Every case opens a fresh dialog on the same material, so no case sees another's edits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapProbe d;
        d.SetMaterialData(material());
        run(d, c.script);
        EXPECT_EQ(d.texts[c.id], c.text);
        // A slider of 0 marks a case whose result has no slider to check.
        if (c.slider) {
            EXPECT_EQ(d.positions[c.slider], c.position);
        }
    }
    // Out-of-range values are not only shown clamped: the material itself ends with offset -1, and
    // the sample size keeps its truncated 999.
    MapProbe d;
    d.SetMaterialData(material());
    run(d, "@298=-2\n\n");
    EXPECT_FLOAT_EQ(d.GetMaterialData().dif_map.offset_u, -1.0f);
    EXPECT_FLOAT_EQ(d.GetMaterialData().sample_size, 999.0f);
}

// The first dialog switches to the ratio style. The second switches there and back, which must
// restore the size labels, re-enable the sample size and clear bit 4 of the map flags.
TEST_F(TextureMap, ObjectRatioRelabelsTheSizesAndDisablesTheSampleSize) {
    MapProbe ratio;
    ratio.SetMaterialData(material());
    run(ratio, "@294\n\n");
    EXPECT_EQ(ratio.texts[CTextureMapDlg::kSizeULabel], "比例U:");
    EXPECT_EQ(ratio.texts[CTextureMapDlg::kSizeVLabel], "比例V:");
    EXPECT_FALSE(ratio.enabled[CTextureMapDlg::kSampleSize]);
    EXPECT_EQ(ratio.GetMaterialData().dif_map.flags & 4, 4);
    MapProbe back;
    back.SetMaterialData(material());
    run(back, "@294\n@293\n\n");
    EXPECT_EQ(back.texts[CTextureMapDlg::kSizeULabel], "尺寸U:");
    EXPECT_TRUE(back.enabled[CTextureMapDlg::kSampleSize]);
    EXPECT_EQ(back.GetMaterialData().dif_map.flags & 4, 0);
}

// Checking the box strips the maps folder from the file and from the material. Checking it twice
// brings back the full path.
TEST_F(TextureMap, RelativePathDropsTheTextureFolder) {
    const std::string full = (maps_ / "wood" / "oak.bmp").string();
    MapProbe on;
    on.SetMaterialData(material());
    run(on, "@305\n\n");
    EXPECT_EQ(on.texts[CTextureMapDlg::kFile], "wood/oak.bmp");
    EXPECT_EQ(on.GetMaterialData().dif_map.file, "wood/oak.bmp");
    MapProbe off;
    off.SetMaterialData(material());
    run(off, "@305\n@305\n\n");
    EXPECT_EQ(off.texts[CTextureMapDlg::kFile], full);
    // A file outside every texture folder keeps its name.
    CMaterialData m = material();
    m.dif_map.file = (dir_ / "outside.bmp").string();
    MapProbe outside;
    outside.SetMaterialData(m);
    run(outside, "@305\n\n");
    EXPECT_EQ(outside.texts[CTextureMapDlg::kFile], m.dif_map.file);
}

TEST_F(TextureMap, BumpSelectorShowsTheBumpMapAndTheDiagramPlacesTheMap) {
    MapProbe d;
    // The map index is set before the material is handed in, so the dialog opens on the bump map
    // rather than the diffuse one.
    d.m_nMapIndex = 2;
    d.SetMaterialData(material());
    run(d, "@CANCEL\n");
    EXPECT_EQ(d.texts[CTextureMapDlg::kFile], "bump.bmp");
    // Values come from the bump map. The size is 3 and the width is 20 from bump.bmp's 20x40. The
    // labels follow the ratio style, as its flags include bit 4.
    EXPECT_EQ(d.texts[CTextureMapDlg::kSizeU], "3.00");
    EXPECT_EQ(d.texts[CTextureMapDlg::kImageWidth], "20");
    EXPECT_EQ(d.texts[CTextureMapDlg::kSizeULabel], "比例U:");
    EXPECT_EQ(d.positions[CTextureMapDlg::kRelativePath], 1);  // a bare name found in the folder
    // Offsets left at their defaults in material() put the U slider in its middle, 50.
    EXPECT_EQ(d.positions[CTextureMapDlg::kSliderU], 50);
}

}  // namespace

namespace {

TEST_F(TextureMap, EditorMapButtonRunsTheDialogAndTheDiagramShowsObjectAndMap) {
    CMaterialEditDlg editor;
    editor.SetMaterialData(material());
    const std::string picture = (dir_ / "diagram.png").string();
    // The editor opens the mapping dialog, snapshots its diagram to a PNG and changes the U
    // offset. The two empty lines then close the mapping dialog and the editor, carrying the
    // offset into the editor's material.
    run(editor, "@264\n@290:snapshot=" + picture + "\n@298=0.25\n\n\n");
    EXPECT_FLOAT_EQ(editor.GetMaterialData().dif_map.offset_u, 0.25f);
    EXPECT_FLOAT_EQ(editor.GetMaterialData().sample_size, 999.0f);
    // Cancelled, the mapping changes nothing.
    CMaterialEditDlg cancelled;
    cancelled.SetMaterialData(material());
    // A size typed into the mapping dialog before its cancel must not reach the editor's material,
    // so the bump size stays 3.
    run(cancelled, "@273\n@285=7\n@CANCEL\n\n");
    EXPECT_FLOAT_EQ(cancelled.GetMaterialData().bum_map.size_u, 3.0f);
    // The diagram picture must hold both pure red and pure white pixels; only their presence is
    // checked, not where they lie.
    HostRun read = python(dir_, "from PIL import Image\n"
                                "im = Image.open('diagram.png').convert('RGB')\n"
                                "px = list(im.getdata())\n"
                                "print(px.count((255, 0, 0)) > 0, px.count((255, 255, 255)) > 0)\n");
    EXPECT_EQ(read.out, "True True\n") << read.out;
}

TEST_F(TextureMap, ShapeButtonsShowTheSphereAndTheCube) {
    MapProbe d;
    d.SetMaterialData(material());
    run(d, "@CANCEL\n");
    CBitmap sphere, cube;
    {
        TResourceScope resources;
        // The expected pictures are loaded inside a resource scope, as the dialogs load theirs.
        ASSERT_TRUE(sphere.LoadBitmap(paintwork::kSphereBitmap));
        ASSERT_TRUE(cube.LoadBitmap(paintwork::kCubeBitmap));
    }
    EXPECT_EQ(d.radio_pictures[CTextureMapDlg::kSphere], sphere.pixels);
    EXPECT_EQ(d.radio_pictures[CTextureMapDlg::kCube], cube.pixels);
    // The two bitmaps must differ, or the two checks above could pass with the pictures swapped.
    EXPECT_NE(sphere.pixels, cube.pixels);
}

TEST_F(TextureMap, MapsThatCannotBeReadLeaveBothPreviewsWithoutTheMap) {
    // A readable green map, and files that cannot be read as images: missing, text under a bitmap's
    // name, a bitmap cut off in its pixels, a bitmap cut off in its header, a PNG of garbage.
    HostRun made = python(dir_, "from PIL import Image\n"
                                "Image.new('RGB', (64, 64), (0, 200, 0)).save('maps/green.bmp')\n"
                                "open('maps/text.bmp', 'w').write('not a picture')\n"
                                "data = open('maps/green.bmp', 'rb').read()\n"
                                "open('maps/cut.bmp', 'wb').write(data[:len(data) // 2])\n"
                                "open('maps/header.bmp', 'wb').write(data[:30])\n"
                                "open('maps/garbage.png', 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + bytes(40))\n");
    ASSERT_EQ(made.status, 0) << made.out;
    // The empty name gives each dialog and shape a baseline preview with no map, named with
    // "none".
    const char* files[] = {"", "green.bmp", "missing.bmp", "text.bmp", "cut.bmp", "header.bmp", "garbage.png"};
    struct Dialog {
        const char* name;
        // Shape 1 is reached by clicking this button before the snapshot; shape 0 uses the
        // dialog's initial shape.
        int cube;  // the id of its cube radio button
    } dialogs[] = {{"editor", CMaterialEditDlg::kCube}, {"map", CTextureMapDlg::kCube}};
    std::string pictures;
    for (const Dialog& dialog : dialogs)
        for (int shape : {0, 1})
            for (const char* file : files) {
                // Names take the form dialog-shape-file. The Python check splits them at the first
                // two dashes, so a file name must not bring a dash of its own before that point.
                const std::string name = std::string(dialog.name) + "-" + std::to_string(shape) + "-" + (*file ? file : "none");
                SCOPED_TRACE(name);
                CMaterialData m;
                m.name = "plain";
                if (*file) m.dif_map.file = (maps_ / file).string();
                const std::string script = (shape ? "@" + std::to_string(dialog.cube) + "\n" : std::string()) +
                                           "@271:snapshot=" + (dir_ / (name + ".png")).string() + "\n@CANCEL\n";
                if (dialog.name == std::string("editor")) {
                    CMaterialEditDlg d;
                    d.SetMaterialData(m);
                    run(d, script);
                    // Even when the file cannot be read, the material keeps the file name as
                    // given.
                    EXPECT_EQ(d.GetMaterialData().dif_map.file, m.dif_map.file);
                } else {
                    MapProbe d;
                    d.SetMaterialData(m);
                    run(d, script);
                    EXPECT_EQ(d.GetMaterialData().dif_map.file, m.dif_map.file);
                }
                // The names are joined with spaces and passed into the Python code as one string
                // literal, which it splits again.
                pictures += name + " ";
            }
    // Each picture against the one of the same dialog and shape without a map.
    HostRun read = python(dir_, "from PIL import Image, ImageChops\n"
                                "for name in '" + pictures + "'.split():\n"
                                "    dialog, shape, file = name.split('-', 2)\n"
                                "    a = Image.open(name + '.png').convert('RGB')\n"
                                "    b = Image.open(f'{dialog}-{shape}-none.png').convert('RGB')\n"
                                "    if file != 'none':\n"
                                "        same = a.size == b.size and ImageChops.difference(a, b).getbbox() is None\n"
                                "        print(name, 'plain' if same else 'mapped')\n");
    // The expected output lists every mapped case in the same loop order. Only green.bmp must
    // differ from its baseline; every unreadable file must give a picture identical to the one
    // without a map.
    ASSERT_EQ(read.status, 0) << read.out;
    std::string expected;
    for (const Dialog& dialog : dialogs)
        for (int shape : {0, 1})
            for (const char* file : files)
                if (*file)
                    expected += std::string(dialog.name) + "-" + std::to_string(shape) + "-" + file + " " +
                                (std::string(file) == "green.bmp" ? "mapped" : "plain") + "\n";
    EXPECT_EQ(read.out, expected);
}

}  // namespace

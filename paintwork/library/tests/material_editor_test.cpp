// The material editor driven as a user would: the default material, colour components kept within
// 0..255, the ambient lock, factor edits kept within 0..1, the colour system, the name checks
// (bytes in GBK, duplicates in the library without regard to case), every component surviving the
// fraction display and lock toggles, the preview following the colour, the pictures of the shape
// radio buttons, and VSKMAT in cadhost.
#include "paintwork/library/material_edit_dialog.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_record.h"
#include "paintwork/library/shape_bitmaps.h"

#include "nexcore/resource_scope.h"
#include "platform/host_run.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using namespace insolar_test;

/// The editor, keeping what some controls show when OK is pressed.
class Editor : public CMaterialEditDlg {
public:
    // Window text of each captured control at OK, keyed by control id and narrowed from the wide
    // text, so tests can compare it with plain strings such as "0.50" after the dialog has closed.
    std::map<int, std::string> texts;
    // Slider positions at OK for 260, 259 and 290; the range test expects 100 times the factor, so
    // a roughness of 0.25 reads 25.
    std::map<int, int> positions;
    // Whether each text control was enabled at OK; the lock test reads 206 here to see that the
    // ambient field was disabled.
    std::map<int, bool> enabled;
    // Pixels of the bitmap each shape radio button carries, compared whole with the bitmaps loaded
    // from the resources in the ShapeBitmaps test.
    std::map<int, std::vector<std::uint32_t>> radio_pictures;

protected:
    // Everything is read before the base OnOK, which ends the modal loop; once DoModal has
    // returned the controls are gone, and only these maps remain for the test to inspect.
    void OnOK() override {
        // A button with no bitmap leaves no entry, so a test reading radio_pictures for it gets an
        // empty vector from operator[].
        for (int id : {kSphere, kCube})
            if (auto* b = CBitmap::FromHandle(static_cast<CButton*>(GetDlgItem(id))->GetBitmap()))
                radio_pictures[id] = b->pixels;
        // Ids that GetDlgItem does not find are skipped, so their texts and enabled entries stay
        // absent rather than failing here.
        for (int id : {224, 227, 230, 206, 244, 242, 292, 309})
            if (CWnd* w = GetDlgItem(id)) {
                CString t;
                w->GetWindowText(t);
                texts[id] = platform::win::narrow(static_cast<LPCTSTR>(t));
                enabled[id] = w->IsWindowEnabled() != FALSE;
            }
        // These sliders are cast and read without a null check, so each must exist in the dialog
        // whenever OK is pressed.
        for (int id : {260, 259, 290})
            positions[id] = static_cast<CSliderCtrl*>(GetDlgItem(id))->GetPos();
        CMaterialEditDlg::OnOK();
    }
};

// result is what DoModal returned (IDOK or IDCANCEL), out the transcript of what the dialogs
// showed, and failure the reader's error text, empty when the script ran through.
struct Outcome {
    INT_PTR result = 0;
    std::string out;
    std::string failure;
};

// Runs one modal session in which each line of script answers the dialogs in turn; the module
// resources, reader and resource scope are in place before DoModal, so a dialog opened from the
// editor, such as the colour dialog, reads the same script.
Outcome run(CMaterialEditDlg& editor, const std::string& script) {
    nexcore::AttachModuleResources(&paintwork::resources());
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "editor.scr", &out);
    // The scope lasts until run returns, covering the whole of DoModal.
    ui::ReaderScope scope(reader);
    TResourceScope resources;
    Outcome o;
    o.result = editor.DoModal();
    o.out = out.str();
    o.failure = reader.failure();
    return o;
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(MaterialEditor, NewEditorShowsTheDefaultMaterial) {
    Editor e;
    // A script of one empty line just presses OK on the untouched dialog.
    Outcome r = run(e, "\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(r.result, IDOK);
    EXPECT_TRUE(has(r.out, "材质编辑器")) << r.out;
    EXPECT_TRUE(has(r.out, "309 edit      \"名称\" = \"name\"")) << r.out;
    // The default diffuse 0.6 shows as 0.6 × 255 = 153 in each byte field.
    for (int id : {224, 227, 230}) EXPECT_TRUE(has(r.out, std::to_string(id) + " edit      = \"153\"")) << id << r.out;
    // Specular defaults to 1.0, shown as 255.
    for (int id : {215, 218, 221}) EXPECT_TRUE(has(r.out, std::to_string(id) + " edit      = \"255\"")) << id << r.out;
    EXPECT_TRUE(has(r.out, "= \"0.50\"")) << r.out;
    EXPECT_EQ(e.texts[292], "0.50");
    EXPECT_TRUE(has(r.out, "281 edit      \"镜面光系数\" = \"0.20\"")) << r.out;
    // The colour system starts on RGB255, whole bytes, with RGB, fractions, as the other choice.
    EXPECT_TRUE(has(r.out, "262 droplist  \"颜色\" = \"RGB255\" {RGB255 | RGB}")) << r.out;
    const CMaterialData& m = e.GetMaterialData();
    EXPECT_EQ(m.name, "name");
    EXPECT_FLOAT_EQ(m.diffuse.r, 0.6f);
    EXPECT_FLOAT_EQ(m.specular.b, 1.0f);
}

TEST(MaterialEditor, ComponentsAndFactorsAreKeptWithinTheirRanges) {
    struct Case {
        const char* name;
        const char* script;
        int id;
        const char* text;
        float CMaterialData::*factor;
        float value;
    } cases[] = {
        {"300 becomes 255", "@224=300\n\n", 224, "255", nullptr, 0},
        {"-5 becomes 0", "@224=-5\n\n", 224, "0", nullptr, 0},
        {"text that is no number reads as 0", "@224=abc\n\n", 224, "abc", nullptr, 0},
        {"2 in the transparency becomes 1.0", "@244=2\n\n", 244, "1.0", &CMaterialData::transparency, 1.0f},
        {"-0.5 in the transparency becomes 0", "@244=-0.5\n\n", 244, "0.0", &CMaterialData::transparency, 0.0f},
        {"0.25 in the roughness", "@242=0.25\n\n", 242, "0.25", &CMaterialData::roughness, 0.25f},
    };
    // Each case gets a fresh editor, so one case's edit cannot carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        Outcome r = run(e, c.script);
        ASSERT_EQ(r.failure, "") << r.out;
        EXPECT_EQ(e.texts[c.id], c.text);
        if (c.factor) {
            EXPECT_FLOAT_EQ(e.GetMaterialData().*c.factor, c.value);
            // The transparency field 244 is paired with slider 260 and the roughness field 242
            // with slider 259.
            const int slider = c.id == 244 ? 260 : 259;
            EXPECT_EQ(e.positions[slider], static_cast<int>(100 * c.value));
        } else {
            // For byte fields the expected byte is the text read by atoi: "abc" stays in the field
            // but counts as 0, so diffuse red is 0 / 255 = 0.
            const int byte = std::atoi(c.text);
            // ComponentValue(3) is the diffuse red byte; the lock test shows that 0 to 2 are the
            // ambient components.
            EXPECT_EQ(e.ComponentValue(3), byte);
            EXPECT_FLOAT_EQ(e.GetMaterialData().diffuse.r, byte / 255.0f);
        }
    }
}

TEST(MaterialEditor, AmbientLockFollowsTheDiffuseColour) {
    Editor e;
    // In both runs @291 turns the lock on; here the following edit of the ambient field 206 fails
    // because the lock has disabled it.
    Outcome r = run(e, "@291\n@206=10\n@250=100\n\n");
    EXPECT_TRUE(has(r.failure, "is disabled")) << r.failure;
    Editor locked;
    // Slider 250 and field 227 set diffuse red and green; with the lock on, the ambient components
    // take the same values.
    r = run(locked, "@291\n@250=100\n@227=20\n\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_FALSE(locked.enabled[206]);
    EXPECT_EQ(locked.ComponentValue(0), 100);  // the slider moved the ambient red too
    EXPECT_EQ(locked.ComponentValue(1), 20);   // and the typed green
    const CMaterialData& m = locked.GetMaterialData();
    EXPECT_EQ(m.ambient, m.diffuse);
    // The lowest bit of flags records the lock in the material.
    EXPECT_EQ(m.flags & 1, 1);
}

TEST(MaterialEditor, ColourBoxOpensTheColourDialog) {
    Editor e;
    Outcome r = run(e, "@267\n10,20,30\n@268\n@CANCEL\n\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(e.ComponentValue(3), 10);
    EXPECT_EQ(e.ComponentValue(4), 20);
    EXPECT_EQ(e.ComponentValue(5), 30);
    EXPECT_FLOAT_EQ(e.GetMaterialData().diffuse.b, 30 / 255.0f);
    EXPECT_FLOAT_EQ(e.GetMaterialData().specular.r, 1.0f);  // the cancelled dialog changed nothing
}

TEST(MaterialEditor, FractionDisplayAndLockTogglesKeepEveryComponent) {
    // RGB shows 153 as 0.600 and changes nothing; all 256 values come back from the fraction
    // display and two lock toggles as they went in.
    Editor e;
    // Switching to RGB only changes the display; the material keeps its exact 0.6.
    Outcome r = run(e, "@262=RGB\n\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_EQ(e.texts[224], "0.600");
    EXPECT_FLOAT_EQ(e.GetMaterialData().diffuse.r, 0.6f);
    // Six components per editor, starting at 0, 6, …, 252, cover every byte; the last run asks for
    // 252 to 257, which the min clamps to 252, 253, 254, 255, 255, 255.
    for (int first = 0; first < 256; first += 6) {
        SCOPED_TRACE(first);
        CMaterialData m;
        m.name = "probe";
        float* parts[6] = {&m.diffuse.r, &m.diffuse.g, &m.diffuse.b, &m.specular.r, &m.specular.g, &m.specular.b};
        // Each byte enters as byte / 255, so 153 enters as 0.6.
        for (int k = 0; k < 6; ++k) *parts[k] = std::min(first + k, 255) / 255.0f;
        CMaterialEditDlg editor;
        editor.SetMaterialData(m);
        // Four clicks on 291 leave the lock as it started, with the display in fractions
        // throughout.
        r = run(editor, "@262=RGB\n@291\n@291\n@291\n@291\n\n");
        ASSERT_EQ(r.failure, "") << r.out;
        const CMaterialData& back = editor.GetMaterialData();
        const float got[6] = {back.diffuse.r, back.diffuse.g, back.diffuse.b, back.specular.r, back.specular.g, back.specular.b};
        // lround(x × 255) takes the fraction back to a byte; a component that drifted by half a
        // step or more would come back as its neighbour.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(std::lround(got[k] * 255.0f), std::min(first + k, 255)) << k;
    }
}

TEST(MaterialEditor, NamesAreCheckedInBytesAndAgainstTheLibrary) {
    const fs::path dir = fresh_dir("paintwork_library", "editor_names");
    const std::string library = (dir / "lib.qzk").string();
    {
        // The library holds one material, Brick, with a capital B; the record goes out of scope
        // before any editor runs.
        CMaterialRecord record;
        ASSERT_TRUE(record.Create(library.c_str())) << record.last_error();
        CMaterialData brick;
        brick.name = "Brick";
        record.SetData(brick);
        ASSERT_TRUE(record.Append());
    }
    struct Case {
        const char* name;
        std::string script;
        bool with_library;
        const char* message;
        INT_PTR result;
    } cases[] = {
        {"an empty name", "@309=\n\n@CANCEL\n", false, "材质名称不能为空!", IDCANCEL},
        {"17 bytes", "@309=abcdefghijklmnopq\n\n@CANCEL\n", false, "材质名称不能超过16个字符!", IDCANCEL},
        {"nine Chinese characters are 18 bytes", "@309=一二三四五六七八九\n\n@CANCEL\n", false, "材质名称不能超过16个字符!", IDCANCEL},
        {"eight Chinese characters fit", "@309=一二三四五六七八\n\n", false, "", IDOK},
        {"a name in the library without regard to case", "@309=brick\n\n@CANCEL\n", true, "材质名重复!", IDCANCEL},
        {"the same name for an existing material", "@309=brick\n\n", false, "", IDOK},
        {"a new name for the library", "@309=Stone\n\n", true, "", IDOK},
    };
    // The length limit counts GBK bytes, two per Chinese character: nine characters make 18 and
    // are refused, eight make exactly 16 and pass; the duplicate check ignores case, so brick
    // meets Brick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        // Only cases with with_library point the editor at the file; without it no library is
        // searched, which is how brick passes in the sixth case.
        if (c.with_library) e.m_strLibrary = library;
        // In the refused cases the empty line presses OK, the message is shown and the dialog
        // stays open, so @CANCEL then ends it with IDCANCEL.
        Outcome r = run(e, c.script);
        EXPECT_EQ(r.failure, "") << r.out;
        EXPECT_EQ(r.result, c.result);
        // An empty message means none of the name messages, all of which contain 材质名, may appear
        // in the transcript.
        if (*c.message) {
            EXPECT_TRUE(has(r.out, c.message)) << r.out;
        } else {
            EXPECT_FALSE(has(r.out, "材质名")) << r.out;
        }
    }
}

TEST(MaterialEditor, MapButtonWithoutAMapOpensTheImageLibraryFirst) {
    Editor e;
    // @264 on a material without a map opens the image library dialog; cancelling it returns to
    // the editor, and OK then leaves no diffuse map and the colour unchanged.
    Outcome r = run(e, "@264\n@CANCEL\n\n");
    ASSERT_EQ(r.failure, "") << r.out;
    EXPECT_TRUE(has(r.out, "砚衡图像库")) << r.out;
    EXPECT_EQ(r.result, IDOK);
    EXPECT_TRUE(e.GetMaterialData().dif_map.IsEmpty());
    EXPECT_FLOAT_EQ(e.GetMaterialData().diffuse.r, 0.6f);
}

TEST(MaterialEditor, ThePreviewFollowsTheDiffuseColour) {
    const fs::path dir = fresh_dir("paintwork_library", "editor_preview");
    Editor e;
    // Snapshots of the preview control 271 are taken before and after the diffuse colour is set to
    // 255, 0, 0.
    Outcome r = run(e, "@271:snapshot=" + (dir / "grey.png").string() + "\n@224=255\n@227=0\n@230=0\n@271:snapshot=" +
                           (dir / "red.png").string() + "\n\n");
    ASSERT_EQ(r.failure, "") << r.out;
    // PIL reads the centre pixel of each picture, printed as six integers, grey first.
    HostRun read = python(dir, "from PIL import Image\n"
                               "for n in ('grey.png', 'red.png'):\n"
                               "    im = Image.open(n).convert('RGB')\n"
                               "    print(*im.getpixel((im.width // 2, im.height // 2)))\n");
    ASSERT_EQ(read.status, 0) << read.out;
    std::istringstream lines(read.out);
    int r1, g1, b1, r2, g2, b2;
    lines >> r1 >> g1 >> b1 >> r2 >> g2 >> b2;
    // The default diffuse is 153 in all three channels, so the grey preview may differ by at most
    // 3 between red and green.
    EXPECT_NEAR(r1, g1, 3) << read.out;  // grey: the three channels alike
    EXPECT_GT(r2, g2 + 40) << read.out;  // red: red well above green and blue
    EXPECT_GT(r2, b2 + 40) << read.out;
}

TEST(MaterialEditorCommand, VskmatLeavesTheDrawingUnchanged) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const fs::path dir = fresh_dir("paintwork_library", "vskmat");
    HostRun made = python(dir, "import ezdxf\n"
                               "doc = ezdxf.new('R2010')\n"
                               "msp = doc.modelspace()\n"
                               "msp.add_circle((0, 0), 1500)\n"
                               "msp.add_text('材质', dxfattribs={'height': 250})\n"
                               "doc.saveas('in.dxf')\n");
    ASSERT_EQ(made.status, 0) << made.out;
    // The command opens the editor, sets a diffuse byte and the name, and the empty line presses
    // OK; the drawing is then written to out.dxf.
    HostRun r = cadhost(dir, "--load paintwork in.dxf --out out.dxf", "VSKMAT\n@224=10\n@309=wood\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("材质编辑器"), std::string::npos) << r.out;
    // Entities are compared by type, handle and layer, sorted, so the command must neither add,
    // remove nor re-layer anything in model space.
    HostRun same = python(dir, "import ezdxf\n"
                               "def shape(name):\n"
                               "    d = ezdxf.readfile(name)\n"
                               "    return sorted((e.dxftype(), str(e.dxf.handle), e.dxf.layer) for e in d.modelspace())\n"
                               "a, b = shape('in.dxf'), shape('out.dxf')\n"
                               "print('same' if a == b else 'differ', a, b)\n");
    EXPECT_EQ(same.out.substr(0, 4), "same") << same.out;
}

TEST(ShapeBitmaps, SphereAndCubeArePicturesOfTheirShapes) {
    // The editor registers its resources when it opens; it shows the pictures on its shape buttons
    // (the texture-mapping dialog: its own tests).
    Editor e;
    // Opening the editor once registers the resources the LoadBitmap calls below need, and fills
    // radio_pictures at its OK.
    run(e, "\n");
    TResourceScope resources;
    CBitmap sphere, cube;
    ASSERT_TRUE(sphere.LoadBitmap(paintwork::kSphereBitmap));
    ASSERT_TRUE(cube.LoadBitmap(paintwork::kCubeBitmap));
    constexpr int side = 32;
    constexpr std::uint32_t face = 0xC0C0C0;  // the button face around both shapes
    for (const CBitmap* b : {&sphere, &cube}) {
        ASSERT_EQ(b->width, side);
        ASSERT_EQ(b->height, side);
        ASSERT_EQ(b->pixels.size(), static_cast<std::size_t>(side * side));
        // The corners of a 32 × 32 picture are indexes 0, 31, 992 and 1023.
        for (int corner : {0, side - 1, side * (side - 1), side * side - 1}) EXPECT_EQ(b->pixels[corner], face);
    }
    // Pixels are stored row by row, so (x, y) is index y × 32 + x.
    auto at = [&](const CBitmap& b, int x, int y) { return b.pixels[static_cast<std::size_t>(y) * side + x]; };
    // Sum of the three 8-bit channels, from 0 to 765.
    auto brightness = [](std::uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };

    // The sphere covers a disc of radius 13 about the middle: pixels well inside differ from the
    // face, pixels well outside are the face, and the lit upper left is brighter than the lower right.
    int inside_wrong = 0, outside_wrong = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance from the pixel's centre to the picture's centre; pixels between 12 and 14
            // lie on the disc's edge and are not checked.
            const double d = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
            if (d < 12.0 && at(sphere, x, y) == face) ++inside_wrong;
            if (d > 14.0 && at(sphere, x, y) != face) ++outside_wrong;
        }
    EXPECT_EQ(inside_wrong, 0);
    EXPECT_EQ(outside_wrong, 0);
    // (11, 11) and (21, 21) lie on either side of the centre along the diagonal, both inside the
    // disc; the upper left must be more than 100 brighter.
    EXPECT_GT(brightness(at(sphere, 11, 11)), brightness(at(sphere, 21, 21)) + 100);

    // The cube: its three visible faces in three different shades, outlined in a darker colour.
    std::map<std::uint32_t, int> shades;
    for (std::uint32_t p : cube.pixels) ++shades[p];
    shades.erase(face);
    std::vector<int> areas;
    for (const auto& [colour, count] : shades) areas.push_back(count);
    std::sort(areas.rbegin(), areas.rend());
    // Three faces and an outline need at least four colours besides the button face.
    ASSERT_GE(areas.size(), 4u);
    // The third largest colour area exceeds 60 pixels, so three shades each cover a real face
    // rather than a few edge pixels.
    EXPECT_GT(areas[2], 60);
    int differing = 0;
    for (std::size_t i = 0; i < cube.pixels.size(); ++i) differing += sphere.pixels[i] != cube.pixels[i];
    // More than 256 of the 1024 pixels must differ, so the cube is not the sphere's picture.
    EXPECT_GT(differing, side * side / 4);

    // The buttons carry exactly these pictures, pixel for pixel.
    EXPECT_EQ(e.radio_pictures[CMaterialEditDlg::kSphere], sphere.pixels);
    EXPECT_EQ(e.radio_pictures[CMaterialEditDlg::kCube], cube.pixels);
}

}  // namespace

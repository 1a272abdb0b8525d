// Render material functions against the render module stand-in: existence without regard to case,
// definition and layer attachment, read back, and the redefinition through a temporary material,
// also when the module is made to fail the definition or the deletion, or the copy cannot be made.
#include "paintwork/render/render_materials.h"

#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/material_list.h"
#include "paintwork/render/render_client.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include "render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using paintwork::render::replace_render_entry;

namespace {

/// The module's entry wrapped: records the key of every material and library request and fails
/// the chosen one with the module's "the drawing could not be changed" (110).
AvApiEntryPointFn g_real = nullptr;
// Every material request (operation 0) and library request (operation 3) is appended as "op:KEY"
// in call order, failed ones included, so a test can compare the whole sequence after clearing it.
std::vector<std::wstring> g_keys;
std::wstring g_fail;                 // "op:KEY", e.g. "0:N" or "3:D"; empty: none
// Set by a test to a material's reference. The wrapper then opens that object for write once the
// "0:N" definition has passed, and closes it before the next "3:D" request reaches the module.
AcDbObjectId g_hold;                 // opened for write after the next definition, until a deletion
AcDbObject* g_held = nullptr;

// Builds the key from the request's first resbuf only when that is a string, otherwise it stays
// empty. The request is recorded before the failure check, so a refused request still shows in
// g_keys. A matching g_fail returns 110 without calling g_real, so the module never sees that
// request.
int wrapped_entry(int operation, resbuf* request, resbuf** answer) {
    std::wstring key;
    if (request && request->restype == RTSTR && request->resval.rstring) key = request->resval.rstring;
    if (operation == 0 || operation == 3) g_keys.push_back(std::to_wstring(operation) + L":" + key);
    if (!g_fail.empty() && g_fail == std::to_wstring(operation) + L":" + key) return 110;
    // The held object is closed before the deletion is forwarded, so the real deletion runs with
    // nothing else keeping the record open.
    if (operation == 3 && key == L"D" && g_held) {
        g_held->close();
        g_held = nullptr;
    }
    const int r = g_real(operation, request, answer);
    // The object is opened only after the real definition has returned, and only when nothing is
    // held yet, so it stays open through the copy that follows. Opening it a second time would
    // fail.
    if (operation == 0 && key == L"N" && !g_hold.isNull() && !g_held) acdbOpenObject(g_held, g_hold, AcDb::kForWrite);
    return r;
}

// Narrow form of a wide name through TACString, the form in which ListDrawingMaterials and
// CMaterialData carry names.
std::string gbk(const wchar_t* w) { return TACString(w).str(); }

// Every field is fixed except the name and the diffuse red, so a read-back's diffuse.r shows which
// definition is in the drawing. An empty name makes ConvertTo fail, as the existence test relies
// on.
CMaterialData standard(const std::string& name, float red) {
    CMaterialData m;
    m.name = name;
    m.SetDifColor({red, 0.2f, 0.1f}, 0.9f);
    m.SetAmbColor({0.3f, 0.1f, 0.05f}, 0.5f);
    m.SetSpeColor({1.0f, 0.95f, 0.9f}, 0.25f);
    m.roughness = 0.3f;
    m.sample_size = 1000.0f;
    return m;
}

// Output from the code under test goes through reader_ into out_. in_ and out_ are declared before
// reader_ and scope_ so they are built first and outlive them.
class RenderMaterials : public ::testing::Test {
protected:
    RenderMaterials() : reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_) {}
    void SetUp() override {
        // The plugin path must be set before open_render_api, which locates the module through it.
        setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        ASSERT_TRUE(paintwork::render::open_render_api()) << out_.str();
        // replace_render_entry returns the entry it displaces. That real entry is kept in g_real
        // so wrapped_entry can forward to it and TearDown can reinstall it.
        g_real = replace_render_entry(&wrapped_entry);
        // The wrapper's globals are shared across tests, so each test starts with no keys, no
        // failure and nothing to hold.
        g_keys.clear();
        g_fail.clear();
        g_hold = AcDbObjectId();
    }
    void TearDown() override {
        // A held object left open by a test is closed here, before the working database is cleared
        // and db_ is destroyed.
        if (g_held) g_held->close();
        g_held = nullptr;
        replace_render_entry(g_real);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }

    // Returns -1 when the material does not convert, which keeps that case apart from the module's
    // own result codes. Request type 0 is the operation the wrapper records as "0:".
    static int define(const CMaterialData& m) {
        AvRmatParam p;
        if (!m.ConvertTo(&p)) return -1;
        p.request_type = 0;
        return SendRenderRequest(&p);
    }
    // Names come back in the order ListDrawingMaterials gives them. The tests below show the
    // global material is left out.
    static std::vector<std::string> names() {
        TDPtrList<char> list;
        ListDrawingMaterials(list);
        std::vector<std::string> out;
        for (int i = 0; i < list.Length(); ++i) out.push_back(list[i]);
        return out;
    }
    /// The "NAME" attribute of the material's reference ("?" when there is none).
    static std::wstring name_attribute(const std::string& material) {
        AcDbObjectId id;
        // Only the id is needed. The returned data is released at once, and a null result means no
        // reference was found.
        resbuf* data = FindMaterialReference(material.c_str(), id);
        if (!data) return L"?";
        acutRelRb(data);
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return L"?";
        std::wstring out = L"?";
        std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
        // Attributes are scanned to the end, so if several are tagged NAME, the last one wins.
        for (it->start(); !it->done(); it->step())
            if (auto* a = AcDbAttribute::cast(it->entity()); a && std::wstring(a->tagConst()) == L"NAME")
                out = a->textStringConst();
        ref->close();
        return out;
    }
    // Returns a null id when the material has no reference, because id is left
    // default-constructed.
    static AcDbObjectId reference_of(const std::string& material) {
        AcDbObjectId id;
        if (resbuf* data = FindMaterialReference(material.c_str(), id)) acutRelRb(data);
        return id;
    }

    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    AcDbDatabase db_;
};

TEST_F(RenderMaterials, ExistenceIgnoresCaseAndNeedsTheModule) {
    ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
    AvRmatParam p;
    // With no name set the answer is 0 even though BRICK exists.
    EXPECT_EQ(RenderMaterialExists(&p), 0);   // no name
    p.name = host_strdup(L"brick");
    // BRICK was defined in capitals, so this match shows the lookup ignores case.
    EXPECT_EQ(RenderMaterialExists(&p), 1);
    EXPECT_EQ(MaterialExistsInDrawing(standard("Brick", 0.1f)), 1);
    EXPECT_EQ(MaterialExistsInDrawing(standard("STONE", 0.1f)), 0);
    EXPECT_EQ(MaterialExistsInDrawing(standard("", 0.1f)), 0);   // does not convert
    // With no entry installed the same question answers 0. The wrapper is put back so the entry is
    // as SetUp left it.
    replace_render_entry(nullptr);
    EXPECT_EQ(RenderMaterialExists(&p), 0);
    replace_render_entry(&wrapped_entry);
}

TEST_F(RenderMaterials, DefineAndAttachSendsANewDefinitionOrARedefinitionAndAttachesBoth) {
    render_test::add_layer(db_, L"WALL");
    // Asks for the material attached to layer WALL with request type 7. Returns "?" when the
    // request fails or gives no name.
    const auto attached = [] {
        AvRmatParam q;
        q.request_type = 7;
        q.layer_name = host_strdup(L"WALL");
        q.flags = kAvLayerName;
        return SendRenderRequest(&q) == 0 && q.name ? std::wstring(q.name) : std::wstring(L"?");
    };

    EXPECT_EQ(DefineAndAttachToLayer(standard("BRICK", 0.6f), "WALL"), 1);
    // A first definition sends requests keyed L, N and A, in that order.
    EXPECT_EQ(g_keys, (std::vector<std::wstring>{L"0:L", L"0:N", L"0:A"}));
    EXPECT_EQ(attached(), L"BRICK");

    g_keys.clear();
    CMaterialData red = standard("brick", 0.9f);
    EXPECT_EQ(DefineAndAttachToLayer(red, "WALL"), 1);
    // Redefining under a name that differs only in case sends M where a new definition sent N. The
    // drawing keeps the first spelling, BRICK, and the new diffuse red, 0.9.
    EXPECT_EQ(g_keys, (std::vector<std::wstring>{L"0:L", L"0:M", L"0:A"}));
    CMaterialData read;
    ASSERT_EQ(ReadDrawingMaterial("BRICK", read), 1);
    EXPECT_FLOAT_EQ(read.diffuse.r, 0.9f);
    EXPECT_EQ(names(), (std::vector<std::string>{"BRICK"}));

    // A refused definition attaches nothing.
    g_fail = L"0:N";
    // The wrapper returns 110 for "0:N", so DefineAndAttachToLayer returns 0 and WALL keeps BRICK.
    EXPECT_EQ(DefineAndAttachToLayer(standard("STONE", 0.2f), "WALL"), 0);
    EXPECT_EQ(attached(), L"BRICK");
}

TEST_F(RenderMaterials, ReadingBackLeavesTheMaterialAloneWhenItFails) {
    ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
    CMaterialData m = standard("KEEP", 0.1f);
    // An empty name and an unknown name both return 0 and must not touch m. The name KEEP and red
    // 0.1 show that nothing was written.
    EXPECT_EQ(ReadDrawingMaterial("", m), 0);
    EXPECT_EQ(ReadDrawingMaterial("STONE", m), 0);
    EXPECT_EQ(m.name, "KEEP");
    EXPECT_FLOAT_EQ(m.diffuse.r, 0.1f);
    ASSERT_EQ(ReadDrawingMaterial("brick", m), 1);
    EXPECT_FLOAT_EQ(m.diffuse.r, 0.6f);
    EXPECT_FLOAT_EQ(m.ambient_factor, 0.5f);
}

TEST_F(RenderMaterials, ReplacingRenamesTheRecordAndItsNameAttributeAndLeavesNoTemporary) {
    ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
    // A user material that already has this name shows the temporary material takes some other
    // name: its red 0.3 is still there afterwards.
    ASSERT_EQ(define(standard("vsk_temp", 0.3f)), 0);   // the user's own material of that name
    const AcDbObjectId brick = reference_of("BRICK");
    CMaterialData red = standard(gbk(L"红砖"), 0.9f);
    // The old name is given in lower case and still finds BRICK.
    EXPECT_EQ(ReplaceDrawingMaterial(red, "brick"), 1) << out_.str();
    EXPECT_EQ(red.name, gbk(L"红砖"));
    EXPECT_EQ(names(), (std::vector<std::string>{gbk(L"红砖"), "vsk_temp"}));
    // The renamed material keeps BRICK's reference id, so the record was renamed in place rather
    // than replaced.
    EXPECT_EQ(reference_of(gbk(L"红砖")), brick);   // the same record, renamed
    EXPECT_EQ(name_attribute(gbk(L"红砖")), L"红砖");
    CMaterialData read;
    ASSERT_EQ(ReadDrawingMaterial(gbk(L"红砖").c_str(), read), 1);
    EXPECT_FLOAT_EQ(read.diffuse.r, 0.9f);
    ASSERT_EQ(ReadDrawingMaterial("vsk_temp", read), 1);
    EXPECT_FLOAT_EQ(read.diffuse.r, 0.3f);   // untouched
    // The temporary material was another name, and it was deleted.
    EXPECT_NE(std::find(g_keys.begin(), g_keys.end(), L"3:D"), g_keys.end());

    // Kept name: redefined in place.
    g_keys.clear();
    // When the new name equals the old one, the material is redefined in place: the red becomes
    // 0.4, the list is unchanged and no failure text is printed.
    EXPECT_EQ(ReplaceDrawingMaterial(standard(gbk(L"红砖"), 0.4f), gbk(L"红砖").c_str()), 1);
    ASSERT_EQ(ReadDrawingMaterial(gbk(L"红砖").c_str(), read), 1);
    EXPECT_FLOAT_EQ(read.diffuse.r, 0.4f);
    EXPECT_EQ(names(), (std::vector<std::string>{gbk(L"红砖"), "vsk_temp"}));
    EXPECT_EQ(out_.str().find("失败"), std::string::npos) << out_.str();
}

TEST_F(RenderMaterials, ReplacingIsRefusedBeforeSendingForATakenNameOrAMissingMaterial) {
    ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
    ASSERT_EQ(define(standard("STONE", 0.2f)), 0);
    g_keys.clear();
    out_.str("");
    // stone matches STONE regardless of case, so the rename is refused and 0 is returned.
    EXPECT_EQ(ReplaceDrawingMaterial(standard("stone", 0.9f), "BRICK"), 0);
    // The user is told why (names compare without regard to case).
    EXPECT_NE(out_.str().find("\n图中已有材质 stone，材质 BRICK 未改名，修改未存入。\n"), std::string::npos) << out_.str();
    out_.str("");
    // GLASS does not exist: 0 is returned and nothing is printed.
    EXPECT_EQ(ReplaceDrawingMaterial(standard("WOOD", 0.9f), "GLASS"), 0);
    EXPECT_EQ(out_.str(), "") << "nothing to rename: nothing to say";
    // Neither refusal sent any request to the module, and STONE keeps its red 0.2.
    EXPECT_TRUE(g_keys.empty());
    CMaterialData read;
    ASSERT_EQ(ReadDrawingMaterial("STONE", read), 1);
    EXPECT_FLOAT_EQ(read.diffuse.r, 0.2f);
}

TEST_F(RenderMaterials, WhateverFailsTheTemporaryMaterialIsGoneAndTheMaterialKeepsItsName) {
    struct Case {
        const char* name;
        std::wstring fail;     // request made to fail
        bool hold;             // the reference is held open by someone else during the copy
        int result;
        const char* message;   // shown, or null
        std::vector<std::string> after;
    } cases[] = {
        {"the definition", L"0:N", false, 0, "创建tmep失败!", {"BRICK"}},
        {"the copy", L"", true, 0, nullptr, {"BRICK"}},
        {"the deletion", L"3:D", false, 1, "删除tmep失败!", {"GLASS"}},
    };
    // Each case runs in its own database so materials left by one case cannot reach the next. The
    // working database goes back to db_ at the end of each pass, before db is destroyed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbDatabase db;
        acdbHostApplicationServices()->setWorkingDatabase(&db);
        ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
        out_.str("");
        g_fail = c.fail;
        // For the copy case the BRICK reference is held open by the wrapper from the definition
        // onward, so the copy cannot be made.
        g_hold = c.hold ? reference_of("BRICK") : AcDbObjectId();
        CMaterialData glass = standard("GLASS", 0.9f);
        EXPECT_EQ(ReplaceDrawingMaterial(glass, "BRICK"), c.result);
        // The held object belongs to this pass's database and is closed before it goes away. The
        // globals are reset before names() so the checks below are not failed or blocked.
        if (g_held) g_held->close();
        g_held = nullptr;
        g_fail.clear();
        g_hold = AcDbObjectId();
        // In every case the caller's material keeps its own name, GLASS.
        EXPECT_EQ(glass.name, "GLASS");
        EXPECT_EQ(names(), c.after);
        if (c.message) {
            // The expected message must be printed, and no other text containing 失败 may follow it.
            const size_t at = out_.str().find(c.message);
            EXPECT_NE(at, std::string::npos) << out_.str();
            EXPECT_EQ(out_.str().find("失败", at + std::strlen(c.message)), std::string::npos) << out_.str();   // that one only
        }
        else EXPECT_EQ(out_.str().find("失败"), std::string::npos) << out_.str();
        // When BRICK survives, its NAME attribute and its diffuse red 0.6 must be unchanged.
        if (c.after.front() == "BRICK") {
            EXPECT_EQ(name_attribute("BRICK"), L"BRICK");
            CMaterialData read;
            ASSERT_EQ(ReadDrawingMaterial("BRICK", read), 1);
            EXPECT_FLOAT_EQ(read.diffuse.r, 0.6f);
        }
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
    }
}

}  // namespace

namespace {

TEST_F(RenderMaterials, MaterialListShowsTheStandardMaterialsButTheGlobalAndTheModulesOwnColour) {
    {
        CMaterialListDlg only_global;   // a new drawing holds the global material alone
        // The count is 0 for a drawing that has only the global material.
        EXPECT_EQ(only_global.GetSwatchPage().GetMaterialCount(), 0);
    }
    ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
    CMaterialData own = standard("OWN", 0.5f);
    // A diffuse of -1 in all channels is the module's own colour. Such a material gets no swatch,
    // so only BRICK and 玻璃 are counted, in the order they were defined.
    own.diffuse = {-1, -1, -1};   // the render module's own colour: no colour to show
    ASSERT_EQ(define(own), 0);
    ASSERT_EQ(define(standard(gbk(L"玻璃"), 0.2f)), 0);

    CMaterialListDlg dialog;
    CMaterialSwatchWnd& page = dialog.GetSwatchPage();
    ASSERT_EQ(page.GetMaterialCount(), 2);
    EXPECT_EQ(page.GetMaterialAt(0)->name, "BRICK");
    EXPECT_EQ(page.GetMaterialAt(1)->name, gbk(L"玻璃"));
    EXPECT_FLOAT_EQ(page.GetMaterialAt(1)->diffuse.r, 0.2f);

    // The page as the user sees it: 3 x 3 spheres on grey 192, saved by the driver, read by Pillow.
    const auto dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "paintwork_render" / "material_list";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto png = dir / "page.png";
    // The script asks for a snapshot into png and then presses OK, so DoModal returns without user
    // input.
    std::istringstream lines("@303:snapshot=" + png.string() + "\n@OK\n");
    // For its lifetime this scope's reader takes over from the fixture's, and it still writes into
    // out_.
    ui::ScriptReader reader(lines, /*terminal=*/false, "list.scr", &out_);
    ui::ReaderScope scope(reader);
    EXPECT_EQ(dialog.DoModal(), IDOK) << out_.str();
    EXPECT_NE(out_.str().find("材料列表"), std::string::npos) << out_.str();
    EXPECT_EQ(page.GetRows(), 3);
    EXPECT_EQ(page.GetColumns(), 3);
    EXPECT_EQ(page.GetShape(), 0);
    ASSERT_TRUE(std::filesystem::exists(png)) << out_.str();
    // The script prints the size, two corner pixels and three tests. On a 3 x 3 grid, (w/6, h/6)
    // is the centre of the first cell and (w/2, h/6) the centre of the second. (5w/6, h/2) is the
    // centre of the sixth cell, which stays empty with only two materials.
    const auto r = platform::run_command(
        "/usr/bin/python3 -c \"from PIL import Image\nim=Image.open('" + png.string() +
        "').convert('RGB')\nw,h=im.size\nprint(w,h,im.getpixel((1,1)),im.getpixel((w-2,h-2)),"
        "im.getpixel((w//6,h//6))!=(192,192,192),im.getpixel((w//2,h//6))!=(192,192,192),im.getpixel((5*w//6,h//2))==(192,192,192))\" 2>&1");
    // Corners grey; the first two cells hold a sphere at their centres; the empty sixth cell is grey.
    EXPECT_EQ(r.output, std::to_string(paintwork::render::kMaterialListWidth) + " " +
                            std::to_string(paintwork::render::kMaterialListHeight) +
                            " (192, 192, 192) (192, 192, 192) True True True\n");
}

}  // namespace

// The sun scene's tree, layers and format choice against closed forms: the sorted layer table in
// every insertion order, face validity at the area limit, effective layer names, colours of
// drawing layers, the projection matrix onto the ground and the ranking of pixel formats.
#include "insolar/reflection/render.h"
#include "insolar/reflection/render_scene.h"
#include "insolar/reflection/sun_render.h"

#include "nexcore/ge_face_plane.h"

#include "insolar/shell/sun_config.h"

#include "nexcore/model_export.h"

#include "platform/gl/wgl.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> names_of(TRenderLayerTable& table) {
    std::vector<std::wstring> out;
    for (int i = 0; i < table.GetLength(); ++i) out.push_back(table.GetAt(i)->Name);
    return out;
}

QVGePFace3D polygon(std::initializer_list<TADSGePoint3d> corners) {
    QVGePFace3D f;
    for (const TADSGePoint3d& p : corners) f.AppendVertex(p);
    return f;
}

/// A working drawing for the layer lookups.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    void add_drawing_layer(const wchar_t* name, int aci) {
        AcDbLayerTable* table = nullptr;
        ASSERT_EQ(db_->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
        auto* layer = new AcDbLayerTableRecord();
        layer->setName(name);
        AcCmColor colour;
        colour.setColorIndex(static_cast<std::int16_t>(aci));
        layer->setColor(colour);
        ASSERT_EQ(table->add(layer), Acad::eOk);
        layer->close();
        table->close();
    }
    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(SceneTest, LayerTableStaysSortedInEveryOrder) {
    std::vector<std::wstring> names = {L"屋顶", L"阳台", L"地面", L"0"};
    std::sort(names.begin(), names.end());
    const std::vector<std::wstring> want = {L"0", L"地面", L"屋顶", L"阳台"};   // UTF-16 code units
    int orders = 0;
    do {
        TRenderLayerTable table;
        for (const std::wstring& n : names) {
            auto* layer = new TRenderLayer(n);
            layer->Color = n == L"地面" ? 0x123456 : 0xFFFFFF;
            ASSERT_TRUE(InsertSortedLayer(table, layer, /*duplicates=*/false));
        }
        EXPECT_EQ(names_of(table), want);
        // A second "地面" is refused and the first keeps its colour.
        auto* again = new TRenderLayer(L"地面");
        again->Color = 0x654321;
        EXPECT_FALSE(InsertSortedLayer(table, again, /*duplicates=*/false));
        delete again;
        EXPECT_EQ(names_of(table), want);
        EXPECT_EQ(table.GetAt(1)->Color, 0x123456u);
        ++orders;
    } while (std::next_permutation(names.begin(), names.end()));
    EXPECT_EQ(orders, 24);

    // Searches: found ones leave the cursor on them; misses where the name belongs.
    struct Case { const wchar_t* key; bool found; int at; };
    for (const Case c : {Case{L"b", true, 0}, Case{L"f", true, 2}, Case{L"j", true, 4}, Case{L"a", false, 0},
                         Case{L"c", false, 1}, Case{L"g", false, 3}, Case{L"i", false, 4}, Case{L"k", false, 5}}) {
        SCOPED_TRACE(std::string(c.key, c.key + 1));
        TRenderLayerTable table;
        for (const wchar_t* n : {L"b", L"d", L"f", L"h", L"j"}) InsertSortedLayer(table, new TRenderLayer(n), false);
        TRenderLayer key(L"0");
        key.Name = c.key;
        EXPECT_EQ(FindSortedLayer(table, key, 0, -1), c.found);
        if (c.found) {
            EXPECT_EQ(table.GetCur(), c.at);
        }
        auto* layer = new TRenderLayer(c.key);
        EXPECT_EQ(InsertSortedLayer(table, layer, false), !c.found);
        if (c.found) delete layer;
        else EXPECT_EQ(table.GetAt(c.at)->Name, std::wstring(c.key));
        std::vector<std::wstring> sorted = names_of(table);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    }
    TRenderLayerTable empty;
    TRenderLayer key(L"x");
    EXPECT_FALSE(FindSortedLayer(empty, key, 0, -1));
}

TEST_F(SceneTest, FaceValidityAtTheLimits) {
    // A tilted plane through the origin: x along (1, 0, 1)/sqrt 2, y along the y axis.
    const double r = std::sqrt(0.5);
    auto tilted = [&](double u, double v) { return TADSGePoint3d(u * r, v, u * r); };
    struct Case { const char* what; QVGePFace3D face; bool valid; };
    const Case cases[] = {
        {"two points", polygon({{0, 0, 0}, {1, 0, 0}}), false},
        {"non-planar quad", polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}}), false},
        {"triangle of 0.0009", polygon({tilted(0, 0), tilted(0.045, 0), tilted(0, 0.04)}), false},
        {"triangle of 0.001", polygon({tilted(0, 0), tilted(0.05, 0), tilted(0, 0.04)}), true},
        {"quad of 0.001, clockwise", polygon({tilted(0, 0), tilted(0, 0.02), tilted(0.05, 0.02), tilted(0.05, 0)}), true},
        {"collinear", polygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), false},
        {"pentagon", polygon({{0, 0, 5}, {10, 0, 5}, {12, 5, 5}, {5, 9, 5}, {-2, 5, 5}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRenderFace face(c.face);
        EXPECT_EQ(face.IsValid(), c.valid);
        EXPECT_EQ(face.Kind, 0);
    }
    // The kernel's in-plane outline keeps lengths: the tilted triangle's legs.
    QVGePoly2D flat(1);
    WcsToPlane(polygon({tilted(0, 0), tilted(0.05, 0), tilted(0, 0.04)}), flat);
    ASSERT_EQ(flat.Length(), 3);
    EXPECT_NEAR(flat[0]->Distance2d(*flat[1]), 0.05, 1e-12);
    EXPECT_NEAR(flat[0]->Distance2d(*flat[2]), 0.04, 1e-12);
    EXPECT_NEAR(flat[1]->z - flat[0]->z, 0, 1e-12);
    const AcGeVector3d n = FaceNormal(polygon({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}), /*normalize=*/false);
    EXPECT_NEAR(n.z, 6, 1e-12);   // twice the area
}

TEST_F(SceneTest, EffectiveLayerNamesAndCollection) {
    TRenderEntity root;
    auto* node = new TRenderEntity();
    node->SetLayerName(L"墙面");
    root.AddChild(node);
    auto* plain = new TRenderFace(polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    auto* glass = new TRenderFace(polygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
    glass->SetLayerName(L"幕墙");
    node->AddChild(plain);
    node->AddChild(glass);
    plain->SetLayerName(L"");
    EXPECT_EQ(plain->GetOwnLayerName(), L"0");
    EXPECT_EQ(plain->GetLayerName(), L"墙面");
    EXPECT_EQ(glass->GetLayerName(), L"幕墙");
    EXPECT_EQ(root.GetLayerName(), L"0");
    EXPECT_TRUE(node->IsValid());
    EXPECT_FALSE(TRenderEntity().IsValid());

    TRenderFaceList walls, curtains;
    root.CollectFaces(L"墙面", walls);
    ASSERT_EQ(walls.GetLength(), 1);
    EXPECT_EQ(walls.GetAt(0), plain);
    EXPECT_EQ(plain->GetOwnLayerName(), L"墙面");
    root.CollectFaces(L"幕墙", curtains);
    ASSERT_EQ(curtains.GetLength(), 1);
    EXPECT_EQ(curtains.GetAt(0), glass);

    // Layers added: the root's "0", the node's, the glass's; the plain face now on its parent's
    // layer adds nothing.
    TRenderLayerTable table;
    root.AddLayer(table);
    EXPECT_EQ(names_of(table), (std::vector<std::wstring>{L"0", L"墙面", L"幕墙"}));

    // Extents: the node's box holds both faces.
    root.CalcExtents();
    EXPECT_EQ(root.GetMinPoint().x, 0);
    EXPECT_EQ(root.GetMaxPoint().y, 1);
    EXPECT_EQ(root.GetMaxPoint().z, 1);
}

// Collecting several layers in one walk gives each layer the faces, order and names that a walk
// per layer gives: faces on "0" take the nearest named node's layer, nested nodes on "0" pass
// their parent's on, a face on the root's "0" is collected by no name.
TEST_F(SceneTest, OneWalkCollectsAsAWalkPerLayer) {
    const std::vector<std::wstring> names = {L"地面", L"墙面", L"阳台", L"屋顶", L"幕墙"};
    struct Tree {
        TSunRender root;
        std::vector<TRenderFace*> faces;   // in the order they were added
    };
    auto build = [&](Tree& t) {
        int k = 0;
        auto face = [&](TRenderEntity& parent, const wchar_t* layer) {
            auto* f = new TRenderFace(polygon({{0, 0, double(k)}, {1, 0, double(k)}, {0, 1, double(k)}}));
            ++k;
            f->SetLayerName(layer);
            parent.AddChild(f);
            t.faces.push_back(f);
        };
        face(t.root, L"0");
        face(t.root, L"地面");
        for (int b = 0; b < 3; ++b) {
            auto* building = new TRenderEntity();
            building->SetLayerName(b == 1 ? L"阳台" : L"墙面");
            t.root.AddChild(building);
            face(*building, L"0");
            face(*building, L"屋顶");
            auto* part = new TRenderEntity();   // on "0": its faces take the building's layer
            building->AddChild(part);
            face(*part, L"0");
            face(*part, L"幕墙");
            face(*part, L"其他");
            face(*part, L"窗");
            face(*building, L"0");
        }
        face(t.root, L"屋顶");
    };
    Tree one, each;
    build(one);
    build(each);
    std::vector<std::vector<TRenderFace*>> walked(names.size());
    one.root.CollectFaces(names, walked);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "layer " << i);
        TRenderFaceList list;
        each.root.CollectFaces(names[i], list);
        std::vector<std::ptrdiff_t> expected, got;
        for (TRenderFace* const* p = list.GetFirst(); p; p = list.GetNext(p))
            expected.push_back(std::find(each.faces.begin(), each.faces.end(), *p) - each.faces.begin());
        for (TRenderFace* f : walked[i]) got.push_back(std::find(one.faces.begin(), one.faces.end(), f) - one.faces.begin());
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(walked[1].size(), 6u);   // two buildings' faces on "0" and their parts' faces on "0"
    EXPECT_EQ(walked[2].size(), 3u);
    for (std::size_t f = 0; f < one.faces.size(); ++f)
        EXPECT_EQ(one.faces[f]->GetOwnLayerName(), each.faces[f]->GetOwnLayerName()) << "face " << f;
    EXPECT_EQ(one.faces[0]->GetOwnLayerName(), L"0");

    // The scene's three lists in one walk, as its three collections give them.
    Tree lists, three;
    build(lists);
    build(three);
    lists.root.CollectFaceLists();
    three.root.CollectCurtainWallFaces();
    three.root.CollectWindowFaces();
    three.root.CollectSceneFaces();
    auto places = [](const Tree& t, TRenderFaceList& list) {
        std::vector<std::ptrdiff_t> at;
        for (TRenderFace* const* p = list.GetFirst(); p; p = list.GetNext(p))
            at.push_back(std::find(t.faces.begin(), t.faces.end(), *p) - t.faces.begin());
        return at;
    };
    EXPECT_EQ(places(lists, lists.root.CurtainWallFaces), places(three, three.root.CurtainWallFaces));
    EXPECT_EQ(places(lists, lists.root.WindowFaces), places(three, three.root.WindowFaces));
    EXPECT_EQ(places(lists, lists.root.SceneFaces), places(three, three.root.SceneFaces));
    EXPECT_EQ(lists.root.WindowFaces.GetLength(), 3);
    EXPECT_EQ(lists.root.SceneFaces.GetLength(), 1 + 6 + 3 + 4 + 3);   // ground, walls, balconies, roofs, glass
    EXPECT_EQ(places(lists, lists.root.SceneFaces).front(), 1);        // the ground face first
}

TEST_F(SceneTest, RenderLayersTakeTheDrawingLayerColour) {
    add_drawing_layer(L"墙面", 1);   // red
    add_drawing_layer(L"屋顶", 5);   // blue
    add_drawing_layer(L"灰", 8);     // grey 128
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(db_->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbLayerTableRecord* zero = nullptr;
    if (table->getAt(L"0", zero, AcDb::kForWrite) == Acad::eOk) {
        AcCmColor red;
        red.setColorIndex(1);
        zero->setColor(red);
        zero->close();
    }
    table->close();
    struct Case { const wchar_t* name; std::uint32_t colour; };
    for (const Case c : {Case{L"墙面", 0x0000FF}, Case{L"屋顶", 0xFF0000}, Case{L"灰", 0x808080},
                         Case{L"0", 0xFFFFFF}, Case{L"", 0xFFFFFF}, Case{L"无此层", 0xFFFFFF}}) {
        TRenderLayer layer(c.name);
        EXPECT_EQ(layer.Color, c.colour) << std::string(c.name, c.name + std::wcslen(c.name)).size();
        EXPECT_FALSE(layer.Name.empty());
    }
    // The sun scene's fixed layers replace what their drawing layers gave.
    TSunRender scene;
    scene.CreateLayers();
    EXPECT_EQ(scene.FindLayer(L"墙面")->Color, 0x5F6969u);
    EXPECT_EQ(scene.FindLayer(L"幕墙")->Color, 0xC82828u);
    EXPECT_EQ(scene.FindLayer(L"幕墙")->Specular, 1.0);
    EXPECT_EQ(scene.FindLayer(L"窗")->Color, 0x8C7D1Eu);
    EXPECT_EQ(scene.FindLayer(L"0")->Color, 0xFFFFFFu);
    EXPECT_EQ(scene.FindLayer(L"无此层"), nullptr);
}

TEST_F(SceneTest, ShadowMatrixProjectsOntoTheGround) {
    const QVGePFace3D ground = polygon({{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}});
    auto project = [](const float m[16], const TADSGePoint3d& p) {
        TADSGePoint3d q;
        for (int row = 0; row < 3; ++row)
            q[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
        return q;
    };
    struct Case { AcGeVector3d light; TADSGePoint3d from, to; };
    for (const Case& c : {Case{{0, 0.6, -0.8}, {0, 0, 10}, {0, 7.5, 0}}, Case{{0, 0, -1}, {3, 4, 10}, {3, 4, 0}},
                         Case{{0.6, 0, -0.8}, {1, 2, 4}, {4, 2, 0}}}) {
        float m[16];
        ASSERT_TRUE(TSunRender::GetShadowMatrix(c.light, ground, m));
        const TADSGePoint3d got = project(m, c.from);
        EXPECT_NEAR(got.x, c.to.x, 1e-5);
        EXPECT_NEAR(got.y, c.to.y, 1e-5);
        EXPECT_NEAR(got.z, c.to.z, 1e-5);
        EXPECT_EQ(m[3], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
    float m[16];
    EXPECT_FALSE(TSunRender::GetShadowMatrix({1, 0, 0}, ground, m));
}

TEST_F(SceneTest, FormatChoiceIsATotalOrder) {
    auto mask = [](int index, int colour, int accum = 64, int depth = 32) {
        return TPixelFormatMask{index, static_cast<signed char>(colour), static_cast<signed char>(accum),
                                static_cast<signed char>(depth), 8};
    };
    std::vector<TPixelFormatMask> formats = {mask(1, 16), mask(2, 24), mask(3, 48)};
    std::sort(formats.begin(), formats.end(), [](auto& a, auto& b) { return a.Index < b.Index; });
    do {
        EXPECT_EQ(ChooseFormat(formats), 2);
        auto with_32 = formats;
        with_32.push_back(mask(4, 32));
        EXPECT_EQ(ChooseFormat(with_32), 4);
    } while (std::next_permutation(formats.begin(), formats.end(),
                                   [](auto& a, auto& b) { return a.Index < b.Index; }));
    EXPECT_EQ(ChooseFormat({}), 0);
    // Equal colour bits: accumulation nearer 64, then depth nearer 32, then the lower index.
    EXPECT_EQ(ChooseFormat({mask(5, 24, 32), mask(6, 24, 64)}), 6);
    EXPECT_EQ(ChooseFormat({mask(5, 24, 64, 16), mask(6, 24, 64, 24)}), 6);
    EXPECT_EQ(ChooseFormat({mask(7, 24), mask(6, 24)}), 6);

    // Antisymmetric and transitive over seeded masks: sorting by it gives one order from any start.
    std::mt19937 rng(89);
    std::uniform_int_distribution<int> colour(8, 64), accum(0, 96), depth(8, 40);
    std::vector<TPixelFormatMask> many;
    for (int i = 1; i <= 60; ++i) many.push_back(mask(i, colour(rng), accum(rng), depth(rng)));
    for (const auto& a : many)
        for (const auto& b : many) EXPECT_EQ(ComparePixelFormats(a, b), -ComparePixelFormats(b, a));
    auto sorted = [&](std::vector<TPixelFormatMask> v) {
        std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return ComparePixelFormats(a, b) < 0; });
        std::vector<int> order;
        for (auto& m : v) order.push_back(m.Index);
        return order;
    };
    const auto first = sorted(many);
    std::shuffle(many.begin(), many.end(), rng);
    EXPECT_EQ(sorted(many), first);
}

TEST_F(SceneTest, GenericFormatFromADevicesList) {
    // A made-up device: format i + 1 is list[i].
    auto generic = [](int colour, int stencil, int accum = 64, int depth = 24) {
        PIXELFORMATDESCRIPTOR d{};
        d.dwFlags = PFD_GENERIC_FORMAT | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
        d.iPixelType = PFD_TYPE_RGBA;
        d.cColorBits = static_cast<BYTE>(colour);
        d.cAccumBits = static_cast<BYTE>(accum);
        d.cDepthBits = static_cast<BYTE>(depth);
        d.cStencilBits = static_cast<BYTE>(stencil);
        return d;
    };
    auto without = [&](DWORD flag) {
        PIXELFORMATDESCRIPTOR d = generic(32, 8);
        d.dwFlags &= ~flag;
        return d;
    };
    PIXELFORMATDESCRIPTOR colour_index = generic(32, 8), overlay = generic(32, 8), no_accum = generic(32, 8),
                          shallow = generic(32, 8, 64, 4);
    colour_index.iPixelType = PFD_TYPE_COLORINDEX;
    overlay.iLayerType = 1;
    no_accum.cAccumBits = 0;
    // Every one of these fails one requirement: 32 colour bits with a full stencil, yet none is taken.
    const std::vector<PIXELFORMATDESCRIPTOR> unfit = {without(PFD_GENERIC_FORMAT), without(PFD_DOUBLEBUFFER),
                                                      without(PFD_SUPPORT_OPENGL), without(PFD_DRAW_TO_WINDOW),
                                                      colour_index, overlay, no_accum, shallow};
    struct Case { const char* what; std::vector<PIXELFORMATDESCRIPTOR> list; int chosen; };
    std::vector<Case> cases = {
        {"no formats", {}, 1},
        {"none qualifies", unfit, 1},
        {"24 bits among the unfit", [&] { auto l = unfit; l.push_back(generic(24, 8)); return l; }(), 9},
        {"16, 24, 48", {generic(16, 8), generic(24, 8), generic(48, 8)}, 2},
        {"48, 16, 24", {generic(48, 8), generic(16, 8), generic(24, 8)}, 3},
        {"and a 32", {generic(16, 8), generic(24, 8), generic(48, 8), generic(32, 8)}, 4},
        // Formats with a stencil of 2 bits go first; without any, the best of the rest.
        {"32 without stencil", {generic(32, 0), generic(24, 2), generic(32, 1)}, 2},
        {"no stencil anywhere", {generic(24, 0), generic(32, 0)}, 2},
        {"accumulation nearer 64", {generic(32, 8, 32), generic(32, 8, 128), generic(32, 8, 64)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseGenericFormat(c.list), c.chosen);
    }
}

TEST_F(SceneTest, NodesLoadTheFacesOfADrawingEntity) {
    // A closed polyline 4 x 3 with thickness 6 on "墙面"; a 3D face of 0.0009 and a collinear one.
    const char* dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLWPOLYLINE\n5\nA1\n100\nAcDbEntity\n8\n墙面\n100\nAcDbPolyline\n90\n4\n70\n1\n39\n6.0\n"
        "10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n10\n0\n20\n3\n"
        "0\n3DFACE\n5\nA2\n100\nAcDbEntity\n8\n屋顶\n100\nAcDbFace\n"
        "10\n0\n20\n0\n30\n0\n11\n0.06\n21\n0\n31\n0\n12\n0\n22\n0.03\n32\n0\n13\n0\n23\n0.03\n33\n0\n"
        "0\n3DFACE\n5\nA3\n100\nAcDbEntity\n8\n屋顶\n100\nAcDbFace\n"
        "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n12\n2\n22\n2\n32\n2\n13\n2\n23\n2\n33\n2\n"
        "0\nENDSEC\n0\nEOF\n";
    auto db = platform::host::read_dxf_text(dxf);
    ASSERT_TRUE(db) << db.error().message;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*db)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    const auto ids = ms->host_entities();
    ms->close();
    ASSERT_EQ(ids.size(), 3u);

    TRenderEntity prism(ids[0]);
    EXPECT_EQ(prism.GetOwnLayerName(), L"墙面");
    ASSERT_EQ(prism.Children.GetLength(), 8);   // 4 sides, 2 triangles at each end
    // Closed: the area vectors cancel; their lengths add up to the prism's surface.
    double area = 0;
    AcGeVector3d sum(0, 0, 0);
    for (int i = 0; i < prism.Children.GetLength(); ++i) {
        auto* f = static_cast<TRenderFace*>(prism.Children.GetAt(i));
        EXPECT_EQ(f->Kind, 0);
        EXPECT_EQ(f->GetLayerName(), L"墙面");
        const AcGeVector3d a = FaceNormal(f->Polygon(), /*normalize=*/false) * 0.5;
        area += a.length();
        sum += a;
        EXPECT_NEAR(f->Normal().length(), 1, 1e-12);
    }
    EXPECT_NEAR(area, 2 * 4 * 3 + 2 * (4 + 3) * 6, 1e-9);
    EXPECT_NEAR(sum.length(), 0, 1e-9);
    prism.CalcExtents();
    EXPECT_EQ(prism.GetMaxPoint().x, 4);
    EXPECT_EQ(prism.GetMaxPoint().y, 3);
    EXPECT_EQ(prism.GetMaxPoint().z, 6);

    // Degenerate faces are dropped: the node keeps its layer but has no faces.
    for (int i : {1, 2}) {
        TRenderEntity node(ids[i]);
        EXPECT_EQ(node.GetOwnLayerName(), L"屋顶");
        EXPECT_EQ(node.Children.GetLength(), 0);
        EXPECT_FALSE(node.IsValid());
    }
    // An entity that does not open (erased, or no id at all) gives a node without faces on "0".
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, ids[0], AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(e->erase(), Acad::eOk);
    e->close();
    for (const AcDbObjectId& id : {ids[0], AcDbObjectId()}) {
        TRenderEntity node(id);
        EXPECT_EQ(node.Children.GetLength(), 0);
        EXPECT_EQ(node.GetOwnLayerName(), L"0");
    }
    // Loading again replaces the faces rather than adding to them.
    prism.LoadFaces();
    EXPECT_EQ(prism.Children.GetLength(), 0);
}

TEST_F(SceneTest, AContextThatCannotBeMadeSaysSoOnce) {
    struct Case {
        const char* what;
        std::function<bool(TRender&)> create;
        const char* line;
    };
    const Case cases[] = {
        {"a memory DC takes no window format",
         [](TRender& r) {
             CDC memory;
             EXPECT_TRUE(memory.CreateCompatibleDC(nullptr));
             return r.CreateContext(memory.GetSafeHdc());
         },
         "无法设置OpenGL像素格式"},
        {"a window without area",
         [](TRender& r) {
             CWnd wnd;
             EXPECT_TRUE(wnd.CreateEx(0, L"SunScene", L"", WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
             wnd.MoveWindow(0, 0, 0, 0, FALSE);
             CRect client;
             wnd.GetClientRect(&client);
             EXPECT_TRUE(client.IsRectEmpty());
             CClientDC dc(&wnd);
             const bool ok = r.CreateContext(dc.GetSafeHdc());
             wnd.DestroyWindow();
             return ok;
         },
         "无法建立OpenGL绘图环境"},
        {"a window whose format is set already",
         [](TRender& r) {
             CWnd wnd;
             EXPECT_TRUE(wnd.CreateEx(0, L"SunScene", L"", WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
             CClientDC dc(&wnd);
             TRender first;
             EXPECT_TRUE(first.CreateContext(dc.GetSafeHdc()));
             first.ReleaseContext();
             const bool ok = r.CreateContext(dc.GetSafeHdc());
             wnd.DestroyWindow();
             return ok;
         },
         "无法设置OpenGL像素格式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in;
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "scene.scr", &out);
        ui::ReaderScope scope(reader);
        TRender render;
        EXPECT_FALSE(c.create(render));
        const std::string text = out.str();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        int lines = 0;
        for (std::size_t at = text.find("OpenGL"); at != std::string::npos; at = text.find("OpenGL", at + 1)) ++lines;
        EXPECT_EQ(lines, 1) << text;
        render.ReleaseContext();
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    }
}

// --- Frames drawn offscreen ------------------------------------------------------------------------------

/// A window of the given client size showing a renderer.
struct View {
    CWnd wnd;
    std::unique_ptr<CClientDC> dc;
    View(int w, int h) {
        EXPECT_TRUE(wnd.CreateEx(0, L"SunScene", L"", WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0));
        ui::pump_messages();
        dc = std::make_unique<CClientDC>(&wnd);
    }
    ~View() {
        dc.reset();
        wnd.DestroyWindow();
    }
    HDC hdc() { return dc->GetSafeHdc(); }
};

/// A face of the scene: corners counter-clockwise seen from its front.
TRenderFace* face(const wchar_t* layer, std::initializer_list<TADSGePoint3d> corners) {
    auto* f = new TRenderFace(polygon(corners));
    f->SetLayerName(layer);
    return f;
}

/// The box x0..x1, y0..y1, 0..h as outward faces (no bottom).
void add_box(TRenderEntity& node, double x0, double y0, double x1, double y1, double h) {
    node.AddChild(face(L"墙面", {{x0, y0, 0}, {x1, y0, 0}, {x1, y0, h}, {x0, y0, h}}));
    node.AddChild(face(L"墙面", {{x1, y0, 0}, {x1, y1, 0}, {x1, y1, h}, {x1, y0, h}}));
    node.AddChild(face(L"墙面", {{x1, y1, 0}, {x0, y1, 0}, {x0, y1, h}, {x1, y1, h}}));
    node.AddChild(face(L"墙面", {{x0, y1, 0}, {x0, y0, 0}, {x0, y0, h}, {x0, y1, h}}));
    node.AddChild(face(L"屋顶", {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}}));
}

constexpr int kFrameWidth = 400, kFrameHeight = 300;

/// The sun scene: a ground disc of radius 100, optionally the 10 m box at the origin and a south-
/// facing glass wall x -40..-30 at y = -30, 10 m high, lit by the sun travelling along `sun`, seen
/// from the north-east above.
class Frame {
public:
    Frame(const AcGeVector3d& sun, bool box, bool glass)
        : Frame(sun, [&](TRenderEntity& node) {
              if (box) add_box(node, 0, 0, 10, 10, 10);
              if (glass) node.AddChild(face(kSceneCurtainWalls, {{-40, -30, 0}, {-30, -30, 0}, {-30, -30, 10}, {-40, -30, 10}}));
          }) {}
    /// The ground disc and what `build` adds.
    Frame(const AcGeVector3d& sun, const std::function<void(TRenderEntity&)>& build) : view_(kFrameWidth, kFrameHeight) {
        auto* node = new TRenderEntity();
        auto* disc = new TRenderFace([&] {
            QVGePFace3D f;
            for (int i = 0; i < 96; ++i)
                f.AppendVertex({100 * std::cos(i * 2 * M_PI / 96), 100 * std::sin(i * 2 * M_PI / 96), 0});
            return f;
        }());
        disc->SetLayerName(kSceneGround);
        node->AddChild(disc);
        build(*node);
        scene_.AddChild(node);
        scene_.SunDirection = sun;
        scene_.Eye = TADSGePoint3d(60, 90, 110);
        scene_.Target = TADSGePoint3d(-5, -5, 0);
        ok_ = scene_.CreateContext(view_.hdc());
        scene_.SetCamera(0, 0, kFrameWidth, kFrameHeight);
        scene_.CreateLayers();
        scene_.CollectCurtainWallFaces();
        scene_.CollectWindowFaces();
        scene_.CollectSceneFaces();
        scene_.Render();
        glGetDoublev(GL_PROJECTION_MATRIX, projection_);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        SwapBuffers(view_.hdc());
    }
    bool ok() const { return ok_; }
    int stencil_bits() const { return scene_.StencilBits; }
    /// The colour at the pixel showing the world point `p`, as (r, g, b).
    std::array<int, 3> at(const TADSGePoint3d& p) {
        double wx = 0, wy = 0, wz = 0;
        gluProject(p.x, p.y, p.z, modelview_, projection_, viewport_, &wx, &wy, &wz);
        const int x = static_cast<int>(wx), row = kFrameHeight - 1 - static_cast<int>(wy);
        EXPECT_TRUE(x > 5 && x < kFrameWidth - 5 && row > 5 && row < kFrameHeight - 5) << x << ", " << row;
        const COLORREF c = view_.dc->GetPixel(x, row);
        return {GetRValue(c), GetGValue(c), GetBValue(c)};
    }
    void save_ppm(const std::filesystem::path& file) {
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << kFrameWidth << " " << kFrameHeight << "\n255\n";
        for (int row = 0; row < kFrameHeight; ++row)
            for (int x = 0; x < kFrameWidth; ++x) {
                const COLORREF c = view_.dc->GetPixel(x, row);
                const char rgb[3] = {static_cast<char>(GetRValue(c)), static_cast<char>(GetGValue(c)),
                                     static_cast<char>(GetBValue(c))};
                out.write(rgb, 3);
            }
    }

private:
    View view_;
    TSunRender scene_;
    bool ok_ = false;
    double projection_[16] = {}, modelview_[16] = {};
    GLint viewport_[4] = {};
};

int brightness(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }

TEST_F(SceneTest, ShadowsAndMirroredPatchesOnTheGround) {
    const double a = M_PI / 4;
    const AcGeVector3d sun(0, std::cos(a), -std::sin(a));   // from the south, 45 degrees up
    // The box's shadow: its top (z 10) moves 10 m north, so the ground x 0..10, y 10..20 beside
    // its foot; the glass's patch: light mirrored south and down from 0..10 m lands y -40..-30.
    const TADSGePoint3d in_shadow(5, 15, 0), lit(30, 15, 0), lit_far(-35, -50, 0), in_patch(-35, -35, 0);
    {
        Frame f(sun, /*box=*/true, /*glass=*/true);
        ASSERT_TRUE(f.ok());
        ASSERT_GE(f.stencil_bits(), TRender::kStencilBitsNeeded);
        const auto shade = f.at(in_shadow), sunlit = f.at(lit), patch = f.at(in_patch), beside = f.at(lit_far);
        EXPECT_LT(brightness(shade) + 30, brightness(sunlit)) << "shadow darker than lit ground";
        EXPECT_GT(patch[2], beside[2] + 20) << "the patch is bluer";
        EXPECT_NEAR(patch[0], beside[0], 2);
        EXPECT_NEAR(patch[1], beside[1], 2);
        const auto dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar-scene";
        std::filesystem::create_directories(dir);
        f.save_ppm(dir / "sun_scene.ppm");
        const auto r = platform::run_command("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" +
                                             (dir / "sun_scene.ppm").string() + "'); im.save('" +
                                             (dir / "sun_scene.png").string() + "'); print(im.size)\" 2>&1");
        if (r.output.find("No module named") == std::string::npos) {
            EXPECT_EQ(r.output, "(400, 300)\n");
        }
    }
    {
        // The ground alone is in full sun everywhere.
        Frame f(sun, false, false);
        ASSERT_TRUE(f.ok());
        const auto a1 = f.at(in_shadow), a2 = f.at({5, -15, 0});
        EXPECT_NEAR(brightness(a1), brightness(a2), 20);
    }
    {
        // Just below the horizon: no shadow; just above: the shadow runs far north.
        Frame below(AcGeVector3d(0, 1, -1e-7), true, false);
        ASSERT_TRUE(below.ok());
        EXPECT_NEAR(brightness(below.at(in_shadow)), brightness(below.at({-5, 15, 0})), 20);
        Frame above(AcGeVector3d(0, 1, -2e-6).normal(), true, false);
        ASSERT_TRUE(above.ok());
        EXPECT_LT(brightness(above.at(in_shadow)) + 10, brightness(above.at({-5, 15, 0})));
    }
}

TEST_F(SceneTest, OverlapsMarkTheGroundOnce) {
    const double a = M_PI / 4;
    const AcGeVector3d sun(0, std::cos(a), -std::sin(a));
    const TADSGePoint3d lit(30, 15, 0);
    {
        // Two boxes' shadows: the 10 m box's (y 10..20) lies inside the 40 m box's (y -10..30).
        // Doubly covered ground is as dark as ground in one shadow.
        Frame f(sun, [](TRenderEntity& node) {
            add_box(node, 0, 0, 10, 10, 10);
            add_box(node, 0, -20, 10, -10, 40);
        });
        ASSERT_TRUE(f.ok());
        const auto both = f.at({5, 15, 0}), one = f.at({5, 25, 0}), sunlit = f.at(lit);
        EXPECT_LT(brightness(one) + 30, brightness(sunlit));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(both[c], one[c], 2) << c;
    }
    {
        // Two glass walls side by side overlapping in x mirror onto overlapping patches: the
        // overlap is as blue as a single patch; a box's shadow over part of a patch shows no patch.
        Frame f(sun, [](TRenderEntity& node) {
            node.AddChild(face(kSceneCurtainWalls, {{-40, -30, 0}, {-30, -30, 0}, {-30, -30, 10}, {-40, -30, 10}}));
            node.AddChild(face(kSceneCurtainWalls, {{-35, -30.01, 0}, {-20, -30.01, 0}, {-20, -30.01, 10}, {-35, -30.01, 10}}));
            add_box(node, 20, -60, 40, -50, 20);   // shadow x 20..40, y -60..-30
            node.AddChild(face(kSceneCurtainWalls, {{25, -30, 0}, {35, -30, 0}, {35, -30, 10}, {25, -30, 10}}));
        });
        ASSERT_TRUE(f.ok());
        const auto overlap = f.at({-32, -35, 0}), single = f.at({-38, -35, 0}), beside = f.at({-32, -50, 0});
        EXPECT_GT(single[2], beside[2] + 20);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(overlap[c], single[c], 2) << c;
        const auto shaded_patch = f.at({30, -35, 0}), shade = f.at({30, -45, 0});
        EXPECT_LT(brightness(shade) + 30, brightness(beside));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shaded_patch[c], shade[c], 2) << c;
    }
}

TEST_F(SceneTest, ProjectionOfAWindowAndEmptyTree) {
    View view(400, 200);
    TRender render;
    ASSERT_TRUE(render.CreateContext(view.hdc()));
    // Looking straight down: no look-at, the projection alone.
    render.Eye = TADSGePoint3d(0, 0, 50);
    render.Target = TADSGePoint3d(0, 0, 0);
    render.SetCamera(0, 0, 400, 200);
    double m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    const double f = 1 / std::tan(22.5 * M_PI / 180), n = 0.1, far = 100000;
    EXPECT_NEAR(m[5], f, 1e-6);
    EXPECT_NEAR(m[0], f / 2.0, 1e-6);   // aspect 2
    EXPECT_NEAR(m[10], (far + n) / (n - far), 1e-6);
    EXPECT_NEAR(m[14], 2 * far * n / (n - far), 1e-6);
    EXPECT_NEAR(m[11], -1, 1e-12);
    // A window without height is drawn square.
    render.SetCamera(0, 0, 400, 0);
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[0], m[5], 1e-9);
    // An empty tree clears the frame.
    render.SetCamera(0, 0, 400, 200);
    render.Render();
    SwapBuffers(view.hdc());
    EXPECT_EQ(view.dc->GetPixel(200, 100), RGB(0, 0, 0));
    EXPECT_EQ(view.dc->GetPixel(10, 10), RGB(0, 0, 0));
}

}  // namespace

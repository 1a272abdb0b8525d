// The simulation scene from drawings that ezdxf wrote: the face order and ranges of one slab
// building, metre and millimetre drawings alike, the window sill, 3D faces from "3D_" layers, picks
// and empty picks; and the face-pair matrix: the face limit and a matrix that cannot be had, a
// roof over the ground, walls at a corner and crossing walls, against closed-form geometry and the
// plain all-pairs relation.
#include "insolar/simulation/pair_matrix_alloc.h"
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/guards.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "platform/host/dbents.h"

#include "scene_host.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using P = TADSGePoint3d;
using sim_test::HostTest;

constexpr double kExact = 1e-9;

bool same(const P& a, const P& b, double tol = kExact) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}
std::string text(const P& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

/// Area of a triangle.
double area(const P& a, const P& b, const P& c) {
    const P u = b - a, v = c - a;
    const P n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    return 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

class SceneTest : public HostTest {
protected:
    /// Hides the building outlines that start at x >= `x` (ezdxf 0.18 does not write the
    /// invisibility flag of polylines, so the fixture sets it here).
    void hide_outlines_from(double x) {
        TRBList filter;
        filter.Append(0, L"LWPOLYLINE");
        TPickEntSet set;
        ASSERT_EQ(set.Get(L"X", nullptr, nullptr, filter), RTNORM);
        int hidden = 0;
        for (int i = 0; i < set.Length(); ++i) {
            TAcDbObjectPtr holder(set[i].ObjectId(), /*write=*/1);
            auto* pline = AcDbPolyline::cast(holder.get());
            AcGePoint2d first;
            if (pline && pline->getPointAt(0, first) == Acad::eOk && first.x >= x) {
                pline->setVisibility(AcDb::kInvisible);
                ++hidden;
            }
        }
        ASSERT_EQ(hidden, 1);
    }
};

/// The scene of one 10 m × 8 m slab building, 3 m thick on a 1 m base, with a window at the
/// origin; the same whether the drawing is in millimetres or in metres.
void expect_one_slab_scene(CSunSample& view) {
    const int n = view.m_faceCount;
    ASSERT_GE(n, 7);
    ASSERT_EQ(view.m_slabCaps.Length(), n - 5) << "1 ground + 4 walls + the caps";
    EXPECT_EQ(view.m_slabs.Length(), 1) << "the invisible and the thin outline are no buildings";
    // Walls 1 to 4 in outline order: from each corner to the next, base 1 m, top 4 m, facing out.
    const P corners[4] = {{0, 0, 1}, {10, 0, 1}, {10, 8, 1}, {0, 8, 1}};
    const P outward[4] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("wall " + std::to_string(k + 1));
        const X3DFaceEX& w = view.m_faces[k + 1];
        EXPECT_EQ(w.GetVertexCount(), 4);
        EXPECT_EQ(w.GetMaterialIndex(), 1);
        EXPECT_TRUE(same(w.GetVertex(0), corners[k], 1e-6)) << text(w.GetVertex(0));
        EXPECT_TRUE(same(w.GetVertex(1), corners[(k + 1) % 4], 1e-6)) << text(w.GetVertex(1));
        EXPECT_TRUE(same(w.GetVertex(2), corners[(k + 1) % 4] + P(0, 0, 3), 1e-6));
        EXPECT_TRUE(same(w.GetVertex(3), corners[k] + P(0, 0, 3), 1e-6));
        EXPECT_TRUE(same(w.GetFaceNormal(), outward[k], 1e-9));
    }
    // The caps fill the array's end, cover the 80 m² top at 4 m and face up.
    double top = 0;
    for (int i = 5; i < n; ++i) {
        const X3DFaceEX& c = view.m_faces[i];
        EXPECT_EQ(c.GetVertexCount(), 3);
        EXPECT_EQ(c.GetMaterialIndex(), 2);
        EXPECT_TRUE(c.GetVertex(3) == c.GetVertex(0));
        for (int v = 0; v < 3; ++v) EXPECT_NEAR(c.GetVertex(v).z, 4, 1e-9);
        EXPECT_GT(c.GetFaceNormal().z, 0.99);
        top += area(c.GetVertex(0), c.GetVertex(1), c.GetVertex(2));
    }
    EXPECT_NEAR(top, 80, 1e-6);
    // Ranges: walls end at 4, no balconies or roofs, every quadrilateral before every triangle.
    EXPECT_EQ(view.m_lastWallFace, 4);
    EXPECT_EQ(view.m_balconyWallFirst, 5);
    EXPECT_EQ(view.m_balconyWallLast, 4);
    EXPECT_EQ(view.m_roofFirst, 5);
    EXPECT_EQ(view.m_roofLast, 4);
    EXPECT_EQ(view.m_lastQuadFace, 4);
    EXPECT_EQ(view.m_balconyCapFirst, view.m_balconyCapLast + 1);
    // The ground: 100 times the extents of the selected outlines (the hidden copy at x 50 to 60
    // included) about their centre, at 0, material 0.
    const X3DFaceEX& g = view.m_faces[0];
    EXPECT_EQ(g.GetMaterialIndex(), 0);
    const P ground[4] = {{-2970, -396, 0}, {3030, -396, 0}, {3030, 404, 0}, {-2970, 404, 0}};
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(same(g.GetVertex(v), ground[v], 1e-6)) << text(g.GetVertex(v));
    // The window: the sill 5 mm outside the wall line, 1.5 m wide, 1.8 m high.
    ASSERT_EQ(view.m_windows.Length(), 1);
    const TSillSegment& sill = *view.m_windows[0];
    EXPECT_TRUE(same(sill.StartPoint(), P(0, -0.005, 0), 1e-9)) << text(sill.StartPoint());
    EXPECT_TRUE(same(sill.EndPoint(), P(1.5, -0.005, 0), 1e-9)) << text(sill.EndPoint());
    EXPECT_NEAR(sill.GetBulgeValue(), 1.8, 1e-12);
    EXPECT_TRUE(sill.Is(QVGeCurveSegment::kLine));
    // Lit states all to be computed; the first three materials filled.
    for (int i = 0; i < n; ++i) EXPECT_EQ(view.m_litState[i], 2);
    EXPECT_FLOAT_EQ(view.m_materials[1].shininess, 30);
    EXPECT_FLOAT_EQ(view.m_materials[2].diffuse[1], 0.225f);
}

TEST_F(SceneTest, OneSlabBuildingInMillimetresAndInMetres) {
    REQUIRE_EZDXF();
    for (const char* unit : {"mm", "m"}) {
        SCOPED_TRACE(unit);
        use_peer_drawing("slab", unit);
        hide_outlines_from(std::string(unit) == "m" ? 50 : 50000);
        start("\n");   // Enter at the pick: every model
        CSunSample view;
        ASSERT_TRUE(view.UpdateModel());
        EXPECT_NE(printed().find("请选择需要显示的日照模型<全选>:"), std::string::npos);
        expect_one_slab_scene(view);
        EXPECT_NEAR(view.m_modelBottom, 1, 1e-9);
        EXPECT_NEAR(view.m_modelTop, 4, 1e-9);
    }
}

TEST_F(SceneTest, ThreeDFacesFromThreeDLayers) {
    REQUIRE_EZDXF();
    use_peer_drawing("faces");
    start("\n");
    CSunSample view;
    ASSERT_TRUE(view.UpdateModel());
    // The face repeating its third corner gives a triangle twice (reversed, then as drawn); the
    // face of two distinct corners, the face on another layer and the solid give nothing, the
    // solid with a word on the command line.
    EXPECT_NE(printed().find("3DSOLID 实体不能分解为面, 已跳过 1 个."), std::string::npos) << printed();
    ASSERT_EQ(view.m_roofFaces.Length(), 2);
    ASSERT_EQ(view.m_faceCount, 3);
    const P a(0, 0, 5), b(4, 0, 5), c(0, 3, 5);
    const X3DFaceEX &reversed = view.m_faces[2], &drawn = view.m_faces[1];   // triangles from the end
    for (const X3DFaceEX* f : {&reversed, &drawn}) {
        EXPECT_EQ(f->GetVertexCount(), 3);
        EXPECT_TRUE(f->GetVertex(3) == f->GetVertex(0)) << "corner 0 repeated as vertex 3";
        EXPECT_TRUE(f->IsTriangle(1));
        EXPECT_NEAR(area(f->GetVertex(0), f->GetVertex(1), f->GetVertex(2)), 6, 1e-9);
        EXPECT_EQ(f->GetMaterialIndex(), 2);
    }
    EXPECT_TRUE(drawn.GetVertex(0) == a && drawn.GetVertex(1) == b && drawn.GetVertex(2) == c);
    EXPECT_NEAR(drawn.GetFaceNormal().z, 1, 1e-12);
    EXPECT_NEAR(reversed.GetFaceNormal().z, -1, 1e-12) << "seen from below too";
    EXPECT_EQ(view.m_lastQuadFace, 0);
    EXPECT_EQ(view.m_roofFirst, 1);
    EXPECT_EQ(view.m_roofLast, 2);
}

TEST_F(SceneTest, APickRestrictsEveryKindAndEnterTakesAll) {
    REQUIRE_EZDXF();
    use_peer_drawing("two");
    struct Case {
        const char* name;
        const char* script;
        int slabs;
    } cases[] = {
        {"Enter: every model", "\n", 2},
        {"a window around the first", "W -1,-1 11000,9000\n\n", 1},
        {"Esc: every model", "@ESC\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.script);
        CSunSample view;
        ASSERT_TRUE(view.UpdateModel());
        EXPECT_EQ(view.m_slabs.Length(), c.slabs);
        EXPECT_EQ(view.m_faceCount, 1 + 4 * c.slabs + 2 * c.slabs);
        EXPECT_NEAR(view.m_extMax.x, c.slabs == 2 ? 26 : 10, 1e-9);
    }
}

// --- the face-pair matrix ------------------------------------------------------------------------

/// A view whose scene holds the ground (100 m square at 0) and the given faces, built as the scene
/// builds them.
void build(CSunSample& view, const std::vector<QVGe3DFace>& faces) {
    view.m_groundFace = QVGe3DFace(P(-50, -50, 0), P(50, -50, 0), P(50, 50, 0), P(-50, 50, 0));
    view.m_roofFaces.Reset();
    for (const QVGe3DFace& f : faces) view.m_roofFaces.Append(new QVGe3DFace(f));
    ASSERT_TRUE(view.BuildScene());
}

QVGe3DFace wall(const P& a, const P& b, double h) { return QVGe3DFace(a, b, b + P(0, 0, h), a + P(0, 0, h)); }

void compute_all(CSunSample& view) {
    for (int i = 0; i < view.m_faceCount; ++i) view.ComputeFacePairRow(i);
}

TEST_F(SceneTest, FaceLimitAndAMatrixThatCannotBeHad) {
    std::vector<QVGe3DFace> faces;
    for (int k = 0; k < 100; ++k) faces.push_back(wall(P(k, 0, 0), P(k + 0.5, 0, 0), 3));
    struct Case {
        const char* name;
        int limit;
        PairMatrixAllocator allocate;
        bool ok;
    } cases[] = {
        {"101 faces over a limit of 100", 100, nullptr, false},
        {"101 faces within a limit of 101", 101, nullptr, true},
        {"a limit so large the matrix cannot be had", 1000000000, [](std::size_t) -> unsigned char* { return nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPushValue<int> limit(TSunConfig::SimMaxFaces, c.limit);
        set_pair_matrix_allocator(c.allocate);
        start("");
        out_.str("");
        CSunSample view;
        view.m_bAllShadows = true;
        build(view, faces);
        set_pair_matrix_allocator(nullptr);
        ASSERT_EQ(view.m_faceCount, 101);
        EXPECT_EQ(view.m_bAllShadows, c.ok);
        EXPECT_EQ(view.m_pairMatrix != nullptr, c.ok);
        const std::string message = "当前面数=101; 最大允许面数=" + std::to_string(c.limit);
        EXPECT_EQ(printed().find(message) != std::string::npos, !c.ok) << printed();
        EXPECT_EQ(printed().find("建筑物规模过大，如确需三维阴影仿真，请调大config.ini中") != std::string::npos, !c.ok);
        if (c.ok) {
            // Created: row 0 and the diagonal decided, the rest to be computed.
            EXPECT_EQ(view.PairEntry(0, 5), 0);
            EXPECT_EQ(view.PairEntry(7, 7), 0);
            EXPECT_EQ(view.PairEntry(7, 0), 2);
            EXPECT_EQ(view.PairEntry(3, 9), 2);
            EXPECT_TRUE(view.CheckFaceLimit()) << "an existing matrix is kept";
        }
    }
}

// The refusal names the config.ini section and key of the limit; a config.ini written from what
// the message says raises the limit, and the same scene is then accepted.
TEST_F(SceneTest, TheFaceLimitMessageNamesTheKeyThatRaisesTheLimit) {
    std::vector<QVGe3DFace> faces;
    for (int k = 0; k < 100; ++k) faces.push_back(wall(P(k, 0, 0), P(k + 0.5, 0, 0), 3));
    TPushValue<int> limit(TSunConfig::SimMaxFaces, 100);
    {
        CSunSample view;
        view.m_bAllShadows = true;
        build(view, faces);
        ASSERT_FALSE(view.m_bAllShadows);
    }
    const std::string message = printed();
    const std::size_t open = message.find("config.ini中["), close = message.find(']', open);
    const std::size_t quote = message.find("“", close), unquote = message.find("”", quote);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos && quote != std::string::npos &&
                unquote != std::string::npos)
        << message;
    const std::string section = message.substr(open + std::string("config.ini中[").size(),
                                               close - open - std::string("config.ini中[").size());
    const std::string key = message.substr(quote + std::string("“").size(), unquote - quote - std::string("“").size());
    EXPECT_EQ(section, "分析/日照仿真");

    const std::filesystem::path dir = sim_test::temp_dir("face-limit-key");
    std::filesystem::create_directories(dir / "config" / "cadhost");
    std::ofstream(dir / "config" / "cadhost" / "config.ini") << "[" << section << "]\n" << key << "=101\n";
    const char* saved_config = std::getenv("XDG_CONFIG_HOME");
    const char* saved_support = std::getenv("CADHOST_SUPPORT_DIR");
    const std::string config_before = saved_config ? saved_config : "", support_before = saved_support ? saved_support : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::filesystem::create_directories(dir / "support");   // empty: no other config.ini
    ::setenv("CADHOST_SUPPORT_DIR", (dir / "support").c_str(), 1);
    LoadSunConfig();
    const int read = TSunConfig::SimMaxFaces;
    if (saved_config) ::setenv("XDG_CONFIG_HOME", config_before.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
    if (saved_support) ::setenv("CADHOST_SUPPORT_DIR", support_before.c_str(), 1); else ::unsetenv("CADHOST_SUPPORT_DIR");
    EXPECT_EQ(read, 101) << "config.ini:\n[" << section << "]\n" << key << "=101";
    CSunSample view;
    view.m_bAllShadows = true;
    build(view, faces);
    EXPECT_TRUE(view.m_bAllShadows);
}

TEST_F(SceneTest, AHugeSceneGivesTheMessageInsteadOfExhaustingMemory) {
    // A scene whose matrix would need more bytes than the machine has: the default allocation
    // refuses it rather than letting an overcommitted matrix fail while it is filled.
    const double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
    const int n = static_cast<int>(std::sqrt(memory)) + 2;
    if (memory <= 0 || n > 1000000) GTEST_SKIP() << "physical memory unknown or too large for this scene";
    TPushValue<int> limit(TSunConfig::SimMaxFaces, 2000000);
    CSunSample view;
    view.m_bAllShadows = true;
    std::vector<QVGe3DFace> faces(n - 1, wall(P(0, 0, 0), P(1, 0, 0), 1));
    build(view, faces);
    EXPECT_FALSE(view.m_bAllShadows);
    EXPECT_EQ(view.m_pairMatrix, nullptr);
    EXPECT_NE(printed().find("当前面数=" + std::to_string(n) + "; 最大允许面数=2000000"), std::string::npos);
}

TEST_F(SceneTest, RoofOverTheGroundAndWallsAtACorner) {
    CSunSample view;
    // 1 roof at 10 m; 2 and 3 two walls of a building meeting at a right angle (outward normals).
    build(view, {QVGe3DFace(P(0, 0, 10), P(10, 0, 10), P(10, 10, 10), P(0, 10, 10)),
                 wall(P(0, 0, 0), P(10, 0, 0), 3), wall(P(10, 0, 0), P(10, 10, 0), 3)});
    ASSERT_EQ(view.m_faceCount, 4);
    ASSERT_TRUE(view.CheckFaceLimit());
    view.ComputeFacePairRow(0);
    EXPECT_EQ(view.PairEntry(0, 0), 0);
    EXPECT_EQ(view.PairEntry(1, 0), 1) << "the roof shades the ground";
    EXPECT_EQ(view.PairEntry(0, 1), 0) << "the ground shades nothing";
    compute_all(view);
    EXPECT_EQ(view.PairEntry(2, 3), 0);
    EXPECT_EQ(view.PairEntry(3, 2), 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(view.m_cutPieces.IsNullAt(i)) << "no pieces for row " << i;
    EXPECT_FALSE(view.TestFacePair(2, 2));
}

TEST_F(SceneTest, CrossingWallsLeaveTheirFrontPieces) {
    CSunSample view;
    // 1: the wall x = 5 facing +x; 2: the wall y = 5 facing -y; they cross at (5, 5).
    build(view, {wall(P(5, 0, 0), P(5, 10, 0), 10), wall(P(0, 5, 0), P(10, 5, 0), 10)});
    ASSERT_TRUE(view.CheckFaceLimit());
    compute_all(view);
    compute_all(view);   // decided pairs are read, not cut again
    EXPECT_EQ(view.PairEntry(1, 2), 0);
    EXPECT_EQ(view.PairEntry(2, 1), 0);
    struct Case {
        const char* name;
        int row, parent;
        P normal;
        int axis;      // the coordinate that keeps the pieces in front of the row face:
        double sign;   // sign · coordinate <= bound
        double bound;
    } cases[] = {
        {"wall 1 cut by wall 2's plane: the part at y <= 5", 2, 1, {1, 0, 0}, 1, 1, 5},
        {"wall 2 cut by wall 1's plane: the part at x >= 5", 1, 2, {0, -1, 0}, 0, -1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(view.m_cutPieces.IsNullAt(c.row));
        TDualPtrList<ChildCutFace>& row = *view.m_cutPieces.GetRow(c.row);
        double total = 0;
        ASSERT_GT(row.GetLength(), 0);
        for (row.MoveToFirst(); !row.IsBegin(); row.MoveToNext()) {
            const ChildCutFace& piece = row.GetCurData();
            EXPECT_EQ(piece.GetParentIndex(), c.parent);
            EXPECT_TRUE(piece.IsNormalValid());
            EXPECT_TRUE(same(piece.GetFaceNormal(), c.normal)) << "the parent's side";
            for (int v = 0; v < 4; ++v) EXPECT_LE(c.sign * piece.GetVertex(v)[c.axis], c.bound + 1e-9);
            total += area(piece.GetVertex(0), piece.GetVertex(1), piece.GetVertex(2)) +
                     (piece.GetVertexCount() == 4 ? area(piece.GetVertex(2), piece.GetVertex(3), piece.GetVertex(0)) : 0);
        }
        EXPECT_NEAR(total, 50, 1e-9) << "half of the 10 m by 10 m wall";
    }
    EXPECT_TRUE(view.m_cutPieces.IsNullAt(0)) << "the ground has no piece";
}

/// A district of boxes: walls facing out and a roof each, on a jittered grid.
std::vector<QVGe3DFace> district(unsigned seed, int boxes) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> size(4, 20), height(3, 60), jitter(-6, 6);
    std::vector<QVGe3DFace> faces;
    const int side = static_cast<int>(std::ceil(std::sqrt(boxes)));
    for (int b = 0; b < boxes; ++b) {
        const double x = (b % side) * 30 + jitter(rng), y = (b / side) * 30 + jitter(rng);
        const double w = size(rng), d = size(rng), h = height(rng);
        const P c[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + d, 0}, {x, y + d, 0}};
        for (int k = 0; k < 4; ++k) faces.push_back(wall(c[k], c[(k + 1) % 4], h));
        faces.emplace_back(c[0] + P(0, 0, h), c[1] + P(0, 0, h), c[2] + P(0, 0, h), c[3] + P(0, 0, h));
    }
    return faces;
}

TEST_F(SceneTest, SeededDistrictMatrixMatchesThePlainAllPairsRelation) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        CSunSample view;
        build(view, district(seed, 12));
        ASSERT_TRUE(view.CheckFaceLimit());
        compute_all(view);
        int yes = 0;
        for (int j = 0; j < view.m_faceCount; ++j)
            for (int i = 0; i < view.m_faceCount; ++i) {
                const bool expected = j > 0 && i != j && FacePairRelation(view.m_faces[j], view.m_faces[i]) == kPairCanShade;
                ASSERT_EQ(view.PairEntry(j, i), expected ? 1 : 0) << "entry (" << j << ", " << i << ")";
                yes += expected;
            }
        EXPECT_GT(yes, view.m_faceCount) << "roofs shade the ground, walls shade walls";
    }
}

}  // namespace

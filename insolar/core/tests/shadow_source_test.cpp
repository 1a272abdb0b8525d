// Obstructions as 3D faces: which faces each kind of entity gives, the faces of a building, and
// the shadow, plan outline, heights and sun-ray test built on them.
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"

#include "model_fixtures.h"
#include "nexcore/arch_entities.h"
#include "nexcore/wall.h"
#include "shadow_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
using model_test::CurrentStandard;
using model_test::Drawing;
using Quad = std::vector<TADSGePoint3d>;

// Reversed faces keep their first corner and run the others backward (the kernel's Reverse).
Quad corners(const QVGe3DFace& f) { return {f.GetVertex(0), f.GetVertex(1), f.GetVertex(2), f.GetVertex(3)}; }

// Collects each face's four corners in stored order, so a reversed face differs from its original
// only in corner order and the comparison below can tell them apart.
std::vector<Quad> faces_of(TShadowSource& s) {
    std::vector<Quad> out;
    for (int i = 0; i < s.Length(); ++i) out.push_back(corners(*s[i]));
    return out;
}

// The size check is an ASSERT so that a count mismatch returns before the loop indexes past the
// shorter list; faces and corners are then matched position by position within 1e-9.
void expect_same(const std::vector<Quad>& got, const std::vector<Quad>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, 1e-9) << "face " << i << " corner " << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, 1e-9) << "face " << i << " corner " << k;
            EXPECT_NEAR(got[i][k].z, want[i][k].z, 1e-9) << "face " << i << " corner " << k;
        }
}

class ShadowSourceTest : public ::testing::Test {
protected:
    CurrentStandard standard_;
    Drawing dwg_;
};

TEST_F(ShadowSourceTest, FacesByKindOfEntity) {
    const TADSGePoint3d a(0, 0, 3000), b(1000, 0, 3000), c(1000, 1000, 4000), d(0, 1000, 4000);
    // The wall runs 4000 along x at base z 600; the bulge becomes the sweep angle 4·atan(bulge),
    // so bulge 1 gives π, a half circle, and bulge 0 a straight wall.
    auto wall = [](double height, int flags, double bulge) {
        auto* w = new TDbWall(TADSGePoint3d(0, 0, 600), TADSGePoint3d(4000, 0, 600), 4 * std::atan(bulge));
        w->SetHeight(height);
        w->SetFlagData(flags);
        return w;
    };
    // The top corners sit at base 600 plus the height 3000 used by the straight-wall cases, that
    // is z 3600.
    const TADSGePoint3d s(0, 0, 600), e(4000, 0, 600), sh(0, 0, 3600), eh(4000, 0, 3600);
    struct Case {
        const char* name;
        TEntitySet entity;
        std::vector<Quad> faces;   // empty with `count` > 0: only the count is checked
        int count;
    } cases[] = {
        {"3D layer, third and fourth corner equal: reversed copy first", dwg_.add(new AcDbFace(a, b, c, c), L"3D_ROOF"),
         {{a, c, b, a}, {a, b, c, a}}, 2},
        {"3D layer, two distinct corners: nothing", dwg_.add(new AcDbFace(a, b, b, a), L"3D_ROOF"), {}, 0},
        {"other layer: four corners as they are, one-sided", dwg_.add(new AcDbFace(a, b, c, c), L"0"), {{a, b, c, c}}, 1},
        {"other layer, four distinct corners", dwg_.add(new AcDbFace(a, b, c, d), L"0"), {{a, b, c, d}}, 1},
        {"straight wall: one face up from its base", dwg_.add(wall(3000, 0, 0)), {{s, e, eh, sh}}, 1},
        {"straight wall with reversed faces", dwg_.add(wall(3000, 2, 0)), {{s, sh, eh, e}}, 1},
        {"wall of height 0: nothing", dwg_.add(wall(0, 0, 0)), {}, 0},
    };
    for (Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        TShadowSource src;
        // The second argument 0 leaves name, group and handle unread; NamesAreReadOnRequest passes
        // 1 to read them.
        src.InitFromEntity(cs.entity, 0);
        EXPECT_EQ(src.Length(), cs.count);
        if (!cs.faces.empty()) expect_same(faces_of(src), cs.faces);
    }

    // A half-circle wall becomes one face per chord of at most SunDivPrec.
    TShadowSource arc;
    // Chord 4000 with sweep π gives radius 2000 and arc length π·2000 ≈ 6283, the length divided
    // into chords below.
    arc.InitFromEntity(dwg_.add(wall(3000, 0, 1.0)), 0);
    const double half_circle = 3.14159265358979323846 * 2000;
    // The cast truncates, so the bound is the whole number of full SunDivPrec lengths along the
    // arc.
    EXPECT_GE(arc.Length(), static_cast<int>(half_circle / SunDivPrec));
    for (int i = 0; i < arc.Length(); ++i) {
        const QVGe3DFace& f = *arc[i];
        EXPECT_LE(f.GetVertex(0).Distance(f.GetVertex(1)), SunDivPrec + 1e-6);
        // Each face rises from its chord by the wall height: corner 2 lies exactly 3000 above
        // corner 1.
        EXPECT_NEAR(f.GetVertex(2).z - f.GetVertex(1).z, 3000, 1e-9);
    }
    // The extremes span the wall from its base at 600 up to 600 + 3000.
    EXPECT_NEAR(arc.GetMinZ(), 600, 1e-9);
    EXPECT_NEAR(arc.GetMaxZ(), 3600, 1e-9);
}

TEST_F(ShadowSourceTest, NamesAreReadOnRequest) {
    TShadowSource named, plain;
    // A three-corner face on layer 0 carrying the fixture's extended data with a building name and
    // a group.
    TEntitySet e = dwg_.add(new AcDbFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), L"0",
                            model_test::insolar_xdata({L"1号楼", L"A组"}, {4, 0}));
    named.InitFromEntity(e, 1);
    plain.InitFromEntity(e, 0);
    EXPECT_STREQ(named.Name.c_str(), L"1号楼");
    EXPECT_STREQ(named.Group.c_str(), L"A组");
    EXPECT_FALSE(named.Handle.IsEmpty());
    EXPECT_TRUE(plain.Name.IsEmpty() && plain.Group.IsEmpty() && plain.Handle.IsEmpty());
}

// The unit prism: square 0..10, height 10, as faces.
class UnitPrismSource : public ::testing::Test {
protected:
    // Extents are updated before the source is built; the first test below expects the source's
    // ExtMin and ExtMax to equal the prism's box.
    void SetUp() override {
        b_.Outline = shadow_test::outline_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        b_.Height = 10;
        b_.Name = L"1号楼";
        b_.Balcony = 1;
        b_.UpdateExtents();
        src_.InitFromOutline(b_);
    }
    CurrentStandard standard_;
    TSunBuilding b_;
    TShadowSource src_;
};

TEST_F(UnitPrismSource, SidesAndTriangulatedTopWithoutBottom) {
    // Four sides plus the top square split into two triangles; no bottom face.
    ASSERT_EQ(src_.Length(), 4 + 2);
    double top_area = 0;
    for (int i = 0; i < src_.Length(); ++i) {
        const QVGe3DFace& f = *src_[i];
        const AcGeVector3d n = f.GetNormal();
        if (i < 4) {
            EXPECT_NEAR(n.z, 0, 1e-12) << "side " << i;
            // Sides face outward: from the centre of the square toward the face.
            const TADSGePoint3d mid = f.GetVertex(0) + f.GetVertex(1);
            EXPECT_GT(n.x * (mid.x / 2 - 5) + n.y * (mid.y / 2 - 5), 0) << "side " << i;
        } else {
            EXPECT_NEAR(n.z, 1, 1e-12) << "top faces look up";
            // The base-class operator is named explicitly so that the difference of the two points
            // is a vector.
            const AcGeVector3d e1 = f.GetVertex(1).AcGePoint3d::operator-(f.GetVertex(0));
            const AcGeVector3d e2 = f.GetVertex(2).AcGePoint3d::operator-(f.GetVertex(0));
            // Half the cross product's length is the triangle's area; the two top triangles must
            // add up to the 10 × 10 square.
            top_area += e1.crossProduct(e2).length() / 2;
        }
    }
    EXPECT_NEAR(top_area, 100, 1e-9);
    EXPECT_STREQ(src_.Name.c_str(), L"1号楼");
    EXPECT_EQ(src_.Balcony, 1);
    EXPECT_EQ(src_.ExtMin, TADSGePoint3d(0, 0, 0));
    EXPECT_EQ(src_.ExtMax, TADSGePoint3d(10, 10, 10));
}

TEST_F(UnitPrismSource, ShadowPlanOutlineAndRayTest) {
    // Light travels north and down at 45°, so the 10-high prism casts a shadow 10 long: footprint
    // y 0..10 grows to y 0..20, area 10 × 20.
    const TADSGePoint3d light(0, std::sqrt(0.5), -std::sqrt(0.5));
    QVGePoly2D shadow;
    ASSERT_EQ(src_.GetShadow(shadow, light, 0), 1);
    EXPECT_NEAR(std::fabs(shadow.PathArea()), 10 * 20, 1e-6);
    EXPECT_EQ(shadow_test::corners_of(shadow),
              (shadow_test::Corners{{0, 0}, {10, 0}, {10, 20}, {0, 20}}));
    // With the plane at the top height of 10, no part of the prism lies above the plane.
    EXPECT_EQ(src_.GetShadow(shadow, light, 10), 0) << "a plane at the top: nothing above it";

    QVGePoly2D plan;
    ASSERT_EQ(src_.GetPlanOutline(plan), 1);
    EXPECT_EQ(shadow_test::corners_of(plan), (shadow_test::Corners{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));

    // (The ray from (5, 15, 0) would leave through the top's diagonal, on the edge of both
    // triangles, which a face test does not count.)
    EXPECT_EQ(src_.IsPointShaded({4, 15, 0}, light), 1);
    // Going back toward the sun (south, up at 45°), the ray from y 21 reaches the north face y 10
    // at z 11, above the top at 10; from (4, 15) it meets that face at z 5 and is shaded.
    EXPECT_EQ(src_.IsPointShaded({5, 21, 0}, light), 0);
    // The point lies south of the prism and its sunward ray heads farther south, away from it.
    EXPECT_EQ(src_.IsPointShaded({5, -5, 0}, light), 0);
    // A positive z component means the light travels upward, so even the point shaded above counts
    // as unshaded.
    EXPECT_EQ(src_.IsPointShaded({4, 15, 0}, TADSGePoint3d(0, 0.9, 0.1)), 0) << "sun below the horizon";

    // A source with no faces gives 0 for both heights, no shadow and no shading, and its extents
    // keep the unbounded defaults.
    TShadowSource empty;
    EXPECT_EQ(empty.GetMinZ(), 0);
    EXPECT_EQ(empty.GetMaxZ(), 0);
    EXPECT_EQ(empty.GetShadow(shadow, light, 0), 0);
    EXPECT_EQ(empty.IsPointShaded({5, 15, 0}, light), 0);
    EXPECT_EQ(empty.ExtMin.x, -kUnboundedExtent);
}
}  // namespace

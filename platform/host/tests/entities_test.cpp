// Entity geometry: bulged polylines, fit curves, block references and their attributes,
// transforms that cannot apply.
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

/// A 10 x 4 "stadium": straight sides and half circles of radius 2 at both ends (bulge 1).
std::unique_ptr<AcDbPolyline> stadium() {
    auto pl = std::make_unique<AcDbPolyline>();
    pl->addVertexAt(0, AcGePoint2d(0, 0));
    // The bulge of 1 on vertex 1 curves the segment from (10,0) to (10,4) into a half circle
    // centred at (10,2), and the bulge on vertex 3 does the same for the segment from (0,4) back
    // to (0,0). With the vertices running counterclockwise, a positive bulge swings each arc
    // outward, through (12,2) and (-2,2).
    pl->addVertexAt(1, AcGePoint2d(10, 0), 1.0);
    pl->addVertexAt(2, AcGePoint2d(10, 4));
    pl->addVertexAt(3, AcGePoint2d(0, 4), 1.0);
    pl->setClosed(true);
    return pl;
}

TEST(Polyline, BulgedAreaExplodeAndTransforms) {
    // The reference and the owner name the same object, so the owner deletes it even when an
    // ASSERT leaves the test early.
    AcDbPolyline& pl = *stadium().release();
    std::unique_ptr<AcDbPolyline> owner(&pl);
    // This is the 10 x 4 rectangle plus two half circles of radius 2, which together make one
    // circle of area π·2² = 4π.
    const double expected = 40 + kPi * 4;
    double area = 0;
    ASSERT_EQ(pl.getArea(area), Acad::eOk);
    EXPECT_NEAR(area, expected, 1e-9);
    EXPECT_FALSE(pl.isOnlyLines());
    // The polyline has 4 vertices (indices 0 to 4 may be used), so index 9 is refused.
    EXPECT_EQ(pl.addVertexAt(9, AcGePoint2d()), Acad::eInvalidIndex);

    AcDbVoidPtrArray parts;
    // Exploding gives one new entity per segment, two lines and two arcs. The caller owns them,
    // which is why each one is deleted inside the loop.
    ASSERT_EQ(pl.explode(parts), Acad::eOk);
    ASSERT_EQ(parts.length(), 4);
    int arcs = 0;
    for (void* p : parts) {
        auto* e = static_cast<AcDbEntity*>(p);
        if (auto* a = AcDbArc::cast(e)) {
            ++arcs;
            EXPECT_NEAR(a->radius(), 2, 1e-12);
            AcGePoint3d s, t;
            a->getStartPoint(s);
            a->getEndPoint(t);
            // The ends of a half circle of radius 2 lie a diameter apart.
            EXPECT_NEAR(s.distanceTo(t), 4, 1e-9);   // a half circle
        }
        delete e;
    }
    EXPECT_EQ(arcs, 2);

    // Each case transforms a fresh stadium, so no transform builds on another.
    struct Case { const char* name; AcGeMatrix3d m; double area; };
    AcGeMatrix3d mirror;
    // A reflection reverses the direction in which the vertices are walked. The area stays 40 + 4π
    // only if the arcs still bulge outward afterwards.
    mirror.setToMirroring(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis);
    const Case cases[] = {
        {"rotation", AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, AcGePoint3d(3, 3, 0)), expected},
        {"mirror keeps the arcs outside", mirror, expected},
        {"scale", AcGeMatrix3d::scaling(2), 4 * expected},
        {"tilted into another plane", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kXAxis), expected},
    };
    // For the scale case, every length doubles, so the area grows by 2² = 4. The rotations and the
    // tilt into another plane keep it as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = stadium();
        ASSERT_EQ(copy->transformBy(c.m), Acad::eOk);
        copy->getArea(area);
        EXPECT_NEAR(area, c.area, 1e-9);
        // The first vertex starts at the origin, so the same matrix applied to (0,0,0) must give
        // where vertex 0 ends up. For the rotation about (3,3,0), this means the origin moves.
        AcGePoint3d p0, want(0, 0, 0);
        copy->getPointAt(0, p0);
        want.transformBy(c.m);
        EXPECT_TRUE(p0.isEqualTo(want, AcGeTol())) << p0.x << "," << p0.y << "," << p0.z;
    }
}

TEST(Polyline, SplineFitKeepsEndsAndStraightenUndoes) {
    AcGePoint3dArray pts;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 10.0}, {20.0, 0.0}, {30.0, 10.0}}) pts.append(AcGePoint3d(x, y, 0));
    AcDb2dPolyline poly(AcDb::k2dSimplePoly, pts);
    // The fit uses 8 as its second argument. The frame of four points must survive it, since
    // straighten is expected to bring it back.
    ASSERT_EQ(poly.splineFit(AcDb::k2dCubicSplinePoly, 8), Acad::eOk);
    EXPECT_EQ(poly.polyType(), AcDb::k2dCubicSplinePoly);
    auto drawn = poly.host_drawn_points();
    ASSERT_GT(drawn.size(), 4u);
    EXPECT_TRUE(drawn.front().isEqualTo(pts[0]));   // a clamped open curve ends on its frame
    EXPECT_TRUE(drawn.back().isEqualTo(pts[3]));
    ASSERT_EQ(poly.straighten(), Acad::eOk);
    // After straightening, only the four frame vertices are drawn again.
    EXPECT_EQ(poly.host_drawn_points().size(), 4u);
    AcDb2dPolyline tooFew(AcDb::k2dSimplePoly, AcGePoint3dArray());
    // An empty frame gives nothing to fit.
    EXPECT_EQ(tooFew.splineFit(AcDb::k2dQuadSplinePoly, 4), Acad::eDegenerateGeometry);
}

TEST(Polyline, ConvertToTakesOverTheHandle) {
    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(0, 0));
    pl->addVertexAt(1, AcGePoint2d(5, 0), 0.5);
    pl->addVertexAt(2, AcGePoint2d(5, 5));
    pl->setClosed(true);
    // The elevation and the closed flag are checked on the converted polyline, which shows they
    // carry over.
    pl->setElevation(7);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, pl), Acad::eOk);
    ms->close();
    AcDb2dPolyline* converted = nullptr;
    // With transferId true, the new polyline takes over the handle and object id that pl had in
    // model space.
    ASSERT_EQ(pl->convertTo(converted, /*transferId=*/true), Acad::eOk);
    delete pl;   // no longer in the database: the caller's to delete
    EXPECT_EQ(converted->objectId(), id);
    converted->close();
    AcDb2dPolyline* opened = nullptr;
    ASSERT_EQ(acdbOpenObject(opened, id, AcDb::kForRead), Acad::eOk);
    // There are three drawn points, one for each of the three vertices added above.
    EXPECT_EQ(opened->host_drawn_points().size(), 3u);
    EXPECT_EQ(opened->elevation(), 7);
    EXPECT_TRUE(opened->isClosed());
    AcDbObjectIterator* it = opened->vertexIterator();
    it->start();
    ASSERT_FALSE(it->done());
    EXPECT_FALSE(it->objectId().isNull());   // vertices joined the database
    delete it;
    opened->close();
}

TEST(BlockReference, TransformAttributesAndByBlockColour) {
    AcDbDatabase db;
    // The working database is reset at the end of the test, before this local db is destroyed.
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord();
    block->setName(L"_SUNWD");
    AcDbObjectId blockId;
    ASSERT_EQ(bt->add(blockId, block), Acad::eOk);
    bt->close();
    // The block transform measures block geometry from this origin, so (1,0,0) maps to the
    // insertion point.
    block->setOrigin(AcGePoint3d(1, 0, 0));
    auto* edge = new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(2, 0, 0));
    edge->setColorIndex(0);   // ByBlock
    block->appendAcDbEntity(edge);
    edge->close();
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(1.5, 0.5, 0), L"0-0", L"FLOOR-WIN", L"层号-窗号");
    block->appendAcDbEntity(def);
    EXPECT_TRUE(block->hasAttributeDefinitions());

    AcDbBlockReference ref(AcGePoint3d(100, 50, 0), blockId);
    ref.setScaleFactors(AcGeScale3d(1200, 200, 1500));
    ref.setRotation(kPi / 2);
    ref.setColorIndex(3);
    AcGePoint3d far(2, 0, 0);   // one unit from the block origin along x
    // Working the point through: (2,0,0) minus the origin is (1,0,0). Scaled by x 1200 it becomes
    // (1200,0,0). Turned a quarter it becomes (0,1200,0). Moved to (100,50,0), it lands at
    // (100,1250,0).
    far.transformBy(ref.blockTransform());
    EXPECT_TRUE(far.isEqualTo(AcGePoint3d(100, 1250, 0), AcGeTol())) << far.x << "," << far.y;

    // The attribute lands where the definition does in the scaled, turned block.
    auto* attr = new AcDbAttribute();
    ASSERT_EQ(attr->setAttributeFromBlock(def, ref.blockTransform()), Acad::eOk);
    attr->setTextString(L"3-12");
    EXPECT_STREQ(attr->tagConst(), L"FLOOR-WIN");
    // Working the definition's point through: (1.5,0.5) minus the origin is (0.5,0.5). Scaled it
    // becomes (600,100). Turned it becomes (-100,600). Moved by (100,50), it lands at (0,650).
    EXPECT_TRUE(attr->position().isEqualTo(AcGePoint3d(0, 650, 0), AcGeTol())) << attr->position().x << "," << attr->position().y;
    // The attribute takes the reference's quarter turn as its rotation.
    EXPECT_NEAR(attr->rotation(), kPi / 2, 1e-12);
    ref.appendAttribute(attr);
    def->close();
    block->close();

    platform::host::GiRecorder rec(&db);
    rec.draw_entity(&ref);
    ASSERT_EQ(rec.primitives().size(), 2u);   // the line and the attribute, not the definition
    EXPECT_EQ(rec.primitives()[0].color, 3);   // ByBlock takes the reference's colour
    EXPECT_EQ(rec.primitives()[1].text, L"3-12");

    AcDbVoidPtrArray parts;
    // Only the line is among the parts; neither the definition nor the appended attribute comes
    // out. The line is returned already transformed, with its end at the same (100,1250,0) as
    // above.
    ASSERT_EQ(ref.explode(parts), Acad::eOk);
    ASSERT_EQ(parts.length(), 1);
    auto* line = AcDbLine::cast(static_cast<AcDbEntity*>(parts[0]));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->endPoint().isEqualTo(AcGePoint3d(100, 1250, 0), AcGeTol()));
    delete line;
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

TEST(Transforms, RefusedOnesLeaveTheEntityUnchanged) {
    AcGeMatrix3d stretch;
    // Every other entry stays identity, so only x doubles.
    stretch.entry[0][0] = 2;   // x twice as long as y: circles would become ellipses
    AcDbCircle circle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 5);
    EXPECT_EQ(circle.transformBy(stretch), Acad::eNotApplicable);
    // A refused transform must leave the radius and centre as they were.
    EXPECT_EQ(circle.radius(), 5);
    EXPECT_TRUE(circle.center().isEqualTo(AcGePoint3d(1, 1, 0)));
    // Texts stretch: the height follows y, the width factor x.
    AcDbText text(AcGePoint3d(1, 0, 0), L"x", AcDbObjectId::kNull, 2.5);
    EXPECT_EQ(text.transformBy(stretch), Acad::eOk);
    EXPECT_NEAR(text.height(), 2.5, 1e-12);
    EXPECT_NEAR(text.widthFactor(), 2, 1e-12);
    // The insertion point (1,0,0) becomes (2,0,0), while the height of 2.5 follows the unchanged y
    // scale.
    EXPECT_TRUE(text.position().isEqualTo(AcGePoint3d(2, 0, 0)));
    AcDbLine line(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 1, 0));
    EXPECT_EQ(line.transformBy(stretch), Acad::eOk);   // lines stretch fine
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(4, 1, 0)));
}

}  // namespace

namespace {

TEST(Intersections, CurvesMeetWhereGeometrySays) {
    auto line = [](double x0, double y0, double x1, double y1) {
        return std::make_unique<AcDbLine>(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
    };
    struct Case {
        const char* name;
        std::unique_ptr<AcDbEntity> a, b;
        AcDb::Intersect type;
        std::vector<AcGePoint3d> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"crossing lines", line(0, 0, 2, 2), line(0, 2, 2, 0), AcDb::kOnBothOperands, {{1, 1, 0}}});
    // The first line runs along y=0 for x from 0 to 1, and the second along x=3 for y from -1 to
    // -0.5. They meet only when both are extended, at (3,0,0).
    cases.push_back({"lines short of each other", line(0, 0, 1, 0), line(3, -1, 3, -0.5), AcDb::kOnBothOperands, {}});
    cases.push_back({"the same lines extended", line(0, 0, 1, 0), line(3, -1, 3, -0.5), AcDb::kExtendBoth, {{3, 0, 0}}});
    cases.push_back({"line through a circle", line(-10, 0, 10, 0),
                     std::make_unique<AcDbCircle>(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5), AcDb::kOnBothOperands,
                     {{-5, 0, 0}, {5, 0, 0}}});
    // A tangent line touches the circle once, so only one point is expected.
    cases.push_back({"tangent line", line(-10, 5, 10, 5),
                     std::make_unique<AcDbCircle>(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5), AcDb::kOnBothOperands,
                     {{0, 5, 0}}});
    // The line y=3 meets the full circle at x=±4. Only (4,3) lies within the arc's angles of 0 to
    // π/2.
    cases.push_back({"upper half arc keeps one of two", line(-10, 3, 10, 3),
                     std::make_unique<AcDbArc>(AcGePoint3d(0, 0, 0), 5, 0, kPi / 2), AcDb::kOnBothOperands, {{4, 3, 0}}});
    // For circles of radius 5 whose centres are 8 apart, the crossings are at x=4 and
    // y=±√(25-16)=±3.
    cases.push_back({"two circles", std::make_unique<AcDbCircle>(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5),
                     std::make_unique<AcDbCircle>(AcGePoint3d(8, 0, 0), AcGeVector3d::kZAxis, 5), AcDb::kOnBothOperands,
                     {{4, 3, 0}, {4, -3, 0}}});
    // The second line lies at z=1, so the two lines cross only in plan, which is why no point is
    // expected.
    cases.push_back({"line passing above the plane", line(0, 0, 1, 0),
                     std::make_unique<AcDbLine>(AcGePoint3d(0.5, -1, 1), AcGePoint3d(0.5, 1, 1)), AcDb::kOnBothOperands, {}});
    auto stadium_pl = stadium();
    // The right arc is centred at (10,2) with radius 2. On x=11 this gives (y-2)² = 4-1, so y =
    // 2±√3.
    cases.push_back({"polyline with bulges", std::move(stadium_pl), line(11, -5, 11, 10), AcDb::kOnBothOperands,
                     {{11, 2 - std::sqrt(3.0), 0}, {11, 2 + std::sqrt(3.0), 0}}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcGePoint3dArray pts;
        ASSERT_EQ(c.a->intersectWith(c.b.get(), c.type, pts), Acad::eOk);
        // The count is checked first, so finding every expected point also rules out extra ones.
        ASSERT_EQ(pts.length(), static_cast<std::int32_t>(c.expected.size()));
        for (const AcGePoint3d& e : c.expected) {
            bool found = false;
            for (const AcGePoint3d& p : pts) found = found || p.isEqualTo(e, [] { AcGeTol t; t.setEqualPoint(1e-7); return t; }());
            EXPECT_TRUE(found) << e.x << "," << e.y;
        }
    }
    AcDbFace face(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0));
    AcGePoint3dArray pts;
    // A face does not intersect with a line; it answers eNotApplicable and gives no points.
    EXPECT_EQ(face.intersectWith(line(0, 0, 1, 1).get(), AcDb::kOnBothOperands, pts), Acad::eNotApplicable);
}

TEST(Intersections, ProjectionOntoPlanes) {
    // This plane through (0,0,10) with normal (0,1,1) is the set of points where y+z=10.
    AcGePlane tilted(AcGePoint3d(0, 0, 10), AcGeVector3d(0, 1, 1));
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 4, 0));
    AcDbCurve* projected = nullptr;
    // Each end of the line moves along z until y+z=10: (0,0,0) goes to z=10, and (0,4,0) goes to
    // z=6.
    ASSERT_EQ(line.getProjectedCurve(tilted, AcGeVector3d::kZAxis, projected), Acad::eOk);
    std::unique_ptr<AcDbCurve> owned(projected);
    auto* pl = AcDbLine::cast(projected);
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pl->startPoint().isEqualTo(AcGePoint3d(0, 0, 10)));
    EXPECT_TRUE(pl->endPoint().isEqualTo(AcGePoint3d(0, 4, 6)));   // y + z = 10 on the plane
    // The direction (1,0,0) lies in the XY plane, so projecting along it cannot reach the plane.
    EXPECT_EQ(line.getProjectedCurve(AcGePlane::kXYPlane, AcGeVector3d::kXAxis, projected), Acad::eInvalidInput);
    AcGePoint3d foot = AcGePoint3d(3, 3, 3).orthoProject(AcGePlane(AcGePoint3d(0, 0, 1), AcGeVector3d::kZAxis));
    EXPECT_TRUE(foot.isEqualTo(AcGePoint3d(3, 3, 1)));
}

}  // namespace

namespace {

// A text's extents hold its glyphs: the advance of its characters (half the height for Latin
// letters, digits and signs, the whole height for Chinese and full-width forms, times the width
// factor) along the baseline, from a fifth of the height below it to the height above it, placed
// by the alignment and turned by the rotation. Each box is worked out here by hand.
TEST(TextExtents, HoldTheGlyphsWhateverTheAlignmentAndRotation) {
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        const char* name;
        const wchar_t* text;
        double height, width, rotation;
        AcDb::TextHorzMode h;
        AcDb::TextVertMode v;
        double x0, y0, x1, y1;   // expected extents in plan
    };
    // "AB日" is 2 heights long, "2～3" 2 too, "12" 1; the point is (100,50) throughout.
    const Case cases[] = {
        {"left on the baseline", L"AB日", 10, 1, 0, AcDb::kTextLeft, AcDb::kTextBase, 100, 48, 120, 60},
        {"width factor", L"AB日", 10, 0.8, 0, AcDb::kTextLeft, AcDb::kTextBase, 100, 48, 116, 60},
        {"centred", L"2～3", 10, 1, 0, AcDb::kTextCenter, AcDb::kTextBase, 90, 48, 110, 60},
        {"right, top", L"2～3", 10, 1, 0, AcDb::kTextRight, AcDb::kTextTop, 80, 38, 100, 50},
        {"middle", L"12", 20, 1, 0, AcDb::kTextMid, AcDb::kTextBase, 90, 36, 110, 60},
        {"bottom", L"12", 20, 1, 0, AcDb::kTextLeft, AcDb::kTextBottom, 100, 50, 120, 74},
        {"turned a quarter", L"AB日", 10, 1, kPi / 2, AcDb::kTextLeft, AcDb::kTextBase, 90, 50, 102, 70},
        {"turned half", L"AB日", 10, 1, kPi, AcDb::kTextLeft, AcDb::kTextBase, 80, 40, 100, 52},
        // Fit between (100,50) and (140,50): the height stays, the text stretches to 40.
        {"fit", L"AB日", 10, 1, 0, AcDb::kTextFit, AcDb::kTextBase, 100, 48, 140, 60},
        // Aligned between the same points: the height grows to 20 so that it is 40 long.
        {"aligned", L"AB日", 10, 1, 0, AcDb::kTextAlign, AcDb::kTextBase, 100, 46, 140, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked example: "AB日" at height 10 advances 5+5+10=20. The box therefore runs from x 100
        // to 120 and from y 50-2=48 to 60. With a width factor of 0.8 the length shrinks to 16,
        // and with a quarter turn the box becomes x 90 to 102, y 50 to 70.
        AcDbText t(AcGePoint3d(100, 50, 0), c.text, AcDbObjectId::kNull, c.height, c.rotation);
        ASSERT_EQ(t.setWidthFactor(c.width), Acad::eOk);
        t.setHorizontalMode(c.h);
        t.setVerticalMode(c.v);
        // Only fit and aligned texts use a second point, which is 40 to the right of the first.
        // For every other mode it is set equal to the insertion point.
        t.setAlignmentPoint(c.h == AcDb::kTextFit || c.h == AcDb::kTextAlign ? AcGePoint3d(140, 50, 0)
                                                                               : AcGePoint3d(100, 50, 0));
        AcDbExtents e;
        // For the middle case, "12" at height 20 is 20 long and centred on x=100. Its baseline
        // sits half the height below the point, at y=40, so the box runs from 40-4=36 to 60.
        ASSERT_EQ(t.getGeomExtents(e), Acad::eOk);
        EXPECT_NEAR(e.minPoint().x, c.x0, 1e-9);
        EXPECT_NEAR(e.minPoint().y, c.y0, 1e-9);
        EXPECT_NEAR(e.maxPoint().x, c.x1, 1e-9);
        EXPECT_NEAR(e.maxPoint().y, c.y1, 1e-9);
    }
}

}  // namespace

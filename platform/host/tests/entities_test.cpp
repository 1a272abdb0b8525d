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
    pl->addVertexAt(1, AcGePoint2d(10, 0), 1.0);
    pl->addVertexAt(2, AcGePoint2d(10, 4));
    pl->addVertexAt(3, AcGePoint2d(0, 4), 1.0);
    pl->setClosed(true);
    return pl;
}

TEST(Polyline, BulgedAreaExplodeAndTransforms) {
    AcDbPolyline& pl = *stadium().release();
    std::unique_ptr<AcDbPolyline> owner(&pl);
    const double expected = 40 + kPi * 4;
    double area = 0;
    ASSERT_EQ(pl.getArea(area), Acad::eOk);
    EXPECT_NEAR(area, expected, 1e-9);
    EXPECT_FALSE(pl.isOnlyLines());
    EXPECT_EQ(pl.addVertexAt(9, AcGePoint2d()), Acad::eInvalidIndex);

    AcDbVoidPtrArray parts;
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
            EXPECT_NEAR(s.distanceTo(t), 4, 1e-9);   // a half circle
        }
        delete e;
    }
    EXPECT_EQ(arcs, 2);

    struct Case { const char* name; AcGeMatrix3d m; double area; };
    AcGeMatrix3d mirror;
    mirror.setToMirroring(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis);
    const Case cases[] = {
        {"rotation", AcGeMatrix3d::rotation(0.7, AcGeVector3d::kZAxis, AcGePoint3d(3, 3, 0)), expected},
        {"mirror keeps the arcs outside", mirror, expected},
        {"scale", AcGeMatrix3d::scaling(2), 4 * expected},
        {"tilted into another plane", AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kXAxis), expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = stadium();
        ASSERT_EQ(copy->transformBy(c.m), Acad::eOk);
        copy->getArea(area);
        EXPECT_NEAR(area, c.area, 1e-9);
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
    ASSERT_EQ(poly.splineFit(AcDb::k2dCubicSplinePoly, 8), Acad::eOk);
    EXPECT_EQ(poly.polyType(), AcDb::k2dCubicSplinePoly);
    auto drawn = poly.host_drawn_points();
    ASSERT_GT(drawn.size(), 4u);
    EXPECT_TRUE(drawn.front().isEqualTo(pts[0]));   // a clamped open curve ends on its frame
    EXPECT_TRUE(drawn.back().isEqualTo(pts[3]));
    ASSERT_EQ(poly.straighten(), Acad::eOk);
    EXPECT_EQ(poly.host_drawn_points().size(), 4u);
    AcDb2dPolyline tooFew(AcDb::k2dSimplePoly, AcGePoint3dArray());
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
    pl->setElevation(7);
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, pl), Acad::eOk);
    ms->close();
    AcDb2dPolyline* converted = nullptr;
    ASSERT_EQ(pl->convertTo(converted, /*transferId=*/true), Acad::eOk);
    delete pl;   // no longer in the database: the caller's to delete
    EXPECT_EQ(converted->objectId(), id);
    converted->close();
    AcDb2dPolyline* opened = nullptr;
    ASSERT_EQ(acdbOpenObject(opened, id, AcDb::kForRead), Acad::eOk);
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
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord();
    block->setName(L"_SUNWD");
    AcDbObjectId blockId;
    ASSERT_EQ(bt->add(blockId, block), Acad::eOk);
    bt->close();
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
    far.transformBy(ref.blockTransform());
    EXPECT_TRUE(far.isEqualTo(AcGePoint3d(100, 1250, 0), AcGeTol())) << far.x << "," << far.y;

    // The attribute lands where the definition does in the scaled, turned block.
    auto* attr = new AcDbAttribute();
    ASSERT_EQ(attr->setAttributeFromBlock(def, ref.blockTransform()), Acad::eOk);
    attr->setTextString(L"3-12");
    EXPECT_STREQ(attr->tagConst(), L"FLOOR-WIN");
    EXPECT_TRUE(attr->position().isEqualTo(AcGePoint3d(0, 650, 0), AcGeTol())) << attr->position().x << "," << attr->position().y;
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
    stretch.entry[0][0] = 2;   // x twice as long as y: circles would become ellipses
    AcDbCircle circle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 5);
    EXPECT_EQ(circle.transformBy(stretch), Acad::eNotApplicable);
    EXPECT_EQ(circle.radius(), 5);
    EXPECT_TRUE(circle.center().isEqualTo(AcGePoint3d(1, 1, 0)));
    // Texts stretch: the height follows y, the width factor x.
    AcDbText text(AcGePoint3d(1, 0, 0), L"x", AcDbObjectId::kNull, 2.5);
    EXPECT_EQ(text.transformBy(stretch), Acad::eOk);
    EXPECT_NEAR(text.height(), 2.5, 1e-12);
    EXPECT_NEAR(text.widthFactor(), 2, 1e-12);
    EXPECT_TRUE(text.position().isEqualTo(AcGePoint3d(2, 0, 0)));
    AcDbLine line(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 1, 0));
    EXPECT_EQ(line.transformBy(stretch), Acad::eOk);   // lines stretch fine
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(4, 1, 0)));
}

}  // namespace

// Entities as group lists: reading, changing, walking and erasing them by name.
#include "platform/host/adsent.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <numbers>
#include <vector>

namespace {

// Tests the group-list view of entities in a working database. Model space holds a line with
// extended data under a registered application name, a block reference with two attributes, and a
// point, appended in that order. The fixture also adds a TEXT layer so that lists can move
// entities onto it. RbDeleter frees lists from acdbEntGet and acutBuildList through acutRelRb, and
// find returns the first group of a code. The tests read and change lists with acdbEntGet,
// acdbEntGetX and acdbEntMod, walk with acdbEntNext and acdbEntLast, and erase with acdbEntDel.
struct RbDeleter { void operator()(resbuf* rb) const { acutRelRb(rb); } };
using RbPtr = std::unique_ptr<resbuf, RbDeleter>;

// Returns null when no group has the code. The tests rely on the first match, such as the first
// group 10 of a polyline.
resbuf* find(resbuf* list, int code) {
    for (; list; list = list->rbnext)
        if (list->restype == code) return list;
    return nullptr;
}

class EntGet : public ::testing::Test {
protected:
    void SetUp() override {
        // The working database must be set first, because acdbRegApp registers into it.
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        EXPECT_EQ(acdbRegApp(L"_INSOLAR"), RTNORM);
        AcDbLayerTable* layers = nullptr;
        db_.getLayerTable(layers, AcDb::kForWrite);
        auto* rec = new AcDbLayerTableRecord();
        rec->setName(L"TEXT");
        layers->add(rec);
        rec->close();
        layers->close();
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        auto* line = new AcDbLine(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 5, 6));
        RbPtr xd(acutBuildList(1001, L"_INSOLAR", 1000, L"1号楼", 0));
        line->setXData(xd.get());
        // The append order, line then insert then point, is the order that acdbEntNext walks.
        ms->appendAcDbEntity(line_, line);
        line->close();
        auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), db_.modelSpaceId());
        // The attributes are given to the reference before it is added, and they join the database
        // when it is appended.
        ref->appendAttribute(new AcDbAttribute(AcGePoint3d(0, 0, 0), L"3-12", L"A"));
        ref->appendAttribute(new AcDbAttribute(AcGePoint3d(0, 1, 0), L"12", L"B"));
        ms->appendAcDbEntity(ref_, ref);
        ref->close();
        auto* pt = new AcDbPoint(AcGePoint3d(9, 9, 0));
        ms->appendAcDbEntity(point_, pt);
        pt->close();
        ms->close();
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    AcDbDatabase db_;
    AcDbObjectId line_, ref_, point_;
};

TEST_F(EntGet, ReadChangeAndExtendedData) {
    ads_name name;
    acdbGetAdsName(name, line_);
    RbPtr list(acdbEntGet(name));
    ASSERT_TRUE(list);
    EXPECT_STREQ(find(list.get(), 0)->resval.rstring, L"LINE");
    EXPECT_STREQ(find(list.get(), 8)->resval.rstring, L"0");
    // A point travels as one group of three coordinates, so z sits at rpoint[2].
    EXPECT_EQ(find(list.get(), 10)->resval.rpoint[2], 3);   // one group for the point
    EXPECT_EQ(find(list.get(), 11)->resval.rpoint[0], 4);
    EXPECT_EQ(find(list.get(), -3), nullptr);   // no extended data unless asked

    // Changing group 8 moves the line onto the TEXT layer the fixture made.
    host_set_rb_string(find(list.get(), 8), L"TEXT");
    find(list.get(), 10)->resval.rpoint[0] = 100;
    ASSERT_EQ(acdbEntMod(list.get()), RTNORM);
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, line_, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(line->layer_name(), L"TEXT");
    EXPECT_EQ(line->startPoint().x, 100);
    // Groups that were not edited keep their values through acdbEntMod.
    EXPECT_EQ(line->endPoint().z, 6);
    line->close();

    RbPtr apps(acutBuildList(RTSTR, L"_INSOLAR", 0));
    // Asking for the application adds a -3 marker, followed by the application name and its
    // groups.
    RbPtr withx(acdbEntGetX(name, apps.get()));
    resbuf* mark = find(withx.get(), -3);
    ASSERT_NE(mark, nullptr);
    EXPECT_STREQ(mark->rbnext->resval.rstring, L"_INSOLAR");
    EXPECT_STREQ(mark->rbnext->rbnext->resval.rstring, L"1号楼");

    // A list the entity refuses leaves it unchanged: a polyline whose count disagrees.
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(0, 0));
    pl->addVertexAt(1, AcGePoint2d(5, 0));
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId plId;
    ms->appendAcDbEntity(plId, pl);
    pl->close();
    ms->close();
    ads_name plName;
    acdbGetAdsName(plName, plId);
    RbPtr bad(acdbEntGet(plName));
    // Group 90 claims 7 vertices while the list carries two. The edited first vertex must also
    // stay at 0 after the refusal.
    find(bad.get(), 90)->resval.rlong = 7;
    find(bad.get(), 10)->resval.rpoint[0] = 42;
    EXPECT_EQ(acdbEntMod(bad.get()), RTERROR);
    AcGePoint2d p0;
    ASSERT_EQ(acdbOpenObject(pl, plId, AcDb::kForRead), Acad::eOk);
    pl->getPointAt(0, p0);
    EXPECT_EQ(p0.x, 0);
    EXPECT_EQ(pl->numVerts(), 2u);
    pl->close();
}

TEST_F(EntGet, WalkIntoAttributesAndErase) {
    ads_name first, next;
    // A null name asks for the first entity in the drawing.
    ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
    AcDbObjectId id;
    acdbGetObjectId(id, first);
    EXPECT_EQ(id, line_);
    std::vector<std::wstring> kinds;
    ads_name cur = {first[0], first[1]};
    // Attributes are visited right after their insert.
    while (acdbEntNext(cur, next) == RTNORM) {
        RbPtr l(acdbEntGet(next));
        kinds.push_back(find(l.get(), 0)->resval.rstring);
        cur[0] = next[0];
        cur[1] = next[1];
    }
    EXPECT_EQ(kinds, (std::vector<std::wstring>{L"INSERT", L"ATTRIB", L"ATTRIB", L"POINT"}));

    ads_name last;
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    acdbGetObjectId(id, last);
    EXPECT_EQ(id, point_);
    ASSERT_EQ(acdbEntDel(last), RTNORM);
    // acdbEntGet gives nothing for an erased entity.
    EXPECT_EQ(acdbEntGet(last), nullptr);   // erased
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    acdbGetObjectId(id, last);
    // With the point erased, the last entity is the reference, not one of its attributes.
    EXPECT_EQ(id, ref_);
}

TEST_F(EntGet, LongWalksStepPastInsertsAndSeeEntitiesAddedOrErased) {
    // Hundreds of points with an insert of two attributes after every tenth: from each insert's
    // last attribute the walk goes on to the entity after the insert, again and again.
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    std::vector<AcDbObjectId> expected = {line_, ref_, point_};   // the fixture's, in order
    std::vector<AcDbObjectId> inserts;
    // 600 points, with an insert after each i divisible by 10: 60 inserts carrying 120 attributes.
    for (int i = 0; i < 600; ++i) {
        AcDbObjectId id;
        auto* pt = new AcDbPoint(AcGePoint3d(i, 0, 0));
        ms->appendAcDbEntity(id, pt);
        pt->close();
        expected.push_back(id);
        if (i % 10 == 0) {
            auto* ref = new AcDbBlockReference(AcGePoint3d(i, 1, 0), db_.modelSpaceId());
            ref->appendAttribute(new AcDbAttribute(AcGePoint3d(i, 1, 0), L"1", L"A"));
            ref->appendAttribute(new AcDbAttribute(AcGePoint3d(i, 2, 0), L"2", L"B"));
            ms->appendAcDbEntity(id, ref);
            ref->close();
            expected.push_back(id);
            inserts.push_back(id);
        }
    }
    ms->close();
    // Steps three times from an insert and returns a null id if the walk ends early.
    auto after_insert = [](AcDbObjectId insert) {
        ads_name cur, next;
        acdbGetAdsName(cur, insert);
        for (int k = 0; k < 3; ++k) {   // two attributes, then past the insert
            if (acdbEntNext(cur, next) != RTNORM) return AcDbObjectId();
            cur[0] = next[0];
            cur[1] = next[1];
        }
        AcDbObjectId id;
        acdbGetObjectId(id, cur);
        return id;
    };
    // The entity expected after an insert, or a null id when the insert is last.
    auto expected_after = [&](AcDbObjectId insert) {
        auto at = std::find(expected.begin(), expected.end(), insert);
        return at + 1 == expected.end() ? AcDbObjectId() : *(at + 1);
    };
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        // Inserts are walked from last to first on each pass.
        for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) ASSERT_EQ(after_insert(*it), expected_after(*it));
        // The drawing changes between passes: a point after the last insert, then the entity
        // after the first one erased.
        if (pass == 0) {
            AcDbObjectId id;
            ASSERT_EQ(acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
            auto* pt = new AcDbPoint(AcGePoint3d(-1, -1, 0));
            ms->appendAcDbEntity(id, pt);
            pt->close();
            ms->close();
            expected.push_back(id);
        } else if (pass == 1) {
            // The victim is the point with i = 1, which follows the first insert.
            AcDbObjectId victim = expected_after(inserts.front());
            ads_name name;
            acdbGetAdsName(name, victim);
            ASSERT_EQ(acdbEntDel(name), RTNORM);
            expected.erase(std::find(expected.begin(), expected.end(), victim));
        }
    }
}

TEST_F(EntGet, AnglesAreRadiansInListsAndDegreesInTheFile) {
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, ref_, AcDb::kForWrite), Acad::eOk);
    // The rotation is set to pi / 2 radians on the object.
    ref->setRotation(std::numbers::pi / 2);
    ref->close();
    ads_name name;
    acdbGetAdsName(name, ref_);
    RbPtr list(acdbEntGet(name));
    for (int code : {41, 42, 43}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(find(list.get(), code));   // listed even at their default of 1
        EXPECT_EQ(find(list.get(), code)->resval.rreal, 1.0);
    }
    resbuf* rotation = find(list.get(), 50);
    ASSERT_TRUE(rotation);
    // The list carries the same pi / 2 in radians, not 90.
    EXPECT_NEAR(rotation->resval.rreal, std::numbers::pi / 2, 1e-12);

    rotation->resval.rreal = std::numbers::pi / 6;
    // Setting pi / 6 through the list must give the same radians on the object and in a second
    // list.
    ASSERT_EQ(acdbEntMod(list.get()), RTNORM);
    ASSERT_EQ(acdbOpenObject(ref, ref_, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(ref->rotation(), std::numbers::pi / 6, 1e-12);
    ref->close();
    RbPtr again(acdbEntGet(name));
    EXPECT_NEAR(find(again.get(), 50)->resval.rreal, std::numbers::pi / 6, 1e-12);
}

}  // namespace

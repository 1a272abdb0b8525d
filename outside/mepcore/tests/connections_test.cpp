// Ports and connections of the cable-tray runs: a port move is queued for the entity joined there
// and applied, once, to the joined entities of the current drawing when handed on.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets freshly registered classes and a new database as the working one. TearDown unsets
// it before db_ is destroyed.
class Connections : public ::testing::Test {
protected:
    void SetUp() override {
        mepcore::RegisterEntityClasses();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    // Builds a tray from a to b and adds it with AddToMSpace, into db when one is given. The
    // returned id is what join and at work with.
    static AcDbObjectId run(const AcGePoint3d& a, const AcGePoint3d& b, AcDbDatabase* db = nullptr) {
        auto* r = new TDbECabletry;
        r->SetPoint("Start", a);
        r->SetPoint("End", b);
        return r->AddToMSpace(1, db);
    }
    // Stores the other entity's id under "Link:" plus the port name, so "End" gives "Link:End".
    // The entity is opened for write, since one open for read refuses writes.
    static void join(AcDbObjectId from, const char* port, AcDbObjectId to) {
        TDbECabletry* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, from, AcDb::kForWrite), Acad::eOk);
        e->SetId((std::string("Link:") + port).c_str(), to);
        e->close();
    }
    static AcGePoint3d at(AcDbObjectId id, const char* key) {
        TDbECabletry* e = nullptr;
        AcGePoint3d p;
        // openErased lets the erased run of the skipping test still be read back.
        EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead, /*openErased=*/true), Acad::eOk);
        e->GetPoint(key, p);
        e->close();
        return p;
    }
    std::unique_ptr<AcDbDatabase> db_;
};

// a's End meets b, whose Start and End both lie at (10,0,0). Moving that joint to z 9 must move
// only b's Start.
TEST_F(Connections, AMoveReachesOnlyThePortOfTheJoinedEntityThatLayAtTheOldPoint) {
    AcDbObjectId a = run(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcDbObjectId b = run(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 0));  // both its ends at the joint
    join(a, "End", b);
    TDbECabletry* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, a, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(e->MoveInterface(AcGePoint3d(5, 0, 0), AcGePoint3d(5, 0, 9)), 0) << "no port lies there";
    EXPECT_EQ(e->MoveInterface(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 9)), 1);
    TInterfaceModifyMsgs msgs;
    // The pick hands on the single queued move while a is still open for write. b is read only
    // after a is closed.
    EXPECT_EQ(PickInterfaceModifyMsgs(msgs, nullptr), 1);
    EXPECT_EQ(PickInterfaceModifyMsgs(msgs, nullptr), 0) << "the queue is handed on once";
    e->close();
    EXPECT_EQ(at(b, "Start").z, 9) << "the first port at the old point moves";
    EXPECT_EQ(at(b, "End").z, 0);
    EXPECT_EQ(at(a, "End").z, 0) << "the mover writes its own port";
}

// The erased run at a's Start and the run in another database at its End both lie at the moved
// points. Yet the pick returns 0 and neither of them changes.
TEST_F(Connections, JoinedEntitiesThatAreErasedOrElsewhereAreSkipped) {
    AcDbDatabase other;
    AcDbObjectId a = run(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcDbObjectId erased = run(AcGePoint3d(0, 0, 0), AcGePoint3d(-10, 0, 0));
    AcDbObjectId elsewhere = run(AcGePoint3d(10, 0, 0), AcGePoint3d(20, 0, 0), &other);
    join(a, "Start", erased);
    join(a, "End", elsewhere);
    AcDbEntity* gone = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(gone, erased, AcDb::kForWrite), Acad::eOk);
    gone->erase();
    gone->close();
    TDbECabletry* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, a, AcDb::kForWrite), Acad::eOk);
    e->MoveInterface(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 5));
    e->MoveInterface(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 5));
    TInterfaceModifyMsgs msgs;
    EXPECT_EQ(PickInterfaceModifyMsgs(msgs, nullptr), 0);
    e->close();
    EXPECT_EQ(at(erased, "Start").z, 0);
    EXPECT_EQ(at(elsewhere, "Start").z, 0);
}

}  // namespace

// Unlike the tray, the fitting writes the moved port into its own Port1 (z 0 to 5). It also queues
// the move for r, whose Start then lies at z 5.
TEST_F(Connections, AFittingMovesItsOwnPortAndHandsTheMoveOn) {
    AcDbObjectId r = run(AcGePoint3d(0, 0, 0), AcGePoint3d(-1000, 0, 0));
    auto* f = new TDbEFitting;
    f->SetInt("Runtime", 2);
    f->SetPoint("Port1", AcGePoint3d(0, 0, 0));
    f->SetPoint("Port2", AcGePoint3d(400, 400, 0));
    f->SetId("Link:Port1", r);
    f->SetReal("L", 500);
    AcDbObjectId id = f->AddToMSpace();
    // The same pointer is reused to reopen the fitting for write through its new id.
    ASSERT_EQ(acdbOpenObject(f, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(f->MoveInterface(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 0, 5)), 0) << "no port lies there";
    EXPECT_EQ(f->MoveInterface(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 5)), 1);
    AcGePoint3d p;
    ASSERT_TRUE(f->GetPoint("Port1", p));
    EXPECT_EQ(p.z, 5) << "the fitting writes its own port";
    TInterfaceModifyMsgs msgs;
    EXPECT_EQ(PickInterfaceModifyMsgs(msgs, nullptr), 1);

    // The data map: a missing key or one of another type leaves the out value as it was.
    TDbXDataMap map = f->GetDataMap();
    // The sentinels -1 and (7,7,7) show whether GetAt wrote each out value.
    int kind = -1;
    double l = -1, missing = -1;
    AcGeVector3d v(7, 7, 7);
    EXPECT_EQ(map.GetAt("Runtime", kind), 1);
    EXPECT_EQ(map.GetAt("L", l), 1);
    // MajBr and L2 were never set, and Link:Port1 holds an id asked for as a double. All three
    // return 0.
    EXPECT_EQ(map.GetAt("MajBr", v), 0);
    EXPECT_EQ(map.GetAt("L2", missing), 0);
    EXPECT_EQ(map.GetAt("Link:Port1", missing), 0) << "an object id is no number";
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(l, 500);
    EXPECT_EQ(missing, -1);
    EXPECT_TRUE(v.isEqualTo(AcGeVector3d(7, 7, 7)));
    f->close();
    EXPECT_EQ(at(r, "Start").z, 5);
}

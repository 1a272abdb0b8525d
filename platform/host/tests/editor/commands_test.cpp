// Host commands through acedCommand (typed arguments, entities and sets), graphics reads, jig
// keywords, input-point filters, terminal re-prompts and document locks.
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/docman.h"
#include "platform/host/edjig.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

// Each test gets its own database, made the working database in SetUp, and a script reader whose
// output collects in out_. Nothing here clears out_, so the text from every script started in a
// test piles up there, and later searches look through all of it.
class Editor : public ::testing::Test {
protected:
    void start(const std::string& script, bool terminal = false) {
        scope_.reset();   // the old scope restores the reader before it, then the new one is made current
        // str() replaces the text but not the stream's state, so without clear() an eof or fail
        // flag left by the previous script would make the new script read as empty.
        in_.clear();
        in_.str(script);
        // With terminal true, invalid input is reported and asked for again, as
        // TerminalAsksAgainAfterInvalidInput checks; with false, an invalid answer stops the
        // script run.
        reader_ = std::make_unique<ui::ScriptReader>(in_, terminal, "c.scr", &out_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    void SetUp() override {
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        // Every test starts with an empty script; tests that read input call start again with
        // their own.
        start("");
    }
    void TearDown() override {
        // Ending the scope first puts the previous reader back before the database this fixture
        // made current is unset.
        scope_.reset();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    // Starts from a null name, which gives the first entity, and follows acdbEntNext until it
    // stops returning RTNORM, so ids come in drawing order. The tests index into it relying on
    // that order.
    std::vector<AcDbObjectId> entities() {
        std::vector<AcDbObjectId> ids;
        ads_name e;
        for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
            AcDbObjectId id;
            acdbGetObjectId(id, e);
            ids.push_back(id);
        }
        return ids;
    }
    // Appends e to model space of db_ and closes both e and the model-space record, so the caller
    // reopens the entity through the returned id; e is expected to be a new entity not yet in any
    // database.
    AcDbObjectId add(AcDbEntity* e) {
        AcDbBlockTableRecord* ms = nullptr;
        acdbOpenObject(ms, db_.modelSpaceId(), AcDb::kForWrite);
        AcDbObjectId id;
        ms->appendAcDbEntity(id, e);
        e->close();
        ms->close();
        return id;
    }
    AcDbDatabase db_;
    std::istringstream in_;
    std::ostringstream out_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

TEST_F(Editor, CommandCallsWithTypedArguments) {
    ads_point a = {0, 0, 0}, b = {10, 0, 0}, c = {10, 10, 0};
    // The empty string ends LINE after one segment; RTPOINT and RT3DPOINT are both taken as
    // points.
    ASSERT_EQ(acedCommand(RTSTR, L".LINE", RTPOINT, a, RT3DPOINT, b, RTSTR, L"", 0), RTNORM);
    ASSERT_EQ(acedCommand(RTSTR, L"_CIRCLE", RT3DPOINT, c, RTREAL, 2.5, 0), RTNORM);
    auto ids = entities();
    ASSERT_EQ(ids.size(), 2u);
    // COPY the circle by its entity name, then MOVE the copy.
    ads_name circle;
    // ids[1] is the circle because entities() lists in drawing order.
    acdbGetAdsName(circle, ids[1]);
    // The empty string ends the selection. Base a = (0,0,0) and second point b = (10,0,0) give a
    // displacement of (10,0,0), so the copy's centre is (10,10,0) + (10,0,0) = (20,10,0).
    ASSERT_EQ(acedCommand(RTSTR, L".COPY", RTENAME, circle, RTSTR, L"", RT3DPOINT, a, RT3DPOINT, b, 0), RTNORM);
    ids = entities();
    ASSERT_EQ(ids.size(), 3u);
    AcDbCircle* copy = nullptr;
    ASSERT_EQ(acdbOpenObject(copy, ids[2], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(copy->center(), AcGePoint3d(20, 10, 0));
    EXPECT_EQ(copy->radius(), 2.5);
    copy->close();
    // ERASE a set.
    ads_name ss;
    // X with no filter selects all three entities; a set passed with RTPICKS needs no closing
    // empty string here.
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
    ASSERT_EQ(acedCommand(RTSTR, L"ERASE", RTPICKS, ss, 0), RTNORM);
    acedSSFree(ss);
    EXPECT_TRUE(entities().empty());
    // Refused arguments and unknown commands fail the call.
    EXPECT_EQ(acedCommand(RTSTR, L"CIRCLE", RTSTR, L"not a point", 0), RTERROR);
    EXPECT_EQ(acedCommand(RTSTR, L"NOSUCHCOMMAND", 0), RTERROR);
    EXPECT_EQ(acedCommand(RTSTR, L"CIRCLE", RT3DPOINT, c, RTREAL, -1.0, 0), RTERROR) << "a negative radius";
}

// Two 10 x 10 squares, at x 0..10 and 5..15, overlap on 5 x 10, so their union has area 100 + 100
// - 50 = 150.
TEST_F(Editor, UnionOfRegions) {
    AcDbVoidPtrArray curves, regions;
    for (double x0 : {0.0, 5.0}) {
        auto* pl = new AcDbPolyline(4);
        AcGePoint2d sq[4] = {{x0, 0}, {x0 + 10, 0}, {x0 + 10, 10}, {x0, 10}};
        for (unsigned i = 0; i < 4; ++i) pl->addVertexAt(i, sq[i]);
        pl->setClosed(true);
        curves.append(pl);
    }
    ASSERT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
    // The curves were never added to a database, so they are deleted here once the regions have
    // been made from them.
    for (int i = 0; i < curves.length(); ++i) delete static_cast<AcDbEntity*>(curves[i]);
    ASSERT_EQ(regions.length(), 2);
    AcDbObjectId r1 = add(static_cast<AcDbEntity*>(regions[0]));
    AcDbObjectId r2 = add(static_cast<AcDbEntity*>(regions[1]));
    ads_name e1, e2;
    acdbGetAdsName(e1, r1);
    acdbGetAdsName(e2, r2);
    // UNION keeps the first region given, r1, and erases r2, which is why the area is read from
    // r1.
    ASSERT_EQ(acedCommand(RTSTR, L".UNION", RTENAME, e1, RTENAME, e2, RTSTR, L"", 0), RTNORM);
    EXPECT_TRUE(r2.isErased());
    AcDbRegion* region = nullptr;
    ASSERT_EQ(acdbOpenObject(region, r1, AcDb::kForRead), Acad::eOk);
    double area = 0;
    region->getArea(area);
    region->close();
    EXPECT_NEAR(area, 150, 1e-6);
}

// Many regions go into the first in one union; one of another plane is left with one message, and
// the call reports the failure.
TEST_F(Editor, UnionOfManyRegionsLeavesOneOfAnotherPlane) {
    std::vector<AcDbObjectId> ids;
    // Only the third square is raised to elevation 5, so it lies in another plane than the first.
    const double elevations[] = {0, 0, 5, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // 10 x 10 squares 5 apart: those at 0 cover 0 .. 35 by 0 .. 10.
        const double x0 = 5.0 * i;
        auto* pl = new AcDbPolyline(4);
        AcGePoint2d sq[4] = {{x0, 0}, {x0 + 10, 0}, {x0 + 10, 10}, {x0, 10}};
        for (unsigned k = 0; k < 4; ++k) pl->addVertexAt(k, sq[k]);
        pl->setClosed(true);
        pl->setElevation(elevations[i]);
        AcDbVoidPtrArray curves, regions;
        curves.append(pl);
        ASSERT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
        // pl is not in a database, so it is deleted once its region exists; only the region goes
        // into model space.
        delete pl;
        ids.push_back(add(static_cast<AcDbEntity*>(regions[0])));
    }
    ads_name ss;
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
    // The five coplanar regions do join, yet the call returns RTERROR because one region was left
    // out.
    EXPECT_EQ(acedCommand(RTSTR, L".UNION", RTPICKS, ss, RTSTR, L"", 0), RTERROR);
    acedSSFree(ss);
    const std::string out = out_.str();
    const std::string message = "A region not in the plane of the first was left as it is.";
    const size_t at = out.find(message);
    EXPECT_NE(at, std::string::npos) << out;
    // Searching again from just after the first hit checks that the message appears exactly once.
    EXPECT_EQ(out.find(message, at + 1), std::string::npos) << out;
    // Returns -1 when the open fails, so a region that cannot be opened fails the area checks
    // below instead of being read.
    auto area_of = [](AcDbObjectId id) {
        AcDbRegion* region = nullptr;
        double area = -1;
        if (acdbOpenObject(region, id, AcDb::kForRead) != Acad::eOk) return area;
        region->getArea(area);
        region->close();
        return area;
    };
    // Squares at x 0, 5, 15, 20 and 25 cover 0..15 and 15..35, which meet at x 15, so the union is
    // 35 x 10 = 350; the raised square keeps its own 100.
    EXPECT_NEAR(area_of(ids[0]), 350, 1e-9);
    EXPECT_NEAR(area_of(ids[2]), 100, 1e-9);
    // Each region merged into ids[0] is erased; index 2, the one left out, is not.
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i].isErased(), i != 2) << i;
}

TEST_F(Editor, GraphicsReadsAndJigKeywords) {
    // Each script line maps to a grread type. @MOVE 1,2 is a pointer move, type 5, at (1,2), and
    // 3,4 is a pick, type 3. x is a key, type 2, carrying its character, and the empty line comes
    // back as type 25. @ESC then ends reading with RTCAN.
    start("@MOVE 1,2\n3,4\nx\n\n@ESC\n");
    int type = 0;
    resbuf rb{};
    ASSERT_EQ(acedGrRead(1, &type, &rb), RTNORM);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(rb.resval.rpoint[1], 2);
    ASSERT_EQ(acedGrRead(1, &type, &rb), RTNORM);
    EXPECT_EQ(type, 3);
    ASSERT_EQ(acedGrRead(1, &type, &rb), RTNORM);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(rb.resval.rint, 'x');
    ASSERT_EQ(acedGrRead(1, &type, &rb), RTNORM);
    EXPECT_EQ(type, 25);
    EXPECT_EQ(acedGrRead(1, &type, &rb), RTCAN);

    // sampler fills p from the current script; drag calls it and turns the answer into a
    // DragStatus.
    struct PointJig : AcEdJig {
        AcGePoint3d p;
        DragStatus sampler() override { return acquirePoint(p); }
    };
    // Base is the second word of the keyword list set below, so typing it gives kKW2. An empty
    // line gives kNull only in the case that sets kNullResponseAccepted. Input that is neither a
    // point nor a keyword cancels the jig.
    struct Case {
        const char* name;
        const char* script;
        int controls;
        AcEdJig::DragStatus expected;
    } cases[] = {
        {"second keyword", "@MOVE 1,1\nbase\n", 0, AcEdJig::kKW2},
        {"Enter accepted", "\n", AcEdJig::kNullResponseAccepted, AcEdJig::kNull},
        {"escape", "@MOVE 1,1\n@ESC\n", 0, AcEdJig::kCancel},
        {"a pick", "@MOVE 1,1\n2,2\n", 0, AcEdJig::kNormal},
        {"invalid input stops a script", "zz\n", 0, AcEdJig::kCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads its own script with a fresh jig, so no keyword or control setting
        // carries over.
        start(c.script);
        PointJig jig;
        jig.setDispPrompt(L"Place [Rotate/Base]: ");
        jig.setKeywordList(L"Rotate Base");
        // The controls are cast from int, 0 meaning no flags.
        jig.setUserInputControls(AcEdJig::UserInputControls(c.controls));
        EXPECT_EQ(jig.drag(), c.expected);
    }
    // Headless there is no dimension input: a jig shows no dimensions and takes no typed value.
    PointJig jig;
    EXPECT_EQ(jig.dimData(1.0), nullptr);
    EXPECT_EQ(jig.setDimValue(nullptr, 5.0), Acad::eNotApplicable);
}

TEST_F(Editor, InputPointFiltersSeeEveryPoint) {
    struct Snap : AcEdInputPointFilter {
        int calls = 0;
        Acad::ErrorStatus processInputPoint(const AcEdInputPoint& in, AcEdInputPointFilterResult& out) override {
            ++calls;
            // Rounds x and y of the computed point and drops z, so 1.4,2.6 comes back as (1,3);
            // the tooltip text is echoed in brackets in the output.
            out.setNewPoint(AcGePoint3d(std::round(in.computedPoint().x), std::round(in.computedPoint().y), 0));
            out.setNewTooltipString(L"snapped");
            return Acad::eOk;
        }
    } snap;
    AcEdInputPointManager* manager = curDoc()->inputPointManager();
    // The manager is given the address of the local snap, so the filter is revoked again before
    // the test ends.
    ASSERT_EQ(manager->registerPointFilter(&snap), Acad::eOk);
    start("1.4,2.6\n");
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(snap.calls, 1);
    EXPECT_NE(out_.str().find("[snapped]"), std::string::npos);
    EXPECT_EQ(manager->revokePointFilter(), Acad::eOk);
    // With no filter registered, a second revoke reports eNotApplicable.
    EXPECT_EQ(manager->revokePointFilter(), Acad::eNotApplicable);
}

TEST_F(Editor, TerminalAsksAgainAfterInvalidInput) {
    // In terminal mode the invalid answer is reported and the prompt repeated, so the next line,
    // 4,5, answers it and the run is not stopped.
    start("nonsense\n4,5\n", /*terminal=*/true);
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"Point: ", p), RTNORM);
    EXPECT_EQ(p[0], 4);
    EXPECT_FALSE(reader_->stopped());
    EXPECT_NE(out_.str().find("Invalid point: nonsense"), std::string::npos) << out_.str();
}

TEST_F(Editor, RefusedBlockNamesAndFarMovesChangeNothing) {
    ads_point a = {0, 0, 0}, b = {10, 0, 0};
    ASSERT_EQ(acedCommand(RTSTR, L".LINE", RTPOINT, a, RTPOINT, b, RTSTR, L"", 0), RTNORM);
    ASSERT_EQ(acedCommand(RTSTR, L".CIRCLE", RTPOINT, b, RTREAL, 2.0, 0), RTNORM);
    const auto both = entities();
    ASSERT_EQ(both.size(), 2u);
    ads_name line, circle;
    acdbGetAdsName(line, both[0]);
    acdbGetAdsName(circle, both[1]);

    // A name the block table refuses: nothing is erased, no block is made.
    EXPECT_EQ(acedCommand(RTSTR, L".BLOCK", RTSTR, L"bad<name>", RTPOINT, a, RTENAME, line, RTSTR, L"", 0), RTERROR);
    EXPECT_EQ(entities(), both);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db_.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(bt->has(L"bad<name>"));
    bt->close();
    EXPECT_NE(out_.str().find("\"bad<name>\" is not a valid block name."), std::string::npos) << out_.str();

    // Moves that would carry a coordinate past the largest double are refused whole.
    ads_point far = {1e308, 0, 0}, minus_far = {-1e308, 0, 0};
    // Sets up the far circle: its centre x becomes 10 + 1e308, which in double arithmetic rounds
    // to 1e308, the value each case below must leave unchanged.
    ASSERT_EQ(acedCommand(RTSTR, L".MOVE", RTENAME, circle, RTSTR, L"", RTPOINT, a, RTPOINT, far, 0), RTNORM);
    // Each case would carry x past the largest double, about 1.8e308, since 1e308 + 1e308
    // overflows. In the last case the displacement from -1e308 to 1e308 is itself 2e308. The whole
    // command is refused, so nothing moves and COPY adds nothing.
    struct Case {
        const char* name;
        const wchar_t* command;
        double* from;
        double* to;
    } cases[] = {
        {"move the far circle as far again", L".MOVE", a, far},
        {"copy both as far", L".COPY", a, far},
        {"a displacement that is itself infinite", L".MOVE", minus_far, far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads_name set;
        // A null set as the second argument makes a new set holding the line; the circle is then
        // added to it.
        acedSSAdd(line, nullptr, set);
        acedSSAdd(circle, set, set);
        EXPECT_EQ(acedCommand(RTSTR, c.command, RTPICKS, set, RTPOINT, c.from, RTPOINT, c.to, 0), RTERROR);
        acedSSFree(set);
        EXPECT_EQ(entities(), both);
        AcDbCircle* moved = nullptr;
        ASSERT_EQ(acdbOpenObject(moved, both[1], AcDb::kForRead), Acad::eOk);
        // Still 1e308 + 10, so the refused command did not move the circle.
        EXPECT_EQ(moved->center().x, 1e308 + 10);
        moved->close();
    }
}

TEST_F(Editor, MovingOldStylePolylinesOpensTheirVertices) {
    AcGePoint3dArray pts;
    // Vertices (0,0), (10,5) and (10,5): x 0 gives y 0, every other x gives y 5.
    for (double x : {0.0, 10.0, 10.0}) pts.append(AcGePoint3d(x, x == 0 ? 0 : 5, 0));
    AcDbObjectId id = add(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts));
    ads_name poly;
    acdbGetAdsName(poly, id);
    ads_point from = {0, 0, 0}, to = {3, 4, 0};
    // Warnings go to stderr; capturing it checks that no vertex was changed without being open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(acedCommand(RTSTR, L".MOVE", RTENAME, poly, RTSTR, L"", RTPOINT, from, RTPOINT, to, 0), RTNORM);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.find("without being open"), std::string::npos) << warnings;
    AcDb2dPolyline* moved = nullptr;
    ASSERT_EQ(acdbOpenObject(moved, id, AcDb::kForRead), Acad::eOk);
    AcGePoint3d start, end;
    ASSERT_EQ(moved->getStartPoint(start), Acad::eOk);
    ASSERT_EQ(moved->getEndPoint(end), Acad::eOk);
    moved->close();
    // Moved by to - from = (3,4,0): start (0,0) becomes (3,4) and end (10,5) becomes (13,9).
    EXPECT_EQ(start, AcGePoint3d(3, 4, 0));
    EXPECT_EQ(end, AcGePoint3d(13, 9, 0));
}

TEST_F(Editor, DocumentLocksAreCounted) {
    AcApDocument* doc = curDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->database(), &db_);
    // With no lock held, unlocking has nothing to release.
    EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eNotApplicable);
    {
        AcAxDocLock outer;
        // The inner read lock adds to the count, but the mode reported stays kWrite, that of the
        // outer default lock.
        AcAxDocLock inner(AcAp::kRead);
        EXPECT_EQ(doc->host_lock_count(), 2);
        EXPECT_EQ(doc->lockMode(), AcAp::kWrite);
    }
    // Both locks are released as they leave the block, and the count is back to zero.
    EXPECT_EQ(doc->host_lock_count(), 0);
    EXPECT_EQ(doc->lockMode(), AcAp::kNone);
}

}  // namespace

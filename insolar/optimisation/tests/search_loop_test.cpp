// The envelope search's pass loop on a small scene, with a hand inside the pass instead of timing:
// the worker stops at a chosen progress step until the command thread has acted (ended the panel,
// paused it). What is written after each pass (slabs rewritten in place, an erased slab made
// again, one chart value a pass) and what a stopped pass leaves.
#include "insolar/optimisation/max_shape_command.h"
#include "insolar/optimisation/shape.h"
#include "insolar/optimisation/shaper.h"

#include "envelope_scene.h"
#include "nexcore/arch_entities.h"
#include "nexcore/drawing.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace envelope_test;
using insolar::optimisation::run_search;
using insolar::optimisation::set_pass_wait_hook;

/// The slabs of model space: id, layer, colour, elevation and thickness.
struct SlabRow {
    AcDbObjectId id;
    std::wstring layer;
    int colour;
    double elevation, thickness;
};

std::vector<SlabRow> slabs(AcDbDatabase& db) {
    std::vector<SlabRow> out;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return out;
    const std::vector<AcDbObjectId> ids = space->host_entities();
    space->close();
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* s = TDbSlab::cast(e)) out.push_back({id, s->layer_name(), s->colorIndex(), s->GetElevation(), s->GetThickness()});
        e->close();
    }
    return out;
}

/// A search whose worker, at progress step `gate_at` of pass `gate_pass`, waits until the command
/// thread has acted and opened the gate.
class GatedShaper : public TShaper {
public:
    void StepProgress() override {
        TShaper::StepProgress();
        if (pass_ != gate_pass || ++steps_ != gate_at) return;
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        cv_.wait(lock, [this] { return open_; });
    }
    bool Evolve() override {
        steps_ = 0;
        const bool done = TShaper::Evolve();
        ++pass_;
        return done;
    }
    bool reached() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    int gate_pass = -1;
    int gate_at = 0;

private:
    int pass_ = 0;   // worker side: the pass under way
    int steps_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool reached_ = false, open_ = false;
};

/// The scene of the model tests in `s`, and the session whose script answers after each pass.
struct LoopScene {
    explicit LoopScene(const std::string& script) : session(script) {
        s.m_param = solstice();
        s.m_floorHeight = kFloor;
        s.SetMaxNum(30);
        s.SetMutationRatio(100);
        for (double x : {5000.0, 15000.0, 30000.0}) {
            s.m_windows.AddTail(south_window(x, 30000, 1500));
            s.m_windows.AddTail(south_window(x, 30000, 7500));
        }
        TSunBuildingEx existing(true);
        existing.Buildings.Append(block(rectangle(-30000, -5000, -20000, 5000), 0, 24000));
        existing.CalcExtents();
        s.CalcExistingShade(existing);
        outlines.Append(block(rectangle(0, 0, 20000, 10000), 0, 30000));
        outlines.Append(block(rectangle(25000, -5000, 40000, 10000), 1000, 45000));
        s.m_siteArea = 60000.0 * 30000.0;
        ok = s.InitUnits(outlines, 5000);
    }
    ~LoopScene() { set_pass_wait_hook(nullptr); }
    Session session;
    Standard standard;
    GatedShaper s;
    TDPtrList<TSunBuilding> outlines;
    bool ok = false;
};

TEST(EnvelopeLoop, EachWrittenPassRewritesTheSameSlabsAndAddsOneChartValue) {
    // On after the initialisation and the first generation, then the end.
    LoopScene scene("\n\n@1\n");
    ASSERT_TRUE(scene.ok);
    TShaper& s = scene.s;
    std::vector<AcDbObjectId> ids_at_start_of_pass_2;
    set_pass_wait_hook([&](TShaper& shaper, int pass) {
        if (pass == 2 && ids_at_start_of_pass_2.empty())
            for (std::int32_t i = 0; i < shaper.m_slabIds.length(); ++i) ids_at_start_of_pass_2.push_back(shaper.m_slabIds[i]);
    });
    EXPECT_EQ(run_search(s), 3);
    EXPECT_FALSE(s.CanContinue()) << "@1 ends the search as its button does";
    const std::vector<SlabRow> rows = slabs(scene.session.db);
    ASSERT_EQ(rows.size(), 17u) << "rewritten, never added again";
    TShape& best = *static_cast<TShape*>(s[0]);
    for (std::int32_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        const SlabRow& r = rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.id, s.m_slabIds[i]);
        EXPECT_EQ(r.layer, LAY_SUN_BUILD);
        EXPECT_EQ(r.colour, 2);
        EXPECT_DOUBLE_EQ(r.elevation, s.m_unitGroups[i].m_baseElevation);
        EXPECT_DOUBLE_EQ(r.thickness, best.Gene(i).Height());
        ASSERT_EQ(ids_at_start_of_pass_2.size(), 17u);
        EXPECT_EQ(r.id, ids_at_start_of_pass_2[static_cast<std::size_t>(i)]);
    }
    // One chart value a written pass: the best volume as a percentage of the largest possible.
    ASSERT_EQ(s.m_dlg.m_values.GetLength(), 3);
    EXPECT_DOUBLE_EQ(s.m_maxVolume, 30000 * 2e8 + 45000 * 2.25e8);
    EXPECT_DOUBLE_EQ(s.m_dlg.m_values[2], best.m_volume * 100 / s.m_maxVolume);
    for (std::int32_t k = 1; k < 3; ++k) EXPECT_GE(s.m_dlg.m_values[k], 0);
}

TEST(EnvelopeLoop, AnErasedSlabIsMadeAgainAtTheNextWrite) {
    LoopScene scene("");
    ASSERT_TRUE(scene.ok);
    TShaper& s = scene.s;
    ASSERT_TRUE(s.Evolve());
    WriteBestShape(s);
    const std::vector<SlabRow> first = slabs(scene.session.db);
    ASSERT_EQ(first.size(), 17u);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, s.m_slabIds[4], AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    const AcDbObjectId gone = s.m_slabIds[4];
    ASSERT_TRUE(s.Evolve());
    WriteBestShape(s);
    const std::vector<SlabRow> second = slabs(scene.session.db);
    ASSERT_EQ(second.size(), 17u);
    EXPECT_NE(s.m_slabIds[4], gone);
    TShape& best = *static_cast<TShape*>(s[0]);
    for (std::int32_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        const SlabRow* row = nullptr;
        for (const SlabRow& r : second)
            if (r.id == s.m_slabIds[i]) row = &r;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->layer, LAY_SUN_BUILD);
        EXPECT_EQ(row->colour, 2);
        EXPECT_DOUBLE_EQ(row->thickness, best.Gene(i).Height());
        if (i != 4) {
            EXPECT_EQ(s.m_slabIds[i], first[static_cast<std::size_t>(i)].id) << "rewritten in place";
        }
    }
}

TEST(EnvelopeLoop, EndingThePanelDuringAPassWritesNothingOfIt) {
    struct Case {
        const char* name;
        int pass;      // the pass the panel ends in
        int step;      // at this progress step of it
        int written;   // passes written before
    } cases[] = {
        {"during the initialisation's shadows", 0, 20, 0},
        {"during the seeding", 0, 6 * 17 + 2, 0},
        {"during a generation", 2, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopScene scene("\n\n\n\n");
        ASSERT_TRUE(scene.ok);
        GatedShaper& s = scene.s;
        s.gate_pass = c.pass;
        s.gate_at = c.step;
        std::vector<std::vector<SlabRow>> written_before;
        set_pass_wait_hook([&](TShaper& shaper, int pass) {
            if (pass != c.pass || !s.reached() || !shaper.CanContinue()) return;
            written_before.push_back(slabs(scene.session.db));
            shaper.m_dlg.DestroyWindow();   // as "结束" does
            s.open();
        });
        EXPECT_EQ(run_search(s), c.written);
        ASSERT_EQ(written_before.size(), 1u);
        const std::vector<SlabRow> now = slabs(scene.session.db);
        EXPECT_EQ(now.size(), c.written ? 17u : 0u);
        ASSERT_EQ(now.size(), written_before[0].size());
        for (std::size_t k = 0; k < now.size(); ++k) {
            EXPECT_EQ(now[k].id, written_before[0][k].id);
            EXPECT_EQ(now[k].thickness, written_before[0][k].thickness) << "the previous pass's slabs stay";
        }
        EXPECT_EQ(s.m_dlg.m_values.GetLength(), c.written);
    }
}

TEST(EnvelopeLoop, PauseThenCloseReleasesTheWorkerAndEndsTheLoop) {
    LoopScene scene("\n\n");
    ASSERT_TRUE(scene.ok);
    GatedShaper& s = scene.s;
    s.gate_pass = 1;
    s.gate_at = 3;
    int stage = 0;
    set_pass_wait_hook([&](TShaper& shaper, int pass) {
        if (pass != 1) return;
        if (stage == 0 && s.reached()) {
            // Pause while the worker is held, then let it go: it must stop at its next check.
            Session::apply(shaper.m_dlg, "@" + std::to_string(CCalMaxShapeDlg::kPause));
            ASSERT_TRUE(shaper.m_dlg.IsPaused());
            s.open();
            stage = 1;
        } else if (stage == 1 && shaper.m_dlg.PausedWaits() > 0) {
            shaper.m_dlg.DestroyWindow();   // releases the paused worker and clears the flag
            stage = 2;
        }
    });
    EXPECT_EQ(run_search(s), 1) << "only the initialisation was written";
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(s.m_dlg.PausedWaits(), 1);
    EXPECT_EQ(slabs(scene.session.db).size(), 17u);
}

}  // namespace

// The envelope search's model and passes on small scenes whose answers are known or can be cast
// directly: the candidates' order, window requirements, the unit cut, the level ladders, the
// cached shadows against shadows cast afresh and against a whole-model analysis, reproducibility
// under one seed, and stopping a pass through the running flag.
#include "insolar/optimisation/evolve_worker.h"
#include "insolar/optimisation/shape.h"
#include "insolar/optimisation/shaper.h"

#include "envelope_scene.h"

#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "nexcore/entity_base.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace envelope_test;

// Flattens a time list into (start, end) pairs, walking from GetFirst through GetNext until null,
// so two lists can be compared pair by pair with a tolerance; an empty list gives an empty vector.
std::vector<std::pair<double, double>> periods(const TTimeList& l) {
    std::vector<std::pair<double, double>> out;
    for (const TTimeSeg* p = l.GetFirst(); p; p = l.GetNext(p)) out.emplace_back(p->Start, p->End);
    return out;
}

// The static_cast assumes that entry k of the population is a TShape; every test here reads
// candidates this way, with k below GetLength().
TShape& candidate(TShaper& s, std::int32_t k) { return *static_cast<TShape*>(s[k]); }

// ---- the candidates' order -----------------------------------------------------------------------

TEST(ShapeOrder, IsWorseAsATableWithItsBoundaries) {
    Session session;
    TShaper s;
    // The ratio range is 1..2 for every row of the table below, so the limited-ratio rows measure
    // distance from its middle, 1.5.
    s.m_minRatio = 1.0;
    s.m_maxRatio = 2.0;
    struct Side {
        int worsened, satisfied;
        double ratio, deviation;
    };
    // Each row gives both sides as {worsened, satisfied, ratio, deviation} and the expected
    // a.IsWorse(b); only the mode changes from row to row.
    struct Case {
        const char* name;
        int mode;
        Side a, b;
        bool worse;   // a.IsWorse(b)
    } cases[] = {
        // Plain order: worsened windows, satisfied windows, ratio beyond 0.01, then evenness.
        {"more worsened", 0, {2, 9, 3, 0}, {1, 0, 0, 9}, true},
        {"fewer worsened", 0, {0, 0, 0, 9}, {1, 9, 3, 0}, false},
        {"fewer satisfied", 0, {0, 3, 3, 0}, {0, 4, 0, 9}, true},
        {"more satisfied", 0, {0, 5, 0, 9}, {0, 4, 3, 0}, false},
        {"ratio lower by more than 0.01", 0, {0, 4, 0.5, 0}, {0, 4, 0.52, 9}, true},
        {"ratio higher by more than 0.01", 0, {0, 4, 0.52, 9}, {0, 4, 0.5, 0}, false},
        {"ratio within 0.01, less even", 0, {0, 4, 0.5, 2}, {0, 4, 0.505, 1}, true},
        {"ratio within 0.01, more even", 0, {0, 4, 0.505, 1}, {0, 4, 0.5, 2}, false},
        {"ratio within 0.01, equally even", 0, {0, 4, 0.5, 1}, {0, 4, 0.5, 1}, false},
        // Exactly 0.01 higher is no longer within: ordered by ratio (not worse, however uneven).
        {"ratio exactly 0.01 higher", 0, {0, 4, 0.01, 9}, {0, 4, 0.0, 0}, false},
        // Exactly 0.01 lower is not below -0.01: evenness decides.
        {"ratio exactly 0.01 lower, less even", 0, {0, 4, 0.0, 9}, {0, 4, 0.01, 0}, true},
        {"ratio exactly 0.01 lower, more even", 0, {0, 4, 0.0, 0}, {0, 4, 0.01, 9}, false},
        // Limited ratio: inside the range beats outside whatever the window counts.
        {"inside beats outside", 1, {5, 0, 1.5, 9}, {0, 9, 3.0, 0}, false},
        {"outside loses to inside", 1, {0, 9, 3.0, 0}, {5, 0, 1.5, 9}, true},
        {"range ends included", 1, {0, 0, 2.0, 0}, {0, 9, 2.5, 0}, false},
        {"both inside: plain order", 1, {1, 9, 1.5, 0}, {0, 0, 1.2, 0}, true},
        // Neither inside: nearer the middle (1.5) first, then the counts, then evenness.
        {"neither, farther from the middle", 1, {0, 9, 3.0, 0}, {9, 0, 0.5, 9}, true},
        {"neither, nearer the middle", 1, {9, 0, 0.5, 9}, {0, 9, 3.0, 0}, false},
        {"neither, as near, more worsened", 1, {2, 9, 0.5, 0}, {1, 0, 2.5, 9}, true},
        {"neither, as near, fewer worsened", 1, {0, 0, 0.5, 9}, {1, 9, 2.5, 0}, false},
        {"neither, as near, fewer satisfied", 1, {1, 3, 0.5, 0}, {1, 4, 2.5, 9}, true},
        {"neither, as near, more satisfied", 1, {1, 5, 0.5, 9}, {1, 4, 2.5, 0}, false},
        {"neither, as near, less even", 1, {1, 4, 0.5, 2}, {1, 4, 2.5, 1}, true},
        {"neither, as near, more even", 1, {1, 4, 0.5, 1}, {1, 4, 2.5, 2}, false},
        // Any other mode orders nothing.
        {"mode 2", 2, {9, 0, 0, 9}, {0, 9, 3, 0}, false},
        {"mode -1", -1, {9, 0, 0, 9}, {0, 9, 3, 0}, false},
    };
    // One shaper serves every row: the loop sets only m_ratioMode, and each row builds fresh
    // shapes, so no state carries over between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.m_ratioMode = c.mode;
        TShape a, b;
        a.m_worsened = c.a.worsened, a.m_satisfied = c.a.satisfied, a.m_ratio = c.a.ratio, a.m_deviation = c.a.deviation;
        b.m_worsened = c.b.worsened, b.m_satisfied = c.b.satisfied, b.m_ratio = c.b.ratio, b.m_deviation = c.b.deviation;
        EXPECT_EQ(a.IsWorse(b), c.worse);
        // Also covers the tie rows, where both calls must be false, so IsBetter can't be true for
        // equal shapes.
        EXPECT_EQ(b.IsBetter(a), c.worse) << "IsBetter is IsWorse seen from the other side";
    }
}

// ---- window requirements -------------------------------------------------------------------------

TTimeList list_of(std::initializer_list<std::pair<double, double>> ps) {
    // Appends the periods in the given order, so each case's lit list is exactly as written.
    TTimeList l;
    for (auto [a, b] : ps) l.AddTail(TTimeSeg{a, b});
    return l;
}

TEST(WindowRequirement, CoversAndGroupsAsWritten) {
    Session session;
    Standard standard;
    struct Case {
        const char* name;
        // Covers is period.Covers(range); the rows put the slack at the ends between 0.000005
        // (accepted) and 0.00002 (refused) minutes.
        TTimeSeg period, range;
        bool covers;
    } covers[] = {
        {"holds the range", {600, 720}, {630, 690}, true},
        {"equal ends", {600, 720}, {600, 720}, true},
        {"within the slack at both ends", {600.000005, 719.999995}, {600, 720}, true},
        {"start just past the slack", {600.00002, 720}, {600, 720}, false},
        {"end just short of the slack", {600, 719.99998}, {600, 720}, false},
        {"range beyond the end", {600, 720}, {700, 760}, false},
    };
    for (const Case& c : covers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.period.Covers(c.range), c.covers);
    }

    struct GroupCase {
        const char* name;
        double minutes;
        TTimeSeg range;
        TTimeList lit;
        bool satisfied;
    };
    // The range must sit inside one lit period, so 540-660 and 660-800 fail for 600-720 even
    // though together they span it; minutes add across periods, so 60 + 59.999995 counts as 120
    // while 60 + 59.99 does not.
    GroupCase groups[] = {
        {"one period holds the range", 0, {600, 720}, list_of({{540, 800}}), true},
        {"two adjacent periods do not", 0, {600, 720}, list_of({{540, 660}, {660, 800}}), false},
        {"minutes met within the slack", 120, {0, 0}, list_of({{540, 600}, {700, 759.999995}}), true},
        {"minutes short", 120, {0, 0}, list_of({{540, 600}, {700, 759.99}}), false},
        {"minutes met but not the range", 60, {800, 860}, list_of({{540, 700}}), false},
        {"0 minutes and 00:00～00:00 accept anything", 0, TTimeSeg::Parse(L"00:00～00:00"), TTimeList(), true},
    };
    for (GroupCase& c : groups) {
        SCOPED_TRACE(c.name);
        TWinGroup g;
        g.m_minutes = c.minutes;
        g.m_range = c.range;
        EXPECT_EQ(g.IsSatisfied(c.lit), c.satisfied);
    }

    // The first group that lists a window judges it; a window in none needs the default minutes.
    TShaper s;
    // Windows listed in no group need these 90 minutes of sun.
    s.m_defaultMinutes = 90;
    // Window 1 is listed in both groups, and the strict one is added first, so its 300 minutes
    // decide; the lenient group keeps its default-constructed requirement.
    auto* strict = new TWinGroup;
    strict->AddTail(1);
    strict->m_minutes = 300;
    auto* lenient = new TWinGroup;
    lenient->AddTail(1);
    lenient->AddTail(2);
    s.m_groups.AddTail(strict);
    s.m_groups.AddTail(lenient);
    // One hour of sun, 540 to 600: too little for the strict group, enough for window 2 under the
    // lenient one.
    TTimeList hour = list_of({{540, 600}});
    EXPECT_FALSE(s.IsWindowSatisfied(1, hour)) << "judged by the strict group that comes first";
    EXPECT_TRUE(s.IsWindowSatisfied(2, hour)) << "only in the lenient group";
    // 89.99998 minutes falls short of 90 beyond the slack; 89.999995 falls within it.
    TTimeList short_of = list_of({{540, 629.99998}}), enough = list_of({{540, 629.999995}});
    EXPECT_FALSE(s.IsWindowSatisfied(3, short_of)) << "no group: 90 minutes";
    EXPECT_TRUE(s.IsWindowSatisfied(3, enough));
}

// ---- units ---------------------------------------------------------------------------------------

TEST(EnvelopeUnits, CutCarriesHeightsAndElevationsAndKeepsTheArea) {
    Session session;
    Standard standard;
    TShaper s;
    s.m_floorHeight = kFloor;
    TDPtrList<TSunBuilding> outlines;
    // block takes (outline, base elevation, height): a 12 m x 7 m rectangle on the ground, 30 m
    // tall.
    outlines.Append(block(rectangle(0, 0, 12000, 7000), 0, 30000));
    // A disc of radius 8 m raised to 4.5 m, 60 m tall, so the ground block and the disc carry
    // different heights and elevations into their units.
    outlines.Append(block(disc(40000, 0, 8000), 4500, 60000));
    // A zero-width rectangle: no area, so no unit may come from it.
    outlines.Append(block(rectangle(100000, 0, 100000, 5000), 0, 9000));   // no area: no unit
    ASSERT_TRUE(s.InitUnits(outlines, 5000));
    // One gene group per cut piece: the group count, the unit model's building count and the slab
    // id count must all agree.
    const std::int32_t n = s.m_unitGroups.GetLength();
    ASSERT_EQ(n, s.m_unitModel.Buildings.Length());
    EXPECT_EQ(s.m_slabIds.length(), n);
    double areas[2] = {0, 0};
    for (std::int32_t k = 0; k < n; ++k) {
        // m_unitOutline maps each unit back to the index of its source outline; only 0 or 1 can
        // appear, since outline 2 yields nothing.
        const int from = s.m_unitOutline[static_cast<std::size_t>(k)];
        ASSERT_TRUE(from == 0 || from == 1);
        const TShapeGeneDescGroup& g = s.m_unitGroups[k];
        EXPECT_EQ(g.m_maxHeight, from == 0 ? 30000 : 60000);
        EXPECT_EQ(g.m_baseElevation, from == 0 ? 0 : 4500);
        EXPECT_GT(g.m_area, 0);
        areas[from] += g.m_area;
    }
    // Rectangle cells cover the rectangle exactly, so their areas sum to 84,000,000 within
    // rounding.
    EXPECT_NEAR(areas[0], 12000.0 * 7000.0, 1e-3);
    // The disc's arcs are cut as chords no farther than the kernel's deviation from the circle.
    EXPECT_NEAR(areas[1], kPi * 8000 * 8000, 2 * kPi * 8000 * VskGeLib::g_nCirDeviation);
    // The maximum height is the tallest outline's; the maximum volume adds height times area per
    // outline: 30000 x 84e6 + 60000 x pi x 64e6.
    EXPECT_DOUBLE_EQ(s.m_maxHeight, 60000);
    EXPECT_NEAR(s.m_maxVolume, 30000 * 12000.0 * 7000 + 60000 * kPi * 8000 * 8000, 1e-6 * s.m_maxVolume);
    // 3 x 2 cells of the rectangle; of the disc's 4 x 4 (laid from its extents' corner, 16 m on 20 m)
    // all but the one whose nearest corner lies 9.9 m from the centre.
    EXPECT_EQ(s.m_unitOutline.size(), static_cast<std::size_t>(6 + 15));
}

TEST(EnvelopeUnits, TooFewPiecesOrTooManyCellsRefuseTheSearch) {
    struct Case {
        const char* name;
        std::function<void(TDPtrList<TSunBuilding>&)> outlines;
        double grid;
        std::string message;
    } cases[] = {
        {"smaller than one cell", [](auto& o) { o.Append(block(rectangle(0, 0, 3000, 2000), 0, 9000)); }, 5000,
         "网格数太少!"},
        {"no outline at all", [](auto&) {}, 5000, "网格数太少!"},
        {"outlines without area", [](auto& o) { o.Append(block(rectangle(0, 0, 0, 9000), 0, 9000)); }, 5000,
         "网格数太少!"},
        {"a grid finer than the cut allows", [](auto& o) { o.Append(block(rectangle(0, 0, 20000, 10000), 0, 9000)); },
         1, "网格尺寸1过小"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        // Messages may reach the session's output or the command line, so both are captured; the
        // writer is reset after InitUnits so it does not outlive this case.
        nexcore::set_command_line_writer([](const wchar_t* t) { captured() += t; });
        captured().clear();
        TShaper s;
        TDPtrList<TSunBuilding> outlines;
        c.outlines(outlines);
        EXPECT_FALSE(s.InitUnits(outlines, c.grid));
        nexcore::set_command_line_writer(nullptr);
        // A refused cut leaves the unit model empty.
        EXPECT_EQ(s.m_unitModel.Buildings.Length(), 0);
        const std::string shown = session.out.str() + platform_narrow(captured());
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        // The fine-grid case must give only its own message, not the few-cells message of the
        // other three cases.
        if (c.message != "网格数太少!") {
            EXPECT_EQ(shown.find("网格数太少!"), std::string::npos);
        }
    }
}

// ---- levels --------------------------------------------------------------------------------------

std::vector<double> heights(TShapeGeneDescGroup& g) {
    // The group's level heights in list order, which the ladder keeps ascending.
    std::vector<double> out;
    for (TShapeGeneDesc* const* p = g.GetFirst(); p; p = g.GetNext(p)) out.push_back((*p)->m_height);
    return out;
}

TEST(EnvelopeLevels, TrimLowLevelsAndUpdateAsWritten) {
    Session session;
    Standard standard;
    TShaper s;
    s.m_floorHeight = kFloor;
    // Each level is (height, reference count, windows it shadows); every listed window gets one
    // 600-620 shadow.
    struct Case {
        const char* name;
        bool trim;   // else Update
        std::vector<std::tuple<double, int, std::vector<int>>> levels;
        double min_before;
        std::vector<double> after;
        double min_after;
    } cases[] = {
        {"trim: the highest lit level gives the minimum", true,
         {{0, 0, {}}, {3000, 0, {1}}, {6000, 0, {}}, {9000, 0, {0, 1}}}, 0, {6000, 9000}, 6000},
        {"trim: every level shadows", true, {{3000, 0, {0}}, {6000, 0, {1}}}, 0, {3000, 6000}, 0},
        {"update: minimum rises, unused levels go", false,
         {{0, 0, {}}, {3000, 1, {}}, {6000, 0, {2}}, {9000, 2, {2}}}, 0, {3000, 9000}, 3000},
        {"update: a lower lit level never lowers the minimum", false,
         {{3000, 1, {}}, {6000, 1, {1}}, {9000, 1, {1}}}, 4500, {3000, 6000, 9000}, 4500},
        {"update: every level unused", false, {{3000, 0, {1}}, {6000, 0, {}}}, 0, {}, 6000},
    };
    // Trim row 1: 6000 is the highest level shadowing nothing, so it becomes the minimum and the
    // levels below it go. Trim row 2: every level shadows, so nothing goes and the minimum stays
    // 0. Update row 1: the levels with no references (0 and 6000) go and the minimum rises to
    // 3000. Update row 2: the minimum stays 4500 although 3000 is lit. Update row 3: no references
    // leaves the group empty with minimum 6000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShapeGeneDescGroup g;
        g.m_minHeight = c.min_before;
        std::vector<TShapeGeneDesc*> made;
        for (const auto& [h, refs, windows] : c.levels) {
            // Levels and shadow entries are made with new and handed to the group.
            auto* d = new TShapeGeneDesc(h);
            d->m_refCount = refs;
            for (int w : windows) {
                auto* t = new TShadowTime(w);
                t->AddTail(TTimeSeg{600, 620});
                d->m_shadows.AddTail(t);
            }
            g.AddTail(d);
        }
        if (c.trim) g.TrimLowLevels();
        else g.Update();
        EXPECT_EQ(heights(g), c.after);
        EXPECT_EQ(g.m_minHeight, c.min_after);
    }
}

TEST(EnvelopeLevels, FindOrCreateClampsToTheUnitsRangeAndKeepsTheLadderInOrder) {
    Scene scene;
    ASSERT_TRUE(scene.ok);
    TShaper& s = scene.s;
    // The first pass is the initialisation: it builds the ladders and leaves generation 0.
    ASSERT_TRUE(s.Evolve());
    ASSERT_EQ(s.GetGeneration(), 0);
    for (std::int32_t i = 0; i < s.m_unitGroups.GetLength(); ++i) {
        SCOPED_TRACE(i);
        TShapeGeneDescGroup& g = s.m_unitGroups[i];
        // A request below the unit's range is raised to its minimum.
        TShapeGeneDesc* low = g.FindOrCreate(i, g.m_minHeight - 5000);
        EXPECT_DOUBLE_EQ(low->m_height, g.m_minHeight);
        EXPECT_TRUE(low->m_shadows.IsEmpty()) << "the minimum height shadows nothing";
        // Within half a floor below the maximum, or above it, a request snaps to the maximum; one
        // millimetre more than half a floor below, it does not.
        EXPECT_EQ(g.FindOrCreate(i, g.m_maxHeight - kFloor / 2 + 1)->m_height, g.m_maxHeight);
        EXPECT_EQ(g.FindOrCreate(i, g.m_maxHeight + 9000)->m_height, g.m_maxHeight);
        TShapeGeneDesc* below = g.FindOrCreate(i, g.m_maxHeight - kFloor / 2 - 1);
        EXPECT_NE(below->m_height, g.m_maxHeight);
        // A height within g_distZero of an existing level returns that level instead of adding a
        // near-duplicate.
        EXPECT_EQ(g.FindOrCreate(i, g.m_maxHeight - kFloor / 2 - 1 + 1e-9), below) << "within g_distZero: the same";
        const std::vector<double> h = heights(g);
        // The ladder stays ascending, each rung more than g_distZero above the one before.
        for (std::size_t k = 1; k < h.size(); ++k) EXPECT_GT(h[k] - h[k - 1], VskGeLib::g_distZero);
    }
}

TEST(EnvelopeLevels, SeedsClimbFromTheMinimumAndMutationsStayInRange) {
    Scene scene;
    ASSERT_TRUE(scene.ok);
    TShaper& s = scene.s;
    // A unit too low for one whole floor: its genes never move.
    ASSERT_TRUE(s.Evolve());
    const std::int32_t units = s.m_unitGroups.GetLength();
    bool found_floor = false;
    for (std::int32_t k = 0; k < s.GetLength(); ++k) {
        bool all_min = true;
        // Candidate k counts only if every gene sits at its unit's minimum.
        for (std::int32_t i = 0; i < units; ++i) all_min &= candidate(s, k).Gene(i).Height() == s.m_unitGroups[i].m_minHeight;
        found_floor |= all_min;
    }
    EXPECT_TRUE(found_floor) << "seed 0: every unit at its minimum height";
    // After trimming, the minimum height is the highest level that shadows no window.
    for (std::int32_t i = 0; i < units; ++i) {
        TShapeGeneDescGroup& g = s.m_unitGroups[i];
        ASSERT_FALSE(g.IsEmpty());
        // The first rung of each trimmed ladder is the minimum itself and casts no shadow.
        EXPECT_EQ(g.GetFirst()[0]->m_height, g.m_minHeight);
        EXPECT_TRUE(g.GetFirst()[0]->m_shadows.IsEmpty());
    }

    // A fixed seed keeps the parent picks, and so the test, repeatable.
    std::mt19937 pick(3);
    int moved = 0;
    for (int round = 0; round < 300; ++round) {
        TShape& parent = candidate(s, static_cast<std::int32_t>(pick() % static_cast<unsigned>(s.GetLength())));
        // Mutate returns a new shape that the test owns, released through unique_ptr.
        std::unique_ptr<TShape> child(static_cast<TShape*>(parent.Mutate()));
        ASSERT_EQ(child->GetLength(), units);
        for (std::int32_t i = 0; i < units; ++i) {
            const double h = child->Gene(i).Height();
            const TShapeGeneDescGroup& g = s.m_unitGroups[i];
            // The 1e-9 margin absorbs rounding at both ends of the unit's range.
            EXPECT_GE(h, g.m_minHeight - 1e-9);
            EXPECT_LE(h, g.m_maxHeight + 1e-9);
            // Counts genes that changed; over 300 rounds at least one must, or the range checks
            // would pass trivially.
            moved += h != parent.Gene(i).Height();
        }
    }
    EXPECT_GT(moved, 0);
}

TEST(EnvelopeLevels, AUnitWithoutAWholeFloorKeepsItsGene) {
    Session session;
    Standard standard;
    TShaper s;
    s.m_param = solstice();
    s.m_floorHeight = kFloor;
    s.m_windows.AddTail(south_window(5000, 30000, 1500));
    TSunBuildingEx none(true);
    none.CalcExtents();
    s.CalcExistingShade(none);
    TDPtrList<TSunBuilding> outlines;
    // At 1.2 m the block is lower than half a floor, so its unit has no whole floor to climb to.
    outlines.Append(block(rectangle(0, 0, 10000, 5000), 0, 1200));   // below half a floor
    ASSERT_TRUE(s.InitUnits(outlines, 5000));
    ASSERT_TRUE(s.Evolve());
    ASSERT_GT(s.GetLength(), 0);
    for (int round = 0; round < 200; ++round) {
        // The same parent each round; every child must share its level descriptors gene for gene.
        std::unique_ptr<TShape> child(static_cast<TShape*>(candidate(s, 0).Mutate()));
        for (std::int32_t i = 0; i < child->GetLength(); ++i)
            EXPECT_EQ(child->Gene(i).m_desc, candidate(s, 0).Gene(i).m_desc);
    }
}

TEST(EnvelopeLevels, TheBudgetSetsTheLadderStepAndNeverLeavesItEmpty) {
    struct Case {
        const char* name;
        int budget;
        double step;   // 0: one floor
        int seeds;
    } cases[] = {
        // 7 windows x 17 units = 119 shadow casts a level; 45 m is 15 floors.
        {"room for every floor", 1000000, 0, 16},
        {"room for 4 levels: every 4 floors", 4 * 119, 4 * kFloor, 5},
        {"too little for one level: still one", 1, 16 * kFloor, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scene(grid, budget): the budget limits shadow casts, which sets the ladder step.
        Scene scene(5000, c.budget);
        ASSERT_TRUE(scene.ok);
        TShaper& s = scene.s;
        // The ladder before trimming: watch it through the first unit group's levels afterwards,
        // all of which lie on the step or at the top.
        ASSERT_TRUE(s.Evolve());
        // With 3 m floors up to 45 m, one-floor steps give levels 0, 3, ..., 45 m, that is 16
        // seeds; four-floor steps give 0, 12, 24, 36 and the 45 m top, 5 seeds; a 48 m step leaves
        // only 0 and the top, 2 seeds.
        EXPECT_EQ(s.GetLength(), c.seeds);
        const double step = c.step > 0 ? c.step : kFloor;
        for (std::int32_t i = 0; i < s.m_unitGroups.GetLength(); ++i) {
            TShapeGeneDescGroup& g = s.m_unitGroups[i];
            for (TShapeGeneDesc* const* p = g.GetFirst(); p; p = g.GetNext(p)) {
                const double h = (*p)->m_height;
                // fmod can return a value just under the step when h is a multiple of it, so both
                // sides of the remainder are checked against 1e-6.
                const double r = std::fmod(h, step);
                EXPECT_TRUE(h == g.m_maxHeight || r < 1e-6 || step - r < 1e-6) << h;
            }
        }
    }
}

// ---- the cache is only a speed-up ----------------------------------------------------------------

TEST(EnvelopeCache, CachedShadowsEqualShadowsCastAfresh) {
    for (const double f : {1.0, 0.001}) {
        SCOPED_TRACE(f == 1 ? "millimetres" : "metres");
        // The same scene built in millimetres and in metres, scaled by f, so the cache must match
        // fresh casts in either unit.
        Scene scene(5000, 1000000, TGAPopulation::kDefaultSeed, f);
        ASSERT_TRUE(scene.ok);
        TShaper& s = scene.s;
        ASSERT_TRUE(s.Evolve());
        const std::int32_t units = s.m_unitGroups.GetLength();
        const std::int32_t windows = s.m_windows.GetLength();
        std::mt19937 random(17);
        int shadowed = 0;
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(round);
            TShape shape;
            for (std::int32_t i = 0; i < units; ++i) {
                const TShapeGeneDescGroup& g = s.m_unitGroups[i];
                // Heights range from a floor below zero to a floor above the maximum, so clamping
                // at both ends is exercised.
                const double h = std::uniform_real_distribution<double>(-s.m_floorHeight, g.m_maxHeight + s.m_floorHeight)(random);
                shape.AddTail(new TShapeGene(i, h));
            }
            shape.Evaluate();
            int satisfied = 0;
            for (std::int32_t j = 0; j < windows; ++j) {
                TTimeList cached;
                // The cached path: shadows for window j assembled from the ladder levels the genes
                // point to.
                shape.CollectShadows(j, cached);
                // Afresh: every unit's block at its gene's height over the whole analysis period.
                TTimeList fresh;
                for (std::int32_t i = 0; i < units; ++i) {
                    TSunBuilding b;
                    b.Outline = s.m_unitModel.Buildings[i]->Outline;
                    b.Elevation = s.m_unitGroups[i].m_baseElevation;
                    b.Height = shape.Gene(i).Height();
                    TTimeList one;
                    // The fresh path: each unit's own block cast over the whole analysis period
                    // and merged.
                    b.GetWindowShadePeriods(s.m_param, *s.m_windows[j], one);
                    fresh.Merge(one);
                }
                const auto a = periods(cached), b = periods(fresh);
                ASSERT_EQ(a.size(), b.size()) << "window " << j;
                for (std::size_t k = 0; k < a.size(); ++k) {
                    EXPECT_NEAR(a[k].first, b[k].first, 1e-9);
                    EXPECT_NEAR(a[k].second, b[k].second, 1e-9);
                }
                // Counts windows with any fresh shadow, so the test can't pass on an all-empty
                // comparison.
                shadowed += !b.empty();
                TTimeList lit;
                // Sunlight from 540 to 900 minus the existing shade and the fresh shadows,
                // measured against the default minutes with the same 0.00001 slack as elsewhere.
                lit.AddTail(TTimeSeg{540, 900});
                lit.Subtract(*s.m_shades[j]);
                lit.Subtract(fresh);
                satisfied += TShaper::Measure(lit) >= s.m_defaultMinutes - 0.00001;
            }
            EXPECT_EQ(shape.m_satisfied, satisfied);
        }
        EXPECT_GT(shadowed, 12) << "the scene's units do shadow its windows";
    }
}

TEST(EnvelopeCache, TheBestCandidateMatchesAWholeModelAnalysis) {
    Scene scene;
    ASSERT_TRUE(scene.ok);
    TShaper& s = scene.s;
    // Turns worsening off before the first pass, so it applies from the initialisation onwards.
    s.m_allowWorsening = 0;
    ASSERT_TRUE(s.Evolve());
    // The initialisation plus four generations before the best candidate is checked.
    for (int g = 0; g < 4; ++g) ASSERT_TRUE(s.Evolve());
    TShape& best = candidate(s, 0);
    // The whole model: the existing block and the candidate's blocks as slabs.
    TSunBuildingEx model(true);
    // The same existing block the scene uses, so both analyses see the same surroundings.
    model.Buildings.Append(block(rectangle(-30000, -5000, -20000, 5000), 0, 24000));
    for (std::int32_t i = 0; i < s.m_unitGroups.GetLength(); ++i)
        model.Buildings.Append(block(s.m_unitModel.Buildings[i]->Outline, s.m_unitGroups[i].m_baseElevation,
                                     best.Gene(i).Height()));
    model.CalcExtents();
    int satisfied = 0, worsened = 0;
    for (std::int32_t j = 0; j < s.m_windows.GetLength(); ++j) {
        SCOPED_TRACE(j);
        TTimeList direct;
        model.GetWindowSunPeriods(s.m_param, *s.m_windows[j], direct);
        // The search's own answer: the window's base sunlight minus the candidate's cached
        // shadows.
        TTimeList mine(s.BaseSunlight(j)), shadows;
        best.CollectShadows(j, shadows);
        mine.Subtract(shadows);
        const double m = TShaper::Measure(mine), d = TShaper::Measure(direct);
        // The search's sunlight and the whole-model analysis may differ by at most one analysis
        // step.
        EXPECT_NEAR(m, d, s.m_param.Step);
        const bool ok = s.IsWindowSatisfied(j, mine);
        satisfied += ok;
        // A window counts as worsened only if it is unsatisfied and has lost sun beyond the slack
        // against its base measure.
        worsened += !ok && m < s.BaseMeasure(j) - 0.00001;
    }
    EXPECT_EQ(best.m_satisfied, satisfied);
    EXPECT_EQ(best.m_worsened, worsened);
    // The far window: no unit could ever shadow it, so every unit's range for it is empty.
    TTimeSeg range;
    // Window 6 is the far window at Scene::kFarX, the last of the seven.
    for (std::int32_t i = 0; i < s.m_unitGroups.GetLength(); ++i) EXPECT_FALSE(s.GetUnitRange(i, 6, range));
}

// ---- passes --------------------------------------------------------------------------------------

struct Snapshot {
    std::vector<std::vector<double>> heights;
    std::vector<double> volumes;
    int generation;
    // Defaulted comparison: equal means the same generation and the same heights and volumes in
    // the same candidate order.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(TShaper& s) {
    Snapshot out{{}, {}, s.GetGeneration()};
    for (std::int32_t k = 0; k < s.GetLength(); ++k) {
        std::vector<double> h;
        for (std::int32_t i = 0; i < candidate(s, k).GetLength(); ++i) h.push_back(candidate(s, k).Gene(i).Height());
        out.heights.push_back(h);
        out.volumes.push_back(candidate(s, k).m_volume);
    }
    return out;
}

TEST(EnvelopePasses, OneSeedGivesIdenticalPopulations) {
    auto run = [](std::uint32_t seed) {
        Scene scene(5000, 1000000, seed);
        EXPECT_TRUE(scene.ok);
        for (int pass = 0; pass < 5; ++pass) EXPECT_TRUE(scene.s.Evolve());
        return snapshot(scene.s);
    };
    const Snapshot a = run(42);
    // Five passes: the initialisation is generation 0, and four generations follow.
    EXPECT_EQ(a.generation, 4);
    EXPECT_EQ(run(42), a);
    bool differs = false;
    // Tries seeds 43 to 46 and stops at the first that differs; one difference is enough to show
    // the seed is used.
    for (std::uint32_t seed = 43; seed < 47 && !differs; ++seed) differs = !(run(seed) == a);
    EXPECT_TRUE(differs) << "the seed is used";
}

/// A search whose panel ends (as its "结束" button would) after `stop_after` progress steps.
class StoppingShaper : public TShaper {
public:
    // Each step is counted after the base step runs; ending the panel at stop_after is what clears
    // the running flag. The initial -1 never matches, since the count starts at 0 and only rises.
    void StepProgress() override {
        TShaper::StepProgress();
        if (++steps == stop_after) m_dlg.DestroyWindow();
    }
    int steps = 0;
    int stop_after = -1;
};

TEST(EnvelopePasses, ClearingTheRunningFlagStopsAPassAtItsNextCheck) {
    struct Case {
        const char* name;
        int passes_before;   // complete passes first
        int stop_after;      // then the panel ends after this many steps of the next pass
        // With 7 windows and 17 units the first 119 steps are the shadow casts and each later step
        // seeds one candidate, so 7 x 17 + 3 stops after three seeds.
        int steps_expected;
    } cases[] = {
        {"during the shadows", 0, 10, 10},
        {"during the seeding", 0, 7 * 17 + 3, 7 * 17 + 3},
        {"during a generation", 2, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        Standard standard;
        StoppingShaper s;
        s.m_param = solstice();
        s.m_floorHeight = kFloor;
        s.SetMaxNum(30);
        s.SetMutationRatio(100);
        for (double x : {5000.0, 15000.0, 30000.0}) {
            s.m_windows.AddTail(south_window(x, 30000, 1500));
            s.m_windows.AddTail(south_window(x, 30000, 7500));
        }
        // The far window makes seven windows, matching the 119 steps of the shadow phase.
        s.m_windows.AddTail(south_window(Scene::kFarX, 30000, 1500));
        TSunBuildingEx none(true);
        none.CalcExtents();
        s.CalcExistingShade(none);
        TDPtrList<TSunBuilding> outlines;
        outlines.Append(block(rectangle(0, 0, 20000, 10000), 0, 30000));
        outlines.Append(block(rectangle(25000, -5000, 40000, 10000), 1000, 45000));
        ASSERT_TRUE(s.InitUnits(outlines, 5000));
        for (int k = 0; k < c.passes_before; ++k) ASSERT_TRUE(s.Evolve());
        const Snapshot before = snapshot(s);
        // Resets the counter so it counts only the stopped pass.
        s.steps = 0;
        s.stop_after = c.stop_after;
        EXPECT_FALSE(s.Evolve());
        EXPECT_EQ(s.steps, c.steps_expected) << "no step after the flag is cleared";
        EXPECT_FALSE(s.CanContinue());
        // Stopping within the 119 shadow steps leaves no population and no generation; stopping
        // after three seeding steps keeps those three seeds but still counts no pass.
        if (c.passes_before == 0 && c.stop_after <= 7 * 17) {
            EXPECT_EQ(s.GetGeneration(), -1);
            EXPECT_EQ(s.GetLength(), 0);
        } else if (c.passes_before == 0) {
            EXPECT_EQ(s.GetGeneration(), -1) << "an unfinished seeding is no pass";
            EXPECT_EQ(s.GetLength(), 3) << "the seeds evaluated before the end stay";
        } else {
            EXPECT_EQ(snapshot(s), before) << "an abandoned generation changes no candidate";
        }
    }
}

TEST(EnvelopePasses, APassOnAWorkerThreadReachesThePanelThroughItsQueue) {
    Scene scene;
    ASSERT_TRUE(scene.ok);
    TShaper& s = scene.s;
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        // Registers this thread as the current worker, so the pass's panel updates go through the
        // queue instead of touching the panel.
        insolar::optimisation::PassWorker me;
        insolar::optimisation::CurrentWorkerScope current(me);
        result = s.Evolve();
        done = true;
    });
    // The main thread drains the queue while the worker runs, as the panel's own thread would.
    while (!done) {
        s.m_dlg.ApplyUpdates();
        std::this_thread::yield();
    }
    worker.join();
    // A last drain after join picks up updates queued after the loop's final check of done.
    s.m_dlg.ApplyUpdates();
    EXPECT_TRUE(result);
    CString status;
    s.m_dlg.GetDlgItemText(CCalMaxShapeDlg::kStatus, status);
    // The status is the initialisation's text and the unit count shows 17, which only the queued
    // updates could have set.
    EXPECT_EQ(platform_narrow(static_cast<const wchar_t*>(status)), "初始化建筑个体...");
    CString units;
    s.m_dlg.GetDlgItemText(CCalMaxShapeDlg::kUnitCount, units);
    EXPECT_EQ(platform_narrow(static_cast<const wchar_t*>(units)), "单元数量:17");
}

}  // namespace

// The fast paths of the time-step loops: the spatial index never drops an item the box test would
// keep, and the threaded periods of a whole model equal the one-by-one loop at any thread count.
#include "insolar/core/parallel_periods.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_ray_index.h"
#include "insolar/core/time_list.h"

#include "model_fixtures.h"
#include "nexcore/guards.h"
#include "shadow_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {
using model_test::CurrentStandard;
using model_test::Rules;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFarScale = 1e15;   // the box test's far end of a sun ray

// A seeded district in millimetres: rectangular prisms of random size and height on a loose grid
// (some raised, like bridges), a few face obstructions, one empty building, and windows on the
// facades of the prisms at several floors.
struct District {
    explicit District(unsigned seed, int blocks = 36) : model(/*owns=*/true) {
        std::mt19937 rng(seed);
        auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        const int side = static_cast<int>(std::ceil(std::sqrt(blocks)));
        for (int i = 0; i < blocks; ++i) {
            const double x0 = (i % side) * 40000 + uni(0, 10000), y0 = (i / side) * 40000 + uni(0, 10000);
            const double w = uni(8000, 28000), d = uni(8000, 25000);
            auto* b = new TSunBuilding;
            b->Outline = shadow_test::outline_of({{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + d}, {x0, y0 + d}});
            b->Elevation = i % 7 == 3 ? uni(3000, 9000) : 0;
            b->Height = uni(6000, 90000);
            b->Name = platform_name(i);
            b->UpdateExtents();
            model.Buildings.Append(b);
            const int floors = std::max(1, static_cast<int>(b->Height / 9000));
            for (int f = 0; f < floors; ++f) {
                // South facade (rotation 0) and one of east / north / west by turns.
                add_window({x0 + w * uni(0.1, 0.9), y0, b->Elevation + f * 9000 + 900}, 0, i, f);
                const int k = (i + f) % 3;
                if (k == 0) add_window({x0 + w, y0 + d * uni(0.1, 0.9), b->Elevation + f * 9000 + 900}, kPi / 2, i, f);
                if (k == 1) add_window({x0 + w * uni(0.1, 0.9), y0 + d, b->Elevation + f * 9000 + 900}, kPi, i, f);
                if (k == 2) add_window({x0, y0 + d * uni(0.1, 0.9), b->Elevation + f * 9000 + 900}, -kPi / 2, i, f);
            }
        }
        for (int k = 0; k < 4; ++k) {   // obstructions made of faces, between the blocks
            TSunBuilding shape;
            const double x0 = uni(0, side * 40000.0), y0 = uni(0, side * 40000.0);
            shape.Outline = shadow_test::outline_of({{x0, y0}, {x0 + 3000, y0}, {x0 + 3000, y0 + 9000}, {x0, y0 + 9000}});
            shape.Elevation = uni(0, 20000);
            shape.Height = uni(5000, 40000);
            shape.UpdateExtents();
            auto* s = new TShadowSource;
            s->InitFromOutline(shape);
            model.Sources.Append(s);
        }
        model.Buildings.Append(new TSunBuilding);   // empty: open extents, never shades
        model.CalcExtents();
    }
    static TWCString platform_name(int i) {
        wchar_t text[16];
        swprintf(text, 16, L"B%d", i);
        return TWCString(text);
    }
    void add_window(const TADSGePoint3d& at, double rotation, int building, int floor) {
        auto* w = new TWinSunlightInfo;
        w->Center = at;
        w->Rotation = rotation;
        w->Width = 1500;
        w->Height = 1800;
        w->FloorNo = floor + 1;
        w->WindowNo = model.Windows.Length() + 1;
        w->BuildingName = platform_name(building);
        model.Windows.Append(w);
    }
    TSunBuildingEx model;
};

struct Ray {
    TADSGePoint3d point, light;
};

// Random rays over the district: from anywhere in and around it, toward suns high and low, some
// below the horizon, and rays aimed exactly through a corner of a building's box.
std::vector<Ray> random_rays(TSunBuildingEx& model, unsigned seed, int count) {
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i) {
        const double altitude = i % 10 == 0 ? uni(-0.3, 0.01) : uni(0.01, 1.5);
        const TADSGePoint3d light = SunLightVector(altitude, uni(-kPi, kPi));
        TADSGePoint3d p(uni(-50000, 300000), uni(-50000, 300000), uni(-2000, 100000));
        if (i % 3 == 1) {   // through a corner of a box
            const TSunBuilding* b = model.Buildings[i % (model.Buildings.Length() - 1)];
            const TADSGePoint3d c(i % 2 ? b->ExtMin.x : b->ExtMax.x, i % 4 < 2 ? b->ExtMin.y : b->ExtMax.y,
                                  i % 5 < 2 ? b->ExtMin.z : b->ExtMax.z);
            const double back = uni(0, 60000);
            p = TADSGePoint3d(c.x + light.x * back, c.y + light.y * back, c.z + light.z * back);
        }
        rays.push_back({p, light});
    }
    return rays;
}

TEST(SunRayIndex, KeepsEveryItemTheBoxTestKeeps) {
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "district " << seed);
        District d(seed);
        std::vector<insolar::core::RayIndexBox> boxes;
        for (int i = 0; i < d.model.Buildings.Length(); ++i)
            boxes.push_back({d.model.Buildings[i]->ExtMin, d.model.Buildings[i]->ExtMax});
        for (int i = 0; i < d.model.Sources.Length(); ++i)
            boxes.push_back({d.model.Sources[i]->ExtMin, d.model.Sources[i]->ExtMax});
        const insolar::core::SunRayIndex index(boxes);
        d.model.BuildRayIndex();

        int kept = 0, hits = 0;
        std::vector<int> got;
        for (const Ray& r : random_rays(d.model, seed, 4000)) {
            const TADSGePoint3d far(r.light.x * -kFarScale, r.light.y * -kFarScale, r.light.z * -kFarScale);
            index.candidates(r.point, far, got);
            ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
            for (int k = 0; k < static_cast<int>(boxes.size()); ++k) {
                if (!SegmentHitsBox(r.point, r.light, boxes[k].min, boxes[k].max) || r.light.z >= 0) continue;
                ++kept;
                ASSERT_TRUE(std::binary_search(got.begin(), got.end(), k))
                    << "item " << k << " from (" << r.point.x << ", " << r.point.y << ", " << r.point.z << ")";
            }
            // The indexed obstruction test answers as the full scan.
            const int indexed = d.model.IsRayBlocked(r.point, r.light, nullptr);
            d.model.DropRayIndex();
            const int full = d.model.IsRayBlocked(r.point, r.light, nullptr);
            d.model.BuildRayIndex();
            ASSERT_EQ(indexed, full);
            hits += full != 0;
        }
        // The rays are not trivial: many meet boxes, a fair share is blocked.
        EXPECT_GT(kept, 1000);
        EXPECT_GT(hits, 300);
    }
}

bool same_periods(TTimeList& a, TTimeList& b) {
    if (a.GetLength() != b.GetLength()) return false;
    for (const TTimeSeg *x = a.GetFirst(), *y = b.GetFirst(); x && y; x = a.GetNext(x), y = b.GetNext(y))
        if (x->Start != y->Start || x->End != y->End) return false;
    return true;
}

TEST(ParallelPeriods, EqualTheOneByOneLoopAtAnyThreadCount) {
    struct Case {
        const char* name;
        Rules rules;
        int box_test;
    } cases[] = {
        {"minimum-angle rule, test point", {.effective_rule = 1, .min_wall_angle = 0}, 1},
        {"orientation rule, full window", {.effective_rule = 0, .win_method = 1}, 1},
        {"minimum angle 15°, exact tests without the box test", {.effective_rule = 1, .min_wall_angle = 15}, 0},
    };
    District d(7, 16);
    TSunAnaParam p;
    p.Latitude = 39.9;
    p.Declination = -20.2;   // about 大寒
    p.StartMinute = 480;
    p.EndMinute = 960;
    p.Step = 5;
    std::vector<TADSGePointDir2d> points;
    for (int i = 0; i < d.model.Windows.Length(); i += 2) {
        const TWinSunlightInfo* w = d.model.Windows[i];
        points.emplace_back(w->Center, w->Rotation - kPi / 2);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentStandard standard(c.rules);
        TPushValue<int> box_test(g_bRayBoxTest, c.box_test);
        std::vector<TTimeList> want(d.model.Windows.Length()), want_points(points.size());
        int lit = 0;
        for (int i = 0; i < d.model.Windows.Length(); ++i) {
            d.model.GetWindowSunPeriods(p, *d.model.Windows[i], want[i]);
            lit += want[i].IsEmpty() ? 0 : 1;
        }
        for (size_t i = 0; i < points.size(); ++i) d.model.GetPointSunPeriods(p, points[i], want_points[i]);
        EXPECT_GT(lit, 5);
        EXPECT_LT(lit, d.model.Windows.Length());
        for (int threads : {1, 3, 8, 0}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            auto got = insolar::core::ComputeWindowPeriods(d.model, p, threads);
            ASSERT_TRUE(got.has_value()) << got.error().message;
            ASSERT_EQ(got->size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same_periods((*got)[i], want[i])) << "window " << i;
            auto got_points = insolar::core::ComputePointPeriods(d.model, p, points, threads);
            ASSERT_TRUE(got_points.has_value()) << got_points.error().message;
            for (size_t i = 0; i < points.size(); ++i)
                EXPECT_TRUE(same_periods((*got_points)[i], want_points[i])) << "point " << i;
        }
        EXPECT_FALSE(d.model.HasRayIndex()) << "the caller's model is left as it was";
    }
}

// The window table samples no step past the end minute: 08:00 to 15:56 at step 10 ends half a step
// after 15:50, so its periods are those of the general loop up to 15:55 and none reaches past
// 15:55; a range of whole steps (08:00 to 16:00 at step 1) gives the general loop's periods.
TEST(ParallelPeriods, TheTableSamplesNoStepPastTheEnd) {
    CurrentStandard standard;
    District d(7, 16);
    TSunAnaParam p;
    p.Latitude = 39.9;
    p.Declination = -20.2;
    p.StartMinute = 480;
    struct Case {
        const char* name;
        double end;
        int step;
        double same_as_end;   // the general loop's end minute that gives the same periods
    } cases[] = {{"08:00 to 15:56 at step 10", 956, 10, 955}, {"08:00 to 16:00 at step 1", 960, 1, 960},
                 {"08:00 to 16:00 at step 10", 960, 10, 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.EndMinute = c.end;
        p.Step = c.step;
        auto got = insolar::core::ComputeWindowPeriods(d.model, p, 0, insolar::core::LastStep::kInRange);
        ASSERT_TRUE(got.has_value()) << got.error().message;
        TSunAnaParam general = p;
        general.EndMinute = c.same_as_end;
        auto want = insolar::core::ComputeWindowPeriods(d.model, general, 0);
        ASSERT_TRUE(want.has_value()) << want.error().message;
        int to_the_end = 0;
        for (size_t i = 0; i < want->size(); ++i) {
            EXPECT_TRUE(same_periods((*got)[i], (*want)[i])) << "window " << i;
            TTimeList& periods = (*got)[i];
            if (periods.GetLength() == 0) continue;
            const double last_end = periods.GetAt(periods.GetLength() - 1).End;
            EXPECT_LE(last_end, c.same_as_end) << "window " << i;
            to_the_end += last_end == c.same_as_end;
        }
        EXPECT_GT(to_the_end, 0) << "some window is lit at the end of the range";
    }
}

// 8:00 to 16:00 about 大寒 at latitude 39.9.
TSunAnaParam about_dahan(int step) {
    TSunAnaParam p;
    p.Latitude = 39.9;
    p.Declination = -20.2;
    p.StartMinute = 480;
    p.EndMinute = 960;
    p.Step = step;
    return p;
}

// A watched run leaves the calling thread to its watch: the periods are those of the one-by-one
// loop, the watch runs on the calling thread and sees the count of finished windows grow from 0,
// and a false answer stops the run with no periods.
TEST(ParallelPeriods, AWatchedRunReportsProgressAndStopsOnRequest) {
    CurrentStandard standard;
    District d(7, 16);
    TSunAnaParam p = about_dahan(5);
    const int count = d.model.Windows.Length();
    std::vector<TTimeList> want(count);
    for (int i = 0; i < count; ++i) d.model.GetWindowSunPeriods(p, *d.model.Windows[i], want[i]);
    const std::thread::id caller = std::this_thread::get_id();
    using insolar::core::LastStep;
    for (int threads : {1, 3, 0}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        std::vector<std::size_t> seen;
        bool on_caller = true;
        auto got = insolar::core::ComputeWindowPeriodsWatched(d.model, p, threads, LastStep::kPastEnd,
                                                              [&](std::size_t done) {
                                                                  seen.push_back(done);
                                                                  on_caller &= std::this_thread::get_id() == caller;
                                                                  return true;
                                                              });
        ASSERT_TRUE(got.has_value()) << got.error().message;
        ASSERT_TRUE(got->has_value());
        ASSERT_EQ((*got)->size(), want.size());
        for (int i = 0; i < count; ++i) EXPECT_TRUE(same_periods((**got)[i], want[i])) << "window " << i;
        EXPECT_TRUE(on_caller);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_LE(seen.back(), static_cast<std::size_t>(count));
    }

    // Refused at once: nothing runs.
    int calls = 0;
    auto refused = insolar::core::ComputeWindowPeriodsWatched(d.model, p, 2, LastStep::kPastEnd, [&](std::size_t) {
        ++calls;
        return false;
    });
    ASSERT_TRUE(refused.has_value()) << refused.error().message;
    EXPECT_FALSE(refused->has_value());
    EXPECT_EQ(calls, 1);

    // Stopped while running: the windows lent forty times over at a one-minute step keep one
    // worker busy far longer than the watch's interval.
    TSunBuildingEx lent(/*owns=*/false);
    for (int i = 0; i < d.model.Buildings.Length(); ++i) lent.Buildings.Append(d.model.Buildings[i]);
    for (int i = 0; i < d.model.Sources.Length(); ++i) lent.Sources.Append(d.model.Sources[i]);
    for (int k = 0; k < 40; ++k)
        for (int i = 0; i < count; ++i) lent.Windows.Append(d.model.Windows[i]);
    lent.CalcExtents();
    p.Step = 1;
    calls = 0;
    std::size_t last_done = 0;
    auto stopped = insolar::core::ComputeWindowPeriodsWatched(lent, p, 1, LastStep::kPastEnd, [&](std::size_t done) {
        last_done = done;
        return ++calls < 2;
    });
    ASSERT_TRUE(stopped.has_value()) << stopped.error().message;
    EXPECT_FALSE(stopped->has_value());
    EXPECT_EQ(calls, 2);
    EXPECT_LT(last_done, static_cast<std::size_t>(lent.Windows.Length()));

    // A watch that throws stops the run too; its exception reaches the caller after the workers
    // are joined.
    calls = 0;
    EXPECT_THROW((void)insolar::core::ComputeWindowPeriodsWatched(lent, p, 2, LastStep::kPastEnd,
                                                                  [&](std::size_t) {
                                                                      if (++calls == 2) throw std::runtime_error("gone");
                                                                      return true;
                                                                  }),
                 std::runtime_error);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(d.model.HasRayIndex()) << "the caller's model is left as it was";
}

TEST(ParallelPeriods, UnusableStepsAreRefusedBeforeAnyWork) {
    CurrentStandard standard;
    District d(3, 4);
    struct Case {
        const char* name;
        double start, end;
        int step;
    } cases[] = {{"zero step", 480, 960, 0}, {"negative step", 480, 960, -5}, {"end before start", 960, 480, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunAnaParam p;
        p.StartMinute = c.start;
        p.EndMinute = c.end;
        p.Step = c.step;
        auto got = insolar::core::ComputeWindowPeriods(d.model, p, 4);
        ASSERT_FALSE(got.has_value());
        EXPECT_FALSE(got.error().message.empty());
        EXPECT_FALSE(insolar::core::ComputePointPeriods(d.model, p, {TADSGePointDir2d()}, 2).has_value());
    }
}

}  // namespace

// The fast paths of the time-step loops: the spatial index never drops an item the box test would
// keep, and the threaded periods of a whole model equal the one-by-one loop at any thread count.
#include "insolar/core/parallel_periods.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/sun_position.h"
#include "insolar/core/sun_ray_index.h"
#include "insolar/core/time_list.h"
#include "insolar/shell/sun_config.h"

#include "model_fixtures.h"
#include "nexcore/guards.h"
#include "shadow_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <random>
#include <span>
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
    // The boxes of the buildings, then the obstructions, in the ray index's order.
    std::vector<insolar::core::RayIndexBox> boxes() {
        std::vector<insolar::core::RayIndexBox> out;
        for (int i = 0; i < model.Buildings.Length(); ++i) out.push_back({model.Buildings[i]->ExtMin, model.Buildings[i]->ExtMax});
        for (int i = 0; i < model.Sources.Length(); ++i) out.push_back({model.Sources[i]->ExtMin, model.Sources[i]->ExtMax});
        return out;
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
        const std::vector<insolar::core::RayIndexBox> boxes = d.boxes();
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

// Whether the ray from p along d meets the closed box lo..hi: exact slab clipping.
bool ray_meets_box(const TADSGePoint3d& p, const TADSGePoint3d& d, const TADSGePoint3d& lo, const TADSGePoint3d& hi) {
    const double o[3] = {p.x, p.y, p.z}, w[3] = {d.x, d.y, d.z}, a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    double s0 = 0, s1 = 1e300;
    for (int k = 0; k < 3; ++k) {
        if (w[k] == 0) {
            if (o[k] < a[k] || o[k] > b[k]) return false;
            continue;
        }
        double u0 = (a[k] - o[k]) / w[k], u1 = (b[k] - o[k]) / w[k];
        if (u0 > u1) std::swap(u0, u1);
        s0 = std::max(s0, u0);
        s1 = std::min(s1, u1);
        if (s0 > s1) return false;
    }
    return true;
}

// An item is left out for a point only where the slab test misses it for every sun ray in the
// lights' range: boxes just beyond the point by a hair, a margin or metres, lights whose far end
// falls just short of, on or just past the point's coordinate (survey coordinates with a light
// nearly square to an axis), in millimetre and metre drawings.
TEST(SunRayIndex, ABoxLeftOutForARangeOfLightsIsMissedByEachOfThem) {
    std::mt19937 rng(41);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    int left_out = 0, checked = 0;
    for (const double unit : {1.0, 0.001})
        for (const double origin : {0.0, 4.3e9}) {
            const double o = origin * unit;
            std::vector<insolar::core::RayIndexBox> boxes;
            for (int i = 0; i < 60; ++i) {
                const double x = o + uni(0, 400000) * unit, y = o + uni(0, 400000) * unit;
                boxes.push_back({{x, y, 0}, {x + uni(5000, 40000) * unit, y + uni(5000, 40000) * unit, uni(5000, 90000) * unit}});
            }
            const insolar::core::SunRayIndex index(boxes);
            for (int n = 0; n < 4000; ++n) {
                const insolar::core::RayIndexBox& b = boxes[n % boxes.size()];
                // A point beyond a face of the box by a hair, about the index margin, or metres.
                const double gap = n % 3 == 0 ? std::nextafter(0.0, 1.0) * 1e10 : n % 3 == 1 ? uni(0, 2e-7) * (o + 400000 * unit) : uni(0, 9000) * unit;
                TADSGePoint3d p(uni(b.min.x, b.max.x), uni(b.min.y, b.max.y), uni(b.min.z, b.max.z));
                switch (n % 4) {
                case 0: p.x = b.min.x - gap; break;
                case 1: p.x = b.max.x + gap; break;
                case 2: p.y = b.min.y - gap; break;
                default: p.y = b.max.y + gap; break;
                }
                // A range of lights, and lights in it: its ends, and ones whose far end lies right at
                // the point's coordinate along x or y.
                std::vector<TADSGePoint3d> lights;
                for (int k = 0; k < 6; ++k) lights.push_back(SunLightVector(uni(0.01, 1.5), uni(-kPi, kPi)));
                for (const double c : {p.x, p.y}) {
                    const double at = -c / kFarScale;   // a light component whose far end is about c
                    for (const double l : {at, std::nextafter(at, 1.0), std::nextafter(at, -1.0)}) {
                        lights.push_back(TADSGePoint3d(c == p.x ? l : 0.3, c == p.x ? 0.3 : l, -0.5));
                    }
                }
                const std::size_t from = static_cast<std::size_t>(uni(0, 6)), count = 1 + n % 9;
                double least[3] = {1e300, 1e300, 1e300}, most[3] = {-1e300, -1e300, -1e300};
                std::vector<TADSGePoint3d> range;
                for (std::size_t k = from; k < std::min(lights.size(), from + count); ++k) {
                    const TADSGePoint3d& l = lights[k];
                    range.push_back(l);
                    const double c[3] = {l.x, l.y, l.z};
                    for (int a = 0; a < 3; ++a) least[a] = std::min(least[a], c[a]), most[a] = std::max(most[a], c[a]);
                }
                double end_lo[3], end_hi[3];
                for (int a = 0; a < 3; ++a) {
                    end_lo[a] = std::min(least[a] * -kFarScale, most[a] * -kFarScale);
                    end_hi[a] = std::max(least[a] * -kFarScale, most[a] * -kFarScale);
                }
                for (int item = 0; item < static_cast<int>(boxes.size()); ++item) {
                    if (!index.misses_every(item, p, end_lo, end_hi)) continue;
                    ++left_out;
                    for (const TADSGePoint3d& l : range) {
                        const TADSGePoint3d far(l.x * -kFarScale, l.y * -kFarScale, l.z * -kFarScale);
                        insolar::core::SunRayIndex::Segment part;
                        if (!index.segment(p, far, part)) continue;
                        ++checked;
                        ASSERT_FALSE(index.may_meet(item, part)) << "item " << item << " from (" << p.x << ", " << p.y
                                                                 << ", " << p.z << ") along (" << l.x << ", " << l.y << ")";
                        if (item == static_cast<int>(n % boxes.size()))   // the box the point lies by
                            ASSERT_FALSE(ray_meets_box(p, TADSGePoint3d(-l.x, -l.y, -l.z), b.min, b.max));
                    }
                }
            }
        }
    EXPECT_GT(left_out, 10000);
    EXPECT_GT(checked, 10000);
}

// The items a fan files for step k (one in use): those met at every filed step, then the step's own.
std::vector<int> fan_items(const insolar::core::RayFan& fan, const insolar::core::FanSteps& steps, int k) {
    std::vector<int> out;
    if (steps.filed(k)) out.assign(fan.near().begin(), fan.near().end());
    out.insert(out.end(), fan.filed(k).begin(), fan.filed(k).end());
    return out;
}

// A ray fan files, for every step in use, each item whose box the step's ray meets (against exact
// slab clipping written here), and answers as the full scan: from window test points, from points
// in, on and above the boxes, for a day's suns and for suns low, high and near the zenith (those it
// leaves to the general test), with some steps out of use. Own balconies and attached parts are
// left out for their windows only.
TEST(RayFan, FilesEveryItemTheRayMeetsAndAnswersAsTheFullScan) {
    CurrentStandard standard;
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TPushValue<int> flags(TSunConfig::Flags, TSunConfig::Flags | TSunConfig::kIgnoreOwnBalconies);
    District d(5, 25), full_scan(5, 25);
    // Building 3 is a balcony of its own building's name, building 4 a part attached to window 1.
    for (TSunBuildingEx* m : {&d.model, &full_scan.model}) {
        m->Buildings[3]->Balcony = 1;
        m->Buildings[4]->Name = m->Windows[0]->BuildingName;
        m->Buildings[4]->AttachWindow = m->Windows[0]->WindowNo;
    }
    const std::vector<insolar::core::RayIndexBox> boxes = d.boxes();
    const insolar::core::SunRayIndex index(boxes);

    std::mt19937 rng(5);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    std::vector<TADSGePoint3d> lights;
    std::vector<char> up;
    for (double t = 7.5; t <= 16.5; t += 1.0 / 12) {   // a winter day at latitude 39.9
        double h = 0, a = 0;
        CalcSunPosition(120, 39.9, -20.2, t, &h, &a, nullptr);
        lights.push_back(SunLightVector(h, a));
        up.push_back(h > 0);
    }
    const std::size_t day = lights.size();
    for (double altitude : {0.00005, 0.001, 0.3, 1.2, 1.5705, 1.5707963})   // grazing to the zenith
        for (double azimuth : {-2.0, 0.4, 2.9}) {
            lights.push_back(SunLightVector(altitude, azimuth));
            up.push_back(1);
        }
    const insolar::core::FanSteps steps(lights, up);
    // All but a few steps; and the day's alone, whose directions span a narrow cone round the point.
    std::vector<std::vector<char>> uses(2);
    for (std::size_t k = 0; k < lights.size(); ++k) {
        uses[0].push_back(up[k] && k % 7 != 3);
        uses[1].push_back(up[k] && k < day);
    }

    struct Point {
        TADSGePoint3d at;
        TWinSunlightInfo* window;
    };
    std::vector<Point> points;
    for (int i = 0; i < d.model.Windows.Length(); i += 3)
        points.push_back({d.model.Windows[i]->GetTestPoint(), d.model.Windows[i]});
    points.push_back({d.model.Windows[0]->GetTestPoint(), d.model.Windows[0]});
    for (int i = 0; i < 40; ++i) {
        const TSunBuilding* b = d.model.Buildings[i % (d.model.Buildings.Length() - 1)];
        const TADSGePoint3d& lo = b->ExtMin;
        const TADSGePoint3d& hi = b->ExtMax;
        switch (i % 4) {
        case 0: points.push_back({{uni(lo.x, hi.x), uni(lo.y, hi.y), uni(lo.z, hi.z)}, nullptr}); break;   // inside
        case 1: points.push_back({{lo.x, uni(lo.y, hi.y), uni(lo.z, hi.z)}, nullptr}); break;              // on a face
        case 2: points.push_back({{hi.x, hi.y, uni(0, 20000)}, nullptr}); break;                            // on an edge
        default: points.push_back({{uni(-40000, 240000), uni(-40000, 240000), uni(0, 120000)}, nullptr}); break;
        }
    }
    const int building_count = d.model.Buildings.Length();
    auto skipped = [&](int k, const TWinSunlightInfo* w) {
        if (!w || k >= building_count) return false;
        const TSunBuilding* b = d.model.Buildings[k];
        const bool same = std::wcscmp(w->BuildingName.c_str(), b->Name.c_str()) == 0;
        return (b->Balcony && same) || (b->AttachWindow == w->WindowNo && same);
    };

    auto twin = [&](const TWinSunlightInfo* w) {   // the same window of the full-scan model
        for (int i = 0; i < d.model.Windows.Length(); ++i)
            if (d.model.Windows[i] == w) return full_scan.model.Windows[i];
        return static_cast<TWinSunlightInfo*>(nullptr);
    };
    insolar::core::RayFan fan;
    d.model.BuildRayIndex();
    int met = 0, blocked = 0, general = 0;
    for (const std::vector<char>& use : uses) {
        for (const Point& pt : points) {
            fan.build(index, pt.at, steps, use, [&](int k) { return skipped(k, pt.window); });
            ASSERT_TRUE(d.model.PrepareRayFan(0, pt.at, steps, use, pt.window));
            for (int k = 0; k < steps.size(); ++k) {
                if (!use[k]) continue;
                const TADSGePoint3d& l = lights[k];
                const std::vector<int> got = fan_items(fan, steps, k);
                if (!steps.filed(k)) {
                    EXPECT_TRUE(got.empty());
                    ++general;
                }
                for (int i = 0; i < static_cast<int>(boxes.size()) && steps.filed(k); ++i) {
                    if (!ray_meets_box(pt.at, TADSGePoint3d(-l.x, -l.y, -l.z), boxes[i].min, boxes[i].max)) continue;
                    const bool filed = std::find(got.begin(), got.end(), i) != got.end();
                    EXPECT_EQ(filed, !skipped(i, pt.window)) << "item " << i << ", step " << k;
                    ++met;
                }
                const int fast = d.model.IsFanRayBlocked(0, k, pt.at, l, pt.window);
                const int full = full_scan.model.IsRayBlocked(pt.at, l, pt.window ? twin(pt.window) : nullptr);
                ASSERT_EQ(fast != 0, full != 0) << "step " << k << " from (" << pt.at.x << ", " << pt.at.y << ", "
                                                << pt.at.z << ")";
                blocked += full != 0;
            }
        }
    }
    EXPECT_GT(met, 1000);
    EXPECT_GT(blocked, 500);
    EXPECT_GT(general, 50);
}

// A fan built for a box of points (the test points of one facade side) files, for every point of
// the box, every item whose box that point's ray meets: checked at the box's corners, its centre
// and points inside, for boxes flat and tall, near buildings and across them.
TEST(RayFan, AFanForABoxOfPointsFilesWhatTheRaysOfEachPointMeet) {
    CurrentStandard standard;
    District d(11, 25);
    const std::vector<insolar::core::RayIndexBox> boxes = d.boxes();
    const insolar::core::SunRayIndex index(boxes);
    std::vector<TADSGePoint3d> lights;
    std::vector<char> up;
    for (double t = 7.5; t <= 16.5; t += 1.0 / 20) {
        double h = 0, a = 0;
        CalcSunPosition(120, 39.9, -20.2, t, &h, &a, nullptr);
        lights.push_back(SunLightVector(h, a));
        up.push_back(h > 0);
    }
    const insolar::core::FanSteps steps(lights, up);
    std::mt19937 rng(11);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    insolar::core::RayFan fan;
    int met = 0;
    for (int i = 0; i < d.model.Windows.Length(); i += 2) {
        const TADSGePoint3d c = d.model.Windows[i]->GetTestPoint();
        const TADSGePoint3d reach = i % 4 ? TADSGePoint3d(uni(0, 20000), uni(0, 3000), uni(0, 40000))
                                          : TADSGePoint3d(uni(0, 6000), 0, uni(0, 3000));
        fan.build(index, c, steps, up, [](int) { return false; }, reach);
        std::vector<TADSGePoint3d> points;
        for (int k = 0; k < 8; ++k)
            points.emplace_back(c.x + (k & 1 ? reach.x : -reach.x), c.y + (k & 2 ? reach.y : -reach.y),
                                c.z + (k & 4 ? reach.z : -reach.z));
        points.push_back(c);
        for (int k = 0; k < 6; ++k)
            points.emplace_back(c.x + uni(-reach.x, reach.x), c.y + uni(-reach.y, reach.y), c.z + uni(-reach.z, reach.z));
        for (int k = 0; k < steps.size(); ++k) {
            if (!steps.filed(k)) continue;
            const std::vector<int> got = fan_items(fan, steps, k);
            const TADSGePoint3d& l = lights[k];
            for (const TADSGePoint3d& at : points)
                for (int item = 0; item < static_cast<int>(boxes.size()); ++item) {
                    if (!ray_meets_box(at, TADSGePoint3d(-l.x, -l.y, -l.z), boxes[item].min, boxes[item].max)) continue;
                    ++met;
                    ASSERT_NE(std::find(got.begin(), got.end(), item), got.end())
                        << "item " << item << ", step " << k << ", window " << i;
                }
        }
    }
    EXPECT_GT(met, 1000);
}

// A fan walks only the cells under the wedge its steps' rays sweep before they climb above the
// highest top: every item whose box a ray of a step in use meets, from any point of the fan's box,
// is still filed. Towers up to 300 m among low blocks, suns down to a few hundredths of a degree, a
// winter day (a narrow wedge) and a summer day (the sun round three quarters of the horizon), steps
// in use from one to all; millimetre and metre drawings, at the origin and at survey coordinates;
// points on facades, far out, and placed so that a ray passes exactly through a box's corner.
TEST(RayFan, TheWedgeOfTheStepsInUseKeepsEveryBoxTheirRaysMeet) {
    CurrentStandard standard;
    struct Site {
        double unit, x, y;   // drawing units per millimetre, origin of the site
    };
    int met = 0, filed_total = 0, possible = 0;
    for (const Site site : {Site{1, 0, 0}, Site{1, 5.1e8, 4.3e9}, Site{0.001, 0, 0}, Site{0.001, 5.1e5, 4.3e6}}) {
        SCOPED_TRACE(::testing::Message() << "unit " << site.unit << " at (" << site.x << ", " << site.y << ")");
        std::mt19937 rng(73);
        auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        auto at = [&](double x, double y, double z) { return TADSGePoint3d(site.x + x * site.unit, site.y + y * site.unit, z * site.unit); };
        std::vector<insolar::core::RayIndexBox> boxes;
        for (int i = 0; i < 100; ++i) {
            const double x0 = (i % 10) * 60000 + uni(0, 8000), y0 = (i / 10) * 60000 + uni(0, 8000);
            const double base = i % 9 == 4 ? uni(3000, 20000) : 0;
            const double top = base + (i % 6 == 0 ? uni(150000, 300000) : uni(5000, 60000));
            boxes.push_back({at(x0, y0, base), at(x0 + uni(8000, 40000), y0 + uni(8000, 30000), top)});
        }
        const insolar::core::SunRayIndex index(boxes);

        std::vector<TADSGePoint3d> lights;
        std::vector<char> up;
        for (double declination : {-20.2, 23.4})
            for (double t = 4.5; t <= 19.5; t += 0.25) {
                double h = 0, a = 0;
                CalcSunPosition(120, 39.9, declination, t, &h, &a, nullptr);
                lights.push_back(SunLightVector(h, a));
                up.push_back(h > 0);
            }
        for (double altitude : {0.0012, 0.002, 0.01})   // just above the fans' least rise
            for (double azimuth : {-2.5, -0.3, 1.1}) {
                lights.push_back(SunLightVector(altitude, azimuth));
                up.push_back(1);
            }
        const insolar::core::FanSteps steps(lights, up);
        const std::size_t winter = lights.size() / 2 - 9, summer = lights.size() - 9;
        std::vector<std::vector<char>> uses;
        auto add_use = [&](auto&& in) {
            std::vector<char> use(lights.size());
            for (std::size_t k = 0; k < lights.size(); ++k) use[k] = up[k] && in(k);
            uses.push_back(use);
        };
        add_use([&](std::size_t k) { return k < winter && lights[k].y > 0; });   // a south facade in winter
        add_use([&](std::size_t k) { return k < winter && lights[k].x < 0; });   // an east facade's morning
        add_use([&](std::size_t k) { return k < winter; });
        add_use([&](std::size_t k) { return k >= winter && k < summer; });       // a summer day
        add_use([&](std::size_t k) { return k >= summer; });                     // the low suns alone
        add_use([&](std::size_t k) { return k == winter / 3; });                 // one step
        add_use([&](std::size_t) { return true; });

        struct Point {
            TADSGePoint3d at, reach;
        };
        std::vector<Point> points;
        for (int i = 0; i < 24; ++i) {
            const insolar::core::RayIndexBox& b = boxes[(i * 7) % boxes.size()];
            const double z = uni(b.min.z, b.max.z);
            switch (i % 4) {
            case 0: points.push_back({{uni(b.min.x, b.max.x), b.min.y, z}, {}}); break;   // on a facade
            case 1: points.push_back({{b.max.x, uni(b.min.y, b.max.y), z}, at(0, 0, 0) - at(-20000, -1, -30000)}); break;
            case 2: points.push_back({at(uni(-200000, 800000), uni(-200000, 800000), uni(0, 40000)), {}}); break;
            default: {   // a ray of a step in use through the far top corner of a box
                const std::vector<char>& use = uses[i % uses.size()];
                std::size_t k = static_cast<std::size_t>(uni(0, static_cast<double>(lights.size())));
                while (!use[k]) k = (k + 1) % lights.size();
                const TADSGePoint3d& l = lights[k];
                const TADSGePoint3d c(l.x < 0 ? b.min.x : b.max.x, l.y < 0 ? b.min.y : b.max.y, b.max.z);
                const double back = std::min(uni(0.2, 1.0) * (c.z - b.min.z) / -l.z, 900000 * site.unit);
                points.push_back({{c.x + l.x * back, c.y + l.y * back, c.z + l.z * back}, {}});
            }
            }
        }

        // For each use, points whose ray along a step in use (the lowest sun, and another) just enters
        // the top of the tallest box, or of another, at its near corner: for the tallest box and the
        // lowest sun the farthest a fan must reach.
        std::size_t tallest = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].max.z > boxes[tallest].max.z) tallest = i;
        std::vector<std::vector<Point>> points_of(uses.size(), points);
        for (std::size_t u = 0; u < uses.size(); ++u) {
            int lowest = -1;
            std::vector<int> in_use;
            for (int k = 0; k < steps.size(); ++k) {
                if (!uses[u][k] || !steps.filed(k)) continue;
                in_use.push_back(k);
                const TADSGePoint3d& l = lights[k];
                if (lowest < 0 || -l.z / std::hypot(l.x, l.y) < -lights[lowest].z / std::hypot(lights[lowest].x, lights[lowest].y))
                    lowest = k;
            }
            if (lowest < 0) continue;
            for (int k : {lowest, in_use[in_use.size() / 2]})
                for (std::size_t item : {tallest, static_cast<std::size_t>(u * 13 % boxes.size())}) {
                    const insolar::core::RayIndexBox& b = boxes[item];
                    const TADSGePoint3d& l = lights[k];
                    const double in = site.unit;   // a millimetre inside the box's top corner
                    const TADSGePoint3d c(l.x < 0 ? b.min.x + in : b.max.x - in, l.y < 0 ? b.min.y + in : b.max.y - in,
                                          b.max.z - in);
                    for (double z : {0.0, 30000 * site.unit}) {
                        const double back = (c.z - z) / -l.z;
                        points_of[u].push_back({{c.x + l.x * back, c.y + l.y * back, z}, {}});
                    }
                }
        }

        insolar::core::RayFan fan;
        for (std::size_t u = 0; u < uses.size(); ++u)
            for (const Point& pt : points_of[u]) {
                const std::vector<char>& use = uses[u];
                const TADSGePoint3d& r = pt.reach;
                fan.build(index, pt.at, steps, use, [](int) { return false; }, r);
                std::vector<TADSGePoint3d> from{pt.at};
                for (int c = 0; c < 8 && (r.x > 0 || r.y > 0 || r.z > 0); ++c)
                    from.emplace_back(pt.at.x + (c & 1 ? r.x : -r.x), pt.at.y + (c & 2 ? r.y : -r.y),
                                      pt.at.z + (c & 4 ? r.z : -r.z));
                for (int k = 0; k < steps.size(); ++k) {
                    if (!use[k] || !steps.filed(k)) continue;
                    const std::vector<int> got = fan_items(fan, steps, k);
                    filed_total += static_cast<int>(got.size());
                    possible += static_cast<int>(boxes.size());
                    const TADSGePoint3d d(-lights[k].x, -lights[k].y, -lights[k].z);
                    for (const TADSGePoint3d& q : from)
                        for (int item = 0; item < static_cast<int>(boxes.size()); ++item) {
                            if (!ray_meets_box(q, d, boxes[item].min, boxes[item].max)) continue;
                            ++met;
                            ASSERT_NE(std::find(got.begin(), got.end(), item), got.end())
                                << "item " << item << ", step " << k << " from (" << q.x << ", " << q.y << ", "
                                << q.z << ")";
                        }
                }
            }
    }
    EXPECT_GT(met, 2000);
    // Not everything everywhere: the wedges leave most boxes out.
    EXPECT_LT(filed_total, possible / 4);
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

// Windows of one facade side share a ray fan, which must still leave out what belongs to a single
// window: a sun shade attached to window A stands in front of A and its neighbour B on the same
// facade. It never shades A; it shades B at midday; C, a floor above, sees over it. A balcony of
// the building's own name in front of C is left out for every window of the building. With
// nothing else about, A and C see the sun at every step it stands in front of their south facade.
TEST(ParallelPeriods, WindowsOfOneSideLeaveOutOnlyTheirOwnParts) {
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TPushValue<int> flags(TSunConfig::Flags, TSunConfig::Flags | TSunConfig::kIgnoreOwnBalconies);
    TSunBuildingEx model(/*owns=*/true);
    auto add_block = [&](const wchar_t* name, double x0, double y0, double x1, double y1, double base, double top) {
        auto* b = new TSunBuilding;
        b->Outline = shadow_test::outline_of({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        b->Elevation = base;
        b->Height = top - base;
        b->Name = name;
        b->UpdateExtents();
        model.Buildings.Append(b);
        return b;
    };
    add_block(L"T", 0, 0, 30000, 15000, 0, 30000);
    auto add_window = [&](double x, double z) {
        auto* w = new TWinSunlightInfo;
        w->Center = TADSGePoint3d(x, 0, z);
        w->Rotation = 0;   // the south facade
        w->Width = 1500;
        w->Height = 1800;
        w->FloorNo = static_cast<int>(z / 3000) + 1;
        w->WindowNo = model.Windows.Length() + 1;
        w->BuildingName = L"T";
        model.Windows.Append(w);
        return w;
    };
    const TWinSunlightInfo* a = add_window(10000, 900);
    add_window(14000, 900);                                   // B
    add_window(10000, 12900);                                 // C
    add_window(25000, 3900);                                  // D, clear of the shade
    TSunBuilding* shade = add_block(L"T", 8000, -3000, 16000, -2000, 0, 6000);
    shade->AttachWindow = a->WindowNo;
    TSunBuilding* balcony = add_block(L"T", 8000, -1500, 12000, -500, 12000, 14000);
    balcony->Balcony = 1;
    model.CalcExtents();

    for (const Rules& rules : {Rules{.effective_rule = 1, .min_wall_angle = 0}, Rules{.effective_rule = 1, .win_method = 1}}) {
        SCOPED_TRACE(rules.win_method ? "full window" : "test point");
        CurrentStandard standard(rules);
        const TSunAnaParam p = about_dahan(5);
        std::vector<TTimeList> want(model.Windows.Length());
        for (int i = 0; i < model.Windows.Length(); ++i) model.GetWindowSunPeriods(p, *model.Windows[i], want[i]);
        // The sun stands south of the facade all day: A, C and D are lit from 8:00 to 16:00.
        for (int i : {0, 2, 3}) {
            ASSERT_EQ(want[i].GetLength(), 1) << "window " << i;
            EXPECT_EQ(want[i].GetAt(0).Start, 480) << "window " << i;
            EXPECT_EQ(want[i].GetAt(0).End, 960) << "window " << i;
        }
        double b_minutes = 0;
        for (int k = 0; k < want[1].GetLength(); ++k) b_minutes += want[1].GetAt(k).End - want[1].GetAt(k).Start;
        EXPECT_GT(b_minutes, 0) << "B sees the low morning or evening sun past the shade";
        EXPECT_LT(b_minutes, 400) << "the shade hides the midday sun from B";
        for (int threads : {1, 2}) {
            auto got = insolar::core::ComputeWindowPeriods(model, p, threads);
            ASSERT_TRUE(got.has_value()) << got.error().message;
            for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same_periods((*got)[i], want[i])) << "window " << i;
        }
    }
}

// A slab longer than one shared fan's cells, with windows all along its south facade at every
// few floors, behind a round tower (arc sides, the general point test), a low block and a face
// obstruction: the fast loop's periods are the one-by-one loop's under both window rules.
TEST(ParallelPeriods, LongFacadesAndRoundTowersEqualTheOneByOneLoop) {
    TPushValue<int> box_test(g_bRayBoxTest, 1);
    TSunBuildingEx model(/*owns=*/true);
    auto add_building = [&](QVGePoly2D outline, double height, const wchar_t* name) {
        auto* b = new TSunBuilding;
        b->Outline = std::move(outline);
        if (b->Outline.PathArea() > 0) b->Outline.Reverse();   // as buildings read from a drawing
        b->Height = height;
        b->Name = name;
        b->UpdateExtents();
        model.Buildings.Append(b);
    };
    add_building(shadow_test::outline_of({{0, 0}, {150000, 0}, {150000, 14000}, {0, 14000}}), 54000, L"S");
    QVGePoly2D round(1);
    round.AppendNode(TADSGePoint3d(70000, -40000, 0), kPi);
    round.AppendNode(TADSGePoint3d(50000, -40000, 0), kPi);
    add_building(round, 60000, L"R");
    add_building(shadow_test::outline_of({{110000, -30000}, {130000, -30000}, {130000, -20000}, {110000, -20000}}), 20000,
                 L"L");
    TSunBuilding wall;
    wall.Outline = shadow_test::outline_of({{20000, -25000}, {35000, -25000}, {35000, -24000}, {20000, -24000}});
    wall.Elevation = 6000;
    wall.Height = 18000;
    wall.UpdateExtents();
    auto* source = new TShadowSource;
    source->InitFromOutline(wall);
    model.Sources.Append(source);
    for (int f = 0; f < 18; f += 3)
        for (double x = 2500; x < 150000; x += 9000) {
            auto* w = new TWinSunlightInfo;
            w->Center = TADSGePoint3d(x, 0, f * 3000 + 900);
            w->Rotation = 0;
            w->Width = 1500;
            w->Height = 1800;
            w->FloorNo = f + 1;
            w->WindowNo = model.Windows.Length() + 1;
            w->BuildingName = L"S";
            model.Windows.Append(w);
        }
    model.CalcExtents();

    for (const Rules& rules : {Rules{.effective_rule = 1, .min_wall_angle = 0}, Rules{.effective_rule = 0, .win_method = 1}}) {
        SCOPED_TRACE(rules.win_method ? "orientation rule, full window" : "minimum-angle rule, test point");
        CurrentStandard standard(rules);
        const TSunAnaParam p = about_dahan(2);
        std::vector<TTimeList> want(model.Windows.Length());
        int shaded = 0;
        for (int i = 0; i < model.Windows.Length(); ++i) {
            model.GetWindowSunPeriods(p, *model.Windows[i], want[i]);
            double minutes = 0;
            for (int k = 0; k < want[i].GetLength(); ++k) minutes += want[i].GetAt(k).End - want[i].GetAt(k).Start;
            shaded += minutes < 470 ? 1 : 0;
        }
        EXPECT_GT(shaded, 10) << "the tower, the block and the wall shade part of the facade";
        for (int threads : {1, 3}) {
            auto got = insolar::core::ComputeWindowPeriods(model, p, threads);
            ASSERT_TRUE(got.has_value()) << got.error().message;
            for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same_periods((*got)[i], want[i])) << "window " << i;
        }
    }
}

// What a watched run hands over: each window's periods, the number of times each window was
// taken, and the takes that came on the calling thread.
struct Takes {
    explicit Takes(std::size_t count) : periods(count), times(count) {}
    insolar::core::WindowPeriodsTaker taker() {
        return [this](std::size_t i, TTimeList& got) {
            if (++times[i] == 1) periods[i] = got;
            if (std::this_thread::get_id() == caller) ++on_caller;
        };
    }
    int taken() const {
        int n = 0;
        for (const auto& t : times) n += t.load() > 0;
        return n;
    }
    std::vector<TTimeList> periods;
    std::vector<std::atomic<int>> times;
    std::atomic<int> on_caller{0};
    std::thread::id caller = std::this_thread::get_id();
};

// A watched run: every window's periods go to the taker once and are those of the one-by-one
// loop; the watch runs on the calling thread and sees the count of finished windows grow from 0,
// and a false answer stops the run.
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
        Takes takes(count);
        auto got = insolar::core::ComputeWindowPeriodsWatched(d.model, p, threads, LastStep::kPastEnd,
                                                              [&](std::size_t done) {
                                                                  seen.push_back(done);
                                                                  on_caller &= std::this_thread::get_id() == caller;
                                                                  return true;
                                                              },
                                                              takes.taker());
        ASSERT_TRUE(got.has_value()) << got.error().message;
        EXPECT_TRUE(*got);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(takes.times[i].load(), 1) << "window " << i;
            EXPECT_TRUE(same_periods(takes.periods[i], want[i])) << "window " << i;
        }
        if (threads == 1) {
            EXPECT_EQ(takes.on_caller.load(), count) << "one thread: the calling thread alone";
        }
        EXPECT_TRUE(on_caller);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_LE(seen.back(), static_cast<std::size_t>(count));
    }

    // Refused at once: nothing runs.
    int calls = 0;
    Takes none(count);
    auto refused = insolar::core::ComputeWindowPeriodsWatched(d.model, p, 2, LastStep::kPastEnd, [&](std::size_t) {
        ++calls;
        return false;
    }, none.taker());
    ASSERT_TRUE(refused.has_value()) << refused.error().message;
    EXPECT_FALSE(*refused);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(none.taken(), 0);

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
    Takes some(static_cast<std::size_t>(lent.Windows.Length()));
    auto stopped = insolar::core::ComputeWindowPeriodsWatched(lent, p, 1, LastStep::kPastEnd, [&](std::size_t done) {
        last_done = done;
        return ++calls < 2;
    }, some.taker());
    ASSERT_TRUE(stopped.has_value()) << stopped.error().message;
    EXPECT_FALSE(*stopped);
    EXPECT_EQ(calls, 2);
    EXPECT_LT(last_done, static_cast<std::size_t>(lent.Windows.Length()));
    EXPECT_LT(some.taken(), lent.Windows.Length()) << "no window is taken after the stop";

    // A watch that throws stops the run too; its exception reaches the caller after the workers
    // are joined.
    calls = 0;
    Takes thrown(static_cast<std::size_t>(lent.Windows.Length()));
    EXPECT_THROW((void)insolar::core::ComputeWindowPeriodsWatched(lent, p, 2, LastStep::kPastEnd,
                                                                  [&](std::size_t) {
                                                                      if (++calls == 2) throw std::runtime_error("gone");
                                                                      return true;
                                                                  },
                                                                  thrown.taker()),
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

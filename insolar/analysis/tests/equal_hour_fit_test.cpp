// The fitting method of the equal-hour curves beside a slab: footprint nodes carry no value, so a
// level is drawn only where the ground's hours cross it. Checked against an exact ray/box test of
// the slab written here, and, away from the slab, against the curves traced through the grid with
// its footprint nodes at 0 (unchanged to 1e-6).
#include "insolar/analysis/grid_engine.h"

#include "../src/equal_hour_internal.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/shell/sun_date.h"
#include "model_fixtures.h"
#include "sun_closed_form.h"

#include "nexcore/drawing.h"
#include "nexcore/ge_fit.h"
#include "nexcore/ge_poly.h"

#include "platform/host/dbents.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

using namespace analysis_test;

struct Slab {
    double x0, y0, x1, y1, height;
    double distance(double x, double y) const {   // plan distance to the footprint (0 inside)
        const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
        return std::hypot(dx, dy);
    }
};

/// Exact lit minutes of the ground point (x, y): the ray toward the sun of each step tested against
/// the slab's box; each lit step stands for half a step either side within start .. end.
double exact_minutes(const Slab& b, double x, double y, double latitude, double declination, int start, int end,
                     int step) {
    double lit = 0;
    for (int t = start; t - end <= 0; t += step) {
        double h = 0, a = 0;
        sun_at(latitude, declination, t, h, a);
        if (h <= 0) continue;
        const double d[3] = {-std::cos(h) * std::sin(a), -std::cos(h) * std::cos(a), std::sin(h)};
        const double o[3] = {x, y, 0}, lo[3] = {b.x0, b.y0, 0}, hi[3] = {b.x1, b.y1, b.height};
        double t0 = 0, t1 = HUGE_VAL;
        for (int k = 0; k < 3 && t0 <= t1; ++k) {
            if (d[k] == 0) {
                if (o[k] < lo[k] || o[k] > hi[k]) t1 = -1;
                continue;
            }
            const double u = (lo[k] - o[k]) / d[k], v = (hi[k] - o[k]) / d[k];
            t0 = std::max(t0, std::min(u, v));
            t1 = std::min(t1, std::max(u, v));
        }
        if (!(t0 <= t1)) lit += std::min(t + step / 2.0, double(end)) - std::max(t - step / 2.0, double(start));
    }
    return lit;
}

struct Pt {
    double x, y;
};

class EqualHourFit : public ::testing::Test {
protected:
    model_test::Drawing drawing_;
    model_test::CurrentStandard standard_;

    /// The vertices of every curve the fitting method draws for `level` hours.
    std::vector<std::vector<Pt>> fitted(const Slab& b, insolar::analysis::EqualHourSettings s, double level,
                                       const std::pair<TADSGePoint3d, TADSGePoint3d>& window) {
        TDPtrList<TSunBuilding> buildings;
        buildings.Append(box_building(b.x0, b.y0, b.x1, b.y1, 0, b.height));
        TDPtrList<TShadowSource> obstructions;
        TDPtrList<double> levels;
        levels.Append(new double(level));
        const AcDbObjectId layer = InitLayer(L"CURVES", 1);
        std::istringstream in;
        std::ostringstream printed;
        ui::ScriptReader reader(in, /*terminal=*/false, "fit", &printed);
        ui::ReaderScope scope(reader);
        insolar::analysis::FitEqualHourCurves(buildings, obstructions, levels, s, layer, layer, &window);
        std::vector<std::vector<Pt>> curves;
        AcDbBlockTableRecord* ms = nullptr;
        acdbOpenObject(ms, drawing_.db().modelSpaceId(), AcDb::kForWrite);
        std::vector<AcDbObjectId> ids(ms->host_entities().begin(), ms->host_entities().end());
        ms->close();
        for (const AcDbObjectId& id : ids) {
            AcDbPolyline* pl = nullptr;
            if (acdbOpenObject(pl, id, AcDb::kForWrite) != Acad::eOk) continue;
            std::vector<Pt> pts;
            for (unsigned k = 0; k < pl->numVerts(); ++k) {
                AcGePoint2d p;
                pl->getPointAt(k, p);
                pts.push_back({p.x, p.y});
            }
            if (pl->isClosed() && !pts.empty()) pts.push_back(pts.front());
            curves.push_back(pts);
            pl->erase();
            pl->close();
        }
        return curves;
    }

    /// The curves traced through the grid with its footprint nodes at 0, cut off the footprint.
    std::vector<std::vector<Pt>> zero_footprint(const Slab& b, const insolar::analysis::EqualHourSettings& s,
                                               double level, const std::pair<TADSGePoint3d, TADSGePoint3d>& window) {
        TDPtrList<TSunBuilding> buildings;
        buildings.Append(box_building(b.x0, b.y0, b.x1, b.y1, 0, b.height));
        TDPtrList<TShadowSource> obstructions;
        TSqTable2<float> grid;
        TADSGePoint3d origin;
        int columns = 0, rows = 0;
        std::istringstream in;
        std::ostringstream printed;
        ui::ScriptReader reader(in, /*terminal=*/false, "fit", &printed);
        ui::ReaderScope scope(reader);
        EXPECT_TRUE(CalcMultiPointSunlight(buildings, obstructions, s.rule, s.grid_size, s.longitude, s.latitude,
                                           s.declination, s.start, s.end, s.step, s.height, 0, true, 1, columns, rows,
                                           origin, grid, AcDbObjectId::kNull, false, 0, window.first, window.second));
        TPGeFitGraph graph;
        EXPECT_TRUE(VskSubExport::PrepareFit(origin, s.grid_size, rows + 1, columns + 1, grid, graph));
        graph.Fit(level, -1);
        QVObjectList pieces, inside, outside;
        graph.CreateCurve(pieces);
        std::unique_ptr<QVPLine2D> outline(VskSubExport::QVGePoly2DToQVPLine2D(buildings[0]->Outline));
        pieces.CutBy(*outline, inside, outside, inside);
        std::vector<std::vector<Pt>> curves;
        for (int k = 0; k < outside.GetLength(); ++k) {
            const auto* line = dynamic_cast<const QVPLine2D*>(outside.GetAt(k));
            std::vector<Pt> pts;
            for (const AcGePoint3d& p : line->Points()) pts.push_back({p.x, p.y});
            if (line->IsClosed() && !pts.empty()) pts.push_back(pts.front());
            curves.push_back(pts);
        }
        return curves;
    }
};

double declination_of(const wchar_t* name) {
    BuildSTermTables();
    for (POSITION pos = g_STermTable.GetHeadPosition(); pos;) {
        const CSTerm* term = g_STermTable.GetNext(pos);
        if (term->Name == name) return term->Declination.GetValue();
    }
    ADD_FAILURE() << "no such solar term";
    return 0;
}

/// Points of the curves within `reach` of the footprint, and those beyond `clear`, each sampled on
/// every segment so that a curve along a wall shows even between vertices.
void split(const std::vector<std::vector<Pt>>& curves, const Slab& b, double reach, double clear, std::vector<Pt>& near,
           std::vector<Pt>& far) {
    for (const auto& c : curves)
        for (std::size_t k = 0; k < c.size(); ++k) {
            if (b.distance(c[k].x, c[k].y) > clear) far.push_back(c[k]);
            if (k + 1 == c.size()) continue;
            for (double f : {0.0, 0.5}) {
                const Pt p{c[k].x + f * (c[k + 1].x - c[k].x), c[k].y + f * (c[k + 1].y - c[k].y)};
                if (b.distance(p.x, p.y) <= reach) near.push_back(p);
            }
        }
}

/// Whether the ground's exact hours cross `level` near `p`: within 1.5 cells of it (ground only),
/// some point has fewer minutes than the level and some at least as many, to a step either way.
bool crosses_near(const Slab& b, const Pt& p, double g, double level, const insolar::analysis::EqualHourSettings& s) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (double r : {0.0, 0.5 * g, 1.0 * g, 1.5 * g})
        for (int k = 0; k < (r == 0 ? 1 : 16); ++k) {
            const double x = p.x + r * std::cos(k * kPi / 8), y = p.y + r * std::sin(k * kPi / 8);
            if (b.distance(x, y) < 1) continue;
            const double m = exact_minutes(b, x, y, s.latitude, s.declination, s.start, s.end, s.step);
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
    return lo < level * 60 + s.step && hi >= level * 60 - s.step;
}

// A slab alone at latitude 32 on 冬至: its 2-hour and 3-hour curves. With the footprint nodes at 0
// every level ran along the sunny walls, a cell off them, where the ground never drops to the
// level; now a curve near the slab lies only where the ground's hours cross its level, and in open
// ground the curves are those of before.
TEST_F(EqualHourFit, CurvesBesideASlabOnlyWhereTheGroundCrossesTheLevel) {
    const Slab slab{0, 0, 60000, 12000, 30000};
    insolar::analysis::EqualHourSettings s;
    s.longitude = 120;
    s.latitude = 32;
    s.declination = declination_of(L"冬至");
    s.start = 540;
    s.end = 900;
    s.step = 10;
    s.grid_size = 2000;
    s.rule = 0;
    const std::pair<TADSGePoint3d, TADSGePoint3d> window{TADSGePoint3d(-50000, -30000, 0),
                                                         TADSGePoint3d(110000, 110000, 0)};
    const double g = s.grid_size;
    for (double level : {2.0, 3.0}) {
        SCOPED_TRACE(::testing::Message() << level << " h");
        const auto now = fitted(slab, s, level, window);
        const auto before = zero_footprint(slab, s, level, window);
        ASSERT_FALSE(now.empty());

        // The fixture shows the fault: traced with the footprint at 0, the level runs beside the
        // sunny walls where the ground never crosses it.
        std::vector<Pt> near_before, far_before, near_now, far_now;
        split(before, slab, g, 2.5 * g, near_before, far_before);
        split(now, slab, g, 2.5 * g, near_now, far_now);
        int wrong_before = 0;
        for (const Pt& p : near_before) wrong_before += !crosses_near(slab, p, g, level, s);
        EXPECT_GT(wrong_before, 20);

        // Now the curves still reach the slab where the shadow behind it meets its walls, and
        // only there.
        EXPECT_FALSE(near_now.empty());
        for (const Pt& p : near_now) EXPECT_TRUE(crosses_near(slab, p, g, level, s)) << p.x << "," << p.y;

        // In open ground nothing moved: every vertex of one has its twin in the other.
        ASSERT_GT(far_now.size(), 20u);
        auto has_twin = [](const Pt& p, const std::vector<std::vector<Pt>>& curves) {
            for (const auto& c : curves)
                for (const Pt& q : c)
                    if (std::hypot(p.x - q.x, p.y - q.y) <= 1e-6) return true;
            return false;
        };
        for (const Pt& p : far_now) EXPECT_TRUE(has_twin(p, before)) << p.x << "," << p.y;
        for (const Pt& p : far_before) EXPECT_TRUE(has_twin(p, now)) << p.x << "," << p.y;
    }
}

}  // namespace

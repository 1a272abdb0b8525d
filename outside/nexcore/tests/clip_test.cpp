// Clip polygons on the draw stream: what lies inside is hidden (flag 0) or kept (flag 1), the
// boundary always stays, texts go with their anchor; and the clip lists entities keep.
#include "nexcore/entity_base.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// Records the pieces the stream lets through.
class Recorder : public QVGiDrawStreamBase {
public:
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> segments;
    std::vector<AcGePoint3d> texts;
    double length() const {
        double l = 0;
        for (const auto& [a, b] : segments) l += a.distanceTo(b);
        return l;
    }

protected:
    void DoPolyline(const std::vector<AcGePoint3d>& pts, bool closed) override {
        for (size_t i = 0; i + 1 < pts.size(); ++i) segments.emplace_back(pts[i], pts[i + 1]);
        if (closed) segments.emplace_back(pts.back(), pts.front());
    }
    void DoArc(const AcGePoint3d&, double, double, double) override {}
    void DoText(const AcGePoint3d& p, const std::wstring&, double, double, int, int, double, const std::wstring&) override {
        texts.push_back(p);
    }
    void DoFace(const std::array<AcGePoint3d, 4>&, int) override {}
};

// A square 10 x 10 with a notch: an L-shaped polygon, so that a line crosses it twice.
const std::vector<AcGePoint3d> kEll = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}};

TEST(ClipPolygon, HidesOrKeepsTheInsideAndAlwaysTheBoundary) {
    struct Case {
        const char* name;
        AcGePoint3d a, b;
        int flag;
        double visible;   // length drawn
    };
    const Case cases[] = {
        {"through both arms, hidden", {-5, 2, 0}, {15, 2, 0}, 0, 10},
        {"through both arms, kept", {-5, 2, 0}, {15, 2, 0}, 1, 10},
        {"across the notch, hidden", {2, 7, 0}, {8, 7, 0}, 0, 4},   // from x 4 (boundary) to 8 outside
        {"across the notch, kept", {2, 7, 0}, {8, 7, 0}, 1, 2},
        {"along the boundary, hidden", {0, 0, 0}, {10, 0, 0}, 0, 10},
        {"wholly inside, hidden", {1, 1, 0}, {3, 3, 0}, 0, 0},
        {"wholly outside, kept", {20, 20, 0}, {30, 20, 0}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.PushClip(kEll, c.flag);
        r.Line(c.a, c.b);
        r.PopClip();
        EXPECT_NEAR(r.length(), c.visible, 1e-9);
    }
    // Texts go by their anchor: on the boundary they stay under either flag.
    Recorder r;
    r.PushClip(kEll, 0);
    for (auto p : {AcGePoint3d(2, 2, 0), AcGePoint3d(4, 7, 0), AcGePoint3d(8, 8, 0)}) r.Text(p, L"100", 1);
    r.PopClip();
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_TRUE(r.texts[0].isEqualTo(AcGePoint3d(4, 7, 0)));
    // After the last PopClip nothing is clipped; two rings hide the union of their insides.
    r.segments.clear();
    r.PushClip(kEll, 0);
    r.PushClip({{8, -5, 0}, {12, -5, 0}, {12, 12, 0}, {8, 12, 0}}, 0);
    r.Line({-5, 2, 0}, {15, 2, 0});
    r.PopClip();
    r.PopClip();
    EXPECT_NEAR(r.length(), 5 + 3, 1e-9);
    r.segments.clear();
    r.Line({-5, 2, 0}, {15, 2, 0});
    EXPECT_NEAR(r.length(), 20, 1e-9);
    EXPECT_FALSE(r.IsClipped());
}

}  // namespace

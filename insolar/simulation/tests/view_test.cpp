// The simulation view as a window: pixel-format ranking and choice, the camera (whole-model view,
// wheel, pan and look-around drags, arrow keys with their modifiers, the look-at skipped along the
// up vector), the sky picture reader against good and damaged files, the planar shadow matrix, and
// frames read back pixel by pixel against closed-form shadows: world points go to pixels through
// the camera's own matrices, and every sample keeps 3 pixels from any edge of the expected picture.
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/sun_config.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/settings.h"
#include "platform/win/codepage.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/resources.h"

#include "scene_host.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using P = TADSGePoint3d;
using sim_test::HostTest;
namespace fs = std::filesystem;

// π as a double, so angles such as kPi / 8 and degree conversions below stay in double precision.
constexpr double kPi = std::numbers::pi;
// Template id that resources() registers and Holder passes to CDialog; Create and DoModal find the
// dialog only when the two match.
constexpr UINT kHolderDialog = 9401;
// Control id of the static that DDX_Control subclasses into the view; driver lines address the
// view by the same number, as in "@298:wheel=120".
constexpr int kView = 298;
// Client size Holder gives the view. plane_point flips rows with it, and the navigation table's
// drags assume it: a left drag from row 0 to row 240 spans the full height.
constexpr int kWidth = 320, kHeight = 240;

// Compares each axis on its own against an absolute tolerance rather than a distance, so a point
// off by tol on all three axes still passes.
bool near(const P& a, const P& b, double tol = 1e-9) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// ---------------------------------------------------------------------------------------------
// Pure helpers

TEST(PixelFormatRanking, TableOfPairs) {
    struct Case {
        // want is the sign expected from PixelFormatCompare(a, b): negative when a ranks first,
        // zero on a tie. The reverse call must give -want.
        int colour_a, accum_a, depth_a, colour_b, accum_b, depth_b, want;   // want < 0: a first
    } cases[] = {
        {24, 64, 32, 16, 64, 32, -1},   // colour: both below 32, the larger first
        {40, 64, 32, 32, 64, 32, 1},    // 32 (the target) before 40
        {40, 64, 32, 24, 64, 32, 1},    // below the target before above it
        {32, 64, 32, 24, 64, 32, -1},   // the target before a value below it
        {32, 64, 32, 32, 32, 32, -1},   // accumulation 64 before 32
        {32, 64, 32, 32, 64, 16, -1},   // depth 32 before 16
        {32, 64, 24, 32, 64, 16, -1},   // depth both below: the larger first
        {32, 64, 48, 32, 64, 40, 1},    // depth both above: the smaller first
        {32, 64, 32, 32, 64, 32, 0},
    };
    for (const Case& c : cases) {
        const CPixelFormatMask a{1, static_cast<BYTE>(c.colour_a), static_cast<BYTE>(c.accum_a), static_cast<BYTE>(c.depth_a), 8};
        const CPixelFormatMask b{2, static_cast<BYTE>(c.colour_b), static_cast<BYTE>(c.accum_b), static_cast<BYTE>(c.depth_b), 8};
        // Both orders are compared, so a comparator that gets one direction right and is not
        // antisymmetric still fails.
        const int got = PixelFormatCompare(&a, &b), back = PixelFormatCompare(&b, &a);
        SCOPED_TRACE(testing::Message() << c.colour_a << "/" << c.accum_a << "/" << c.depth_a << " vs " << c.colour_b << "/"
                                        << c.accum_b << "/" << c.depth_b);
        // (got > 0) - (got < 0) folds any magnitude to -1, 0 or 1, so the comparator may return
        // any value of the right sign.
        EXPECT_EQ((got > 0) - (got < 0), c.want);
        EXPECT_EQ((back > 0) - (back < 0), -c.want) << "antisymmetric";
    }
    // A total order: over every mix of values, ranking is transitive.
    std::vector<CPixelFormatMask> all;
    // Sixteen masks: four colour depths by four depth sizes, accumulation fixed at 64. Both keys
    // take values below, at and above 32.
    for (int colour : {16, 24, 32, 40})
        for (int depth : {16, 24, 32, 40}) all.push_back({0, static_cast<BYTE>(colour), 64, static_cast<BYTE>(depth), 8});
    // Every ordered triple of the 16 masks, 4096 in all. Rules for different keys that contradict
    // each other would break transitivity here.
    for (auto& a : all)
        for (auto& b : all)
            for (auto& c : all)
                if (PixelFormatCompare(&a, &b) < 0 && PixelFormatCompare(&b, &c) < 0) EXPECT_LT(PixelFormatCompare(&a, &c), 0);
}

// Sets only the fields the selection is tested on. The default flags give a generic,
// double-buffered window format with OpenGL support; a test passes other flags to keep a format
// out.
PIXELFORMATDESCRIPTOR format(BYTE colour, BYTE accum, BYTE depth, BYTE stencil,
                             DWORD flags = PFD_GENERIC_FORMAT | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW) {
    PIXELFORMATDESCRIPTOR d;
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = flags;
    d.cColorBits = colour;
    d.cAccumBits = accum;
    d.cDepthBits = depth;
    d.cStencilBits = stencil;
    return d;
}

// SelectPixelFormat returns a 1-based index into the list, or 0 when nothing qualifies. In the
// first call index 3 is passed over for its stencil, and 32/64/16 at index 2 outranks 24/64/24.
TEST(PixelFormatChoice, CandidatesNeedTwoStencilBitsAndNoneGivesZero) {
    // Format 3 ranks best on the three keys but has 1 stencil bit: the passes count to 2.
    EXPECT_EQ(SelectPixelFormat({format(24, 64, 24, 8), format(32, 64, 16, 8), format(32, 64, 32, 1)}), 2);
    // Colour decides before depth: 32-bit colour with a 16-bit depth buffer beats 24-bit colour
    // with a 32-bit one.
    EXPECT_EQ(SelectPixelFormat({format(32, 64, 16, 8), format(24, 64, 32, 8)}), 1) << "colour comes first";
    // Two stencil bits are enough to stay a candidate, so the 32-bit colour format at index 2
    // wins.
    EXPECT_EQ(SelectPixelFormat({format(24, 64, 24, 8), format(32, 64, 16, 2)}), 2);
    // Not double buffered, no accumulation, accelerated: not candidates.
    EXPECT_EQ(SelectPixelFormat({format(32, 64, 32, 8, PFD_GENERIC_FORMAT | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW),
                                 format(32, 0, 32, 8), format(32, 64, 32, 8, PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW |
                                                                                  PFD_GENERIC_FORMAT | 0x1000)}),
              0);
    // An empty list gives 0, the same as a list without a candidate.
    EXPECT_EQ(SelectPixelFormat({}), 0);
}

// The plane is (a, b, c, d) with a·x + b·y + c·z + d = 0, and the light vector points the way the
// light travels.
TEST(PlanarShadowMatrix, ProjectsAlongTheLightOntoThePlane) {
    CSunSample view;
    auto apply = [&](const P& p) {
        const float* m = view.m_shadowMatrix;
        double out[4];
        // m_shadowMatrix is column-major, as OpenGL loads it: row r of column c sits at m[4c + r].
        // The point is taken as (x, y, z, 1) and divided by w below.
        for (int r = 0; r < 4; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
        return P(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    };
    const double ground[4] = {0, 0, 1, 0};
    ASSERT_TRUE(view.MakePlanarShadowMatrix(ground, P(0, 0, -1)));
    EXPECT_TRUE(near(apply(P(1, 2, 5)), P(1, 2, 0)));
    ASSERT_TRUE(view.MakePlanarShadowMatrix(ground, P(1, 0, -1)));
    // Light (1, 0, -1) moves 1 across for each 1 down, so a point 5 above the ground lands 5
    // further along x: (0, 0, 5) gives (5, 0, 0).
    EXPECT_TRUE(near(apply(P(0, 0, 5)), P(5, 0, 0)));
    // 0·x + 0·y + 1·z - 6 = 0, the plane z = 6.
    const double raised[4] = {0, 0, 1, -6};
    ASSERT_TRUE(view.MakePlanarShadowMatrix(raised, P(0, 1, -1)));
    // (3, 0, 10) stands 4 above z = 6, and light (0, 1, -1) shifts it 4 along y on the way down:
    // (3, 4, 6).
    EXPECT_TRUE(near(apply(P(3, 0, 10)), P(3, 4, 6)));
    float kept[16];
    std::copy(std::begin(view.m_shadowMatrix), std::end(view.m_shadowMatrix), kept);
    // A light with almost no z part runs along the ground plane and has no projection onto it, so
    // the call reports false.
    EXPECT_FALSE(view.MakePlanarShadowMatrix(ground, P(1, 0, 1e-13))) << "light along the plane";
    // On that refusal the matrix built before stays as it was; kept holds the copy taken
    // beforehand.
    EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), view.m_shadowMatrix)) << "the matrix is kept";
}

TEST(ViewCamera, FitViewAndSunVectorWithoutAWindow) {
    CSunSample view;
    view.m_extMin = P(0, 0, 0);
    view.m_extMax = P(100, 50, 30);
    view.FitView();
    // tan(π/8). The expected eye distances below divide by it.
    const double t = std::tan(kPi / 8);
    // The target is the centre of the extents: (100 / 2, 50 / 2, 30 / 2).
    EXPECT_TRUE(near(view.m_target, P(50, 25, 15)));
    EXPECT_NEAR(view.m_eye.x, 50, 1e-9);
    // For this 100 × 50 × 30 model the height term sets the distance: eye y = -1.8 × 30 / t ≈
    // -130.3675.
    EXPECT_NEAR(view.m_eye.y, -1.8 * 30 / t, 1e-9);
    EXPECT_NEAR(view.m_eye.y, -130.3675, 1e-4);
    EXPECT_NEAR(view.m_eye.z, 33, 1e-9);
    // A wide, flat model: the width term wins.
    view.m_extMax = P(600, 50, 30);
    view.FitView();
    // At 600 wide, 600 / 3 = 200 exceeds 1.8 × 30 = 54, so the width term sets the distance.
    EXPECT_NEAR(view.m_eye.y, -600 / 3.0 / t, 1e-9);

    // Before a scene there are no lit states: only the direction, normalised.
    view.SetSunVector(P(0, 3, -4));
    // (0, 3, -4) has length 5, so it becomes (0, 0.6, -0.8).
    EXPECT_TRUE(near(view.m_sunDir, P(0, 0.6, -0.8)));
    EXPECT_EQ(view.m_litState, nullptr);
    // With a scene every lit state is to be computed again.
    view.m_groundFace = QVGe3DFace(P(-10, -10, 0), P(10, -10, 0), P(10, 10, 0), P(-10, 10, 0));
    // BuildScene makes the lit states, one per face. Here the ground is the only face, index 0.
    view.BuildScene();
    EXPECT_TRUE(view.IsFaceLit(0));
    // State 1 is what IsFaceLit leaves for a face it found lit.
    EXPECT_EQ(view.m_litState[0], 1);
    view.SetSunVector(P(0, 0, 1));
    // SetSunVector resets the state to 2 instead of working the face out at once. The next
    // IsFaceLit settles it, and finds the upward sun (0, 0, 1) leaves the ground unlit.
    EXPECT_EQ(view.m_litState[0], 2);
    EXPECT_FALSE(view.IsFaceLit(0)) << "the sun below the horizon";
}

// PlanAngle measures in the xy plane only: (0, 5) from the origin is π/2. Equal plan positions
// give 0, even with height between the points.
TEST(ViewHelpers, PlanAndElevationAngles) {
    EXPECT_NEAR(PlanAngle(P(0, 0, 0), P(0, 5, 9)), kPi / 2, 1e-12);
    EXPECT_EQ(PlanAngle(P(1, 1, 0), P(1, 1, 9)), 0);
    // One across and one up is 45°. Straight down is -π/2, and coincident points give 0 rather
    // than an error.
    EXPECT_NEAR(ElevationAngle(P(0, 0, 0), P(1, 0, 1)), kPi / 4, 1e-12);
    EXPECT_NEAR(ElevationAngle(P(0, 0, 0), P(0, 0, -3)), -kPi / 2, 1e-12);
    EXPECT_EQ(ElevationAngle(P(2, 2, 2), P(2, 2, 2)), 0);
}

// ---------------------------------------------------------------------------------------------
// The sky picture (the reader's cases run in sky_picture_test.cpp under AddressSanitizer)

TEST(SkyFile, TheShippedSkyReads) {
    TSkyPicture sky;
    std::wstring reason;
    std::wstring path;
    // FindFile looks the shipped sky.bmp up by name and writes its wide path into path.
    ASSERT_TRUE(VskExport::FindFile(L"sky.bmp", path));
    // The reader takes a narrow path, so the wide path and the wide reason are both converted to
    // the ANSI code page.
    ASSERT_TRUE(ReadSkyPicture(platform::win::narrow(path), sky, reason)) << platform::win::narrow(reason);
    EXPECT_GT(sky.width, 8);
    EXPECT_GT(sky.height, 8);
    // A view constructed without a window already holds a sky, whose width must match the file
    // read here.
    CSunSample view;
    EXPECT_NE(view.m_skyBits, nullptr);
    EXPECT_EQ(view.m_skyWidth, sky.width);
    // ReadSkyPicture hands back a new[] buffer, which the caller deletes.
    delete[] sky.bits;
}

// ---------------------------------------------------------------------------------------------
// The view in a dialog

/// A dialog that holds the view on its static control 298, sized kWidth × kHeight.
class Holder : public CDialog {
public:
    Holder() : CDialog(kHolderDialog) {}
    // The view is a member, so it outlives the window: tests can read its camera and handles after
    // DoModal or DestroyWindow.
    CSunSample view;
    // Called at the end of OnInitDialog, once the view has been subclassed and sized; tests set
    // the camera or build a scene there.
    std::function<void(Holder&)> on_init;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        // The subclassing here is what gives the view its window and its message handling.
        DDX_Control(dx, kView, view);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Places the view 4 px in from the dialog's corner, at exactly kWidth × kHeight; the
        // sampling grid and the unprojection rely on that client size.
        view.MoveWindow(4, 4, kWidth, kHeight, TRUE);
        if (on_init) on_init(*this);
        // TRUE lets the dialog give the focus to its default control.
        return TRUE;
    }
};

// Built once and never freed. Each fixture activates it through a ResourceScope for as long as a
// test runs.
ui::ResourceModule& resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("view_test");
        ui::DialogTemplate t;
        t.id = kHolderDialog;
        t.caption = L"日照仿真";
        // Without SS_NOTIFY a static control is transparent to the mouse (HTTRANSPARENT), so the
        // view would miss the clicks and drags the driver sends.
        t.add_control(kView, ui::ControlKind::Static, L"", SS_NOTIFY);
        // The Cancel button is what the driver's @CANCEL presses to end DoModal.
        t.add_control(IDCANCEL, ui::ControlKind::Button, L"关闭");
        m->add_dialog(std::move(t));
        return m;
    }();
    return *module;
}

/// Light from the south, 45 degrees up.
const P kSouthLight = [] {
    // Light travelling north and downward in equal parts, scaled to length 1 so it falls at 45°.
    P l(0, 1, -1);
    l.Normalize();
    return l;
}();

/// A convex polygon in space.
using Polygon = std::vector<P>;

// The corners run round the rectangle, counter-clockwise seen from above.
Polygon rect_xy(double x0, double y0, double x1, double y1, double z) { return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}; }
/// The walls and the top of a box, as polygons.
std::vector<Polygon> box(double x0, double y0, double x1, double y1, double z0, double z1) {
    // Returns four walls, then the top at z1 and the bottom at z0. Each quad lists its corners in
    // order round its edge, which the side test in hits needs.
    return {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
            {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}},
            rect_xy(x0, y0, x1, y1, z1), rect_xy(x0, y0, x1, y1, z0)};
}

double dot(const P& a, const P& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P cross(const P& a, const P& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
P scale(const P& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

/// Whether the ray o + t·d meets the polygon for t in (lo, hi).
bool hits(const Polygon& poly, const P& o, const P& d, double lo, double hi) {
    // The normal is left unnormalised. The first three corners must not be collinear, and the
    // polygon must be planar and convex.
    const P n = cross(poly[1] - poly[0], poly[2] - poly[0]);
    const double den = dot(n, d);
    // A ray running parallel to the plane never counts as a hit.
    if (std::fabs(den) < 1e-12) return false;
    // The ray meets the plane where n·(o + t·d − p0) = 0, that is t = n·(p0 − o) / n·d.
    const double t = dot(n, poly[0] - o) / den;
    // The interval is open, so a ray that starts on a surface or stops at one is not blocked by
    // that surface.
    if (t <= lo || t >= hi) return false;
    const P x = o + scale(d, t);
    int sign = 0;
    // Inside test for a convex polygon: the cross of each edge with the point's offset, projected
    // on n, must keep one sign. A zero (the point on an edge's line) is ignored, so points on the
    // boundary count as inside.
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const double s = dot(n, cross(poly[(i + 1) % poly.size()] - poly[i], x - poly[i]));
        const int here = s > 1e-12 ? 1 : s < -1e-12 ? -1 : 0;
        if (here && sign && here != sign) return false;
        if (here) sign = here;
    }
    return true;
}

// True as soon as one polygon blocks the ray within (lo, hi).
bool any_hit(const std::vector<Polygon>& polys, const P& o, const P& d, double lo, double hi) {
    for (const Polygon& p : polys)
        if (hits(p, o, d, lo, hi)) return true;
    return false;
}

/// What a frame should show on one receiving plane z = `height`, within [x0, x1] × [y0, y1].
struct Expectation {
    // height is the plane's z. The x and y bounds limit which part of the plane is judged, by
    // default 60 either side of the origin.
    double height = 0;
    double x0 = -60, y0 = -60, x1 = 60, y1 = 60;
    std::vector<Polygon> occluders;   // drawn surfaces that can hide the plane
    std::vector<Polygon> casters;     // what throws a shadow onto it
};

struct Samples {
    std::vector<int> lit, dim;   // luminance (r + g + b) of clean samples
    // An empty side gives 9999 or -1. expect_split compares the two only when both sides have
    // samples.
    int min_lit() const { return lit.empty() ? 9999 : *std::min_element(lit.begin(), lit.end()); }
    int max_dim() const { return dim.empty() ? -1 : *std::max_element(dim.begin(), dim.end()); }
};

class ViewFrameTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        templates_ = std::make_unique<ui::ResourceScope>(resources());
        // An unanswered pick would leave the driver waiting inside Create's model pick.
        start("\n");   // the model pick: Enter takes every model (the drawing is empty)
        holder_.on_init = [](Holder&) {};
        // A modeless Create: OnInitDialog has sized the view before the checks below run.
        ASSERT_TRUE(holder_.Create(kHolderDialog));
        ASSERT_TRUE(view().HasContext());
        // The shadow passes need at least two stencil bits. The message names the chosen format,
        // so a host without one can be recognised.
        GLint stencil = 0;
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        ASSERT_GE(stencil, 2) << "format " << GetPixelFormat(view().m_pDC->GetSafeHdc());
        // Every frame test starts with light from the south at 45°; scene() keeps whatever
        // direction is set.
        view().SetSunVector(kSouthLight);
    }
    void TearDown() override {
        // The window goes before the resource scope and the host, while both are still there for
        // its destruction.
        holder_.DestroyWindow();
        templates_.reset();
        HostTest::TearDown();
    }
    CSunSample& view() { return holder_.view; }

    /// The ground 200 m square and `slabs` boxes; extents and base from them.
    void scene(const std::vector<std::array<double, 6>>& slabs, const std::vector<Polygon>& roofs = {},
               const std::vector<std::array<double, 6>>& balconies = {}) {
        CSunSample& v = view();
        v.m_groundFace = QVGe3DFace(P(-100, -100, 0), P(100, -100, 0), P(100, 100, 0), P(-100, 100, 0));
        // Every list is emptied first, so scene() can be called again in the same test, as
        // ShadowHeightCutsWhatCasts does for each case.
        v.m_slabs.Reset();
        v.m_slabCaps.Reset();
        v.m_balconies.Reset();
        v.m_balconyCaps.Reset();
        v.m_roofFaces.Reset();
        v.m_windows.Reset();
        // Bottom and top start inverted so the first box or roof corner sets both. With no slabs
        // and no roofs they stay at 1e9 and -1e9.
        double bottom = 1e9, top = -1e9;
        auto add = [&](const std::array<double, 6>& b, TDPtrList<TDbSlab>& list, TDPtrList<QVGeTriangle>& caps) {
            const auto [x0, y0, x1, y1, z0, z1] = b;
            // A slab is a footprint at z 0 plus a base elevation and a height: base z0, height z1
            // - z0.
            list.Append(new TDbSlab(TBulgeOutline{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, z0, z1 - z0));
            // The top cap is two triangles that split the rectangle along its (x0, y0)–(x1, y1)
            // diagonal.
            caps.Append(new QVGeTriangle(P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1)));
            caps.Append(new QVGeTriangle(P(x0, y0, z1), P(x1, y1, z1), P(x0, y1, z1)));
            bottom = std::min(bottom, z0);
            top = std::max(top, z1);
        };
        for (const auto& b : slabs) add(b, v.m_slabs, v.m_slabCaps);
        for (const auto& b : balconies) add(b, v.m_balconies, v.m_balconyCaps);
        for (const Polygon& r : roofs) {
            // A three-corner roof repeats its first corner as the fourth.
            v.m_roofFaces.Append(new QVGe3DFace(r[0], r[1], r[2], r.size() == 4 ? r[3] : r[0]));
            for (const P& p : r) bottom = std::min(bottom, p.z), top = std::max(top, p.z);
        }
        // The model's base and top bound the shadow-height cut. They are set before BuildScene,
        // which builds from them.
        v.m_modelBottom = bottom;
        v.m_modelTop = top;
        v.BuildScene();
        // Re-applying the current direction makes the lit states that BuildScene just created be
        // worked out again.
        v.SetSunVector(v.m_sunDir);
    }
    void camera(const P& eye, const P& target) {
        view().m_eye = eye;
        view().m_target = target;
        // RefreshCamera rebuilds the GL matrices from eye and target; setting the fields alone
        // changes nothing on screen.
        view().RefreshCamera();
    }
    /// Paints a frame and keeps the camera's matrices.
    void frame() {
        // InvalidateRect with UpdateWindow paints at once. pump_messages then lets any messages
        // that follow the paint run before the matrices are read.
        view().InvalidateRect(nullptr, TRUE);
        view().UpdateWindow();
        ui::pump_messages();
        // Read from the current context after the paint, so these are the matrices the frame was
        // drawn with; plane_point and the wall scans unproject with them.
        glGetDoublev(GL_PROJECTION_MATRIX, proj_);
        glGetDoublev(GL_MODELVIEW_MATRIX, model_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        // A fresh DC on the painted window for each frame; pixel() reads back through it.
        picture_ = std::make_unique<CClientDC>(&view());
        if (const char* dump = std::getenv("VIEW_TEST_DUMP")) {   // a look at the frames while debugging
            CBitmap shot;
            ui::window_snapshot(view(), shot);
            // frames_ numbers the dumped PNGs, so each frame of a run keeps its own file.
            ui::gdi::write_png(shot, std::string(dump) + "/frame-" + std::to_string(frames_++) + ".png");
        }
    }
    int frames_ = 0;
    COLORREF pixel(int x, int row) { return picture_->GetPixel(x, row); }
    // Sum of the three channels, 0 to 765.
    static int luminance(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

    /// The point of plane z = h seen at pixel (x, row), if the pixel's ray meets it in front.
    std::optional<P> plane_point(double x, double row, double h) {
        // Pixel centres with y flipped: window rows count down from the top and GL's y counts up,
        // so row 0 becomes wy = 239.5.
        const double wx = x + 0.5, wy = kHeight - row - 0.5;
        P a, b;
        // Depths 0 and 1 give the ray's points on the near and far planes.
        gluUnProject(wx, wy, 0, model_, proj_, viewport_, &a.x, &a.y, &a.z);
        gluUnProject(wx, wy, 1, model_, proj_, viewport_, &b.x, &b.y, &b.z);
        const P d = b - a;
        // A ray level with the plane never reaches it.
        if (std::fabs(d.z) < 1e-12) return std::nullopt;
        const double t = (h - a.z) / d.z;
        // The parameter runs along near → far, so outside (0, 1) the plane lies in front of the
        // near plane or past the far one.
        if (t <= 0 || t >= 1) return std::nullopt;
        return a + scale(d, t);
    }
    /// -1 not seen (hidden, off the plane's part), 0 in shadow, 1 lit.
    int classify(const Expectation& e, double x, double row) {
        const auto q = plane_point(x, row, e.height);
        // No hit, or a hit outside the judged rectangle, is not judged at all.
        if (!q || q->x < e.x0 || q->x > e.x1 || q->y < e.y0 || q->y > e.y1) return -1;
        const P eye = view().m_eye;
        // The segment runs from the eye (t = 0) to q (t = 1) with both ends excluded, so q's own
        // surface does not hide it.
        if (any_hit(e.occluders, eye, *q - eye, 1e-9, 1 - 1e-9)) return -1;
        P to_sun = view().m_sunDir;
        // m_sunDir is the way the light travels, so reversed it points at the sun. Any caster
        // along that ray, however far, shades q.
        to_sun.Reverse();
        return any_hit(e.casters, *q, to_sun, 1e-9, 1e9) ? 0 : 1;
    }
    /// Samples every 4th pixel whose class holds 3 pixels around it.
    Samples sample(const Expectation& e) {
        Samples s;
        // A grid every 4 pixels, kept 4 pixels in from each edge, so the ±3 neighbours stay inside
        // the frame.
        for (int row = 4; row < kHeight - 4; row += 4)
            for (int x = 4; x < kWidth - 4; x += 4) {
                const int c = classify(e, x, row);
                if (c < 0) continue;
                bool clean = true;
                // The 3 × 3 pattern 3 pixels apart, centre included, must all share the class.
                // Samples near a shadow edge or a silhouette are dropped, since rasterisation can
                // move an edge by a pixel or two.
                for (int dy = -3; dy <= 3 && clean; dy += 3)
                    for (int dx = -3; dx <= 3 && clean; dx += 3) clean = classify(e, x + dx, row + dy) == c;
                if (!clean) continue;
                (c ? s.lit : s.dim).push_back(luminance(pixel(x, row)));
            }
        return s;
    }
    void expect_split(const Samples& s, bool want_dim, bool want_lit, const char* what) {
        SCOPED_TRACE(what);
        // A side expected to appear needs at least 10 clean samples; a side not expected must have
        // none.
        if (want_lit) EXPECT_GE(s.lit.size(), 10u) << "lit samples";
        else EXPECT_TRUE(s.lit.empty());
        if (want_dim) EXPECT_GE(s.dim.size(), 10u) << "shadow samples";
        else EXPECT_TRUE(s.dim.empty()) << s.dim.size() << " samples in shadow";
        // A 20-point luminance margin between the darkest lit sample and the brightest shadow
        // sample, out of 765.
        if (!s.lit.empty() && !s.dim.empty())
            EXPECT_GT(s.min_lit(), s.max_dim() + 20) << "every lit sample brighter than every shadow sample";
    }

    std::unique_ptr<ui::ResourceScope> templates_;
    // As a member the holder, and with it the view, outlives DestroyWindow, so the cursor test can
    // check the view's handles afterwards.
    Holder holder_;
    double proj_[16] = {}, model_[16] = {};
    GLint viewport_[4] = {};
    std::unique_ptr<CClientDC> picture_;
};

TEST_F(ViewFrameTest, CubeLeavesItsClosedFormShadowOnTheGround) {
    // A 10 m cube on the ground. With 45° light from the south it shades the ground from y 10 to y
    // 20.
    scene({{0, 0, 10, 10, 0, 10}});
    // From the south-west and above, looking at the ground north of the cube where the shadow
    // falls.
    camera(P(-30, -20, 50), P(5, 15, 0));
    frame();
    Expectation e;
    e.occluders = box(0, 0, 10, 10, 0, 10);
    // The cube both hides the ground behind it and casts onto it.
    e.casters = e.occluders;
    const Samples s = sample(e);
    expect_split(s, true, true, "cube");

    // The same scene with the sun on the horizon: every surface dim, and no sky.
    view().SetSunVector(P(0, 1, 0));
    frame();
    // With no casters classify marks every visible ground sample as lit, so flat.lit holds all of
    // them.
    e.casters.clear();
    const Samples flat = sample(e);
    ASSERT_GE(flat.lit.size(), 10u);
    // Each one must be darker than the darkest sunlit sample of the first frame by more than 20.
    for (int l : flat.lit) EXPECT_LT(l, s.min_lit() - 20) << "the ground is dim all over";
}

TEST_F(ViewFrameTest, SkyOnlyWhileTheSunStandsClearlyUp) {
    scene({{0, 0, 10, 10, 0, 10}});
    camera(P(5, -60, 5), P(5, 0, 5));   // the horizon across the middle: sky in the upper half
    // -0.7 is well above the horizon and shows a sky; -1e-9 and -1e-13 are too close to the
    // horizon for one.
    for (const auto& [z, sky] : std::vector<std::pair<double, bool>>{{-0.7, true}, {-1e-9, false}, {-1e-13, false}}) {
        SCOPED_TRACE(z);
        P l(0, 1, z);
        view().SetSunVector(l);
        frame();
        // Row 3 of the centre column lies in the upper half, where the sky would show.
        const COLORREF top = pixel(kWidth / 2, 3);
        // Black at that pixel means no sky was drawn.
        EXPECT_EQ(top != RGB(0, 0, 0), sky) << std::hex << top;
    }
    // Between -1e-6 and -1e-12 the ground is still lit and takes shadows: the cube's shadow
    // runs far north, so the ground beside the cube is brighter than the ground behind it.
    view().SetSunVector(P(0, 1, -1e-9));
    // The cube test's camera again, to see the ground and the very long shadow running north.
    camera(P(-30, -20, 50), P(5, 15, 0));
    frame();
    Expectation e;
    e.occluders = box(0, 0, 10, 10, 0, 10);
    e.casters = e.occluders;
    expect_split(sample(e), true, true, "sun just above the horizon");
}

TEST_F(ViewFrameTest, ShadowHeightCutsWhatCasts) {
    struct Case {
        const char* what;
        double height;
        std::vector<std::array<double, 6>> slabs;
        std::vector<Polygon> roofs;
        double plane;                        // the receiving plane
        std::vector<Polygon> occluders, casters;
        // Whether shadow samples should appear on the judged plane; lit samples are expected in
        // every case.
        bool dim;
    };
    // A roof rising from z 4 at y 0 to z 8 at y 20, which crosses 6 at y 10.
    const Polygon roof48 = {{0, 0, 4}, {20, 0, 4}, {20, 20, 8}, {0, 20, 8}};
    // The part of roof48 above 6, from y 10 to y 20: the only part expected to cast.
    const Polygon roof48_above6 = {{0, 10, 6}, {20, 10, 6}, {20, 20, 8}, {0, 20, 8}};
    // A roof whose low edge sits 0.005 above the cut, so the whole roof lies above 6 and casts.
    const Polygon low_corner = {{0, 0, 6.005}, {10, 0, 6.005}, {10, 10, 10}, {0, 10, 10}};
    // The first three judge the plane at the cut. The last two judge the ground at z 0 and the
    // plane at z -5, each with the whole box hiding and casting.
    std::vector<Case> cases = {
        {"slab 0-4 under the cut at 6", 6, {{0, 0, 10, 10, 0, 4}}, {}, 6, {}, {}, false},
        {"slab 0-10 cut at 6", 6, {{0, 0, 10, 10, 0, 10}}, {}, 6, box(0, 0, 10, 10, 6, 10), box(0, 0, 10, 10, 6, 10), true},
        {"roof 4-8 casts only above 6", 6, {}, {roof48}, 6, {roof48}, {roof48_above6}, true},
        // A podium far off keeps the model's base at 0, so that the cut applies.
        {"lowest corner at 6.005", 6, {{40, -40, 45, -35, 0, 4}}, {low_corner}, 6, {low_corner}, {low_corner}, true},
        {"height 5 over a base at 10", 5, {{0, 0, 10, 10, 10, 20}}, {}, 0, box(0, 0, 10, 10, 10, 20), box(0, 0, 10, 10, 10, 20), true},
        {"height -5 over a base at 0", -5, {{0, 0, 10, 10, 0, 10}}, {}, -5, box(0, 0, 10, 10, 0, 10), box(0, 0, 10, 10, 0, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(c.slabs, c.roofs);
        // (0, 2, -1) falls 1 for every 2 north, so a 4 m caster throws a shadow 8 m long.
        view().SetSunVector(P(0, 2, -1));   // long shadows to the north, seen from the north-west
        view().SetShadowHeight(c.height);
        // The camera stands 45 above the judged plane, looking at its part north of the models.
        camera(P(-35, 45, c.plane + 45), P(8, 12, c.plane));
        frame();
        Expectation e;
        // An empty caster list means nothing should shade the plane, so every clean sample on it
        // must be lit.
        e.height = c.plane;
        e.occluders = c.occluders;
        e.casters = c.casters;
        expect_split(sample(e), c.dim, true, c.what);
    }
}

TEST_F(ViewFrameTest, HiddenRoofsAndBalconiesNeitherDrawNorCast) {
    const Polygon roof = {{0, 0, 8}, {10, 0, 8}, {10, 10, 8}, {0, 10, 8}};
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all shadows" : "ground shadows");
        // No slabs: a flat roof at z 8 and, to the west, a balcony box from z 3 to z 6.
        scene({}, {roof}, {{-20, 0, -10, 10, 3, 6}});
        view().m_bShowRoofs = false;
        view().m_bShowBalconies = false;
        if (all) {
            // All-shadow mode needs the face count within the limit and every face-pair row
            // computed before SetAllShadows(true).
            ASSERT_TRUE(view().CheckFaceLimit());
            for (int i = 0; i < view().m_faceCount; ++i) view().ComputeFacePairRow(i);
        }
        view().SetAllShadows(all);
        camera(P(-40, -25, 50), P(-5, 15, 0));
        frame();
        Expectation e;
        // The default Expectation judges the ground with nothing hiding or shading it, so every
        // sample must be lit.
        expect_split(sample(e), false, true, "nothing hidden casts");
        // Shown again, both cast.
        view().m_bShowRoofs = true;
        view().m_bShowBalconies = true;
        frame();
        e.occluders = box(-20, 0, -10, 10, 3, 6);
        e.occluders.push_back(roof);
        e.casters = e.occluders;
        expect_split(sample(e), true, true, "shown, they cast");
        // Returns to ground shadows and frees the pair matrix, so the next pass of the loop, which
        // rebuilds the scene, starts from the same state.
        view().SetAllShadows(false);
        view().FreeFacePairMatrix();
    }
}

TEST_F(ViewFrameTest, AllShadowsDarkenALowRoofUnderATowerAndAWallFacingAway) {
    // A roof at z 5 north of the 30 m tower. The tower's shadow, 30 m long at 45°, reaches y 40
    // and covers part of the roof.
    const Polygon low_roof = rect_xy(-10, 12, 20, 45, 5);
    scene({{0, 0, 10, 10, 0, 30}}, {low_roof});
    ASSERT_TRUE(view().CheckFaceLimit());
    for (int i = 0; i < view().m_faceCount; ++i) view().ComputeFacePairRow(i);
    view().SetAllShadows(true);
    // High above the tower's south side, looking north over the low roof.
    camera(P(5, 0, 80), P(5, 30, 0));
    frame();
    Expectation e;
    e.height = 5;
    // Only the low roof's own rectangle at z 5 is judged.
    e.x0 = -10, e.x1 = 20, e.y0 = 12, e.y1 = 45;
    e.occluders = box(0, 0, 10, 10, 0, 30);
    e.casters = e.occluders;
    expect_split(sample(e), true, true, "the low roof");

    // The tower's north wall faces away from the sun: dim all over in this mode, darker than the
    // same wall in the ground-shadow mode (which lights walls without shadows).
    auto north_wall = [&] {
        // From the north at mid height, looking south at the tower's north wall, y = 10.
        camera(P(5, 60, 15), P(5, 10, 15));
        frame();
        std::vector<int> l;
        for (int row = 0; row < kHeight; row += 4)
            for (int x = 0; x < kWidth; x += 4) {
                // Points of the wall y = 10 between 2 and 8 m across, 2 and 28 m up.
                const double wx = x + 0.5, wy = kHeight - row - 0.5;
                P a, b;
                gluUnProject(wx, wy, 0, model_, proj_, viewport_, &a.x, &a.y, &a.z);
                gluUnProject(wx, wy, 1, model_, proj_, viewport_, &b.x, &b.y, &b.z);
                // Where the pixel's ray crosses the wall's plane y = 10.
                const double t = (10 - a.y) / (b.y - a.y);
                const P q = a + scale(b - a, t);
                // Only points well inside the wall's face are taken, clear of its corners and its
                // top.
                if (q.x > 2 && q.x < 8 && q.z > 7 && q.z < 28) l.push_back(luminance(pixel(x, row)));
            }
        return l;
    };
    const std::vector<int> dim = north_wall();
    // At least 20 wall samples, so that the comparison means something.
    ASSERT_GE(dim.size(), 20u);
    view().SetAllShadows(false);
    const std::vector<int> plain = north_wall();
    // Same camera, same pixels: both modes must yield the same number of samples.
    ASSERT_EQ(plain.size(), dim.size());
    // The brightest sample of the all-shadow mode must sit more than 15 below the dimmest sample
    // of the ground-shadow mode.
    EXPECT_LT(*std::max_element(dim.begin(), dim.end()) + 15, *std::min_element(plain.begin(), plain.end()));
    // A spread of at most 6 luminance across the wall in all-shadow mode.
    EXPECT_LE(*std::max_element(dim.begin(), dim.end()) - *std::min_element(dim.begin(), dim.end()), 6) << "evenly dim";
}

TEST_F(ViewFrameTest, WindowGlassSpansItsHeightAndIsCutAtTheShadowHeight) {
    scene({});
    delete[] view().m_skyBits;   // a plain black background behind the glass
    view().m_skyBits = nullptr;
    // A sill at z 3 from x 0 to x 10 along y 0, carrying 1.5 m of glass, so the glass reaches z
    // 4.5.
    view().m_windows.Append(new TSillSegment(P(0, 0, 3), P(10, 0, 3), 1.5));
    // Straight at the glass from 6 m south, at its mid height of 3.75.
    camera(P(5, -6, 3.75), P(5, 0, 3.75));
    auto glass_rows = [&](double h) {
        view().SetShadowHeight(h);
        frame();
        std::vector<std::pair<double, bool>> out;   // height of the sample, green
        for (int row = 0; row < kHeight; ++row) {
            // Only the centre column of the frame is scanned.
            const double wx = kWidth / 2 + 0.5, wy = kHeight - row - 0.5;
            P a, b;
            gluUnProject(wx, wy, 0, model_, proj_, viewport_, &a.x, &a.y, &a.z);
            gluUnProject(wx, wy, 1, model_, proj_, viewport_, &b.x, &b.y, &b.z);
            // The height at which this row's ray crosses the window plane y = 0.
            const P q = a + scale(b - a, (0 - a.y) / (b.y - a.y));
            const COLORREF c = pixel(kWidth / 2, row);
            // A pixel counts as green when G leads R by more than 20 and B by more than 10.
            out.emplace_back(q.z, GetGValue(c) > GetRValue(c) + 20 && GetGValue(c) > GetBValue(c) + 10);
        }
        return out;
    };
    const double px = 0.15;   // a little more than 3 pixels at this distance
    // At cut 0 the glass shows from the sill at 3 up to 4.5; at cut 4 it shows only from 4 to 4.5.
    for (const auto& [h, from] : std::vector<std::pair<double, double>>{{0, 3}, {4, 4}}) {
        SCOPED_TRACE(h);
        int inside = 0;
        for (const auto& [z, green] : glass_rows(h)) {
            // Rows within px of either boundary are skipped, since rasterisation can move an edge
            // there.
            if (std::fabs(z - from) < px || std::fabs(z - 4.5) < px) continue;
            const bool want = z > from && z < 4.5;
            EXPECT_EQ(green, want) << "at height " << z;
            inside += want;
        }
        // More than 5 rows must fall inside the span, so the check cannot pass on an empty one.
        EXPECT_GT(inside, 5);
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation through the driver, as a user would

class ViewNavigationTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        templates_ = std::make_unique<ui::ResourceScope>(resources());
    }
    void TearDown() override {
        templates_.reset();
        HostTest::TearDown();
    }
    /// Runs the holder dialog with the camera at eye → target, then `lines` and Cancel; the
    /// camera as it was at the end.
    std::pair<P, P> run(const P& eye, const P& target, const std::string& lines) {
        Holder holder;
        holder.on_init = [&](Holder& h) {
            h.view.m_eye = eye;
            h.view.m_target = target;
            h.view.RefreshCamera();
        };
        start("\n" + lines + "@CANCEL\n");
        // DoModal returns once @CANCEL presses Cancel; the view keeps the camera it ended with.
        holder.DoModal();
        // An empty failure means the reader took every line.
        EXPECT_EQ(reader_->failure(), "") << printed();
        return {holder.view.m_eye, holder.view.m_target};
    }
    std::unique_ptr<ui::ResourceScope> templates_;
};

void expect_point(const P& got, const P& want, const char* what) {
    EXPECT_TRUE(near(got, want, 1e-6))
        << what << ": (" << got.x << ", " << got.y << ", " << got.z << ") instead of (" << want.x << ", " << want.y << ", " << want.z << ")";
}

TEST_F(ViewNavigationTest, WheelDragsAndKeys) {
    const P eye(0, -50, 0), target(0, 0, 0);
    // The walk step divided by 1000: the amount by which one arrow key moves the camera in these
    // cases.
    const double step = g_nWalkDistStep / 1000.0;
    struct Case {
        const char* line;
        P eye, target;
    };
    // Each line runs in a fresh dialog from eye (0, -50, 0) looking at the origin. Any wheel delta
    // moves eye and target 10 along the view, once per message. A 12-pixel middle drag moves them
    // 3; a 9-pixel drag moves nothing. Left drags only turn the target about the eye.
    const Case cases[] = {
        {"@298:wheel=120\n", {0, -40, 0}, {0, 10, 0}},
        {"@298:wheel=-1\n", {0, -60, 0}, {0, -10, 0}},
        {"@298:wheel=-480\n", {0, -60, 0}, {0, -10, 0}},   // one message, one step
        {"@298:mdrag=100,100,109,100\n", eye, target},   // under 10 pixels: nothing
        {"@298:mdrag=100,100,112,100\n", {-3, -50, 0}, {-3, 0, 0}},   // the scene follows: 3 m left
        {"@298:mdrag=100,100,100,88\n", {0, -50, -3}, {0, 0, -3}},
        {"@298:ldrag=100,0,100,240\n", eye, {0, -50, -50}},   // full height down: looks straight down
        {"@298:ldrag=0,100,320,100\n", eye, {-50, -50, 0}},   // full width right: the view turns 90° left
        {"@298:key=Up,3\n", {0, -50 + 3 * step, 0}, {0, 3 * step, 0}},
        {"@298:key=Down\n", {0, -50 - step, 0}, {0, -step, 0}},
        {"@298:key=Left\n", {-step, -50, 0}, {-step, 0, 0}},
        {"@298:key=Ctrl+Up,2\n", {0, -50, 2 * step}, {0, 0, 2 * step}},
        {"@298:key=Ctrl+Shift+Left\n", eye, {-50, -50, 0}},   // Ctrl wins: a quarter turn
        {"@298:key=Ctrl+Right\n", eye, {50, -50, 0}},
        {"@298:key=Shift+Left\n", eye, {-50 * std::sin(g_nWalkAngleStep), -50 + 50 * std::cos(g_nWalkAngleStep), 0}},
        {"@298:key=A\n", eye, target},
        {"@298:key=7\n", eye, target},
        {"@298:key=Escape\n", eye, target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // run() opens a new dialog each time, so no case inherits the camera of the one before.
        const auto [e, t] = run(eye, target, c.line);
        expect_point(e, c.eye, "eye");
        expect_point(t, c.target, "target");
    }
}

TEST_F(ViewNavigationTest, TiltStopsShortOfStraightUp) {
    // From 85 degrees up, two steps of 5 degrees: 89, where the view still looks up.
    const P eye(0, 0, 0);
    const double plan = 10;
    // The target is 10 away in plan and stands 85° above the eye.
    const P target(0, plan, plan * std::tan(85 * kPi / 180));
    const auto [e, t] = run(eye, target, "@298:key=Shift+Up,2\n");
    expect_point(e, eye, "eye");
    // Two 5° steps would reach 95°; the tilt stops at 89°.
    EXPECT_NEAR(ElevationAngle(e, t), 89 * kPi / 180, 1e-9);
    const auto [e2, t2] = run(eye, P(0, plan, 0), "@298:key=Shift+Down,3\n");
    // From level, three 5° steps down give -15°.
    EXPECT_NEAR(ElevationAngle(e2, t2), -15 * kPi / 180, 1e-9);
}

TEST_F(ViewNavigationTest, BadActionsAreRefused) {
    // An unknown key name, a repeat count of 0, a wheel value that is no number, and a drag with
    // three numbers: each one must leave a failure in the reader.
    for (const char* line : {"@298:key=Ctrl+Nope\n", "@298:key=Up,0\n", "@298:wheel=lots\n", "@298:ldrag=1,2,3\n"}) {
        SCOPED_TRACE(line);
        Holder holder;
        start(std::string("\n") + line + "@CANCEL\n");
        holder.DoModal();
        EXPECT_NE(reader_->failure(), "");
    }
}

TEST_F(ViewNavigationTest, NoLookAtAlongTheUpVector) {
    Holder holder;
    double straight[16] = {}, slanted[16] = {}, perspective[16] = {};
    holder.on_init = [&](Holder& h) {
        h.view.m_eye = P(0, 0, 100);
        h.view.m_target = P(0, 0, 0);
        h.view.RefreshCamera();
        // Straight down, the view direction runs along the up vector. The projection then has to
        // equal the plain perspective built below, with no look-at folded in.
        glGetDoublev(GL_PROJECTION_MATRIX, straight);
        h.view.m_target = P(0, 1, 0);
        h.view.RefreshCamera();
        glGetDoublev(GL_PROJECTION_MATRIX, slanted);
        // The reference perspective is built with the same arguments, and the matrix mode is put
        // back to modelview afterwards.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, static_cast<float>(kWidth) / static_cast<float>(kHeight), 0.1, 100000.0);
        glGetDoublev(GL_PROJECTION_MATRIX, perspective);
        glMatrixMode(GL_MODELVIEW);
    };
    start("\n@CANCEL\n");
    holder.DoModal();
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(straight[i], perspective[i]) << i;
    int differ = 0;
    // With the target 1 off in y the look-at applies, so at least one element must differ from the
    // plain perspective.
    for (int i = 0; i < 16; ++i) differ += std::fabs(slanted[i] - perspective[i]) > 1e-9;
    EXPECT_GT(differ, 0) << "a slanted view gets its look-at";
}

TEST_F(ViewFrameTest, CursorsFollowTheDragsAndTheWindowReleasesItsContexts) {
    // Cursor ids are compared as handle values, the form in which GetCursor reports them here.
    auto cursor = [](UINT id) { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id)); };
    // Client point (20, 20) packed into the mouse message's lParam.
    const LPARAM at = MAKELONG(20, 20);
    view().SendMessage(WM_MBUTTONDOWN, MK_MBUTTON, at);
    EXPECT_EQ(GetCursor(), cursor(CSunSample::kPanCursor));
    EXPECT_TRUE(view().m_bPanning);
    view().SendMessage(WM_MBUTTONUP, 0, at);
    EXPECT_EQ(GetCursor(), cursor(CSunSample::kIdleCursor));
    view().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(GetCursor(), cursor(CSunSample::kLookCursor));
    EXPECT_TRUE(view().m_bLooking);
    view().SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(view().m_bLooking);
    EXPECT_EQ(GetCursor(), cursor(CSunSample::kIdleCursor));
    // Destroying the holder destroys the view, which has to release its GL context, its DC and its
    // idle cursor; the view object is checked afterwards.
    holder_.DestroyWindow();
    EXPECT_EQ(view().m_hRC, nullptr);
    EXPECT_EQ(view().m_pDC, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(view().m_hIdleCursor, nullptr);
}

// ---------------------------------------------------------------------------------------------
// A district, written by the driver's snapshot and read back with Pillow

TEST_F(ViewFrameTest, SnapshotOfADistrict) {
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    // The fixture's dialog goes first; this test runs a modal holder of its own.
    holder_.DestroyWindow();
    const fs::path png = sim_test::temp_dir("view-snapshot") / "district.png";
    Holder dialog;
    dialog.on_init = [](Holder& h) {
        CSunSample& v = h.view;
        v.m_groundFace = QVGe3DFace(P(-300, -300, 0), P(300, -300, 0), P(300, 300, 0), P(-300, 300, 0));
        // Four blocks up to 54 m high. The extents are set by hand below because FitView reads
        // them.
        const double blocks[][6] = {{0, 0, 12, 40, 0, 33}, {30, 0, 42, 40, 0, 54}, {60, 0, 72, 40, 0, 18}, {0, 60, 72, 72, 0, 24}};
        for (const auto& b : blocks) {
            v.m_slabs.Append(new TDbSlab(TBulgeOutline{{b[0], b[1], 0}, {b[2], b[1], 0}, {b[2], b[3], 0}, {b[0], b[3], 0}}, b[4], b[5] - b[4]));
            v.m_slabCaps.Append(new QVGeTriangle(P(b[0], b[1], b[5]), P(b[2], b[1], b[5]), P(b[2], b[3], b[5])));
            v.m_slabCaps.Append(new QVGeTriangle(P(b[0], b[1], b[5]), P(b[2], b[3], b[5]), P(b[0], b[3], b[5])));
        }
        v.m_extMin = P(0, 0, 0);
        v.m_extMax = P(72, 72, 54);
        v.m_modelBottom = 0;
        v.m_modelTop = 54;
        v.BuildScene();
        // Light travelling north-west and down, so shadows fall to the north-west of each block.
        P sun(-0.4, 0.6, -0.7);
        v.SetSunVector(sun);
        v.FitView();
    };
    // The driver writes the view to a PNG, and Cancel then ends the dialog.
    start("\n@298:snapshot=" + png.string() + "\n@CANCEL\n");
    dialog.DoModal();
    ASSERT_EQ(reader_->failure(), "") << printed();
    // Pillow prints the width, the height, the number of distinct colours and the number of pure
    // black pixels, which sscanf reads back.
    const auto read = platform::run_command(
        "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png.string() +
        "').convert('RGB'); px = list(im.getdata()); print(im.size[0], im.size[1], len(set(px)), "
        "sum(1 for p in px if p == (0, 0, 0)))\"");
    ASSERT_EQ(read.status, 0) << read.output;
    int w = 0, h = 0, colours = 0, black = 0;
    ASSERT_EQ(std::sscanf(read.output.c_str(), "%d %d %d %d", &w, &h, &colours, &black), 4) << read.output;
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_GT(colours, 20) << "sky, ground in sun and shade, walls and tops";
    // Fewer than one pixel in 20 may be black: under 3840 of the 76800.
    EXPECT_LT(black, w * h / 20) << "the frame is drawn";
}

}  // namespace

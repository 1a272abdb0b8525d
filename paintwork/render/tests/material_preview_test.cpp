// The material preview: its pictures checked against the camera's own projection computed here
// (backdrop stripes texel by texel, the sphere's and the cube's silhouettes), window and off-screen
// mode against each other, the map ranges, the emboss buffers, the texture cache and the GL
// context kept across a paint.
#include "paintwork/render/material_preview.h"

#include "paintwork/render/hardware_switch.h"

#include "nexcore/settings.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/resources.h"
#include "render_test_support.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

using namespace render_test;
using paintwork::render::MapRange;

// Every Preview defaults to this size, and ray, project, sphere_inside and expect_scene all assume
// it: pictures are indexed as row * kWidth + x and the pixel scale is derived from kHeight, so a
// different window size needs those arguments passed explicitly.
constexpr int kWidth = 96, kHeight = 72;
constexpr double kPi = std::numbers::pi;

/// The registry file of this test process. The host reads its location once, at the first
/// registry call, so it is moved before main and every test sets the value it needs.
const fs::path& registry_file() {
    // The process id in the name keeps test processes that run side by side from sharing one
    // registry file; the function-local static builds the path once, on first use.
    static const fs::path path = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "paintwork_render" /
                                 ("preview-registry-" + std::to_string(::getpid()) + ".reg");
    return path;
}
// The lambda runs while namespace-scope constants are initialised, before main and any test body.
// It creates the directory, drops a file left by an earlier run with the same pid, and points
// CADHOST_REGISTRY at the file; setenv's final 1 overrides a value inherited from the environment.
[[maybe_unused]] const bool kRegistryMoved = [] {
    fs::create_directories(registry_file().parent_path());
    fs::remove(registry_file());
    setenv("CADHOST_REGISTRY", registry_file().c_str(), 1);
    return true;
}();

/// "OptimizeOpenGL" set to `optimize` (absent for -1) while it lives; the registry is empty after.
class RegistryScope {
public:
    // Removing the file first makes every scope start from an empty registry. With -1 nothing is
    // written, so readers see OptimizeOpenGL as absent, which the mode test expects to mean window
    // mode.
    explicit RegistryScope(int optimize = -1) {
        fs::remove(registry_file());
        if (optimize >= 0) {
            TRegProperty reg(GetRegLocation(), L"Settings");
            EXPECT_TRUE(reg.SetValue(L"OptimizeOpenGL", optimize));
        }
    }
    // Removing the file again means a value written here cannot reach the next test, even one that
    // opens no scope of its own.
    ~RegistryScope() { fs::remove(registry_file()); }
};

/// A preview window of kWidth x kHeight in window (optimize 1) or off-screen (0) mode.
struct Preview {
    // Declared before wnd, so the registry value exists before the window object is constructed;
    // IsOffscreen is already fixed right after construction. Members are destroyed in reverse
    // order, so the value is removed only after the window is gone.
    RegistryScope registry;
    CMaterialPreviewWnd wnd;
    Preview(const fs::path& dir, int optimize, const CMaterialData& material = {}, int shape = 0,
            int width = kWidth, int height = kHeight)
        : registry(optimize) {
        (void)dir;
        // Material and shape are set before CreateEx, so the very first paint already draws them
        // and no second paint is needed.
        wnd.SetMaterial(material);
        wnd.SetShape(shape);
        EXPECT_TRUE(wnd.CreateEx(0, L"MaterialPreview", L"", WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
        // The tests read pixels straight after construction, so the paint has to happen here
        // rather than waiting for the message loop.
        wnd.RedrawWindow();  // its first paint
    }
    ~Preview() { wnd.DestroyWindow(); }
};

using Picture = std::vector<COLORREF>;

// Reads the client area one GetPixel at a time into row-major order, index y * width + x. This is
// the layout expect_scene indexes with kWidth, so it only lines up for windows kWidth wide.
Picture picture_of(CWnd& wnd) {
    CRect r;
    wnd.GetClientRect(&r);
    CClientDC dc(&wnd);
    Picture out(static_cast<std::size_t>(r.Width()) * r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) out[static_cast<std::size_t>(y) * r.Width() + x] = dc.GetPixel(x, y);
    return out;
}

// ---- The camera, as the scene sets it up: 45 degree perspective, eye at the origin looking down -z.

struct Vec {
    double x, y, z;
};

/// The direction of the ray through the centre of pixel (x, row), rows counted from the top.
Vec ray(int x, int row, int width = kWidth, int height = kHeight) {
    // t is the tangent of half the 45 degree vertical field. nx and ny are pixel centres mapped to
    // [-1, 1], with y flipped because rows count downward. For example, x = 10 gives nx = 10.5 /
    // 96 * 2 - 1 = -0.78125, and row 0 gives ny = 0.98611. The returned direction meets the plane
    // z = -1.
    const double t = std::tan(22.5 * kPi / 180), aspect = static_cast<double>(width) / height;
    const double nx = (x + 0.5) / width * 2 - 1, ny = 1 - (row + 0.5) / height * 2;
    return {nx * t * aspect, ny * t, -1};
}

/// Where a point of the object lands, in pixels from the top-left corner.
struct Pixel {
    double x, y;
};
Pixel project(Vec p, int width = kWidth, int height = kHeight) {
    const double t = std::tan(22.5 * kPi / 180), aspect = static_cast<double>(width) / height;
    // This is the inverse of ray. It divides by the depth -p.z, which is positive in front of the
    // eye, then by the half-extents of the view. The centre (0, 0, -4.5) maps to nx = ny = 0,
    // which is pixel (48, 36).
    const double nx = p.x / -p.z / (t * aspect), ny = p.y / -p.z / t;
    return {(nx + 1) / 2 * width, (1 - ny) / 2 * height};
}

/// A cube corner placed as the scene places the object: rotate 60 degrees about y, 30 about x,
/// then move 4.5 away.
Vec place(Vec p) {
    // The rotation about y comes first, then the one about x; reversing them gives a different
    // silhouette. Worked through for corner (1, 1, 1): x1 = 0.5 + 0.866 = 1.366 and z1 = -0.866 +
    // 0.5 = -0.366. Then y2 = 0.866 + 0.183 = 1.049 and z2 = 0.5 - 0.317 = 0.183. The final point
    // is (1.366, 1.049, -4.317).
    const double a = 60 * kPi / 180, b = 30 * kPi / 180;
    const double x1 = p.x * std::cos(a) + p.z * std::sin(a), z1 = -p.x * std::sin(a) + p.z * std::cos(a);
    const double y2 = p.y * std::cos(b) - z1 * std::sin(b), z2 = p.y * std::sin(b) + z1 * std::cos(b);
    return {x1, y2, z2 - 4.5};
}

/// Signed distance in pixels of pixel centre (x, row) from the silhouette: > 0 inside.
double sphere_inside(int x, int row) {
    // The sphere has radius 1.5 and its centre sits 4.5 in front of the eye, so the object fills
    // the middle of the picture.
    const Vec d = ray(x, row);
    const Vec c{0, 0, -4.5};
    // Distance from the centre to the ray's line, in world units at the centre's depth.
    const Vec cross{c.y * d.z - c.z * d.y, c.z * d.x - c.x * d.z, c.x * d.y - c.y * d.x};
    // The cross product's length divided by |d| is the perpendicular distance from the centre to
    // the ray through the eye. It equals the radius exactly where the ray grazes the sphere, so
    // the sign of the result is exact.
    const double dist = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z) /
                        std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // This is the world size of one row at the centre's depth: 2 * 4.5 * 0.41421 / 72 = 0.0518. At
    // the middle pixel dist is about 0, so the result is about 1.5 / 0.0518, roughly 29 pixels
    // inside.
    const double pixel = 2 * 4.5 * std::tan(22.5 * kPi / 180) / kHeight;
    return (1.5 - dist) / pixel;
}

double cube_inside(int x, int row) {
    std::vector<Pixel> pts;
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, so the eight values of i cover every
    // corner of the cube from -1 to 1.
    for (int i = 0; i < 8; ++i) pts.push_back(project(place({i & 1 ? 1. : -1., i & 2 ? 1. : -1., i & 4 ? 1. : -1.})));
    // Convex hull (monotone chain), then the least signed distance from its edges.
    std::sort(pts.begin(), pts.end(), [](Pixel a, Pixel b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](Pixel o, Pixel a, Pixel b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // A monotone chain can hold up to twice the number of points, so 16 entries are enough for 8
    // corners.
    std::vector<Pixel> hull(16);
    int k = 0;
    for (int i = 0; i < 8; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The upper chain starts at index 6 because the last sorted point already ends the lower
    // chain. t = k + 1 stops the pops from eating into the lower chain.
    for (int i = 6, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The upper chain ends by repeating the first point, so that last entry is dropped.
    hull.resize(k - 1);
    const Pixel p{x + 0.5, row + 0.5};
    double least = 1e9;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Pixel a = hull[i], b = hull[(i + 1) % hull.size()];
        // Inside the convex hull, the least signed distance to an edge line is the true distance
        // to the outline. Outside, its magnitude is at most the true distance, so a value below
        // -1.5 still guarantees the pixel is more than 1.5 pixels out.
        least = std::min(least, cross(a, b, p) / std::hypot(b.x - a.x, b.y - a.y));
    }
    return least;
}

/// The backdrop's colour at a pixel, or CLR_INVALID near a texel edge (where rounding decides).
COLORREF backdrop_colour(int x, int row, int pattern) {
    const Vec d = ray(x, row);
    // Worked through for pixel (10, 0): d.x = -0.4315, so s = (-3.452 + 5) / 10 * 64 = 9.909. d.y
    // = 0.4085, so t = 52.91. For pixel x = 0, s = 4.018, which lies within 0.05 of a texel edge,
    // so that pixel is skipped.
    const double s = (8 * d.x + 5) / 10 * 64, t = (8 * d.y + 5) / 10 * 64;
    const auto near_edge = [](double v) { return std::abs(v - std::round(v)) < 0.05; };
    if (near_edge(s) || near_edge(t)) return CLR_INVALID;
    const int j = static_cast<int>(std::floor(s)), i = static_cast<int>(std::floor(t));
    // Each stripe takes 4 consecutive values of a, and the offset changes every 4 texel rows, so
    // the stripes step sideways. For pixel (10, 0), with j = 9 and i = 52, a = (52 + 9) % 12 = 1,
    // so the pixel expects RGB(150, 0, 0) under pattern 0.
    const int a = ((i / 4) * 4 + j % 12) % 12;
    static constexpr COLORREF kStripes[2][3] = {{RGB(150, 0, 0), RGB(0, 150, 0), RGB(0, 0, 150)},
                                                {RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)}};
    // pattern chooses the colour set. It is the same index the test passes to RenderScene for the
    // second backdrop.
    return kStripes[pattern][a < 4 ? 0 : a < 8 ? 1 : 2];
}

bool grey(COLORREF c) {
    // A difference of up to 1 between channels is allowed, so rounding in the lit grey does not
    // count as colour.
    return std::abs(GetRValue(c) - GetGValue(c)) <= 1 && std::abs(GetGValue(c) - GetBValue(c)) <= 1;
}

/// Checks a picture of the plain material: stripes outside the object, grey inside.
void expect_scene(const Picture& pic, int shape, int pattern, const std::string& where) {
    // wrong counts every mismatch, but only the first five are reported, so one bad picture cannot
    // flood the log.
    int stripes = 0, object = 0, wrong = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const double inside = shape == 0 ? sphere_inside(x, row) : cube_inside(x, row);
            const COLORREF got = pic[static_cast<std::size_t>(row) * kWidth + x];
            // Pixels within 1.5 of the outline are checked neither as object nor as backdrop,
            // because edge rasterisation may legitimately go either way there.
            if (inside > 1.5) {
                ++object;
                if (!grey(got) && ++wrong <= 5)
                    ADD_FAILURE() << where << ": object pixel (" << x << ", " << row << ") is " << std::hex << got;
            } else if (inside < -1.5) {
                const COLORREF want = backdrop_colour(x, row, pattern);
                // Texel-edge pixels are skipped before they are counted, so stripes counts only
                // pixels whose colour was actually compared.
                if (want == CLR_INVALID) continue;
                ++stripes;
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << where << ": backdrop pixel (" << x << ", " << row << ") is " << std::hex << got
                                  << ", expected " << want;
            }
        }
    EXPECT_EQ(wrong, 0) << where;
    // The floors catch a check that passes because it compared almost nothing, for example after a
    // silhouette was computed in the wrong place.
    EXPECT_GT(object, 500) << where;
    EXPECT_GT(stripes, 1500) << where;
}

/// A 24-bit texture of `w` x `h` pixels saved as a BMP file at `path`; pixel (x, y) gets `colour(x, y)`.
template <class Colour>
void write_texture(const fs::path& path, unsigned w, unsigned h, Colour colour) {
    CTexture t;
    // ASSERT_TRUE inside this void helper only leaves the helper. The calling test carries on,
    // with the failure already recorded.
    ASSERT_TRUE(t.Alloc(w, h, 24));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const COLORREF c = colour(x, y);
            // Rows are GetStride bytes apart and each pixel takes 3 bytes in blue, green, red
            // order, the byte order of a 24-bit BMP.
            unsigned char* p = t.GetData() + y * t.GetStride() + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    ASSERT_TRUE(t.SaveFile(path.string().c_str()));
}

void checker(const fs::path& path) {
    // The squares are 4 texels wide. Yellow appears where x / 4 + y / 4 is odd, for example at (5,
    // 0); blue appears at (0, 0).
    write_texture(path, 16, 16, [](unsigned x, unsigned y) { return ((x / 4 + y / 4) & 1) ? RGB(250, 240, 20) : RGB(20, 30, 240); });
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_dir();
        // Emptying the shared preview texture cache before and after each test stops one test's
        // cached maps from answering another test's loads. The cache test counts exactly 20
        // entries.
        paintwork::render::free_preview_textures();
    }
    void TearDown() override { paintwork::render::free_preview_textures(); }
    fs::path dir_;
};

// ---- Pictures ------------------------------------------------------------------------------

TEST_F(PreviewTest, PlainSphereAndCubeOverTheStripesInBothModesAlike) {
    // Each Preview lives in its own block, so its window and registry value are gone before the
    // other mode's preview is made.
    for (int shape : {0, 1}) {
        Picture window_picture, offscreen_picture;
        {
            Preview p(dir_, 1, {}, shape);
            ASSERT_FALSE(p.wnd.IsOffscreen());
            ASSERT_NE(p.wnd.GetGLContext(), nullptr);
            window_picture = picture_of(p.wnd);
        }
        {
            Preview p(dir_, 0, {}, shape);
            ASSERT_TRUE(p.wnd.IsOffscreen());
            offscreen_picture = picture_of(p.wnd);
            EXPECT_NE(p.wnd.GetSnapshot(), nullptr) << "an off-screen paint keeps its picture";
        }
        const std::string name = shape ? "cube" : "sphere";
        expect_scene(window_picture, shape, 0, name + " in its window");
        expect_scene(offscreen_picture, shape, 0, name + " off screen");
        // Beyond each picture passing its own checks, the two modes must agree on every pixel,
        // including the silhouette edges that expect_scene skips.
        EXPECT_TRUE(window_picture == offscreen_picture) << name << ": both modes give the same picture";
    }
}

TEST_F(PreviewTest, SecondBackdropHasItsOwnStripes) {
    Preview p(dir_, 1);
    // The test draws by hand: it makes the context current, renders backdrop 1 and swaps the back
    // buffer onto the window. It then releases the context so later paints do not find it current.
    ASSERT_TRUE(p.wnd.MakeCurrent());
    p.wnd.SetViewport(kWidth, kHeight);
    p.wnd.RenderScene(1);
    p.wnd.SwapBuffers();
    wglMakeCurrent(nullptr, nullptr);
    expect_scene(picture_of(p.wnd), 0, 1, "second backdrop");
}

TEST_F(PreviewTest, BumpBlendZeroAndBadMapsGiveThePlainPicture) {
    checker(dir_ / "bump.bmp");
    fs::path garbage = dir_ / "broken.bmp";
    // The BMP signature followed by three bytes is too short to be a bitmap, so the load fails.
    write_bytes(garbage, {'B', 'M', 1, 2, 3});
    Messages messages;  // the load failure's message box answers itself
    for (int shape : {0, 1}) {
        SCOPED_TRACE(shape ? "cube" : "sphere");
        Picture plain;
        {
            Preview p(dir_, 0, {}, shape);
            plain = picture_of(p.wnd);
        }
        struct Case {
            const char* name;
            std::string bump, diffuse;
            float blend;
            bool same;
        };
        // Only the last case must differ from the plain picture. It shows that a bump map loads
        // and has a visible effect, so the equal results above mean the map was actually left out.
        const Case cases[] = {
            {"bump blend 0", (dir_ / "bump.bmp").string(), "", 0.0f, true},
            {"bump map missing", (dir_ / "missing.bmp").string(), "", 1.0f, true},
            {"bump map unreadable", garbage.string(), "", 1.0f, true},
            {"diffuse map missing", "", (dir_ / "missing.bmp").string(), 1.0f, true},
            {"bump blend 1", (dir_ / "bump.bmp").string(), "", 1.0f, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            CMaterialData m;
            m.bum_map.file = c.bump;
            m.bum_map.blend = c.blend;
            m.dif_map.file = c.diffuse;
            Preview p(dir_, 0, m, shape);
            const Picture got = picture_of(p.wnd);
            EXPECT_EQ(got == plain, c.same);
        }
    }
}

TEST_F(PreviewTest, DiffuseMapShowsOnTheObjectAndAZeroSizeIsRefused) {
    checker(dir_ / "map.bmp");
    for (int shape : {0, 1}) {
        SCOPED_TRACE(shape ? "cube" : "sphere");
        Picture plain;
        {
            Preview p(dir_, 0, {}, shape);
            plain = picture_of(p.wnd);
        }
        CMaterialData m;
        m.dif_map.file = (dir_ / "map.bmp").string();
        {
            Preview p(dir_, 0, m, shape);
            const Picture got = picture_of(p.wnd);
            // The map's yellow and blue squares replace the grey inside the silhouette.
            int yellow = 0, blue = 0;
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x) {
                    const double inside = shape == 0 ? sphere_inside(x, row) : cube_inside(x, row);
                    // A margin of 2 pixels keeps outline pixels, which mix the map with the
                    // backdrop, out of the colour counts.
                    if (inside < 2) continue;
                    const COLORREF c = got[static_cast<std::size_t>(row) * kWidth + x];
                    // The thresholds sit well clear of the grey of a plain material. Yellow (250,
                    // 240, 20) and blue (20, 30, 240) stay recognisable after lighting darkens
                    // them.
                    yellow += GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) < 100;
                    blue += GetBValue(c) > 150 && GetRValue(c) < 100;
                }
            EXPECT_GT(yellow, 100);
            EXPECT_GT(blue, 100);
            EXPECT_NE(p.wnd.GetDiffuseTexture(), nullptr);
        }
        m.dif_map.size_u = 0;  // a fixed size of 0 would divide by zero: the map is left out
        Preview p(dir_, 0, m, shape);
        EXPECT_TRUE(picture_of(p.wnd) == plain);
    }
}

TEST_F(PreviewTest, ChangingTheMaterialOffScreenDropsTheSnapshotAndRendersAnew) {
    Preview p(dir_, 0);
    const Picture grey_picture = picture_of(p.wnd);
    ASSERT_NE(p.wnd.GetSnapshot(), nullptr);
    CMaterialData red;
    red.diffuse = {1, 0, 0};
    red.ambient = {1, 0, 0};
    p.wnd.SetMaterial(red);
    // Changing the material drops the snapshot immediately, before any paint, so a stale grey
    // picture can never be copied back to the window.
    EXPECT_EQ(p.wnd.GetSnapshot(), nullptr);
    // The repaint that SetMaterial asks for only arrives through the message loop, so the new
    // snapshot appears after the pump.
    ui::pump_messages();
    ASSERT_NE(p.wnd.GetSnapshot(), nullptr);
    const Picture red_picture = picture_of(p.wnd);
    // This is row 36, column 48, index 3504, which is well inside the sphere in both pictures.
    const std::size_t centre = static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2;
    EXPECT_TRUE(grey(grey_picture[centre]));
    EXPECT_GT(GetRValue(red_picture[centre]), 100);
    EXPECT_EQ(GetGValue(red_picture[centre]), 0);
    // A repaint without a change copies the snapshot: the same picture, the same snapshot.
    const HBITMAP kept = p.wnd.GetSnapshot();
    p.wnd.Invalidate();
    ui::pump_messages();
    EXPECT_EQ(p.wnd.GetSnapshot(), kept);
    EXPECT_TRUE(picture_of(p.wnd) == red_picture);
    // The shape drops it too.
    p.wnd.SetShape(1);
    EXPECT_EQ(p.wnd.GetSnapshot(), nullptr);
}

TEST_F(PreviewTest, WindowSnapshotFreezesThePicture) {
    Preview p(dir_, 1);
    const Picture before = picture_of(p.wnd);
    // In window mode a snapshot makes later paints show the kept picture instead of rendering
    // again.
    p.wnd.TakeSnapshot();
    ASSERT_NE(p.wnd.GetSnapshot(), nullptr);
    p.wnd.Invalidate();
    ui::pump_messages();
    EXPECT_TRUE(picture_of(p.wnd) == before);
    p.wnd.SetSnapshotSwitch(0);
    p.wnd.TakeSnapshot();
    // With the switch at 0, TakeSnapshot keeps nothing, so paints render live again.
    EXPECT_EQ(p.wnd.GetSnapshot(), nullptr) << "with the switch off nothing is kept";
}

TEST_F(PreviewTest, ScriptSavesTheControlsPictureWithSnapshot) {
    if (python("import PIL\nprint('ok')\n").output.find("ok") == std::string::npos)
        GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    for (int optimize : {-1, 0}) {
        SCOPED_TRACE(optimize == 0 ? "off-screen mode" : "OptimizeOpenGL absent: window mode");
        // The directories are named 0 for the absent case and 1 for off-screen, so the two runs do
        // not overwrite each other's files.
        const fs::path dir = dir_ / std::to_string(optimize + 1);
        fs::create_directories(dir);
        // A registry file is written only for the off-screen case. In the absent case
        // CADHOST_REGISTRY points at a file that does not exist. The dword is the seven zeros
        // followed by the single digit, eight hex digits in all.
        if (optimize >= 0)
            std::ofstream(dir / "registry.reg") << "Windows Registry Editor Version 5.00\n\n"
                                                   "[HKEY_CURRENT_USER\\Software\\nexcore\\Settings]\n"
                                                   "\"OptimizeOpenGL\"=dword:0000000" << optimize << "\n";
        const fs::path png = dir / "p.png";
        std::ofstream(dir / "run.scr") << "PREVIEWPROBE\n@271:snapshot=" << png.string() << "\n@OK\n";
        // The host runs as its own process, with its own registry file, config directory and
        // plug-in path, so it cannot touch this process's registry. timeout bounds a hung run to
        // 120 seconds, and 2>&1 puts error text into the output shown on failure.
        const auto run = platform::run_command("CADHOST_REGISTRY='" + (dir / "registry.reg").string() +
                                               "' XDG_CONFIG_HOME='" + (dir / "config").string() +
                                               "' CADHOST_PLUGIN_PATH='" PREVIEW_PROBE_DIR "' timeout 120 '" +
                                               SUITE_BINARY_DIR "/bin/cadhost' --load preview_probe --script '" +
                                               (dir / "run.scr").string() + "' 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        // The script prints the width and height, then each pixel packed as r | g << 8 | b << 16.
        // That is the COLORREF layout, with red in the low byte, so the values can be read
        // straight into a Picture.
        const auto read = python("from PIL import Image\nim = Image.open('" + png.string() +
                                 "').convert('RGB')\nprint(im.size[0], im.size[1])\n"
                                 "print(' '.join('%d' % (r | g << 8 | b << 16) for r, g, b in im.getdata()))\n");
        std::istringstream in(read.output);
        int w = 0, h = 0;
        in >> w >> h;
        ASSERT_EQ(w, kWidth) << read.output.substr(0, 300);
        ASSERT_EQ(h, kHeight);
        Picture pic(static_cast<std::size_t>(w) * h);
        for (COLORREF& c : pic) in >> c;
        // The saved PNG must match the computed scene to the same exactness as a picture read from
        // the window.
        expect_scene(pic, 0, 0, "snapshot PNG");
    }
}

TEST_F(PreviewTest, WithoutAPixelFormatOrADibSectionNothingIsPaintedAndNothingBreaks) {
    RegistryScope registry(1);
    {   // A window that already has another format: the preview's format cannot be set on it.
        CWnd plain;
        ASSERT_TRUE(plain.CreateEx(0, L"Taken", L"", WS_VISIBLE, CRect(0, 0, 32, 24), nullptr, 0));
        {
            CClientDC dc(&plain);
            PIXELFORMATDESCRIPTOR ask;
            ask.nSize = sizeof ask;
            ask.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;
            ask.cColorBits = 24;
            ask.cDepthBits = 16;
            // A window's pixel format can be set only once, so after this call the preview cannot
            // choose its own format for this window.
            ASSERT_TRUE(SetPixelFormat(dc.GetSafeHdc(), ChoosePixelFormat(dc.GetSafeHdc(), &ask), &ask));
            // The fill colour (7, 8, 9) has no red, so any red pixel found afterwards must come
            // from a cube drawn by the preview.
            dc.FillSolidRect(0, 0, 32, 24, RGB(7, 8, 9));
        }
        // Detach releases the handle from plain, so the preview can subclass it without two
        // objects owning the window.
        HWND hwnd = plain.Detach();
        CMaterialPreviewWnd preview;
        ASSERT_TRUE(preview.SubclassWindow(hwnd));
        EXPECT_EQ(preview.GetGLContext(), nullptr);
        CMaterialData m;
        m.diffuse = {1, 0, 0};
        preview.SetMaterial(m);
        preview.SetShape(1);
        preview.RedrawWindow();
        for (COLORREF c : picture_of(preview)) EXPECT_FALSE(GetRValue(c) > 100 && GetGValue(c) < 50) << "no red cube";
        preview.TakeSnapshot();
        // Even without a GL context, TakeSnapshot still produces a bitmap from the window.
        EXPECT_NE(preview.GetSnapshot(), nullptr) << "the window stays usable";
        preview.DestroyWindow();
    }
    {   // Off screen, a client area wider than any bitmap: no DIB section, no snapshot, no frame.
        RegistryScope offscreen(0);
        CMaterialPreviewWnd preview;
        // A client area kMaxBitmapSide + 10 wide is wider than any bitmap the preview will make
        // off screen.
        ASSERT_TRUE(preview.CreateEx(0, L"Wide", L"", WS_VISIBLE, CRect(0, 0, kMaxBitmapSide + 10, 2), nullptr, 0));
        preview.RedrawWindow();
        EXPECT_EQ(preview.GetSnapshot(), nullptr);
        // The failed paint leaves no context current on this thread.
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        preview.DestroyWindow();
    }
}

// ---- Modes and contexts ---------------------------------------------------------------------

TEST_F(PreviewTest, OptimizeOpenGLChoosesWindowOrOffscreenMode) {
    const struct {
        int value;  // -1: absent
        int offscreen;
    } cases[] = {{-1, 0}, {1, 0}, {0, 1}};
    for (const auto& c : cases) {
        RegistryScope registry(c.value);
        CMaterialPreviewWnd wnd;
        EXPECT_EQ(wnd.IsOffscreen(), c.offscreen) << "OptimizeOpenGL " << c.value;
    }
}

TEST_F(PreviewTest, HardGLSetsTheSoftwareSwitchAndTheModeOfLaterPreviews) {
    RegistryScope registry;
    const struct {
        const char* answer;
        int software, offscreen;
    } cases[] = {{"N", 1, 1}, {"Y", 0, 0}, {"N", 1, 1}, {"@ESC", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The answer reaches THardGL's prompt through the script reader instead of a dialog.
        std::istringstream in(std::string(c.answer) + "\n");
        std::ostringstream out;
        ui::ScriptReader reader(in, false, "hardgl.scr", &out);
        ui::ReaderScope scope(reader);
        THardGL();
        EXPECT_EQ(paintwork::render::software_opengl, c.software);
        CMaterialPreviewWnd later;
        EXPECT_EQ(later.IsOffscreen(), c.offscreen);
    }
    // The switch is a global that outlives the test, so it is put back to 0 for the tests that
    // follow.
    paintwork::render::software_opengl = 0;
}

TEST_F(PreviewTest, TheCurrentContextAndDcAreCurrentAgainAfterAPaint) {
    // Someone else's bitmap context is current while previews are made and painted.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // This is an 8 x 8, 32-bit bottom-up DIB selected into a memory DC. Its GL context stands for
    // a caller's own context that must survive the preview.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(memory.GetSafeHdc(), section);
    PIXELFORMATDESCRIPTOR ask;
    ask.nSize = sizeof ask;
    ask.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    ask.cColorBits = 24;
    ASSERT_TRUE(SetPixelFormat(memory.GetSafeHdc(), ChoosePixelFormat(memory.GetSafeHdc(), &ask), &ask));
    HGLRC mine = wglCreateContext(memory.GetSafeHdc());
    for (int optimize : {1, 0}) {
        SCOPED_TRACE(optimize ? "window mode" : "off-screen mode");
        // The context is made current again on each pass, because the end of the previous pass
        // clears it.
        ASSERT_TRUE(wglMakeCurrent(memory.GetSafeHdc(), mine));
        {
            Preview p(dir_, optimize);
            EXPECT_EQ(wglGetCurrentContext(), mine);
            EXPECT_EQ(wglGetCurrentDC(), memory.GetSafeHdc());
            p.wnd.SetShape(1);
            // SetShape's repaint happens during the pump, so the check after it covers a full
            // paint in the preview's own context.
            ui::pump_messages();
            EXPECT_EQ(wglGetCurrentContext(), mine);
            EXPECT_EQ(wglGetCurrentDC(), memory.GetSafeHdc());
        }
        EXPECT_EQ(wglGetCurrentContext(), mine) << "destroying the preview keeps another context current";
        // With none current before, none is current after.
        wglMakeCurrent(nullptr, nullptr);
        {
            Preview p(dir_, optimize);
            // Creating and painting a preview must not leave its own context current when none was
            // current before.
            EXPECT_EQ(wglGetCurrentContext(), nullptr);
        }
    }
    wglDeleteContext(mine);
    DeleteObject(section);
}

TEST_F(PreviewTest, WindowFormatHasTheAccumulationBufferTheBumpBlendNeeds) {
    for (int software : {0, 1}) {
        SCOPED_TRACE(software ? "software switch on" : "software switch off");
        paintwork::render::software_opengl = software;
        Preview p(dir_, 1);
        // The switch is reset as soon as the window and its format exist, so an assertion failing
        // below cannot leave software mode on for other tests.
        paintwork::render::software_opengl = 0;
        CClientDC dc(&p.wnd);
        const int index = GetPixelFormat(dc.GetSafeHdc());
        ASSERT_GT(index, 0);
        PIXELFORMATDESCRIPTOR pfd;
        DescribePixelFormat(dc.GetSafeHdc(), index, sizeof pfd, &pfd);
        // Forty-eight accumulation bits and double buffering are what the bump blend relies on, in
        // both switch settings.
        EXPECT_GE(pfd.cAccumBits, 48);
        EXPECT_EQ(pfd.cDepthBits, 24) << "the deepest there is";
        EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    }
}

TEST_F(PreviewTest, BumpPassesLeaveTheUnpackAlignmentAsTheyFoundIt) {
    checker(dir_ / "bump.bmp");
    CMaterialData m;
    m.bum_map.file = (dir_ / "bump.bmp").string();
    // A blend between 0 and 1 makes the bump passes run. Blend 0 leaves the map out, as the first
    // picture test shows.
    m.bum_map.blend = 0.5f;
    for (int shape : {0, 1}) {
        Preview p(dir_, 1, m, shape);
        ASSERT_TRUE(p.wnd.MakeCurrent());
        // A value of 4 is set first, so the test can tell whether the passes leave this setting
        // unchanged afterwards.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        p.wnd.RenderScene(0);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "rows of a 1-pixel-wide texture are padded to 4 bytes";
        EXPECT_NE(p.wnd.GetBumpTexture(), nullptr);
        wglMakeCurrent(nullptr, nullptr);
    }
}

// ---- Map ranges -----------------------------------------------------------------------------

TEST(MapRanges, SphereAndCubeRepeatCounts) {
    // Each expected range starts from offsets of 0.25 and -0.5. For "cube 1000/1000", u = v = 1,
    // so umin = 0.5 - 0.5 - 0.25 = -0.25 and vmin = 0.5 - 0.5 + 0.5 = 0.5. The U offset moves the
    // range down and the V offset moves it up.
    constexpr int kCrop = TMaterialMap::kCrop, kScale = TMaterialMap::kObjectScale;
    const struct {
        const char* name;
        bool cube;
        float size_u, size_v;
        int flags;
        double u, v;
    } cases[] = {
        {"sphere 1000/1000: U rounded", false, 1000, 1000, 0, 3, kPi / 2},
        {"sphere cropped: not rounded", false, 1000, 1000, kCrop, kPi, kPi / 2},
        {"sphere V above 2 rounded", false, 1000, 250, 0, 3, 6},
        {"sphere 2.5 rounds away from zero", false, 1.25f, 1, kScale, 3, 1},
        {"sphere object scale 0.05", false, 0.05f, 0.05f, kScale, 0.2, 0.1},
        {"sphere object scale 3 x 1.5", false, 3, 1.5f, kScale, 6, 1.5},
        {"cube 1000/1000", true, 1000, 1000, 0, 1, 1},
        {"cube 300: never rounded", true, 300, 300, 0, 1000.0 / 300, 1000.0 / 300},
        {"cube object scale 0.05", true, 0.05f, 0.05f, kScale, 0.1, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMaterialMap map;
        map.size_u = c.size_u;
        map.size_v = c.size_v;
        map.flags = c.flags;
        map.offset_u = 0.25f;
        map.offset_v = -0.5f;
        // The 1000 passed here is the object size. In the "cube 300" case, u = 1000 / 300 = 3.333
        // is expected and is left unrounded.
        const auto r = c.cube ? paintwork::render::cube_map_range(map, 1000) : paintwork::render::sphere_map_range(map, 1000);
        ASSERT_TRUE(r.has_value());
        EXPECT_NEAR(r->u, c.u, 1e-4);
        EXPECT_NEAR(r->v, c.v, 1e-4);
        EXPECT_NEAR(r->umin, 0.5 - c.u / 2 - c.u * 0.25, 1e-4);
        EXPECT_NEAR(r->umax - r->umin, c.u, 1e-9);
        EXPECT_NEAR(r->vmin, 0.5 - c.v / 2 + c.v * 0.5, 1e-4);
        EXPECT_NEAR(r->vmax - r->vmin, c.v, 1e-9);
    }
    TMaterialMap zero;
    zero.size_u = 0;
    // A map size of 0 gives no range at all, since the range would need a division by that size.
    EXPECT_FALSE(paintwork::render::sphere_map_range(zero, 1000));
    EXPECT_FALSE(paintwork::render::cube_map_range(zero, 1000));
    zero.flags = kScale;  // object scale counts a 0 as 0.1
    EXPECT_TRUE(paintwork::render::cube_map_range(zero, 1000));
}

TEST(MapRanges, CubeFrontAndTopTakeTheFirstColumnWithoutAutomaticAxis) {
    // Every bound is distinct, so each corner's u and v show exactly which bound it took.
    MapRange r;
    r.umin = -1;
    r.umax = 2;
    r.vmin = -3;
    r.vmax = 4;
    for (int flags : {0, TMaterialMap::kAutoAxis}) {
        TMaterialMap map;
        map.flags = flags;
        const auto faces = paintwork::render::cube_faces(map, r);
        for (const auto& f : faces) {
            // Every corner lies on its face, and the face winds counter-clockwise seen from outside.
            const Vec n{f.nx, f.ny, f.nz};
            // Corners satisfy n·c = 1, which puts each on its face of the cube spanning -1 to 1.
            // The sign of (e1 × e2)·n then gives the winding.
            for (const auto& c : f.corners) EXPECT_EQ(c.x * n.x + c.y * n.y + c.z * n.z, 1.0);
            const auto& a = f.corners[0];
            const auto& b = f.corners[1];
            const auto& d = f.corners[2];
            const Vec e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{d.x - a.x, d.y - a.y, d.z - a.z};
            EXPECT_GT((e1.y * e2.z - e1.z * e2.y) * n.x + (e1.z * e2.x - e1.x * e2.z) * n.y + (e1.x * e2.y - e1.y * e2.x) * n.z, 0);
            for (const auto& c : f.corners) {
                // On the faces with nz = 1 or ny = 1, the corners at x = 1 take umin without
                // kAutoAxis and umax with it. Every other corner must use one of the two bounds.
                const bool column_c = (f.nz == 1 || f.ny == 1) && c.x == 1;
                if (column_c) EXPECT_EQ(c.u, flags ? r.umax : r.umin) << "face " << f.nx << f.ny << f.nz;
                else EXPECT_TRUE(c.u == r.umin || c.u == r.umax);
                EXPECT_TRUE(c.v == r.vmin || c.v == r.vmax);
            }
        }
    }
}

// ---- Emboss buffers ------------------------------------------------------------------------

TEST(Emboss, HalfGreyAndInvertedHalfGreyRoundHalvesAwayFromZero) {
    // Expected values worked by hand: grey = round(sum / 3), half = round(grey / 2),
    // inverted = max(0, round((255 - 2 half) / 2)).
    const struct {
        BYTE r, g, b;
        int half, inverted;
    } cases[] = {
        {0, 0, 0, 0, 128},           // 127.5 rounds up
        {255, 255, 255, 128, 0},     // 127.5 rounds up; -0.5 rounds to -1, below 0
        {100, 150, 200, 75, 53},     // 52.5 rounds up
        {10, 20, 31, 10, 118},       // 61 / 3 = 20.33
        {1, 1, 1, 1, 127},           // 0.5 rounds up
        {254, 254, 255, 127, 1},     // 254.33 -> 254 -> 127
    };
    for (unsigned depth : {24u, 32u}) {
        SCOPED_TRACE(depth);
        // There are six cases per row. The second row lists them backwards, so each case is
        // checked at a different column and pixels swapped by a row or stride mistake are caught.
        const unsigned w = std::size(cases);
        CTexture source;
        ASSERT_TRUE(source.Alloc(w, 2, depth));
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < w; ++x) {
                // Each pixel takes depth / 8 bytes, within rows GetStride apart. In 32-bit mode
                // the fourth byte is set to 77, which must not affect any of the outputs.
                unsigned char* p = source.GetData() + y * source.GetStride() + depth / 8 * x;
                const auto& c = cases[y == 0 ? x : w - 1 - x];  // the second row runs backwards
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                if (depth == 32) p[3] = 77;
            }
        CBumpTexture bump;
        // A return of 1 means all three layers were built. The empty texture below gets 0 and
        // leaves the layers unset.
        ASSERT_EQ(bump.CopyWithEmbossLayers(source), 1);
        EXPECT_EQ(bump.GetWidth(), w);
        EXPECT_EQ(bump.GetDepth(), depth);
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const auto& c = cases[y == 0 ? x : w - 1 - x];
                // The three layers are packed at 3 bytes per pixel with no row padding, so the
                // index is (y * w + x) * 3 whatever the source depth. The lit copy is in red,
                // green, blue order, while the source bytes are blue, green, red.
                const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
                EXPECT_EQ(bump.GetLitRGB()[at], c.r);
                EXPECT_EQ(bump.GetLitRGB()[at + 1], c.g);
                EXPECT_EQ(bump.GetLitRGB()[at + 2], c.b);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(bump.GetHalfGrey()[at + k], c.half) << int(c.r) << "," << int(c.g) << "," << int(c.b);
                    EXPECT_EQ(bump.GetInvertedHalfGrey()[at + k], c.inverted) << int(c.r) << "," << int(c.g) << "," << int(c.b);
                }
            }
    }
    CTexture empty;
    CBumpTexture bump;
    EXPECT_EQ(bump.CopyWithEmbossLayers(empty), 0);
    EXPECT_EQ(bump.GetHalfGrey(), nullptr);
}

// ---- Texture cache --------------------------------------------------------------------------

TEST_F(PreviewTest, CacheKeepsTwentyNewestFirstAndHitsDoNotReorder) {
    std::vector<std::string> names;
    for (int i = 0; i < 21; ++i) {
        names.push_back((dir_ / ("t" + std::to_string(i) + ".bmp")).string());
        // Each file is 4 x 2 with its own red level, so every load is a distinct texture.
        write_texture(names.back(), 4, 2, [i](unsigned, unsigned) { return RGB(i, 0, 0); });
    }
    std::vector<CTexture*> loaded;
    for (int i = 0; i < 20; ++i) {
        auto t = GetPreviewTexture(names[i].c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetWidth(), 4u);
        loaded.push_back(t.get());
    }
    const auto order = [] {
        std::vector<std::string> out;
        for (const auto& t : paintwork::render::preview_textures()) out.emplace_back(t->GetFileName());
        return out;
    };
    auto before = order();
    ASSERT_EQ(before.size(), 20u);
    // The cache lists the newest load first, so the 20th load is at the front and the first is at
    // the back.
    EXPECT_EQ(before.front(), names[19]);
    EXPECT_EQ(before.back(), names[0]);
    // A hit hands out the cached texture and leaves the order alone.
    EXPECT_EQ(GetPreviewTexture(names[3].c_str()).get(), loaded[3]);
    EXPECT_EQ(GetPreviewTexture(names[0].c_str()).get(), loaded[0]);
    EXPECT_EQ(order(), before);
    // The 21st distinct texture pushes out the oldest load.
    auto held = GetPreviewTexture(names[0].c_str());
    ASSERT_NE(GetPreviewTexture(names[20].c_str()), nullptr);
    auto after = order();
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(after.front(), names[20]);
    // After the eviction, names[1] becomes the oldest remaining load and moves to the back.
    EXPECT_EQ(after.back(), names[1]);
    EXPECT_EQ(std::count(after.begin(), after.end(), names[0]), 0);
    EXPECT_EQ(held->GetWidth(), 4u) << "an evicted texture lives on with whoever holds it";
    // Names that do not resolve or do not load give none and change nothing.
    Messages messages;
    write_bytes(dir_ / "bad.bmp", {'B', 'M', 0});
    // A missing path, a bare name that does not resolve, an unreadable file and an empty name each
    // return null and leave the cache order unchanged.
    EXPECT_EQ(GetPreviewTexture((dir_ / "nowhere.bmp").string().c_str()), nullptr);
    EXPECT_EQ(GetPreviewTexture("nowhere_at_all.bmp"), nullptr);
    EXPECT_EQ(GetPreviewTexture((dir_ / "bad.bmp").string().c_str()), nullptr);
    EXPECT_EQ(GetPreviewTexture(""), nullptr);
    EXPECT_EQ(order(), after);
}

TEST_F(PreviewTest, TexturesAreFittedToPowersOfTwoAndOutliveTheCache) {
    write_texture(dir_ / "odd.bmp", 5, 3, [](unsigned x, unsigned) { return RGB(40 * x, 0, 0); });
    CMaterialData m;
    m.dif_map.file = (dir_ / "odd.bmp").string();
    Preview p(dir_, 0, m);
    const std::shared_ptr<CTexture>& held = p.wnd.GetDiffuseTexture();
    ASSERT_NE(held, nullptr);
    // The 5 x 3 file comes back as 4 x 4: the width goes down to 4 and the height up to 4, both
    // powers of two.
    EXPECT_EQ(held->GetWidth(), 4u);
    EXPECT_EQ(held->GetHeight(), 4u);
    CTexture* raw = held.get();
    // The window holds its own shared pointer, so freeing the cache leaves the texture, its data
    // and its file name intact.
    paintwork::render::free_preview_textures();  // what unloading the plug-in does
    EXPECT_TRUE(paintwork::render::preview_textures().empty());
    EXPECT_EQ(p.wnd.GetDiffuseTexture().get(), raw);
    EXPECT_EQ(raw->GetWidth(), 4u);
    EXPECT_NE(raw->GetData(), nullptr);
    EXPECT_EQ(std::string(raw->GetFileName()), m.dif_map.file);
}

}  // namespace

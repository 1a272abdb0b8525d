// The material preview window: its scene (light, material, backdrop, sphere and cube meshes with
// their texture ranges, map and highlight passes, emboss passes through the accumulation buffer),
// its pixel formats, and painting in window and off-screen mode.
#include "paintwork/render/material_preview.h"

#include "nexcore/image_draw.h"
#include "nexcore/pixel_format.h"
#include "nexcore/settings.h"
#include "nexcore/tdptrlist.h"
#include "paintwork/render/texture_folders.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace paintwork::render {

// When nonzero, ChooseWindowPixelFormat does not call ChoosePixelFormat and picks among generic,
// non-accelerated formats with best_generic_format.
int software_opengl = 0;

namespace {

constexpr double kPi = std::numbers::pi;
// Used by the gluSphere passes and by DrawSphereMesh, whose normals divide by it, so map passes
// lie on the plain sphere's surface.
constexpr double kSphereRadius = 1.5;
/// The point the emboss shift leans toward (the light's side of the object).
constexpr double kLightPoint[3] = {-5, 4, 2};

// A 64 by 64 RGB tile of three colour stripes from set n, which must be 0 or 1; backdrop_pattern
// only passes those.
std::array<unsigned char, 64 * 64 * 3> make_pattern(int n) {
    static constexpr unsigned char kColours[2][3][3] = {{{150, 0, 0}, {0, 150, 0}, {0, 0, 150}},
                                                       {{200, 200, 0}, {0, 200, 200}, {200, 0, 200}}};
    std::array<unsigned char, 64 * 64 * 3> out{};
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            // Each stripe is 4 columns wide and moves one stripe every 4 rows, e.g. i=5, j=2 gives
            // (4+2)%12=6, stripe 1.
            const int a = ((i / 4) * 4 + j % 12) % 12;
            const int stripe = a < 4 ? 0 : a < 8 ? 1 : 2;
            for (int c = 0; c < 3; ++c) out[(i * 64 + j) * 3 + c] = kColours[n][stripe][c];
        }
    return out;
}

/// Rounds a repeat count above 2 to the nearest integer, halves away from zero.
double round_count(double n) { return n > 2 ? std::round(n) : n; }

// Centres a span of u on 0.5 and moves it by offset times span: u=2, offset_u=0.25 gives
// umin=0.5-1-0.5=-1, umax=1.
MapRange finish_range(double u, double v, const TMaterialMap& map) {
    MapRange r;
    r.u = u;
    r.v = v;
    r.umin = 0.5 - u / 2 - u * map.offset_u;
    r.umax = r.umin + u;
    r.vmin = 0.5 - v / 2 - v * map.offset_v;
    r.vmax = r.vmin + v;
    return r;
}

/// (du, dv) of the emboss shift at a point: the x and y of the unit vector toward the light point,
/// times 0.01.
void shift_at(double x, double y, double z, double& du, double& dv) {
    const double dx = kLightPoint[0] - x, dy = kLightPoint[1] - y, dz = kLightPoint[2] - z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At the light point itself len is 0 and the shift is zero, not a division by zero.
    du = len > 0 ? dx / len * 0.01 : 0;
    dv = len > 0 ? dy / len * 0.01 : 0;
}

// Sets front-face material only; back faces are culled by InitGL, so they are never lit.
void set_material(GLenum name, float r, float g, float b, float a) {
    const GLfloat v[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT, name, v);
}

// Roughness 0 gives 128 and 0.5 gives 64; roughness above 1 clamps to 0, below 0 to 128.
int shininess_of(const CMaterialData& m) { return std::clamp(static_cast<int>((1.0f - m.roughness) * 128.0f), 0, 128); }

/// Uploads a CTexture (rows padded to 4 bytes) as the current 2D texture.
void upload_texture(const CTexture& t) {
    // The caller's unpack alignment is read and restored, so only this upload uses 4, the padding
    // of CTexture rows.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Internal format 3 keeps three channels; a 32-bit texture is read as BGRA and its alpha is
    // dropped.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, static_cast<GLsizei>(t.GetWidth()), static_cast<GLsizei>(t.GetHeight()), 0,
                 t.GetDepth() == 32 ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, t.GetData());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void set_wrap(const TMaterialMap& map) {
    // kCrop clamps so the picture shows once with edge pixels beyond it; otherwise it repeats
    // across the range.
    const GLint wrap = (map.flags & TMaterialMap::kCrop) ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

/// The texture cache, newest first.
std::vector<std::shared_ptr<CTexture>>& cache() {
    // Entries are shared, so a texture a caller still holds stays alive after it leaves the cache.
    static std::vector<std::shared_ptr<CTexture>> textures;
    return textures;
}
// GetPreviewTexture drops the back entry once an insertion makes the list longer than this.
constexpr std::size_t kCacheSize = 20;

}  // namespace

// Both tiles are built on the first call; any n but 1 gives tile 0.
const std::array<unsigned char, 64 * 64 * 3>& backdrop_pattern(int n) {
    static const std::array<unsigned char, 64 * 64 * 3> patterns[2] = {make_pattern(0), make_pattern(1)};
    return patterns[n == 1 ? 1 : 0];
}

// The range width is the repeat count across the mesh. Without kObjectScale, sample_size 2 and
// size_u 1 give u=2π≈6.28 and v=π≈3.14; a zero size gives infinity or NaN and no range.
std::optional<MapRange> sphere_map_range(const TMaterialMap& map, double sample_size) {
    double u, v;
    if (map.flags & TMaterialMap::kObjectScale) {
        // With kObjectScale the sizes are counts themselves, floored at 0.1; u is doubled because
        // the sphere's u runs all the way round.
        u = 2 * std::max<double>(map.size_u, 0.1);
        v = std::max<double>(map.size_v, 0.1);
    } else {
        u = kPi * sample_size / map.size_u;
        v = kPi / 2 * sample_size / map.size_v;
    }
    if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
    // Only repeating maps round: 6.28 becomes 6 and 3.14 becomes 3, so whole repeats meet at the
    // longitude seam; counts up to 2 stay as they are.
    if (!(map.flags & TMaterialMap::kCrop)) {
        u = round_count(u);
        v = round_count(v);
    }
    return finish_range(u, v, map);
}

// Same as the sphere without π factors, rounding or doubling; a zero size still yields no range.
std::optional<MapRange> cube_map_range(const TMaterialMap& map, double sample_size) {
    double u, v;
    if (map.flags & TMaterialMap::kObjectScale) {
        u = std::max<double>(map.size_u, 0.1);
        v = std::max<double>(map.size_v, 0.1);
    } else {
        u = sample_size / map.size_u;
        v = sample_size / map.size_v;
    }
    if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
    return finish_range(u, v, map);
}

// Without kAutoAxis, c equals umin, so the +z and +y faces get one u at every corner; with it they
// span umin to umax like the other four faces.
std::array<CubeFace, 6> cube_faces(const TMaterialMap& map, const MapRange& r) {
    const double c = (map.flags & TMaterialMap::kAutoAxis) ? r.umax : r.umin;
    return {{
        {0, 0, 1, {{{-1, -1, 1, r.umin, r.vmin}, {1, -1, 1, c, r.vmin}, {1, 1, 1, c, r.vmax}, {-1, 1, 1, r.umin, r.vmax}}}},
        {0, 0, -1, {{{-1, -1, -1, r.umax, r.vmin}, {-1, 1, -1, r.umax, r.vmax}, {1, 1, -1, r.umin, r.vmax}, {1, -1, -1, r.umin, r.vmin}}}},
        {0, 1, 0, {{{-1, 1, -1, r.umin, r.vmax}, {-1, 1, 1, r.umin, r.vmin}, {1, 1, 1, c, r.vmin}, {1, 1, -1, c, r.vmax}}}},
        {0, -1, 0, {{{-1, -1, -1, r.umax, r.vmax}, {1, -1, -1, r.umin, r.vmax}, {1, -1, 1, r.umin, r.vmin}, {-1, -1, 1, r.umax, r.vmin}}}},
        {1, 0, 0, {{{1, -1, -1, r.umax, r.vmin}, {1, 1, -1, r.umax, r.vmax}, {1, 1, 1, r.umin, r.vmax}, {1, -1, 1, r.umin, r.vmin}}}},
        {-1, 0, 0, {{{-1, -1, -1, r.umin, r.vmin}, {-1, -1, 1, r.umax, r.vmin}, {-1, 1, 1, r.umax, r.vmax}, {-1, 1, -1, r.umin, r.vmax}}}},
    }};
}

// Only the cache's references go; textures held by a window live until it lets them go.
void free_preview_textures() { cache().clear(); }

// Returns a copy of the list, newest first.
std::vector<std::shared_ptr<CTexture>> preview_textures() { return cache(); }

}  // namespace paintwork::render

using namespace paintwork::render;

// ---- Texture cache ---------------------------------------------------------------------------

std::shared_ptr<CTexture> GetPreviewTexture(const char* file_name) {
    // Null or empty names and names FindTextureFile cannot resolve give null; cache hits are
    // matched on the resolved path.
    if (!file_name || !*file_name) return nullptr;
    TACString path;
    if (!FindTextureFile(file_name, path)) return nullptr;
    auto& textures = cache();
    for (const auto& t : textures)
        if (nexcore::compare_ansi(t->GetFileName(), path.c_str(), true) == 0) return t;
    auto texture = std::make_shared<CTexture>();
    // Data is checked before and after FitToPowerOfTwo; a failure is not cached, so a later call
    // tries the file again.
    if (!texture->LoadFile(path.c_str(), -1, -1, -1) || !texture->GetData() || !texture->FitToPowerOfTwo(10) ||
        !texture->GetData())
        return nullptr;
    // A hit is returned where it stands and is not moved forward, so eviction follows load order,
    // not use.
    textures.insert(textures.begin(), texture);
    if (textures.size() > kCacheSize) textures.pop_back();
    return texture;
}

// ---- Bump texture ----------------------------------------------------------------------------

int CBumpTexture::CopyWithEmbossLayers(const CTexture& source) {
    // Freed first, so every failing return leaves the object empty rather than holding an old
    // image.
    Free();
    if (!source.GetData() || !source.GetWidth() || !source.GetHeight() ||
        (source.GetDepth() != 24 && source.GetDepth() != 32))
        return 0;
    const unsigned int w = source.GetWidth(), h = source.GetHeight(), depth = source.GetDepth();
    if (!Alloc(w, h, depth)) return 0;
    // Copies stride times height bytes, whole padded rows, and keeps the source's file name.
    std::copy_n(source.GetData(), static_cast<std::size_t>(source.GetStride()) * h, GetData());
    SetFileName(source.GetFileName());
    UpdateBitmapHeader();

    // The three layers are tight RGB with no row padding, w*h*3 bytes each; DrawBump uploads them
    // with alignment 1.
    const std::size_t count = static_cast<std::size_t>(w) * h * 3;
    m_pLit.reset(new (std::nothrow) unsigned char[count]);
    m_pGrey.reset(new (std::nothrow) unsigned char[count]);
    m_pInverted.reset(new (std::nothrow) unsigned char[count]);
    if (!m_pLit || !m_pGrey || !m_pInverted) {
        Free();
        return 0;
    }
    const unsigned int step = depth / 8;
    std::size_t out = 0;
    for (unsigned int y = 0; y < h; ++y) {
        const unsigned char* p = GetData() + static_cast<std::size_t>(y) * GetStride();
        for (unsigned int x = 0; x < w; ++x, p += step, out += 3) {
            // Source pixels are in BGR order; the layers are written RGB.
            const int r = p[2], g = p[1], b = p[0];
            m_pLit[out] = static_cast<unsigned char>(r);
            m_pLit[out + 1] = static_cast<unsigned char>(g);
            m_pLit[out + 2] = static_cast<unsigned char>(b);
            // Grey 200 gives half 100 and inverted round(55/2)=28; black gives 0 and 128; white
            // gives half 128 and round(-0.5)=-1, which max turns into 0.
            const double grey = std::round((r + g + b) * 0.3333333333333333);
            const int half = static_cast<int>(std::round(grey * 0.5));
            const int inverted = std::max(0, static_cast<int>(std::round((255 - 2 * half) * 0.5)));
            for (int c = 0; c < 3; ++c) {
                m_pGrey[out + c] = static_cast<unsigned char>(half);
                m_pInverted[out + c] = static_cast<unsigned char>(inverted);
            }
        }
    }
    return 1;
}

// The three layers are released with the base image, so GetHalfGrey and the like are empty
// afterwards.
void CBumpTexture::Free() {
    CTexture::Free();
    m_pLit.reset();
    m_pGrey.reset();
    m_pInverted.reset();
}

// ---- Window ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMaterialPreviewWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMaterialPreviewWnd::CMaterialPreviewWnd() {
    int optimize = 1;  // a missing value: hardware acceleration on, window mode
    TRegProperty(GetRegLocation(), L"Settings").GetValue(L"OptimizeOpenGL", optimize);
    // Only an explicit 0 turns on off-screen mode.
    m_bOffscreen = optimize == 0 ? 1 : 0;
}

CMaterialPreviewWnd::~CMaterialPreviewWnd() {
    // Lets go of the context only if it is current here, then deletes it, as OnDestroy does.
    FreeSnapshot();
    if (m_hRC) {
        if (wglGetCurrentContext() == m_hRC) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hRC);
        m_hRC = nullptr;
    }
}

// Dropping the snapshot makes the next paint render the new material instead of stretching the old
// picture.
void CMaterialPreviewWnd::SetMaterial(const CMaterialData& material) {
    FreeSnapshot();
    m_material = material;
    if (m_hWnd) {
        FreeSnapshot();
        Invalidate(TRUE);
    }
}

// The shape is stored even before the window exists; only then does this return 0 and skip the
// repaint.
int CMaterialPreviewWnd::SetShape(int shape) {
    m_nShape = shape;
    if (!m_hWnd) return 0;
    FreeSnapshot();
    Invalidate(TRUE);
    return 1;
}

BOOL CMaterialPreviewWnd::MakeCurrent() {
    // Off-screen mode has no window context, so it is never made current.
    if (m_bOffscreen || !m_pDC || !m_hRC) return FALSE;
    return wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC);
}

void CMaterialPreviewWnd::SwapBuffers() {
    if (!m_bOffscreen && m_pDC) ::SwapBuffers(m_pDC->GetSafeHdc());
}

void CMaterialPreviewWnd::FreeSnapshot() {
    if (m_hSnapshot) ::DeleteObject(m_hSnapshot);
    m_hSnapshot = nullptr;
}

// Copies the client area as it stands into a bitmap, only when m_bSnapshotSwitch is set; while it
// exists, OnPaint stretches it instead of rendering.
void CMaterialPreviewWnd::TakeSnapshot() {
    FreeSnapshot();
    if (!m_bSnapshotSwitch || !m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    CClientDC window(this);
    HDC memory = ::CreateCompatibleDC(window.GetSafeHdc());
    if (!memory) return;
    HBITMAP picture = ::CreateCompatibleBitmap(window.GetSafeHdc(), client.Width(), client.Height());
    if (picture) {
        HGDIOBJ old = ::SelectObject(memory, picture);
        ::BitBlt(memory, 0, 0, client.Width(), client.Height(), window.GetSafeHdc(), 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        m_hSnapshot = picture;
    }
    ::DeleteDC(memory);
}

void CMaterialPreviewWnd::SetViewport(int width, int height) { SetViewport(0, 0, width, height); }

void CMaterialPreviewWnd::SetViewport(int x, int y, int width, int height) {
    // A zero height becomes 1 so the aspect ratio never divides by zero.
    if (height == 0) height = 1;
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / height, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Needs a current context; without a window the client rect stays empty and the viewport gets
// width 0, height 1.
void CMaterialPreviewWnd::InitGL() {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    SetViewport(client.Width(), client.Height());
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glClearColor(m_back[0] / 255.0f, m_back[1] / 255.0f, m_back[2] / 255.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    SetupLight();
}

// The position is set under an identity modelview, so the light is fixed in eye space; w=0 makes
// it directional. Push and pop keep the caller's matrix.
void CMaterialPreviewWnd::SetupLight() {
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat position[4] = {-1.0f, 1.0f, 2.0f, 0.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
}

void CMaterialPreviewWnd::ApplyMaterial() {
    const CMaterialData& m = m_material;
    // Specular is scaled by smoothness: factor 0.8 with roughness 0.25 gives 0.6; every colour
    // carries alpha 1 minus transparency.
    const float a = 1.0f - m.transparency;
    const float spec = m.specular_factor * (1.0f - m.roughness);
    set_material(GL_AMBIENT, m.ambient.r * m.ambient_factor, m.ambient.g * m.ambient_factor,
                 m.ambient.b * m.ambient_factor, a);
    set_material(GL_DIFFUSE, m.diffuse.r * m.diffuse_factor, m.diffuse.g * m.diffuse_factor,
                 m.diffuse.b * m.diffuse_factor, a);
    set_material(GL_SPECULAR, m.specular.r * spec, m.specular.g * spec, m.specular.b * spec, a);
    set_material(GL_EMISSION, m.emission.r * m.emission_factor, m.emission.g * m.emission_factor,
                 m.emission.b * m.emission_factor, a);
    glMateriali(GL_FRONT, GL_SHININESS, shininess_of(m));
}

// With GL_DECAL and an RGB tile, the tile's colour replaces the lit colour, and nearest filtering
// keeps the stripe edges hard.
void CMaterialPreviewWnd::DrawBackdrop(int backdrop) {
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, backdrop_pattern(backdrop).data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glEnable(GL_TEXTURE_2D);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(1, -1, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0);
    glTexCoord2f(1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void CMaterialPreviewWnd::RenderScene(int backdrop) {
    // Draws the backdrop unlit, then the lit object, then the optional relief; lighting is only
    // enabled after the backdrop.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    const auto draw_backdrop = [&] {
        glPushMatrix();
        glTranslatef(0, 0, -8);
        glScalef(5, 5, 5);
        DrawBackdrop(backdrop);
        glPopMatrix();
    };
    // Leaves a matrix pushed; every call is followed by glPopMatrix after the shape is drawn.
    const auto place_object = [] {
        glPushMatrix();
        glTranslatef(0, 0, -4.5f);
        glRotatef(30, 1, 0, 0);
        glRotatef(60, 0, 1, 0);
    };
    draw_backdrop();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    ApplyMaterial();
    place_object();
    if (m_nShape == 1)
        DrawCube();
    else
        DrawSphere();
    glPopMatrix();

    // The relief replaces part of the picture, so without a bump texture to draw (a missing or
    // unreadable file) the blend is left out altogether rather than fading the object away.
    const float blend = m_material.bum_map.blend;
    m_bumpTexture.reset();
    if (m_material.HasBumMap() && blend > 0)
        if (auto texture = GetPreviewTexture(m_material.bum_map.file.c_str()); texture && texture->GetData())
            m_bumpTexture = std::move(texture);
    if (m_bumpTexture) {
        // With blend 0.3, 0.7 of the plain picture goes into the accumulation buffer, the scene is
        // redrawn with the relief, 0.3 of it is added, and the sum returned.
        glAccum(GL_LOAD, 1.0f - blend);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_backdrop();
        // The relief pass uses white material at full shininess, so its shading comes from the
        // bump layers and the light.
        glMateriali(GL_FRONT, GL_SHININESS, 128);
        set_material(GL_SPECULAR, 1, 1, 1, 1.1f);
        set_material(GL_AMBIENT, 1, 1, 1, 1);
        set_material(GL_DIFFUSE, 1, 1, 1, 1);
        place_object();
        if (m_nShape == 1)
            DrawCubeBump();
        else
            DrawSphereBump();
        glPopMatrix();
        glAccum(GL_ACCUM, blend);
        glAccum(GL_RETURN, 1.0f);
    }

    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_BLEND);
    glFlush();
}

// The shared pointer is kept in the member, so the returned raw pointer stays valid until the next
// call.
CTexture* CMaterialPreviewWnd::DiffuseTexture() {
    m_diffuseTexture.reset();
    if (m_material.dif_map.IsEmpty()) return nullptr;
    auto texture = GetPreviewTexture(m_material.dif_map.file.c_str());
    if (!texture || !texture->GetData()) return nullptr;
    m_diffuseTexture = std::move(texture);
    return m_diffuseTexture.get();
}

// A 33 by 65 grid: latitudes -π/2 to π/2 and longitudes -2π to 0 in steps of π/32. With u=6, u
// rises 6/64=0.09375 per column.
void CMaterialPreviewWnd::DrawSphereMesh(const TMaterialMap& map, bool shift) {
    const auto range = sphere_map_range(map, m_material.sample_size);
    if (!range) return;
    struct Vertex {
        double x, y, z, u, v;
    };
    std::vector<Vertex> points(33 * 65);
    for (int l = -16; l <= 16; ++l) {
        const double lat = l * kPi / 32;
        const double y = kSphereRadius * std::sin(lat), r = kSphereRadius * std::cos(lat);
        for (int k = -32; k <= 32; ++k) {
            const double lon = k * kPi / 32 - kPi;
            Vertex& p = points[(l + 16) * 65 + (k + 32)];
            p.x = r * std::cos(lon);
            p.y = y;
            p.z = -r * std::sin(lon);
            p.u = range->umin + (k + 32) * range->u / 64;
            p.v = range->vmin + (l + 16) * range->v / 32;
            if (shift) {
                double du, dv;
                shift_at(p.x, p.y, p.z, du, dv);
                p.u += du;
                p.v += dv;
            }
        }
    }
    glBegin(GL_QUADS);
    // 32 by 64 quads, each with corners taken counter-clockwise from the shared grid; normals are
    // unit because each point is divided by the radius.
    for (int n = 0; n < 32; ++n)
        for (int m = 0; m < 64; ++m)
            for (auto [dn, dm] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}}) {
                const Vertex& p = points[(n + dn) * 65 + (m + dm)];
                glNormal3d(p.x / kSphereRadius, p.y / kSphereRadius, p.z / kSphereRadius);
                glTexCoord2d(p.u, p.v);
                glVertex3d(p.x, p.y, p.z);
            }
    glEnd();
}

void CMaterialPreviewWnd::DrawCubeMesh(const TMaterialMap& map, bool shift) {
    // Without a range the default MapRange is used; DrawCube only draws the textured pass after
    // its own range check.
    const MapRange range = cube_map_range(map, m_material.sample_size).value_or(MapRange{});
    glBegin(GL_QUADS);
    for (const CubeFace& face : cube_faces(map, range)) {
        glNormal3d(face.nx, face.ny, face.nz);
        for (const CubeCorner& c : face.corners) {
            double u = c.u, v = c.v;
            if (shift) {
                double du, dv;
                shift_at(c.x, c.y, c.z, du, dv);
                u += du;
                v += dv;
            }
            glTexCoord2d(u, v);
            glVertex3d(c.x, c.y, c.z);
        }
    }
    glEnd();
}

// With no diffuse texture or no range, one lit sphere is drawn. Otherwise three passes: a plain
// sphere, the map mesh over it, then an additive highlight.
void CMaterialPreviewWnd::DrawSphere() {
    const CMaterialData& m = m_material;
    glDisable(GL_TEXTURE_2D);
    GLUquadric* quadric = gluNewQuadric();
    if (!quadric) return;
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluQuadricNormals(quadric, GLU_SMOOTH);
    CTexture* texture = DiffuseTexture();
    if (!texture || !sphere_map_range(m.dif_map, m.sample_size)) {
        gluSphere(quadric, kSphereRadius, 64, 64);
        gluDeleteQuadric(quadric);
        return;
    }
    const auto colours = [&](float a) {
        set_material(GL_EMISSION, m.emission.r * m.emission_factor, m.emission.g * m.emission_factor,
                     m.emission.b * m.emission_factor, a);
        set_material(GL_AMBIENT, m.ambient.r * m.ambient_factor, m.ambient.g * m.ambient_factor,
                     m.ambient.b * m.ambient_factor, a);
        set_material(GL_DIFFUSE, m.diffuse.r * m.diffuse_factor, m.diffuse.g * m.diffuse_factor,
                     m.diffuse.b * m.diffuse_factor, a);
    };
    const float alpha = 1.0f - m.transparency;
    colours(alpha);
    set_material(GL_SPECULAR, 0, 0, 0, 1);
    // The highlight is taken out of the first pass so that it comes only from the additive pass
    // after the map.
    glMateriali(GL_FRONT, GL_SHININESS, 0);
    gluSphere(quadric, kSphereRadius, 64, 64);

    // With depth testing off the map mesh covers the quadric even where its flat facets lie inside
    // it; culling still hides the back half.
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL_REPLACE with an RGB texture takes alpha from the lit colour, so with transparency 0 and
    // blend 0.5 the map is drawn at half strength.
    colours(alpha * m.dif_map.blend);
    upload_texture(*texture);
    set_wrap(m.dif_map);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    DrawSphereMesh(m.dif_map, false);

    // The highlight, added on top of the map.
    glDisable(GL_TEXTURE_2D);
    GLfloat saved_ambient[4];
    // The global ambient is zeroed so the additive pass adds only specular light; it is restored
    // at the end.
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, saved_ambient);
    const GLfloat black[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    set_material(GL_AMBIENT, 0, 0, 0, 1);
    set_material(GL_DIFFUSE, 0, 0, 0, 1);
    // Unlike ApplyMaterial, the highlight also fades with transparency: 0.6 times 0.5 gives 0.3.
    const float spec = m.specular_factor * (1.0f - m.roughness) * (1.0f - m.transparency);
    set_material(GL_SPECULAR, m.specular.r * spec, m.specular.g * spec, m.specular.b * spec, 1);
    glMateriali(GL_FRONT, GL_SHININESS, shininess_of(m));
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    gluSphere(quadric, kSphereRadius, 64, 64);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, saved_ambient);
    gluDeleteQuadric(quadric);
}

void CMaterialPreviewWnd::DrawCube() {
    const CMaterialData& m = m_material;
    glDisable(GL_TEXTURE_2D);
    // The untextured cube is drawn first; the textured copy is blended over it with depth testing
    // off.
    DrawCubeMesh(m.dif_map, false);
    CTexture* texture = DiffuseTexture();
    if (!texture || !cube_map_range(m.dif_map, m.sample_size)) return;
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float a = (1.0f - m.transparency) * m.dif_map.blend;
    set_material(GL_EMISSION, m.emission.r * m.emission_factor, m.emission.g * m.emission_factor,
                 m.emission.b * m.emission_factor, a);
    set_material(GL_AMBIENT, m.ambient.r * m.ambient_factor, m.ambient.g * m.ambient_factor,
                 m.ambient.b * m.ambient_factor, a);
    set_material(GL_DIFFUSE, m.diffuse.r * m.diffuse_factor, m.diffuse.g * m.diffuse_factor,
                 m.diffuse.b * m.diffuse_factor, a);
    set_material(GL_SPECULAR, m.specular.r * m.specular_factor, m.specular.g * m.specular_factor,
                 m.specular.b * m.specular_factor, a);
    set_wrap(m.dif_map);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    upload_texture(*texture);
    glEnable(GL_TEXTURE_2D);
    DrawCubeMesh(m.dif_map, false);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

void CMaterialPreviewWnd::DrawSphereBump() { DrawBump(false); }

void CMaterialPreviewWnd::DrawCubeBump() { DrawBump(true); }

// Three passes: half grey as a decal, inverted half grey shifted toward the light added on top,
// then the lit colour blended in as 2·src·dst.
void CMaterialPreviewWnd::DrawBump(bool cube) {
    const TMaterialMap& map = m_material.bum_map;
    if (map.IsEmpty()) return;
    auto cached = GetPreviewTexture(map.file.c_str());
    if (!cached) return;
    CBumpTexture bump;
    // The layers are rebuilt from the cached texture on every paint; nothing from them is kept.
    if (!bump.CopyWithEmbossLayers(*cached)) return;
    const GLsizei w = static_cast<GLsizei>(bump.GetWidth()), h = static_cast<GLsizei>(bump.GetHeight());
    const auto mesh = [&](bool shift) {
        if (cube)
            DrawCubeMesh(map, shift);
        else
            DrawSphereMesh(map, shift);
    };

    // Restores blending, lighting, depth test, texture environment and wrap after the passes.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The unpack alignment is client state, which glPushAttrib does not keep: it is put back by
    // hand, so that textures uploaded after these passes keep their padded rows.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    set_wrap(map);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);

    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, bump.GetHalfGrey());
    mesh(false);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, bump.GetInvertedHalfGrey());
    glDisable(GL_DEPTH_TEST);
    // Unshifted, grey 200 gives 100+28=128, about half; where the shift lands on another pixel the
    // sum moves off 128 and edges turn light or dark.
    mesh(true);

    glEnable(GL_LIGHTING);
    // The last pass gives 2·src·dst, so a sum of about 128 leaves the lit colour almost as it was.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, bump.GetLitRGB());
    mesh(false);

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPopAttrib();
}

// ---- Pixel formats and DCs -------------------------------------------------------------------

namespace {

// The request given to ChoosePixelFormat and SetPixelFormat: double-buffered window RGBA with 64
// accumulation bits for the relief pass.
PIXELFORMATDESCRIPTOR window_request() {
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_STEREO_DONTCARE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = pfd.cGreenBits = pfd.cBlueBits = 8;
    pfd.cAccumBits = 64;
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = 16;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// Passed to SetPixelFormat once best_generic_format has chosen the index for the bitmap DC.
PIXELFORMATDESCRIPTOR bitmap_request() {
    PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cRedBits = pfd.cGreenBits = pfd.cBlueBits = 8;
    pfd.cDepthBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

/// The best generic format of `dc` whose flags hold `needed` (and not `refused`), RGBA on the main
/// plane, with at least the given bits; 0 when none.
int best_generic_format(HDC dc, DWORD needed, DWORD refused, int min_accum, int min_depth, int min_colour) {
    // DescribePixelFormat with a null descriptor returns the number of formats; indices run from 1
    // to that count.
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    TDPtrList<CPixelFormatMask> candidates(1);
    for (int index = 1; index <= count; ++index) {
        PIXELFORMATDESCRIPTOR p;
        if (!DescribePixelFormat(dc, index, sizeof p, &p)) continue;
        if ((p.dwFlags & needed) != needed || (p.dwFlags & refused)) continue;
        if (p.iPixelType != PFD_TYPE_RGBA || p.iLayerType != PFD_MAIN_PLANE) continue;
        if (p.cAccumBits < min_accum || p.cDepthBits < min_depth || p.cColorBits < min_colour) continue;
        candidates.Append(new CPixelFormatMask(index, p.cColorBits, p.cAccumBits, p.cDepthBits, p.cStencilBits));
    }
    // Returns 0 when no format passes the filters; otherwise the first entry after sorting with
    // ComparePixelMask.
    if (candidates.Length() == 0) return 0;
    candidates.QuickSort(&CPixelFormatMask::ComparePixelMask);
    return candidates[0]->m_nIndex;
}

}  // namespace

// Returns 0 and sets no format when no index is found or SetPixelFormat fails, so no context is
// created.
int CMaterialPreviewWnd::ChooseWindowPixelFormat(HDC dc) {
    const PIXELFORMATDESCRIPTOR request = window_request();
    int index = 0;
    if (!software_opengl)
        index = ChoosePixelFormat(dc, &request);
    else
        index = best_generic_format(dc, PFD_GENERIC_FORMAT | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW,
                                    PFD_GENERIC_ACCELERATED, 8, 8, 8);
    if (!index || !SetPixelFormat(dc, index, &request)) return 0;
    return index;
}

int CMaterialPreviewWnd::ChooseBitmapPixelFormat(HDC memory_dc, HBITMAP section) {
    // The section is selected first, so the formats described are those of the DC holding it;
    // double-buffered and accelerated formats are refused.
    if (!::SelectObject(memory_dc, section)) return 0;
    const int index = best_generic_format(memory_dc, PFD_GENERIC_FORMAT | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP,
                                          PFD_GENERIC_ACCELERATED | PFD_DOUBLEBUFFER, 8, 0, 0);
    if (!index) return 0;
    const PIXELFORMATDESCRIPTOR request = bitmap_request();
    return SetPixelFormat(memory_dc, index, &request) ? 1 : 0;
}

// A positive height makes the rows bottom-up; pixels are 32 bits wide.
HBITMAP CMaterialPreviewWnd::CreateDibSection24(HDC dc, const CRect& rect) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rect.Width();
    info.bmiHeader.biHeight = rect.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

void CMaterialPreviewWnd::RefreshDC() {
    // Releases the last paint's DC and takes a new one; without a window it stays null.
    if (m_pDC) ReleaseDC(m_pDC);
    m_pDC = m_hWnd ? GetDC() : nullptr;
}

void CMaterialPreviewWnd::SetupWindowGL() {
    // The DC is taken even in off-screen mode, where no context is made.
    m_pDC = GetDC();
    if (m_bOffscreen || !m_pDC) return;
    // The thread's current context is saved and put back, so creating the window leaves the
    // caller's GL state as it was.
    const HGLRC saved_rc = wglGetCurrentContext();
    const HDC saved_dc = wglGetCurrentDC();
    if (!ChooseWindowPixelFormat(m_pDC->GetSafeHdc())) return;  // no context: the window paints nothing
    m_hRC = wglCreateContext(m_pDC->GetSafeHdc());
    if (m_hRC && wglMakeCurrent(m_pDC->GetSafeHdc(), m_hRC)) InitGL();
    if (saved_rc)
        wglMakeCurrent(saved_dc, saved_rc);
    else
        wglMakeCurrent(nullptr, nullptr);
}

// OnCreate serves windows made with Create; PreSubclassWindow serves a control taken over with
// SubclassDlgItem, as the material list does.
int CMaterialPreviewWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    SetupWindowGL();
    return 0;
}

void CMaterialPreviewWnd::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    SetupWindowGL();
}

void CMaterialPreviewWnd::OnDestroy() {
    CWnd::OnDestroy();
    if (m_hRC) {
        // Only this window's own context is let go; another current context stays current.
        if (wglGetCurrentContext() == m_hRC) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hRC);
        m_hRC = nullptr;
    }
    if (m_pDC) ReleaseDC(m_pDC);
    m_pDC = nullptr;
}

void CMaterialPreviewWnd::OnPaint() {
    RefreshDC();
    if (!m_pDC) return;
    CRect client;
    GetClientRect(&client);
    // A snapshot short-circuits rendering; it is stretched to the present client size.
    if (m_hSnapshot) {
        BITMAP size{};
        ::GetObject(m_hSnapshot, sizeof size, &size);
        HDC memory = ::CreateCompatibleDC(m_pDC->GetSafeHdc());
        if (!memory) return;
        HGDIOBJ old = ::SelectObject(memory, m_hSnapshot);
        ::StretchBlt(m_pDC->GetSafeHdc(), 0, 0, client.Width(), client.Height(), memory, 0, 0, size.bmWidth,
                     size.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        return;
    }
    if (client.IsRectEmpty()) return;
    const HGLRC saved_rc = wglGetCurrentContext();
    const HDC saved_dc = wglGetCurrentDC();
    const auto restore = [&] {
        if (saved_rc) wglMakeCurrent(saved_dc, saved_rc);
    };

    // Off-screen: renders into a DIB section through a memory DC context, paints it with
    // TImageDrawDC, and keeps the section.
    if (m_bOffscreen) {
        HDC memory = ::CreateCompatibleDC(m_pDC->GetSafeHdc());
        if (!memory) return;
        HBITMAP section = CreateDibSection24(memory, client);
        if (!section) {
            ::DeleteDC(memory);
            return;
        }
        HGLRC rc = nullptr;
        bool drawn = false;
        if (ChooseBitmapPixelFormat(memory, section) && (rc = wglCreateContext(memory)) != nullptr &&
            wglMakeCurrent(memory, rc)) {
            InitGL();
            RenderScene(0);
            glFinish();
            TImageDrawDC picture;
            picture.InitDC(m_pDC->GetSafeHdc(), client, RGB(m_back[0], m_back[1], m_back[2]));
            drawn = picture.Bitmap2Dib(section) && picture.PaintDIB();
        }
        if (rc) wglDeleteContext(rc);
        ::DeleteDC(memory);
        restore();
        // A drawn section becomes the snapshot, so later paints stretch it until SetMaterial,
        // SetShape or TakeSnapshot frees it.
        if (drawn)
            m_hSnapshot = section;
        else
            ::DeleteObject(section);
        return;
    }

    // MakeCurrent fails in off-screen mode or without a context, and then nothing is drawn.
    if (MakeCurrent()) {
        // The context's buffer follows the client size at MakeCurrent; the viewport follows it too.
        SetViewport(client.Width(), client.Height());
        RenderScene(0);
        SwapBuffers();
    }
    // If no context was current before painting, this window's context is let go rather than left
    // current.
    if (saved_rc)
        restore();
    else if (wglGetCurrentContext() == m_hRC)
        wglMakeCurrent(nullptr, nullptr);
}

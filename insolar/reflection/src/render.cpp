// The renderer: context and pixel format, camera, default light and the steps of one frame.
#include "insolar/reflection/render.h"

#include "insolar/shell/sun_config.h"

#include "platform/gl/wgl.h"
#include "platform/host/aced.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Requested sizes, which are also the targets the generic formats are ranked against.
constexpr int kWantedColourBits = 32, kWantedAccumBits = 64, kWantedDepthBits = 32;
// The passes count stencil values to 2; more bits are asked than needed and checked afterwards.
constexpr int kWantedStencilBits = 8;
// Any generic format with fewer bits than this in colour, accumulation or depth is dropped.
constexpr int kLeastBits = 8;   // of colour, accumulation and depth of a generic candidate
// Perspective angle in degrees, then the near and far clip distances.
constexpr double kFieldOfView = 45, kNear = 0.1, kFar = 100000;
constexpr double kAlongUpTol = 1e-5;

// The descriptor handed to ChoosePixelFormat, which then serves as the buffer DescribePixelFormat
// fills for the chosen index.
PIXELFORMATDESCRIPTOR wanted_format() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = kWantedColourBits;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cAccumBits = kWantedAccumBits;
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = 16;
    pfd.cDepthBits = kWantedDepthBits;
    pfd.cStencilBits = kWantedStencilBits;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// Rank of the colour bits: exactly 32, then fewer from the most down, then more from the fewest up.
int colour_rank(int bits) {
    if (bits == kWantedColourBits) return 0;
    if (bits < kWantedColourBits) return 1 + (kWantedColourBits - bits);
    return 1 + kWantedColourBits + (bits - kWantedColourBits);
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// Compares in order: colour rank, then accumulation distance from 64, then depth distance from 32,
// then the lower index. Each step returns -1, 0 or 1. Accumulation of 32 and of 96 tie at a
// distance of 32, so depth decides.
int ComparePixelFormats(const TPixelFormatMask& a, const TPixelFormatMask& b) {
    if (int c = sign(colour_rank(a.ColorBits) - colour_rank(b.ColorBits))) return c;
    if (int c = sign(std::abs(a.AccumBits - kWantedAccumBits) - std::abs(b.AccumBits - kWantedAccumBits))) return c;
    if (int c = sign(std::abs(a.DepthBits - kWantedDepthBits) - std::abs(b.DepthBits - kWantedDepthBits))) return c;
    return sign(a.Index - b.Index);
}

// Returns 0 for no candidates, since valid format indexes start at 1. The index tie-break means
// only identical entries can compare equal.
int ChooseFormat(std::vector<TPixelFormatMask> candidates) {
    if (candidates.empty()) return 0;
    return std::min_element(candidates.begin(), candidates.end(), [](const TPixelFormatMask& a, const TPixelFormatMask& b) {
               return ComparePixelFormats(a, b) < 0;
           })->Index;
}

// Candidate indexes are 1-based (i + 1), as the device numbers its pixel formats.
int ChooseGenericFormat(const std::vector<PIXELFORMATDESCRIPTOR>& formats) {
    std::vector<TPixelFormatMask> candidates;
    for (int i = 0; i < static_cast<int>(formats.size()); ++i) {
        const PIXELFORMATDESCRIPTOR& d = formats[i];
        const DWORD needed = PFD_GENERIC_FORMAT | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
        // A zeroed descriptor has none of the needed flags, so it is skipped here.
        if ((d.dwFlags & needed) != needed || d.iPixelType != PFD_TYPE_RGBA || d.iLayerType != PFD_MAIN_PLANE) continue;
        if (d.cAccumBits < kLeastBits || d.cDepthBits < kLeastBits || d.cColorBits < kLeastBits) continue;
        candidates.push_back({i + 1, static_cast<signed char>(d.cColorBits), static_cast<signed char>(d.cAccumBits),
                              static_cast<signed char>(d.cDepthBits), static_cast<signed char>(d.cStencilBits)});
    }
    // The sun scene's passes need two stencil bits: formats with them go first when there are any.
    const bool any_stencil = std::any_of(candidates.begin(), candidates.end(), [](const TPixelFormatMask& m) {
        return m.StencilBits >= TRender::kStencilBitsNeeded;
    });
    // The stencil filter applies only when some format passes it, so a format is still chosen when
    // none has the needed bits.
    if (any_stencil)
        std::erase_if(candidates, [](const TPixelFormatMask& m) { return m.StencilBits < TRender::kStencilBitsNeeded; });
    const int index = ChooseFormat(std::move(candidates));
    // With no candidate at all, the device's first format is used.
    return index == 0 ? 1 : index;
}

TRender::TRender() = default;

// The context is released before the layers and children are cleared.
TRender::~TRender() {
    ReleaseContext();
    Layers.Clear();
    Children.Clear();
}

void TRender::CreateLayers() { AddLayer(Layers); }

// Called by Render right after glLoadIdentity, so the light position at the eye is stored as
// given. A w of 1 makes it a point light with slight linear falloff.
void TRender::SetLights() {
    glEnable(GL_LIGHT0);
    const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1}, diffuse[4] = {0.5f, 0.5f, 0.5f, 1}, specular[4] = {0, 0, 0, 1};
    const GLfloat position[4] = {static_cast<GLfloat>(Eye.x), static_cast<GLfloat>(Eye.y), static_cast<GLfloat>(Eye.z), 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.001f);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1);
}

// Each frame clears colour and depth, resets the model-view matrix, sets light and material,
// draws, and flushes.
void TRender::Render() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    SetLights();
    ApplyMaterial(*this);
    BeginDraw();
    Draw(*this);
    EndDraw();
    glFlush();
}

bool TRender::CreateContext(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd = wanted_format();
    int index = 0;
    // ChoosePixelFormat returns 0 when it finds nothing, which falls through to the generic
    // search.
    if (TSunConfig::UseOpenGLAccel) index = ChoosePixelFormat(dc, &pfd);
    // Without acceleration, or when the device has no format with every bit asked for, the best of
    // its generic formats.
    if (index == 0) {
        // DescribePixelFormat with no buffer returns the format count. A 0 from a failed call
        // leaves the list empty.
        std::vector<PIXELFORMATDESCRIPTOR> formats(std::max(0, DescribePixelFormat(dc, 1, 0, nullptr)));
        for (int i = 0; i < static_cast<int>(formats.size()); ++i)
            if (!DescribePixelFormat(dc, i + 1, sizeof formats[i], &formats[i])) formats[i] = {};   // qualifies for nothing
        index = ChooseGenericFormat(formats);
    }
    // Refills pfd with the chosen format's real description, which SetPixelFormat then receives.
    if (!DescribePixelFormat(dc, index, sizeof pfd, &pfd)) {
        acutPrintf(L"\n没有可用的OpenGL像素格式。\n");
        return false;
    }
    if (!SetPixelFormat(dc, index, &pfd)) {
        acutPrintf(L"\n无法设置OpenGL像素格式 %d。\n", index);
        return false;
    }
    // Keeps the stencil depth the chosen format really has, which may be less than the 8 asked
    // for.
    StencilBits = pfd.cStencilBits;
    Context = wglCreateContext(dc);
    // A context created but not made current stays in Context, and ReleaseContext deletes it
    // later.
    if (!Context || !wglMakeCurrent(dc, Context)) {
        acutPrintf(L"\n无法建立OpenGL绘图环境。\n");
        return false;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glEnable(GL_DEPTH_TEST);
    // GL_LEQUAL lets a later pass over the same faces pass the depth test.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glShadeModel(GL_SMOOTH);
    return true;
}

// Nulling Context makes a second call, such as the destructor's, harmless.
void TRender::ReleaseContext() {
    if (wglGetCurrentContext()) wglMakeCurrent(nullptr, nullptr);
    if (Context) {
        wglDeleteContext(Context);
        Context = nullptr;
    }
}

AcGeVector3d TRender::GetViewDirection() const {
    return AcGeVector3d(Target.x - Eye.x, Target.y - Eye.y, Target.z - Eye.z).normal(AcGeContext::gTol);
}

// Both the perspective and the look-at go into the projection matrix, which leaves model-view as
// identity.
void TRender::SetCamera(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window without height is drawn square rather than divided by zero.
    const float aspect = height == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    gluPerspective(kFieldOfView, aspect, kNear, kFar);
    const AcGeVector3d d = GetViewDirection();
    // With a unit Up, the look-at is skipped when the view runs along Up, because the cross
    // product would vanish. Looking straight down with Up (0,0,1) gives d = (0,0,-1) and a dot
    // product of -1, so only the perspective applies.
    if (std::fabs(std::fabs(d.dotProduct(Up)) - 1) > kAlongUpTol) {
        const AcGeVector3d side = d.crossProduct(Up);
        // The up vector is rebuilt perpendicular to the view direction.
        const AcGeVector3d up = side.crossProduct(d);
        gluLookAt(Eye.x, Eye.y, Eye.z, Target.x, Target.y, Target.z, up.x, up.y, up.z);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// An empty name is looked up as "0". On success, the list's current item is the match.
TRenderLayer* TRender::FindLayer(const std::wstring& name) {
    TRenderLayer probe(L"0");   // "0" looks nothing up
    probe.Name = name.empty() ? L"0" : name;
    if (!FindSortedLayer(Layers, probe, 0, -1)) return nullptr;
    return Layers.GetCurData();
}

TRenderLayer* TRender::FindOrAddLayer(const std::wstring& name) {
    if (TRenderLayer* layer = FindLayer(name)) return layer;
    auto* layer = new TRenderLayer(name);
    // Inserting in sorted order keeps FindLayer's sorted search valid for later lookups.
    InsertSortedLayer(Layers, layer, /*duplicates=*/true);
    return layer;
}

#pragma once
// The renderer of a scene: the root of its tree, its GL context on a window's device context, the
// camera, the default light, the layer table and the steps of one frame; and the choice of a pixel
// format among the device's formats.
#include "insolar/reflection/render_scene.h"

#include "platform/mfc/win_types.h"

#include <vector>

struct PIXELFORMATDESCRIPTOR;

/// What the format choice looks at of one pixel format.
struct TPixelFormatMask {
    int Index = 0;   // 1-based, as the device numbers its formats
    signed char ColorBits = 0;
    signed char AccumBits = 0;
    signed char DepthBits = 0;
    signed char StencilBits = 0;
};

/// Order of two candidate formats (below 0: `a` first): exactly 32 colour bits first, then fewer
/// from the most down, then more from the fewest up; on equal colour bits the accumulation bits
/// nearer 64, then the depth bits nearer 32, then the lower index. A total order.
int ComparePixelFormats(const TPixelFormatMask& a, const TPixelFormatMask& b);
/// The index of the first of `candidates` in that order; 0 without candidates.
int ChooseFormat(std::vector<TPixelFormatMask> candidates);
/// The format a renderer takes among a device's `formats` (format i + 1 is formats[i]): of the
/// generic, double-buffered RGBA main-plane formats that draw to a window with at least 8 bits of
/// colour, accumulation and depth, those with enough stencil bits for the sun scene when there are
/// any, the first by ComparePixelFormats; format 1 when none qualifies.
int ChooseGenericFormat(const std::vector<PIXELFORMATDESCRIPTOR>& formats);

/// The renderer: an entity node without a drawing entity on layer "0".
class TRender : public TRenderEntity {
public:
    /// Stencil values the frame's passes count up to: formats with fewer bits than this draw
    /// neither shadows nor reflections.
    static constexpr int kStencilBitsNeeded = 2;

    TRender();
    /// Deletes the layer table, then the tree; releases the context it holds.
    ~TRender() override;

    /// Adds the layers of the tree to the table.
    virtual void CreateLayers();
    /// The default light: GL_LIGHT0, a point light at the eye.
    virtual void SetLights();
    virtual void BeginDraw() {}
    virtual void EndDraw() {}

    /// One frame: clear, lights, the root's material, the tree; the window presents it.
    void Render();
    /// Chooses the device context's format (generic, double-buffered RGBA formats ranked by
    /// ComparePixelFormats, or the device's own choice with hardware acceleration on), sets it,
    /// makes the context current and sets the fixed state. False, drawing nothing later, when no
    /// format can be described or set or the context cannot be made; a line on the command line
    /// says which.
    bool CreateContext(HDC dc);
    /// Releases the current context and deletes the one held.
    void ReleaseContext();
    /// Viewport and camera: 45 degrees, aspect width / height (a height of 0 taken as 1), near 0.1,
    /// far 100000, looking from Eye at Target with Up upward (no look-at along the up axis).
    void SetCamera(int x, int y, int width, int height);
    /// Target minus eye, normalised.
    AcGeVector3d GetViewDirection() const;
    /// The layer of `name`, or null.
    TRenderLayer* FindLayer(const std::wstring& name);
    /// The layer of `name`, made at its sorted place when missing.
    TRenderLayer* FindOrAddLayer(const std::wstring& name);

    HGLRC Context = nullptr;
    TADSGePoint3d Eye{0, 0, 0};
    TADSGePoint3d Target{0, 0, 0};
    AcGeVector3d Up{0, 0, 1};
    TRenderLayerTable Layers;
    int StencilBits = 0;   // of the format chosen by CreateContext
};

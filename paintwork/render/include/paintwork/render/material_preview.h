#pragma once
// The material preview: one render material shown on a lit sphere or cube in front of a striped
// backdrop, with its diffuse map and an embossed bump relief, drawn with OpenGL either in the
// window's own double-buffered surface or off screen into a bitmap that is painted and kept. Also
// the preview's texture cache and the bump texture with its emboss buffers.
#include "paintwork/render/texture.h"

#include "nexcore/material.h"
#include "platform/gl/wgl.h"
#include "platform/mfc/ui/wnd.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

/// A texture with the three packed buffers (width x height x 3 bytes, rows back to back in the
/// texture's row order) that the emboss passes upload: the lit RGB picture, its half grey and the
/// inverted half grey.
class CBumpTexture : public CTexture {
public:
    CBumpTexture() = default;
    ~CBumpTexture() override = default;

    /// Copies the pixels, size, bit depth and file name of `source` and builds the three buffers:
    /// lit RGB = the source's red, green and blue; half grey g = round(round((R + G + B) / 3) / 2);
    /// inverted half grey = round((255 - 2g) / 2), 0 where that is below 0; halves are rounded away
    /// from zero. 0 when the source has no pixels (or memory runs out), else 1.
    int CopyWithEmbossLayers(const CTexture& source);
    /// Releases the pixels and the three buffers.
    void Free();

    const unsigned char* GetLitRGB() const { return m_pLit.get(); }
    const unsigned char* GetHalfGrey() const { return m_pGrey.get(); }
    const unsigned char* GetInvertedHalfGrey() const { return m_pInverted.get(); }

private:
    std::unique_ptr<unsigned char[]> m_pLit;
    std::unique_ptr<unsigned char[]> m_pGrey;
    std::unique_ptr<unsigned char[]> m_pInverted;
};

/// The texture of the map file `file_name` from the preview's cache of at most 20 textures,
/// newest first. The name is resolved with FindTextureFile and compared, without regard to case,
/// with the full paths of the cached textures; a hit leaves the order unchanged. A miss loads the
/// file, fits it to powers of two (largest side 1024) and puts it at the head, dropping the oldest
/// load beyond 20. Null when the name cannot be resolved or the file not loaded. The texture is
/// shared: emptying the cache never frees a texture a preview still holds.
std::shared_ptr<CTexture> GetPreviewTexture(const char* file_name);

namespace paintwork::render {

/// Empties the preview's texture cache (the plug-in's unload step).
void free_preview_textures();
/// The cached textures, newest first.
std::vector<std::shared_ptr<CTexture>> preview_textures();

/// Process-wide software switch of the window pixel format: 0 when the plug-in starts; while it is
/// non-zero, preview windows choose a generic (software) format themselves.
extern int software_opengl;

/// Repeat counts (u, v) of a map on the sample object and the texture-coordinate ranges they give.
struct MapRange {
    double u = 0, v = 0;
    double umin = 0, umax = 0, vmin = 0, vmax = 0;
};
/// The sphere's range for `map` and the material's sample size: U = pi s / size U, V = (pi / 2) s /
/// size V, or with object scale U = 2 max(size U, 0.1), V = max(size V, 0.1); unless cropped, a
/// count above 2 is rounded to the nearest integer. Nothing when a count is not finite (a fixed
/// size of 0): the map is not drawn.
std::optional<MapRange> sphere_map_range(const TMaterialMap& map, double sample_size);
/// The cube's range: U = s / size U, V = s / size V, or with object scale max(size, 0.1); never
/// rounded. Nothing when a count is not finite.
std::optional<MapRange> cube_map_range(const TMaterialMap& map, double sample_size);

/// One corner of the cube mesh: its vertex and texture coordinates.
struct CubeCorner {
    double x, y, z;
    double u, v;
};
/// The cube's six faces in drawing order, each with its normal and four corners. Without the
/// automatic axis the corners that would take umax on the +z and +y faces take umin (the map's
/// first column stretched across them).
struct CubeFace {
    double nx, ny, nz;
    std::array<CubeCorner, 4> corners;
};
std::array<CubeFace, 6> cube_faces(const TMaterialMap& map, const MapRange& range);

/// The backdrop pattern `n` (0 or 1): 64 x 64 RGB pixels, rows of 192 bytes.
const std::array<unsigned char, 64 * 64 * 3>& backdrop_pattern(int n);

}  // namespace paintwork::render

/// The preview window. Owners subclass a static control of their dialog with it (or create it),
/// then give it a material and a shape.
class CMaterialPreviewWnd : public CWnd {
public:
    CMaterialPreviewWnd();
    ~CMaterialPreviewWnd() override;

    /// Drops the snapshot and copies `material`; with a window, the next paint renders it anew.
    void SetMaterial(const CMaterialData& material);
    const CMaterialData& GetMaterial() const { return m_material; }
    /// 0 sphere, 1 cube. With a window the snapshot is dropped and the window repainted; 0 when
    /// there is no window.
    virtual int SetShape(int shape);
    int GetShape() const { return m_nShape; }
    /// Viewport, projection and the fixed GL state of the scene, then the light.
    virtual void InitGL();

    /// Window mode, with a DC: makes the window's context current on it.
    BOOL MakeCurrent();
    /// Window mode: presents the back buffer as the window's picture.
    void SwapBuffers();
    /// Keeps a copy of the window's client area as the snapshot (while the snapshot switch is on).
    void TakeSnapshot();
    void FreeSnapshot();
    HBITMAP GetSnapshot() const { return m_hSnapshot; }
    /// While 0, TakeSnapshot keeps nothing (owners that refresh by themselves switch it off).
    void SetSnapshotSwitch(int on) { m_bSnapshotSwitch = on; }

    /// Draws one frame into the current GL context; backdrop 0 or 1.
    void RenderScene(int backdrop);
    void SetViewport(int width, int height);
    void SetViewport(int x, int y, int width, int height);

    /// Sets the window format on `dc` (the preview's request, or in software mode the best
    /// generic format); the format index, 0 when none could be set.
    int ChooseWindowPixelFormat(HDC dc);
    /// Selects `section` into `memory_dc` and sets the best bitmap format on it; 1 on success, else 0.
    int ChooseBitmapPixelFormat(HDC memory_dc, HBITMAP section);
    /// The off-screen section of `rect`'s size. Bitmap contexts draw into 32-bit DIB sections, so
    /// the section holds 32 bits a pixel (blue, green, red, unused): the 24 bits of colour of the
    /// picture in the layout OpenGL draws into. Null when it cannot be made.
    HBITMAP CreateDibSection24(HDC dc, const CRect& rect);
    /// Releases the window DC and takes it again.
    void RefreshDC();

    /// 1 when the preview renders off screen, 0 in its window.
    int IsOffscreen() const { return m_bOffscreen; }
    HGLRC GetGLContext() const { return m_hRC; }
    /// The textures the last frame drew with (diffuse, bump), held until the next frame.
    const std::shared_ptr<CTexture>& GetDiffuseTexture() const { return m_diffuseTexture; }
    const std::shared_ptr<CTexture>& GetBumpTexture() const { return m_bumpTexture; }
    void SetBackColor(BYTE r, BYTE g, BYTE b) { m_back = {r, g, b}; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    void PreSubclassWindow() override;

    void SetupLight();
    void ApplyMaterial();
    void DrawBackdrop(int backdrop);
    void DrawSphere();
    void DrawCube();
    void DrawSphereMesh(const TMaterialMap& map, bool shift);
    void DrawCubeMesh(const TMaterialMap& map, bool shift);
    void DrawSphereBump();
    void DrawCubeBump();

    int m_nShape = 0;
    CMaterialData m_material;
    std::array<BYTE, 3> m_back{192, 192, 192};
    CDC* m_pDC = nullptr;
    int m_bOffscreen = 0;

private:
    /// The window's DC and, in window mode, its pixel format and context.
    void SetupWindowGL();
    /// The diffuse map's texture with pixels, held for the frame; null when there is none.
    CTexture* DiffuseTexture();
    void DrawBump(bool cube);

    HGLRC m_hRC = nullptr;
    HBITMAP m_hSnapshot = nullptr;
    int m_bSnapshotSwitch = 1;
    std::shared_ptr<CTexture> m_diffuseTexture;
    std::shared_ptr<CTexture> m_bumpTexture;

    DECLARE_MESSAGE_MAP()
};

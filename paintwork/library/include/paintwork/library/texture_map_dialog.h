#pragma once
// The texture-mapping dialog (template 209, "贴图参数"): one map of a material, its image file,
// size (fixed or a ratio of the sample object), tiling or cropping, offset and automatic axes,
// with the material on a preview, the image itself and a diagram of the map against the object.
#include "nexcore/image_draw.h"
#include "nexcore/material.h"
#include "paintwork/library/color_controls.h"
#include "paintwork/render/material_preview.h"
#include "platform/mfc/ui/dialog.h"

#include <string>

namespace ui { class ResourceModule; }

/// A static control that shows an image file, or a drawing of the kernel's drawing surface.
class CImageStatic : public CStatic {
public:
    ~CImageStatic() override;
    /// Keeps `file` and, when the window exists, paints that image.
    void SetImage(const char* file);
    const std::string& GetImage() const { return m_strFile; }
    TImageDrawDCEx& Surface() { return m_surface; }

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Bind();
    TImageDrawDCEx m_surface;
    std::string m_strFile;
    CDC* m_pDC = nullptr;
    bool m_bDrawing = false;   // shows the surface's drawing rather than an image
    friend class CTextureMapDlg;
};

class CTextureMapDlg : public CDialog {
public:
    enum : UINT {
        IDD = 209,
        kSampleSize = 280,
        kFile = 299,
        kBrowse = 302,
        kImage = 283,
        kImageWidth = 306,
        kImageHeight = 307,
        kSizeU = 285,
        kSizeULabel = 286,
        kSizeV = 288,
        kSizeVLabel = 287,
        kOffsetU = 298,
        kOffsetUSpin = 297,
        kOffsetV = 300,
        kOffsetVSpin = 301,
        kDiagram = 290,
        kSliderU = 295,
        kSliderV = 296,
        kAutoAxes = 289,
        kTile = 291,
        kCrop = 292,
        kFixedSize = 293,
        kObjectRatio = 294,
        kRelativePath = 305,
        kSphere = 308,
        kCube = 311,
        kPreview = 271,
    };

    explicit CTextureMapDlg(CWnd* parent = nullptr);
    ~CTextureMapDlg() override;

    void SetMaterialData(const CMaterialData& material);
    const CMaterialData& GetMaterialData() const { return m_material; }
    /// The map the selector chooses: 0 diffuse, 1 specular, 2 bump.
    TMaterialMap& GetCurrentMap();
    INT_PTR DoModal() override;

    int m_nShape = 0;
    int m_nMapIndex = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyMapControls();
    void DrawOffsetDiagram();
    void ShowStyle();
    void ShowImageSize();
    void OnFileChanged();
    void OnRelativePath();
    void OnBrowse();
    void OnSampleSizeTyped();
    void OnSampleSizeChosen();
    void OnSizeChanged(UINT id);
    void OnOffsetChanged(UINT id);
    std::string FileText() const;
    void SetText(UINT id, const std::string& text);

    CMaterialData m_material;
    int m_bAutoAxes = 0;
    int m_bRelativePath = 0;
    int m_nStyle = -1;
    int m_nArrange = -1;
    int m_nGuard = 0;
    CImageStatic m_image;
    CImageStatic m_diagram;
    CFactorSpin m_spinU;
    CFactorSpin m_spinV;
    CMaterialPreviewWnd m_preview;
    CBitmap m_bmpSphere;
    CBitmap m_bmpCube;
};

namespace paintwork {
/// Adds template 209 to `module` unless it holds it already.
void add_texture_map_template(ui::ResourceModule& module);
}  // namespace paintwork

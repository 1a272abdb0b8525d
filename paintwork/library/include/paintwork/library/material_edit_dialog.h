#pragma once
// The material editor (template 1003, "材质编辑器"): one render material's colours with their
// factors, roughness, transparency, map blends and name, edited on a live preview. Every change
// goes into the held material at once; openers read it back after OK.
#include "nexcore/material.h"
#include "paintwork/library/color_controls.h"
#include "paintwork/render/material_preview.h"
#include "platform/mfc/ui/dialog.h"

#include <array>
#include <string>

namespace ui { class ResourceModule; }

class CMaterialEditDlg : public CDialog {
public:
    enum : UINT {
        IDD = 1003,
        kName = 309,
        kColorSystem = 262,
        kAmbientLock = 291,
        kSpecularLock = 275,
        kReflection = 279,
        kSphere = 308,
        kCube = 307,
        kPreview = 271,
        kDifMapFile = 263,
        kDifMapButton = 264,
        kBumMapFile = 270,
        kBumMapButton = 273,
        kRoughnessEdit = 242,
        kTransparencyEdit = 244,
        kDifBlendEdit = 272,
        kBumBlendEdit = 274,
    };
    /// The three colour groups, in the order of their controls' tables.
    enum Group { Ambient = 0, Diffuse = 1, Specular = 2 };

    explicit CMaterialEditDlg(CWnd* parent = nullptr);
    ~CMaterialEditDlg() override;

    /// Copies `material` in: name, map names, the locks and the reflection from its flag word.
    void SetMaterialData(const CMaterialData& material);
    CMaterialData& GetMaterialData() { return m_material; }
    /// Runs the editor with the plug-in's resources current.
    INT_PTR DoModal() override;

    /// The sample shape: 0 sphere, 1 cube. Set before DoModal.
    int m_nShape = 0;
    /// The library a new material joins; its names are checked for a duplicate on OK.
    std::string m_strLibrary;

    /// The component (0..255) the editor holds for colour edit `index` (group x 3 + channel).
    int ComponentValue(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    CMaterialPreviewWnd& preview() { return m_preview; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnColorSlider(WPARAM id, LPARAM);
    afx_msg void OnColorSystem();
    afx_msg void OnSphere();
    afx_msg void OnCube();
    afx_msg void OnAmbientLock();
    afx_msg void OnSpecularLock();
    afx_msg void OnReflection();
    afx_msg void OnNameChanged();
    afx_msg void OnDifMap();
    afx_msg void OnBumMap();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateControls();
    void UpdateFromControls();
    void SetColorSystem(int index);
    void ApplyAmbientLock(bool on);
    void ApplySpecularLock(bool on);
    /// A typed change of colour edit `index`: kept within 0..255, shown on its slider, passed to
    /// the locked groups; then, with `update`, into the material.
    void OnColorComponentChanged(int index, bool update);
    /// A typed change of factor edit `factor` (a row of the factor table).
    void OnFactorEditChanged(int factor);
    void OnSwatchClicked(int group);
    /// The diffuse or bump map's button: without a map, the image library picks one first.
    void OnMapButton(bool bump);
    void SetComponent(int index, int value);
    void ShowGroupColour(int group);
    float* FactorField(int factor);

    CMaterialData m_material;
    CString m_strName;
    CString m_strDifMap;
    CString m_strRefMap;
    CString m_strBumMap;
    int m_bAmbientLock = 0;
    int m_bSpecularLock = 0;
    int m_bReflection = 0;
    int m_nGuard = 0;
    int m_nColorSystem = 0;
    /// The components as integers, the editor's own record of what each colour edit holds, so that
    /// reading the material back never goes through the edit's rounded text.
    std::array<int, 9> m_values{};

    std::array<CColorValueEdit, 9> m_edits;
    std::array<CColorSpin, 9> m_spins;
    std::array<CColorSlider, 9> m_sliders;
    std::array<CColorBox, 3> m_boxes;
    std::array<CFactorSpin, 7> m_factorSpins;
    CMaterialPreviewWnd m_preview;
    CBitmap m_bmpSphere;
    CBitmap m_bmpCube;
};

namespace paintwork {
/// Adds the editor's dialog to `module` unless it holds it already.
void add_material_editor_template(ui::ResourceModule& module);
/// The command VSKMAT: the editor on the default material; the result is dropped.
void VSKMAT();
}  // namespace paintwork

// The texture-mapping dialog and the image static: offsets on sliders (U from the left, V from the
// top), sizes and sample size kept above their limits, the size style's labels, the image and its
// size, relative paths below the texture folders, and the diagram of the map against the object.
#include "paintwork/library/texture_map_dialog.h"

#include "nexcore/acstring.h"
#include "nexcore/guards.h"
#include "nexcore/pixel_format.h"
#include "nexcore/resource_scope.h"
#include "paintwork/library/dialog_utilities.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_library.h"
#include "paintwork/render/texture_folders.h"
#include "paintwork/library/shape_bitmaps.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The slider range 0..100 stands for offsets -1..1.
constexpr int kSliderRange = 100;
/// Bits of a map's flag word.
constexpr int kAutoAxesBit = 1, kCropBit = 2, kObjectRatioBit = 4;
/// The diagram's colours: the object in red, the map in white (host colour indexes).
constexpr int kObjectColour = 1, kMapColour = 7;
constexpr COLORREF kImageBack = RGB(192, 192, 192);

// The mapping truncates. For example, u -1 gives 0, u 0 gives 50, u 1 gives 100, and u 0.255 gives
// 62. The V slider is inverted, so v 1 sits at position 0 (the top) and v -1 at 100.
int u_position(double u) { return static_cast<int>(50 * (u + 1)); }
int v_position(double v) { return kSliderRange - static_cast<int>(50 * (v + 1)); }

// Every offset and size edit shows its value with two decimals, so 0.5 shows as "0.50".
std::string format2(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::wstring wide(const std::string& ansi) { return TACString(ansi.c_str()).Wide(); }

bool same_no_case(const std::string& a, const std::string& b) {
    return nexcore::compare_ansi(a.c_str(), b.c_str(), /*no_case=*/true) == 0;
}

}  // namespace

// ---- CImageStatic

BEGIN_MESSAGE_MAP(CImageStatic, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CImageStatic::~CImageStatic() {
    if (m_pDC && m_hWnd) ReleaseDC(m_pDC);
}

// The DC is kept between calls, except where VskExport::IsWindowsNT() is false; there it is
// released and fetched again each time. The surface is then set up again with the current client
// size and the grey background.
void CImageStatic::Bind() {
    if (!m_hWnd) return;
    if (m_pDC && !VskExport::IsWindowsNT()) {
        ReleaseDC(m_pDC);
        m_pDC = nullptr;
    }
    if (!m_pDC) m_pDC = GetDC();
    CRect client;
    GetClientRect(&client);
    m_surface.InitDC(m_pDC ? m_pDC->GetSafeHdc() : nullptr, client, kImageBack);
}

// An image set with SetImage before the window existed was only stored, so it is painted here once
// the static is attached.
void CImageStatic::PreSubclassWindow() {
    Bind();
    if (!m_strFile.empty()) m_surface.PaintImage(m_strFile.c_str());
}

// A null file is treated as no file. Clearing m_bDrawing makes OnPaint redraw the image instead of
// the diagram shapes.
void CImageStatic::SetImage(const char* file) {
    m_strFile = file ? file : "";
    m_bDrawing = false;
    if (!m_hWnd) return;
    Bind();
    m_surface.PaintImage(m_strFile.c_str());
}

// A diagram static repaints its shapes, and an image static repaints its stored image.
void CImageStatic::OnPaint() {
    CPaintDC dc(this);
    Bind();
    if (m_bDrawing) m_surface.PaintShapes();
    else m_surface.Redraw();
}

// ---- CTextureMapDlg

namespace paintwork {

// The template is built only once per module. Each WS_GROUP radio starts a group for DDX_Radio,
// giving three groups: size style (fixed size, object ratio), arrangement (tile, crop) and preview
// shape (sphere, cube).
void add_texture_map_template(ui::ResourceModule& module) {
    using ui::ControlKind;
    if (module.dialog(CTextureMapDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CTextureMapDlg::IDD;
    t.caption = L"贴图参数";
    t.add_control(IDC_STATIC, ControlKind::Static, L"文件:");
    t.add_control(CTextureMapDlg::kFile, ControlKind::Edit, L"", ES_AUTOHSCROLL);
    t.add_control(CTextureMapDlg::kBrowse, ControlKind::Button, L"...");
    t.add_control(CTextureMapDlg::kRelativePath, ControlKind::CheckBox, L"相对路径");
    t.add_control(CTextureMapDlg::kImage, ControlKind::Static);
    t.add_control(IDC_STATIC, ControlKind::Static, L"宽:");
    t.add_control(CTextureMapDlg::kImageWidth, ControlKind::Static, L"");
    t.add_control(IDC_STATIC, ControlKind::Static, L"高:");
    t.add_control(CTextureMapDlg::kImageHeight, ControlKind::Static, L"");
    t.add_control(CTextureMapDlg::kFixedSize, ControlKind::Radio, L"固定尺寸", WS_GROUP);
    t.add_control(CTextureMapDlg::kObjectRatio, ControlKind::Radio, L"对象比例");
    t.add_control(CTextureMapDlg::kSizeULabel, ControlKind::Static, L"尺寸U:");
    t.add_control(CTextureMapDlg::kSizeU, ControlKind::Edit);
    t.add_control(CTextureMapDlg::kSizeVLabel, ControlKind::Static, L"尺寸V:");
    t.add_control(CTextureMapDlg::kSizeV, ControlKind::Edit);
    t.add_control(IDC_STATIC, ControlKind::Static, L"样品尺寸:");
    t.add_control(CTextureMapDlg::kSampleSize, ControlKind::ComboBox, L"", CBS_DROPDOWN);
    t.add_control(CTextureMapDlg::kTile, ControlKind::Radio, L"平铺", WS_GROUP);
    t.add_control(CTextureMapDlg::kCrop, ControlKind::Radio, L"修剪");
    t.add_control(CTextureMapDlg::kAutoAxes, ControlKind::CheckBox, L"使用自动轴");
    t.add_control(IDC_STATIC, ControlKind::Static, L"偏移U:");
    t.add_control(CTextureMapDlg::kOffsetU, ControlKind::Edit);
    t.add_control(CTextureMapDlg::kOffsetUSpin, ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
    t.add_control(IDC_STATIC, ControlKind::Static, L"偏移V:");
    t.add_control(CTextureMapDlg::kOffsetV, ControlKind::Edit);
    t.add_control(CTextureMapDlg::kOffsetVSpin, ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
    t.add_control(CTextureMapDlg::kDiagram, ControlKind::Static);
    t.add_control(CTextureMapDlg::kSliderU, ControlKind::Slider, L"", TBS_HORZ);
    t.add_control(CTextureMapDlg::kSliderV, ControlKind::Slider, L"", TBS_VERT);
    t.add_control(IDC_STATIC, ControlKind::Static, L"白色－贴图；红色－物体");
    t.add_control(CTextureMapDlg::kSphere, ControlKind::Radio, L"球体", WS_GROUP);
    t.add_control(CTextureMapDlg::kCube, ControlKind::Radio, L"立方体");
    t.add_control(CTextureMapDlg::kPreview, ControlKind::Static);
    t.add_control(IDOK, ControlKind::Button, L"确定");
    t.add_control(IDCANCEL, ControlKind::Button, L"取消");
    module.add_dialog(std::move(t));
    add_shape_bitmaps(module);
}

}  // namespace paintwork

BEGIN_MESSAGE_MAP(CTextureMapDlg, CDialog)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CTextureMapDlg::CTextureMapDlg(CWnd* parent) : CDialog(IDD, parent) {}

CTextureMapDlg::~CTextureMapDlg() = default;

// Map index 1 selects the specular map and 2 the bump map. Any other value falls back to the
// diffuse map.
TMaterialMap& CTextureMapDlg::GetCurrentMap() {
    switch (m_nMapIndex) {
        case 1: return m_material.spe_map;
        case 2: return m_material.bum_map;
        default: return m_material.dif_map;
    }
}

// This may run before the dialog window exists; the image static then only stores the file until
// it is subclassed.
void CTextureMapDlg::SetMaterialData(const CMaterialData& material) {
    m_material = material;
    m_image.SetImage(GetCurrentMap().file.c_str());
}

// The template must be registered in the resources before CDialog loads it by IDD.
INT_PTR CTextureMapDlg::DoModal() {
    paintwork::add_texture_map_template(paintwork::resources());
    return CDialog::DoModal();
}

void CTextureMapDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kAutoAxes, m_bAutoAxes);
    DDX_Check(dx, kRelativePath, m_bRelativePath);
    DDX_Radio(dx, kFixedSize, m_nStyle);
    DDX_Radio(dx, kTile, m_nArrange);
    DDX_Radio(dx, kSphere, m_nShape);
}

std::string CTextureMapDlg::FileText() const {
    CString text;
    GetDlgItemText(kFile, text);
    return TACString(static_cast<LPCTSTR>(text)).str();
}

void CTextureMapDlg::SetText(UINT id, const std::string& text) {
    // While the guard holds m_nGuard at 1, the EN_CHANGE caused by setting the text passes through
    // OnCommand without reaching the change handlers.
    TPushValue<int> guard(m_nGuard, 1);
    SetDlgItemText(static_cast<int>(id), wide(text).c_str());
}

BOOL CTextureMapDlg::OnInitDialog() {
    // The whole setup runs guarded, so filling the edits one by one never applies half-filled
    // values to the map.
    TPushValue<int> guard(m_nGuard, 1);
    CDialog::OnInitDialog();
    const TMaterialMap& map = GetCurrentMap();
    // Each radio or check member is 0 or 1, and DDX_Radio reads it as the index within its group.
    m_bAutoAxes = (map.flags & kAutoAxesBit) ? 1 : 0;
    m_nStyle = (map.flags & kObjectRatioBit) ? 1 : 0;
    m_nArrange = (map.flags & kCropBit) ? 1 : 0;

    m_image.SubclassDlgItem(kImage, this);
    m_image.MoveWindow(10, 40, 128, 96);
    m_diagram.SubclassDlgItem(kDiagram, this);
    m_diagram.MoveWindow(160, 200, 120, 120);
    // This static draws the offset diagram instead of an image.
    m_diagram.m_bDrawing = true;
    m_spinU.SubclassDlgItem(kOffsetUSpin, this);
    m_spinV.SubclassDlgItem(kOffsetVSpin, this);
    m_spinU.SetBuddy(GetDlgItem(kOffsetU));
    m_spinV.SetBuddy(GetDlgItem(kOffsetV));
    auto* slider_u = static_cast<CSliderCtrl*>(GetDlgItem(kSliderU));
    auto* slider_v = static_cast<CSliderCtrl*>(GetDlgItem(kSliderV));
    slider_u->SetRange(0, kSliderRange);
    slider_v->SetRange(0, kSliderRange);
    slider_u->SetPos(u_position(map.offset_u));
    slider_v->SetPos(v_position(map.offset_v));

    auto* combo = static_cast<CComboBox*>(GetDlgItem(kSampleSize));
    for (const wchar_t* size : {L"100", L"200", L"300", L"400", L"500", L"800", L"1000", L"2000", L"4000", L"10000"})
        combo->AddString(size);
    SetText(kSizeV, format2(map.size_v));
    SetText(kSizeU, format2(map.size_u));
    SetText(kOffsetV, format2(map.offset_v));
    SetText(kOffsetU, format2(map.offset_u));
    // The sample size is shown truncated to a whole number.
    SetText(kSampleSize, std::to_string(static_cast<int>(m_material.sample_size)));

    m_preview.SubclassDlgItem(kPreview, this);
    m_preview.MoveWindow(300, 10, 96, 96);
    UpdateData(FALSE);
    // The file's edit shows the map's image and its size, whatever the guard.
    {
        // Here the guard is set to 0 so that the edit's change runs OnFileChanged. That loads the
        // image and its size, sets the relative flag, and applies the controls to the map.
        TPushValue<int> open(m_nGuard, 0);
        SetDlgItemText(kFile, wide(map.file).c_str());
    }
    if (!map.file.empty()) m_preview.MakeCurrent();
    m_preview.SetMaterial(m_material);
    ShowStyle();
    ShowImageSize();
    TACString found;
    // The file stored in the map counts as relative when the full path found for it differs from
    // it, ignoring case.
    if (FindTextureFile(map.file.c_str(), found) && !same_no_case(map.file, found.str())) m_bRelativePath = 1;
    {
        // The second UpdateData shows the m_bRelativePath that was set just above.
        TResourceScope resources;
        if (m_bmpSphere.LoadBitmap(paintwork::kSphereBitmap)) static_cast<CButton*>(GetDlgItem(kSphere))->SetBitmap(m_bmpSphere);
        if (m_bmpCube.LoadBitmap(paintwork::kCubeBitmap)) static_cast<CButton*>(GetDlgItem(kCube))->SetBitmap(m_bmpCube);
        m_preview.SetShape(m_nShape);
        DrawOffsetDiagram();
        UpdateData(FALSE);
    }
    return TRUE;
}

// In object-ratio style the sizes are ratios, so the sample size does not apply and its box is
// disabled.
void CTextureMapDlg::ShowStyle() {
    const bool ratio = m_nStyle == 1;
    SetDlgItemText(kSizeULabel, ratio ? L"比例U:" : L"尺寸U:");
    SetDlgItemText(kSizeVLabel, ratio ? L"比例V:" : L"尺寸V:");
    GetDlgItem(kSampleSize)->EnableWindow(!ratio);
}

void CTextureMapDlg::ShowImageSize() {
    CSize size;
    // When the surface reports no image size, the previous width and height stay shown.
    if (!m_image.Surface().GetImageSize(size)) return;
    SetDlgItemText(kImageWidth, std::to_wstring(size.cx).c_str());
    SetDlgItemText(kImageHeight, std::to_wstring(size.cy).c_str());
}

// Controls to map. Flag bits other than the three dialog bits are kept: flags 9 with crop chosen
// and auto axes cleared become 10. Text that atof cannot read is stored as 0.
void CTextureMapDlg::ApplyMapControls() {
    UpdateData(TRUE);
    TMaterialMap& map = GetCurrentMap();
    map.flags = (map.flags & ~(kAutoAxesBit | kCropBit | kObjectRatioBit)) | (m_bAutoAxes ? kAutoAxesBit : 0) |
                (m_nStyle == 1 ? kObjectRatioBit : 0) | (m_nArrange == 1 ? kCropBit : 0);
    // The spins move 0..100 in steps that their real range turns into -1..1.
    m_spinU.SetRange32(0, kSliderRange);
    m_spinV.SetRange32(0, kSliderRange);
    m_spinU.SetRealRange(-1.0, 1.0);
    m_spinV.SetRealRange(-1.0, 1.0);
    auto number = [&](UINT id) {
        CString text;
        GetDlgItemText(static_cast<int>(id), text);
        return static_cast<float>(std::atof(TACString(static_cast<LPCTSTR>(text)).c_str()));
    };
    map.size_v = number(kSizeV);
    map.size_u = number(kSizeU);
    map.offset_v = number(kOffsetV);
    map.offset_u = number(kOffsetU);
    // The sample size belongs to the material, shared by all its maps, not to the current map.
    m_material.sample_size = number(kSampleSize);
    map.file = FileText();
    m_preview.SetMaterial(m_material);
    DrawOffsetDiagram();
}

// The object is a square of side s. The map starts at offset times s and is scaled by s only in
// object-ratio style. For example, s 1000, offset_u 0.25 and size_u 0.5 in ratio style give a map
// starting at 250 and 500 wide.
void CTextureMapDlg::DrawOffsetDiagram() {
    const TMaterialMap& map = GetCurrentMap();
    const double s = m_material.sample_size;
    const double ratio = m_nStyle == 1 ? s : 1.0;
    TImageDrawDCEx& surface = m_diagram.Surface();
    surface.ResetShapes();
    surface.AddRect(0, 0, s, s, kObjectColour);
    surface.AddRect(map.offset_u * s, map.offset_v * s, map.size_u * ratio, map.size_v * ratio, kMapColour);
    m_diagram.Invalidate();
}

BOOL CTextureMapDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
    const UINT id = LOWORD(wparam), code = HIWORD(wparam);
    // The file edit's changes are consumed even while guarded, so a guarded file change reaches
    // neither OnFileChanged nor CDialog.
    if (id == kFile && code == EN_CHANGE) {
        if (!m_nGuard) OnFileChanged();
        return TRUE;
    }
    if (m_nGuard) return CDialog::OnCommand(wparam, lparam);
    // Everything below only runs when unguarded. Text set by SetText therefore never runs these
    // handlers again.
    if (code == EN_CHANGE && (id == kSizeU || id == kSizeV)) {
        OnSizeChanged(id);
        return TRUE;
    }
    if (code == EN_CHANGE && (id == kOffsetU || id == kOffsetV)) {
        OnOffsetChanged(id);
        return TRUE;
    }
    if (id == kSampleSize && code == CBN_EDITCHANGE) {
        OnSampleSizeTyped();
        return TRUE;
    }
    if (id == kSampleSize && code == CBN_SELENDOK) {
        OnSampleSizeChosen();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
            // The click first goes to CDialog so the radio state is updated before
            // ApplyMapControls reads it.
            case kFixedSize:
            case kObjectRatio:
                CDialog::OnCommand(wparam, lparam);
                ApplyMapControls();
                ShowStyle();
                return TRUE;
            case kTile:
            case kCrop:
            case kAutoAxes:
                CDialog::OnCommand(wparam, lparam);
                ApplyMapControls();
                return TRUE;
            case kSphere: m_preview.SetShape(0); return TRUE;
            case kCube: m_preview.SetShape(1); return TRUE;
            case kRelativePath: OnRelativePath(); return TRUE;
            case kBrowse: OnBrowse(); return TRUE;
            default: break;
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

// The image, relative flag and size change only when the typed name resolves to a texture file;
// otherwise the previous image stays. The dialog check keeps this from running on a window without
// its controls.
void CTextureMapDlg::OnFileChanged() {
    const std::string typed = FileText();
    TACString found;
    if (FindTextureFile(typed.c_str(), found)) {
        m_image.SetImage(found.c_str());
        m_bRelativePath = same_no_case(typed, found.str()) ? 0 : 1;
        ShowImageSize();
    }
    if (!m_hWnd || !GetDlgItem(kRelativePath)) return;
    {
        TPushValue<int> guard(m_nGuard, 1);
        UpdateData(FALSE);
    }
    ApplyMapControls();
}

// Switches the edit between a path below one of the texture folders and the full path. When the
// file lies under none of the folders, the text stays as typed. SetText is guarded, so
// ApplyMapControls stores the text here.
void CTextureMapDlg::OnRelativePath() {
    UpdateData(TRUE);
    const std::string typed = FileText();
    TACString found;
    if (!FindTextureFile(typed.c_str(), found)) return;
    if (m_bRelativePath) {
        TDPtrList<char> folders;
        GetTextureSearchPaths(folders);
        TACString rest;
        if (StripSearchPathPrefix(folders, found.c_str(), rest)) SetText(kFile, rest.str());
    } else {
        SetText(kFile, found.str());
    }
    ApplyMapControls();
}

void CTextureMapDlg::OnBrowse() {
    // The preview's snapshot is held while the picker is open, then freed, and the preview is made
    // current again.
    m_preview.TakeSnapshot();
    std::string file = FileText();
    const int picked = PickTextureImage(file);
    m_preview.FreeSnapshot();
    m_preview.MakeCurrent();
    if (!picked) return;
    std::string shown = file;
    if (m_bRelativePath) {
        TDPtrList<char> folders;
        GetTextureSearchPaths(folders);
        TACString rest;
        if (StripSearchPathPrefix(folders, file.c_str(), rest)) shown = rest.str();
    }
    // The edit's change shows the image and applies it.
    SetDlgItemText(kFile, wide(shown).c_str());
}

// A value of 1 or below, including text atof reads as 0, is replaced by 1000; the replacement is
// guarded and is not applied.
void CTextureMapDlg::OnSampleSizeTyped() {
    CString text;
    GetDlgItemText(kSampleSize, text);
    if (std::atof(TACString(static_cast<LPCTSTR>(text)).c_str()) > 1.0) ApplyMapControls();
    else SetText(kSampleSize, "1000");
}

// The chosen item is copied into the combo's edit text, guarded, so that ApplyMapControls, which
// reads the window text, sees the new choice.
void CTextureMapDlg::OnSampleSizeChosen() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kSampleSize));
    const int index = combo->GetCurSel();
    if (index >= 0) {
        CString item;
        combo->GetLBText(index, item);
        TPushValue<int> guard(m_nGuard, 1);
        combo->SetWindowText(item);
    }
    ApplyMapControls();
}

// A size of 0.001 or below is replaced by 1. That replacement is guarded, so the map keeps its
// previous size.
void CTextureMapDlg::OnSizeChanged(UINT id) {
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    if (std::atof(TACString(static_cast<LPCTSTR>(text)).c_str()) > 0.001) ApplyMapControls();
    else SetText(id, "1");
}

void CTextureMapDlg::OnOffsetChanged(UINT id) {
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    const double typed = std::atof(TACString(static_cast<LPCTSTR>(text)).c_str());
    // Outside -1..1 the value goes to the nearer end, in the edit and on the slider alike.
    const double value = std::clamp(typed, -1.0, 1.0);
    // For example, typing 1.5 rewrites the edit to "1.00" and moves the U slider to 100. Only a
    // changed value is written back, which avoids rewriting text the user is still typing.
    if (value != typed) SetText(id, format2(value));
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id == kOffsetU ? kSliderU : kSliderV));
    slider->SetPos(id == kOffsetU ? u_position(value) : v_position(value));
    ApplyMapControls();
}

void CTextureMapDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar->GetDlgCtrlID() == static_cast<int>(kSliderU) && !m_nGuard) {
        auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSliderU));
        int lower = 0, upper = 0;
        slider->GetRange(lower, upper);
        const int at = slider->GetPos();
        if (upper > lower && at >= lower && at <= upper) {
            // For example, position 50 of 0..100 gives 0.00 and 75 gives 0.50. SetText is guarded,
            // so the edit's change does not set the slider again.
            SetText(kOffsetU, format2(static_cast<double>(at) / (upper - lower) * 2 - 1));
            ApplyMapControls();
        }
    }
    CDialog::OnHScroll(code, pos, bar);
}

void CTextureMapDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar->GetDlgCtrlID() == static_cast<int>(kSliderV) && !m_nGuard) {
        auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSliderV));
        int lower = 0, upper = 0;
        slider->GetRange(lower, upper);
        const int at = slider->GetPos();
        if (upper > lower && at >= lower && at <= upper) {
            // V is inverted: position 0 (the top) gives 1.00 and 100 gives -1.00.
            SetText(kOffsetV, format2(1 - static_cast<double>(at) / (upper - lower) * 2));
            ApplyMapControls();
        }
    }
    CDialog::OnVScroll(code, pos, bar);
}

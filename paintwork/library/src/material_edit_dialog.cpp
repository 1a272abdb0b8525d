// The material editor: colour groups with locks, factor edits with their sliders and spins, the
// colour system, the name checks on OK, and the command VSKMAT.
#include "paintwork/library/material_edit_dialog.h"

#include "nexcore/acstring.h"
#include "nexcore/guards.h"
#include "nexcore/resource_scope.h"
#include "paintwork/library/dialog_utilities.h"
#include "paintwork/library/material_application.h"
#include "paintwork/library/material_record.h"
#include "paintwork/library/texture_map_dialog.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "paintwork/library/shape_bitmaps.h"
#include "platform/mfc/ui/resources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

/// Controls of one colour component: its edit, spin and gradient slider.
struct ComponentIds {
    // Index i of kComponents is group i / 3 and channel i % 3. The same index addresses m_edits,
    // m_spins, m_sliders and m_values, so all of them must keep this order.
    UINT edit, spin, slider;
};
/// Group by group (ambient, diffuse, specular), red, green and blue.
constexpr ComponentIds kComponents[9] = {{206, 207, 247}, {209, 210, 248}, {212, 213, 249},
                                         {224, 225, 250}, {227, 228, 251}, {230, 231, 252},
                                         {215, 216, 253}, {218, 219, 254}, {221, 222, 255}};
// Swatch statics, one per group in the kComponents group order. Each shows its group's colour and
// opens the colour dialog when clicked.
constexpr UINT kBoxes[3] = {269, 267, 268};
constexpr const wchar_t* kGroupNames[3] = {L"环境光", L"散射光", L"镜面光"};

/// The 0..1 values with an edit, a spin and a plain slider: the three colour factors, roughness,
/// transparency and the two map blends. `steps` is the spin's range (its step is 1 / steps).
struct FactorIds {
    UINT edit, spin, slider;
    int steps;
    const wchar_t* label;
};
// Entry k must match case k of FactorField. Entries 0..2 sit in the colour groups, 3 and 4 below
// them, and 5 and 6 beside the diffuse and bump map rows.
constexpr FactorIds kFactors[7] = {{292, 293, 294, 100, L"环境光系数:"}, {288, 289, 290, 100, L"散射光系数:"},
                                   {281, 282, 283, 100, L"镜面光系数:"}, {242, 243, 259, 128, L"粗糙度:"},
                                   {244, 245, 260, 100, L"透明度:"},     {272, 276, 277, 100, L"位图合成:"},
                                   {274, 278, 284, 100, L"凹凸合成:"}};
// Every plain factor slider runs 0..kSliderRange whatever the spin's steps, so a value v sits at
// 100 * v.
constexpr int kSliderRange = 100;

/// Bits of the material's flag word the check boxes show.
constexpr int kAmbientFollows = 1, kSpecularFollows = 2, kReflectionBit = 8;
/// Longest name a library column holds, in ANSI bytes.
constexpr int kMaxNameBytes = 16;

// Rounds to the nearest byte: 0.6 * 255 gives 153 and 1.0 gives 255. Anything outside 0..1 is held
// to 0 or 255.
int to_byte(float v) { return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255); }
// Inverse of to_byte: 153 / 255 gives 0.6 back, and the clamp keeps out-of-range bytes inside
// 0..1.
float to_float(int v) { return std::clamp(v / 255.0f, 0.0f, 1.0f); }
// Truncates: 0.375 gives 37 and 0.2 gives 20.
int slider_position(double value) { return static_cast<int>(kSliderRange * value); }

// Group of a component index: 0..2 give 0, 3..5 give 1 and 6..8 give 2.
int group_of(int index) { return index / 3; }

}  // namespace

namespace paintwork {

void add_material_editor_template(ui::ResourceModule& module) {
    using ui::ControlKind;
    // Built once per module; later calls find the template by IDD and return.
    if (module.dialog(CMaterialEditDlg::IDD)) return;
    ui::DialogTemplate t;
    t.id = CMaterialEditDlg::IDD;
    t.caption = L"材质编辑器";
    t.add_control(IDC_STATIC, ControlKind::Static, L"名称:");
    t.add_control(CMaterialEditDlg::kName, ControlKind::Edit, L"", ES_AUTOHSCROLL);
    t.add_control(IDC_STATIC, ControlKind::Static, L"颜色:");
    t.add_control(CMaterialEditDlg::kColorSystem, ControlKind::ComboBox, L"", CBS_DROPDOWNLIST);
    // Each group gets its box, three component rows (edit, spin and gradient static), its own
    // factor from kFactors[g] and its swatch.
    for (int g = 0; g < 3; ++g) {
        t.add_control(IDC_STATIC, ControlKind::GroupBox, kGroupNames[g]);
        for (int c = 0; c < 3; ++c) {
            const ComponentIds& ids = kComponents[g * 3 + c];
            // The component edits are created empty; UpdateControls fills them from the material
            // when the dialog opens.
            t.add_control(static_cast<int>(ids.edit), ControlKind::Edit);
            t.add_control(static_cast<int>(ids.spin), ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
            t.add_control(static_cast<int>(ids.slider), ControlKind::Static);
        }
        const FactorIds& f = kFactors[g];
        t.add_control(IDC_STATIC, ControlKind::Static, f.label);
        t.add_control(static_cast<int>(f.edit), ControlKind::Edit);
        t.add_control(static_cast<int>(f.spin), ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
        t.add_control(static_cast<int>(f.slider), ControlKind::Slider);
        // SS_NOTIFY makes the swatch send STN_CLICKED, which OnCommand routes to OnSwatchClicked.
        t.add_control(static_cast<int>(kBoxes[g]), ControlKind::Static, L"", SS_NOTIFY);
    }
    t.add_control(CMaterialEditDlg::kAmbientLock, ControlKind::CheckBox, L"环境光锁定");
    t.add_control(CMaterialEditDlg::kSpecularLock, ControlKind::CheckBox, L"镜面光锁定");
    // Roughness and transparency, the two factors that belong to no colour group.
    for (int k = 3; k < 5; ++k) {
        const FactorIds& f = kFactors[k];
        t.add_control(IDC_STATIC, ControlKind::Static, f.label);
        t.add_control(static_cast<int>(f.edit), ControlKind::Edit);
        t.add_control(static_cast<int>(f.spin), ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
        t.add_control(static_cast<int>(f.slider), ControlKind::Slider);
    }
    t.add_control(CMaterialEditDlg::kReflection, ControlKind::CheckBox, L"计算倒影");
    t.add_control(IDC_STATIC, ControlKind::Static, L"漫反射贴图:");
    t.add_control(CMaterialEditDlg::kDifMapFile, ControlKind::Edit, L"", ES_READONLY);
    t.add_control(CMaterialEditDlg::kDifMapButton, ControlKind::Button, L"贴图方式");
    t.add_control(IDC_STATIC, ControlKind::Static, kFactors[5].label);
    t.add_control(static_cast<int>(kFactors[5].edit), ControlKind::Edit);
    t.add_control(static_cast<int>(kFactors[5].spin), ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
    t.add_control(static_cast<int>(kFactors[5].slider), ControlKind::Slider);
    // The reflection map is no part of the material: its controls stay hidden.
    t.add_control(IDC_STATIC, ControlKind::Static, L"反射贴图");
    // hidden is set on the control just appended, so each flag must directly follow its own
    // add_control.
    t.controls.back().hidden = true;
    // 265 is the edit that DoDataExchange binds to m_strRefMap; button 266 has no entry in the
    // message map.
    t.add_control(265, ControlKind::Edit, L"", ES_READONLY);
    t.controls.back().hidden = true;
    t.add_control(266, ControlKind::Button, L"...");
    t.controls.back().hidden = true;
    t.add_control(IDC_STATIC, ControlKind::Static, L"凹凸贴图:");
    t.add_control(CMaterialEditDlg::kBumMapFile, ControlKind::Edit, L"", ES_READONLY);
    t.add_control(CMaterialEditDlg::kBumMapButton, ControlKind::Button, L"凹凸贴图");
    t.add_control(IDC_STATIC, ControlKind::Static, kFactors[6].label);
    t.add_control(static_cast<int>(kFactors[6].edit), ControlKind::Edit);
    t.add_control(static_cast<int>(kFactors[6].spin), ControlKind::Spin, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS);
    t.add_control(static_cast<int>(kFactors[6].slider), ControlKind::Slider);
    // WS_GROUP opens the radio group, so DDX_Radio counts the sphere as 0 and the cube as 1. These
    // are the same numbers OnSphere and OnCube pass to the preview.
    t.add_control(CMaterialEditDlg::kSphere, ControlKind::Radio, L"球体", WS_GROUP);
    t.add_control(CMaterialEditDlg::kCube, ControlKind::Radio, L"立方体");
    t.add_control(CMaterialEditDlg::kPreview, ControlKind::Static);
    t.add_control(IDOK, ControlKind::Button, L"确  定");
    t.add_control(IDCANCEL, ControlKind::Button, L"取  消");
    module.add_dialog(std::move(t));
    // The shape bitmaps go into the same module because OnInitDialog loads them from it.
    add_shape_bitmaps(module);
}

void VSKMAT() {
    // The scope is held across the whole modal loop.
    TResourceScope resources;
    CMaterialEditDlg editor;
    editor.DoModal();  // the default material, edited and dropped
}

}  // namespace paintwork

BEGIN_MESSAGE_MAP(CMaterialEditDlg, CDialog)
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_COLORSLIDER_CHANGED, &CMaterialEditDlg::OnColorSlider)
    ON_CBN_SELENDOK(CMaterialEditDlg::kColorSystem, &CMaterialEditDlg::OnColorSystem)
    ON_BN_CLICKED(CMaterialEditDlg::kSphere, &CMaterialEditDlg::OnSphere)
    ON_BN_CLICKED(CMaterialEditDlg::kCube, &CMaterialEditDlg::OnCube)
    ON_BN_CLICKED(CMaterialEditDlg::kAmbientLock, &CMaterialEditDlg::OnAmbientLock)
    ON_BN_CLICKED(CMaterialEditDlg::kSpecularLock, &CMaterialEditDlg::OnSpecularLock)
    ON_BN_CLICKED(CMaterialEditDlg::kReflection, &CMaterialEditDlg::OnReflection)
    ON_EN_CHANGE(CMaterialEditDlg::kName, &CMaterialEditDlg::OnNameChanged)
    ON_BN_CLICKED(CMaterialEditDlg::kDifMapButton, &CMaterialEditDlg::OnDifMap)
    ON_BN_CLICKED(CMaterialEditDlg::kBumMapButton, &CMaterialEditDlg::OnBumMap)
END_MESSAGE_MAP()

CMaterialEditDlg::CMaterialEditDlg(CWnd* parent) : CDialog(IDD, parent) {
    // Defaults for a new material: grey diffuse and white specular. Fields not set here keep the
    // values CMaterialData starts with.
    m_material.name = "name";
    m_material.diffuse = TMaterialColor{0.6f, 0.6f, 0.6f};
    m_material.specular = TMaterialColor{1.0f, 1.0f, 1.0f};
    m_material.ambient_factor = 0.5f;
    m_material.specular_factor = 0.2f;
    m_material.emission_factor = 0.0f;
    // Passing the defaults through SetMaterialData also fills the name and map strings and the
    // three check box members from them.
    SetMaterialData(m_material);
}

CMaterialEditDlg::~CMaterialEditDlg() = default;

// Must run before DoModal, because OnInitDialog shows m_material and these members and reads the
// material from nowhere else.
void CMaterialEditDlg::SetMaterialData(const CMaterialData& material) {
    m_strName = TACString(material.name.c_str()).Wide().c_str();
    m_strDifMap = TACString(material.dif_map.file.c_str()).Wide().c_str();
    m_strBumMap = TACString(material.bum_map.file.c_str()).Wide().c_str();
    m_material = material;
    // Each check box follows one flag bit; for example, flags 0x0A turn the specular lock and
    // reflection on and leave the ambient lock off.
    m_bAmbientLock = (material.flags & kAmbientFollows) ? 1 : 0;
    m_bSpecularLock = (material.flags & kSpecularFollows) ? 1 : 0;
    m_bReflection = (material.flags & kReflectionBit) ? 1 : 0;
}

INT_PTR CMaterialEditDlg::DoModal() {
    // No resource scope is pushed here; callers such as VSKMAT hold one around the call.
    paintwork::add_material_editor_template(paintwork::resources());
    return CDialog::DoModal();
}

// Only the names, map files, check boxes and shape go through DDX. Colour components and factors
// live in the subclassed controls and in m_values, and UpdateFromControls reads them.
void CMaterialEditDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kName, m_strName);
    DDX_Text(dx, kDifMapFile, m_strDifMap);
    DDX_Text(dx, 265, m_strRefMap);
    DDX_Text(dx, kBumMapFile, m_strBumMap);
    DDX_Check(dx, kAmbientLock, m_bAmbientLock);
    DDX_Check(dx, kSpecularLock, m_bSpecularLock);
    DDX_Check(dx, kReflection, m_bReflection);
    DDX_Radio(dx, kSphere, m_nShape);
}

BOOL CMaterialEditDlg::OnInitDialog() {
    // No slider may notify while the controls are set up.
    TPushValue<int> quiet(CColorSlider::s_nNotify, 0);
    // m_nGuard stays non-zero through set-up, so OnCommand ignores the EN_CHANGE that each filled
    // edit sends.
    TPushValue<int> guard(m_nGuard, 1);
    // The base call runs DoDataExchange, which fills the name, map and check box controls before
    // the subclassing below.
    CDialog::OnInitDialog();
    for (int i = 0; i < 9; ++i) {
        const ComponentIds& ids = kComponents[i];
        m_edits[i].SubclassDlgItem(ids.edit, this);
        m_spins[i].SubclassDlgItem(ids.spin, this);
        m_sliders[i].SubclassDlgItem(ids.slider, this);
        // 256 pixels: one per component value.
        CRect r;
        m_sliders[i].GetWindowRect(&r);
        ScreenToClient(&r);
        // 256 pixels wide gives one pixel per component value 0..255.
        m_sliders[i].MoveWindow(r.left, r.top, 256, 12);
        m_spins[i].SetBuddy(&m_edits[i]);
        m_spins[i].SetRange32(0, 255);
        m_sliders[i].SetRange(0, 255);
        // The value passed is 0, 8 or 16 for red, green and blue, the bit offsets of those bytes
        // in a COLORREF.
        m_sliders[i].SetChannel(static_cast<WORD>(8 * (i % 3)));
    }
    for (int g = 0; g < 3; ++g) m_boxes[g].SubclassDlgItem(kBoxes[g], this);
    for (int k = 0; k < 7; ++k) {
        const FactorIds& f = kFactors[k];
        m_factorSpins[k].SubclassDlgItem(f.spin, this);
        m_factorSpins[k].SetBuddy(GetDlgItem(static_cast<int>(f.edit)));
        // The spin counts 0..steps over the real range 0..1, so one step is 1 / steps. That is
        // 0.01 for most factors and about 0.0078 for roughness (1/128).
        m_factorSpins[k].SetRange32(0, f.steps);
        m_factorSpins[k].SetDigits(2);
        m_factorSpins[k].SetRealRange(0.0, 1.0);
        // Plain sliders always span 0..kSliderRange, whatever the spin's steps.
        static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(f.slider)))->SetRange(0, kSliderRange);
    }
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kColorSystem));
    combo->AddString(L"RGB255");
    combo->AddString(L"RGB");
    combo->SetCurSel(0);
    // The component edits and spins take the selected system's mode before any value is written to
    // them.
    SetColorSystem(0);
    // Locks are applied before UpdateControls, so a locked group already holds the diffuse colour
    // when it is shown.
    ApplyAmbientLock(m_bAmbientLock != 0);
    ApplySpecularLock(m_bSpecularLock != 0);
    UpdateControls();
    m_preview.SubclassDlgItem(kPreview, this);
    // Places a fixed 96 x 96 preview at 400,10 in the dialog's client coordinates.
    m_preview.MoveWindow(400, 10, 96, 96);
    m_preview.SetShape(m_nShape);
    m_preview.SetMaterial(m_material);
    {
        TResourceScope resources;
        // A bitmap that fails to load leaves that radio as it was created. The CBitmap members
        // keep the images for the dialog's lifetime.
        if (m_bmpSphere.LoadBitmap(paintwork::kSphereBitmap)) static_cast<CButton*>(GetDlgItem(kSphere))->SetBitmap(m_bmpSphere);
        if (m_bmpCube.LoadBitmap(paintwork::kCubeBitmap)) static_cast<CButton*>(GetDlgItem(kCube))->SetBitmap(m_bmpCube);
    }
    return TRUE;
}

// Maps a kFactors index to its material field. Any index from 6 up yields the bump blend, so the
// two tables must stay in step.
float* CMaterialEditDlg::FactorField(int factor) {
    switch (factor) {
        case 0: return &m_material.ambient_factor;
        case 1: return &m_material.diffuse_factor;
        case 2: return &m_material.specular_factor;
        case 3: return &m_material.roughness;
        case 4: return &m_material.transparency;
        case 5: return &m_material.dif_map.blend;
        default: return &m_material.bum_map.blend;
    }
}

// Reads m_values, not the material, so the swatch shows what the controls hold even before
// UpdateFromControls has run.
void CMaterialEditDlg::ShowGroupColour(int group) {
    const std::size_t b = static_cast<std::size_t>(group) * 3;
    m_boxes[static_cast<std::size_t>(group)].SetColor(RGB(m_values[b], m_values[b + 1], m_values[b + 2]));
}

// Writes all three copies of a component. The guard keeps the edit's EN_CHANGE from re-entering
// OnColorComponentChanged.
void CMaterialEditDlg::SetComponent(int index, int value) {
    TPushValue<int> guard(m_nGuard, 1);
    const std::size_t i = static_cast<std::size_t>(index);
    m_values[i] = value;
    m_edits[i].SetValue(value);
    m_sliders[i].SetValue(static_cast<unsigned>(value));
}

// Copies the material into the controls. A diffuse of 0.6 shows as 153 in the three diffuse edits
// and sliders; a factor of 0.2 shows as "0.20" with its slider at 20.
void CMaterialEditDlg::UpdateControls() {
    TPushValue<int> guard(m_nGuard, 1);
    const TMaterialColor* colours[3] = {&m_material.ambient, &m_material.diffuse, &m_material.specular};
    for (int g = 0; g < 3; ++g) {
        const float parts[3] = {colours[g]->r, colours[g]->g, colours[g]->b};
        for (int c = 0; c < 3; ++c) SetComponent(g * 3 + c, to_byte(parts[c]));
        ShowGroupColour(g);
    }
    for (int k = 0; k < 7; ++k) {
        const float value = *FactorField(k);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        SetDlgItemText(static_cast<int>(kFactors[k].edit), TACString(text).Wide().c_str());
        static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(kFactors[k].slider)))->SetPos(slider_position(value));
    }
}

// Copies the controls into the material in this order: the DDX members, then the colours from
// m_values (not the edit texts), then the flag bits, the name and the seven factor edits, and last
// the preview.
void CMaterialEditDlg::UpdateFromControls() {
    UpdateData(TRUE);
    TMaterialColor* colours[3] = {&m_material.ambient, &m_material.diffuse, &m_material.specular};
    for (int g = 0; g < 3; ++g) {
        // The swatch is refreshed from m_values before the group's colour is stored.
        ShowGroupColour(g);
        const std::size_t b = static_cast<std::size_t>(g) * 3;
        *colours[g] = TMaterialColor{to_float(m_values[b]), to_float(m_values[b + 1]), to_float(m_values[b + 2])};
    }
    // Only the three check box bits are replaced: flags 0x15 with only the specular lock on become
    // (0x15 & ~0x0B) | 2 = 0x16.
    m_material.flags = (m_material.flags & ~(kAmbientFollows | kSpecularFollows | kReflectionBit)) |
                       (m_bAmbientLock ? kAmbientFollows : 0) | (m_bSpecularLock ? kSpecularFollows : 0) |
                       (m_bReflection ? kReflectionBit : 0);
    m_material.name = TACString(static_cast<LPCTSTR>(m_strName)).str();
    for (int k = 0; k < 7; ++k) {
        CString text;
        // The text is parsed with atof, which gives 0 for text that is not a number, so such an
        // edit sets its factor to 0.
        GetDlgItemText(static_cast<int>(kFactors[k].edit), text);
        *FactorField(k) = static_cast<float>(std::atof(TACString(static_cast<LPCTSTR>(text)).c_str()));
    }
    m_preview.SetMaterial(m_material);
}

void CMaterialEditDlg::SetColorSystem(int index) {
    // An index outside 0..2 is ignored and the current mode stays.
    if (index < 0 || index > 2) return;
    m_nColorSystem = index;
    for (int i = 0; i < 9; ++i) {
        m_edits[static_cast<std::size_t>(i)].SetMode(index);
        m_spins[static_cast<std::size_t>(i)].SetMode(index);
    }
}

// Locking greys the ambient controls (indices 0..2) and copies the diffuse colour into the
// material only; the caller refreshes the controls. Unlocking keeps the copied colour.
void CMaterialEditDlg::ApplyAmbientLock(bool on) {
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        m_edits[k].EnableWindow(!on);
        m_spins[k].EnableWindow(!on);
        m_sliders[k].EnableWindow(!on);
    }
    if (on) m_material.ambient = m_material.diffuse;
}

// Works as ApplyAmbientLock does, for the specular controls at indices 6..8.
void CMaterialEditDlg::ApplySpecularLock(bool on) {
    for (int i = 6; i < 9; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        m_edits[k].EnableWindow(!on);
        m_spins[k].EnableWindow(!on);
        m_sliders[k].EnableWindow(!on);
    }
    if (on) m_material.specular = m_material.diffuse;
}

// Copies an edit into its component. Typing 300 gives 255, which is written back under the guard
// so the rewrite causes no second change. When update is set, UpdateFromControls refreshes the
// changed group's own swatch.
void CMaterialEditDlg::OnColorComponentChanged(int index, bool update) {
    const std::size_t i = static_cast<std::size_t>(index);
    int value = m_edits[i].GetValue();
    // Out of range: above 255 is 255, below 0 is 0, written back into the edit.
    const int kept = std::clamp(value, 0, 255);
    if (kept != value) {
        TPushValue<int> guard(m_nGuard, 1);
        m_edits[i].SetValue(kept);
    }
    m_values[i] = kept;
    m_sliders[i].SetValue(static_cast<unsigned>(kept));
    // Only the diffuse group drives the locks: a diffuse channel is copied into the same channel
    // of each locked group, whose edits are disabled while locked.
    if (group_of(index) == Diffuse) {
        const int channel = index % 3;
        if (m_bAmbientLock) {
            SetComponent(Ambient * 3 + channel, kept);
            ShowGroupColour(Ambient);
        }
        if (m_bSpecularLock) {
            SetComponent(Specular * 3 + channel, kept);
            ShowGroupColour(Specular);
        }
    }
    if (update) UpdateFromControls();
}

// Copies an edit into its slider. "0.45" puts the slider at 45; "1.5" is rewritten as "1.0" with
// the slider at 100, and a negative entry as "0.0" at 0. The rewrite is guarded, so it does not
// re-enter, and UpdateFromControls then reads the corrected text.
void CMaterialEditDlg::OnFactorEditChanged(int factor) {
    const FactorIds& f = kFactors[factor];
    CString text;
    GetDlgItemText(static_cast<int>(f.edit), text);
    const double value = std::atof(TACString(static_cast<LPCTSTR>(text)).c_str());
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(f.slider)));
    if (value > 1.0) {
        TPushValue<int> guard(m_nGuard, 1);
        slider->SetPos(kSliderRange);
        SetDlgItemText(static_cast<int>(f.edit), L"1.0");
    } else if (value < 0.0) {
        // Below the range: 0 in both the edit and the slider, so the material takes what they show.
        TPushValue<int> guard(m_nGuard, 1);
        slider->SetPos(0);
        SetDlgItemText(static_cast<int>(f.edit), L"0.0");
    } else {
        slider->SetPos(slider_position(value));
    }
    UpdateFromControls();
}

// The component and factor edits have no message map entries, so their EN_CHANGE is routed here by
// ID. While m_nGuard is set, these notifications go on to CDialog instead; this is how
// programmatic writes avoid loops.
BOOL CMaterialEditDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
    const UINT id = LOWORD(wparam), code = HIWORD(wparam);
    if (code == EN_CHANGE && !m_nGuard) {
        for (int i = 0; i < 9; ++i)
            if (kComponents[i].edit == id) {
                OnColorComponentChanged(i, /*update=*/true);
                return TRUE;
            }
        for (int k = 0; k < 7; ++k)
            if (kFactors[k].edit == id) {
                OnFactorEditChanged(k);
                return TRUE;
            }
    }
    // STN_CLICKED and BN_CLICKED are both 0, so either test matches a swatch click. Clicks are
    // handled whatever m_nGuard holds.
    if (code == STN_CLICKED || code == BN_CLICKED)
        for (int g = 0; g < 3; ++g)
            if (kBoxes[g] == id) {
                OnSwatchClicked(g);
                return TRUE;
            }
    // Everything else, including IDOK and the name edit's EN_CHANGE, goes on to the message map.
    return CDialog::OnCommand(wparam, lparam);
}

// The colour dialog starts at the group's current colour; cancelling changes nothing.
void CMaterialEditDlg::OnSwatchClicked(int group) {
    const std::size_t b = static_cast<std::size_t>(group) * 3;
    CColorDialog dialog(RGB(m_values[b], m_values[b + 1], m_values[b + 2]), CC_FULLOPEN, this);
    if (dialog.DoModal() != IDOK) return;
    const COLORREF c = dialog.GetColor();
    // A COLORREF keeps red in its low byte: 0x00336699 gives red 153, green 102 and blue 51.
    const int parts[3] = {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
    {
        TPushValue<int> guard(m_nGuard, 1);
        // The edits are written under the guard. Each component then goes through
        // OnColorComponentChanged, which clamps it, moves its slider, follows the locks and
        // updates the material.
        for (int k = 0; k < 3; ++k) m_edits[b + static_cast<std::size_t>(k)].SetValue(parts[k]);
    }
    // While an outer caller still holds m_nGuard, only the edits change.
    if (m_nGuard) return;
    for (int k = 0; k < 3; ++k) OnColorComponentChanged(group * 3 + k, /*update=*/true);
}

// Copies a colour slider into its component, mirroring OnColorComponentChanged. wparam carries the
// slider's ID, and an ID that matches none of the nine returns 0. The whole handler runs under the
// guard, so the edit writes are not parsed back.
LRESULT CMaterialEditDlg::OnColorSlider(WPARAM id, LPARAM) {
    TPushValue<int> guard(m_nGuard, 1);
    int index = -1;
    for (int i = 0; i < 9; ++i)
        if (kComponents[i].slider == id) index = i;
    if (index < 0) return 0;
    const std::size_t i = static_cast<std::size_t>(index);
    const int value = std::clamp(static_cast<int>(m_sliders[i].GetValue()), 0, 255);
    m_values[i] = value;
    m_edits[i].SetValue(value);
    ShowGroupColour(group_of(index));
    if (group_of(index) == Diffuse) {
        const int channel = index % 3;
        if (m_bAmbientLock) {
            SetComponent(Ambient * 3 + channel, value);
            ShowGroupColour(Ambient);
        }
        if (m_bSpecularLock) {
            SetComponent(Specular * 3 + channel, value);
            ShowGroupColour(Specular);
        }
    }
    UpdateFromControls();
    return 1;
}

// Handles the plain factor sliders only; the colour sliders report through WM_COLORSLIDER_CHANGED.
// Position over span gives the value: 37 in 0..100 writes "0.37". The guard stops
// OnFactorEditChanged from running, and the test upper > lower keeps the division defined.
void CMaterialEditDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    for (int k = 0; bar && k < 7; ++k) {
        if (bar->GetDlgCtrlID() != static_cast<int>(kFactors[k].slider)) continue;
        auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(static_cast<int>(kFactors[k].slider)));
        int lower = 0, upper = 0;
        slider->GetRange(lower, upper);
        const int at = slider->GetPos();
        if (upper > lower && at >= lower && at <= upper) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(at) / (upper - lower));
            {
                TPushValue<int> guard(m_nGuard, 1);
                SetDlgItemText(static_cast<int>(kFactors[k].edit), TACString(text).Wide().c_str());
            }
            UpdateFromControls();
        }
    }
    CDialog::OnHScroll(code, pos, bar);
}

// The edits are rewritten from m_values in the new mode under the guard, so they are not parsed
// back and the material keeps its values.
void CMaterialEditDlg::OnColorSystem() {
    const int index = static_cast<CComboBox*>(GetDlgItem(kColorSystem))->GetCurSel();
    SetColorSystem(index);
    // The components the editor holds are shown in the new system; the material stays as it is.
    TPushValue<int> guard(m_nGuard, 1);
    for (int i = 0; i < 9; ++i) m_edits[static_cast<std::size_t>(i)].SetValue(m_values[static_cast<std::size_t>(i)]);
}

// Only the preview changes here; m_nShape takes the radio's value at the next UpdateData(TRUE).
void CMaterialEditDlg::OnSphere() { m_preview.SetShape(0); }
void CMaterialEditDlg::OnCube() { m_preview.SetShape(1); }

// The order matters: read the check box, apply the lock (copying diffuse into ambient), show the
// material, then put the DDX members back. Only turning the lock on needs the material refreshed
// from the controls.
void CMaterialEditDlg::OnAmbientLock() {
    UpdateData(TRUE);
    ApplyAmbientLock(m_bAmbientLock != 0);
    UpdateControls();
    UpdateData(FALSE);
    if (m_bAmbientLock) UpdateFromControls();
}

// Works as OnAmbientLock does, for the specular group.
void CMaterialEditDlg::OnSpecularLock() {
    UpdateData(TRUE);
    ApplySpecularLock(m_bSpecularLock != 0);
    UpdateControls();
    UpdateData(FALSE);
    if (m_bSpecularLock) UpdateFromControls();
}

// Reflection only changes a flag bit, which UpdateFromControls reads.
void CMaterialEditDlg::OnReflection() { UpdateFromControls(); }

void CMaterialEditDlg::OnDifMap() { OnMapButton(/*bump=*/false); }
void CMaterialEditDlg::OnBumMap() { OnMapButton(/*bump=*/true); }

// Edits the chosen map through CTextureMapDlg on a copy of the material. On OK the whole material
// is replaced by the dialog's result and the file name edit is refreshed.
void CMaterialEditDlg::OnMapButton(bool bump) {
    UpdateData(TRUE);
    CString& member = bump ? m_strBumMap : m_strDifMap;
    std::string file = TACString(static_cast<LPCTSTR>(member)).str();
    // Without a map the user picks its image first; a cancel changes nothing.
    if (file.empty() && !PickTextureImage(file)) return;
    // The snapshot is taken only once a file is known. It is freed, and the preview made current
    // again, whether or not the user accepts.
    m_preview.TakeSnapshot();
    bool accepted = false;
    {
        TResourceScope resources;
        CTextureMapDlg dialog(this);
        dialog.m_nShape = m_nShape;
        // 2 selects the bump map in the texture dialog; the diffuse map uses the dialog's own
        // default index.
        if (bump) dialog.m_nMapIndex = 2;
        CMaterialData copy = m_material;
        (bump ? copy.bum_map : copy.dif_map).file = file;
        dialog.SetMaterialData(copy);
        if (dialog.DoModal() == IDOK) {
            accepted = true;
            m_material = dialog.GetMaterialData();
            member = TACString((bump ? m_material.bum_map : m_material.dif_map).file.c_str()).Wide().c_str();
        }
    }
    m_preview.FreeSnapshot();
    m_preview.MakeCurrent();
    if (!accepted) return;
    m_preview.SetMaterial(m_material);
    UpdateData(FALSE);
}

// Programmatic writes of the name made under the guard are ignored.
void CMaterialEditDlg::OnNameChanged() {
    if (!m_nGuard) UpdateFromControls();
}

// If UpdateData(TRUE) fails, the dialog stays open; each failed name check below shows its message
// and keeps it open too.
void CMaterialEditDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    const TACString name(static_cast<LPCTSTR>(m_strName));
    if (name.IsEmpty()) {
        MessageBox(L"材质名称不能为空!", nullptr, MB_OK);
        return;
    }
    if (name.GetLength() > kMaxNameBytes) {
        MessageBox(L"材质名称不能超过16个字符!", nullptr, MB_OK);
        return;
    }
    // Without a library path the duplicate check is skipped, as it is when the library does not
    // open. Only type 0 rows are compared, and case is ignored.
    if (!m_strLibrary.empty()) {
        CMaterialRecord library;
        if (library.Open(m_strLibrary.c_str(), /*read_only=*/TRUE)) {
            for (BOOL row = library.MoveFirst(); row && !library.IsEOF(); row = library.MoveNext()) {
                if (library.GetType() != 0) continue;
                if (nexcore::compare_ansi(library.Data().name.c_str(), name.c_str(), /*no_case=*/true) == 0) {
                    MessageBox(L"材质名重复!", nullptr, MB_OK);
                    return;
                }
            }
        }
    }
    // The ANSI name is stored only once every test has passed. EndDialog is used because the data
    // was already exchanged above.
    m_material.name = name.str();
    EndDialog(IDOK);
}

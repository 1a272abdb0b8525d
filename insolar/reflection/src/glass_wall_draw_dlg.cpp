// The curtain-wall drawing panel: its template and toolbar, the exchange of its values with the
// shared texts, the mode buttons and what they post to the waiting prompt, and the glass-type combo
// with its way into the glass-type library.
#include "insolar/reflection/glass_wall_draw_dlg.h"

#include "insolar/reflection/glass_wall_dialogs.h"
#include "insolar/reflection/glass_type.h"
#include "insolar/reflection/wall_snap.h"
#include "insolar/shell/ui/toolbar_tips.h"

#include "nexcore/drawing.h"
#include "nexcore/resource_scope.h"
#include "platform/host/aced.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"
#include "platform/win/crt.h"

#include <iterator>

CString g_strWallGlassType;
CString g_strWallBaseElev = L"0";
CString g_strWallHeight = L"24000";

namespace {
constexpr int kImageWidth = 16, kImageHeight = 15;
constexpr double kDefaultHeightMm = 24000;
constexpr const wchar_t* kKeywordStraight = L"L ";
constexpr const wchar_t* kKeywordArc = L"A ";
constexpr const wchar_t* kKeywordRect = L"E ";
constexpr const wchar_t* kEscape = L"\x1b";

/// Whether a height was typed into a panel since the plug-in was loaded: until then the height is
/// the default in the current drawing's unit.
bool g_heightTyped = false;

CString default_height_text() {
    CString text;
    text.Format(L"%g", kDefaultHeightMm * (DocGetCurMeterUnitDraw() ? 0.001 : 1.0));
    return text;
}

/// The resource module that owns the panel's strings: the one current while the panel was made.
ui::ResourceModule* g_panelResources = nullptr;
}  // namespace

void add_glass_wall_draw_templates(ui::ResourceModule& module) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = CDrawGlassWallDlg::IDD;
    t.caption = L"绘制幕墙";
    t.font_name = L"宋体";
    t.font_size = 9;
    t.cx = 294;
    t.cy = 60;
    auto control = [&](int id, K kind, const wchar_t* text, DWORD style, int x, int y, int cx, int cy) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.style = style;
        c.x = x;
        c.y = y;
        c.cx = cx;
        c.cy = cy;
        t.controls.push_back(c);
    };
    control(-1, K::Static, L"底高：", 0, 7, 11, 27, 11);
    control(CDrawGlassWallDlg::kBaseElevEdit, K::Edit, L"", ES_AUTOHSCROLL, 35, 7, 45, 13);
    control(-1, K::Static, L"高度：", 0, 7, 28, 24, 9);
    control(CDrawGlassWallDlg::kHeightEdit, K::Edit, L"", ES_AUTOHSCROLL, 35, 24, 45, 13);
    control(CDrawGlassWallDlg::kAutoHeightCheck, K::CheckBox, L"自动获取高度数据", BS_AUTOCHECKBOX, 87, 27, 77, 10);
    control(-1, K::Static, L"玻璃类型：", 0, 86, 11, 42, 10);
    control(CDrawGlassWallDlg::kGlassCombo, K::ComboBox, L"", CBS_DROPDOWNLIST, 130, 8, 157, 158);
    module.add_dialog(std::move(t));
    // Five 16 x 15 images; the toolbar resource has the same six items as the panel's table.
    module.add_bitmap(CDrawGlassWallDlg::kToolbarId, {5 * kImageWidth, kImageHeight});
    const std::pair<UINT, const wchar_t*> tips[] = {{CDrawGlassWallDlg::kStraightButton, L"绘制直墙"},
                                                    {CDrawGlassWallDlg::kArcButton, L"绘制弧墙"},
                                                    {CDrawGlassWallDlg::kRectButton, L"矩形绘墙"},
                                                    {CDrawGlassWallDlg::kOutlineButton, L"选择已有平板建筑绘制"},
                                                    {CDrawGlassWallDlg::kAutoSnapButton, L"自动捕捉"}};
    for (const auto& [id, text] : tips) module.add_string(id, text);
}

IMPLEMENT_DYNAMIC(CDrawGlassWallDlg, CModelessDialog)

BEGIN_MESSAGE_MAP(CDrawGlassWallDlg, CModelessDialog)
    ON_BN_CLICKED(kAutoHeightCheck, &CDrawGlassWallDlg::OnAutoHeight)
    ON_COMMAND(kStraightButton, &CDrawGlassWallDlg::OnDrawStraight)
    ON_COMMAND(kArcButton, &CDrawGlassWallDlg::OnDrawArc)
    ON_COMMAND(kRectButton, &CDrawGlassWallDlg::OnDrawRect)
    ON_COMMAND(kOutlineButton, &CDrawGlassWallDlg::OnDrawFromSlab)
    ON_COMMAND(kAutoSnapButton, &CDrawGlassWallDlg::OnAutoSnap)
    ON_CBN_SELCHANGE(kGlassCombo, &CDrawGlassWallDlg::OnSelChangeGlassType)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CDrawGlassWallDlg::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CDrawGlassWallDlg::OnToolTipText)
END_MESSAGE_MAP()

CDrawGlassWallDlg::CDrawGlassWallDlg(CWnd* parent) : CModelessDialog(IDD, parent) {
    if (g_strWallGlassType.IsEmpty()) {
        g_GlassTypeList.MoveToFirst();
        g_strWallGlassType = g_GlassTypeList.IsOut() ? CString(kPlainGlass) : g_GlassTypeList.GetCurData()->m_strName;
    }
    // The default height is 24 m whatever the drawing's unit; a typed height stays as typed.
    if (!g_heightTyped) g_strWallHeight = default_height_text();
}

CDrawGlassWallDlg::~CDrawGlassWallDlg() = default;

double CDrawGlassWallDlg::GetHeight() {
    if (m_hWnd) UpdateData(TRUE);
    return _wtof(g_strWallHeight);
}

double CDrawGlassWallDlg::GetBaseElevation() {
    if (m_hWnd) UpdateData(TRUE);
    return _wtof(g_strWallBaseElev);
}

void CDrawGlassWallDlg::EnableDrawButtons(int disable) {
    if (!m_toolbar.m_hWnd) return;
    for (UINT id : {kStraightButton, kArcButton, kRectButton}) m_toolbar.EnableButton(static_cast<int>(id), disable != 1);
    m_toolbar.EnableButton(static_cast<int>(kOutlineButton), TRUE);
}

void CDrawGlassWallDlg::DoDataExchange(CDataExchange* dx) {
    CModelessDialog::DoDataExchange(dx);
    DDX_Text(dx, kHeightEdit, g_strWallHeight);
    DDX_Text(dx, kBaseElevEdit, g_strWallBaseElev);
    DDX_Check(dx, kAutoHeightCheck, AutoHeight);
    DDX_Control(dx, kGlassCombo, m_comboGlass);
    if (dx->m_bSaveAndValidate) {
        if (g_strWallHeight != default_height_text()) g_heightTyped = true;
    } else if (m_toolbar.m_hWnd) {
        for (int m = 0; m < 4; ++m) m_toolbar.CheckButton(static_cast<int>(kModeButtons[m]), DrawMode == m);
        m_toolbar.CheckButton(static_cast<int>(kAutoSnapButton), g_bWallAutoSnap == 1);
    }
    if (CWnd* check = GetDlgItem(kAutoHeightCheck)) check->EnableWindow(DrawMode == 3);
}

BOOL CDrawGlassWallDlg::OnInitDialog() {
    CModelessDialog::OnInitDialog();
    {
        TResourceScope resources;
        g_panelResources = &ui::current_resources();
        CRect bar(0, 0, 0, 0);   // the toolbar sizes itself at the bottom of the panel
        if (m_toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | CCS_BOTTOM, bar, this, kToolbarId)) {
            m_toolbar.SetButtonSize(CSize(kImageWidth, kImageHeight));
            TBBUTTON buttons[6] = {};
            const UINT ids[6] = {kStraightButton, kArcButton, kRectButton, kOutlineButton, 0, kAutoSnapButton};
            const int images[6] = {0, 1, 2, 3, 0, 4};
            const BYTE styles[6] = {TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP,
                                    TBSTYLE_SEP, TBSTYLE_CHECK};
            for (int k = 0; k < 6; ++k) {
                buttons[k].iBitmap = images[k];
                buttons[k].idCommand = static_cast<int>(ids[k]);
                buttons[k].fsState = TBSTATE_ENABLED;
                buttons[k].fsStyle = styles[k];
            }
            m_toolbar.AddButtons(6, buttons);
            m_toolbar.SetStyle(m_toolbar.GetStyle() | TBSTYLE_FLAT);
            m_toolbar.SetBitmapSize(CSize(kImageWidth, kImageHeight));
            m_toolbar.AddBitmap(5, kToolbarId);
            m_toolbar.AutoSize();
        }
    }
    if (m_tips.Create(this)) {
        m_tips.Activate(TRUE);
        m_tips.SetDelayTime(TTDT_INITIAL, 500);
    }
    UpdateData(FALSE);
    FillGlassTypeCombo(m_comboGlass);
    ShowGlassTypeChoice(m_comboGlass, g_strWallGlassType);
    return TRUE;
}

void CDrawGlassWallDlg::OnDestroy() {
    CModelessDialog::OnDestroy();
    if (m_tips.m_hWnd) m_tips.DestroyWindow();
}

void CDrawGlassWallDlg::ChooseMode(int mode, const wchar_t* keyword) {
    if (DrawMode == mode) return;
    if (SegmentJigActive) {
        UpdateData(TRUE);
        DrawMode = mode;
        UpdateData(FALSE);
        acedPostCommand(keyword);   // the straight or rectangle prompt takes it as its keyword
    }
    if (DrawMode != 3 && SegmentJigActive != 1) {
        UpdateData(TRUE);
        DrawMode = mode;
        UpdateData(FALSE);
    }
    if (DrawMode == 3) {
        UpdateData(TRUE);
        DrawMode = mode;
        UpdateData(FALSE);
        CancelEndsCommand = FALSE;
        acedPostCommand(kEscape);   // the outline selection ends and the command starts again
    }
}

void CDrawGlassWallDlg::OnDrawStraight() { ChooseMode(0, kKeywordStraight); }
void CDrawGlassWallDlg::OnDrawArc() { ChooseMode(1, kKeywordArc); }
void CDrawGlassWallDlg::OnDrawRect() { ChooseMode(2, kKeywordRect); }

void CDrawGlassWallDlg::OnDrawFromSlab() {
    if (DrawMode == 3) return;
    UpdateData(TRUE);
    DrawMode = 3;
    // The outline selection takes no keyword: the mode buttons must cancel it, not answer it.
    SegmentJigActive = FALSE;
    UpdateData(FALSE);
    CancelEndsCommand = FALSE;
    acedPostCommand(kEscape);
}

void CDrawGlassWallDlg::OnAutoHeight() {
    AutoHeight = !AutoHeight;
    for (int id : {kHeightEdit, kBaseElevEdit})
        if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(!AutoHeight);
}

void CDrawGlassWallDlg::OnAutoSnap() { g_bWallAutoSnap = g_bWallAutoSnap == 0 ? 1 : 0; }

void CDrawGlassWallDlg::OnSelChangeGlassType() {
    UpdateData(TRUE);
    OnGlassTypeComboChange(m_comboGlass, g_strWallGlassType);
    UpdateData(FALSE);
}

BOOL CDrawGlassWallDlg::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    ui::ResourceModule* module = g_panelResources ? g_panelResources : &ui::current_resources();
    return insolar::shell::tooltip_from_module(*module, hdr, result);
}

void CDrawGlassWallDlg::OnClose() {
    // Beside a running command the close box ends the waiting prompt and the one the command
    // asks next, so that the command ends and takes the panel down.
    if (m_hWnd && !is_modal()) {
        acedPostCommand(L"\x1b\x1b");
        return;
    }
    CModelessDialog::OnClose();
}

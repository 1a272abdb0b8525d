// The settings commands TColorTable, TNJSet and TSetSunPrec with their dialogs.
#include "insolar/shell/ui/settings_dialogs.h"

#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/analysis_dialogs.h"
#include "insolar/shell/ui/place_dlg.h"
#include "insolar/shell/ui/settings_commands.h"
#include "insolar/shell/ui/std_manager.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resource_scope.h"
#include "nexcore/selection.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/gi.h"
#include "platform/host/resbuf.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/crt.h"
#include "settings_templates.h"

#include <cwchar>

namespace {

using insolar::shell::with_settings_templates;
// The settings templates exist before the framework looks the dialog up.
constexpr auto with_templates = with_settings_templates;

// Ids from the colour-table template: 1059 is the list box whose place the colour grid takes, 1305
// is the visible "标 注<" button handled by OnInsertLegend, and 1307 is the hidden copy of that
// button, routed to OnNothing.
constexpr int kGridArea = 1059, kInsertLegend = 1305, kHiddenInsert = 1307;
// The same name is used for the InitBlock lookup and for the .INSERT command, so the block made by
// ensure_legend_block is the one that gets inserted.
constexpr const wchar_t* kLegendBlock = L"_COLORDIM";
// This item is appended after the standards, so the last combo index always means "open the
// manager" and never a standard (see OnStdSelChange).
constexpr const wchar_t* kStdManagerItem = L"配置管理器...";
// The colour dialog returns 256 for ByLayer; OnCellButtonDown swaps it for the layer's actual
// index, so the grid never stores 256.
constexpr int kByLayer = 256;
constexpr int kDefaultLayerColour = 7;
// Background mode of text drawn over a painted cell (the value of the platform's TRANSPARENT).
constexpr int kTransparentBackground = 1;

// The shortest text that reads back as the same threshold ("2.5", "12.5", "0.25"). Two
// significant digits would turn 12.5 into 12 and store that on OK.
CString threshold_text(double hours) {
    // Tries 2 to 17 significant digits and stops at the first text that parses back to the same
    // double. For 12.5, "%.2g" gives "12", which does not match, and "%.3g" gives "12.5", which
    // does. Seventeen digits round-trip any finite double, so the loop ends with an exact text; a
    // NaN never compares equal, so its text stays at 17 digits.
    CString text;
    for (int digits = 2; digits <= 17; ++digits) {
        text.Format(L"%.*g", digits, hours);
        if (std::wcstod(text.GetString(), nullptr) == hours) break;
    }
    return text;
}

// The colour index of the current layer (CLAYER); 7 when it cannot be read.
int current_layer_colour() {
    // Zero-initialised so that restype and rstring are defined even when acedGetVar fails.
    resbuf value{};
    if (acedGetVar(L"CLAYER", &value) != RTNORM || value.restype != RTSTR || !value.resval.rstring)
        return kDefaultLayerColour;
    // The name is copied before acdbFree, because the host-allocated string is freed on the next
    // line and only the copy is used afterwards.
    std::wstring name = value.resval.rstring;
    acdbFree(value.resval.rstring);
    AcDbDatabase* db = nexcore::current_database();
    AcDbLayerTable* layers = nullptr;
    // With no drawing or no readable layer table, the default 7 is returned and nothing is left
    // open.
    if (!db || db->getLayerTable(layers, AcDb::kForRead) != Acad::eOk) return kDefaultLayerColour;
    AcDbLayerTableRecord* layer = nullptr;
    int colour = kDefaultLayerColour;
    // An unknown layer name keeps colour 7. The record and the table are each closed once they
    // have been read.
    if (layers->getAt(name.c_str(), layer, AcDb::kForRead) == Acad::eOk) {
        colour = layer->color().colorIndex();
        layer->close();
    }
    layers->close();
    return colour;
}

// The legend block: a swatch in colour ByBlock and one attribute for the hours, made when the
// block is new (InitBlock gives an empty block when no drawing of it is on the support path).
bool ensure_legend_block() {
    // A null id means the block could not be found or made, and the caller inserts nothing.
    const AcDbObjectId id = InitBlock(kLegendBlock);
    if (id.isNull()) return false;
    AcDbBlockTableRecord* block = nullptr;
    // Opened for write because the swatch and the attribute may be appended below.
    if (acdbOpenObject(block, id, AcDb::kForWrite) != Acad::eOk) return false;
    AcDbBlockTableRecordIterator* it = nullptr;
    bool empty = true;
    // If no iterator can be made, `empty` stays true and the entities are appended anyway.
    if (block->newIterator(it) == Acad::eOk) {
        empty = it->done();
        delete it;
    }
    if (empty) {
        // The third and fourth points of a solid are taken crosswise, so this order fills a 1 ×
        // 0.8 rectangle. Colour 0 is ByBlock, so each inserted reference shows the CECOLOR that
        // was current at insert time.
        auto* swatch = new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 0.8, 0),
                                     AcGePoint3d(1, 0.8, 0));
        swatch->setColorIndex(0);
        // Once appended, the database owns the entity and it is only closed. If the append fails,
        // the entity was never added, so it is deleted here.
        if (block->appendAcDbEntity(swatch) == Acad::eOk) swatch->close();
        else delete swatch;
        // The default value is empty, so with ATTREQ at 1 the INSERT in OnInsertLegend supplies
        // the hours label as the HOURS value.
        auto* hours = new AcDbAttributeDefinition(AcGePoint3d(1.3, 0, 0), L"", L"HOURS", L"小时");
        hours->setHeight(0.8);
        if (block->appendAcDbEntity(hours) == Acad::eOk) hours->close();
        else delete hours;
    }
    block->close();
    return true;
}

}  // namespace

// ---- the colour grid ----

BOOL TColorTableGrid::OnCellButtonDown(WDGridCell* cell, CString& text) {
    // Only column 1, the colour column, has a cell button; column 0 holds the hour threshold.
    if (!cell || cell->GetCol()->GetIndex() != 1) return FALSE;
    WDGridRow* row = cell->GetRow();
    SelectRow(row->GetIndex(), TRUE);
    // A blank or non-numeric cell gives 0 as the colour the dialog starts from.
    int colour = _wtoi(cell->GetText());
    const int layer_colour = current_layer_colour();
    // `colour` is read and written by the dialog. On cancel the grid is repainted and the cell
    // keeps its old text.
    if (!acedSetColorDialog(colour, /*allow_meta_colours=*/true, layer_colour)) {
        Invalidate();
        return FALSE;
    }
    // Example: on a layer of colour 3, picking ByLayer stores "3".
    if (colour == kByLayer) colour = layer_colour;
    // The chosen index goes back to the grid through `text`.
    text.Format(L"%d", colour);
    AutoCloseCell(100);
    return TRUE;
}

// Cells of the colour column are painted in the colour of their own index; every other cell falls
// back to the base painting.
void TColorTableGrid::OnBeforeRefresh(CDC* dc, WDGridCell* cell) {
    if (!dc || !cell || cell->GetCol()->GetIndex() != 1) {
        WDGrid::OnBeforeRefresh(dc, cell);
        return;
    }
    // The packed value is read as 0xRRGGBB, and the shifts below unpack it.
    const std::uint32_t rgb = platform::host::aci_rgb(_wtoi(cell->GetText()));
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    dc->SetBkColor(RGB(r, g, b));
    dc->SetBkMode(kTransparentBackground);
    // Dark text on light colours, light text on dark ones.
    const bool light = r * 299 + g * 587 + b * 114 > 128000;
    dc->SetTextColor(light ? RGB(0, 0, 0) : RGB(255, 255, 255));
}

// A tooltip is given only for the colour column's button.
BOOL TColorTableGrid::OnCellButtonTip(int, int col, CString& text) {
    if (col != 1) return FALSE;
    text = L"选择颜色";
    return TRUE;
}

// ---- the colour dialog ----

BEGIN_MESSAGE_MAP(CDlgColorTable, CDlgSunSetup)
    ON_BN_CLICKED(kInsertLegend, &CDlgColorTable::OnInsertLegend)
    ON_BN_CLICKED(kHiddenInsert, &CDlgColorTable::OnNothing)
END_MESSAGE_MAP()

CDlgColorTable::CDlgColorTable(CWnd* parent) : CDlgSunSetup(parent, with_templates(kTemplate)) {}
CDlgColorTable::~CDlgColorTable() = default;

void CDlgColorTable::DoDataExchange(CDataExchange* dx) { CDlgSunSetup::DoDataExchange(dx); }

// The base OnInitDialog runs first, so the shared place/standard block is set up before the grid
// is created over control 1059. If creation fails, the method returns FALSE.
BOOL CDlgColorTable::OnInitDialog() {
    CDlgSunSetup::OnInitDialog();
    if (!ColorGrid.Create(this, kGridArea,
                          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP))
        return FALSE;
    for (TColorTableGrid* grid : {&ColorGrid, &CategoryGrid}) {
        grid->SetColFixLength(TRUE);
        grid->SetColPosFix(TRUE);
    }
    // Column order matters: the button, tooltip and painting handlers all key on column index 1
    // for the colour.
    ColorGrid.AppendCol(L"时间(>=N小时)", 120);
    ColorGrid.AppendCol(L"颜色", 10)->SetCellButton(TRUE);
    WDGridCol* kind = CategoryGrid.AppendCol(L"类别", 100);
    kind->SetReadOnly(TRUE);
    CategoryGrid.AppendCol(L"颜色", 10)->SetCellButton(TRUE);
    // The rows are filled before FitLastCol, so the last column is fitted with its contents in
    // place.
    FillGrid();
    ColorGrid.FitLastCol();
    CategoryGrid.FitLastCol();
    return TRUE;
}

// Rebuilds both grids from the current standard. SetRowNum(0) first drops the old rows, so
// refilling after a standard change does not keep the previous rows.
void CDlgColorTable::FillGrid() {
    const TSunStdSet* standard = GetCurSunStd();
    ColorGrid.SetRowNum(0);
    const auto& legend = standard->ColorTable;
    for (std::int32_t i = 0; i < legend.GetLength(); ++i) {
        auto* row = new WDGridRow(&ColorGrid);
        (*row)[0].SetText(threshold_text(legend.GetAt(i).Hours));
        CString colour;
        colour.Format(L"%d", legend.GetAt(i).Color);
        (*row)[1].SetText(colour);
        ColorGrid.AppendRow(row);
    }
    CategoryGrid.SetRowNum(0);
    for (std::int32_t i = 0; i < legend.CategoryColors.GetLength(); ++i) {
        auto* row = new WDGridRow(&CategoryGrid);
        CString colour;
        colour.Format(L"%d", legend.CategoryColors.GetAt(i));
        (*row)[1].SetText(colour);
        CategoryGrid.AppendRow(row);
    }
}

// Replaces the current standard's table with the grid contents, and InsertSorted orders the rows
// by hours rather than by grid order. A blank hours cell reads as 0 and a blank colour cell as 0.
void CDlgColorTable::SaveGrid() {
    auto& legend = GetCurSunStd()->ColorTable;
    legend.Clear();
    for (int i = 0; i < ColorGrid.GetRowNum(); ++i) {
        TColorMap row;
        row.Hours = _wtof(ColorGrid[i][0].GetText());
        row.Color = _wtoi(ColorGrid[i][1].GetText());
        legend.InsertSorted(row, /*allow_equal=*/false);
    }
    // Category colours are taken in grid row order from column 1 only.
    legend.CategoryColors.Clear();
    for (int i = 0; i < CategoryGrid.GetRowNum(); ++i) legend.CategoryColors.AddTail(_wtoi(CategoryGrid[i][1].GetText()));
}

void CDlgColorTable::OnOK() {
    // Closes any cell still being edited, so SaveGrid reads the value just typed.
    ColorGrid.EndEditCell();
    SaveGrid();
    CDlgSunSetup::OnOK();
}

// The order is needed: the grid is saved into the standard that is still current, then the base
// switches standards, then the grid is refilled. Without the save first, the old standard's edits
// would be lost.
void CDlgColorTable::OnStdSelChange() {
    ColorGrid.EndEditCell();
    SaveGrid();
    CDlgSunSetup::OnStdSelChange();
    FillGrid();
}

// OnOK stores the grid and ends the modal dialog; the drawing work below still runs in this
// handler afterwards.
void CDlgColorTable::OnInsertLegend() {
    OnOK();
    // OSMODE 0 keeps object snaps from moving the computed insertion points, CMDECHO 0 keeps the
    // INSERT prompts quiet, and ATTREQ 1 makes INSERT take the attribute value from the argument
    // list.
    TPushAcadVar<int, 0> osmode(L"OSMODE", 0);
    TPushAcadVar<int, 0> cmdecho(L"CMDECHO", 0);
    TPushAcadVar<int, 0> attreq(L"ATTREQ", 1);
    if (!ensure_legend_block()) return;

    TPickEntSet set;
    set.IncludeBegin();
    const auto& legend = GetCurSunStd()->ColorTable;
    // Legend text and swatch size are 3.5 units scaled by DocGetPScale().
    const double size = DocGetPScale() * 3.5;
    const std::int32_t rows = legend.GetLength();
    const std::int32_t first_column = (rows + 1) / 2;
    for (std::int32_t i = 0; i < rows; ++i) {
        const bool second = i >= first_column;
        const std::int32_t line = second ? i - first_column : i;
        ads_point at = {second ? 5.5 * size : 0.0, -1.2 * size * line, 0.0};
        CString colour, label;
        colour.Format(L"%d", legend.GetAt(i).Color);
        label = threshold_text(legend.GetAt(i).Hours) + L"小时";
        // The ByBlock swatch picks up this colour when the reference is inserted.
        TPushVarStr cecolor(L"CECOLOR", colour);
        // Arguments in order: insertion point, the XYZ option with X, Y and Z scale (size, size,
        // 1), rotation 0, and the label as the HOURS attribute value.
        acedCommand(RTSTR, L".INSERT", RTSTR, kLegendBlock, RT3DPOINT, at, RTSTR, L"XYZ", RTREAL, size, RTREAL, size,
                    RTREAL, 1.0, RTREAL, 0.0, RTSTR, label.GetString(), 0);
    }
    set.IncludeEnd();
    // The set is dragged from the origin to where the user picks. Any result other than RTNORM,
    // such as Esc, deletes the inserted legend.
    if (VskExport::DragMovePickSet(L"\n选择标注位置<退出>:", set, AcGePoint3d(0, 0, 0)) != RTNORM) set.Delete();
}

void RunColorTableDialog() {
    // Makes the settings templates reachable while the dialog looks up its template and runs.
    ui::ResourceScope resources(insolar::shell::settings_dialog_resources());
    CDlgColorTable dialog(nullptr);
    dialog.DoModal();
}

void TColorTable() { RunColorTableDialog(); }

// ---- regional ranges ----

CNJSetDlg::CNJSetDlg(CWnd* parent)
    : CToolTipDialog(with_templates(kTemplate), parent),
      ObjMinScope(SunNJKtWEMinScope / 1000),
      ObjMaxScope(SunNJKtWEMaxScope / 1000),
      ObjRatio(SunNJKtWERatio),
      MainMinScope(SunNJZtWEMinScope / 1000),
      MainMaxScope(SunNJZtWEMaxScope / 1000),
      MainRatio(SunNJZtWERatio) {}

// Ids 1050–1055 are the six edits of the nj_set template: the object range first, then the main
// range.
void CNJSetDlg::DoDataExchange(CDataExchange* dx) {
    CToolTipDialog::DoDataExchange(dx);
    DDX_Text(dx, 1050, ObjMinScope);
    DDX_Text(dx, 1051, ObjMaxScope);
    DDX_Text(dx, 1052, ObjRatio);
    DDX_Text(dx, 1053, MainMinScope);
    DDX_Text(dx, 1054, MainMaxScope);
    DDX_Text(dx, 1055, MainRatio);
}

void CNJSetDlg::OnOK() {
    // Only a complete, valid exchange reaches the registry values: after a refused number the
    // dialog stays open and a later Cancel must leave them as they were.
    if (!UpdateData(TRUE)) return;
    // The edits show metres, while the stored values are 1000 times larger. A stored 15000 is
    // shown as 15 and written back as 15000.
    EndDialog(IDOK);
    SunNJKtWEMinScope = ObjMinScope * 1000;
    SunNJKtWEMaxScope = ObjMaxScope * 1000;
    SunNJKtWERatio = ObjRatio;
    SunNJZtWEMinScope = MainMinScope * 1000;
    SunNJZtWEMaxScope = MainMaxScope * 1000;
    SunNJZtWERatio = MainRatio;
}

void TNJSet() {
    ui::ResourceScope resources(insolar::shell::settings_dialog_resources());
    CNJSetDlg dialog(nullptr);
    dialog.DoModal();
}

// ---- precision and drawing unit ----

namespace {
// Ids of the precision template; kDimSettings (4) is its "标注当前设置＜" button.
constexpr int kAngPrecEdit = 1217, kDistPrecEdit = 1216, kDivPrecEdit = 1218, kWinOffsetEdit = 1221,
              kUnitCombo = 1245, kDimSettings = 4;
}

BEGIN_MESSAGE_MAP(CPreciSetDlg, CAcUiDialog)
    ON_CBN_SELCHANGE(TSunDataSet::kStdCombo, &CPreciSetDlg::OnStdSelChange)
    ON_BN_CLICKED(kDimSettings, &CPreciSetDlg::OnDimSettings)
    ON_CBN_SELCHANGE(kUnitCombo, &CPreciSetDlg::OnUnitSelChange)
    ON_CBN_SELCHANGE(TSunDataSet::kPlaceCombo, &CPreciSetDlg::OnPlaceSelChange)
END_MESSAGE_MAP()

CPreciSetDlg::CPreciSetDlg(CWnd* parent, int variant)
    : CAcUiDialog(with_templates(variant ? kGlareTemplate : kTemplate), parent), GlareVariant(variant) {
    // Distances are shown in the current drawing unit: the stored values are multiplied by
    // unit_factor here and divided by it in OnOK. The angle precision is not scaled.
    const double f = insolar::shell::unit_factor();
    AngPrec = SunAngPrec;
    DivPrec = SunDivPrec * f;
    DistPrec = SunDistPrec * f;
    WinOffset = SunWinOffset * f;
    // Index 1 means metres, matching the combo's item order (millimetres, then metres).
    UnitIndex = DocGetCurMeterUnitDraw() ? 1 : 0;
}

CPreciSetDlg::~CPreciSetDlg() = default;

void CPreciSetDlg::DoDataExchange(CDataExchange* dx) {
    CAcUiDialog::DoDataExchange(dx);
    DDX_Text(dx, kAngPrecEdit, AngPrec);
    // Each lower bound of 1e-9 keeps the value positive. A value out of range makes
    // UpdateData(TRUE) fail, which stops OnOK and OnUnitSelChange.
    DDV_MinMaxDouble(dx, AngPrec, 1e-9, 360);
    DDX_Text(dx, kDistPrecEdit, DistPrec);
    DDV_MinMaxDouble(dx, DistPrec, 1e-9, 1e7);
    DDX_Text(dx, kDivPrecEdit, DivPrec);
    DDV_MinMaxDouble(dx, DivPrec, 1e-9, 1e10);
    DDX_Text(dx, kWinOffsetEdit, WinOffset);
    DDV_MinMaxDouble(dx, WinOffset, 1e-9, 1000);
    DDX_Control(dx, kStdCombo, StdCombo);
    DDX_Control(dx, kPlaceCombo, PlaceCombo);
    DDX_CBIndex(dx, kUnitCombo, UnitIndex);
}

BOOL CPreciSetDlg::OnInitDialog() {
    // The unit strings are added before the base OnInitDialog, whose data exchange selects item
    // UnitIndex; an empty combo would have nothing to select.
    if (auto* units = static_cast<CComboBox*>(GetDlgItem(kUnitCombo))) {
        units->AddString(L"毫米（mm）");
        units->AddString(L"米（M）");
    }
    CAcUiDialog::OnInitDialog();
    // The four precision edits can be changed only when the configuration flag kPrecisionUnlocked
    // is set.
    const bool unlocked = (TSunConfig::Flags & TSunConfig::kPrecisionUnlocked) != 0;
    for (int id : {kDistPrecEdit, kAngPrecEdit, kDivPrecEdit, kWinOffsetEdit})
        if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(unlocked ? TRUE : FALSE);
    PlaceDlg = new CPlaceDlg(nullptr);
    LookUpCurrentCity(/*report=*/true);
    FillPlaceCombo(PlaceCombo);
    FillSunStdCombo(&StdCombo);
    // The manager entry must stay last; OnStdSelChange relies on this.
    StdCombo.AddString(kStdManagerItem);
    return TRUE;
}

void CPreciSetDlg::OnStdSelChange() {
    const int index = StdCombo.GetCurSel();
    if (index < 0) return;
    // Any index before the last entry selects that standard and nothing more.
    if (index < StdCombo.GetCount() - 1) {
        TSunSettings::CurStdIndex = index;
        return;
    }
    INT_PTR end = IDCANCEL;
    {
        // The manager dialog runs in its own resource scope, which ends before the combo is
        // refilled.
        TResourceScope resources;
        if (GlareVariant) {
            CSunStdDlg2 manager(nullptr);
            end = manager.DoModal();
        } else {
            CSunStdDlg manager(nullptr);
            end = manager.DoModal();
        }
    }
    // After OK the standard list may have changed, so it is rebuilt and the manager entry
    // re-appended. On cancel the selection goes back to the current standard, so the manager entry
    // does not stay selected.
    if (end == IDOK) {
        FillSunStdCombo(&StdCombo);
        StdCombo.AddString(kStdManagerItem);
    } else {
        StdCombo.SetCurSel(TSunSettings::CurStdIndex);
    }
}

void CPreciSetDlg::OnPlaceSelChange() { ChoosePlace(*this, PlaceCombo); }

// Reads the new unit along with all edits. If a value is refused, nothing is converted.
void CPreciSetDlg::OnUnitSelChange() {
    const int before = UnitIndex;
    if (!UpdateData(TRUE)) return;
    if (UnitIndex != before) {
        // Example: going from mm to m turns DistPrec 10 into 0.01; going back multiplies by 1000.
        // AngPrec is not touched, and UpdateData(FALSE) shows the converted values.
        const double factor = UnitIndex == 1 ? 0.001 : 1000.0;
        DistPrec *= factor;
        WinOffset *= factor;
        DivPrec *= factor;
    }
    UpdateData(FALSE);
}

void CPreciSetDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
    SunAngPrec = AngPrec;
    // The drawing unit is set before unit_factor is read, so the division converts from the unit
    // just chosen in the dialog.
    SetDwgMeterUnit(UnitIndex == 1);
    const double f = insolar::shell::unit_factor();
    SunDivPrec = DivPrec / f;
    SunDistPrec = DistPrec / f;
    SunWinOffset = WinOffset / f;
}

void CPreciSetDlg::OnDimSettings() {
    if (!UpdateData(TRUE)) return;
    // OnOK stores the values and closes the dialog. The posted command runs only after the current
    // command returns, when the dialog has closed.
    OnOK();
    // The note is placed by its own command once this dialog has closed.
    acedPostCommand(L"TSettingDim\n");
}

namespace {
// A non-zero variant uses the glare template and the CSunStdDlg2 manager.
void run_precision_dialog(int variant) {
    ui::ResourceScope resources(insolar::shell::settings_dialog_resources());
    CPreciSetDlg dialog(AfxGetMainWnd(), variant);
    dialog.DoModal();
}
}  // namespace

void TSetSunPrec() { run_precision_dialog(0); }
void RunGlarePrecDialog() { run_precision_dialog(1); }

// The place database editor: loading zone.dbf into the grid, the degree cell editor, merging a
// place text file and writing the grid back through a copy that replaces zone.dbf once complete.
#include "insolar/shell/ui/zone_db_dlg.h"

#include "insolar/shell/dbf/dbf_exception.h"
#include "insolar/shell/dbf/recordset.h"
#include "nexcore/resource_scope.h"
#include "nexcore/text_utils.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"
#include "zone_table.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

using namespace insolar::shell;
namespace fs = std::filesystem;

namespace {

enum Column { kProvinceCol = 0, kCityCol = 1, kLongitudeCol = 2, kLatitudeCol = 3, kRemarkCol = 4 };
constexpr UINT kDegreeEditId = 101;
constexpr const wchar_t* kImportTitle = L"选择地区数据库文本文件";
constexpr const wchar_t* kImportDone = L"导入成功!";

/// The coordinates a grid row had when it was loaded from zone.dbf: a cell still showing them is
/// written back with these texts, not with its rounded minutes.
struct LoadedPlace : WRowData {
    LoadedPlace(const CString& lon, const CString& lat) : longitude(lon), latitude(lat) {}
    CString longitude;
    CString latitude;
};

std::string path_bytes(const CString& path) { return platform::win::narrow(path.str()); }

/// The place text file's lines: UTF-8 when the bytes are valid UTF-8 (a byte-order mark is
/// dropped), else GBK as the original tools wrote them.
bool read_lines(const CString& path, std::vector<std::wstring>& lines) {
    std::ifstream in(path_bytes(path), std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    auto text = platform::win::from_utf8(bytes);
    std::wstring wide = text ? *text : platform::win::decode_lossy(bytes, platform::win::Encoding::Gbk);
    std::wistringstream stream(wide);
    std::wstring line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

int int_of(const CString& text) { return _wtoi(text); }

}  // namespace

// ---- the command

void TCityData() {
    TResourceScope resources;
    CZoneDBDlg dialog(AfxGetMainWnd());
    dialog.DoModal();
}

// ---- grid

WCellCtrl* TZoneWDGrid::OnGetCellEdit(WDGridCell* cell) {
    const int col = cell->GetCol() ? cell->GetCol()->GetIndex() : -1;
    if (col != kLongitudeCol && col != kLatitudeCol) return WDGrid::OnGetCellEdit(cell);
    if (cell->GetText().IsEmpty()) cell->SetText(CZoneDBDlg::kEmptyDegrees);
    return new CDegreeEdit(cell);
}

void TZoneWDGrid::OnInsertRow(WDGridRow* row) {
    (*row)[kLongitudeCol].SetText(CZoneDBDlg::kEmptyDegrees);
    (*row)[kLatitudeCol].SetText(CZoneDBDlg::kEmptyDegrees);
    OnDataChanged();
}

// ---- degree cell editor

BEGIN_MESSAGE_MAP(CDegreeEdit, CSEdit)
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CDegreeEdit::CDegreeEdit(WDGridCell* cell) : WCellCtrl(cell) {
    m_strMask = L"___度__分";
    m_strTemplate = CZoneDBDlg::kEmptyDegrees;
    m_strValidChars = L"0123456789";
}

BOOL CDegreeEdit::ValidateChar(wchar_t ch, int pos) {
    if (ch < L'0' || ch > L'9') return FALSE;
    CString text;
    GetWindowText(text);
    if (pos < 0 || pos >= text.GetLength()) return FALSE;
    std::wstring probe = text.str();
    probe[static_cast<size_t>(pos)] = ch;
    const CString changed(probe.c_str());
    if (pos < 3) return int_of(changed.Left(3)) <= 179;
    return int_of(changed.Mid(4, 2)) <= 59;
}

void CDegreeEdit::Destroy() {
    if (m_hWnd) DestroyWindow();
    delete this;
}

BOOL CDegreeEdit::Show(const CRect& cell_rect) {
    WDGrid* grid = m_pCell->GetGrid();
    if (!grid) return FALSE;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ES_MULTILINE | ES_AUTOHSCROLL;
    if (m_pCell->GetCol() && m_pCell->GetCol()->IsCenterAlign()) style |= ES_CENTER;
    CRect rect = cell_rect;
    rect.left += 2;
    if (!Create(style, rect, grid, kDegreeEditId)) return FALSE;
    SetFont(grid->GetFont());
    CRect format;
    GetClientRect(&format);
    format.top += grid->GetRowSpace();
    SetRect(&format);
    SetWindowText(m_pCell->GetText());
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    SetFocus();
    return TRUE;
}

BOOL CDegreeEdit::IsModified() { return GetModify(); }
void CDegreeEdit::GetText(CString& text) { GetWindowText(text); }
BOOL CDegreeEdit::IsSelStartAtBegin() {
    int start = 0, end = 0;
    GetSel(start, end);
    return end == 0;
}
BOOL CDegreeEdit::IsSelEndAtEnd() {
    int start = 0, end = 0;
    GetSel(start, end);
    return end == LineLength();
}
void CDegreeEdit::SetModified(BOOL modified) { SetModify(modified); }
void CDegreeEdit::SetText(LPCTSTR text) { SetWindowText(text); }

void CDegreeEdit::OnKillFocus(CWnd* new_wnd) {
    if (IsMyFocus(new_wnd)) return;
    CSEdit::OnKillFocus(new_wnd);
    WDGrid* grid = m_pCell->GetGrid();
    if (!grid) return;
    if (!grid->IsMyFocus(new_wnd)) grid->ShowActive(FALSE);
    // The grid ends the edit and deletes this editor; nothing of it may be touched afterwards.
    grid->EndEditCell();
}

void CDegreeEdit::OnSetFocus(CWnd* old_wnd) {
    CSEdit::OnSetFocus(old_wnd);
    if (WDGrid* grid = m_pCell->GetGrid()) grid->ShowActive(TRUE);
}

// ---- replace question

void CZoneTipDlg::OnOK() {
    m_nAnswer = 1;
    EndDialog(IDOK);
}

void CZoneTipDlg::OnCancel() {
    m_nAnswer = 0;
    EndDialog(IDCANCEL);
}

// ---- the editor

BEGIN_MESSAGE_MAP(CZoneDBDlg, CDialog)
    ON_BN_CLICKED(CZoneDBDlg::kImport, &CZoneDBDlg::OnImport)
END_MESSAGE_MAP()

CZoneDBDlg::CZoneDBDlg(CWnd* parent) : CDialog(IDD, parent) {}
CZoneDBDlg::~CZoneDBDlg() = default;

void CZoneDBDlg::DoDataExchange(CDataExchange* dx) { (void)dx; }

BOOL CZoneDBDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadZones();
    if (!grid_.Create(this, kGrid, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP))
        return FALSE;
    grid_.FitLastCol();
    return TRUE;
}

void CZoneDBDlg::LoadZones() {
    grid_.Clear();
    grid_.SetColFixLength(TRUE);
    grid_.SetColPosFix(TRUE);
    grid_.AppendCol(L"省份", 80);
    grid_.AppendCol(L"城市", 80);
    grid_.AppendCol(L"经度", 80);
    grid_.AppendCol(L"纬度", 80);
    grid_.AppendCol(L"附注", 200);
    zones_.Clear();
    loaded_ = false;

    const CString path = zone::find_zone_file();
    if (path.IsEmpty()) {
        MessageBox(zone::kNotFound, nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    DbfTableHolder holder;
    DbfTable* table = holder.Open(path);
    bool read = table != nullptr;
    if (table) {
        try {
            zone::read_places(*table, zones_);
        } catch (CException* e) {
            e->Delete();
            zones_.Clear();
            read = false;
        }
        table->CloseTable();
    }
    if (!read) {
        MessageBox(zone::kNotOpened, nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    loaded_ = true;
    for (std::int32_t i = 0; i < zones_.GetLength(); ++i) {
        const CZoneRecord& place = zones_.GetAt(i);
        auto* row = new WDGridRow(&grid_);
        (*row)[kProvinceCol].SetText(place.Province);
        (*row)[kCityCol].SetText(place.City);
        (*row)[kLongitudeCol].SetText(DecimalToDegreeText(place.Longitude));
        (*row)[kLatitudeCol].SetText(DecimalToDegreeText(place.Latitude));
        (*row)[kRemarkCol].SetText(place.Remark);
        row->SetExtendData(new LoadedPlace(place.Longitude, place.Latitude));
        grid_.AppendRow(row);
    }
}

CString CZoneDBDlg::DecimalToDegreeText(const CString& decimal) {
    CZoneRecord place;
    place.Longitude = decimal;
    CString text;
    place.FormatLongitude(text);
    return text;
}

bool CZoneDBDlg::DegreeTextToDecimal(const CString& degrees, CString& decimal) {
    const int d = int_of(degrees.Left(3));
    const int m = degrees.GetLength() > 4 ? int_of(degrees.Mid(4, 2)) : 0;
    if (d < 0 || d > 180 || m < 0 || m > 60) return false;
    decimal = platform::win::widen(platform::strf("%14.10f", d + m / 60.0)).c_str();
    return true;
}

CString CZoneDBDlg::DmsToDegreeText(const CString& dms) {
    CString text = dms;
    const int seconds = int_of(text.Right(2));
    text = text.Left(std::max(text.GetLength() - 3, 0));
    const int colon = text.Find(L':');
    int degrees = int_of(colon < 0 ? text : text.Left(colon));
    int minutes = int_of(text.Right(2));
    if (seconds > 30) ++minutes;
    if (minutes == 60) {
        ++degrees;
        minutes = 0;
    }
    CString out;
    out.Format(L"%3d度%2d分", degrees, minutes);
    return out;
}

CString CZoneDBDlg::degree_text_to_store(int r, int col) {
    WDGridRow& row = grid_[r];
    const auto* origin = dynamic_cast<const LoadedPlace*>(row.GetExtendData());
    const CString stored = origin ? (col == kLongitudeCol ? origin->longitude : origin->latitude) : CString(L"0.0");
    const CString cell = row[col].GetText();
    // A cell the user left alone keeps the file's own digits instead of its whole minutes.
    if (origin && cell == DecimalToDegreeText(stored)) return stored;
    CString decimal = stored;
    DegreeTextToDecimal(cell, decimal);
    return decimal;
}

bool CZoneDBDlg::SaveZones() {
    const CString path = zone::find_zone_file();
    if (path.IsEmpty()) return false;
    {
        // The user's file must be writable; the work itself happens on a copy beside it.
        DbfTableHolder probe;
        if (!probe.Open(path)) return false;
    }
    const fs::path target(path_bytes(path));
    fs::path temp = target;
    temp += platform::strf(".%d.tmp", static_cast<int>(getpid()));
    std::error_code ec;
    fs::copy_file(target, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;

    bool written = false;
    {
        DbfTableHolder holder;
        DbfTable* table = holder.Open(platform::win::widen(temp.string()).c_str());
        if (table) {
            try {
                table->First(TRUE);
                for (int r = 0; r < grid_.GetRowNum(); ++r) {
                    const CString longitude = degree_text_to_store(r, kLongitudeCol);
                    const CString latitude = degree_text_to_store(r, kLatitudeCol);
                    const bool append = table->IsEOF() != FALSE;
                    if (append) table->BeginAppend();
                    const struct {
                        const wchar_t* field;
                        CString text;
                    } fields[] = {{zone::kCityField, grid_[r][kCityCol].GetText()},
                                  {zone::kProvinceField, grid_[r][kProvinceCol].GetText()},
                                  {zone::kLongitudeField, longitude},
                                  {zone::kLatitudeField, latitude},
                                  {zone::kRemarkField, grid_[r][kRemarkCol].GetText()}};
                    for (const auto& f : fields) {
                        table->BeginEdit();
                        table->SetFieldTextByName(f.field, f.text);
                        table->EndEdit();
                    }
                    if (append) table->EndAppend();
                    table->Next(TRUE);
                }
                for (; !table->IsEOF(); table->Next(TRUE)) table->Delete();
                table->SaveRecord();
                table->GetRecordCount(TRUE);
                table->CloseTable();
                written = true;
            } catch (CException* e) {
                e->Delete();
            }
        }
    }
    if (written) {
        fs::rename(temp, target, ec);
        written = !ec;
    }
    if (!written) fs::remove(temp, ec);
    return written;
}

void CZoneDBDlg::OnOK() {
    if (!SaveZones() && (loaded_ || grid_.GetRowNum() > 0)) {
        // Ending the dialog now would lose the user's rows without a word.
        MessageBox(zone::kNotOpened, nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    CDialog::OnOK();
}

bool CZoneDBDlg::ImportFile(const CString& path) {
    std::vector<std::wstring> lines;
    if (!read_lines(path, lines)) return false;

    std::vector<std::unique_ptr<CZoneRecord>> places;
    CString province;
    for (const std::wstring& line : lines) {
        // A line too short to carry a marker holds nothing; two characters make an empty province.
        if (line.size() < 2) continue;
        const bool place_line = line.size() > 2 && line[2] == L'*';
        if (!place_line) {
            province = line.substr(2).c_str();
            continue;
        }
        const bool own_province = line.size() < 4 || line[3] != L'*';
        const std::wstring rest = line.size() > (own_province ? 3u : 4u) ? line.substr(own_province ? 3 : 4) : std::wstring();
        wchar_t city[VskExport::kListItemSize] = {}, latitude[VskExport::kListItemSize] = {},
                longitude[VskExport::kListItemSize] = {};
        VskExport::GetStringAtIndex(rest.c_str(), 1, city);
        VskExport::GetStringAtIndex(rest.c_str(), 2, latitude);
        VskExport::GetStringAtIndex(rest.c_str(), 3, longitude);
        if (own_province) province = city;
        auto place = std::make_unique<CZoneRecord>();
        place->Province = province;
        place->City = city;
        place->Latitude = latitude;
        place->Longitude = longitude;
        place->Remark = L"";
        places.push_back(std::move(place));
    }

    bool ask = true, replace = false;
    for (const auto& place : places) {
        int found = -1;
        for (int r = 0; r < grid_.GetRowNum(); ++r) {
            if (grid_[r][kProvinceCol].GetText() == place->Province && grid_[r][kCityCol].GetText() == place->City) {
                found = r;
                break;
            }
        }
        if (found >= 0) {
            if (ask) {
                TResourceScope resources;
                CZoneTipDlg question;
                question.DoModal();
                if (question.m_nAnswer == 1) replace = true;
                ask = false;
            }
            if (replace) {
                grid_[found][kLongitudeCol].SetText(DmsToDegreeText(place->Longitude));
                grid_[found][kLatitudeCol].SetText(DmsToDegreeText(place->Latitude));
            }
            continue;
        }
        auto* row = new WDGridRow(&grid_);
        (*row)[kProvinceCol].SetText(place->Province);
        (*row)[kCityCol].SetText(place->City);
        (*row)[kLongitudeCol].SetText(DmsToDegreeText(place->Longitude));
        (*row)[kLatitudeCol].SetText(DmsToDegreeText(place->Latitude));
        (*row)[kRemarkCol].SetText(L"");
        const int index = grid_.AppendRow(row);
        grid_.SelectRow(index, TRUE);
    }
    MessageBox(kImportDone);
    return true;
}

void CZoneDBDlg::OnImport() {
    CFileDialog chooser(TRUE, L"txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, L"文本文件 (*.txt)|*.txt||", this);
    chooser.m_ofn.lpstrTitle = kImportTitle;
    if (chooser.DoModal() != IDOK) return;
    ImportFile(chooser.GetPathName());
}

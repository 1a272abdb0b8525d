// The place database editor: loading zone.dbf into the grid, the degree cell editor, merging a
// place text file and writing the grid back through a copy that replaces zone.dbf once complete
// (through a link, the file the link names).
#include "insolar/shell/ui/zone_db_dlg.h"

#include "dbf/dbf_exception.h"
#include "dbf/recordset.h"
#include "nexcore/resource_scope.h"
#include "nexcore/text_utils.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"
#include "platform/win/replace_file.h"
#include "platform/win/support_files.h"
#include "zone_table.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

using namespace insolar::shell;
namespace fs = std::filesystem;

namespace {

enum Column { kProvinceCol = 0, kCityCol = 1, kLongitudeCol = 2, kLatitudeCol = 3, kRemarkCol = 4 };
constexpr UINT kDegreeEditId = 101;
constexpr const wchar_t* kImportTitle = L"选择地区数据库文本文件";
constexpr const wchar_t* kImportDone = L"导入成功!";
/// How many coordinates of zone.dbf that are no number the load message names one by one.
constexpr int kRefusedShown = 10;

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

/// A forward-only reader of a degree cell's text: blanks, ASCII digits and single marks.
class DegreeReader {
public:
    explicit DegreeReader(const std::wstring& text) : t_(text) {}
    void blanks() {
        while (i_ < t_.size() && std::wcschr(L" \t\n\v\f\r", t_[i_]) && t_[i_] != 0) ++i_;
    }
    /// Skips any run of digits; how many there were.
    std::size_t digits() {
        const std::size_t from = i_;
        while (i_ < t_.size() && t_[i_] >= L'0' && t_[i_] <= L'9') ++i_;
        return i_ - from;
    }
    /// A number of 1 to `most` digits, none following; nothing (and nothing read) otherwise.
    std::optional<int> number(std::size_t most) {
        const std::size_t from = i_;
        const std::size_t n = digits();
        if (n == 0 || n > most) {
            i_ = from;
            return std::nullopt;
        }
        int v = 0;
        for (std::size_t k = from; k < i_; ++k) v = v * 10 + (t_[k] - L'0');
        return v;
    }
    /// Takes one character of `set` when the text goes on with one.
    bool take(const wchar_t* set) {
        if (i_ >= t_.size() || t_[i_] == 0 || !std::wcschr(set, t_[i_])) return false;
        ++i_;
        return true;
    }
    bool at_end() const { return i_ == t_.size(); }
    std::size_t at() const { return i_; }

private:
    const std::wstring& t_;
    std::size_t i_ = 0;
};

/// "%3d度%2d分" with blanks for the digits not typed, as the degree mask leaves a cell.
bool in_mask_form(const CString& text) {
    const std::wstring t = text.str();
    if (t.size() != 7 || t[3] != L'度' || t[6] != L'分') return false;
    for (size_t i : {0u, 1u, 2u, 4u, 5u})
        if (t[i] != L' ' && (t[i] < L'0' || t[i] > L'9')) return false;
    return true;
}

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
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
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

void CDegreeEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    const wchar_t c = static_cast<wchar_t>(ch);
    if (c < L' ' || c == 0x7F) return;   // control characters (iswprint knows no Chinese in the C locale)
    typed_ += c;
    // Digits fill the mask; anything else ("31度23分", "120.97") is taken as typed and read at OK.
    if (!free_ && c >= L'0' && c <= L'9') {
        CString now;
        GetWindowText(now);
        if (!in_mask_form(now)) {
            // A cell holding text typed freely before: the digits start a fresh mask.
            SetWindowText(CZoneDBDlg::kEmptyDegrees);
            SetSel(0, 0);
        }
        CSEdit::OnChar(ch, repeat, flags);
        return;
    }
    free_ = true;
    SetWindowText(typed_.c_str());
    SetSel(static_cast<int>(typed_.size()), static_cast<int>(typed_.size()));
    SetModify(TRUE);
}

void CDegreeEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_BACK && !typed_.empty()) typed_.pop_back();
    if (!free_) {
        CSEdit::OnKeyDown(key, repeat, flags);
        return;
    }
    if (key == VK_BACK) {
        SetWindowText(typed_.c_str());
        SetSel(static_cast<int>(typed_.size()), static_cast<int>(typed_.size()));
        SetModify(TRUE);
    }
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
    typed_.clear();
    free_ = false;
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

    const CString path = zone::find_zone_file(this);
    if (path.IsEmpty()) return;
    // Only read here: an installed table the user may not write loads as well (saving goes to
    // the user's copy).
    DbfTableHolder holder;
    holder.m_nOpenMode = 1;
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
    CString refused;
    int refused_count = 0;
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
        for (const auto& [name, text] : {std::pair{L"经度", place.Longitude}, std::pair{L"纬度", place.Latitude}}) {
            if (std::isfinite(_wtof(text)) || ++refused_count > kRefusedShown) continue;
            CString shown = text;
            shown.Trim();
            refused.AppendFormat(L"第%d行%s\"%s\"不是有效的度数, 未读入\n", i + 1, name, shown.GetString());
        }
    }
    if (refused_count == 0) return;
    if (refused_count > kRefusedShown) refused.AppendFormat(L"……共%d处\n", refused_count);
    MessageBox(refused, nullptr, MB_OK | MB_ICONWARNING);
}

CString CZoneDBDlg::DecimalToDegreeText(const CString& decimal) {
    // No whole degrees to show for a NaN or an infinity: the cell stays empty.
    if (!std::isfinite(_wtof(decimal))) return kEmptyDegrees;
    CZoneRecord place;
    place.Longitude = decimal;
    CString text;
    place.FormatLongitude(text);
    return text;
}

std::optional<double> CZoneDBDlg::ReadDegrees(const CString& text) {
    const std::wstring t = text.str();
    if (in_mask_form(text)) {
        const int d = int_of(text.Left(3));
        const int m = int_of(text.Mid(4, 2));
        if (d > 180 || m > 60) return std::nullopt;
        return d + m / 60.0;
    }
    // Degrees and minutes as the grid shows them, typed freely ("31度23分", "31°23'", "31度"), else
    // decimal degrees ("120.97", "39", "39°"). Read by hand in one pass: a cell may hold anything.
    DegreeReader dm(t);
    dm.blanks();
    if (const auto d = dm.number(3); d && (dm.blanks(), dm.take(L"度°"))) {
        dm.blanks();
        int mins = 0;
        if (const auto m = dm.number(2)) {
            mins = *m;
            dm.blanks();
            dm.take(L"分'′");
        }
        dm.blanks();
        if (dm.at_end()) {
            if (*d > 180 || mins > 60) return std::nullopt;
            return *d + mins / 60.0;
        }
    }
    DegreeReader dec(t);
    dec.blanks();
    const std::size_t start = dec.at();
    const auto whole = dec.number(3);
    const bool point = dec.take(L".");
    const std::size_t fraction = dec.digits();
    if (!whole && (!point || fraction == 0)) return std::nullopt;
    const std::wstring digits = t.substr(start, dec.at() - start);
    dec.blanks();
    dec.take(L"度°");
    dec.blanks();
    if (!dec.at_end()) return std::nullopt;
    const double v = std::wcstod(digits.c_str(), nullptr);
    if (v > 180) return std::nullopt;
    return v;
}

bool CZoneDBDlg::DegreeTextToDecimal(const CString& degrees, CString& decimal) {
    const auto value = ReadDegrees(degrees);
    if (!value) return false;
    decimal = platform::win::widen(platform::strf("%14.10f", *value)).c_str();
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

bool CZoneDBDlg::cell_unchanged(int r, int col) {
    WDGridRow& row = grid_[r];
    const auto* origin = dynamic_cast<const LoadedPlace*>(row.GetExtendData());
    if (!origin) return false;
    const CString stored = col == kLongitudeCol ? origin->longitude : origin->latitude;
    return row[col].GetText() == DecimalToDegreeText(stored);
}

CString CZoneDBDlg::degree_text_to_store(int r, int col) {
    WDGridRow& row = grid_[r];
    const auto* origin = dynamic_cast<const LoadedPlace*>(row.GetExtendData());
    const CString stored = origin ? (col == kLongitudeCol ? origin->longitude : origin->latitude) : CString(L"0.0");
    // A cell the user left alone keeps the file's own digits instead of its whole minutes.
    if (cell_unchanged(r, col)) return stored;
    CString decimal = stored;
    DegreeTextToDecimal(row[col].GetText(), decimal);
    return decimal;
}

bool CZoneDBDlg::check_degree_cells() {
    for (int r = 0; r < grid_.GetRowNum(); ++r) {
        for (int col : {kLongitudeCol, kLatitudeCol}) {
            if (cell_unchanged(r, col) || ReadDegrees(grid_[r][col].GetText())) continue;
            CString text;
            text.Format(L"第%d行%s\"%s\"无法识别: 请输入0～180的度数, 如\"31度23分\"或\"120.97\"", r + 1,
                        col == kLongitudeCol ? L"经度" : L"纬度", grid_[r][col].GetText().GetString());
            MessageBox(text, nullptr, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

fs::path CZoneDBDlg::SaveTarget(const fs::path& found) {
    // The installed table is everyone's and comes back with each installation: the user's edits
    // go to a copy in the user's config folder, which the support search finds first.
    const fs::path installed = platform::win::installed_support_dir();
    std::error_code ec;
    if (!installed.empty() && fs::equivalent(found.parent_path(), installed, ec))
        return platform::win::user_config_dir() / found.filename();
    return found;
}

bool CZoneDBDlg::write_rows(const fs::path& table_path) {
    DbfTableHolder holder;
    DbfTable* table = holder.Open(platform::win::widen(table_path.string()).c_str());
    if (!table) return false;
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
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

bool CZoneDBDlg::SaveZones() {
    const CString path = zone::find_zone_file();
    if (path.IsEmpty()) return false;
    const fs::path source(path_bytes(path));
    const fs::path target = SaveTarget(source);
    std::error_code ec;
    if (target == source) {
        // The user's file must be writable, though the rows are written into a copy.
        DbfTableHolder probe;
        if (!probe.Open(path)) return false;
    } else {
        fs::create_directories(target.parent_path(), ec);
    }
    // The rows go into a copy of the table in a private folder, whose bytes then replace the
    // target as a whole: through a link the file it names is replaced and the link stays, and the
    // file keeps its mode.
    auto saved = platform::win::replace_with_file_made(target.string(), [&](const std::string& name) -> platform::Result<void> {
        std::error_code copied;
        fs::copy_file(source, name, copied);
        // A copy of a read-only installed file is the user's own to write.
        if (!copied) fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, copied);
        if (copied) return platform::fail(source.string() + ": cannot be copied: " + copied.message());
        if (!write_rows(name)) return platform::fail(source.string() + ": the places cannot be written");
        return {};
    });
    return saved.has_value();
}

void CZoneDBDlg::OnOK() {
    // Text that is no coordinate is refused, never stored as some other number.
    if (!check_degree_cells()) return;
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

#pragma once
// The place database editor "地区数据库": a grid with one row per place of zone.dbf (province, city,
// longitude, latitude, remark), a merge of place text files ("导入数据"), and OK writing the grid
// back into zone.dbf. Degrees show as "%3d度%2d分" and are typed in a masked cell editor.
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/ui/masked_edit.h"
#include "insolar/shell/ui/zone_places.h"
#include "nexkit/grid.h"
#include "platform/mfc/ui/dialog.h"

#include <filesystem>
#include <optional>
#include <string>

/// The command TCityData: runs the place database editor with the host's main window as parent.
void TCityData();

/// The grid of the editor: degree columns 2 and 3 are edited with CDegreeEdit, and a row the user
/// inserts starts with empty degree cells.
class TZoneWDGrid : public WDGrid {
public:
    TZoneWDGrid() : WDGrid(FALSE, 100) {}
    WCellCtrl* OnGetCellEdit(WDGridCell* cell) override;
    void OnInsertRow(WDGridRow* row) override;
};

/// The cell editor of a degree cell: a masked edit "___度__分" filled by digits; a text typed with
/// other characters ("31度23分", "120.97") is kept as typed, to be read when the grid is written.
class CDegreeEdit : public CSEdit, public WCellCtrl {
public:
    explicit CDegreeEdit(WDGridCell* cell);
    ~CDegreeEdit() override = default;

    /// Range check of a digit typed at `pos` (degrees 0-179, minutes 0-59); typing does not use it.
    virtual BOOL ValidateChar(wchar_t ch, int pos);

    void Destroy() override;
    CWnd* GetWnd() override { return this; }
    BOOL Show(const CRect& rect) override;
    BOOL IsModified() override;
    void GetText(CString& text) override;
    BOOL IsSelStartAtBegin() override;
    BOOL IsSelEndAtEnd() override;
    BOOL CanLeaveUp() override { return TRUE; }
    BOOL CanLeaveDown() override { return TRUE; }
    void SetModified(BOOL modified) override;
    void SetText(LPCTSTR text) override;

protected:
    afx_msg void OnKillFocus(CWnd* new_wnd);
    afx_msg void OnSetFocus(CWnd* old_wnd);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    std::wstring typed_;   // the characters typed since the edit began
    bool free_ = false;    // a character other than a digit was typed: the text is taken as typed
};

/// "提示": "是否替换已有项？" with "替换" (answer 1) and "取消" (answer 0).
class CZoneTipDlg : public CDialog {
public:
    static constexpr UINT IDD = 1480;
    explicit CZoneTipDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    int m_nAnswer = 0;
    void OnOK() override;
    void OnCancel() override;
};

class CZoneDBDlg : public CDialog {
public:
    static constexpr UINT IDD = 1015;
    static constexpr int kGrid = 1304, kImport = 1344;
    /// The text of an empty degree cell.
    static constexpr const wchar_t* kEmptyDegrees = L"   度  分";

    explicit CZoneDBDlg(CWnd* parent = nullptr);
    ~CZoneDBDlg() override;

    /// A decimal-degree text as "%3d度%2d分" (whole degrees, minutes rounded half away from zero);
    /// the empty cell "   度  分" for a value that is not finite ("nan", "inf").
    static CString DecimalToDegreeText(const CString& decimal);
    /// The degrees a cell text stands for: the mask's "%3d度%2d分" (blanks read as 0, so an
    /// untouched "   度  分" is 0), degrees and minutes typed freely ("31度23分", "31°23'", "31度")
    /// or decimal degrees ("120.97"). Nothing for any other text, for degrees above 180 or minutes
    /// above 60.
    static std::optional<double> ReadDegrees(const CString& text);
    /// A degree cell text back to "%14.10f" decimal degrees (ReadDegrees). False, `decimal`
    /// unchanged, when the text is not read.
    static bool DegreeTextToDecimal(const CString& degrees, CString& decimal);
    /// Where edits of the zone.dbf found at `found` are written: the user's config folder when
    /// it is the installed one (which stays as installed), else `found` itself.
    static std::filesystem::path SaveTarget(const std::filesystem::path& found);
    /// "D:MM:SS" of a place text file as "%3d度%2d分", the seconds rounding the minutes (more than
    /// 30 seconds add a minute, which may carry into the degrees).
    static CString DmsToDegreeText(const CString& dms);

    /// Merges the place text file at `path` into the grid; false when it cannot be read.
    bool ImportFile(const CString& path);

    TZoneWDGrid& grid() { return grid_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnImport();
    DECLARE_MESSAGE_MAP()

private:
    void LoadZones();
    /// Writes the grid into zone.dbf through a copy that replaces the file once complete (the
    /// file a link names, keeping its mode). False, with the file untouched, when it cannot be
    /// opened or written.
    bool SaveZones();
    /// Writes the grid's rows over the records of the table at `table_path`, in place.
    bool write_rows(const std::filesystem::path& table_path);
    /// The text to store for a degree cell of row `r` (`field` 0 longitude, 1 latitude).
    CString degree_text_to_store(int r, int col);
    /// True when the degree cell still shows the value loaded from zone.dbf.
    bool cell_unchanged(int r, int col);
    /// Every edited degree cell is a coordinate; else the first that is not is named in a message
    /// box and the answer is false.
    bool check_degree_cells();

    TZoneWDGrid grid_;
    TSqTable<CZoneRecord> zones_{0, 10};
    bool loaded_ = false;
};

// The grid under the driver: editing cells through their editors, rows added and deleted, cell
// buttons, double clicks and row data.
#include "nexkit/grid.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nexkit/modeless_dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

namespace {

constexpr UINT kGridDialog = 1015;

/// A degree editor like the place grid's: digits overwrite the five places of "___度__分".
class DegreeEdit : public CEdit, public WCellCtrl {
public:
    // Each editor is made for one cell by PlaceGrid::OnGetCellEdit; Destroy deletes it, so the
    // grid ends its life through Destroy rather than delete.
    explicit DegreeEdit(WDGridCell* cell) : WCellCtrl(cell) {}
    void Destroy() override { delete this; }
    CWnd* GetWnd() override { return this; }
    BOOL Show(const CRect& rect) override {
        if (!CEdit::Create(WS_CHILD | WS_VISIBLE, rect, m_pCell->GetGrid(), 101)) return FALSE;
        SetWindowText(m_pCell->GetText());
        SetSel(0, -1);
        SetFocus();
        return TRUE;
    }
    BOOL IsModified() override { return GetModify(); }
    void GetText(CString& text) override { GetWindowText(text); }
    BOOL IsSelStartAtBegin() override { return TRUE; }
    BOOL IsSelEndAtEnd() override { return TRUE; }
    void SetModified(BOOL m) override { SetModify(m); }
    void SetText(LPCTSTR t) override { SetWindowText(t); }
    // Only digits are handled and any other character is dropped, because the base handler is
    // never called. From the selection start, the caret moves to the next '_' place in the mask,
    // wrapping to 0 past the end, and that one character is overwritten. Typing 11628 after Show
    // selects all gives: 1, 1 and 6 land at 0 to 2, then 2 skips 度 at 3 and lands at 4, and 8
    // lands at 5, so "116度20分" becomes "116度28分".
    afx_msg void OnChar(UINT ch, UINT, UINT) {
        static const std::wstring mask = L"___度__分";
        if (ch < L'0' || ch > L'9') return;
        int s = 0, e = 0;
        GetSel(s, e);
        int i = s;
        while (i < static_cast<int>(mask.size()) && mask[static_cast<size_t>(i)] != L'_') ++i;
        if (i >= static_cast<int>(mask.size())) i = 0;
        SetSel(i, i + 1);
        wchar_t t[2] = {static_cast<wchar_t>(ch), 0};
        ReplaceSel(t);
        SetModify(TRUE);
        SetSel(i + 1, i + 1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DegreeEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

class PlaceGrid : public WDGrid {
public:
    PlaceGrid() : WDGrid(FALSE, 100) {}
    std::vector<std::string> log;
    // Column 2 gets the degree editor, and an empty cell first receives the blank mask so the
    // editor has places to overwrite. Every other column keeps the grid's own editor.
    WCellCtrl* OnGetCellEdit(WDGridCell* cell) override {
        int col = cell->GetCol()->GetIndex();
        if (col == 2) {
            if (cell->GetText().IsEmpty()) cell->SetText(L"   度  分");
            return new DegreeEdit(cell);
        }
        return WDGrid::OnGetCellEdit(cell);
    }
    // A new row's column 2 starts as the blank mask. The logged index lets the first test check
    // that writing to row 2 of a two-row grid inserted it.
    void OnInsertRow(WDGridRow* row) override {
        (*row)[2].SetText(L"   度  分");
        log.push_back("insert " + std::to_string(row->GetIndex()));
    }
    void OnDataChanged() override { log.push_back("changed"); }
    void OnDblClick(WDGridRow* row) override { log.push_back("dblclick " + std::to_string(row->GetIndex())); }
    // Accepting the button press with "7" is what the first test expects to find in row 0, column
    // 3.
    BOOL OnCellButtonDown(WDGridCell*, CString& text) override {
        text = L"7";
        return TRUE;
    }
};

// Counts its own destructions through the dialog's counter, so a test can see that deleting a row
// also frees the data attached to it.
struct Tag : WRowData {
    explicit Tag(int* deleted) : deleted(deleted) {}
    ~Tag() override { ++*deleted; }
    int* deleted;
};

class PlaceDialog : public CModelessDialog {
public:
    PlaceDialog() : CModelessDialog(kGridDialog) {}
    PlaceGrid grid;
    std::vector<std::vector<std::string>> rows;
    int deleted = 0;
    // Two rows, Beijing and Nanjing, are built before the grid window exists. The grid is then
    // created under id 1304, the id the scripts address. Column 3 is the only one with a cell
    // button.
    BOOL OnInitDialog() override {
        CModelessDialog::OnInitDialog();
        grid.AppendCol(L"省份", 80);
        grid.AppendCol(L"城市", 80);
        WDGridCol* degrees = grid.AppendCol(L"经度", 80);
        (void)degrees;
        grid.AppendCol(L"颜色", 40)->SetCellButton();
        grid.GetCol(0)->SetReadOnly(FALSE);
        for (const wchar_t* city : {L"北京", L"南京"}) {
            auto* row = new WDGridRow(&grid);
            (*row)[0].SetText(L"省");
            (*row)[1].SetText(city);
            (*row)[2].SetText(L"116度20分");
            row->SetExtendData(new Tag(&deleted));
            grid.AppendRow(row);
        }
        if (!grid.Create(this, 1304, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) return FALSE;
        grid.FitLastCol();
        return TRUE;
    }
    // Cell texts are copied before the base OnOK closes the dialog, because the tests read rows
    // only after DoModal has returned.
    void OnOK() override {
        for (int r = 0; r < grid.GetRowNum(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < grid[r].GetCellNum(); ++c) cells.push_back(platform::win::narrow(grid.GetCell(r, c)->GetText().str()));
            rows.push_back(cells);
        }
        CModelessDialog::OnOK();
    }
};

ui::ResourceModule& resources() {
    // The module with the one dialog template is built on first use and kept for the rest of the
    // process.
    static ui::ResourceModule* m = [] {
        auto* module = new ui::ResourceModule("grid_test");
        ui::DialogTemplate t;
        t.id = kGridDialog;
        t.caption = L"地区数据库";
        ui::ControlTemplate list;
        list.id = 1304;
        list.kind = ui::ControlKind::ListBox;
        ui::ControlTemplate ok;
        ok.id = IDOK;
        ok.kind = ui::ControlKind::Button;
        ok.text = L"确定";
        t.controls = {list, ok};
        module->add_dialog(t);
        return module;
    }();
    return *m;
}

struct Outcome {
    INT_PTR code;
    std::string out;
    std::string failure;
};

// The scopes install the script reader and the resources only for the length of DoModal. A script
// that fails shows up as a non-empty reader failure.
Outcome run(PlaceDialog& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "g.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope res(resources());
    INT_PTR code = d.DoModal();
    return {code, out.str(), reader.failure()};
}

TEST(Grid, CellsAreEditedThroughTheirEditors) {
    PlaceDialog d;
    Outcome r = run(d, "@1304:cell=1,1,苏州\n@1304:cell=0,2,11628\n@1304:cell=2,1,新城\n@1304:button=0,3\n@1304:dblclick=1\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out << r.failure;
    ASSERT_EQ(d.rows.size(), 3u);
    EXPECT_EQ(d.rows[1][1], "苏州");
    EXPECT_EQ(d.rows[0][2], "116度28分");  // the degree editor's mask kept its fixed characters
    EXPECT_EQ(d.rows[2][1], "新城");
    EXPECT_EQ(d.rows[2][2], "   度  分");
    EXPECT_EQ(d.rows[0][3], "7");
    // One "changed" per edited cell and one for the button. The row insert is logged before the
    // edit of the new row.
    EXPECT_EQ(d.grid.log, (std::vector<std::string>{"changed", "changed", "insert 2", "changed", "changed", "dblclick 1"}));
    EXPECT_NE(r.out.find("1304 grid"), std::string::npos) << r.out;
}

TEST(Grid, DeleteKeyRemovesTheSelectedRowAndItsData) {
    PlaceDialog d;
    Outcome r = run(d, "@1304=#0\n@1304:key=Delete\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.failure;
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0][1], "南京");
    EXPECT_EQ(d.deleted, 1);
}

// select sets exactly the listed rows. In the second case row 0, chosen by #0, is deselected, so
// only Nanjing is deleted.
TEST(Grid, SelectChoosesExactlyTheGivenRows) {
    struct Case {
        const char* script;
        std::vector<std::string> left;   // the cities kept after Delete
    };
    const Case cases[] = {{"@1304:select=0,1\n@1304:key=Delete\n@OK\n", {}},
                          {"@1304=#0\n@1304:select=1\n@1304:key=Delete\n@OK\n", {"北京"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlaceDialog d;
        Outcome r = run(d, c.script);
        ASSERT_EQ(r.code, IDOK) << r.failure;
        std::vector<std::string> left;
        for (const auto& row : d.rows) left.push_back(row[1]);
        EXPECT_EQ(left, c.left);
    }
}

// GetSel needs only a container with AddTail, so Rows turns each handed-over row back into its
// index.
TEST(Grid, SelectedRowsComeInTheOrderTheyWereSelected) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> steps;   // row, selected
        std::vector<int> expected;                  // the rows GetSel hands over, in its order
    };
    const Case cases[] = {
        {"row order", {{0, true}, {2, true}}, {0, 2}},
        {"reverse", {{3, true}, {1, true}}, {3, 1}},
        {"mixed", {{1, true}, {3, true}, {2, true}}, {1, 3, 2}},
        {"selected again keeps its place", {{2, true}, {0, true}, {2, true}}, {2, 0}},
        {"unselected and selected again goes last", {{2, true}, {0, true}, {2, false}, {2, true}}, {0, 2}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WDGrid grid;
        grid.AppendCol(L"a", 10);
        grid.SetRowNum(4);
        for (auto [row, on] : c.steps) grid.SelectRow(row, on ? TRUE : FALSE);
        struct Rows {
            std::vector<int> index;
            const WDGrid* grid;
            void AddTail(WDGridRow* r) { index.push_back(grid->IndexOf(r)); }
        } rows{{}, &grid};
        EXPECT_EQ(grid.GetSel(rows), static_cast<int>(c.expected.size()));
        EXPECT_EQ(rows.index, c.expected);
    }
}

// Each bad address ends the dialog with IDCANCEL, and the failure names what is wrong. The select
// range 0 to 1 follows from the dialog's two rows.
TEST(Grid, BadCellAddressesAreInvalidInput) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {{"@1304:cell=9,1,x\n", "has no row 9"},
                          {"@1304:cell=0,7,x\n", "has no column 7"},
                          {"@1304:cell=0,x\n", "cell takes row,col,text"},
                          {"@1304:button=0,1\n", "column 1 has no cell button"},
                          {"@1304=#5\n", "takes a row as #n"},
                          {"@1304:select=0,5\n", "select takes rows 0 to 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PlaceDialog d;
        Outcome r = run(d, c.script);
        EXPECT_EQ(r.code, IDCANCEL);
        EXPECT_NE(r.failure.find(c.message), std::string::npos) << r.failure;
    }
}

}  // namespace

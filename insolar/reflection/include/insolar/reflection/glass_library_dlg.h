#pragma once
// The glass-type library editor "幕墙材料库": a grid of names, reflectances and remarks that OK (or a
// double click on a row) writes into glass.dbf, rebuilding g_GlassTypeList.
#include "nexkit/grid.h"
#include "platform/mfc/ui/dialog.h"

#include <filesystem>

namespace ui { class ResourceModule; }

/// The command EditGlassLibrary: runs the editor with the host's main window as parent.
void EditGlassLibrary();

/// Template 1156 "幕墙材料库" of the editor.
void add_glass_templates(ui::ResourceModule& module);

/// The editor's grid: a double click on a row saves the library at once and leaves the editor open.
class TGlassGrid : public WDGrid {
public:
    TGlassGrid() : WDGrid(FALSE, 100) {}
    void OnDblClick(WDGridRow* row) override;
};

class CGlassBaseDlg : public CDialog {
public:
    static constexpr UINT IDD = 1156;
    static constexpr int kGrid = 1304;
    /// Shown when a reflectance lies outside 0 to 1.
    static constexpr const wchar_t* kBadReflectance = L"反射率须不大于1且不小于0 !";
    /// Shown when no table can be opened or made.
    static constexpr const wchar_t* kNotSaved = L"未能保存幕墙材料库glass.dbf!";

    explicit CGlassBaseDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    /// Fills the grid from g_GlassTypeList (reflectances as "%.2f"); returns the number of rows.
    int FillGrid();
    /// Writes the grid into glass.dbf and rebuilds g_GlassTypeList from it; named rows overwrite the
    /// live records in order, further rows are appended and surplus records get the deletion mark
    /// (the file is not packed). Every row is checked first: a reflectance outside 0 to 1 (a text
    /// of letters counts as 0) shows kBadReflectance and nothing changes. The table is written
    /// as a copy that replaces it once complete. A library in the installed support folder, or one
    /// that is not writable, is saved as a copy in the user's config folder (found first from then
    /// on); without any library a new one is made there. False, with kNotSaved shown and nothing
    /// changed, when no table can be opened or made.
    bool SaveLibrary();
    /// Where the library found at `found` (empty: none found) is saved.
    static std::filesystem::path SaveTarget(const std::filesystem::path& found);

    TGlassGrid& grid() { return grid_; }

protected:
    void DoDataExchange(CDataExchange* dx) override { (void)dx; }
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    TGlassGrid grid_;
};

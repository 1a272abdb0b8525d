#pragma once
// The options of the building table: which buildings it lists and whether it shows base
// elevations. The table command opens it; the options stay while the plug-in is loaded.
#include "platform/mfc/ui/dialog.h"

class CBuildingTableDlg : public CDialog {
public:
    enum { IDD = 1494 };
    explicit CBuildingTableDlg(CWnd* parent = nullptr);
    ~CBuildingTableDlg() override;

    // The options, 1 (on) or 0; all on at first.
    static int s_nPlannedInSite;      // planned buildings inside the site
    static int s_nSubjectsOutside;    // subject buildings outside the site in the overlay analysis
    static int s_nObjectsOutside;     // object buildings outside the site within the shadow range
    static int s_nBaseElevation;      // the buildings' base elevation as a column

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

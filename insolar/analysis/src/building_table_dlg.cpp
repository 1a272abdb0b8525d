// The options dialog of the building table.
#include "insolar/analysis/building_table_dlg.h"

#include "analysis_resources.h"

using namespace insolar::analysis::control_ids;

// Holds the building table's four check-box options in static ints shared by every dialog
// instance, so a choice outlasts the dialog; each starts at 1, a checked box. The constructor
// registers the resources before DoModal, and DoDataExchange maps each box to its static.
int CBuildingTableDlg::s_nPlannedInSite = 1;
int CBuildingTableDlg::s_nSubjectsOutside = 1;
int CBuildingTableDlg::s_nObjectsOutside = 1;
int CBuildingTableDlg::s_nBaseElevation = 1;

CBuildingTableDlg::CBuildingTableDlg(CWnd* parent) : CDialog(IDD, parent) {
    insolar::analysis::analysis_resources();   // the template must be known before DoModal
}

CBuildingTableDlg::~CBuildingTableDlg() = default;

void CBuildingTableDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kPlannedInSite, s_nPlannedInSite);
    DDX_Check(dx, kSubjectsOutside, s_nSubjectsOutside);
    DDX_Check(dx, kObjectsOutside, s_nObjectsOutside);
    DDX_Check(dx, kBaseElevation, s_nBaseElevation);
}

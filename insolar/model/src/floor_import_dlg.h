#pragma once
// The options of TFloor2Build: what is imported besides the buildings' outlines.
#include "platform/mfc/ui/dialog.h"

class CImportOptionDlg : public CDialog {
public:
    enum { IDD = 1049 };
    enum : int { kWindowsCheck = 1236, kRoofsCheck = 1237, kBalconiesCheck = 1238 };
    explicit CImportOptionDlg(CWnd* parent = nullptr);

    /// The three boxes: windows, roofs, balconies (1 ticked).
    int m_bWindow = 1, m_bRoof = 1, m_bBalcony = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

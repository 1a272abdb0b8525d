#pragma once
// The label options of TBudTopElev: which value the elevation labels show.
#include "platform/mfc/ui/dialog.h"

class CBuildElev : public CDialog {
public:
    enum { IDD = 1142 };
    /// `mode`: 0 top elevation, 1 height, 2 base elevation; the dialog starts with it checked.
    explicit CBuildElev(int mode, CWnd* parent = nullptr);

    /// The checked radio's index after OK.
    int m_nMode;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

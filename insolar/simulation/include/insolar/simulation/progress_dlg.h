#pragma once
// The progress dialog of the all-shadows mode: it shows the model's face count and, from a
// one-shot timer that lets it appear first, fills the face-pair matrix one receiving face at a
// time with a step of its bar, then closes itself. It offers no way to stop.
#include "platform/mfc/ui/dialog.h"

class CSunSample;
namespace ui {
class ResourceModule;
}

/// What the progress dialog needs of its parent window: the view whose matrix it fills. The
/// simulation dialog implements it.
class SimulationViewHost {
public:
    virtual ~SimulationViewHost() = default;
    /// The view; its face-pair matrix is allocated before the dialog opens.
    virtual CSunSample& simulation_view() = 0;
};

class CProgressDlg : public CDialog {
public:
    enum { IDD = 1014 };
    static constexpr int kProgressBar = 1136;
    static constexpr UINT_PTR kStartTimer = 1;
    static constexpr UINT kStartDelayMs = 100;

    /// `parent` is the window that holds the view (a SimulationViewHost).
    explicit CProgressDlg(CWnd* parent);
    ~CProgressDlg() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    /// The caption "建筑模型平面分析(共%d面)", the bar from 0 to the face count, the start timer.
    BOOL OnInitDialog() override;
    /// Any tick: the timer goes, the matrix is filled and the dialog ends.
    afx_msg void OnTimer(UINT_PTR id);
    /// Fills the receiving-face entries of every face, stepping the bar, then ends through Cancel.
    void ComputeFacePairs();

    CProgressCtrl m_progress;

private:
    /// The view of the parent window; null when the parent holds none.
    CSunSample* view() const;

    DECLARE_MESSAGE_MAP()
};

/// Adds template 1014 to `module`.
void add_progress_templates(ui::ResourceModule& module);

#pragma once
// The envelope search's progress panel: status line, progress bar, counts, the best candidate's
// volume and floor-area ratio, a chart of the best volume after every pass, and the buttons that
// pause and end the search. It is also the door between the pass worker and the command thread:
// the worker never touches a window; what it shows waits in a locked queue that the command
// thread applies while it waits, and the worker pauses cooperatively at its progress checks.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nexcore/tdualptrlist.h"
#include "nexkit/gs_preview.h"
#include "nexkit/modeless_dialog.h"
#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"

class AcDbDatabase;

class CCalMaxShapeDlg : public CModelessDialog {
public:
    enum { IDD = 1141 };
    /// Controls of the panel.
    enum : int {
        kChart = 1280, kUnitCount = 1292, kWindowCount = 1287, kMaxFloors = 1226, kPopulationSize = 1291,
        kVolume = 1289, kFloorAreaRatio = 1290, kStatus = 1279, kProgress = 1277, kPause = 1308
    };
    /// The timer that posts an empty input line, and its period.
    static constexpr UINT_PTR kPostTimer = 200;
    static constexpr UINT kPostPeriodMs = 200;

    /// Records the calling thread as the panel's own (the command thread): its windows, chart and
    /// values belong to it. The window is made by Open.
    explicit CCalMaxShapeDlg(CWnd* parent = nullptr);
    ~CCalMaxShapeDlg() override;

    /// Creates the window modeless from its template, with the host's main frame as parent when
    /// the panel has none; the focus goes back to the frame. FALSE when it cannot be made.
    BOOL Open();

    // What the search shows. Called from the panel's own thread they set the control at once;
    // from any other thread (the pass worker) they queue the change for ApplyUpdates.
    void ShowUnitCount(int count);
    void ShowWindowCount(int count);
    void ShowMaxFloors(int floors);
    void ShowPopulationSize(int size);
    /// The volume in cubic drawing units, shown in cubic metres, truncated to a whole number.
    void ShowVolume(double volume);
    void ShowFloorAreaRatio(double ratio);
    void ShowStatus(const wchar_t* text);
    /// The progress bar: range 0 to `n`, step 1, position 0.
    void ResetProgress(int n);
    /// One step of the progress bar, when the window exists. On a worker thread this is a
    /// progress check: while the panel is paused the worker waits here.
    void StepProgress();
    /// The running flag: true until the window is destroyed. On a worker thread this is a
    /// progress check as StepProgress is.
    bool IsRunning();
    /// Whether "暂停" has paused the search (the button then reads "继续").
    bool IsPaused() const;

    /// Applies what worker threads queued, in order, to the window that still exists. Called by
    /// the command thread while it waits, and by the panel's timer. Does nothing on another thread.
    void ApplyUpdates();

    /// Rebuilds the chart from `m_values` and shows it (panel's thread only).
    void DrawChart();
    /// The chart's values: one a written pass, percentages of the largest possible volume.
    TDualPtrList<double> m_values;

    /// The private drawing the chart is built in, its current chart block and the preview.
    AcDbDatabase& ChartDatabase() const { return *m_chartDb; }
    AcDbObjectId ChartBlock() const { return m_chartBlock; }
    CGsPreviewCtrl& Chart() { return m_chart; }
    /// How many times a worker has begun to wait at a progress check because of a pause.
    int PausedWaits() const { return paused_waits_.load(); }

    /// Releases a paused worker, clears the preview and the timer, destroys the window, then
    /// clears the running flag.
    BOOL DestroyWindow() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnPause();
    DECLARE_MESSAGE_MAP()

private:
    /// One change a worker asked for: a control's text, or a message to a control.
    struct Update {
        int control = 0;
        bool is_text = true;
        std::wstring text;
        UINT message = 0;
        WPARAM wparam = 0;
        LPARAM lparam = 0;
    };
    bool OnOwnThread() const { return std::this_thread::get_id() == owner_; }
    void SetControlText(int control, const std::wstring& text);
    void SendControl(int control, UINT message, WPARAM wparam, LPARAM lparam);
    /// Worker side of a progress check: waits while paused, until resumed, released or ended.
    void WaitWhilePaused();
    /// Lets a waiting worker go for good (the panel is ending) and clears the running flag.
    void Release(bool stop);

    CStatic m_status;
    CProgressCtrl m_progress;
    CGsPreviewCtrl m_chart;
    std::unique_ptr<AcDbDatabase> m_chartDb;
    AcDbObjectId m_chartBlock;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_metreDrawing;   // the drawing's unit as the command thread last read it
    bool m_firstDraw = true;
    double m_viewWidth = 0, m_viewHeight = 0;
    AcGePoint3d m_viewPosition, m_viewTarget;

    std::thread::id owner_;
    mutable std::mutex pause_mutex_;
    std::condition_variable pause_cv_;
    bool paused_ = false;     // guarded by pause_mutex_
    bool released_ = false;   // guarded by pause_mutex_
    std::atomic<int> paused_waits_{0};
    std::mutex queue_mutex_;
    std::vector<Update> queue_;   // guarded by queue_mutex_
};

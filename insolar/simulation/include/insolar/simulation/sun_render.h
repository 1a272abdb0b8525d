#pragma once
// The 3D shadow simulation dialog "日照仿真": the view of the model in the sun of a place, a date
// and a time of day, a time slider and an animation over the day, the ground-shadow and
// all-shadows modes with the shadow height, and the command TShadow that opens it (one at a
// time, modeless over the desktop).
#include "insolar/simulation/avi_file.h"
#include "insolar/simulation/progress_dlg.h"
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/ui/sun_anim_dlg.h"

class CSunRender : public CSunAnimDlg, public SimulationViewHost {
public:
    enum { IDD = 211 };
    // Controls of template 211 beyond the shared ones.
    static constexpr int kUpdateModel = 1153, kGlobalView = 1346, kAutoRecord = 1347, kRecordSettings = 1093;

    explicit CSunRender(CWnd* parent = nullptr);
    ~CSunRender() override;

    /// The open simulation dialog, null when none.
    static CSunRender* s_open;

    void UpdateView() override;
    /// The view's own rendered picture (its window's device context), stretched to the capture
    /// size, with the current time in red at the top left; attached to `out`.
    void CaptureView(CBitmap& out);

    CSunSample& simulation_view() override { return m_view; }

    // State the tests and the command read.
    CSunSample m_view;
    int m_autoRecord = 0;
    bool m_facePairsReady = false;
    /// The file auto-record writes (the AVI path setting when the dialog opens).
    CString m_aviPath;
    /// The recording while one is open.
    CAVIFile* m_avi = nullptr;
    int m_bitsPerPixel = 32;
    int m_framesPerSecond = 25;
    int m_captureWidth = 0;
    int m_captureHeight = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    CWnd& ViewWindow() override { return m_view; }
    void ShadowHeightRange(int& lo, int& hi) const override;
    void ApplyShadowHeight(double height) override { m_view.SetShadowHeight(height); }
    /// Repaints the step and adds it to the recording; the end of the day also ends the recording.
    void AnimationStepped(bool ended) override;

    afx_msg void OnPlay();
    afx_msg void OnGroundShadow();
    afx_msg void OnAllShadows();
    afx_msg void OnShowRoof();
    afx_msg void OnShowBalcony();
    afx_msg void OnUpdateModel();
    afx_msg void OnGlobalView();
    afx_msg void OnRecordSettings();
    DECLARE_MESSAGE_MAP()

private:
    /// Enables the record check box and the settings button exactly when not playing.
    void enable_record_controls();
    /// Completes and deletes the recording, if one is open; a recording that failed says so.
    void end_recording();
    /// Says that the recording failed and why, on the command line and in the caption (while the
    /// dialog has its window), and makes the run fail as a file not saved does.
    void recording_failed(const std::string& why);
    /// Runs the progress dialog that fills the face-pair matrix, once per model.
    void prepare_face_pairs();
    int rounded_bottom() const;
    int rounded_top() const;
};

/// Adds template 211 and the play and stop bitmaps to `module`.
void add_sun_render_templates(ui::ResourceModule& module);

/// The command TShadow: two picked points (eye and target) and the dialog; while a simulation
/// dialog is open it only gets the focus.
void TShadow();

/// Captions while a recording runs and when it cannot start.
inline constexpr const wchar_t* kRecordingCaption = L"日照仿真(正在录像:%s，录像过程中请保证本窗口始终显示!)";
inline constexpr const wchar_t* kNoRecordingCaption = L"日照仿真(无法自动录像，请关闭动画后检查录像设置!)";

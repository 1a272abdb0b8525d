#pragma once
// The 3D shadow simulation dialog "日照仿真": the view of the model in the sun of a place, a date
// and a time of day, a time slider and an animation over the day, the ground-shadow and
// all-shadows modes with the shadow height, and the command TShadow that opens it (one at a
// time, modeless over the desktop).
#include "insolar/simulation/avi_file.h"
#include "insolar/simulation/progress_dlg.h"
#include "insolar/simulation/sun_sample.h"

#include "insolar/shell/ui/sun_data_set.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/host_dialogs.h"

namespace ui {
class ResourceModule;
}

class CSunRender : public CAcUiDialog, public TSunDataSet, public SimulationViewHost {
public:
    enum { IDD = 211 };
    // Controls of template 211.
    static constexpr int kView = 298, kPlay = 1094, kTimeSlider = 1072, kFrame = 1145, kPlace = 1007,
                         kLatitude = 1027, kLongitude = 1028, kDate = 1242, kSTerm = 1009, kCurrent = 1075,
                         kStart = 1073, kEnd = 1074, kStep = 1116, kStepSpin = 1030, kGround = 1150, kAll = 1106,
                         kRoofs = 1237, kBalconies = 1238, kHeight = 1077, kHeightSlider = 1076, kUpdateModel = 1153,
                         kGlobalView = 1346, kAutoRecord = 1347, kRecordSettings = 1093;
    static constexpr UINT kPlayBitmap = 1007, kStopBitmap = 1008;
    static constexpr UINT_PTR kAnimationTimer = 1, kWatchTimer = 2;
    static constexpr UINT kAnimationMs = 1000, kWatchMs = 200;

    explicit CSunRender(CWnd* parent = nullptr);
    ~CSunRender() override;

    /// The open simulation dialog, null when none.
    static CSunRender* s_open;

    /// FALSE: the stored values into the controls. TRUE: validates and applies the edited times and
    /// shadow height, takes the step and auto-record flag, updates the view; TRUE when all valid.
    virtual BOOL ApplyControls(BOOL save);
    /// The unit light direction for the panel's place, the analysis date and the current time.
    TADSGePoint3d GetSunVector();
    /// The sun of GetSunVector into the view, and a repaint.
    void UpdateView();
    /// The view's own rendered picture (its window's device context), stretched to the capture
    /// size, with the current time in red at the top left; attached to `out`.
    void CaptureView(CBitmap& out);

    CSunSample& simulation_view() override { return m_view; }

    // State the tests and the command read.
    CSunSample m_view;
    CSTimeEdit m_current;
    CSliderCtrl m_timeSlider;
    CSliderCtrl m_heightSlider;
    CEdit m_stepEdit;
    CEdit m_heightEdit;
    CButton m_frame;
    CButton m_playButton;
    CButton m_roofCheck;
    CButton m_balconyCheck;
    double m_shadowHeight = 0.0;
    int m_step = 3;
    int m_autoRecord = 0;
    bool m_facePairsReady = false;
    bool m_playing = false;
    bool m_silentApply = false;
    /// The file auto-record writes (the AVI path setting when the dialog opens).
    CString m_aviPath;
    /// The recording while one is open.
    CAVIFile* m_avi = nullptr;
    int m_bitsPerPixel = 32;
    int m_framesPerSecond = 25;
    int m_captureWidth = 0;
    int m_captureHeight = 0;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    void OnOK() override {}       // Enter never closes the dialog
    void OnCancel() override { DestroyWindow(); }

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
    afx_msg void OnPlaceSelChange();
    afx_msg void OnSTermSelChange();
    afx_msg void OnDateChange(NMHDR* hdr, LRESULT* result);
    afx_msg void OnHeightChange();
    afx_msg void OnEditKillFocus(UINT id);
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
    /// Stops the animation: play image, timer 1 off, not playing.
    void stop_animation();
    /// Enables the record check box and the settings button exactly when not playing.
    void enable_record_controls();
    /// Selects "全部阴影" or "地面阴影".
    void select_mode(bool all);
    /// Shows the place record's latitude and longitude.
    void show_place();
    /// Runs the progress dialog that fills the face-pair matrix, once per model.
    void prepare_face_pairs();
    /// Refuses one failed check: the message (unless silent), the focus on `edit`.
    BOOL refuse(const wchar_t* message, CWnd& edit, bool stop, bool silent);
    int rounded_bottom() const;
    int rounded_top() const;

    CBitmap m_playImage;
    CBitmap m_stopImage;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    static bool s_applying;
};

/// Adds template 211 and the play and stop bitmaps to `module`.
void add_sun_render_templates(ui::ResourceModule& module);

/// Paints the play button's picture (a black triangle pointing right) and the stop button's (a
/// black square) into their white bitmaps.
void DrawPlayStopPictures(CBitmap& play, CBitmap& stop);

/// The command TShadow: two picked points (eye and target) and the dialog; while a simulation
/// dialog is open it only gets the focus.
void TShadow();

/// Captions while a recording runs and when it cannot start.
inline constexpr const wchar_t* kRecordingCaption = L"日照仿真(正在录像:%s，录像过程中请保证本窗口始终显示!)";
inline constexpr const wchar_t* kNoRecordingCaption = L"日照仿真(无法自动录像，请关闭动画后检查录像设置!)";
/// The validation messages of the dialog.
inline constexpr const wchar_t* kBadStart = L"无效的开始时间";
inline constexpr const wchar_t* kBadEnd = L"无效的结束时间";
inline constexpr const wchar_t* kBadCurrent = L"无效的当前时间";
inline constexpr const wchar_t* kBadHeight = L"无效的阴影高度";

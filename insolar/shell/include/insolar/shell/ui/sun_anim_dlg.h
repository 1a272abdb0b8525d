#pragma once
// The frame the two animated sun dialogs share (the 3D shadow simulation and the sun scene): a
// view of the model beside the place, date and time block, the current time with its slider, the
// start and end of the day, the animation step and its play button, the ground-shadow and
// all-shadows modes with the shadow height, and the edit watcher that applies typed values while
// the user types. Each dialog brings its own view and the buttons under the height slider.
#include "nexcore/ge_point.h"
#include "insolar/shell/ui/sun_data_set.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/host_dialogs.h"
#include "platform/mfc/ui/resources.h"

class CSunAnimDlg : public CAcUiDialog, public TSunDataSet {
public:
    // Controls both templates share.
    static constexpr int kView = 298, kPlay = 1094, kTimeSlider = 1072, kFrame = 1145, kPlace = 1007,
                         kLatitude = 1027, kLongitude = 1028, kDate = 1242, kSTerm = 1009, kCurrent = 1075,
                         kStart = 1073, kEnd = 1074, kStep = 1116, kStepSpin = 1030, kGround = 1150, kAll = 1106,
                         kRoofs = 1237, kBalconies = 1238, kHeight = 1077, kHeightSlider = 1076;
    static constexpr UINT kPlayBitmap = 1007, kStopBitmap = 1008;
    static constexpr UINT_PTR kAnimationTimer = 1, kWatchTimer = 2;
    static constexpr UINT kAnimationMs = 1000, kWatchMs = 200;

    CSunAnimDlg(UINT idd, CWnd* parent);
    ~CSunAnimDlg() override = default;

    /// FALSE: the stored values into the controls. TRUE: checks and applies the edited times and
    /// shadow height, takes the exchanged values and updates the view; TRUE when all are valid.
    virtual BOOL ApplyControls(BOOL save);
    /// The unit direction sunlight travels for the panel's place, the analysis date and the
    /// current time.
    TADSGePoint3d GetSunVector();
    /// The sun of GetSunVector into the view, and a repaint.
    virtual void UpdateView() = 0;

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
    bool m_playing = false;
    /// The next check runs without messages (the edit watcher's checks).
    bool m_silentApply = false;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    /// Binds the shared controls and the animation step; a dialog binds its view and its own
    /// controls after calling this.
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}   // Enter never closes the dialog
    void OnCancel() override { DestroyWindow(); }

    /// The shared part of OnInitDialog: settings, the height slider over `min_height`..
    /// `max_height`, the day 9:00 to 15:00 at 11:00, the step spin, the play picture, the shadow
    /// mode and the place.
    void InitSunControls(int min_height, int max_height, bool all_shadows);

    /// The view window, which grows with the dialog.
    virtual CWnd& ViewWindow() = 0;
    /// The whole metres a typed shadow height may take.
    virtual void ShadowHeightRange(int& lo, int& hi) const = 0;
    /// A checked shadow height into the view.
    virtual void ApplyShadowHeight(double height) = 0;
    /// After each animation step has moved the time and updated the view; `ended` when the step
    /// reached the end time and the animation stopped.
    virtual void AnimationStepped(bool ended) { (void)ended; }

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
    DECLARE_MESSAGE_MAP()

protected:
    /// Stop picture on the button, the animation timer on, playing.
    void start_animation();
    /// Play picture on the button, the animation timer off, not playing.
    void stop_animation();
    /// Selects "全部阴影" or "地面阴影".
    void select_mode(bool all);
    /// Shows the place record's latitude and longitude.
    void show_place();
    /// Refuses one failed check: the message (unless silent), the focus on `edit`; a `stop`ping
    /// check also stops the animation.
    BOOL refuse(const wchar_t* message, CWnd& edit, bool stop, bool silent);

    CBitmap m_playImage;
    CBitmap m_stopImage;
    /// A typed height is kept at single precision, as the scene stores it.
    bool m_heightAsFloat = false;

private:
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    bool m_applying = false;
};

/// The template both dialogs start from: caption, font and size, the view, the play button and
/// time slider, and the left column down to the height slider. Each dialog adds its buttons.
ui::DialogTemplate SunAnimTemplate(int idd);
/// Appends one control to a template.
void AddTemplateControl(ui::DialogTemplate& t, int id, ui::ControlKind kind, const wchar_t* text, DWORD style, int x, int y,
                        int cx, int cy);
/// Adds the play and stop bitmaps to `module`.
void AddPlayStopBitmaps(ui::ResourceModule& module);

/// Paints the play button's picture (a black triangle pointing right) and the stop button's (a
/// black square) into their white bitmaps.
void DrawPlayStopPictures(CBitmap& play, CBitmap& stop);

/// Reads a decimal text as a finite number; false for anything else.
bool ReadDecimal(const CString& text, double& out);

/// The validation messages of the dialogs.
inline constexpr const wchar_t* kBadStart = L"无效的开始时间";
inline constexpr const wchar_t* kBadEnd = L"无效的结束时间";
inline constexpr const wchar_t* kBadCurrent = L"无效的当前时间";
inline constexpr const wchar_t* kBadHeight = L"无效的阴影高度";
/// The dialogs' caption.
inline constexpr const wchar_t* kSunAnimCaption = L"日照仿真";

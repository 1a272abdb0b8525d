#pragma once
// The sun scene dialog "日照仿真" (template 1454): the building model in the sun of a place, a
// date and a time of day, with its shadows on the ground and the light that curtain walls mirror;
// a time slider and an animation over the day; the command TSunScene that opens it (one at a
// time, modeless over the desktop).
#include "insolar/reflection/sun_sample2.h"

#include "insolar/shell/ui/sun_data_set.h"
#include "platform/mfc/ui/gdi.h"
#include "platform/mfc/ui/host_dialogs.h"

namespace ui {
class ResourceModule;
}

class CSunRender2 : public CAcUiDialog, public TSunDataSet {
public:
    enum { IDD = 1454 };
    static constexpr int kView = 298, kPlay = 1094, kTimeSlider = 1072, kFrame = 1145, kPlace = 1007,
                         kLatitude = 1027, kLongitude = 1028, kDate = 1242, kSTerm = 1009, kCurrent = 1075,
                         kStart = 1073, kEnd = 1074, kStep = 1116, kStepSpin = 1030, kGround = 1150, kAll = 1106,
                         kRoofs = 1237, kBalconies = 1238, kHeight = 1077, kHeightSlider = 1076, kRenderSettings = 1093,
                         kUpdateModel = 1153;
    static constexpr UINT kPlayBitmap = 1007, kStopBitmap = 1008;
    static constexpr UINT_PTR kAnimationTimer = 1, kWatchTimer = 2;
    static constexpr UINT kAnimationMs = 1000, kWatchMs = 200;
    static constexpr UINT kKeepFocusMessage = 0x7101;   // the host's WM_ACAD_KEEPFOCUS
    static constexpr int kMaxShadowHeight = 100000;     // metres

    explicit CSunRender2(CWnd* parent = nullptr);
    ~CSunRender2() override = default;

    /// The open dialog, null when none.
    static CSunRender2* s_open;

    /// FALSE: the stored values into the controls. TRUE: checks and applies the edited times and
    /// shadow height and updates the view; TRUE when all are valid.
    virtual BOOL ApplyControls(BOOL save);
    /// The unit direction sunlight travels for the panel's place, the analysis date and the
    /// current time.
    TADSGePoint3d GetSunVector();
    /// The sun of GetSunVector into the scene, and a repaint.
    void UpdateView();

    CSunSample2 m_view;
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
    bool m_silentApply = false;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    void OnOK() override {}   // Enter never closes the dialog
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
    afx_msg void OnShowLayer();
    afx_msg void OnRenderSettings() {}
    afx_msg void OnUpdateModel();
    DECLARE_MESSAGE_MAP()

private:
    void stop_animation();
    void select_mode(bool all);
    void show_place();
    BOOL refuse(const wchar_t* message, CWnd& edit, bool stop, bool silent);

    CBitmap m_playImage;
    CBitmap m_stopImage;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    static bool s_applying;
};

/// Adds template 1454 and the play and stop bitmaps to `module`.
void add_sun_scene_templates(ui::ResourceModule& module);

/// The command TSunScene: the eye and a point of the viewing direction, then the dialog; while a
/// dialog is open it only gets the focus.
void TSunScene();

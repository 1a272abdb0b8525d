#pragma once
// The sun scene dialog "日照仿真" (template 1454): the building model in the sun of a place, a
// date and a time of day, with its shadows on the ground and the light that curtain walls mirror;
// a time slider and an animation over the day; the command TSunScene that opens it (one at a
// time, modeless over the desktop).
#include "insolar/reflection/sun_sample2.h"

#include "insolar/shell/ui/sun_anim_dlg.h"

class CSunRender2 : public CSunAnimDlg {
public:
    enum { IDD = 1454 };
    // Controls of template 1454 beyond the shared ones.
    static constexpr int kRenderSettings = 1093, kUpdateModel = 1153;
    static constexpr int kMaxShadowHeight = 100000;     // metres

    explicit CSunRender2(CWnd* parent = nullptr);
    ~CSunRender2() override = default;

    /// The open dialog, null when none.
    static CSunRender2* s_open;

    void UpdateView() override;

    CSunSample2 m_view;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    CWnd& ViewWindow() override { return m_view; }
    void ShadowHeightRange(int& lo, int& hi) const override {
        lo = 0;
        hi = kMaxShadowHeight;
    }
    void ApplyShadowHeight(double height) override { m_view.Scene.ShadowHeight = height; }

    afx_msg void OnPlay();
    afx_msg void OnGroundShadow();
    afx_msg void OnAllShadows();
    afx_msg void OnShowLayer();
    afx_msg void OnRenderSettings() {}
    afx_msg void OnUpdateModel();
    DECLARE_MESSAGE_MAP()
};

/// Adds template 1454 and the play and stop bitmaps to `module`.
void add_sun_scene_templates(ui::ResourceModule& module);

/// The command TSunScene: the eye and a point of the viewing direction, then the dialog; while a
/// dialog is open it only gets the focus.
void TSunScene();

#pragma once
// The record settings dialog "录像设置" (the AVI file of the shadow animation), and the small codec
// dialog a recording asks at its first frame when told to.
#include "platform/mfc/cstring.h"
#include "platform/mfc/ui/dialog.h"

namespace ui { class ResourceModule; }

class CRenderOptDlg : public CDialog {
public:
    enum { IDD = 1487 };
    enum { kPathEdit = 1047, kBrowseButton = 1349 };
    /// The path starts as the global AVI path setting (SunAviFile).
    explicit CRenderOptDlg(CWnd* parent = nullptr);

    /// The AVI file; the caller copies it into SunAviFile on IDOK.
    CString m_strAviPath;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override { CDialog::OnOK(); }
    void OnCancel() override { CDialog::OnCancel(); }
    /// The file dialog: the chosen file becomes the edit's text.
    void OnBrowse();

    DECLARE_MESSAGE_MAP()
};

/// The codec choice of a recording: "全帧 (非压缩)" or "Motion JPEG" with its quality (0 to 100).
class CAviCodecDlg : public CDialog {
public:
    enum { IDD = 1488 };
    enum { kUncompressedRadio = 1001, kMjpegRadio = 1002, kQualityEdit = 1003 };
    explicit CAviCodecDlg(CWnd* parent = nullptr);

    int m_nCodec = 1;      ///< radio index: 0 uncompressed, 1 MJPEG
    int m_nQuality = 100;  ///< 0 to 100

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

namespace insolar::simulation {
/// The simulation's dialog templates: 1487 "录像设置" and 1488 "视频压缩". Dialogs of the
/// simulation run with it current (ui::ResourceScope).
ui::ResourceModule& simulation_resources();
}  // namespace insolar::simulation

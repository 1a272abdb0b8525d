// A small plug-in whose command PREVIEWPROBE shows a dialog with a material preview in control
// 271 (96 x 72 pixels), so that scripts can drive it and save its picture with `@271:snapshot`.
#include "paintwork/render/material_preview.h"

#include "nexcore/commands.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/resources.h"

namespace {

constexpr UINT kProbeDialog = 9301;

ui::ResourceModule& probe_resources() {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("preview_probe");
        ui::DialogTemplate t;
        t.id = kProbeDialog;
        t.caption = L"材质预览";
        ui::ControlTemplate view;
        view.id = 271;
        view.kind = ui::ControlKind::Static;
        t.controls.push_back(view);
        t.add_control(IDOK, ui::ControlKind::Button, L"确定");
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

class ProbeDialog : public CDialog {
public:
    ProbeDialog() : CDialog(kProbeDialog) {}
    CMaterialPreviewWnd preview;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        preview.SubclassDlgItem(271, this);
        preview.MoveWindow(4, 4, 96, 72);
        preview.SetMaterial(CMaterialData{});
        return TRUE;
    }
};

void cmd_preview() {
    ui::ResourceScope resources(probe_resources());
    ProbeDialog dialog;
    dialog.DoModal();
}

const STArxCommandTable kCommands[] = {{L"PREVIEWPROBE", cmd_preview, ACRX_CMD_MODAL}};

}  // namespace

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(app);
        VskAddCommand(L"PREVIEWPROBE", kCommands, 1, 0);
        break;
    case AcRx::kUnloadAppMsg:
        acedRegCmds->removeGroup(L"PREVIEWPROBE");
        paintwork::render::free_preview_textures();
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}

// A small plug-in whose command PREVIEWPROBE shows a dialog with a material preview in control
// 271 (96 x 72 pixels), and SWATCHPROBE one with a swatch page of four materials in control 300
// (150 x 150 pixels), so that scripts can drive them and save their pictures with `@ID:snapshot`.
#include "paintwork/render/material_preview.h"
#include "paintwork/render/material_swatch.h"

#include "nexcore/commands.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/resources.h"

#include <string>

namespace {

// Ids of the two dialog templates built in probe_resources.
constexpr UINT kProbeDialog = 9301;
constexpr UINT kSwatchDialog = 9302;

// Builds the module once, on the first call. It holds two dialogs, each with a static control (271
// or 300) and an OK button, and is kept for the rest of the process.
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
        ui::DialogTemplate swatches;
        swatches.id = kSwatchDialog;
        swatches.caption = L"材质样本";
        ui::ControlTemplate page;
        page.id = 300;
        page.kind = ui::ControlKind::Static;
        swatches.controls.push_back(page);
        swatches.add_control(IDOK, ui::ControlKind::Button, L"确定");
        m->add_dialog(swatches);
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
        // Attaches the preview to static control 271, then sizes it to 96 x 72.
        preview.SubclassDlgItem(271, this);
        preview.MoveWindow(4, 4, 96, 72);
        preview.SetMaterial(CMaterialData{});
        return TRUE;
    }
};

class SwatchDialog : public CDialog {
public:
    SwatchDialog() : CDialog(kSwatchDialog) {}
    CMaterialSwatchWnd page;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Attaches the page to control 300 at 150 x 150. The four materials are added before
        // RenderPage so that the first page shows them.
        page.SubclassDlgItem(300, this);
        page.MoveWindow(4, 4, 150, 150);
        for (int i = 0; i < 4; ++i) {
            CMaterialData m;
            m.name = "m" + std::to_string(i);
            m.id = i;
            page.AddMaterial(m);
        }
        page.RenderPage();
        return TRUE;
    }
};

void cmd_swatches() {
    // The scope is held for the whole DoModal call, while the dialog is built from kSwatchDialog.
    ui::ResourceScope resources(probe_resources());
    SwatchDialog dialog;
    dialog.DoModal();
}

void cmd_preview() {
    ui::ResourceScope resources(probe_resources());
    ProbeDialog dialog;
    dialog.DoModal();
}

const STArxCommandTable kCommands[] = {{L"PREVIEWPROBE", cmd_preview, ACRX_CMD_MODAL},
                                       {L"SWATCHPROBE", cmd_swatches, ACRX_CMD_MODAL}};

}  // namespace

// On load, registers the two kCommands entries under the name PREVIEWPROBE. On unload, removes
// that group and frees the preview textures.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(app);
        VskAddCommand(L"PREVIEWPROBE", kCommands, 2, 0);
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

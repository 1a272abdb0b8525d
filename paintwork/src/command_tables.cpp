// The plug-in's two command tables and its LISP functions, each with its handler and host flags,
// and the load and unload steps of its subsystems.
#include "command_tables.h"

#include "paintwork/library/image_library_dialog.h"
#include "paintwork/library/material_edit_dialog.h"
#include "paintwork/library/material_manager.h"
#include "paintwork/render/hardware_switch.h"
#include "paintwork/render/host_import.h"
#include "paintwork/render/img_grey.h"
#include "paintwork/render/material_list.h"
#include "paintwork/render/material_preview.h"
#include "paintwork/render/render_bars.h"
#include "paintwork/render/render_block_bar.h"
#include "paintwork/render/render_layer_bar.h"
#include "paintwork/render/render_view.h"
#include "platform/host/rxentry.h"

#include <iterator>

namespace paintwork {
namespace {

constexpr STArxCommandTable kFirstTable[] = {
    {L"PAINTWORK", ::PAINTWORK, ACRX_CMD_USEPICKSET},
    {L"TMatMan", paintwork::TMatMan, ACRX_CMD_MODAL},
    {L"TMaterial", ::TMaterial, ACRX_CMD_MODAL},
    {L"TMkBlk3d", ::TMkBlk3d, ACRX_CMD_MODAL},
};

constexpr STArxCommandTable kSecondTable[] = {
    {L"TListMat", ::TListMat, ACRX_CMD_MODAL},
    {L"TImpMli", ::TImpMli, ACRX_CMD_MODAL},
    {L"TMatAtt", paintwork::TMatAtt, ACRX_CMD_MODAL},
    {L"TImgMan", paintwork::TImgMan, ACRX_CMD_MODAL},
    {L"TImgGrey", ::TImgGrey, ACRX_CMD_MODAL},
    {L"THardGL", ::THardGL, ACRX_CMD_MODAL},
    {L"VSKMAT", paintwork::VSKMAT, ACRX_CMD_USEPICKSET},
};

// The function code of a row is its index: the dock bars' posted calls rely on these names.
constexpr LispFunctionRow kLispTable[] = {
    {L"startupReset", ::startupReset},
    {L"TBlkInsMat", ::TBlkInsMat},
    {L"TInsMat", ::TInsMat},
    {L"TDetachMat", ::TDetachMat},
    {L"TDetachBlkMat", ::TDetachBlkMat},
    {L"TResetLayer", ::TResetLayer},
    {L"IPickEnt", ::IPickEnt},
    {L"C:ResetGroupName", ::C_ResetGroupName},
    {L"C:PickBlk", ::C_PickBlk},
    {L"C:RESETMAT", ::C_RESETMAT},
    {L"C:DragAttachMat", ::C_DragAttachMat},
};
static_assert(std::size(kFirstTable) == 4 && std::size(kSecondTable) == 7 && std::size(kLispTable) == 11);

}  // namespace

const MaterialApplication& application() {
    // Load steps: the drop filter (the render bars' document reactor and message filter).
    // Unload steps in their order: the model view, the texture cache, the drop filter and the
    // render bars.
    static void (*const kLoadSteps[])() = {[] { ::EnableDropFilter(1); }};
    static void (*const kUnloadSteps[])() = {::CloseRenderViewWindow, paintwork::render::free_preview_textures,
                                             [] { ::EnableDropFilter(0); }, ::DestroyRenderBars};
    static const MaterialApplication app{kFirstTable, kSecondTable, kLispTable, static_cast<const void*>(kFirstTable),
                                         /*load_steps=*/kLoadSteps, /*unload_steps=*/kUnloadSteps};
    return app;
}

}  // namespace paintwork

// The plug-in's two command tables and its LISP functions, each with its handler and host flags.
// A command or function whose work is not in this build yet runs a stand-in that says so and
// changes nothing; paintwork/UNBUILT-COMMANDS.md lists them. When a subsystem brings one, its row
// points at the real handler, the stand-in goes, and the subsystem's unload step joins the list.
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
#include "paintwork/render/render_layer_bar.h"
#include "paintwork/render/render_view.h"
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <iterator>
#include <string>

namespace paintwork {
namespace {

// At a terminal the stand-in says so; a script that calls one stops there, naming the command, so
// that a batch run never takes its silence for work done (as insolar's stand-ins do).
void not_built(const wchar_t* name) {
    const std::wstring message = std::wstring(name) + L"：本版本尚未提供此命令。";
    ui::ScriptReader& reader = ui::current_reader();
    if (reader.is_terminal()) {
        acutPrintf(L"\n%ls\n", message.c_str());
        return;
    }
    reader.stop(platform::win::narrow(message));
}

// Stand-ins, named after what they stand for so that a stack trace or a breakpoint shows which
// one ran. The LISP functions that take arguments return nothing, as their handlers will.
namespace unbuilt {
// The commands and argument-less LISP functions still to come, each with the name it is called by.
#define PAINTWORK_UNBUILT_COMMANDS(X) \
    X(TMkBlk3d, L"TMkBlk3d") \
    X(C_ResetGroupName, L"C:ResetGroupName")
#define PAINTWORK_UNBUILT(fn, name) \
    void fn() { not_built(name); }
#define PAINTWORK_UNBUILT_RETURNS_VOID(fn, name) \
    void fn() {                                  \
        not_built(name);                         \
        acedRetVoid();                           \
    }
PAINTWORK_UNBUILT_COMMANDS(PAINTWORK_UNBUILT)
PAINTWORK_UNBUILT_RETURNS_VOID(TBlkInsMat, L"TBlkInsMat")
PAINTWORK_UNBUILT_RETURNS_VOID(TDetachBlkMat, L"TDetachBlkMat")
PAINTWORK_UNBUILT_RETURNS_VOID(IPickEnt, L"IPickEnt")
#undef PAINTWORK_UNBUILT
#undef PAINTWORK_UNBUILT_RETURNS_VOID
}  // namespace unbuilt

using namespace unbuilt;

constexpr STArxCommandTable kFirstTable[] = {
    {L"PAINTWORK", ::PAINTWORK, ACRX_CMD_USEPICKSET},
    {L"TMatMan", paintwork::TMatMan, ACRX_CMD_MODAL},
    {L"TMaterial", ::TMaterial, ACRX_CMD_MODAL},
    {L"TMkBlk3d", TMkBlk3d, ACRX_CMD_MODAL},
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
    {L"TBlkInsMat", TBlkInsMat},
    {L"TInsMat", ::TInsMat},
    {L"TDetachMat", ::TDetachMat},
    {L"TDetachBlkMat", TDetachBlkMat},
    {L"TResetLayer", ::TResetLayer},
    {L"IPickEnt", IPickEnt},
    {L"C:ResetGroupName", C_ResetGroupName},
    {L"C:PickBlk", ::C_PickBlk},
    {L"C:RESETMAT", ::C_RESETMAT},
    {L"C:DragAttachMat", ::C_DragAttachMat},
};
static_assert(std::size(kFirstTable) == 4 && std::size(kSecondTable) == 7 && std::size(kLispTable) == 11);

}  // namespace

const wchar_t* const* unbuilt_commands() {
#define PAINTWORK_UNBUILT_NAME(fn, name) name,
    static constexpr const wchar_t* kNames[] = {PAINTWORK_UNBUILT_COMMANDS(PAINTWORK_UNBUILT_NAME) nullptr};
#undef PAINTWORK_UNBUILT_NAME
    return kNames;
}

const MaterialApplication& application() {
    // Load steps: the drop filter (the render bars' document reactor and message filter).
    // Unload steps in their order: the model view, the texture cache, the drop filter and the
    // render bars.
    static void (*const kLoadSteps[])() = {[] { ::EnableDropFilter(1); }};
    static void (*const kUnloadSteps[])() = {::CloseRenderViewWindow, paintwork::render::free_preview_textures,
                                             [] { ::EnableDropFilter(0); }, ::DestroyRenderBars};
    static const MaterialApplication app{kFirstTable, kSecondTable, kLispTable, reinterpret_cast<const void*>(&not_built),
                                         /*load_steps=*/kLoadSteps, /*unload_steps=*/kUnloadSteps};
    return app;
}

}  // namespace paintwork

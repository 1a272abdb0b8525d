// The plug-in's two command tables: every command of the group "INSOLAR" with its handler and
// host flags. A command whose work is not in this build yet runs a stand-in that says so and does
// nothing else (and stops a script); insolar/UNBUILT-COMMANDS.md lists them. When a subsystem brings a command, its row
// points at the real handler and the stand-in goes.
#include "command_tables.h"

#include "insolar/analysis/building_data_commands.h"
#include "insolar/analysis/fast_window_insert.h"
#include "insolar/analysis/equal_hour.h"
#include "insolar/analysis/point_analysis.h"
#include "insolar/analysis/point_insert.h"
#include "insolar/analysis/pole_cone.h"
#include "insolar/analysis/ray_range.h"
#include "insolar/analysis/shadow_plan.h"
#include "insolar/analysis/surface_sun.h"
#include "insolar/analysis/regional_scope.h"
#include "insolar/analysis/regional_time_curve.h"
#include "insolar/analysis/window_insert.h"
#include "insolar/analysis/window_mapping.h"
#include "insolar/analysis/window_numbering.h"
#include "insolar/analysis/single_window.h"
#include "insolar/analysis/window_rays.h"
#include "insolar/analysis/window_table.h"
#include "insolar/model/balcony_panel.h"
#include "insolar/simulation/sun_render.h"
#include "insolar/model/building_commands.h"
#include "insolar/model/building_sun.h"
#include "insolar/model/cutter_dialog.h"
#include "insolar/model/sun_cut.h"
#include "insolar/model/valid_sunlight.h"
#include "insolar/optimisation/floor_area.h"
#include "insolar/optimisation/max_shape_command.h"
#include "insolar/reports/approval_tables.h"
#include "insolar/reports/building_table.h"
#include "insolar/reports/query_info.h"
#include "insolar/reports/sheet_to_word.h"
#include "insolar/reflection/curtain_wall_draw.h"
#include "insolar/reflection/curtain_wall_models.h"
#include "insolar/reflection/glass_library_dlg.h"
#include "insolar/reflection/reflect_area.h"
#include "insolar/reflection/reflect_bright.h"
#include "insolar/reflection/reflect_points.h"
#include "insolar/reflection/reflect_pos_ray.h"
#include "insolar/reflection/reflect_relation.h"
#include "insolar/reflection/glare_building_tables.h"
#include "insolar/reflection/glare_multi_window.h"
#include "insolar/reflection/glare_window.h"
#include "insolar/reflection/reflect_scope.h"
#include "insolar/reflection/wall_face_rays.h"
#include "insolar/reflection/sun_scene_dlg.h"
#include "insolar/reports/sub_obj_table.h"
#include "insolar/reports/sun_report.h"
#include "insolar/shell/shell_commands.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/ui/settings_commands.h"
#include "insolar/shell/ui/zone_db_dlg.h"
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"

#include <iterator>
#include <string>

namespace insolar {
namespace {

// At a terminal the stand-in says so; a script that calls one stops there, naming the command, so
// that a batch run never takes its silence for work done.
void not_built(const wchar_t* name) {
    // The notice is the command's own name followed by a fixed sentence, built as a wide string so
    // that the same text can go straight to acutPrintf and, once narrowed, to the script reader.
    const std::wstring message = std::wstring(name) + L"：本版本尚未提供此命令。";
    // The reader returned here decides which of the two paths below runs: a person typing at the
    // terminal, or a script feeding the command.
    ui::ScriptReader& reader = ui::current_reader();
    // The check comes first, so a run at the terminal only prints the notice and never reaches
    // stop; a script run never prints it.
    if (reader.is_terminal()) {
        // The newlines before and after put the notice on a line of its own below the command
        // prompt, so it is not glued to the echoed command name.
        acutPrintf(L"\n%ls\n", message.c_str());
        return;
    }
    // stop takes a narrow string, so the wide message goes through platform::win::narrow first;
    // whatever stop does with a script is left to the reader.
    reader.stop(platform::win::narrow(message));
}

// Stand-ins for the commands still to come, named after them so that a stack trace or a
// breakpoint shows which one ran.
namespace unbuilt {
// The commands still to come: each runs a stand-in of its own name. Every command is built now;
// a command registered before its work would be listed here as X(Name).
#define INSOLAR_UNBUILT_COMMANDS(X)
// L## #name first turns the bare name into a string literal and then pastes the L prefix onto it,
// so X(TFoo) would define void TFoo() calling not_built(L"TFoo"). The function name and the
// printed name cannot drift apart.
#define INSOLAR_UNBUILT(name) \
    void name() { not_built(L## #name); }
// With the list empty this line expands to nothing and unbuilt holds no functions. Rows written
// ::Name look only in the global namespace, so they never reach a function declared here. Rows
// with a bare name, such as TWinSunRay, use ordinary lookup, and the using-directive below widens
// that lookup to include unbuilt.
INSOLAR_UNBUILT_COMMANDS(INSOLAR_UNBUILT)
#undef INSOLAR_UNBUILT
}  // namespace unbuilt

using namespace unbuilt;

// Each row gives the name typed at the prompt, the function it runs and the host flags.
// ACRX_CMD_USEPICKSET lets a command take the objects picked before it started. The table is
// constexpr, so every handler named here must be a function with a fixed address.
constexpr STArxCommandTable kFirstTable[] = {
    {L"TPoly2Build", ::TPoly2Build, ACRX_CMD_USEPICKSET},
    {L"TFloor2Build", ::TFloor2Build, ACRX_CMD_MODAL},
    {L"TSeqSunWin", ::TSeqSunWin, ACRX_CMD_MODAL},
    {L"TOrderSunWin", ::TOrderSunWin, ACRX_CMD_MODAL},
    {L"TBudTopElev", ::TBudTopElev, ACRX_CMD_MODAL},
    {L"TPoly2Slab", ::TPoly2Slab, ACRX_CMD_MODAL},
    {L"TSlab2Poly", ::TSlab2Poly, ACRX_CMD_MODAL},
    {L"TCityData", ::TCityData, ACRX_CMD_MODAL},
    {L"TDelShadow", ::TDelShadow, ACRX_CMD_MODAL},
    {L"TSetSunPrec", ::TSetSunPrec, ACRX_CMD_MODAL},
    {L"TWinSunAna", ::TWinSunAna, ACRX_CMD_MODAL},
    {L"TSunMPoint", ::TSunMPoint, ACRX_CMD_MODAL},
    {L"TSunSPoint", ::TSunSPoint, ACRX_CMD_MODAL},
    {L"TShadow2d", ::TShadow2d, ACRX_CMD_USEPICKSET},
    {L"TSunEqCurve", ::TSunEqCurve, ACRX_CMD_MODAL},
    {L"TShadow", ::TShadow, ACRX_CMD_MODAL},
};

// The largest table; its length is pinned at 53 by the static_assert below, as the other two
// tables' lengths are.
constexpr STArxCommandTable kSecondTable[] = {
    {L"TLoadConfig", ::TLoadConfig, ACRX_CMD_MODAL},
    {L"TColorTable", ::TColorTable, ACRX_CMD_MODAL},
    {L"TSettingDim", ::TSettingDim, ACRX_CMD_MODAL},
    {L"TInsWin2p", ::TInsWin2p, ACRX_CMD_MODAL},
    {L"TAutoSunWin", ::TAutoSunWin, ACRX_CMD_MODAL},
    {L"TInsSunPt", ::TInsSunPt, ACRX_CMD_MODAL},
    {L"TOrderSunPt", ::TOrderSunPt, ACRX_CMD_MODAL},
    {L"TConvertBuild", ::TConvertBuild, ACRX_CMD_MODAL},
    {L"TExpBudSide", ::TExpBudSide, ACRX_CMD_MODAL},
    {L"TMapSunWin", ::TMapSunWin, ACRX_CMD_MODAL},
    {L"TBuildName", ::TBuildName, ACRX_CMD_MODAL},
    {L"TBuildGroup", ::TBuildGroup, ACRX_CMD_MODAL},
    {L"TWinOwner", ::TWinOwner, ACRX_CMD_USEPICKSET},
    {L"TNameInq", ::TNameInq, ACRX_CMD_REDRAW},
    {L"TGroupInq", ::TGroupInq, ACRX_CMD_REDRAW},
    {L"TBudLine", ::TBudLine, ACRX_CMD_MODAL},
    {L"TChWinFlr", ::TChWinFlr, ACRX_CMD_USEPICKSET},
    {L"TChWinidx", ::TChWinidx, ACRX_CMD_USEPICKSET},
    {L"TMakeRoof", ::TMakeRoof, ACRX_CMD_USEPICKSET},
    {L"TMakeGround", ::TMakeGround, ACRX_CMD_USEPICKSET},
    {L"TSunBalcony", ::TSunBalcony, ACRX_CMD_USEPICKSET},
    {L"TSheet2Word", ::TSheet2Word, ACRX_CMD_MODAL},
    {L"TQueryInfo", ::TQueryInfo, ACRX_CMD_MODAL},
    {L"TRay2Time", ::TRay2Time, ACRX_CMD_MODAL},
    {L"TWinBuild", ::TWinBuild, ACRX_CMD_USEPICKSET},
    {L"TSubObjTbl", ::TSubObjTbl, ACRX_CMD_MODAL},
    {L"TApproveTbl", ::TApproveTbl, ACRX_CMD_MODAL},
    {L"TApproveTbl2", ::TApproveTbl2, ACRX_CMD_MODAL},
    {L"TSunPtTable", ::TSunPtTable, ACRX_CMD_MODAL},
    {L"TSunPtTable2", ::TSunPtTable2, ACRX_CMD_MODAL},
    {L"TWinSunRay", TWinSunRay, ACRX_CMD_MODAL},
    {L"TSingleWin", TSingleWin, ACRX_CMD_MODAL},
    {L"TBudSunAna", ::TBudSunAna, ACRX_CMD_MODAL},
    {L"TOutlineSun", ::TOutlineSun, ACRX_CMD_MODAL},
    {L"TPosSunRay", ::TPosSunRay, ACRX_CMD_MODAL},
    {L"TSunReport", ::TSunReport, ACRX_CMD_MODAL},
    {L"TBuildingTable", ::TBuildingTable, ACRX_CMD_MODAL},
    {L"TSubScope", ::TSubScope, ACRX_CMD_MODAL},
    {L"TObjScope", ::TObjScope, ACRX_CMD_MODAL},
    {L"TPoleDiagram", ::TPoleDiagram, ACRX_CMD_MODAL},
    {L"TMaxShape", ::TMaxShape, ACRX_CMD_MODAL},
    {L"TVolRatio", ::TVolRatio, ACRX_CMD_MODAL},
    {L"TEqHCurve", ::TEqHCurve, ACRX_CMD_MODAL},
    {L"TSunSurface", ::TSunSurface, ACRX_CMD_USEPICKSET},
    {L"TLightCone", ::TLightCone, ACRX_CMD_MODAL},
    {L"TSunCutter", ::TSunCutter, ACRX_CMD_USEPICKSET},
    {L"TSunCut", ::TSunCut, ACRX_CMD_USEPICKSET},
    {L"TNJSet", ::TNJSet, ACRX_CMD_MODAL},
    {L"TNJTimeCurve", ::TNJTimeCurve, ACRX_CMD_MODAL},
    {L"TNJClientScope", ::TNJClientScope, ACRX_CMD_MODAL},
    {L"TNJShadowScope", ::TNJShadowScope, ACRX_CMD_MODAL},
    {L"TDrawPLine", ::TDrawPLine, ACRX_CMD_MODAL},
    {L"TSunReportJin", ::TSunReportJin, ACRX_CMD_MODAL},
};
// The curtain-wall reflection commands, named after their command functions, all with flags 0.
constexpr STArxCommandTable kReflectTable[] = {
    {L"EditGlassLibrary", ::EditGlassLibrary, 0},
    {L"DrawCurtainWalls", ::DrawCurtainWalls, 0},
    {L"ToggleWallEndFlag", ::ToggleWallEndFlag, 0},
    {L"EditCurtainWallModel", ::EditCurtainWallModel, 0},
    {L"NumberCurtainWall", ::NumberCurtainWall, 0},
    {L"MakeCurtainWallFromModel", ::MakeCurtainWallFromModel, 0},
    {L"TReflectSPoint", TReflectSPoint, 0},
    {L"TReflectArea", TReflectArea, 0},
    {L"TReflectScope", TReflectScope, 0},
    {L"TReflectScope2", TReflectScope2, 0},
    {L"TReflectSubObjTbl", TReflectSubObjTbl, 0},
    {L"TReflectPosRay", TReflectPosRay, 0},
    {L"TWallFaceShadow", ::TWallFaceShadow, 0},
    {L"TWallFaceReflect", ::TWallFaceReflect, 0},
    {L"TReflectBright", ::TReflectBright, 0},
    {L"TReflectMPoint", TReflectMPoint, 0},
    {L"TReflectSPoint2", TReflectSPoint2, 0},
    {L"TReflectWin", ::TReflectWin, 0},
    {L"TReflectMWin", ::TReflectMWin, 0},
    {L"TReflectWinTbl", ::TReflectWinTbl, 0},
    {L"TSunScene", ::TSunScene, 0},
};
// A row added or removed in any table without changing its number here stops the build. For
// example, a seventeenth row in kFirstTable makes the first comparison false.
static_assert(std::size(kFirstTable) == 16 && std::size(kSecondTable) == 53 && std::size(kReflectTable) == 21);

}  // namespace

// Returns the first element of an array that ends in nullptr, so a caller walks it until it meets
// the null. With no commands listed the array is just {nullptr}, and the first element read is
// already the end. The array is static, so the pointer stays valid after the return.
const wchar_t* const* unbuilt_commands() {
// The trailing comma in each expansion lets the names run straight into the closing nullptr inside
// one initialiser.
#define INSOLAR_UNBUILT_NAME(name) L## #name,
    static constexpr const wchar_t* kNames[] = {INSOLAR_UNBUILT_COMMANDS(INSOLAR_UNBUILT_NAME) nullptr};
#undef INSOLAR_UNBUILT_NAME
    return kNames;
}

// The function-local static is built on the first call, and C++ makes that first build happen once
// even if calls race. Every later call returns the same object.
const shell::SunApplication& application() {
    // Arguments are positional: the first and second tables, then not_built, then the reflection
    // table, then the load and unload callbacks for the model classes. not_built goes in as const
    // void*, so its type is erased here; whoever calls it must cast it back to void(*)(const
    // wchar_t*) first.
    static const shell::SunApplication app{kFirstTable, kSecondTable, reinterpret_cast<const void*>(&not_built),
                                           kReflectTable, &load_model_classes, &unload_model_classes};
    return app;
}

}  // namespace insolar

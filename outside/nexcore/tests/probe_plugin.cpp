// A small plug-in that exercises the kernel's selection wrappers and command registration from
// inside cadhost; the selection tests drive it with scripts and read what it prints.
#include "nexcore/commands.h"
#include "nexcore/drawing.h"
#include "nexcore/input.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/rxentry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Type names are sorted before printing, so the line does not depend on the order the selection
// returned. The tests match fixed text such as "fence 2: CIRCLE LWPOLYLINE".
void print_set(const wchar_t* what, TPickEntSet& set) {
    std::vector<std::wstring> types;
    for (int i = 0; i < set.Length(); ++i) types.push_back(set[i].GetType().str());
    std::sort(types.begin(), types.end());
    std::wstring line;
    for (const auto& t : types) line += L" " + t;
    VskGeLib::adsout << L"\n" << what << L" " << set.Length() << L":" << line.c_str() << L"\n";
}

// Closed outlines and circles of the building layer.
TRBList building_filter() {
    // Group 0 takes a comma list of entity types and group 8 the layer; an entity must match both.
    TRBList f;
    f.Append(RTDXF0, L"LWPOLYLINE,CIRCLE").Append(8, LAY_SUN_BUILD);
    return f;
}

void cmd_select() {
    TPickEntSet set;
    TRBList filter = building_filter();
    int rc = SelectEntities(L"\n选择建筑:", set, filter);
    // The status is printed before any set, so a cancelled selection shows only its status code.
    VskGeLib::adsout << L"\nstatus " << rc;
    if (rc == RTNORM) print_set(L"selected", set);
}

void cmd_all() {
    TPickEntSet set;
    TRBList closed;   // closed polylines thicker than 10
    // The -4 "&" test passes when group 70 has bit 1 set, that is a closed polyline. The -4 ">"
    // test compares the following group 39, the thickness, against 10.
    closed.Append(RTDXF0, L"LWPOLYLINE").Append(-4, L"&").Append(70, 1).Append(-4, L">").Append(39, 10.0);
    // X selects from the whole drawing without prompting, so the two point arguments stay null.
    int rc = set.Get(L"X", nullptr, nullptr, closed);
    VskGeLib::adsout << L"\nstatus " << rc;
    if (rc == RTNORM) print_set(L"all", set);
}

void cmd_fence() {
    TPickEntSet set;
    TRBList fence;
    // The fence is a single line across y = 5, from x -5 to x 35.
    fence.Append(RT3DPOINT, AcGePoint3d(-5, 5, 0)).Append(RT3DPOINT, AcGePoint3d(35, 5, 0));
    int rc = set.Get(L"F", fence.get());
    if (rc == RTNORM) print_set(L"fence", set);
    ads_point lo = {45, -5, 0}, hi = {65, 5, 0};
    TPickEntSet window;
    if (window.Get(L"C", lo, hi) == RTNORM) print_set(L"crossing", window);
    // The union and the difference reuse `set`, so they print after the fence and crossing results
    // they are built from.
    set += window;
    print_set(L"union", set);
    set -= window;
    print_set(L"difference", set);
    TPickEntSet copy(set);
    copy.BaseFilter(L"CIRCLE");
    print_set(L"circles", copy);
}

void cmd_pick() {
    TEntitySet ent;
    TRBList filter;
    filter.Append(RTDXF0, L"CIRCLE").Append(8, LAY_SUN_BUILD);
    int rc = SelectEntity(L"\n选择圆:", ent, filter);
    VskGeLib::adsout << L"\nstatus " << rc;
    if (rc != RTNORM) return;
    AcGePoint3d centre;
    double radius = -1;
    TWCString layer;
    // Group 10 gives the centre, 40 the radius and 8 the layer. The radius starts at -1 so that a
    // missing value shows in the output.
    ent.GetData(10, centre);
    ent.GetData(40, radius);
    ent.GetData(8, layer);
    VskGeLib::adsout << TWCString().Format(L"\npicked %s %g,%g r%g on %s\n", ent.GetType(), centre.x, centre.y,
                                           radius, layer);
}

void cmd_thick() {
    TEntitySet ent;
    TRBList filter = building_filter();
    AcGePoint3d at;
    // Prompts for a point and keeps an entity that passes the filter; the picked point comes back
    // through `at`.
    int rc = ent.FilterSelect1(100.0, L"\n点取外墙线:", filter, &at);
    VskGeLib::adsout << L"\nstatus " << rc;
    if (rc != RTNORM) return;
    double thickness = 0;
    ent.GetData(39, thickness);
    // The thickness is raised by 3000 and the colour set to 3. Modify then writes both back before
    // xdata is attached under the application name in group 1001.
    ent.SetData(39, thickness + 3000.0);
    ent.SetData(62, 3);
    rc = ent.Modify();
    TRBList xdata;
    xdata.Append(1001, L"_INSOLAR").Append(1000, L"楼号").Append(1000, L"1#");
    int xrc = ent.SetXData(xdata);
    VskGeLib::adsout << TWCString().Format(L"\nthick %s %d %d\n", ent.GetType(), rc, xrc);
}

void cmd_group() {
    TPickEntSet made;
    // Entities added between IncludeBegin and IncludeEnd are collected into `made`, here the two
    // new lines.
    made.IncludeBegin();
    VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 50, 0), AcGePoint3d(10, 50, 0)), 1);
    VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 60, 0), AcGePoint3d(10, 60, 0)), 1);
    made.IncludeEnd();
    print_set(L"recorded", made);
    made.MakeUnnamedGroup();
    // The drag starts from base (0,0); the script's next answer gives where the lines land.
    int rc = VskExport::DragMovePickSet(L"\n请点取插入位置<取消>: ", made, AcGePoint3d(0, 0, 0));
    VskGeLib::adsout << L"\nmoved " << rc << L"\n";
}

void cmd_erase() {
    TPickEntSet set;
    ads_point lo = {45, -5, 0}, hi = {65, 5, 0};
    if (set.Get(L"C", lo, hi) != RTNORM) return;
    set.Delete();
    TPickEntSet after;
    print_set(L"after delete", set);
    set.Delete();   // brings them back
    set.Erase();
}

void cmd_hello() { VskGeLib::adsout << L"\nhello from the probe\n"; }

const STArxCommandTable kCommands[] = {
    {L"NXSELECT", cmd_select, ACRX_CMD_MODAL},
    {L"NXALL", cmd_all, ACRX_CMD_MODAL},
    {L"NXFENCE", cmd_fence, ACRX_CMD_MODAL},
    {L"NXPICK", cmd_pick, ACRX_CMD_MODAL},
    {L"NXTHICK", cmd_thick, ACRX_CMD_MODAL},
    {L"NXGROUP", cmd_group, ACRX_CMD_MODAL},
    {L"NXERASE", cmd_erase, ACRX_CMD_MODAL},
    {L"NXHELLO", cmd_hello, ACRX_CMD_MODAL},
};
// The number of table rows, eight, passed with the table to both registration calls.
constexpr int kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

}  // namespace

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        // Unlocking lets the host unload the plug-in later.
        acrxDynamicLinker->unlockApplication(app);
        VskSubExport::RegisterClassId();
        // The commands register under group NXPROBE, the same name that is removed on unload.
        VskAddCommand(L"NXPROBE", kCommands, kCommandCount, 0);
        // When the custom flags have the value 8 set, the demand-load entries are not written; the
        // registration test checks this.
        if (!(GetCustomFlag() & 8)) {
            InitDLRegistry(/*module=*/nullptr, L"NXPROBE");   // the library is found from the caller
            UpdateDLRegistry(L"NXPROBE", kCommands, kCommandCount);
        }
        break;
    case AcRx::kUnloadAppMsg:
        acedRegCmds->removeGroup(L"NXPROBE");
        break;
    default:
        break;
    }
    // Every message, handled or not, reports success.
    return AcRx::kRetOK;
}

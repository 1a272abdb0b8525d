// A probe plug-in that runs the snapping point jigs and the wall segment jig's wrappers from
// cadhost scripts and prints what they return (and how the point jig's marker stood when the drag
// ended).
#include "insolar/reflection/osnap_point_jig.h"
#include "insolar/reflection/wall_segment_jig.h"

#include "nexcore/commands.h"
#include "nexcore/drawing.h"
#include "nexcore/entity_base.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/wcstring.h"

#include "platform/host/aced.h"
#include "platform/host/rxentry.h"

namespace {

void report(const wchar_t* what, int rc, int keyword, const double* p, int on_wall) {
    const XOsnapDragReport& r = LastOsnapDragReport();
    resbuf ortho{};
    int orthomode = acedGetVar(L"ORTHOMODE", &ortho) == RTNORM ? ortho.resval.rint : -1;
    VskGeLib::adsout << TWCString().Format(
        L"\n%s rc=%d kw=%d point=%.4f,%.4f,%.4f onwall=%d kind=%d bits=%d rect=%d marker=%.4f,%.4f corner=%.4f,%.4f "
        L"ortho=%d\n",
        what, rc, keyword, p[0], p[1], p[2], on_wall, r.SnapKind, r.MarkerBits, r.IsRect, r.Point.x, r.Point.y,
        r.Corner.x, r.Corner.y, orthomode);
}

/// The start point of a chain: no base, keyword R.
void cmd_point() {
    double p[3] = {-1, -1, 0};
    int keyword = 0, on_wall = -1;
    int rc = DragOsnapPoint(nullptr, L"\n请点取起点[矩形(R)]<退出>:", p, L"R", &keyword, &on_wall);
    report(L"WSNAPPT", rc, keyword, p, on_wall);
}

/// The next point from a base point read first.
void cmd_from() {
    ads_point base = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\n基点:", base) != RTNORM) return;
    double p[3] = {base[0], base[1], base[2]};
    int keyword = 0, on_wall = -1;
    int rc = DragOsnapPoint(base, L"\n请点取下一点<退出>:", p, nullptr, &keyword, &on_wall);
    report(L"WSNAPFROM", rc, keyword, p, on_wall);
}

/// The opposite corner of a rectangle from a corner read first.
void cmd_rect() {
    ads_point corner = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\n第一角点:", corner) != RTNORM) return;
    double p[3] = {corner[0], corner[1], corner[2]};
    int keyword = 0;
    int rc = DragRectCorner(corner, L"\n另一角点<退出>:", p, L"U", &keyword);
    report(L"WSNAPRECT", rc, keyword, p, -1);
}

/// Reads two points for the wall segment wrappers.
bool two_points(ads_point a, ads_point b) {
    return acedGetPoint(nullptr, L"\n起点:", a) == RTNORM && acedGetPoint(nullptr, L"\n第二点:", b) == RTNORM;
}

void print_segment(const wchar_t* what, int rc, int keyword, const double* p, double value, int on_wall) {
    VskGeLib::adsout << TWCString().Format(L"\n%s rc=%d kw=%d point=%.4f,%.4f,%.4f value=%.4f onwall=%d rev=%d\n", what,
                                           rc, keyword, p[0], p[1], p[2], value, on_wall, g_bRevWallFlag);
}

/// The next point of a straight segment, keywords "A E C U".
void cmd_seg_next() {
    ads_point start = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\n起点:", start) != RTNORM) return;
    double end[3] = {-1, -1, 0};
    int keyword = 0, on_wall = -1;
    int rc = DragWallNextPoint(start, L"\n下一点[弧墙(A)/结束(E)/闭合(C)/回退(U)]<结束>:", end, L"Arc End Close Undo",
                               &keyword, &on_wall);
    print_segment(L"WSEGNEXT", rc, keyword, end, 0, on_wall);
}

/// A point on an arc between two points.
void cmd_seg_arc() {
    ads_point a = {0, 0, 0}, b = {0, 0, 0};
    if (!two_points(a, b)) return;
    double p[3] = {-1, -1, 0};
    int keyword = 0;
    int rc = DragArcThroughPoint(a, b, L"\n弧上一点:", p, nullptr, &keyword);
    print_segment(L"WSEGARC", rc, keyword, p, 0, -1);
}

/// The end point of an arc through a point.
void cmd_seg_end() {
    ads_point a = {0, 0, 0}, b = {0, 0, 0};
    if (!two_points(a, b)) return;
    double p[3] = {-1, -1, 0};
    int keyword = 0;
    int rc = DragArcEndPoint(a, b, L"\n终点:", p, nullptr, &keyword);
    print_segment(L"WSEGEND", rc, keyword, p, 0, -1);
}

/// The radius of an arc between two points.
void cmd_seg_radius() {
    ads_point a = {0, 0, 0}, b = {0, 0, 0};
    if (!two_points(a, b)) return;
    double radius = -1, none[3] = {0, 0, 0};
    int keyword = 0;
    int rc = DragArcRadius(a, b, L"\n半径:", &radius, nullptr, &keyword);
    print_segment(L"WSEGRADIUS", rc, keyword, none, radius, -1);
}

/// Toggles automatic snapping.
void cmd_auto() {
    g_bWallAutoSnap = g_bWallAutoSnap ? 0 : 1;
    VskGeLib::adsout << TWCString().Format(L"\nautosnap=%d\n", g_bWallAutoSnap);
}

const STArxCommandTable kCommands[] = {
    {L"WSNAPPT", cmd_point, ACRX_CMD_MODAL},
    {L"WSNAPFROM", cmd_from, ACRX_CMD_MODAL},
    {L"WSNAPRECT", cmd_rect, ACRX_CMD_MODAL},
    {L"WSNAPAUTO", cmd_auto, ACRX_CMD_MODAL},
    {L"WSEGNEXT", cmd_seg_next, ACRX_CMD_MODAL},
    {L"WSEGARC", cmd_seg_arc, ACRX_CMD_MODAL},
    {L"WSEGEND", cmd_seg_end, ACRX_CMD_MODAL},
    {L"WSEGRADIUS", cmd_seg_radius, ACRX_CMD_MODAL},
};
constexpr int kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

}  // namespace

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* app) {
    switch (msg) {
    case AcRx::kInitAppMsg:
        acrxDynamicLinker->unlockApplication(app);
        VskSubExport::RegisterClassId();
        VskSubExport::RegisterEntityClasses();
        VskAddCommand(L"WSNAPPROBE", kCommands, kCommandCount, 0);
        break;
    case AcRx::kUnloadAppMsg:
        acedRegCmds->removeGroup(L"WSNAPPROBE");
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}

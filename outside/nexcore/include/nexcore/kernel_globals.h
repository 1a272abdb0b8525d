#pragma once
// Process-wide tolerances, switches and paths of the kernel. Plug-ins read them directly and hold
// them for a scope with TPushValue or TPushPrec (guards.h).
#include "nexcore/wcstring.h"

class AcDbDatabase;

namespace VskGeLib {
/// Effective snap distance in drawing units: lengths up to it count as zero.
extern double _DIST_SNAP;
/// The snap distance as the user set it, in millimetres; _DIST_SNAP follows it through
/// SetDistSnap, scaled to the current drawing's unit.
extern double _distSnap;
/// Distance tolerance of geometric tests (drawing units).
extern double g_distZero;
/// Angle tolerance in radians.
extern double g_angleZero;
/// Tolerance of plain floating-point comparisons.
extern double g_fZero;
/// Largest chord deviation (drawing units) when arcs and circles are approximated by segments.
extern double g_nCirDeviation;
/// Non-zero during analysis runs: ray-crossing counts take the fast path.
extern int g_bFastCalMode;
/// Non-zero while models are collected: slab outlines are taken as thick polylines.
extern int g_bSlabThickPolyline;
/// Non-zero: searches print their progress on the command line.
extern int g_bEchoSearch;
/// Angle snap in radians: directions closer than this count as the same.
extern double _angSnap;
/// Non-zero while the kernel explodes entities for object snaps: entities draw only the
/// geometry one snaps to.
extern int g_bOsnapExpl;
/// The kernel's application folder, with a trailing '/': the folder of the kernel library.
extern TWCString g_sAppPath;
/// The drawing the kernel works on; null means the host's working database.
extern AcDbDatabase* g_pCurrentDb;
/// The host's release as a number (its ACADVER, 18.0): code written for releases after 16.11
/// takes the newer paths.
extern double g_nAcadVer;

/// Sets _distSnap (millimetres) and recomputes _DIST_SNAP for the current drawing's unit.
void SetDistSnap(double snap_mm);
}  // namespace VskGeLib

/// Non-zero while walls are made against the run of their base curves (an arc picked end first):
/// a wall made from a start point, end point and arc then gets wall flag bit 2 (TWallData::kReversed).
extern int g_bRevWallFlag;
/// Distance precision of wall searches in millimetres: how far a search box reaches beyond the
/// segment it is made for.
extern double g_nDistPrec;

/// Walking steps of the 3D views (arrow keys): one step walks g_nWalkDistStep millimetres (1000,
/// one metre; the views divide by 1000 to get metres) and turns or tilts by g_nWalkAngleStep
/// radians (π/36, five degrees). A held key's repeat count multiplies both.
extern int g_nWalkDistStep;
extern double g_nWalkAngleStep;

namespace VskExport {
/// Whether the key `vk` (VK_SHIFT, VK_CONTROL, ...) is held down now (GetKeyState's high bit).
bool IsKeyPressed(int vk);
}  // namespace VskExport

namespace nexcore {
/// VskGeLib::g_pCurrentDb when set, else the host's working database (may be null).
AcDbDatabase* current_database();
}  // namespace nexcore

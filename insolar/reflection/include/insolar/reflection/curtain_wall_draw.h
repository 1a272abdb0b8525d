#pragma once
// Drawing curtain walls: the command DrawCurtainWalls with its panel and prompt loop (straight
// walls point by point, arcs, rectangles and walls along a building's outline), the creation of one
// wall piece that refuses openings and overlaps and divides the walls it crosses, and the small
// wall operations beside it (end flags, openings to their walls, crossings of axis lines).
#include "nexcore/ge_curve.h"
#include "platform/mfc/afx.h"

class CDrawGlassWallDlg;
class TPickEntSet;

/// The command: opens the panel "绘制幕墙" beside the command line and runs DrawCurtainWallLoop
/// with it (CMDECHO 0 and the drawing's query switch 0 meanwhile).
void DrawCurtainWalls();

/// The prompt loop of the drawing command with the panel `panel` (null: straight mode, a height of
/// 24 m and base elevation 0). RTNORM when the user leaves a start prompt; RTCAN when a start
/// prompt, the rectangle prompt or the outline selection is cancelled by the user rather than by
/// the panel.
int DrawCurtainWallLoop(CDrawGlassWallDlg* panel);

/// Makes the curtain walls of `segment` from base elevation `elevation` up `height`: each half the
/// sunlight-window thickness wide on both sides, on LAY_CURTWALL, wall flag 0x800 (0x802 with
/// `reversed`), glass type `glass`. Existing walls the segment crosses are divided there and the
/// new wall is cut at the crossings; pieces shorter than GetMinWallLength are dropped. RTERROR,
/// changing nothing, when the segment is shorter than GetMinWallLength, passes through an opening
/// ("\n墙体不能穿越已经存在的门窗!") or runs along a wall whose height range it overlaps
/// ("\n不能与已有墙重叠!"). When the walls around cannot be selected the wall is made uncut.
int CreateCurtainWalls(QVGeCurveSegment segment, double height, double elevation, int reversed, CString glass);

/// The shortest wall of the current drawing: its record's value, or 20 in millimetre units (0.02
/// in a metre drawing) without one.
double GetMinWallLength();

/// The command: flips the end flag (bit 0x80) of the selected walls that have a free end.
void ToggleWallEndFlag();

/// Replaces the openings (VSK_OPENING) in `set` by the walls they belong to.
void ExpandOpeningSelection(TPickEntSet& set);

/// The crossing of `segment` taken as an endless line with the one LINE, ARC or CIRCLE on
/// LAY_AXIS that the crossing window `corner1`-`corner2` meets, or of the first two such curves
/// with each other when it meets more. RTNORM with the point in `at`; RTERROR when there is no
/// curve or no crossing.
int PickAxisIntersection(const QVGeCurveSegment& segment, const TADSGePoint3d& corner1, const TADSGePoint3d& corner2,
                         TADSGePoint3d& at);

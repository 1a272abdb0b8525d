#pragma once
// One side of a building outline picked on the plan, and the window blocks laid along it: shared by
// the commands that place sunlight windows on walls.
#include "nexcore/ge_curve.h"
#include "nexcore/ge_point.h"
#include "nexcore/selection.h"

struct TWinInsertValues;
struct resbuf;

namespace insolar::analysis {

/// What a pick of a building side came to.
enum class SidePick {
    Found,      // `BuildingSide` is filled
    Ended,      // no building picked (Enter, an error)
    Cancelled,  // the prompt was cancelled (by the user or by a panel)
    Keyword,    // one of the keywords was typed
    Invalid,    // an open or flat outline: "\n选择无效!" was printed
    NoSide,     // the point lies on no side of the outline
};

/// The side under a picked point, in the run of the counter-clockwise outline.
struct BuildingSide {
    TEntitySet entity;           // the building picked
    QVGeDirectionCurve side;
    TADSGePoint3d picked;        // WCS, at z 0, on the side
    double elevation = 0;        // the building's base
    double height = 0;
};

/// Asks with `prompt` for a point on a building (slab, closed polyline or circle within 100 mm)
/// and finds the side under it. An outline with fewer than two nodes, an open one, or one whose
/// height does not exceed the snap distance prints "\n选择无效!" and gives Invalid. `keywords`
/// (blank-separated, may be null) are offered at the prompt.
SidePick pick_building_side(const wchar_t* prompt, BuildingSide& out, const wchar_t* keywords = nullptr);

/// A window block on a side: its bottom corner in plan (z 0), rotation (radians, WCS) and width.
struct SideWindow {
    TADSGePoint3d corner;
    double rotation = 0;
    double width = 0;
};

/// The window that runs `length` along `side` with its middle `middle` from the side's start: as
/// wide as the chord of that run (the run itself on a straight side), turned to the run direction
/// at its middle, or against it with `against_run`, its corner half the width back from the middle.
SideWindow window_on_side(const QVGeDirectionCurve& side, double middle, double length, bool against_run);

/// Inserts a window at `corner` with `rotation` and `width`, stacked over the repeat count of floors
/// of `v` from its sill up, floor and window number from `v`; `xdata` (may be null) goes to every
/// insert. False when a window could not be inserted (its block is nowhere to be found): the host
/// has said why, and the command ends rather than repeat the same failure for every floor.
bool insert_window_stack(const TADSGePoint3d& corner, double rotation, double width, const TWinInsertValues& v,
                         const resbuf* xdata);

}  // namespace insolar::analysis

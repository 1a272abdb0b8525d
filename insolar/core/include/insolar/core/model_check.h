#pragma once
// The coordinate check run on every selection of a building model: far from the origin the
// doubles of the analysis lose the precision it needs.
class TPickEntSet;

/// Shows a warning message box (OK only) when the larger absolute x or the larger absolute y of
/// the corners of the extents of `set` exceeds 2e7 drawing units (a value equal to the limit
/// passes). The set is not changed, nothing is reported to the caller, and a set without
/// geometry passes silently.
void CheckModelCoordinates(TPickEntSet& set);

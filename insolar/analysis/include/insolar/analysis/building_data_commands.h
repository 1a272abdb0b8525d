#pragma once
// Commands that write and query the building data of model objects (building name and group,
// the window a building outline belongs to) and the household number of windows and points.

/// Asks a building name (Enter clears it), writes it as the first item of the "_INSOLAR" data of
/// the selected model objects and, when a point is given, labels it there.
void TBuildName();
/// Asks a building group (Enter clears it) and writes it as the second item of the "_INSOLAR"
/// data of the selected model objects.
void TBuildGroup();
/// Marks one building outline as belonging to a window number and floor (0 removes the mark);
/// a marked outline turns magenta.
void TWinBuild();
/// Writes (or, on Enter, clears) the household number of the selected windows and points in
/// their "OWNER" attribute, optionally prefixed with the floor number ("3-201").
void TWinOwner();
/// Selects every model object whose building name (TGroupInq: group) equals that of a picked
/// object, letter case aside, and says how many there are and how many of them are windows.
void TNameInq();
void TGroupInq();

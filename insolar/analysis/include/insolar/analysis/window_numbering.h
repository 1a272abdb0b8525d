#pragma once
// Renumbering of sunlight windows and analysis points after placement: floor by floor in plan
// order, or one floor or window number written on many at once. Windows and points carry the label
// "floor-number" in their first attribute and the number in their second.

/// Renumbers the selected windows from a start number, floor by floor: lowest floor first, each
/// floor from west to east (windows within 100 mm of each other in x from south to north). Both
/// attributes get the new number; a label without a hyphen keeps its text.
void TOrderSunWin();
/// The same for analysis points; their labels are left as they are.
void TOrderSunPt();
/// Writes one floor number, typed with the first selected insert's as default, into the labels of
/// the selected windows and points ("3-2" becomes "5-2").
void TChWinFlr();
/// Writes one window number into both attributes of the selected windows and points.
void TChWinidx();

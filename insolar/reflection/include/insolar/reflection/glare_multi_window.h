#pragma once
// TReflectMWin: all selected sunlight windows against all selected curtain walls at once, written
// as the table "窗光污染影响分析表" under a note of the settings: per window the influence periods,
// the total influence time and the luminance range, windows over the time limit in red.

/// The multi-window glare analysis command.
void TReflectMWin();

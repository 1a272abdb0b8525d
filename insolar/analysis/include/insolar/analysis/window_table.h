#pragma once
// The window sunlight table TWinSunAna: the sunlit periods, total and longest effective sunlight
// of every selected window, by cumulative building groups or against selected obstructions,
// written into model space as a coloured table with its settings line and note.
#include "platform/mfc/afx.h"

class TWinSunlightInfo;

/// The command: selects windows (and obstructions, or runs by groups), asks the parameters and
/// the table point, and writes the table. Nothing is written unless the whole run completes.
void TWinSunAna();

/// Reads "low～high" (or a single number, giving low = high) from `text`; a part without a number
/// reads 0. Nothing checks the order of the two.
void ParseTimeRange(const CString& text, double& low, double& high);

/// "low～high", or one value when they lie within 1e-6: whole numbers (rounded half away from
/// zero) with `whole`, else "%.2f".
CString FormatValueRange(double low, double high, bool whole);

/// The table's floor order: floor number, then window position number (-1, 0 or 1).
int CompareByFloor(const TWinSunlightInfo* a, const TWinSunlightInfo* b);

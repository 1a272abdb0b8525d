#pragma once
// Finding and selecting a combo box or list box item by its whole text. Matching regards letter
// case, so names that differ only in case stay distinct and a prefix never selects an item.
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/controls.h"

/// Index of the first item whose text equals `text`, -1 when none.
int FindComboString(CComboBox& combo, CString text);
/// Makes the first item equal to `text` the current selection; false (selection unchanged) when none.
bool SelectComboString(CComboBox& combo, CString text);
/// Index of the first item whose text equals `text`, -1 when none.
int FindListBoxString(CListBox& list, CString text);
/// Makes the first item equal to `text` the current selection; false (selection unchanged) when none.
bool SelectListBoxString(CListBox& list, CString text);

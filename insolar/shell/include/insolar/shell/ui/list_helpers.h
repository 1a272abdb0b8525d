#pragma once
// Finding and selecting a combo box or list box item by its whole text. Matching regards letter
// case, so names that differ only in case stay distinct and a prefix never selects an item.
#include "platform/mfc/afx.h"
#include "platform/mfc/ui/controls.h"

#include <vector>

class CDataExchange;

/// Index of the first item whose text equals `text`, -1 when none.
int FindComboString(CComboBox& combo, CString text);
/// Makes the first item equal to `text` the current selection; false (selection unchanged) when none.
bool SelectComboString(CComboBox& combo, CString text);
/// Index of the first item whose text equals `text`, -1 when none.
int FindListBoxString(CListBox& list, CString text);
/// Makes the first item equal to `text` the current selection; false (selection unchanged) when none.
bool SelectListBoxString(CListBox& list, CString text);

namespace insolar::shell {

/// A length as the panels show it: "%g".
CString format_g(double value);
/// Fills a combo box of lengths: `history` first (typed texts, newest first), then the standard
/// values `first_mm`, `first_mm` + 300 ... `last_mm` times `unit` (the drawing's unit scale); selects
/// the item of `value_mm` times `unit` and takes the value back from that text (in millimetres).
void fill_length_combo(CComboBox& combo, const std::vector<CString>& history, double first_mm, double last_mm,
                       double unit, double& value_mm);
/// Selects the item "%g" of `value` (drawing units); when there is none, the text goes in as the
/// first item, is selected and goes to the head of `history`.
void remember_length(CComboBox& combo, std::vector<CString>& history, double value);

/// A length control's text read as a number in drawing units; a text that is no number shows
/// "请输入一个数值。" and fails the exchange.
double read_length(CDataExchange* dx, int id);

}  // namespace insolar::shell

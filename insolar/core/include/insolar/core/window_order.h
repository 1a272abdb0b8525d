#pragma once
// Household order of sunlight windows (the comparators themselves are members of
// TWinSunlightInfo), the key shared by the three window sort orders
// ("层号-户号-窗位", "窗位-层号-户号", "户号-窗位-层号") of the window and approval tables.

/// Orders household texts such as "2-101" and "10-101": when both hold a "-" and both parts
/// before it are all digits, those parts compare as integers (2 before 10) and equal ones fall to
/// the label order of the parts after the dash; every other pair compares whole by the label
/// order (VskExport::UCmpLabel). Negative, 0 or positive; null counts as empty.
int CompareHousehold(const wchar_t* a, const wchar_t* b);

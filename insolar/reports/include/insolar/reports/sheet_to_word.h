#pragma once
// Table entities into Word: the command TSheet2Word, which writes the selected tables into a new
// document, and the two writers the report commands use to write one table at the cursor of a
// document made from a template.
#include <cstdint>

class TDbSheet;
class CWordApplication;

/// The Word colour index of a host colour index (the colour of a table's title): 1 red -> 6,
/// 2 yellow -> 7, 3 green -> 4, 4 cyan -> 3, 5 blue -> 2, 6 magenta -> 5, 7 white -> 8, 8 -> 13,
/// 9 -> 14, 10 -> 11, 11 -> 10, 12 -> 9, 13 -> 12, 14 -> 16, 15 -> 15; any other value black (1).
std::int16_t AciToWordColor(std::int16_t color);

/// Writes `sheet` as a Word table at the cursor of `word`'s active document, the cursor ending
/// below it. `flag` 0 writes the title paragraph first and the table in 9 pt; 1 no title and
/// 12 pt. 1 when written, 0 when the user broke off (the rows written so far stay).
int WriteSheetToWord(const TDbSheet* sheet, CWordApplication* word, int flag);
/// The regional reports' variant: the title paragraph (12 pt) only with `flag` 1, the table in
/// 12 pt with row 0 bold, and row 1 too with `flag` 1.
int WriteSheetToWordJin(const TDbSheet* sheet, CWordApplication* word, int flag);

/// The command: the selected table entities, in selection order, into a new Word document
/// chosen in a save dialog (a ".doc" name is written as ".docx").
void TSheet2Word();

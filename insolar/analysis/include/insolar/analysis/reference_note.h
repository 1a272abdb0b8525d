#pragma once
// The note written under analysis results: they are for reference only.
#include "platform/host/gegeom.h"

namespace insolar::analysis {
/// The note's text.
extern const wchar_t* const kReferenceNote;
/// Adds the note to model space at `at` with the host's `attachment` (1 top-left ... 9
/// bottom-right), wrapped at `pageWidth` millimetres of paper (0: one line): layer PUB_TEXT,
/// colour 1, text style 8, 3.5 mm high at the drawing's print scale, lines 0.875 apart. False
/// when it could not be added.
bool AddReferenceNote(const AcGePoint3d& at, int attachment, double pageWidth);
}  // namespace insolar::analysis

#pragma once
// The affected ranges of curtain-wall reflections over a span: TReflectScope draws the regions
// mirrored light reaches at every moment and unites them with the host's UNION; TReflectScope2
// unites them itself, per curtain wall and across walls, before drawing.

/// Selects curtain walls and obstructions, asks the span and the analysis height ("影响范围") and
/// draws the affected range on the shadow layer. A user break draws nothing.
void TReflectScope();
/// The same with the dialog "遮挡范围", united before drawing; it asks for no break.
void TReflectScope2();

#pragma once
// The multi-point analysis TSunMPoint: the grid engine over a window or closed outline of the
// plan, coloured hour labels on every node and the reference note below the grid.

/// The command: selects the model, asks the parameters and the window, writes the labels and the
/// note. A cancel, an invalid outline, refused input or a break while shadows are found writes
/// nothing.
void TSunMPoint();

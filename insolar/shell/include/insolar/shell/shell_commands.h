#pragma once
// The commands whose whole work lies in the shell.

/// Erases analysis results: texts, lines, polylines, regions, rays, 3D faces and the kernel's
/// texts and messages on the layer "QV_GRID" or the result layer (LAY_SUN_SHADOW), picked by the
/// user. Blocks, tables and every other kind of entity stay, as do results on other layers. A
/// cancelled or empty selection erases nothing.
void TDelShadow();

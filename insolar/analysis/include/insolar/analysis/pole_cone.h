#pragma once
// The sun seen from one point: the pole-shadow diagram TPoleDiagram and the light cone TLightCone.

/// Asks the point and the pole dialog (and, for the reverse diagram, the obstructions), then per
/// pole height the curve of the pole's top (reverse) or of its shadow tip (normal) over the day on
/// "QV_GRID" with its height labels, and for the highest height the rays with their clock labels
/// (reverse: broken inside the obstructions, with a fan of faces). Curves, rays and faces form one
/// unnamed group. A cancel draws nothing.
void TPoleDiagram();

/// Asks the point, the point dialog and the obstructions, then per time step with the sun up a ray
/// toward the sun out to a radius beyond the buildings south of the point: blocked rays in colour 1
/// (undrawn inside the obstructions), clear ones in colour 2, each with its sun data, and a fan of
/// faces between consecutive rays in one unnamed group. A cancel draws nothing.
void TLightCone();

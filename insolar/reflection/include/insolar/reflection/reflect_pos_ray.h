#pragma once
// The reflected rays through one point: TReflectPosRay ("定点光线") draws, for every moment of a
// span and every glass face whose mirrored sunlight reaches the picked point with both legs free,
// the ray from the glass toward the sun, the line from the glass to the point and the time with the
// reflected brightness.

/// Selects curtain walls and obstructions, asks the analysis point and the moment or span, and
/// draws per found face one anonymous group on the shadow layer in the colour of its moment (moment
/// k from 0 takes colour (k mod 255) + 1). Prints "\n未找到通过分析点的反射光线" when no moment
/// finds any.
void TReflectPosRay();

#pragma once
// The areas that curtain walls light with mirrored sunlight, moment by moment: TReflectArea
// ("反射范围") draws each moment's regions in the moment's colour with its clock time, labelled
// below the moment's lowest edge as read along the sun's azimuth.

/// Selects curtain walls and obstructions, asks the moment or span and the analysis height, and
/// draws per moment, on the shadow layer, the host regions the mirrored light reaches (each
/// carrying "日照时刻" = hh:mm) and a label of that time, together one anonymous group. Moment k
/// (from 0) takes colour (k mod 255) + 1. A user break keeps the moments already drawn.
void TReflectArea();

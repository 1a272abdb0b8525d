#pragma once
// Two checks of single walls against a light direction given by a drawn line (from its start
// toward its end): the shadow outlines the walls cast, and the rays their top edges mirror.

/// Asks for a line ("\n请选择入射光线:") and walls ("\n请选择墙面:"), and writes for each wall the
/// outlines of the shadow its face casts on the plane 1 m up (z = 1000 in a millimetre drawing,
/// 1 in a metre drawing), on the current layer, arcs divided at SunDivPrec; "\n未找到阴影区域!"
/// for a wall that casts none. Other entities are passed over.
void TWallFaceShadow();

/// Asks for a line and walls as TWallFaceShadow does, and draws, on the current layer, the light
/// mirrored at the top edge of each wall's face: a line from each top point (the two ends of a
/// straight wall; the nodes of a curved one divided at SunDivPrec) down to z = 0 along the mirrored
/// direction. Points whose light meets the back of the face, and mirrored light that runs level
/// (it never reaches z = 0), draw nothing.
void TWallFaceReflect();

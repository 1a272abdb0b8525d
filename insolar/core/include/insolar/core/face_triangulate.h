#pragma once
// Splits a 3D face of three or four corners into triangles whose edges are, as a rule, no longer
// than a reference length; the surface sunlight analysis evaluates the triangles one by one.
#include "nexcore/ge_face.h"

/// Appends to `out` (which owns them) triangles covering `face`, each edge as a rule no longer
/// than `x` (drawing units). Triangles are faces whose fourth corner repeats the third.
/// - A triangle with every edge <= x is appended as a copy of `face`.
/// - A triangle with equal division counts on all edges is cut into four midpoint triangles
///   (odd count) or a strip along V1-V2 plus its top (even count); otherwise its longest edge is
///   cut in proportion to the counts. The smaller triangles are split again.
/// - A rectangle gets a grid of ceil-like counts per side, two triangles a cell (the cell
///   diagonals may exceed x); any other quadrilateral is cut along its shorter diagonal.
/// The three corners of a triangle are the face's distinct corners in order, whichever vertex
/// repeats. A face with fewer than three distinct corners has no area and yields nothing; a
/// reference length that is not positive leaves the face whole (one copy appended).
void SplitFaceToTriangles(const QVGe3DFace& face, TDPtrList<QVGe3DFace>& out, double x);

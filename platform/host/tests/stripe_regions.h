#pragma once
// Stripe regions like those the reflection analyses draw for a curved glass wall: the wall stands
// on an arc in planar pieces, and each piece mirrors the sunlight onto the ground as a
// parallelogram from its foot along the mirrored light. Neighbouring pieces mirror along slightly
// different directions, so their stripes overlap (glass curving toward the light) or leave thin
// wedges between them (curving away); stripes of two moments cross.
#include "platform/host/dbregion.h"

#include <cmath>
#include <memory>
#include <vector>

namespace stripe_regions {

struct ArcWall {
    double cx = 0, cy = 0, radius = 20;   // the arc's centre and radius
    double from = 0, to = 1;              // its angles (radians), counter-clockwise
    double height = 30;
    int pieces = 100;
    bool glass_inside = true;             // the glass faces the centre (else away from it)
};

/// One stripe per piece of `wall` that the light travelling along (dx, dy, dz) (dz < 0) meets on
/// its glass, as a region of one counter-clockwise outline at elevation 0.
inline std::vector<std::unique_ptr<AcDbRegion>> stripes(const ArcWall& wall, double dx, double dy, double dz) {
    std::vector<std::unique_ptr<AcDbRegion>> out;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx /= length, dy /= length, dz /= length;
    for (int i = 0; i < wall.pieces; ++i) {
        const double a0 = wall.from + (wall.to - wall.from) * i / wall.pieces;
        const double a1 = wall.from + (wall.to - wall.from) * (i + 1) / wall.pieces;
        const AcGePoint2d p0(wall.cx + wall.radius * std::cos(a0), wall.cy + wall.radius * std::sin(a0));
        const AcGePoint2d p1(wall.cx + wall.radius * std::cos(a1), wall.cy + wall.radius * std::sin(a1));
        // The piece's level normal on the glass side.
        const double am = (a0 + a1) / 2, side = wall.glass_inside ? -1 : 1;
        const double nx = side * std::cos(am), ny = side * std::sin(am);
        const double dn = dx * nx + dy * ny;
        if (!(dn < 0)) continue;   // the light meets the back of the piece
        // Mirrored light: the level part turns about the normal, the fall stays; the top edge
        // lands `height` / -dz along it.
        const double rx = dx - 2 * dn * nx, ry = dy - 2 * dn * ny, reach = wall.height / -dz;
        const AcGePoint2d q0(p0.x + rx * reach, p0.y + ry * reach), q1(p1.x + rx * reach, p1.y + ry * reach);
        AcDbRegion::Face face;
        face.outer.points = {p0, p1, q1, q0};
        face.outer.bulges.assign(4, 0.0);
        auto region = std::make_unique<AcDbRegion>();
        region->host_set(AcGeVector3d::kZAxis, 0, {face});   // turned counter-clockwise
        out.push_back(std::move(region));
    }
    return out;
}

}  // namespace stripe_regions

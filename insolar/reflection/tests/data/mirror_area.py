"""The ground that sunlight mirrored by one glass rectangle reaches past solid obstacles, by the
mirror construction, measured with shapely (no part of the engine is used):
  1. the shadow each solid casts on the glass plane along the light: the convex hull of its
     corners (a box) or of points of its top and bottom circles (an upright cylinder) moved along
     the light onto the plane, in the plane's coordinates along the glass's sides u and w;
  2. the glass less those shadows, kept on the side of the plane z = h that the mirrored light
     comes from, carried along the mirrored light onto that plane (an affine map);
  3. less each solid's shade in the mirrored light: the hull of its part between the glass and
     the plane moved along the mirrored light onto the plane.
Solids must lie wholly in front of the glass, and u must be level.

lit(glass, solids, d, h) gives the shapely geometry of one moment; sun(minute, latitude,
declination) the direction sunlight travels at a minute of solar time.
glass = (b0, u, w); a solid is ("box", lo, hi) or ("round", (cx, cy, z0), (radius, 0, z1))."""
import math

from shapely.affinity import affine_transform
from shapely.geometry import MultiPoint, Polygon, box
from shapely.ops import unary_union

CIRCLE_POINTS = 1440


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(a, s):
    return tuple(x * s for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    return mul(a, 1 / math.sqrt(dot(a, a)))


def sun(minute, latitude, declination):
    """The unit direction sunlight travels at `minute` of solar time."""
    phi, delta = math.radians(latitude), math.radians(declination)
    omega = math.radians(15 * (minute / 60 - 12))
    up = math.sin(phi) * math.sin(delta) + math.cos(phi) * math.cos(delta) * math.cos(omega)
    east = -math.cos(delta) * math.sin(omega)
    north = math.cos(phi) * math.sin(delta) - math.sin(phi) * math.cos(delta) * math.cos(omega)
    return unit((-east, -north, -up))


def points(solid, z_range=None):
    """Corners of a box, or points of a cylinder's circles, between the heights of z_range."""
    kind, lo, hi = solid
    z0, z1 = lo[2], hi[2]
    if z_range:
        z0, z1 = max(z0, z_range[0]), min(z1, z_range[1])
        if z1 <= z0:
            return []
    if kind == "box":
        return [(x, y, z) for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (z0, z1)]
    r = hi[0]
    return [(lo[0] + r * math.cos(2 * math.pi * k / CIRCLE_POINTS), lo[1] + r * math.sin(2 * math.pi * k / CIRCLE_POINTS), z)
            for k in range(CIRCLE_POINTS) for z in (z0, z1)]


def lit(glass, solids, d, h):
    b0, u, w = glass
    assert abs(u[2]) < 1e-12, "a level side u"
    n = unit(cross(u, w))
    if dot(n, d) >= 0:
        return Polygon()
    r = sub(d, mul(n, 2 * dot(d, n)))
    if abs(r[2]) < 1e-12:
        return Polygon()
    lu, lw = math.sqrt(dot(u, u)), math.sqrt(dot(w, w))
    eu, ew = mul(u, 1 / lu), mul(w, 1 / lw)
    # 1. Shadows on the glass plane, in the plane's coordinates.
    shadows = []
    for solid in solids:
        on_plane = []
        for p in points(solid):
            ahead = dot(n, sub(p, b0))
            assert ahead > 0, "solids in front of the glass"
            g = add(p, mul(d, -ahead / dot(n, d)))
            on_plane.append((dot(sub(g, b0), eu), dot(sub(g, b0), ew)))
        shadows.append(MultiPoint(on_plane).convex_hull)
    # 2. The lit glass on the side of the plane the mirrored light comes from: z of the glass
    # point (a, b) is b0.z + b ew.z.
    b_at_h = (h - b0[2]) / ew[2] if abs(ew[2]) > 1e-12 else None
    lit_glass = box(0, 0, lu, lw)
    if b_at_h is not None:
        lit_glass = lit_glass.intersection(box(-1, b_at_h, lu + 1, lw + 1) if r[2] < 0 else box(-1, -1, lu + 1, b_at_h))
    lit_glass = lit_glass.difference(unary_union(shadows))
    # G = b0 + a eu + b ew, carried to Q = G + t r with t = (h - G.z) / r.z.
    k = 1 / r[2]
    gz0 = b0[2]
    matrix = [eu[0] - r[0] * k * eu[2], ew[0] - r[0] * k * ew[2], eu[1] - r[1] * k * eu[2], ew[1] - r[1] * k * ew[2],
              b0[0] + r[0] * k * (h - gz0), b0[1] + r[1] * k * (h - gz0)]
    ground = affine_transform(lit_glass, matrix)
    # 3. Shade in the mirrored light, from the solids' parts between the glass and the plane.
    shades = []
    for solid in solids:
        part = points(solid, (h, 1e300) if r[2] < 0 else (-1e300, h))
        if part:
            shades.append(MultiPoint([add(p, mul(r, (h - p[2]) / r[2]))[:2] for p in part]).convex_hull)
    return ground.difference(unary_union(shades))

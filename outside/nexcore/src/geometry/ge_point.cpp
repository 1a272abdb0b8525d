// Kernel points and point lists.
#include "nexcore/ge_point.h"

#include "ge_internal.h"
#include "nexcore/ge_curve.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "platform/host/aced.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <iterator>

// Full 3D distance, taken as the square root of the squared length of the difference. For example,
// (0,0,0) to (3,4,12) gives 13.
double TADSGePoint3d::Distance(const TADSGePoint3d& p) const { return std::sqrt((p - *this).asVector().lengthSqrd()); }

// Plan distance: z is ignored, so (0,0,0) to (3,4,100) gives 5.
double TADSGePoint3d::Distance2d(const TADSGePoint3d& p) const { return std::hypot(p.x - x, p.y - y); }

TADSGePoint3d& TADSGePoint3d::Normalize() {
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero, tiny or non-finite length leaves the point unchanged rather than dividing by it.
    if (length > VskGeLib::g_fZero && std::isfinite(length)) *this /= length;
    return *this;
}

// Perpendicular distance to the whole line through the two ends, using the cross product's length
// over the line's length. It is not clamped to the ends: for the line (0,0,0)-(2,0,0), both
// (1,3,0) and (5,3,0) give |(1,3,0)×(2,0,0)| / 2 = 6 / 2 = 3.
double TADSGePoint3d::Distance(const QVGeLine& line) const {
    AcGeVector3d d = (line.EndPoint() - line.StartPoint()).asVector();
    double len = d.length();
    // A line whose ends coincide has no direction, so the distance to its start is used.
    if (len == 0) return Distance(line.StartPoint());
    return (*this - line.StartPoint()).asVector().crossProduct(d).length() / len;
}

TADSGePoint3d& TADSGePoint3d::TransformBy(const AcGeMatrix3d& m) {
    transformBy(m);
    return *this;
}

// The translation that carries this point onto `to`.
AcGeMatrix3d TADSGePoint3d::GetMoveMatrix(const TADSGePoint3d& to) const {
    return AcGeMatrix3d::translation(AcGeVector3d(to.x - x, to.y - y, to.z - z));
}

// Equality within g_distZero, so it is not transitive: A == B and B == C can both hold while A !=
// C.
bool TADSGePoint3d::operator==(const TADSGePoint3d& p) const {
    return Distance(p) <= VskGeLib::g_distZero;
}

// Componentwise, so the result need not be either input; with MinPoint it grows a bounding box.
TADSGePoint3d MaxPoint(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

TADSGePoint3d MinPoint(const TADSGePoint3d& a, const TADSGePoint3d& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

// Needs count of at least one, and every argument passed as a double, because va_arg reads each as
// double.
double MaxOfDoubles(int count, ...) {
    va_list args;
    va_start(args, count);
    double best = va_arg(args, double);
    for (int i = 1; i < count; ++i) {
        double v = va_arg(args, double);
        if (v > best) best = v;
    }
    va_end(args);
    return best;
}

double MinOfDoubles(int count, ...) {
    va_list args;
    va_start(args, count);
    double best = va_arg(args, double);
    for (int i = 1; i < count; ++i) {
        double v = va_arg(args, double);
        if (v < best) best = v;
    }
    va_end(args);
    return best;
}

namespace {
// Coordinate-system codes of acedTrans: 0 world, 1 current user system.
constexpr int kWorldSystem = 0;
constexpr int kUserSystem = 1;

// Both codes are wrapped as result buffers for acedTrans. A nonzero displacement asks acedTrans to
// treat the input as a vector, not a position. The result starts at the origin.
TADSGePoint3d trans(const TADSGePoint3d& point, int from, int to, int displacement) {
    TGroups from_rb(from), to_rb(to);
    ads_point result = {0, 0, 0};
    acedTrans(point, from_rb, to_rb, displacement, result);
    return TADSGePoint3d(result);
}
}  // namespace

TADSGePoint3d UcsToWcs(TADSGePoint3d point, int displacement) {
    return trans(point, kUserSystem, kWorldSystem, displacement);
}

TADSGePoint3d WcsToUcs(TADSGePoint3d point, int displacement) {
    return trans(point, kWorldSystem, kUserSystem, displacement);
}

// Null entries are skipped; every other node takes the same z.
void TADSGePointList::SetElevation(double z) {
    for (int i = 0; i < Length(); ++i)
        if (TADSGePoint3d* p = (*this)[i]) p->z = z;
}

// Takes the first node's z, or 0 when the list is empty.
double TADSGePointList::GetElevation() const { return Head() ? Head()->z : 0.0; }

// Centre of the plan bounding box, not the mean of the nodes. For (0,0), (4,0) and (4,2) it gives
// (2,1), at the first node's elevation.
TADSGePoint3d TADSGePointList::Center() const {
    if (Length() == 0) return TADSGePoint3d(0, 0, 0);
    double minx = HUGE_VAL, miny = HUGE_VAL, maxx = -HUGE_VAL, maxy = -HUGE_VAL;
    ForEachItem([&](const TADSGePoint3d* p) {
        minx = std::min(minx, p->x), maxx = std::max(maxx, p->x);
        miny = std::min(miny, p->y), maxy = std::max(maxy, p->y);
    });
    return TADSGePoint3d((minx + maxx) / 2, (miny + maxy) / 2, GetElevation());
}

AcGeVector3d TADSGePointDir2d::GetDirection() const { return {std::cos(angle_), std::sin(angle_), 0}; }

// Plan point `distance` away along the stored angle; z stays as it is.
TADSGePoint3d TADSGePointDir2d::Polar(double distance) const {
    return {point_.x + distance * std::cos(angle_), point_.y + distance * std::sin(angle_), point_.z};
}

TADSGePointDir2d& TADSGePointDir2d::TransformBy(const AcGeMatrix3d& m) {
    const AcGeVector3d d = GetDirection();
    // The direction is carried through the plan 2×2 block only, so the translation moves the point
    // but leaves the direction alone.
    const double x = m.entry[0][0] * d.x + m.entry[0][1] * d.y, y = m.entry[1][0] * d.x + m.entry[1][1] * d.y;
    point_.TransformBy(m);
    // If the block squashes the direction to (almost) nothing, as a projection can, the old angle
    // is kept.
    if (std::hypot(x, y) > 1e-12) angle_ = nexcore::geo::wrap_2pi(std::atan2(y, x));
    return *this;
}

// Chords needed so that each stays within `deviation` of the arc. A deviation of zero or less
// falls back to the kernel's circle deviation. A non-positive radius or sweep, including NaN,
// gives one chord.
int nexcore::geo::chord_count(double radius, double sweep, double deviation) {
    if (deviation <= 0) deviation = VskGeLib::g_nCirDeviation;
    sweep = std::fabs(sweep);
    if (!(radius > 0) || !(sweep > 0)) return 1;
    // A chord spanning angle s on radius r sags r·(1−cos(s/2)); solving for the allowed sag gives
    // s = 2·acos(1−dev/r). For r = 10 and dev = 0.1: acos(0.99) ≈ 0.1415, so s ≈ 0.283, and a half
    // circle needs ceil(π/0.283) = 12 chords.
    double step = deviation >= radius ? std::numbers::pi / 2 : 2 * std::acos(1 - deviation / radius);
    step = std::min(step, std::numbers::pi / 2);   // at least four chords a circle
    double n = std::ceil(sweep / step);
    constexpr double kMaxChords = 4096;   // bounds the work for absurd deviations
    return static_cast<int>(std::clamp(n, 1.0, kMaxChords));
}

// Row-major 4×4 plan rotation about this point, which itself stays fixed. About (1,0) by π/2, the
// point (2,0) goes to (1,1).
void TADSGePoint3d::GetRotationMatrix(double angle, double matrix[16]) const {
    const double c = std::cos(angle), s = std::sin(angle);
    const double rows[16] = {c, -s, 0, x - c * x + s * y,
                             s, c,  0, y - s * x - c * y,
                             0, 0,  1, 0,
                             0, 0,  0, 1};
    std::copy(std::begin(rows), std::end(rows), matrix);
}

// Row-major homogeneous transform with the result divided by w; a zero w is treated as 1 so no
// division by zero occurs.
TADSGePoint3d TADSGePoint3d::TransformAs(const double m[16]) const {
    double w = m[12] * x + m[13] * y + m[14] * z + m[15];
    if (w == 0) w = 1;
    return {(m[0] * x + m[1] * y + m[2] * z + m[3]) / w, (m[4] * x + m[5] * y + m[6] * z + m[7]) / w,
            (m[8] * x + m[9] * y + m[10] * z + m[11]) / w};
}

// Every non-null node is replaced by its TransformAs image.
void TADSGePointList::TransUCS(const double matrix[16]) {
    for (int i = 0; i < Length(); ++i)
        if (TADSGePoint3d* p = (*this)[i]) *p = p->TransformAs(matrix);
}

// Returns false for an all-zero or non-finite matrix, or when a pivot falls below 1e-12 times the
// largest entry. `inverse` is written only on success.
bool VskExport::ReverseMatrix3D(const double matrix[16], double inverse[16]) {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? matrix[4 * r + c] : (c - 4 == r ? 1.0 : 0.0);
    double scale = 0;
    for (int k = 0; k < 16; ++k) scale = std::max(scale, std::fabs(matrix[k]));
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (!(std::fabs(a[pivot][c]) > 1e-12 * scale)) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inverse[4 * r + c] = a[r][c + 4];
    return true;
}

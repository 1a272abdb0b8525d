// Recursive split of 3D faces into small triangles. Every call works on its own corner and edge
// arrays; only the triangles appended to the caller's list outlive it.
#include "insolar/core/face_triangulate.h"

#include "nexcore/text_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

/// Whole parts of length / x and the remainders that add one more division are judged with this.
constexpr double kCountTolerance = 1e-6;
/// Far beyond any real split (each level shrinks the triangles); stops runaway recursion on
/// pathological floating-point input by keeping the triangle as it is.
constexpr int kMaxDepth = 64;

/// Divisions of an edge of `length` into lengths no longer than x: the whole part of length / x,
/// one more when a remainder above the tolerance is left, and at least one.
int division_count(double length, double x) {
    int n = TNumeric(length / x, kCountTolerance).AsInt();
    if (length - n * x > kCountTolerance) ++n;
    return std::max(n, 1);
}

/// a + d·t
TADSGePoint3d offset(const TADSGePoint3d& a, TADSGePoint3d d, double t) {
    d *= t;
    return a + d;
}
/// a + (b − a)·t
TADSGePoint3d lerp(const TADSGePoint3d& a, const TADSGePoint3d& b, double t) { return offset(a, b - a, t); }

struct Corners {
    std::array<TADSGePoint3d, 4> p;
    int count = 0;
};

/// The face's corners without cyclic repeats, in vertex order (the count QVGe3DFace::IsTriangle
/// reads as three for a triangle).
Corners distinct_corners(const QVGe3DFace& face) {
    Corners c;
    for (int i = 0; i < 4; ++i) {
        const TADSGePoint3d& v = face.GetVertex(i);
        if (c.count == 0 || c.p[c.count - 1] != v) c.p[c.count++] = v;
    }
    while (c.count > 1 && c.p[c.count - 1] == c.p[0]) --c.count;
    return c;
}

class Splitter {
public:
    Splitter(TDPtrList<QVGe3DFace>& out, double x) : out_(out), x_(x) {}

    void split(const QVGe3DFace& face, int depth) {
        const Corners c = distinct_corners(face);
        if (c.count < 3) return;   // a point or a line: no area to cover
        if (c.count == 3)
            split_triangle(face, c.p[0], c.p[1], c.p[2], depth);
        else if (face.IsRectangular(nullptr, nullptr))
            grid(c.p[0], c.p[1], c.p[2], c.p[3]);
        else if (c.p[1].Distance(c.p[3]) <= c.p[0].Distance(c.p[2])) {
            split_corners(c.p[3], c.p[0], c.p[1], depth);
            split_corners(c.p[1], c.p[2], c.p[3], depth);
        } else {
            split_corners(c.p[0], c.p[1], c.p[2], depth);
            split_corners(c.p[2], c.p[3], c.p[0], depth);
        }
    }

private:
    void append(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c) {
        out_.Append(new QVGe3DFace(a, b, c, c));
    }

    void split_corners(const TADSGePoint3d& a, const TADSGePoint3d& b, const TADSGePoint3d& c, int depth) {
        split(QVGe3DFace(a, b, c, c), depth + 1);
    }

    void split_triangle(const QVGe3DFace& face, const TADSGePoint3d& v0, const TADSGePoint3d& v1,
                        const TADSGePoint3d& v2, int depth) {
        const TADSGePoint3d* start[3] = {&v0, &v1, &v2};
        const TADSGePoint3d* end[3] = {&v1, &v2, &v0};
        double len[3];
        int kmax = 0;
        for (int k = 0; k < 3; ++k) {
            len[k] = start[k]->Distance(*end[k]);
            if (len[k] > len[kmax]) kmax = k;   // the first edge keeps a tie
        }
        const double lmax = len[kmax];
        if (x_ >= lmax || depth >= kMaxDepth) {
            out_.Append(new QVGe3DFace(face));
            return;
        }
        double sorted[3] = {len[0], len[1], len[2]};
        std::sort(sorted, sorted + 3);
        const int c0 = division_count(sorted[0], x_);
        const int c1 = division_count(sorted[1], x_);
        const int c2 = division_count(sorted[2], x_);

        if (c0 == c2) {
            int m = TNumeric(lmax / x_, kCountTolerance).AsInt() - 1;
            if (lmax - m * x_ > kCountTolerance) ++m;
            if (m % 2 != 0) {
                const TADSGePoint3d m0 = lerp(v0, v1, 0.5), m1 = lerp(v1, v2, 0.5), m2 = lerp(v2, v0, 0.5);
                split_corners(v0, m0, m2, depth);
                split_corners(m0, v1, m1, depth);
                split_corners(m1, v2, m2, depth);
                split_corners(m0, m1, m2, depth);
            } else {
                strip(v0, v1, v2, m, depth);
            }
            return;
        }

        // Cut the longest edge where the counts of the other edges say.
        int kshort = 0;
        while (len[kshort] != sorted[0]) ++kshort;
        const TADSGePoint3d& s = *start[kmax];
        const TADSGePoint3d& e = *end[kmax];
        const bool from_start = s == *start[kshort] || s == *end[kshort];
        const TADSGePoint3d& p1 = from_start ? s : e;
        const TADSGePoint3d& p3 = from_start ? e : s;
        const double r = c0 == c1 ? static_cast<double>(c2 / 2) / c2 : static_cast<double>(c0) / c2;
        const TADSGePoint3d cut = lerp(p1, p3, r);
        const TADSGePoint3d* apex = start[(kmax + 2) % 3];
        for (const TADSGePoint3d* v : {&v0, &v1, &v2})
            if (*v != s && *v != e) { apex = v; break; }
        if (from_start) {
            split_corners(*apex, s, cut, depth);
            split_corners(cut, e, *apex, depth);
        } else {
            split_corners(cut, e, *apex, depth);
            split_corners(*apex, s, cut, depth);
        }
    }

    /// A strip of 2m + 1 triangles along V1-V2 (appended as they are), then the top (V0, A, B)
    /// split again.
    void strip(const TADSGePoint3d& v0, const TADSGePoint3d& v1, const TADSGePoint3d& v2, int m, int depth) {
        const TADSGePoint3d a = lerp(v1, v0, 1.0 / (m + 1));
        const TADSGePoint3d b = lerp(v2, v0, 1.0 / (m + 1));
        std::vector<TADSGePoint3d> q, r;
        for (int k = 0; k < m; ++k) q.push_back(lerp(a, b, static_cast<double>(k) / m));
        q.push_back(b);
        for (int k = 0; k <= m; ++k) r.push_back(lerp(v1, v2, static_cast<double>(k) / (m + 1)));
        r.push_back(v2);
        for (int k = 0; k <= m; ++k) append(q[k], r[k], r[k + 1]);
        for (int k = 0; k < m; ++k) append(q[k], r[k + 1], q[k + 1]);
        split_corners(v0, a, b, depth);
    }

    /// Two triangles per cell of a grid over the rectangle V0 V1 V2 V3, rows along V0-V3.
    void grid(const TADSGePoint3d& v0, const TADSGePoint3d& v1, const TADSGePoint3d& v2, const TADSGePoint3d& v3) {
        const double a = v0.Distance(v1), b = v1.Distance(v2);
        const int na = division_count(a, x_), nb = division_count(b, x_);
        const AcGeVector3d n = (v3 - v0).asVector().normal();
        const TADSGePoint3d u(n.x, n.y, n.z), side = v1 - v0;
        std::vector<TADSGePoint3d> g(static_cast<std::size_t>(na + 1) * (nb + 1));
        auto at = [&](int i, int j) -> TADSGePoint3d& { return g[static_cast<std::size_t>(i) * (na + 1) + j]; };
        for (int i = 0; i <= nb; ++i) {
            const TADSGePoint3d row = offset(v0, u, b / nb * i);
            for (int j = 0; j <= na; ++j) at(i, j) = offset(row, side, static_cast<double>(j) / na);
        }
        for (int i = 0; i < nb; ++i)
            for (int j = 0; j < na; ++j) {
                append(at(i, j), at(i, j + 1), at(i + 1, j + 1));
                append(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            }
    }

    TDPtrList<QVGe3DFace>& out_;
    double x_;
};

}  // namespace

void SplitFaceToTriangles(const QVGe3DFace& face, TDPtrList<QVGe3DFace>& out, double x) {
    if (!(x > 0) || !std::isfinite(x)) {
        out.Append(new QVGe3DFace(face));
        return;
    }
    Splitter(out, x).split(face, 0);
}

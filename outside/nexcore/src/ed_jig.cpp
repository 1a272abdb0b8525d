// The kernel's jig base with grips and grip dimensions.
#include "nexcore/ed_jig.h"

#include <cmath>
#include <numbers>

namespace {
// Keeps a list of owned grip dimensions for each grip of an edit jig, and hands the current grip's
// dimensions to the host's dynamic-dimension calls. The dimensions are built lazily: every reader
// calls EnsureGrips first, which runs CreateGripDims once, so grips_ is meant to be sized with
// SetGripCount and filled with AppendGripDim from inside that call. update and dimData work only
// on curGrip_, while setDimValue searches every grip for the pointer the host passes back. The
// distance, angle and radius dimensions store their defining points and compute their measured
// value whenever they are set. wrap_angle folds an angle into [0, 2π).
double wrap_angle(double a) {
    const double two_pi = 2 * std::numbers::pi;
    a = std::fmod(a, two_pi);
    if (a < 0) a += two_pi;
    // fmod of a tiny negative angle plus 2π can round to exactly 2π, so that case returns 0 to
    // keep the result below 2π.
    return a >= two_pi ? 0.0 : a;
}
}  // namespace

TDbGripDim::TDbGripDim(unsigned int flags, bool editable) : AcDbDimData(flags) { setEditable(editable); }

void TDbGripDistDim::SetData(const AcGePoint3d& from, const AcGePoint3d& to, double offset) {
    points_[0] = from;
    points_[1] = to;
    offset_ = offset;
    // The value is the straight distance between the points, e.g. (0,0,0) to (3,4,0) gives 5.
    value_ = from.distanceTo(to);
}

void TDbGripAngleDim::SetData(const AcGePoint3d& vertex, const AcGePoint3d& to, const AcGePoint3d& from) {
    points_[0] = vertex;
    points_[1] = to;
    points_[2] = from;
    const double a_to = std::atan2(to.y - vertex.y, to.x - vertex.x);
    const double a_from = std::atan2(from.y - vertex.y, from.x - vertex.x);
    // Only x and y count; the angle runs counter-clockwise from the `from` ray to the `to` ray,
    // e.g. vertex at the origin, to (0,1), from (1,0) gives π/2, and swapping the two rays gives
    // -π/2, wrapped to 3π/2.
    value_ = wrap_angle(a_to - a_from);
}

void TDbGripAngleDim::SetData(const QVGeCurveSegment& curve, double radius) {
    points_[0] = curve.Center();
    points_[1] = curve.StartPoint();
    points_[2] = curve.EndPoint();
    // A radius of zero or less takes the curve's own radius instead.
    radius_ = radius > 0 ? radius : curve.Radius();
    // A line measures 0; an arc gives the size of its angle without its sign.
    value_ = curve.Is(QVGeCurveSegment::kLine) ? 0.0 : std::fabs(curve.GetArcAngle());
}

void TDbGripRadiusDim::SetData(const AcGePoint3d& center, const AcGePoint3d& point) {
    points_[0] = center;
    points_[1] = point;
    value_ = center.distanceTo(point);
}

TEdJig::~TEdJig() = default;

void TEdJig::EnsureGrips() {
    // created_ is set before CreateGripDims runs, so counting calls made from inside it see the
    // partial grips and do not start a second build.
    if (created_) return;
    created_ = true;
    CreateGripDims();
}

int TEdJig::GetGripCount() {
    EnsureGrips();
    return static_cast<int>(grips_.size());
}

// A negative count clears all grips; shrinking destroys the dimensions owned by the grips that are
// dropped.
void TEdJig::SetGripCount(int count) { grips_.resize(count > 0 ? static_cast<size_t>(count) : 0); }

bool TEdJig::AppendGripDim(int grip, TDbGripDim* dim) {
    // Ownership is taken before the checks, so a rejected dim is deleted too; callers must not
    // touch dim after this call whatever it returns.
    std::unique_ptr<TDbGripDim> owned(dim);
    if (!dim || grip < 0 || grip >= static_cast<int>(grips_.size())) return false;
    grips_[static_cast<size_t>(grip)].push_back(std::move(owned));
    return true;
}

int TEdJig::GetGripDimCount(int grip) {
    EnsureGrips();
    if (grip < 0 || grip >= static_cast<int>(grips_.size())) return 0;
    return static_cast<int>(grips_[static_cast<size_t>(grip)].size());
}

TDbGripDim* TEdJig::GetGripDim(int grip, int dim) {
    // GetGripDimCount answers 0 for a bad grip index, so this single test bounds both indices.
    if (dim < 0 || dim >= GetGripDimCount(grip)) return nullptr;
    return grips_[static_cast<size_t>(grip)][static_cast<size_t>(dim)].get();
}

// The base versions accept no value; their nonzero result makes setDimValue answer eInvalidInput.
int TEdJig::SetGripDimValue(int, int, double) { return 1; }
int TEdJig::UpdateGripDim(int, int) { return 1; }

bool TEdJig::update() {
    EnsureGrips();
    UpdateEntity();
    for (int k = 0; k < GetGripDimCount(curGrip_); ++k) UpdateGripDim(curGrip_, k);
    return true;
}

// The returned array is newly allocated and the caller takes it, but its entries stay owned by the
// jig and are valid only while that grip's list is not changed.
AcDbDimDataPtrArray* TEdJig::dimData(double) {
    EnsureGrips();
    const int n = GetGripDimCount(curGrip_);
    if (n == 0) return nullptr;
    auto* out = new AcDbDimDataPtrArray;
    for (int k = 0; k < n; ++k) out->append(GetGripDim(curGrip_, k));
    return out;
}

Acad::ErrorStatus TEdJig::setDimValue(const AcDbDimData* dimData, double dimValue) {
    EnsureGrips();
    for (int g = 0; g < static_cast<int>(grips_.size()); ++g)
        for (int k = 0; k < GetGripDimCount(g); ++k)
            if (GetGripDim(g, k) == dimData) return SetGripDimValue(g, k, dimValue) == 0 ? Acad::eOk : Acad::eInvalidInput;
    return Acad::eNotApplicable;
}

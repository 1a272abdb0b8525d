// Uniting many regions into one. Uniting them one after another re-solves the growing result
// once per region, so that the work grows with the square of the count (and faster where the
// result keeps narrow gaps to clean); here every region already in the result's plane coordinates
// goes into a single boolean operation.
#include "platform/host/dbregion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

/// Whether `other`'s loops are already in `region`'s plane coordinates: the same normal and
/// elevation, as the region boolean takes them without converting them. An empty `other` has no
/// plane and goes with any; an empty `region` has none yet.
bool same_plane_coordinates(const AcDbRegion& region, const AcDbRegion& other) {
    constexpr double kPlaneTol = 1e-9;   // as the region boolean's test of one plane
    if (region.isNull()) return false;
    if (other.isNull()) return true;
    return region.normal().isEqualTo(other.normal()) &&
           std::fabs(other.elevation() - region.elevation()) <= kPlaneTol * std::max(1.0, std::fabs(region.elevation()));
}

}  // namespace

std::vector<Acad::ErrorStatus> AcDbRegion::host_unite(const std::vector<AcDbRegion*>& others) {
    std::vector<Acad::ErrorStatus> status(others.size(), Acad::eOk);
    std::vector<std::size_t> batch;
    for (std::size_t i = 0; i < others.size(); ++i) {
        AcDbRegion* other = others[i];
        if (other && other != this && same_plane_coordinates(*this, *other)) batch.push_back(i);
        else status[i] = booleanOper(AcDb::kBoolUnite, other);   // while empty, flipped, another plane, or bad
    }
    if (batch.size() == 1) status[batch[0]] = booleanOper(AcDb::kBoolUnite, others[batch[0]]);
    if (batch.size() < 2) return status;
    // All their faces as one operand: the boolean reads every loop of an operand together under the
    // non-zero rule (outlines counter-clockwise, holes clockwise), so overlapping faces of it give
    // their union, and a hole of one that another covers is covered.
    std::vector<Face> faces;
    for (std::size_t i : batch) {
        const std::vector<Face>& theirs = others[i]->host_faces();
        faces.insert(faces.end(), theirs.begin(), theirs.end());
    }
    AcDbRegion all;
    all.host_set(normal(), elevation(), std::move(faces));
    const Acad::ErrorStatus united = booleanOper(AcDb::kBoolUnite, &all);
    for (std::size_t i : batch) {
        status[i] = united;
        if (united != Acad::eOk) continue;   // each is left as it was
        AcDbRegion* other = others[i];
        other->assertWriteEnabled();
        other->host_set(other->normal(), other->elevation(), {});
    }
    return status;
}

#pragma once
// Light sets: the sunlight of one instant as the reflection analyses see it. A set holds the
// direction of the light and answers, for an analysis model with curtain walls: which plan regions
// at an analysis height the mirrored light reaches (and whether a point lies in them), whether
// mirrored light reaches a point with both legs of its path free, and how bright the brightest
// such reflection is. The analyses build one set per time step and ask it for every point, window
// and step, so the point test rejects regions by their boxes first.
#include "insolar/core/light.h"

#include "nexcore/ge_face.h"
#include "nexcore/ge_region.h"

class TGlassType;
class TSunBuildingEx;
class TSunGlassWall;

/// A light set; its point (TLight's) is the direction in which the light travels (z < 0 while the
/// sun is up). A sun at or below the horizon (z >= 0) lights nothing: no regions, no reflection.
class TLights : public TLight {
public:
    /// Direction (0, 0, 0), no regions, no boxes.
    TLights() = default;
    /// Deletes the box maxima, the box minima and the regions, then the light's own part.
    ~TLights() override;

    /// A light set holds no child images: every point is clear.
    bool IsSegmentClear(const TADSGePoint3d& point) const override;
    /// Empties the child images and makes none.
    void ReflectOnFaces(TDPtrList<QVGePFace3D>& faces, int extra = 0) override;

    /// Appends the model's reflection regions at `height` for this set's direction (each curtain
    /// wall's light less the shade of the model's buildings and obstructions), then rebuilds the
    /// box of every region.
    void ComputeReflectRegions(TSunBuildingEx& model, double height);
    /// Whether `point` (plan position) lies in one of the regions, on an outline included and in a
    /// hole not. While the box lists match the regions, a region whose box does not hold the point
    /// is passed over without the outline test; lists that do not match only turn that off.
    bool IsPointLit(const TADSGePoint3d& point);
    /// Whether light mirrored by a glass face of the model reaches `point` with its incoming leg
    /// (from the sun to the glass) and its outgoing leg (from the glass to the point) free.
    bool IsReflectedTo(TSunBuildingEx& model, const TADSGePoint3d& point);
    /// The luminance (cd/m2) of the brightest reflection that reaches `point` with both legs free;
    /// 0 when only glass of a type missing from the library reflects there; -1 when none reaches.
    /// A face is tested for obstruction only when its luminance beats the best found so far.
    double GetReflectedLight(TSunBuildingEx& model, const TADSGePoint3d& point);
    /// As GetReflectedLight for the glass of one curtain wall (arcs in chords of 30 mm), its legs
    /// tested against the whole model.
    double GetWindowReflection(TSunGlassWall& wall, TSunBuildingEx& model, const TADSGePoint3d& point);

    TDPtrList<QVGeRegion2D> Regions{1};
    TDPtrList<TADSGePoint3d> BoxMin{1};   // minimum corner of region i
    TDPtrList<TADSGePoint3d> BoxMax{1};   // maximum corner of region i

private:
    /// The brightest reflection over `faces` (type i for face i, or `one_type` for all when
    /// `types` is null), -1 when none reaches.
    double brightest(TDPtrList<QVGePFace3D>& faces, TDPtrList<TGlassType>* types, TGlassType* one_type,
                     TSunBuildingEx& model, const TADSGePoint3d& point);
};

/// The sunlight of a place, a day and a minute.
class TSunLight : public TLights {
public:
    /// The set whose direction is the sun vector of `minute` for the place (degrees east and
    /// north), the day's declination (degrees) and time equation (hours).
    TSunLight(double longitude, double latitude, double declination, double timeEquation, double minute);
};

/// Ends the life of a light set the caller built in place (its storage stays the caller's).
void DestroyLights(TLights* lights);

/// Point against a region with holes, in plan: 0 outside or inside a hole, 3 inside, 5 on an outer
/// outline or a hole's outline.
int PointInRegion2D(QVGeRegion2D& region, const TADSGePoint3d& point);

/// Faces whose legs GetReflectedLight, GetWindowReflection and IsReflectedTo have tested for
/// obstruction, counted for the tests (the analyses ask from one thread).
extern long g_nReflectLegTests;

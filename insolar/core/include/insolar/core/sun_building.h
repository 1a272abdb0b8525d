#pragma once
// The analysis parameters of one run (place, sun data of the day, time range and step) and the
// simplest building of an analysis model: a plan outline extruded from a base elevation.
#include "nexcore/ge_poly.h"
#include "nexcore/wcstring.h"

class TEntitySet;
class TSunBuilding;
class TTimeList;
class TWinSunlightInfo;

/// Analysis parameters, filled by the commands from their parameter dialogs.
struct TSunAnaParam {
    double Longitude = 116.31666666666666;  // degrees east
    double Latitude = 39.95;                // degrees north
    double Declination = 0;                 // solar declination of the day, degrees
    double TimeEquation = 0;                // hours
    double StartMinute = 540;               // minute of the day where the period begins
    double EndMinute = 900;                 // minute of the day where it ends
    int Step = 20;                          // minutes between two time steps

    /// (120 - longitude) / 15 - time equation, hours: how far clock time (of the 120° E meridian)
    /// runs ahead of true solar time here.
    double GetTimeOffset() const;
    /// Unit direction in which sunlight travels at `minute` of the day (from the sun toward the
    /// ground; z < 0 while the sun is up). Clock time when the current standard counts in it.
    TADSGePoint3d GetSunVector(double minute) const;
    /// Unit vector from the ground toward the sun at `minute` (GetSunVector reversed): z is the
    /// sine of the sun's altitude. Stored in `result`, which is returned.
    TADSGePoint3d& GetToSunVector(TADSGePoint3d& result, double minute) const;

    // Shadow ranges at a test height (shadow_range.cpp; shadow_range.h has the switch they read).
    /// The path the shadow of `point` draws on the plane z = `height`: one node per time step from
    /// the start minute cut to a whole minute while not past the end minute; steps with the sun at
    /// or below the horizon give no node. `out` is reset, left open and put at `height`. Returns 1
    /// with at least one node; 0 when the point is not at least VskGeLib::_DIST_SNAP above the
    /// plane, start and end minute are equal, the step is not positive or no step has the sun up.
    int GetShadowTrace(const TADSGePoint3d& point, double height, QVGePoly2D& out) const;
    /// The area the building's shadow sweeps over the plane z = `height` during the period, at
    /// elevation 0 (the footprint included when the plane cuts the building). 1 when found; 0 for
    /// a plane at or above the top (silently) or when the outline search or a trace fails (then
    /// "\n搜索阴影范围出错!" is printed).
    int GetShadowRange(const TSunBuilding& building, double height, QVGePoly2D& out) const;
    /// GetShadowRange, or, while g_bLimitObjScope is set and the building rises above the plane by
    /// more than the building height limit, the range of the building cut at that limit united with
    /// the object-range envelope north of it, arcs replaced by chords of SunDivPrec. Always 1 in
    /// the limited case.
    int GetBuildingShadow(const TSunBuilding& building, double height, QVGePoly2D& out) const;
};

/// A building of the analysis model: outline (counter-clockwise, at elevation 0, arcs allowed)
/// extruded from Elevation by Height, with the names its source entity carries.
class TSunBuilding {
public:
    /// Empty outline, zero numbers, empty texts, unbounded extents.
    TSunBuilding();
    TSunBuilding(const TSunBuilding&) = delete;
    TSunBuilding& operator=(const TSunBuilding&) = delete;

    /// Builds the record from a slab, a balcony, a circle or a closed polyline; `readXData` non-zero
    /// also reads the _INSOLAR names and the handle. An entity of another kind, an open or tilted
    /// one, or one that cannot be opened gives an empty outline.
    void InitFromEntity(TEntitySet entity, int readXData);
    /// Extents from outline, elevation and height; unbounded for an empty outline.
    void UpdateExtents();
    /// Non-zero when the ray from `point` toward the sun (against `sunVector`) meets this building.
    /// 0 for an empty building or a sun at or below the horizon (sunVector.z >= 0).
    int IsPointShaded(const TADSGePoint3d& point, const TADSGePoint3d& sunVector);
    /// Multiplies elevation, height and every outline point by `factor`.
    void Scale(double factor);

    /// Appends to `out` the periods in which this building alone shades `window` over the steps of
    /// `param`; true when `out` holds a period afterwards.
    bool GetWindowShadePeriods(const TSunAnaParam& param, TWinSunlightInfo& window, TTimeList& out);
    /// The shadow outline of this building on the plane z = `height`; 1 when found.
    int GetShadowAtHeight(QVGePoly2D& out, const TADSGePoint3d& sunVector, double height);

    QVGePoly2D Outline;
    double Elevation = 0;
    double Height = 0;
    TWCString Name;
    TWCString Group;
    TWCString Handle;
    int Balcony = 0;        // 1: a balcony entity on the balcony layer
    int AttachWindow = 0;   // window of the same-named building this part belongs to; 0 none
    int AttachFloor = 0;    // floor of that window; 0 every floor
    TADSGePoint3d ExtMin;
    TADSGePoint3d ExtMax;
};

/// Corners of an open box that no box test rules out.
inline constexpr double kUnboundedExtent = 1e15;

/// The end of life of value objects that own nothing (angles and times built only to format a
/// text, time segments, solar-term records): does nothing.
void NoOpDestroy(const void* object);

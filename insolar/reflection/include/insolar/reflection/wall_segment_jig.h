#pragma once
// The wall segment jig of curtain-wall drawing: the next point of a straight segment, the end
// point of an arc through a known point, a point on an arc between two known points, or the
// radius of such an arc, dragged with a preview wall as thick as the configured sunlight window
// that snaps as the point jig does, and with grip dimensions (length and angle of a segment,
// radius and included angle of an arc) into which values can be typed.
#include "insolar/reflection/wall_snap.h"

#include "nexcore/ed_jig.h"

class XDrawWallEdJig : public TEdJig {
public:
    /// What is asked for.
    enum {
        kNextPoint = 0,     // EndPoint of a straight segment from StartPoint
        kArcEndPoint = 1,   // EndPoint of an arc from StartPoint through ArcPoint
        kArcPoint = 2,      // ArcPoint of an arc from StartPoint to EndPoint
        kArcRadius = 3,     // Radius of an arc from StartPoint to EndPoint
    };

    XDrawWallEdJig() = default;
    ~XDrawWallEdJig() override;

    /// Makes a new preview wall and runs the drag (an exception out of it counts as cancelled).
    void DoDrag();
    /// The host code of the drag: 5100, 5000 Enter, -5002 cancelled, -5005 a keyword, whose number
    /// (from 1) goes to `keyword` when given.
    int GetResult(int* keyword) const;

    DragStatus sampler() override;
    AcDbEntity* entity() const override;
    int UpdateEntity() override;
    int SetGripDimValue(int grip, int dim, double value) override;
    int UpdateGripDim(int grip, int dim) override;
    void CreateGripDims() override;

    /// Half the sunlight-window thickness ("日照窗厚度(mm)", 200 when not configured) in drawing
    /// units: each side of the preview wall.
    static double HalfWindowThickness();

    int Status = 0;
    const wchar_t* Prompt = nullptr;
    const wchar_t* Keywords = nullptr;
    TDbWallOsnapPoint* PreviewWall = nullptr;
    int SnapKind = 0;
    TADSGePoint3d StartPoint;
    TADSGePoint3d EndPoint;
    TADSGePoint3d ArcPoint;
    double Radius = 0;
    int State = kNextPoint;

private:
    /// The preview's base curve, or null without a preview.
    const QVGeCurveSegment* Curve() const;
    /// Sets the preview's base curve keeping its elevation rules; end of the curve and the wall flag.
    void SetCurve(const QVGeCurveSegment& curve);
};

/// The next point of a straight segment from `start`: the cursor starts at LASTPOINT. On 5100
/// `end` gets the point and `onWall`, when given, whether it lies on a wall.
int DragWallNextPoint(const double* start, const wchar_t* prompt, double* end, const wchar_t* keywords = nullptr,
                      int* keyword = nullptr, int* onWall = nullptr);
/// A point on the arc from `start` to `end`, asked again while the pick lies on their line. On
/// 5100 `arcPoint` gets it.
int DragArcThroughPoint(const double* start, const double* end, const wchar_t* prompt, double* arcPoint,
                        const wchar_t* keywords = nullptr, int* keyword = nullptr);
/// The end point of the arc from `start` through `arcPoint`. On 5100 `end` gets it.
int DragArcEndPoint(const double* start, const double* arcPoint, const wchar_t* prompt, double* end,
                    const wchar_t* keywords = nullptr, int* keyword = nullptr);
/// The radius of the arc from `start` to `end`. On 5100 `radius` gets it; otherwise it keeps the
/// caller's default.
int DragArcRadius(const double* start, const double* end, const wchar_t* prompt, double* radius,
                  const wchar_t* keywords = nullptr, int* keyword = nullptr);

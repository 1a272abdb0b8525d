#pragma once
// The dynamic building analysis: a planned building (or the buildings around it) is moved, turned,
// mirrored, raised or stretched in a jig while the sunlight at the windows or along the facades
// around it is shown for where it stands; confirming changes the buildings and writes the values.
#include "insolar/model/valid_sun_grips.h"

#include "nexcore/ge_point.h"
#include "nexcore/symb_jig.h"

#include "platform/result.h"

class TDbValidSunlight;
class TPickEntSet;

/// The jig over a valid-sunlight entity: the action prompt, moves and turns about a base point, and
/// the grip edits of heights and outlines. The entity points to the jig's grip filter while the jig
/// lives.
class TValidSunlightEdJig : public TSymbEdJig {
public:
    explicit TValidSunlightEdJig(TDbValidSunlight* entity);
    ~TValidSunlightEdJig() override;
    TValidSunlightEdJig(const TValidSunlightEdJig&) = delete;
    TValidSunlightEdJig& operator=(const TValidSunlightEdJig&) = delete;

    DragStatus sampler() override;
    bool update() override;
    /// The dragged entity (never appended to the drawing).
    AcDbEntity* entity() const override;

    /// Mode 0: a point with the base point as rubber-band origin; mode 1: an angle about the base
    /// point, the drag point then lying 100 from the base point in that direction.
    DragStatus AcquireInput(AcGePoint3d& point);
    const TADSGePoint3d& GetBasePoint() const { return m_basePoint; }
    void SetBasePoint(const TADSGePoint3d& p) { m_basePoint = p; }
    /// Applies the entity's move matrix: to the entity, to the base point, and into the product of
    /// every transform so far.
    void ApplyMove();
    /// Transforms every entity of `set` by the product of every transform so far.
    void TransformEntities(TPickEntSet& set) const;
    const AcGeMatrix3d& GetAccumulated() const { return m_accumulated; }

    /// The actions; false ends the command without change (a cancel).
    bool EditMove();
    bool EditRotate();
    bool EditHeights();
    bool EditStretch();
    /// Keyword action S (`alongX` false: about the UCS Y direction) or D (true): mirrors the subject
    /// in plan across the vertical plane through the base point along that direction; heights stay.
    void Mirror(bool alongX);
    /// Keyword action A: a quarter turn counter-clockwise about the base point.
    void TurnQuarter();
    /// Keyword action T: a new base point, snapping to the subject where it stands now.
    void PickBasePoint();

    /// Set before each action prompt: the next sample counts as a change.
    void ArmFirstSample() { m_firstSample = 1; }
    TDbGripInputFilter& GripFilter() { return m_gripFilter; }

protected:
    DragStatus AcquirePickPoint(AcGePoint3d& point) override { return AcquireInput(point); }

private:
    /// One grip-edit pass: drag with `prompt`.
    DragStatus drag_with(const wchar_t* prompt);
    /// Starts a grip edit in the given height mode; false, with the message, when no grip is offered.
    bool begin_grip_edit(int height_mode);
    /// Turns grip editing off on both sides.
    void end_grip_edit();

    TDbValidSunlight* m_entity;
    TADSGePoint3d m_basePoint;
    int m_mode = 0;   // 0 move (point), 1 rotate (angle)
    AcGeMatrix3d m_accumulated;
    TDbGripInputFilter m_gripFilter;
    unsigned char m_gripEditing = 0, m_gripPicked = 0, m_dragging = 0, m_firstSample = 1;
    TADSGePoint3d m_lastPoint;
    double m_lastDist = -1;   // no height sample yet: the first one always counts
};

namespace insolar::model {
/// The time steps of an analysis from `start` to `end` every `step` minutes: (end - start) / step
/// + 1 in whole steps, so an end between two steps stops at the one before it. Fails with the
/// message of CheckTimeSteps for a step that is not positive or an end before the start.
[[nodiscard]] Result<int> valid_sun_step_count(int start, int end, int step);
}  // namespace insolar::model

/// Building sunlight analysis ("动态日照").
void TBudSunAna();

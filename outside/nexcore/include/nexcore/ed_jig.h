#pragma once
// TEdJig: the kernel's jig base with grips and grip dimensions. A derived jig declares its grips
// and their dimensions (CreateGripDims), rebuilds its entity (UpdateEntity) and fills the
// dimensions of the current grip from it (UpdateGripDim) at every update, and takes a value typed
// into one of them (SetGripDimValue). The grip dimensions are the lengths, angles and radii the
// jig offers for typing.
#include "nexcore/ge_curve.h"

#include "platform/host/edjig.h"

#include <memory>
#include <vector>

/// A grip dimension: the value it shows and the points it is drawn between.
class TDbGripDim : public AcDbDimData {
public:
    /// `flags` are the host's AcDbDimData bits (0x20 a length, 0x80 an angle, 0x200 a radius);
    /// `editable` lets the user type into it.
    TDbGripDim(unsigned int flags, bool editable);
    ~TDbGripDim() override = default;
    /// The value shown: a length in drawing units or an angle in radians.
    double GetValue() const { return value_; }
    const AcGePoint3d& GetPoint(int i) const { return points_[i < 0 ? 0 : i > 2 ? 2 : i]; }

protected:
    double value_ = 0;
    AcGePoint3d points_[3];
};

/// A length between two points.
class TDbGripDistDim : public TDbGripDim {
public:
    using TDbGripDim::TDbGripDim;
    /// Measures from `from` to `to`; the dimension line is drawn `offset` drawing units beside them.
    void SetData(const AcGePoint3d& from, const AcGePoint3d& to, double offset);
    double GetOffset() const { return offset_; }

private:
    double offset_ = 0;
};

/// An angle at a vertex, or the included angle of an arc.
class TDbGripAngleDim : public TDbGripDim {
public:
    using TDbGripDim::TDbGripDim;
    /// The counter-clockwise angle at `vertex` from the ray towards `from` to the ray towards `to`,
    /// in [0, 2pi).
    void SetData(const AcGePoint3d& vertex, const AcGePoint3d& to, const AcGePoint3d& from);
    /// The included angle of `curve` (its size, 0 for a line), drawn on an arc of radius `radius`
    /// about its centre (a radius of 0 or less: the curve's own).
    void SetData(const QVGeCurveSegment& curve, double radius);
    double GetRadius() const { return radius_; }

private:
    double radius_ = 0;
};

/// A radius from a centre to a point of the circle.
class TDbGripRadiusDim : public TDbGripDim {
public:
    using TDbGripDim::TDbGripDim;
    void SetData(const AcGePoint3d& center, const AcGePoint3d& point);
};

class TEdJig : public AcEdJig {
public:
    TEdJig() = default;
    ~TEdJig() override;
    TEdJig(const TEdJig&) = delete;
    TEdJig& operator=(const TEdJig&) = delete;

    /// Rebuilds the entity (UpdateEntity), then fills the dimensions of the current grip
    /// (UpdateGripDim). Always true.
    bool update() override;
    /// The dimensions of the current grip (none for grip -1): a new array the caller frees; the
    /// dimensions stay the jig's.
    AcDbDimDataPtrArray* dimData(double dimScale) override;
    /// Finds the grip and the number of `dimData` among the jig's dimensions and passes the value
    /// to SetGripDimValue: eOk when it took it (0), eInvalidInput when it refused it, eNotApplicable
    /// for a dimension that is not the jig's.
    Acad::ErrorStatus setDimValue(const AcDbDimData* dimData, double dimValue) override;

    /// Rebuilds the entity from the jig's values; 1 when it changed.
    virtual int UpdateEntity() { return 0; }
    /// Takes `value` typed into dimension `dim` of grip `grip`: 0 taken, another value refused.
    virtual int SetGripDimValue(int grip, int dim, double value);
    /// Fills dimension `dim` of grip `grip` from the entity: 0 filled, another value not.
    virtual int UpdateGripDim(int grip, int dim);
    /// Declares the grips (SetGripCount) and their dimensions (AppendGripDim); called once, the
    /// first time the jig needs them.
    virtual void CreateGripDims() {}

    /// The current grip: 0 at the start, -1 for none.
    int GetCurGrip() const { return curGrip_; }
    void SetCurGrip(int grip) { curGrip_ = grip; }
    int GetGripCount();
    void SetGripCount(int count);
    /// Appends `dim` (taken over) to the dimensions of `grip`; false, deleting it, for a grip the
    /// jig lacks.
    bool AppendGripDim(int grip, TDbGripDim* dim);
    int GetGripDimCount(int grip);
    /// Dimension `dim` of `grip`, or null.
    TDbGripDim* GetGripDim(int grip, int dim);

private:
    void EnsureGrips();
    bool created_ = false;
    int curGrip_ = 0;
    std::vector<std::vector<std::unique_ptr<TDbGripDim>>> grips_;
};

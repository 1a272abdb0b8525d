#pragma once
// Guards that change one piece of host or kernel state for the length of a block and put it back
// on every way out. Guards on one variable must end in the reverse order of their start (the
// stack does that), so nested guards leave the value the outermost one found.

/// Holds a variable at a value for one scope, through its address. The variable must outlive
/// the guard.
template <class T>
class TPushValue {
public:
    TPushValue(T& variable, const T& value) : address_(&variable), saved_(variable) { variable = value; }
    ~TPushValue() { *address_ = saved_; }
    TPushValue(const TPushValue&) = delete;
    TPushValue& operator=(const TPushValue&) = delete;

private:
    T* address_;
    T saved_;
};

/// Holds the kernel's distance and angle tolerances (VskGeLib::g_distZero with _DIST_SNAP, and
/// g_angleZero) at the given precision for one scope.
class TPushPrec {
public:
    TPushPrec(double dist_prec, double angle_prec);
    ~TPushPrec();
    TPushPrec(const TPushPrec&) = delete;
    TPushPrec& operator=(const TPushPrec&) = delete;

private:
    double dist_zero_, dist_snap_, angle_zero_;
};

/// Makes DocGetCurMeterUnitDraw answer millimetres (0) for one scope, whatever the drawing says,
/// for code that computes in millimetres on a drawing in metres.
class TPushMMUnit {
public:
    TPushMMUnit();
    ~TPushMMUnit();
    TPushMMUnit(const TPushMMUnit&) = delete;
    TPushMMUnit& operator=(const TPushMMUnit&) = delete;

private:
    int saved_;
};

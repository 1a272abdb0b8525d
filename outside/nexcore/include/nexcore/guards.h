#pragma once
// Guards that change one piece of host or kernel state for the length of a block and put it back
// on every way out. Guards on one variable must end in the reverse order of their start (the
// stack does that), so nested guards leave the value the outermost one found.
#include "nexcore/wcstring.h"

#include <cstdint>
#include <optional>
#include <string>

class AcAxDocLock;
class AcGePoint3d;

/// Sets an integer host system variable (acedSetVar with a 16-bit value); the host's status.
int SetSysVarInt(const wchar_t* name, int value);
/// Sets a text host system variable (CLAYER, TEXTSTYLE...) to `value` (acedSetVar with a string);
/// the host's status.
int SetSysVarString(const wchar_t* name, const wchar_t* value);
/// Reads a point host system variable (LASTPOINT, VIEWCTR...): RTNORM and the point when the
/// variable holds a 2D or 3D point (a 2D one with z 0); otherwise RTERROR and `point` untouched.
int GetSysVarPoint(const wchar_t* name, AcGePoint3d& point);
/// Sets a point host system variable to `point` (acedSetVar with a 3D point); the host's status.
int SetSysVarPoint(const wchar_t* name, const AcGePoint3d& point);

/// Holds an integer host system variable at a value for one scope, by name.
template <class T, int Switch>
class TPushAcadVar;

/// The integer instance, the only one: remembers the variable's value, sets the new one, and
/// sets the remembered value back at the end. A variable of another kind gets back the value it
/// had, in its own kind; one that could not be read at all (unknown name) is not written at the
/// end, rather than given a made-up value.
template <>
class TPushAcadVar<int, 0> {
public:
    TPushAcadVar(const wchar_t* name, int value);
    virtual ~TPushAcadVar();
    TPushAcadVar(const TPushAcadVar&) = delete;
    TPushAcadVar& operator=(const TPushAcadVar&) = delete;

private:
    TWCString name_;
    std::int32_t saved_ = 0;
    struct resbuf* other_ = nullptr;   // the value as read, when it was no 16-bit integer
    bool read_ = false;
};

/// Holds a host system variable as text for one scope (CLAYER, CECOLOR, TEXTSTYLE...): the
/// value is set from its text as acedSetVar takes it, and the text read at the start is set back
/// at the end. A variable that could not be read is left alone at the end.
class TPushVarStr {
public:
    TPushVarStr(const wchar_t* name, const wchar_t* value);
    ~TPushVarStr();
    TPushVarStr(const TPushVarStr&) = delete;
    TPushVarStr& operator=(const TPushVarStr&) = delete;

private:
    TWCString name_;
    std::optional<std::wstring> saved_;
};

/// Locks the current document for one scope when the call comes from the application context.
/// The headless host reports no context of its own: a document that already holds a lock (a
/// command or an outer scope has it) counts as the command context, and no lock is taken.
class TDocLockScope {
public:
    TDocLockScope();
    ~TDocLockScope();
    TDocLockScope(const TDocLockScope&) = delete;
    TDocLockScope& operator=(const TDocLockScope&) = delete;
    /// The lock held, or null.
    AcAxDocLock* Lock() const { return lock_; }

private:
    AcAxDocLock* lock_ = nullptr;
};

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

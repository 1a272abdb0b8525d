// Guards over host system variables and the document lock.
#include "nexcore/guards.h"

#include "nexcore/resbuf_lists.h"

#include "platform/host/aced.h"
#include "platform/host/docman.h"

int SetSysVarInt(const wchar_t* name, int value) {
    TGroups rb(value, RTSHORT);
    return acedSetVar(name, rb);
}

int SetSysVarString(const wchar_t* name, const wchar_t* value) {
    TGroups rb(value ? value : L"", RTSTR);
    return acedSetVar(name, rb);
}

int GetSysVarPoint(const wchar_t* name, AcGePoint3d& point) {
    resbuf rb{};
    if (!name || acedGetVar(name, &rb) != RTNORM) return RTERROR;
    if (rb.restype == RT3DPOINT) {
        point.set(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
        return RTNORM;
    }
    if (rb.restype == RTPOINT) {
        point.set(rb.resval.rpoint[0], rb.resval.rpoint[1], 0.0);
        return RTNORM;
    }
    if (rb.restype == RTSTR) acdbFree(rb.resval.rstring);
    return RTERROR;
}

int SetSysVarPoint(const wchar_t* name, const AcGePoint3d& point) {
    resbuf rb{};
    rb.restype = RT3DPOINT;
    rb.resval.rpoint[0] = point.x;
    rb.resval.rpoint[1] = point.y;
    rb.resval.rpoint[2] = point.z;
    return acedSetVar(name, &rb);
}

// A variable that is not a 16-bit integer is given back the value it had, and one that could not
// be read is not written at the end: writing a stand-in value (the habit of some guards is 80)
// would change a setting the command never meant to touch.
TPushAcadVar<int, 0>::TPushAcadVar(const wchar_t* name, int value) : name_(name) {
    resbuf rb{};
    if (acedGetVar(name_.c_str(), &rb) == RTNORM) {
        read_ = true;
        if (rb.restype == RTSHORT) {
            saved_ = rb.resval.rint;
        } else {
            other_ = host_copy_rb(&rb);
            if (rb.restype == RTSTR) acdbFree(rb.resval.rstring);
        }
    }
    SetSysVarInt(name_.c_str(), value);
}

TPushAcadVar<int, 0>::~TPushAcadVar() {
    if (other_) {
        acedSetVar(name_.c_str(), other_);
        acutRelRb(other_);
    } else if (read_) {
        SetSysVarInt(name_.c_str(), saved_);
    }
}

namespace {
// The text form of a variable's value, as acedSetVar takes it back from a string.
std::optional<std::wstring> read_as_text(const wchar_t* name) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM) return std::nullopt;
    switch (rb.restype) {
    case RTSTR: {
        std::wstring text = rb.resval.rstring ? rb.resval.rstring : L"";
        acdbFree(rb.resval.rstring);
        return text;
    }
    case RTSHORT: return std::to_wstring(rb.resval.rint);
    case RTLONG: return std::to_wstring(rb.resval.rlong);
    default: return std::nullopt;
    }
}

int set_from_text(const wchar_t* name, const std::wstring& text) {
    resbuf probe{};
    short kind = RTSTR;
    if (acedGetVar(name, &probe) == RTNORM) {
        if (probe.restype == RTSTR) acdbFree(probe.resval.rstring);
        else kind = probe.restype;
    }
    if (kind == RTSHORT || kind == RTLONG) {
        wchar_t* end = nullptr;
        long v = std::wcstol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end) return RTERROR;
        TGroups rb(static_cast<int>(v), kind);
        return acedSetVar(name, rb);
    }
    TGroups rb(text.c_str(), RTSTR);
    return acedSetVar(name, rb);
}
}  // namespace

TPushVarStr::TPushVarStr(const wchar_t* name, const wchar_t* value) : name_(name), saved_(read_as_text(name)) {
    set_from_text(name_.c_str(), value ? value : L"");
}

TPushVarStr::~TPushVarStr() {
    if (saved_) set_from_text(name_.c_str(), *saved_);
}

TDocLockScope::TDocLockScope() {
    AcApDocument* doc = curDoc();
    if (!doc || doc->lockMode() != AcAp::kNone) return;
    lock_ = new AcAxDocLock();
}

TDocLockScope::~TDocLockScope() { delete lock_; }

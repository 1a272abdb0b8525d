#pragma once
// Helpers shared by the entity files: tag loops for DXF reading and the DWG filing of host
// entities through their DXF tags.
#include "platform/host/dbents.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <string>

namespace host_detail {

inline std::wstring wide(const std::string& s) { return platform::win::widen(s); }
constexpr double kPi = 3.14159265358979323846;
// Huge finite angles (1e308 degrees) convert without overflowing to infinity.
inline double deg(double rad) { double d = rad * 180.0 / kPi; return std::isfinite(d) ? d : rad / kPi * 180.0; }
inline double rad(double deg) { double r = deg * kPi / 180.0; return std::isfinite(r) ? r : deg / 180.0 * kPi; }

/// Parses a tag as a real / integer; on failure marks the filer and answers false.
bool real(AcDbDxfFiler* f, const DxfTag& t, double& out);
bool integer(AcDbDxfFiler* f, const DxfTag& t, std::int64_t& out);
inline bool shortint(AcDbDxfFiler* f, const DxfTag& t, std::int16_t& out) {
    std::int64_t v;
    if (!integer(f, t, v)) return false;
    out = static_cast<std::int16_t>(v);
    return true;
}
/// Sets coordinate (code / 10 % 10 ... ) of `p` from a tag of group base, base+10 or base+20.
inline bool coord(AcDbDxfFiler* f, const DxfTag& t, int base, AcGePoint3d& p) {
    double d;
    if (!real(f, t, d)) return false;
    p[(t.code - base) / 10] = d;
    return true;
}
inline bool coord(AcDbDxfFiler* f, const DxfTag& t, int base, AcGeVector3d& v) {
    double d;
    if (!real(f, t, d)) return false;
    v[(t.code - base) / 10] = d;
    return true;
}

/// Reads the remaining tags of an entity: `fn(tag)` answers whether it took the tag; common
/// entity groups are taken next; subclass markers and unknown groups are passed over.
/// Stops at the first malformed value with the filer's status.
template <class Fn>
Acad::ErrorStatus read_tags(AcDbEntity* e, AcDbDxfFiler* f, Fn fn) {
    Acad::ErrorStatus es = e->AcDbEntity::dxfInFields(f);
    if (es != Acad::eOk) return es;
    e->host_residual.clear();
    while (const DxfTag* t = f->next_tag()) {
        if (t->code == 100) continue;
        if (!fn(*t)) {
            if (f->filerStatus() != Acad::eOk) return f->filerStatus();
            if (!e->host_read_common(*t)) e->host_residual.push_back(*t);
        }
        if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    }
    return f->filerStatus();
}

/// Runs `fn` on `child` (a vertex or attribute its owner changes along with itself) opened for
/// write, whatever state it was left in, and closes it after.
template <class Child, class Fn>
void change_child(Child* child, Fn fn) {
    child->host_force_closed();
    child->host_open(AcDb::kForWrite);
    fn(child);
    child->close();
}

/// An object's DXF groups: its own filing and, for entities, the groups kept as read.
Acad::ErrorStatus dxf_out_all(const AcDbObject* o, AcDbDxfFiler* f);

/// Files an object into a DWG filer as its DXF tags (and those of its sub-entities).
Acad::ErrorStatus dwg_out_via_dxf(const AcDbObject* o, AcDbDwgFiler* f);
Acad::ErrorStatus dwg_in_via_dxf(AcDbObject* o, AcDbDwgFiler* f);

/// World point of a point given in the object coordinate system of `normal`.
AcGePoint3d ocs_to_wcs(const AcGePoint3d& p, const AcGeVector3d& normal);
AcGePoint3d wcs_to_ocs(const AcGePoint3d& p, const AcGeVector3d& normal);
/// Angle in the OCS of `normal` of the world direction `dir`.
double ocs_angle(const AcGeVector3d& dir, const AcGeVector3d& normal);
/// World direction of the OCS angle `a`.
AcGeVector3d ocs_direction(double a, const AcGeVector3d& normal);
/// Writes group 210 unless the normal is the z axis.
void write_normal(AcDbDxfFiler* f, const AcGeVector3d& n);
/// Applies a transform to an OCS-based entity's normal; false for non-uniform scaling.
bool transform_normal(const AcGeMatrix3d& m, AcGeVector3d& normal, double* scale);

}  // namespace host_detail

#define HOST_DWG_VIA_DXF(CLASS)                                                                   \
    Acad::ErrorStatus CLASS::dwgOutFields(AcDbDwgFiler* f) const { return host_detail::dwg_out_via_dxf(this, f); } \
    Acad::ErrorStatus CLASS::dwgInFields(AcDbDwgFiler* f) { return host_detail::dwg_in_via_dxf(this, f); }

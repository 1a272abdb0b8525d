// System variables of the session and coordinate conversion. Variables kept in the drawing
// (CLAYER, CECOLOR, TEXTSTYLE, LUPREC, THICKNESS, ELEVATION, PROXYGRAPHICS) are read from and written to the
// working database; the others live in the session.
#include "platform/host/aced.h"

#include "editor_internal.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/ssget.h"

#include <cwchar>
#include <map>
#include <optional>
#include <string>

namespace platform::host::editor {
namespace {

// A session variable's value: type says which one of i, r, s or p holds it. acedGetVar copies that
// field into the result buffer, and acedSetVar converts a new value to that type. read_only makes
// acedSetVar answer RTERROR.
struct Var {
    short type = RTSHORT;   // RTSHORT, RTREAL, RTSTR, RT3DPOINT
    bool read_only = false;
    short i = 0;
    double r = 0;
    std::wstring s;
    AcGePoint3d p;
};

// Session variables keyed by upper-case name, because acedGetVar and acedSetVar look names up
// through upper(). Each accessor fills the map through define_defaults when it finds it empty, so
// no call order is needed before first use.
std::map<std::wstring, Var>& vars() {
    static std::map<std::wstring, Var> v;
    return v;
}

// Clearing first makes a reset drop every value set earlier in the session. Each helper lambda
// assigns through v[n], so defining a name twice keeps the later value.
void define_defaults() {
    auto& v = vars();
    v.clear();
    auto i = [&](const wchar_t* n, short val, bool ro = false) { Var x; x.type = RTSHORT; x.i = val; x.read_only = ro; v[n] = x; };
    auto r = [&](const wchar_t* n, double val) { Var x; x.type = RTREAL; x.r = val; v[n] = x; };
    auto p = [&](const wchar_t* n, AcGePoint3d val) { Var x; x.type = RT3DPOINT; x.p = val; v[n] = x; };
    auto s = [&](const wchar_t* n, const wchar_t* val, bool ro = false) { Var x; x.type = RTSTR; x.s = val; x.read_only = ro; v[n] = x; };
    i(L"OSMODE", 4133);
    i(L"ORTHOMODE", 0);
    i(L"CMDECHO", 1);
    i(L"ATTREQ", 1);
    i(L"ATTDIA", 0);
    i(L"PICKBOX", 3);
    i(L"GRIPSIZE", 5);
    i(L"CVPORT", 2);
    i(L"PICKFIRST", 1);
    i(L"FILEDIA", 0);
    i(L"AUNITS", 0);
    i(L"AUPREC", 0);
    i(L"DIMZIN", 0);
    // Read-only entries can still be read, but acedSetVar refuses any change to them.
    i(L"UNDOCTL", 1, true);
    i(L"TILEMODE", 1);
    i(L"WORLDUCS", 1, true);
    i(L"SNAPMODE", 0);
    // While there is a working database, get_drawing_var and set_drawing_var handle TEXTSIZE
    // first, so this entry is used only when no drawing is current.
    r(L"TEXTSIZE", 2.5);
    r(L"VIEWSIZE", 1000.0);
    p(L"LASTPOINT", AcGePoint3d::kOrigin);
    p(L"VIEWCTR", AcGePoint3d::kOrigin);
    p(L"UCSORG", AcGePoint3d::kOrigin);
    p(L"UCSXDIR", AcGePoint3d(1, 0, 0));
    p(L"UCSYDIR", AcGePoint3d(0, 1, 0));
    // When document_file() is not empty, acedGetVar derives DWGNAME and DWGPREFIX from it instead,
    // so these defaults hold only for a new drawing.
    s(L"DWGNAME", L"Drawing1.dxf", true);
    s(L"DWGPREFIX", L"", true);
    s(L"PRODUCT", L"cadhost", true);
    s(L"ACADVER", L"18.0", true);
    // The current user profile, whose settings lie under acrxProductKey()\\Profiles\\<name>; the
    // host has the one profile a fresh installation has.
    s(L"CPROFILE", L"<<Unnamed Profile>>", true);
}

/// Variables kept in the working drawing.
bool get_drawing_var(const std::wstring& name, resbuf* rb) {
    // With no working database this answers false, and acedGetVar falls back to the session map.
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return false;
    // Gives an empty name when the record cannot be opened. The record is closed before the lambda
    // returns.
    auto symbol_name = [&](AcDbObjectId id) {
        std::wstring n;
        AcDbSymbolTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) {
            const ACHAR* p = nullptr;
            rec->getName(p);
            if (p) n = p;
            rec->close();
        }
        return n;
    };
    if (name == L"CLAYER" || name == L"TEXTSTYLE") {
        rb->restype = RTSTR;
        // host_strdup hands out a fresh copy that the caller must free, as int_var and real_var do
        // with acdbFree.
        rb->resval.rstring = host_strdup(symbol_name(name == L"CLAYER" ? db->clayer() : db->textstyle()).c_str());
        return true;
    }
    if (name == L"CECOLOR") {
        AcCmColor c = db->cecolor();
        // Gives the same text form that set_drawing_var accepts back, for example index 1 reads as
        // "1" and a by-layer colour as "BYLAYER".
        std::wstring t = c.isByLayer() ? L"BYLAYER" : c.isByBlock() ? L"BYBLOCK" : std::to_wstring(c.colorIndex());
        rb->restype = RTSTR;
        rb->resval.rstring = host_strdup(t.c_str());
        return true;
    }
    if (name == L"LUPREC") { rb->restype = RTSHORT; rb->resval.rint = db->luprec(); return true; }
    if (name == L"LUNITS") { rb->restype = RTSHORT; rb->resval.rint = db->lunits(); return true; }
    if (name == L"INSUNITS") { rb->restype = RTSHORT; rb->resval.rint = static_cast<short>(db->insunits()); return true; }
    if (name == L"THICKNESS") { rb->restype = RTREAL; rb->resval.rreal = db->thickness(); return true; }
    if (name == L"ELEVATION") { rb->restype = RTREAL; rb->resval.rreal = db->elevation(); return true; }
    if (name == L"TEXTSIZE") { rb->restype = RTREAL; rb->resval.rreal = db->textsize(); return true; }
    if (name == L"PROXYGRAPHICS") { rb->restype = RTSHORT; rb->resval.rint = db->saveproxygraphics(); return true; }
    return false;
}

// Widens any numeric result type to double. Any other type, strings included, sets ok to false and
// gives 0, so callers must test ok before using the value.
double number_of(const resbuf* v, bool& ok) {
    ok = true;
    switch (v->restype) {
    case RTSHORT: return v->resval.rint;
    case RTLONG: return v->resval.rlong;
    case RTREAL: case RTANG: return v->resval.rreal;
    default: ok = false; return 0;
    }
}

/// Writes a drawing variable; nullopt when `name` is not one.
std::optional<int> set_drawing_var(const std::wstring& name, const resbuf* v) {
    // nullopt rather than RTERROR, so that acedSetVar goes on to the session variables when no
    // drawing is current.
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return std::nullopt;
    bool ok = false;
    // Looks the name up in the layer or text style table and closes the table before setting it.
    // An unknown name gives RTERROR and leaves the current setting unchanged.
    if (name == L"CLAYER" || name == L"TEXTSTYLE") {
        if (v->restype != RTSTR || !v->resval.rstring) return RTERROR;
        AcDbObjectId id;
        if (name == L"CLAYER") {
            AcDbLayerTable* t = nullptr;
            if (db->getLayerTable(t) != Acad::eOk) return RTERROR;
            Acad::ErrorStatus es = t->getAt(v->resval.rstring, id);
            t->close();
            if (es != Acad::eOk) return RTERROR;
            return db->setClayer(id) == Acad::eOk ? RTNORM : RTERROR;
        }
        AcDbTextStyleTable* t = nullptr;
        if (db->getTextStyleTable(t) != Acad::eOk) return RTERROR;
        Acad::ErrorStatus es = t->getAt(v->resval.rstring, id);
        t->close();
        if (es != Acad::eOk) return RTERROR;
        return db->setTextstyle(id) == Acad::eOk ? RTNORM : RTERROR;
    }
    if (name == L"CECOLOR") {
        AcCmColor c;
        // As text, BYLAYER and BYBLOCK match in any case, and otherwise the whole string must be a
        // decimal index from 1 to 255. "7" passes; "7a" leaves end on 'a' and fails. An empty
        // string parses as 0 and fails the range check.
        if (v->restype == RTSTR && v->resval.rstring) {
            std::wstring t = upper(v->resval.rstring);
            if (t == L"BYLAYER") c.setByLayer();
            else if (t == L"BYBLOCK") c.setByBlock();
            else {
                wchar_t* end = nullptr;
                long n = std::wcstol(t.c_str(), &end, 10);
                if (*end || n < 1 || n > 255) return RTERROR;
                c.setColorIndex(static_cast<std::int16_t>(n));
            }
        } else {
            // A numeric value may range from 0 to 256 and is truncated, so 3.9 becomes index 3.
            double n = number_of(v, ok);
            if (!ok || n < 0 || n > 256) return RTERROR;
            c.setColorIndex(static_cast<std::int16_t>(n));
        }
        return db->setCecolor(c) == Acad::eOk ? RTNORM : RTERROR;
    }
    if (name == L"LUPREC") {
        double n = number_of(v, ok);
        // Allows precision 0 to 8, with fractions truncated, so 2.7 sets 2.
        if (!ok || n < 0 || n > 8) return RTERROR;
        return db->setLuprec(static_cast<std::int16_t>(n)) == Acad::eOk ? RTNORM : RTERROR;
    }
    // Any number is passed on with no range test here, and the setter's status decides the result.
    if (name == L"THICKNESS" || name == L"ELEVATION" || name == L"TEXTSIZE") {
        double n = number_of(v, ok);
        if (!ok) return RTERROR;
        Acad::ErrorStatus es = name == L"THICKNESS" ? db->setThickness(n)
                             : name == L"ELEVATION" ? db->setElevation(n) : db->setTextsize(n);
        return es == Acad::eOk ? RTNORM : RTERROR;
    }
    if (name == L"PROXYGRAPHICS") {
        double n = number_of(v, ok);
        // Only exactly 0 or 1 is accepted, so 0.5 is refused.
        if (!ok || (n != 0 && n != 1)) return RTERROR;
        return db->setSaveproxygraphics(static_cast<std::int16_t>(n)) == Acad::eOk ? RTNORM : RTERROR;
    }
    if (name == L"INSUNITS") {
        double n = number_of(v, ok);
        // Allows 0 to 20, truncated through int before the cast to the units enum.
        if (!ok || n < 0 || n > 20) return RTERROR;
        return db->setInsunits(static_cast<AcDb::UnitsValue>(static_cast<int>(n))) == Acad::eOk ? RTNORM : RTERROR;
    }
    // Not a drawing variable, so acedSetVar looks in the session map next.
    return std::nullopt;
}

}  // namespace

// Restores only the session variables. The drawing variables live in the working database and stay
// as they are.
void reset_session_vars() { define_defaults(); }

// LASTPOINT is always among the defaults, so operator[] finds the existing entry.
AcGePoint3d last_point() {
    if (vars().empty()) define_defaults();
    return vars()[L"LASTPOINT"].p;
}

void set_last_point(const AcGePoint3d& p) {
    if (vars().empty()) define_defaults();
    vars()[L"LASTPOINT"].p = p;
}

// Gives fallback when the variable is unknown or not RTSHORT. A string result is freed first, so
// for example int_var(L"CLAYER", 0) gives 0 without keeping the copy.
int int_var(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM) return fallback;
    if (rb.restype == RTSHORT) return rb.resval.rint;
    if (rb.restype == RTSTR) acdbFree(rb.resval.rstring);
    return fallback;
}

// Also takes RTSHORT, widened to double, so PICKBOX's default 3 reads as 3.0. Point values give
// fallback.
double real_var(const wchar_t* name, double fallback) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM) return fallback;
    if (rb.restype == RTREAL) return rb.resval.rreal;
    if (rb.restype == RTSHORT) return rb.resval.rint;
    if (rb.restype == RTSTR) acdbFree(rb.resval.rstring);
    return fallback;
}

}  // namespace platform::host::editor

using namespace platform::host::editor;

// Names are matched in any case. Drawing variables come first, then DWGPREFIX and DWGNAME from the
// document file, then the session map. Each string in the result is a new copy that the caller
// frees.
int acedGetVar(const ACHAR* name, resbuf* result) {
    if (!name || !result) return RTERROR;
    if (vars().empty()) define_defaults();
    std::wstring n = upper(name);
    result->rbnext = nullptr;
    if (get_drawing_var(n, result)) return RTNORM;
    // An opened drawing names itself: DWGPREFIX is its folder with the trailing separator and
    // DWGNAME its file name; a new drawing keeps the defaults.
    if ((n == L"DWGPREFIX" || n == L"DWGNAME") && !document_file().empty()) {
        const std::wstring& f = document_file();
        // Only '/' counts as a separator. For "/work/plan.dxf", DWGPREFIX is "/work/" and DWGNAME
        // is "plan.dxf". With no slash, the prefix is empty and the name is the whole string.
        auto slash = f.find_last_of(L'/');
        std::wstring part = n == L"DWGPREFIX" ? f.substr(0, slash == std::wstring::npos ? 0 : slash + 1)
                                              : f.substr(slash == std::wstring::npos ? 0 : slash + 1);
        result->restype = RTSTR;
        result->resval.rstring = host_strdup(part.c_str());
        return RTNORM;
    }
    auto it = vars().find(n);
    if (it == vars().end()) return RTERROR;
    const Var& v = it->second;
    result->restype = v.type;
    switch (v.type) {
    case RTSHORT: result->resval.rint = v.i; break;
    case RTREAL: result->resval.rreal = v.r; break;
    case RTSTR: result->resval.rstring = host_strdup(v.s.c_str()); break;
    case RT3DPOINT: asAdsPoint(v.p, result->resval.rpoint); break;
    default: return RTERROR;
    }
    return RTNORM;
}

// A drawing variable's status is returned as it is, including RTERROR. Otherwise the value must
// convert to the stored type, and unknown or read-only names give RTERROR.
int acedSetVar(const ACHAR* name, const resbuf* value) {
    if (!name || !value) return RTERROR;
    if (vars().empty()) define_defaults();
    std::wstring n = upper(name);
    if (auto rc = set_drawing_var(n, value)) return *rc;
    auto it = vars().find(n);
    if (it == vars().end() || it->second.read_only) return RTERROR;
    Var& v = it->second;
    bool ok = false;
    switch (v.type) {
    case RTSHORT: {
        double d = number_of(value, ok);
        // Only whole numbers within short range are taken: 3.0 is accepted, while 2.5 and 40000
        // are refused.
        if (!ok || d != static_cast<double>(static_cast<long long>(d)) || d < -32768 || d > 32767) return RTERROR;
        v.i = static_cast<short>(d);
        return RTNORM;
    }
    case RTREAL: {
        double d = number_of(value, ok);
        if (!ok) return RTERROR;
        v.r = d;
        return RTNORM;
    }
    case RTSTR:
        if (value->restype != RTSTR) return RTERROR;
        // A null string is stored as empty.
        v.s = value->resval.rstring ? value->resval.rstring : L"";
        return RTNORM;
    case RT3DPOINT:
        // A 2D point is accepted and gets z = 0.
        if (value->restype != RT3DPOINT && value->restype != RTPOINT) return RTERROR;
        v.p = AcGePoint3d(value->resval.rpoint[0], value->resval.rpoint[1],
                          value->restype == RT3DPOINT ? value->resval.rpoint[2] : 0.0);
        return RTNORM;
    default: return RTERROR;
    }
}

namespace {

/// The matrix from a coordinate system given as a result buffer to the world.
bool to_world(const resbuf* cs, AcGeMatrix3d& m) {
    // Starts as identity so that every accepted integer code below leaves it unchanged.
    m = AcGeMatrix3d::kIdentity;
    if (!cs) return false;
    switch (cs->restype) {
    case RTSHORT:
        // UCS, view and paper-space view coincide with the world headless.
        return cs->resval.rint >= 0 && cs->resval.rint <= 3;
    case RT3DPOINT: {
        // An extrusion direction: the plane of its unit normal. A zero vector has no direction, so
        // it fails.
        AcGeVector3d n(cs->resval.rpoint[0], cs->resval.rpoint[1], cs->resval.rpoint[2]);
        if (n.isZeroLength()) return false;
        m = AcGeMatrix3d::planeToWorld(n.normal());
        return true;
    }
    // The entity is opened only to prove that it exists. Its group 210 gives the normal, and
    // without one the Z axis is used. The group list is released before the entity is closed.
    case RTENAME: {
        AcDbObjectId id;
        if (acdbGetObjectId(id, cs->resval.rlname) != Acad::eOk) return false;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
        resbuf* groups = acdbEntGet(cs->resval.rlname);
        AcGeVector3d n = AcGeVector3d::kZAxis;
        for (resbuf* r = groups; r; r = r->rbnext)
            if (r->restype == 210) n.set(r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]);
        acutRelRb(groups);
        ent->close();
        m = AcGeMatrix3d::planeToWorld(n.normal());
        return true;
    }
    default: return false;
    }
}

}  // namespace

// Fails with RTERROR on a null point or result, or on any coordinate system that to_world rejects,
// and then writes nothing.
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result) {
    AcGeMatrix3d mf, mt;
    if (!pt || !result || !to_world(from, mf) || !to_world(to, mt)) return RTERROR;
    // mf maps from-coordinates to the world and mt.inverse() maps the world to the target, so the
    // product applies mf first.
    AcGeMatrix3d m = mt.inverse() * mf;
    AcGePoint3d p = asPnt3d(pt);
    // A nonzero disp transforms the input as a vector, so any translation in m does not move it.
    // Otherwise it is moved as a point.
    if (disp) {
        AcGeVector3d v = p.asVector();
        v.transformBy(m);
        result[0] = v.x; result[1] = v.y; result[2] = v.z;
    } else {
        p.transformBy(m);
        asAdsPoint(p, result);
    }
    return RTNORM;
}

// The host commands a script or a plug-in uses to build and inspect a drawing: LINE, PLINE,
// CIRCLE, ARC, 3DFACE, TEXT, BLOCK, ATTDEF, INSERT, ERASE, MOVE, COPY, UNION, CHPROP, LAYER, LIST,
// REDRAW, UNDO, SAVEAS, QUIT, APPLOAD, APPUNLOAD and HELP (PROPERTIES lives in properties.cpp). Each prompts through the editor's input
// functions, so answers come from a script, the terminal or acedCommand arguments alike.
#include "editor_internal.h"
#include "plugins_internal.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbfiler.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/hostsession.h"
#include "platform/host/rxobject.h"
#include "platform/host/ssget.h"
#include "platform/win/codepage.h"
#include "platform/win/support_files.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace platform::host::editor {
namespace {

constexpr double kPi = std::numbers::pi;

// Each call asks the host services again, so nothing here holds a database pointer between calls;
// run_host_command checks it for null before any command runs.
AcDbDatabase* db() { return acdbHostApplicationServices()->workingDatabase(); }

// Formats with up to ten significant digits and no trailing zeros, so 2.5 shows as 2.5 and 1.0/3
// as 0.3333333333; the ASCII result is widened for prompts and listings.
std::wstring num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return platform::win::widen(buf);
}

/// Appends a new entity to model space with the current layer and colour; null on failure (the
/// entity is deleted).
AcDbObjectId add_entity(AcDbEntity* ent) {
    AcDbObjectId id;
    // Defaults first, then the colour from CECOLOR, so the explicit colour is the one kept.
    ent->setDatabaseDefaults(db());
    ent->setColor(db()->cecolor());
    AcDbBlockTableRecord* ms = nullptr;
    // If model space cannot be opened the entity never reaches the database, so it is deleted here
    // and the null id tells the caller nothing was added.
    if (acdbOpenObject(ms, db()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) { delete ent; return id; }
    // On success the database owns the entity and it is only closed; on failure it is still a
    // plain heap object and is deleted. Either way the pointer passed in must not be used after
    // this call.
    if (ms->appendAcDbEntity(id, ent) != Acad::eOk) delete ent;
    else ent->close();
    ms->close();
    return id;
}

/// A point with ELEVATION as the z of points typed in two dimensions.
AcGePoint3d at_elevation(const ads_point p) {
    // Only a z of exactly 0 is replaced, so a point picked in 3D at z = 0 also moves to ELEVATION;
    // with ELEVATION 5, (2,3,0) becomes (2,3,5) while (2,3,1) stays.
    AcGePoint3d q = asPnt3d(p);
    if (q.z == 0) q.z = db()->elevation();
    return q;
}

/// Reads a selection for an editing command; RTNORM with ids, or the status.
int select(std::vector<AcDbObjectId>& ids) {
    // PICKFIRST ids are used once: they are cleared here whether or not any survive, and ids that
    // are invalid or erased since they were picked are dropped.
    auto& s = state();
    if (!s.pick_first.empty()) {
        for (AcDbObjectId id : s.pick_first)
            if (id.isValid() && !id.isErased()) ids.push_back(id);
        s.pick_first.clear();
        // If every preselected id was stale, the command falls through to an interactive prompt
        // instead of failing.
        if (!ids.empty()) return RTNORM;
    }
    int rc = select_interactive(L"Select objects: ", L"Remove objects: ", false, nullptr, ids);
    if (rc != RTNORM) return rc;
    // An empty selection is reported and turned into a cancel, so no editing command runs on
    // nothing.
    if (ids.empty()) { print_line(L"Nothing selected."); return RTCAN; }
    // Only an interactive selection becomes the Previous set; a preselection is not recorded.
    s.previous = ids;
    return RTNORM;
}

// Opens each id in turn, hands the open entity to fn and closes it again; ids that fail to open
// are skipped, so fn may see fewer entities than ids. fn must not close the entity itself.
template <class Fn>
void for_each_open(const std::vector<AcDbObjectId>& ids, AcDb::OpenMode mode, Fn fn) {
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, mode) != Acad::eOk) continue;
        fn(e);
        e->close();
    }
}

// Each segment is added to the drawing as soon as its end point is given, so ending the command
// keeps what was drawn.
int cmd_line() {
    ads_point first, prev, next;
    int rc = acedGetPoint(nullptr, L"Specify first point: ", first);
    // Enter at the very first prompt ends LINE without drawing and counts as success; cancel and
    // errors pass through.
    if (rc != RTNORM) return rc == RTNONE ? RTNORM : rc;
    std::copy(first, first + 3, prev);
    int count = 0;
    for (;;) {
        // Close is offered only once two segments exist; with count 0 or 1 it is not among the
        // keywords at all.
        acedInitGet(0, count >= 2 ? L"Close Undo" : L"Undo");
        rc = acedGetPoint(prev, L"Specify next point or [Undo]: ", next);
        if (rc == RTKWORD) {
            ACHAR kw[32];
            acedGetInput(kw);
            // Close joins the last point to the first and ends; after (0,0), (4,0), (4,3) it adds
            // the line from (4,3) to (0,0).
            if (std::wstring(kw) == L"Close") {
                add_entity(new AcDbLine(at_elevation(prev), at_elevation(first)));
                return RTNORM;
            }
            continue;   // Undo: nothing kept to take back
        }
        if (rc == RTERROR) return RTERROR;
        if (rc != RTNORM) return RTNORM;   // Enter or cancel ends the command keeping its lines
        add_entity(new AcDbLine(at_elevation(prev), at_elevation(next)));
        // The new end becomes the base of the next rubber-band prompt and the start of the next
        // segment.
        std::copy(next, next + 3, prev);
        ++count;
    }
}

// Unlike LINE, points are only collected while prompting and the polyline is built at the end, so
// Undo can drop a vertex and Enter or cancel after the start keeps what was collected.
int cmd_pline() {
    ads_point p, prev;
    int rc = acedGetPoint(nullptr, L"Specify start point: ", p);
    if (rc != RTNORM) return rc == RTNONE ? RTNORM : rc;
    // Only x and y are kept: the polyline is planar and takes its height from ELEVATION below, so
    // the z of picked points is ignored.
    std::vector<AcGePoint2d> pts{{p[0], p[1]}};
    std::copy(p, p + 3, prev);
    bool closed = false;
    for (;;) {
        acedInitGet(0, L"Close Undo");
        rc = acedGetPoint(prev, L"Specify next point or [Close/Undo]: ", p);
        if (rc == RTKWORD) {
            ACHAR kw[32];
            acedGetInput(kw);
            if (std::wstring(kw) == L"Close") { closed = true; break; }
            // Undo drops the last vertex but never the start point, so pts always holds at least
            // one entry.
            if (pts.size() > 1) pts.pop_back();
            continue;
        }
        if (rc == RTERROR) return RTERROR;
        if (rc != RTNORM) break;
        pts.push_back({p[0], p[1]});
        std::copy(p, p + 3, prev);
    }
    // A start point alone makes no polyline; the command still ends normally.
    if (pts.size() < 2) return RTNORM;
    auto* pl = new AcDbPolyline(static_cast<unsigned>(pts.size()));
    // Vertices are inserted at consecutive indices 0 to n-1, which appends them in picking order.
    for (unsigned i = 0; i < pts.size(); ++i) pl->addVertexAt(i, pts[i]);
    pl->setClosed(closed);
    pl->setElevation(db()->elevation());
    pl->setThickness(db()->thickness());
    add_entity(pl);
    return RTNORM;
}

int cmd_circle() {
    ads_point c;
    int rc = acedGetPoint(nullptr, L"Specify center point for circle: ", c);
    if (rc != RTNORM) return rc == RTNONE ? RTNORM : rc;
    double r;
    // The radius must be a positive distance and Enter is refused, so r is always greater than
    // zero when the circle is made.
    acedInitGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG, nullptr);
    rc = acedGetDist(c, L"Specify radius of circle: ", &r);
    if (rc != RTNORM) return rc;
    // The circle's normal is the world Z axis; its centre takes ELEVATION if picked at z = 0.
    auto* circle = new AcDbCircle(at_elevation(c), AcGeVector3d::kZAxis, r);
    circle->setThickness(db()->thickness());
    add_entity(circle);
    return RTNORM;
}

// Two ways in: the Center keyword takes centre, start and end; otherwise three points on the arc
// are taken and the circle through them is solved for.
int cmd_arc() {
    ads_point a, b, c;
    acedInitGet(0, L"Center");
    int rc = acedGetPoint(nullptr, L"Specify start point of arc or [Center]: ", a);
    if (rc == RTKWORD) {
        ads_point center;
        if ((rc = acedGetPoint(nullptr, L"Specify center point of arc: ", center)) != RTNORM) return rc;
        if ((rc = acedGetPoint(center, L"Specify start point of arc: ", a)) != RTNORM) return rc;
        if ((rc = acedGetPoint(center, L"Specify end point of arc: ", c)) != RTNORM) return rc;
        // The radius comes from the start point alone; the end point only supplies the end angle,
        // so it need not lie on the circle. The arc runs counterclockwise from start angle to end
        // angle.
        double r = acutDistance(center, a);
        if (r <= 0) { print_line(L"The arc has no radius."); return RTERROR; }
        add_entity(new AcDbArc(at_elevation(center), r, acutAngle(center, a), acutAngle(center, c)));
        return RTNORM;
    }
    if (rc != RTNORM) return rc == RTNONE ? RTNORM : rc;
    if ((rc = acedGetPoint(a, L"Specify second point of arc: ", b)) != RTNORM) return rc;
    if ((rc = acedGetPoint(b, L"Specify end point of arc: ", c)) != RTNORM) return rc;
    // The circle through three points.
    double ax = a[0], ay = a[1], bx = b[0], by = b[1], cx = c[0], cy = c[1];
    // d is twice the signed area spanned by the three points: zero when collinear, positive when
    // a, b, c turn counterclockwise. Example: a=(1,0), b=(0,1), c=(-1,0) gives d = 4, then ux = 0
    // and uy = 0, so the centre is the origin and r = 1.
    double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (std::fabs(d) < 1e-12) { print_line(L"The three points lie on a line."); return RTERROR; }
    double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
    double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
    // The centre keeps the z of the first point, which at_elevation may then lift to ELEVATION.
    ads_point center = {ux, uy, a[2]};
    double r = acutDistance(center, a);
    // Arcs run counterclockwise from start to end angle; in the example start 0 and end pi pass
    // through b=(0,1). A negative d means the points were given clockwise, so swapping the angles
    // keeps b on the arc.
    double sa = acutAngle(center, a), ea = acutAngle(center, c);
    if (d < 0) std::swap(sa, ea);   // clockwise through the second point
    add_entity(new AcDbArc(at_elevation(center), r, sa, ea));
    return RTNORM;
}

// Points are taken as given, without at_elevation, so a face picked at z = 0 stays there.
int cmd_3dface() {
    ads_point p[4];
    const wchar_t* prompts[4] = {L"Specify first point: ", L"Specify second point: ", L"Specify third point: ",
                                 L"Specify fourth point <create three-sided face>: "};
    for (int i = 0; i < 4; ++i) {
        int rc = acedGetPoint(i ? p[i - 1] : nullptr, prompts[i], p[i]);
        // Enter at the fourth prompt repeats the third point, giving a three-sided face; Enter at
        // any earlier prompt cancels the command.
        if (rc == RTNONE && i == 3) { std::copy(p[2], p[2] + 3, p[3]); break; }
        if (rc != RTNORM) return rc == RTNONE ? RTCAN : rc;
    }
    add_entity(new AcDbFace(asPnt3d(p[0]), asPnt3d(p[1]), asPnt3d(p[2]), asPnt3d(p[3])));
    return RTNORM;
}

/// Start point, height and rotation of a text; RTNORM or the status.
int text_placement(ads_point at, double& height, double& rotation, const std::wstring& what) {
    // Enter at the start point is turned into a cancel, so the caller makes nothing.
    int rc = acedGetPoint(nullptr, (L"Specify start point of " + what + L": ").c_str(), at);
    if (rc != RTNORM) return rc == RTNONE ? RTCAN : rc;
    double h = db()->textsize();
    // The height may not be zero or negative; Enter takes TEXTSIZE, which the prompt shows through
    // num.
    acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    rc = acedGetDist(at, (L"Specify height <" + num(h) + L">: ").c_str(), &height);
    if (rc == RTNONE) height = h;
    else if (rc != RTNORM) return rc;
    // Enter gives rotation 0; the angle is read relative to the start point so it can be picked on
    // screen.
    rc = acedGetAngle(at, L"Specify rotation angle of text <0>: ", &rotation);
    if (rc == RTNONE) rotation = 0;
    else if (rc != RTNORM) return rc;
    return RTNORM;
}

int cmd_text() {
    ads_point at;
    double h, rot;
    int rc = text_placement(at, h, rot, L"text");
    if (rc != RTNORM) return rc;
    // Mode 1 lets the text contain spaces, so a space does not end the answer.
    ACHAR text[2048];
    if ((rc = acedGetString(1, L"Enter text: ", text)) != RTNORM) return rc;
    add_entity(new AcDbText(at_elevation(at), text, db()->textstyle(), h, rot));
    return RTNORM;
}

int cmd_attdef() {
    ACHAR tag[256], prompt[256], value[2048];
    int rc;
    // An empty tag is refused; reject_input's result decides between asking again (true) and
    // stopping the command (false), given whether the answers come from an acedCommand call.
    for (;;) {
        if ((rc = acedGetString(0, L"Enter attribute tag name: ", tag)) != RTNORM) return rc;
        if (tag[0]) break;
        Answer dummy;
        dummy.from_command = state().in_command_call;
        if (!reject_input(dummy, L"An attribute needs a tag.")) return RTERROR;
    }
    // Prompt and default may be empty and may contain spaces; an empty prompt falls back to the
    // tag when the definition is made.
    if ((rc = acedGetString(1, L"Enter attribute prompt: ", prompt)) != RTNORM) return rc;
    if ((rc = acedGetString(1, L"Enter default attribute value: ", value)) != RTNORM) return rc;
    ads_point at;
    double h, rot;
    if ((rc = text_placement(at, h, rot, L"attribute")) != RTNORM) return rc;
    auto* def = new AcDbAttributeDefinition(at_elevation(at), value, tag, prompt[0] ? prompt : tag, db()->textstyle());
    def->setHeight(h);
    def->setRotation(rot);
    add_entity(def);
    return RTNORM;
}

// Returns a null id both when the name is absent and when the block table cannot be opened, so
// callers treat the two alike.
AcDbObjectId block_id(const std::wstring& name) {
    AcDbObjectId id;
    AcDbBlockTable* bt = nullptr;
    if (db()->getBlockTable(bt) != Acad::eOk) return id;
    bt->getAt(name.c_str(), id);
    bt->close();
    return id;
}

/// A new block definition named `name` at `base` holding copies of `ents` (moved so that `base`
/// is the block's origin is not needed: the origin is recorded instead). The block owns the
/// copies; when it cannot be made (a name the table refuses) they are deleted and the result is null.
AcDbObjectId define_block(const std::wstring& name, const AcGePoint3d& base, const std::vector<AcDbEntity*>& ents) {
    // rec is only a heap object until bt->add succeeds, so each failure before that deletes it
    // along with every copy.
    AcDbObjectId id;
    auto* rec = new AcDbBlockTableRecord;
    AcDbBlockTable* bt = nullptr;
    if (rec->setName(name.c_str()) != Acad::eOk || db()->getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) {
        delete rec;
        for (AcDbEntity* e : ents) delete e;
        return id;
    }
    // The copies keep their world coordinates and the base is stored as origin, so a reference
    // inserted at P shows them shifted by P minus base.
    rec->setOrigin(base);
    if (bt->add(id, rec) != Acad::eOk) {
        delete rec;
        bt->close();
        for (AcDbEntity* e : ents) delete e;
        return AcDbObjectId();
    }
    // Copies that cannot be appended are deleted and the block is still returned, so a block may
    // hold fewer entities than were passed in.
    for (AcDbEntity* e : ents) {
        if (rec->appendAcDbEntity(e) == Acad::eOk) e->close();
        else delete e;
    }
    rec->close();
    bt->close();
    return id;
}

int cmd_block() {
    ACHAR name[256];
    int rc;
    // The name is checked before anything is selected, so that a refused name changes nothing.
    for (;;) {
        if ((rc = acedGetString(0, L"Enter block name: ", name)) != RTNORM) return rc;
        if (!name[0]) return RTCAN;
        // A throw-away record tests the name with the same setName the real record uses, so a name
        // passing here also passes in define_block.
        if (AcDbBlockTableRecord probe; probe.setName(name) == Acad::eOk) break;
        Answer dummy;
        dummy.from_command = state().in_command_call;
        if (!reject_input(dummy, L"\"" + std::wstring(name) + L"\" is not a valid block name.")) return RTERROR;
    }
    // An existing block is never replaced; the name is refused before any point or selection is
    // asked.
    if (!block_id(name).isNull()) {
        print_line(L"Block \"" + std::wstring(name) + L"\" already exists.");
        return RTERROR;
    }
    ads_point base;
    if ((rc = acedGetPoint(nullptr, L"Specify insertion base point: ", base)) != RTNORM) return rc == RTNONE ? RTCAN : rc;
    std::vector<AcDbObjectId> ids;
    if ((rc = select(ids)) != RTNORM) return rc;
    // The selection is erased only once the block holding its copies exists.
    std::vector<AcDbEntity*> copies;
    // Clones are taken with the originals open only for reading; a clone that is not an entity is
    // left out of the block.
    for_each_open(ids, AcDb::kForRead, [&](AcDbEntity* e) {
        if (auto* c = AcDbEntity::cast(e->clone())) copies.push_back(c);
    });
    if (define_block(name, asPnt3d(base), copies).isNull()) { print_line(L"The block could not be made."); return RTERROR; }
    for_each_open(ids, AcDb::kForWrite, [](AcDbEntity* e) { e->erase(); });
    return RTNORM;
}

/// Loads block `name` from NAME.dxf on the support path into the drawing.
AcDbObjectId load_block_file(const std::wstring& name) {
    // The search is given the drawing's directory as well and looks for the block name with .dxf
    // appended; no file found returns null without a message, leaving the report to the caller.
    std::filesystem::path dir = drawing_dir();
    auto file = platform::win::find_support_file(platform::win::narrow(name) + ".dxf", dir);
    if (!file) return {};
    auto src = read_dxf_file(file->string());
    if (!src) { print_line(platform::win::widen(src.error().message)); return {}; }
    AcDbDatabase& other = **src;
    std::vector<AcDbEntity*> copies;
    AcGePoint3d base;
    // $INSBASE becomes the block origin; its x, y and z sit in groups 10, 20 and 30, which code /
    // 10 - 1 maps to 0, 1 and 2 (20 / 10 - 1 = 1 is y). Other codes fall outside 0..2 and are
    // ignored; without the header the base stays at the origin.
    if (auto* ins = other.host_header("$INSBASE")) {
        double v[3] = {0, 0, 0};
        for (const auto& t : ins->tags) {
            int k = t.code / 10 - 1;
            if (k >= 0 && k < 3) host_parse_double(t.value, v[k]);
        }
        base = AcGePoint3d(v[0], v[1], v[2]);
    }
    // Each model-space entity of the file is cloned while open for reading and closed at once; the
    // clones become the block's entities.
    for (AcDbObjectId id : model_space_entities(&other)) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* c = AcDbEntity::cast(e->clone())) copies.push_back(c);
        e->close();
    }
    return define_block(name, base, copies);
}

int cmd_insert() {
    ACHAR name[256];
    int rc = acedGetString(0, L"Enter block name: ", name);
    if (rc != RTNORM) return rc;
    if (!name[0]) return RTCAN;
    // The drawing is searched first and a file only after, so a block already present is never
    // reloaded.
    AcDbObjectId bid = block_id(name);
    if (bid.isNull()) bid = load_block_file(name);
    if (bid.isNull()) {
        print_line(L"Block \"" + std::wstring(name) + L"\" not found in the drawing or as " + name + L".dxf on the support path.");
        return RTERROR;
    }
    ads_point at;
    if ((rc = acedGetPoint(nullptr, L"Specify insertion point: ", at)) != RTNORM) return rc == RTNONE ? RTCAN : rc;
    // RSG_NOZERO forbids a zero factor on every scale prompt, while negative factors pass.
    double sx = 1, sy, sz;
    acedInitGet(RSG_NOZERO, L"XYZ");
    rc = acedGetReal(L"Enter X scale factor or [XYZ] <1>: ", &sx);
    // XYZ asks for all three factors, Y and Z each defaulting to X; without it Y defaults to X and
    // Z always equals X. Example: X 2 then Enter gives scales 2, 2, 2.
    if (rc == RTKWORD) {
        acedInitGet(RSG_NOZERO, nullptr);
        rc = acedGetReal(L"Specify X scale factor <1>: ", &sx);
        if (rc == RTNONE) sx = 1;
        else if (rc != RTNORM) return rc;
        acedInitGet(RSG_NOZERO, nullptr);
        rc = acedGetReal(L"Specify Y scale factor <use X scale factor>: ", &sy);
        if (rc == RTNONE) sy = sx;
        else if (rc != RTNORM) return rc;
        acedInitGet(RSG_NOZERO, nullptr);
        rc = acedGetReal(L"Specify Z scale factor <use X scale factor>: ", &sz);
        if (rc == RTNONE) sz = sx;
        else if (rc != RTNORM) return rc;
    } else {
        if (rc == RTNONE) sx = 1;
        else if (rc != RTNORM) return rc;
        acedInitGet(RSG_NOZERO, nullptr);
        rc = acedGetReal(L"Enter Y scale factor <use X scale factor>: ", &sy);
        if (rc == RTNONE) sy = sx;
        else if (rc != RTNORM) return rc;
        sz = sx;
    }
    double rot = 0;
    rc = acedGetAngle(at, L"Specify rotation angle <0>: ", &rot);
    if (rc == RTNONE) rot = 0;
    else if (rc != RTNORM) return rc;

    // Attribute definitions of the block, in their order.
    std::vector<AcDbAttributeDefinition*> defs;
    AcDbBlockTableRecord* rec = nullptr;
    // The record stays open for reading until the end so the definitions gathered from it stay
    // usable.
    if (acdbOpenObject(rec, bid, AcDb::kForRead) != Acad::eOk) return RTERROR;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (rec->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            // Constant definitions get no attribute on the reference and other entities are closed
            // at once; each kept definition stays open until the attributes are made, and both
            // return paths below close them.
            if (auto* d = AcDbAttributeDefinition::cast(e); d && !d->isConstant()) defs.push_back(d);
            else e->close();
        }
        delete it;
    }
    std::vector<std::wstring> values;
    // With ATTREQ 0 no prompts appear and each attribute takes its definition's default text;
    // int_var is given 1 as its fallback.
    bool ask = int_var(L"ATTREQ", 1) != 0;
    for (auto* d : defs) {
        std::wstring value = d->textStringConst();
        if (ask) {
            ACHAR buf[2048];
            std::wstring prompt = std::wstring(d->promptConst()) + L" <" + value + L">: ";
            // Enter or an empty answer keeps the default; cancel or error closes every open
            // definition and the block record, and no reference is made.
            rc = acedGetString(1, prompt.c_str(), buf);
            if (rc == RTNORM && buf[0]) value = buf;
            else if (rc != RTNORM && rc != RTNONE) {
                for (auto* x : defs) x->close();
                rec->close();
                return rc;
            }
        }
        values.push_back(value);
    }
    // The reference is placed at the picked point as given, without at_elevation.
    auto* ref = new AcDbBlockReference(asPnt3d(at), bid);
    ref->setScaleFactors(AcGeScale3d(sx, sy, sz));
    ref->setRotation(rot);
    AcDbObjectId rid = add_entity(ref);
    if (!rid.isNull() && !defs.empty()) {
        AcDbBlockReference* r = nullptr;
        if (acdbOpenObject(r, rid, AcDb::kForWrite) == Acad::eOk) {
            // The block transform places each attribute where its definition sits relative to the
            // block origin, scaled and rotated with the insert.
            AcGeMatrix3d xf = r->blockTransform();
            for (size_t i = 0; i < defs.size(); ++i) {
                auto* att = new AcDbAttribute;
                att->setPropertiesFrom(r);
                att->setAttributeFromBlock(defs[i], xf);
                att->setTextString(values[i].c_str());
                // Attributes that cannot be appended are deleted; the reference is kept without
                // them.
                if (r->appendAttribute(att) != Acad::eOk) delete att;
                else att->close();
            }
            r->close();
        }
    }
    for (auto* d : defs) d->close();
    rec->close();
    // Only a failure to add the reference itself makes INSERT fail.
    return rid.isNull() ? RTERROR : RTNORM;
}

int cmd_erase() {
    std::vector<AcDbObjectId> ids;
    int rc = select(ids);
    if (rc != RTNORM) return rc;
    for_each_open(ids, AcDb::kForWrite, [](AcDbEntity* e) { e->erase(); });
    return RTNORM;
}

/// Whether `e` moved by `m` keeps every number finite: a far move can carry a coordinate past
/// the largest double, and no drawing file holds infinity.
bool stays_finite(AcDbEntity* e, const AcGeMatrix3d& m) {
    // The clone is a scratch copy owned by unique_ptr and never enters the database.
    std::unique_ptr<AcDbEntity> moved(AcDbEntity::cast(e->clone()));
    if (!moved || moved->transformBy(m) != Acad::eOk) return true;   // the move leaves it as it is
    // The moved copy is written through a copy filer, and its status is taken as whether the moved
    // entity can be written.
    AcDbDwgFiler filed(AcDb::kCopyFiler, db());
    return moved->dwgOutFields(&filed) == Acad::eOk;
}

int move_or_copy(bool copy) {
    std::vector<AcDbObjectId> ids;
    int rc = select(ids);
    if (rc != RTNORM) return rc;
    ads_point base, to;
    if ((rc = acedGetPoint(nullptr, L"Specify base point: ", base)) != RTNORM) return rc == RTNONE ? RTCAN : rc;
    if ((rc = acedGetPoint(base, L"Specify second point: ", to)) != RTNORM) return rc == RTNONE ? RTCAN : rc;
    // Example: base (1,1,0) and second point (4,5,0) give shift (3,4,0) and a pure translation.
    AcGeVector3d shift = asPnt3d(to) - asPnt3d(base);
    AcGeMatrix3d m = AcGeMatrix3d::translation(shift);
    // Every entity is checked before any is changed, so a displacement that fails for one entity
    // moves or copies none of them.
    bool finite = std::isfinite(shift.x) && std::isfinite(shift.y) && std::isfinite(shift.z);
    for_each_open(ids, AcDb::kForRead, [&](AcDbEntity* e) { finite = finite && stays_finite(e, m); });
    if (!finite) {
        print_line(L"The displacement would carry coordinates past the largest number; nothing was moved or copied.");
        return RTERROR;
    }
    if (!copy) {
        // A move transforms the originals in place; entities that fail to open are skipped by
        // for_each_open.
        for_each_open(ids, AcDb::kForWrite, [&](AcDbEntity* e) { e->transformBy(m); });
        return RTNORM;
    }
    std::vector<AcDbEntity*> copies;
    // All clones are made first, while the originals are open for reading, and only then
    // transformed and appended.
    for_each_open(ids, AcDb::kForRead, [&](AcDbEntity* e) {
        if (auto* c = AcDbEntity::cast(e->clone())) copies.push_back(c);
    });
    for (AcDbEntity* c : copies) {
        AcDbBlockTableRecord* ms = nullptr;
        // Model space is opened once per copy; every copy lands in model space, and one that
        // cannot be added is deleted.
        if (acdbOpenObject(ms, db()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) { delete c; continue; }
        c->transformBy(m);
        if (ms->appendAcDbEntity(c) == Acad::eOk) c->close();
        else delete c;
        ms->close();
    }
    return RTNORM;
}

/// UNION: the selected regions become the first of them; the others are erased.
int cmd_union() {
    std::vector<AcDbObjectId> ids;
    int rc = select(ids);
    if (rc != RTNORM) return rc;
    std::vector<AcDbObjectId> regions;
    // Anything that is not a region is ignored; the first region in selection order becomes the
    // target.
    for_each_open(ids, AcDb::kForRead, [&](AcDbEntity* e) {
        if (AcDbRegion::cast(e)) regions.push_back(e->objectId());
    });
    if (regions.size() < 2) {
        print_line(L"UNION needs at least two regions; " + std::to_wstring(regions.size()) + L" selected.");
        // A single region is reported but is not an error, since nothing needs to change; no
        // region at all is an error.
        return regions.empty() ? RTERROR : RTNORM;
    }
    AcDbRegion* target = nullptr;
    if (acdbOpenObject(target, regions[0], AcDb::kForWrite) != Acad::eOk) return RTERROR;
    std::vector<AcDbRegion*> others;
    for (size_t i = 1; i < regions.size(); ++i) {
        AcDbRegion* other = nullptr;
        // Regions that fail to open are left out of others, so they are neither united nor erased.
        if (acdbOpenObject(other, regions[i], AcDb::kForWrite) == Acad::eOk) others.push_back(other);
    }
    // All at once: one after another, each union would go over the whole of the growing first.
    const std::vector<Acad::ErrorStatus> united = target->host_unite(others);
    // united holds one status per entry of others, in the same order, which this loop relies on.
    int status = RTNORM;
    for (size_t i = 0; i < others.size(); ++i) {
        if (united[i] == Acad::eOk) {
            // A region merged into the target is erased; one that failed stays in the drawing
            // unchanged and the command ends with RTERROR.
            others[i]->erase();
        } else {
            print_line(L"A region not in the plane of the first was left as it is.");
            status = RTERROR;
        }
        others[i]->close();
    }
    target->close();
    return status;
}

bool layer_exists(const std::wstring& name) {
    AcDbLayerTable* t = nullptr;
    // A table that cannot be opened reads as no such layer.
    if (db()->getLayerTable(t) != Acad::eOk) return false;
    bool has = t->has(name.c_str());
    t->close();
    return has;
}

bool make_layer(const std::wstring& name) {
    // An existing layer counts as success and is not changed.
    if (layer_exists(name)) return true;
    AcDbLayerTable* t = nullptr;
    if (db()->getLayerTable(t, AcDb::kForWrite) != Acad::eOk) return false;
    auto* rec = new AcDbLayerTableRecord;
    // The record is deleted unless the table took it; a name that setName or add rejects gives
    // false.
    bool ok = rec->setName(name.c_str()) == Acad::eOk && t->add(rec) == Acad::eOk;
    if (ok) rec->close();
    else delete rec;
    t->close();
    return ok;
}

/// Applies `fn` to each layer named in a comma list (wildcards allowed).
int each_layer(const std::wstring& names, const std::function<void(AcDbLayerTableRecord*)>& fn) {
    // Record ids are gathered first and the table closed before any record is opened for writing,
    // so the table is never open while fn runs.
    AcDbLayerTable* t = nullptr;
    if (db()->getLayerTable(t) != Acad::eOk) return RTERROR;
    AcDbSymbolTableIterator* it = nullptr;
    int n = 0;
    std::vector<AcDbObjectId> ids;
    if (t->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            if (it->getRecordId(id) == Acad::eOk) ids.push_back(id);
        }
        delete it;
    }
    t->close();
    for (AcDbObjectId id : ids) {
        AcDbLayerTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk) continue;
        const ACHAR* nm = nullptr;
        rec->getName(nm);
        // Each layer name is matched against the whole comma list through wildcard_match; a record
        // without a name is skipped.
        if (nm && wildcard_match(nm, names)) { fn(rec); ++n; }
        rec->close();
    }
    // No match is only reported; the result stays RTNORM, so LAYER goes on to its next option.
    if (n == 0) print_line(L"No matching layer: " + names);
    return RTNORM;
}

int cmd_layer() {
    // LAYER keeps offering options until Enter, so several changes can be made in one call.
    for (;;) {
        ACHAR kw[64];
        acedInitGet(0, L"Make Set New ON OFF Color Freeze Thaw LOck Unlock");
        int rc = acedGetKword(L"Enter an option [Make/Set/New/ON/OFF/Color/Freeze/Thaw/LOck/Unlock]: ", kw);
        if (rc == RTNONE) return RTNORM;
        if (rc != RTNORM) return rc;
        std::wstring k = kw;
        ACHAR names[1024];
        if (k == L"Color") {
            int color;
            acedInitGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG, nullptr);
            // The flags rule out zero, negatives and Enter; the check below then caps the number
            // at 255.
            if ((rc = acedGetInt(L"Enter color number (1-255): ", &color)) != RTNORM) return rc;
            if (color > 255) { print_line(L"Colour numbers run from 1 to 255."); return RTERROR; }
            if ((rc = acedGetString(0, L"Enter name list of layer(s) for color: ", names)) != RTNORM) return rc;
            AcCmColor c;
            c.setColorIndex(static_cast<std::int16_t>(color));
            each_layer(names, [&](AcDbLayerTableRecord* r) { r->setColor(c); });
            continue;
        }
        if ((rc = acedGetString(0, (L"Enter name list of layer(s) for " + k + L": ").c_str(), names)) != RTNORM) return rc;
        std::wstring list = names;
        // An empty list skips the option and returns to the option prompt.
        if (list.empty()) continue;
        // New makes every comma-separated name, trimmed of spaces; Make makes the first name only
        // and sets it current, so A,B with Make makes A and ignores B.
        if (k == L"Make" || k == L"New") {
            size_t start = 0;
            for (;;) {
                size_t comma = list.find(L',', start);
                std::wstring one = trim(list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
                if (!one.empty() && !make_layer(one)) { print_line(L"Invalid layer name: " + one); return RTERROR; }
                if (k == L"Make") {
                    resbuf rb{};
                    rb.restype = RTSTR;
                    // rb borrows the characters of one, which outlives the acedSetVar call.
                    rb.resval.rstring = one.data();
                    acedSetVar(L"CLAYER", &rb);
                    break;
                }
                if (comma == std::wstring::npos) break;
                start = comma + 1;
            }
        } else if (k == L"Set") {
            resbuf rb{};
            rb.restype = RTSTR;
            rb.resval.rstring = list.data();
            // Set leaves the check for a missing layer to CLAYER and reports its refusal.
            if (acedSetVar(L"CLAYER", &rb) != RTNORM) { print_line(L"Cannot find layer \"" + list + L"\"."); return RTERROR; }
        } else if (k == L"ON" || k == L"OFF") {
            each_layer(list, [&](AcDbLayerTableRecord* r) { r->setIsOff(k == L"OFF"); });
        } else if (k == L"Freeze" || k == L"Thaw") {
            each_layer(list, [&](AcDbLayerTableRecord* r) { r->setIsFrozen(k == L"Freeze"); });
        } else {
            // This branch serves LOck and Unlock: only LOck locks.
            each_layer(list, [&](AcDbLayerTableRecord* r) { r->setIsLocked(k == L"LOck"); });
        }
    }
}

int cmd_chprop() {
    std::vector<AcDbObjectId> ids;
    int rc = select(ids);
    if (rc != RTNORM) return rc;
    // The selection is made once and each property change in the loop applies to it, until Enter
    // ends CHPROP.
    for (;;) {
        ACHAR kw[64];
        acedInitGet(0, L"Color LAyer LType ltScale Thickness");
        rc = acedGetKword(L"Enter property to change [Color/LAyer/LType/ltScale/Thickness]: ", kw);
        if (rc == RTNONE) return RTNORM;
        if (rc != RTNORM) return rc;
        std::wstring k = kw;
        if (k == L"Color") {
            ACHAR v[64];
            if ((rc = acedGetString(0, L"Enter new color [ByLayer/ByBlock] <ByLayer>: ", v)) != RTNORM) return rc;
            std::wstring t = upper(v);
            AcCmColor c;
            // Answers are compared upper-cased, so bylayer and ByLayer both match; Enter also
            // means ByLayer.
            if (t.empty() || t == L"BYLAYER") c.setByLayer();
            else if (t == L"BYBLOCK") c.setByBlock();
            else {
                double n;
                // A colour number must be whole and from 1 to 255: 7 is accepted, 7.5 and 256 are
                // refused. After a refusal a terminal returns to the property prompt, not to the
                // colour prompt.
                if (!parse_real(t, n) || n < 1 || n > 255 || n != std::floor(n)) {
                    Answer a;
                    a.from_command = state().in_command_call;
                    if (!reject_input(a, L"Invalid colour: " + t)) return RTERROR;
                    continue;
                }
                c.setColorIndex(static_cast<std::int16_t>(n));
            }
            for_each_open(ids, AcDb::kForWrite, [&](AcDbEntity* e) { e->setColor(c); });
        } else if (k == L"LAyer") {
            ACHAR v[256];
            if ((rc = acedGetString(0, L"Enter new layer name: ", v)) != RTNORM) return rc;
            // The layer must already exist; CHPROP never creates one.
            if (!layer_exists(v)) { print_line(L"Cannot find layer \"" + std::wstring(v) + L"\"."); return RTERROR; }
            for_each_open(ids, AcDb::kForWrite, [&](AcDbEntity* e) { e->setLayer(v); });
        } else if (k == L"LType") {
            ACHAR v[256];
            if ((rc = acedGetString(0, L"Enter new linetype name: ", v)) != RTNORM) return rc;
            // The linetype name goes to each entity without a check here.
            for_each_open(ids, AcDb::kForWrite, [&](AcDbEntity* e) { e->setLinetype(v); });
        } else if (k == L"ltScale") {
            double s;
            acedInitGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG, nullptr);
            if ((rc = acedGetReal(L"Enter new linetype scale: ", &s)) != RTNORM) return rc;
            for_each_open(ids, AcDb::kForWrite, [&](AcDbEntity* e) { e->setLinetypeScale(s); });
        } else {
            double t;
            // Only Enter is ruled out, so zero and negative thicknesses are accepted.
            acedInitGet(RSG_NONULL, nullptr);
            if ((rc = acedGetDist(nullptr, L"Specify new thickness: ", &t)) != RTNORM) return rc;
            // Thickness is set only on the listed types; any other entity is left as it is.
            for_each_open(ids, AcDb::kForWrite, [&](AcDbEntity* e) {
                // Thickness through the entity's own group 39, so custom entities take it too.
                if (auto* x = AcDbPolyline::cast(e)) x->setThickness(t);
                else if (auto* x = AcDbCircle::cast(e)) x->setThickness(t);
                else if (auto* x = AcDbArc::cast(e)) x->setThickness(t);
                else if (auto* x = AcDbLine::cast(e)) x->setThickness(t);
                else if (auto* x = AcDbText::cast(e)) x->setThickness(t);
                else if (auto* x = AcDb2dPolyline::cast(e)) x->setThickness(t);
                else if (auto* x = AcDbPoint::cast(e)) x->setThickness(t);
            });
        }
    }
}

// Renders one group value by the kind host_value_kind gives its code: strings in double quotes (a
// null string as an empty quoted one), points as three numbers, entity names as their handle in
// angle brackets, other kinds as no text.
std::wstring group_text(const resbuf* r) {
    switch (host_value_kind(r->restype)) {
    case HostValueKind::String: return L"\"" + std::wstring(r->resval.rstring ? r->resval.rstring : L"") + L"\"";
    case HostValueKind::Point: return num(r->resval.rpoint[0]) + L" " + num(r->resval.rpoint[1]) + L" " + num(r->resval.rpoint[2]);
    case HostValueKind::Real: return num(r->resval.rreal);
    case HostValueKind::Short: return std::to_wstring(r->resval.rint);
    case HostValueKind::Long: return std::to_wstring(r->resval.rlong);
    case HostValueKind::Int64: return std::to_wstring(r->resval.mnInt64);
    case HostValueKind::Ename: {
        AcDbObjectId id;
        acdbGetObjectId(id, r->resval.rlname);
        // The buffer starts as "0" so a failed handle conversion still prints something.
        ACHAR h[20] = L"0";
        id.handle().getIntoAsciiBuffer(h, 20);
        return std::wstring(L"<") + h + L">";
    }
    default: return L"";
    }
}

int cmd_list() {
    std::vector<AcDbObjectId> ids;
    int rc = select(ids);
    if (rc != RTNORM) return rc;
    // The application list "*" asks acdbEntGetX for the extended data of every application along
    // with the entity's own groups.
    resbuf* all = acutBuildList(RTSTR, L"*", 0);
    for (AcDbObjectId id : ids) {
        ads_name en;
        acdbGetAdsName(en, id);
        resbuf* groups = acdbEntGetX(en, all);
        ACHAR h[20] = L"0";
        id.handle().getIntoAsciiBuffer(h, 20);
        std::wstring type, layer;
        // Group 0 is the entity type and group 8 the layer, both shown on the heading line.
        for (resbuf* r = groups; r; r = r->rbnext) {
            if (r->restype == 0) type = r->resval.rstring;
            if (r->restype == 8) layer = r->resval.rstring;
        }
        print_line(type + L"  Layer: \"" + layer + L"\"  Handle = " + h);
        bool xdata = false;
        for (resbuf* r = groups; r; r = r->rbnext) {
            // The entity name (-1), type (0), handle (5), owner (330), subclass markers (100) and
            // the xdata sentinel (-3) are left out of the listing, as the heading already gives
            // type and handle.
            if (r->restype == -1 || r->restype == 0 || r->restype == 5 || r->restype == 330 || r->restype == 100 ||
                r->restype == -3)
                continue;
            // Codes from 1000 up are extended data; their heading is printed once per entity,
            // before its first such group.
            if (r->restype >= 1000 && !xdata) { print_line(L"  Extended data:"); xdata = true; }
            print_line(L"    (" + std::to_wstring(r->restype) + L" " + group_text(r) + L")");
        }
        // Each entity's list is released before the next, and the request list after the loop.
        acutRelRb(groups);
    }
    acutRelRb(all);
    return RTNORM;
}

// UNDO Mark and Back: each mark is the drawing as DXF text; Back returns to the newest mark and
// drops it, so that Back after Back walks further back. The oldest marks go beyond kMaxUndoMarks,
// as a drawing command that marks every segment would otherwise keep one copy per segment.
constexpr std::size_t kMaxUndoMarks = 16;
// A function-local static, so the marks persist across UNDO calls for the whole process.
std::vector<std::string>& undo_marks() {
    static std::vector<std::string> marks;
    return marks;
}

int cmd_undo() {
    ACHAR kw[64];
    acedInitGet(RSG_NONULL, L"Mark Back");
    int rc = acedGetKword(L"Enter an option [Mark/Back]: ", kw);
    if (rc != RTNORM) return rc;
    auto& marks = undo_marks();
    if (std::wstring(kw) == L"Mark") {
        // The whole drawing is written as DXF text; a write failure is reported and no mark is
        // stored.
        auto text = write_dxf_text(*db());
        if (!text) { print_line(platform::win::widen(text.error().message)); return RTERROR; }
        // At 16 marks the oldest is dropped before the new one is added, so at most 16 are ever
        // held.
        if (marks.size() >= kMaxUndoMarks) marks.erase(marks.begin());
        marks.push_back(std::move(*text));
        return RTNORM;
    }
    if (marks.empty()) { print_line(L"No mark is set."); return RTNORM; }
    // The newest mark is parsed first; if it cannot be read, the drawing and the mark both stay as
    // they were.
    auto back = read_dxf_text(marks.back(), "undo mark");
    if (!back) { print_line(platform::win::widen(back.error().message)); return RTERROR; }
    replace_drawing(std::move(*back));
    // The mark is removed only after the drawing has been replaced.
    marks.pop_back();
    return RTNORM;
}

int cmd_saveas() {
    ACHAR name[4096];
    int rc = acedGetString(1, L"Enter file name: ", name);
    if (rc != RTNORM) return rc;
    // Leading and trailing spaces are trimmed; a name that is empty after trimming cancels.
    std::filesystem::path p = platform::win::narrow(trim(name));
    if (p.empty()) return RTCAN;
    // A request for .dwg writes .dxf: the host keeps drawings as DXF.
    if (upper(p.extension().wstring()) != L".DXF") p.replace_extension(".dxf");
    auto r = write_dxf_file(*db(), p.string());
    if (!r) { print_line(platform::win::widen(r.error().message)); return RTERROR; }
    // The drawing is marked saved only after the file was written.
    note_drawing_saved();
    print_line(L"Saved " + platform::win::widen(p.string()));
    return RTNORM;
}

int cmd_appload(bool load) {
    ACHAR name[1024];
    int rc = acedGetString(1, load ? L"Enter plug-in name: " : L"Enter plug-in name to unload: ", name);
    if (rc != RTNORM) return rc;
    // The name may contain spaces; trimmed and narrowed, it goes to the plug-in loader, whose
    // error message is shown on failure.
    std::string n = platform::win::narrow(trim(name));
    if (n.empty()) return RTCAN;
    auto r = load ? load_plugin(n) : unload_plugin(n);
    if (!r) { print_line(platform::win::widen(r.error().message)); return RTERROR; }
    print_line(platform::win::widen(n) + (load ? L" loaded." : L" unloaded."));
    return RTNORM;
}

// The map is built once on first use; std::map keeps names sorted, which gives host_command_names
// its order. -LAYER runs the same code as LAYER, and REDRAW does nothing and succeeds.
const std::map<std::wstring, std::function<int()>>& table() {
    static const std::map<std::wstring, std::function<int()>> t = {
        {L"LINE", cmd_line}, {L"PLINE", cmd_pline}, {L"CIRCLE", cmd_circle}, {L"ARC", cmd_arc},
        {L"3DFACE", cmd_3dface}, {L"TEXT", cmd_text}, {L"BLOCK", cmd_block}, {L"ATTDEF", cmd_attdef},
        {L"INSERT", cmd_insert}, {L"ERASE", cmd_erase}, {L"MOVE", [] { return move_or_copy(false); }},
        {L"COPY", [] { return move_or_copy(true); }}, {L"UNION", cmd_union}, {L"CHPROP", cmd_chprop}, {L"LAYER", cmd_layer},
        {L"-LAYER", cmd_layer}, {L"LIST", cmd_list}, {L"REDRAW", [] { return RTNORM; }}, {L"UNDO", cmd_undo},
        {L"SAVEAS", cmd_saveas}, {L"QUIT", quit_session},
        {L"APPLOAD", [] { return cmd_appload(true); }}, {L"APPUNLOAD", [] { return cmd_appload(false); }},
        {L"HELP", print_command_help}, {L"PROPERTIES", cmd_properties},
    };
    return t;
}

}  // namespace

/// A system variable's name typed as a command: shows its value and asks for a new one.
int set_variable(const std::wstring& name) {
    resbuf cur{};
    // An unknown variable gives RTREJ, which run_host_command passes on for a name that is neither
    // command nor variable.
    if (acedGetVar(name.c_str(), &cur) != RTNORM) return RTREJ;
    std::wstring shown;
    switch (cur.restype) {
    case RTSHORT: shown = std::to_wstring(cur.resval.rint); break;
    case RTREAL: shown = num(cur.resval.rreal); break;
    // The string is copied into shown and its buffer released at once.
    case RTSTR: shown = cur.resval.rstring ? cur.resval.rstring : L""; acdbFree(cur.resval.rstring); break;
    case RT3DPOINT: shown = num(cur.resval.rpoint[0]) + L"," + num(cur.resval.rpoint[1]) + L"," + num(cur.resval.rpoint[2]); break;
    // Other value types show an empty default and, below, refuse every new value.
    default: break;
    }
    // A terminal asks again after an invalid value; a script stops at it.
    for (;;) {
        ACHAR value[1024];
        int rc = acedGetString(1, (L"Enter new value for " + name + L" <" + shown + L">: ").c_str(), value);
        // Enter keeps the current value and succeeds; cancel and errors pass through.
        if (rc != RTNORM || !value[0]) return rc == RTNONE ? RTNORM : rc;
        resbuf nv{};
        nv.restype = cur.restype;
        std::wstring text = trim(value);
        bool ok = true;
        double d = 0;
        switch (cur.restype) {
        // A short must be written as a whole number: 3 and 3.0 are accepted, 2.5 is refused.
        case RTSHORT: ok = parse_real(text, d) && d == std::floor(d); nv.resval.rint = static_cast<short>(d); break;
        case RTREAL: ok = parse_real(text, d); nv.resval.rreal = d; break;
        // nv borrows the buffer of text, which stays alive until acedSetVar has returned.
        case RTSTR: nv.resval.rstring = text.data(); break;
        case RT3DPOINT: {
            AcGePoint3d p;
            // The point is parsed with no base point and converted into the resbuf.
            ok = parse_point(text, nullptr, p);
            asAdsPoint(p, nv.resval.rpoint);
            break;
        }
        default: ok = false;
        }
        // A value that parses but that the variable refuses is treated like one that does not
        // parse.
        if (!ok || acedSetVar(name.c_str(), &nv) != RTNORM) {
            Answer a;
            a.from_command = state().in_command_call;
            if (!reject_input(a, L"Invalid value for " + name + L": " + text)) return RTERROR;
            continue;   // a terminal asks again
        }
        return RTNORM;
    }
}

int run_host_command(const std::wstring& name) {
    // Lookup is exact and case-sensitive, so names must arrive upper-cased: LINE matches, line
    // does not.
    auto it = table().find(name);
    // A name that is not a command is tried as a system variable when a drawing is open; with no
    // drawing it is refused as unknown.
    if (it == table().end()) return db() ? set_variable(name) : RTREJ;
    // Commands need a drawing; none runs while db() is null.
    if (!db()) { print_line(L"No drawing is open."); return RTERROR; }
    return it->second();
}

std::vector<std::wstring> host_command_names() {
    std::vector<std::wstring> names;
    // Names starting with a dash are left out, so -LAYER is not listed while LAYER is.
    for (const auto& [n, fn] : table())
        if (n[0] != L'-') names.push_back(n);
    return names;
}

}  // namespace platform::host::editor

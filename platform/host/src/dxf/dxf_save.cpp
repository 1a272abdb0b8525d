// Writing a database as DXF R2010 (or the drawing's own newer version when it carries binary
// ACIS data): header, classes, tables, blocks, entities (plug-in ones with their proxy graphics) and
// objects, with a temporary file renamed over the target only when complete.
#include "dxf_internal.h"
#include "proxy_graphics.h"

#include "../database_internal.h"
#include "../entities/entity_internal.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"
#include "platform/win/regular_file.h"
#include "platform/win/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <unistd.h>

namespace platform::host {

namespace {
// A function-local static holds the units callback shared by drawing_units and Saver::run; it
// starts empty until set_insunits_provider stores one.
InsunitsProvider& insunits_provider() {
    static InsunitsProvider provider;
    return provider;
}
}  // namespace

// Replacing the provider changes the units that drawing_units reports and the units that every
// later save stores in the drawing before writing.
void set_insunits_provider(InsunitsProvider provider) { insunits_provider() = std::move(provider); }

// The provider wins only when one is set and it returns a value; an empty provider, or one
// answering with no value, falls back to the drawing's own INSUNITS.
AcDb::UnitsValue drawing_units(AcDbDatabase& db) {
    if (insunits_provider())
        if (auto units = insunits_provider()(db)) return *units;
    return db.insunits();
}

namespace {

// Gives uppercase hexadecimal with no leading zeros, as DXF handles are written: 0x2F becomes
// "2F". Sixteen digits plus the terminator fit in the 20-byte buffer.
std::string hex(std::uint64_t h) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
    return buf;
}
std::string utf8(const std::wstring& s) { return platform::win::narrow(s); }

// DXF names a plain save may keep for proxy entities; a proxy of any other type is left out there
// with a warning.
const std::set<std::string>& standard_entity_types() {
    static const std::set<std::string> s = {
        "3DFACE", "3DSOLID", "ARC", "ATTDEF", "ATTRIB", "BODY", "CIRCLE", "DIMENSION", "ELLIPSE", "HATCH",
        "HELIX", "IMAGE", "INSERT", "LEADER", "LIGHT", "LINE", "LWPOLYLINE", "MESH", "MLINE", "MLEADER",
        "MULTILEADER", "MTEXT", "OLEFRAME", "OLE2FRAME", "POINT", "POLYLINE", "RAY", "REGION", "SECTION",
        "SHAPE", "SOLID", "SPLINE", "SURFACE", "TABLE", "TEXT", "TOLERANCE", "TRACE", "UNDERLAY",
        "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY", "VIEWPORT", "WIPEOUT", "XLINE", "ACAD_TABLE",
        "EXTRUDEDSURFACE", "LOFTEDSURFACE", "PLANESURFACE", "REVOLVEDSURFACE", "SWEPTSURFACE", "ARC_DIMENSION"};
    return s;
}

// Resolves an id to its loaded object and casts it to T; an invalid id casts null, so callers get
// null for an invalid id as well as for a wrong type.
template <class T>
T* object_of(AcDbObjectId id) {
    return T::cast(id.isValid() ? id.stub()->object : nullptr);
}

/// The id of the text style named `name` in the saver's drawing (null when there is none).
AcDbObjectId text_style_id(AcDbDatabase& db, const std::wstring& name) {
    AcDbTextStyleTable* styles = nullptr;
    AcDbObjectId id;
    // If the table cannot be opened the null id is returned; getAt's result is ignored, so an
    // unknown name also leaves the id null.
    if (db.getTextStyleTable(styles, AcDb::kForRead) != Acad::eOk) return id;
    (void)styles->getAt(name.c_str(), id);
    styles->close();
    return id;
}

// Holds one save's state: each section is appended to out_, then moved out with std::exchange so
// the next section starts empty.
class Saver {
public:
    // Keeps references to the database and options, so both must outlive the Saver.
    Saver(AcDbDatabase& db, const DxfWriteOptions& opt) : db_(db), im_(db.host_impl()), opt_(opt) {}
    /// The DXF text in parts, to be written one after the other: header, classes, tables,
    /// blocks and entities, objects (written apart, a large drawing's text is not held twice).
    Result<std::vector<TextChunks>> run();

private:
    void ensure_references();
    void write_tags(const std::vector<DxfTag>& tags) {
        for (const DxfTag& t : tags) out_.append_tag(t.code, t.value);
    }
    void tag(int code, std::string_view v) { out_.append_tag(code, v); }
    void write_header_of(const AcDbObject* obj, const std::string& type, int handle_code = 5);
    void write_xdata(const AcDbObject* obj);
    bool write_object(const AcDbObject* obj);
    void write_entity(AcDbEntity* e, AcDbObjectId owner);
    void write_plain(AcDbEntity* e, AcDbObjectId owner);
    void write_new_entity(AcDbEntity* e, AcDbObjectId owner);
    void write_block_entities(AcDbBlockTableRecord* btr);
    std::string version() const;
    /// The entity's tags with its proxy graphics put at the end of its AcDbEntity groups.
    void write_with_graphics(AcDbEntity* e, const std::vector<DxfTag>& tags);
    const ProxyGraphicsTables& graphics_tables();
    /// Notes the first object whose filing refused a number that is not finite: the save fails.
    void note_non_finite(const AcDbDxfFiler& f, const AcDbObject* o);

    AcDbDatabase& db_;
    AcDbDatabase::Impl& im_;
    const DxfWriteOptions& opt_;
    TextChunks out_;
    // Plug-in classes in the order their first object was written (the order of their CLASS records).
    std::vector<const AcRxClass*> custom_used_;
    // Printed to stderr only when run succeeds.
    std::vector<std::string> warnings_;
    // Built on first need by graphics_tables and reused for every later plug-in entity.
    std::optional<ProxyGraphicsTables> graphics_tables_;
    // Empty while every number is finite; once set, run builds all sections but returns failure.
    std::string non_finite_;
};

void Saver::note_non_finite(const AcDbDxfFiler& f, const AcDbObject* o) {
    if (!f.host_refused_non_finite() || !non_finite_.empty()) return;
    non_finite_ = platform::strf("%s %s: %s", utf8(o->isA()->dxfName()).c_str(), hex(o->objectHandle().value()).c_str(),
                                 utf8(f.errorMessage()).c_str());
}

// The version codes share one width, so string order is version order: "AC1032" >= "AC1027" holds,
// "AC1024" >= "AC1027" does not.
std::string Saver::version() const {
    // Binary ACIS bodies of R2013+ files live in ACDSDATA: those drawings keep their version.
    if (im_.source_version >= "AC1027")
        for (const auto& [name, tags] : im_.extra_sections)
            if (name == "ACDSDATA" && !tags.empty()) return im_.source_version;
    return "AC1024";
}

// Collects the layer, line type, text style and application names that live objects use, and adds
// a record to its table for each missing name, so every name the written entities reference has
// its record in TABLES.
void Saver::ensure_references() {
    std::set<std::wstring, bool (*)(const std::wstring&, const std::wstring&)> layers(
        [](const std::wstring& a, const std::wstring& b) { return wcscasecmp(a.c_str(), b.c_str()) < 0; });
    // The copies are empty and share the case-insensitive comparator, so "Walls" and "WALLS" count
    // as one name.
    auto styles = layers, ltypes = layers, apps = layers;
    // Entities one after another mostly name the same layer, line type and style: a name equal to
    // the one noted before is in its set already. The names live as long as their objects.
    const std::wstring *last_layer = nullptr, *last_ltype = nullptr, *last_style = nullptr;
    // last points into the previous object's name string and is compared by value, so a run of
    // entities on one layer costs one set insertion.
    auto note = [](auto& set, const std::wstring*& last, const std::wstring& name) {
        if (last && *last == name) return;
        set.insert(name);
        last = &name;
    };
    for (AcDbStub* s : im_.order) {
        AcDbObject* o = s->object;
        if (!o || o->isErased()) continue;
        if (auto* e = AcDbEntity::cast(o)) {
            note(layers, last_layer, e->layer_name());
            note(ltypes, last_ltype, e->linetype_name());
            if (auto* t = AcDbText::cast(e)) note(styles, last_style, t->style_name());
        }
        // A layer's line type must exist too, even when no entity names it.
        if (auto* l = AcDbLayerTableRecord::cast(o)) ltypes.insert(l->linetype_name());
        // xData hands back a chain the caller releases; a 1001 group names a registered
        // application that APPID must list.
        if (resbuf* xd = o->xData()) {
            for (resbuf* r = xd; r; r = r->rbnext)
                if (r->restype == 1001 && r->resval.rstring) apps.insert(r->resval.rstring);
            acutRelRb(xd);
        }
    }
    // Empty names, names already in the table and the ByLayer/ByBlock pseudo-names are skipped.
    // The table is forced closed and reopened for write to add each record. A record that cannot
    // be named or added is deleted, and each missing name gets a warning.
    auto add_missing = [&](AcDbObjectId tableId, const auto& names, auto make) {
        auto* table = object_of<AcDbSymbolTable>(tableId);
        if (!table) return;
        for (const std::wstring& n : names) {
            if (n.empty() || table->has(n.c_str()) || wcscasecmp(n.c_str(), L"ByLayer") == 0 ||
                wcscasecmp(n.c_str(), L"ByBlock") == 0)
                continue;
            AcDbSymbolTableRecord* rec = make();
            if (rec->setName(n.c_str()) != Acad::eOk) { delete rec; continue; }
            table->host_force_closed();
            table->host_open(AcDb::kForWrite);
            if (table->add(rec) == Acad::eOk) rec->close();
            else delete rec;
            table->close();
            warnings_.push_back("added missing " + utf8(table->host_table_name()) + " \"" + utf8(n) + "\"");
        }
    };
    add_missing(im_.layer_table, layers, [] { return static_cast<AcDbSymbolTableRecord*>(new AcDbLayerTableRecord()); });
    add_missing(im_.style_table, styles, [] { return static_cast<AcDbSymbolTableRecord*>(new AcDbTextStyleTableRecord()); });
    add_missing(im_.ltype_table, ltypes, [] { return static_cast<AcDbSymbolTableRecord*>(new AcDbLinetypeTableRecord()); });
    add_missing(im_.appid_table, apps, [] { return static_cast<AcDbSymbolTableRecord*>(new AcDbRegAppTableRecord()); });
}

// Writes the start that every object record shares: type, handle (group 5 unless another code is
// given), application groups, an extension dictionary reference in a 102 block, and the owner's
// handle in 330.
void Saver::write_header_of(const AcDbObject* obj, const std::string& type, int handle_code) {
    tag(0, type);
    tag(handle_code, hex(obj->objectHandle().value()));
    const auto& groups = obj->host_app_groups();
    if (!groups.empty()) write_tags(groups);
    // The reference is written only when the id is both non-null and valid.
    if (!obj->extensionDictionary().isNull() && obj->extensionDictionary().isValid()) {
        tag(102, "{ACAD_XDICTIONARY");
        tag(360, hex(obj->extensionDictionary().handle().value()));
        tag(102, "}");
    }
    tag(330, hex(obj->ownerId().handle().value()));
}

// The filer turns the xdata chain into tags; the chain is released before the tags are written.
void Saver::write_xdata(const AcDbObject* obj) {
    resbuf* xd = obj->xData();
    if (!xd) return;
    AcDbDxfFiler f(&db_);
    for (resbuf* r = xd; r; r = r->rbnext) f.writeResBuf(*r);
    acutRelRb(xd);
    note_non_finite(f, obj);
    write_tags(f.tags());
}

// Proxy objects write their stored record unchanged. Other objects are filed before anything is
// emitted, so a refusal leaves no partial record and returns false.
bool Saver::write_object(const AcDbObject* obj) {
    if (auto* p = AcDbProxyObject::cast(obj)) { write_tags(p->host_record); return true; }
    AcDbDxfFiler f(&db_);
    if (obj->dxfOutFields(&f) != Acad::eOk) { note_non_finite(f, obj); return false; }
    write_header_of(obj, utf8(obj->isA()->dxfName()));
    write_tags(f.tags());
    write_xdata(obj);
    return true;
}

// Writes an entity made only for this save: it is not in the drawing, so each call takes a new
// handle from new_stub. It is written with no extension dictionary or xdata, and a refusal writes
// nothing.
void Saver::write_new_entity(AcDbEntity* e, AcDbObjectId owner) {
    AcDbDxfFiler f(&db_);
    if (e->dxfOutFields(&f) != Acad::eOk) { note_non_finite(f, e); return; }
    tag(0, utf8(e->isA()->dxfName()));
    tag(5, hex(im_.new_stub()->handle));
    tag(330, hex(owner.handle().value()));
    write_tags(f.tags());
}

// Explodes a plug-in entity through the recorder into standard entities owned by the same block,
// in plain saves.
void Saver::write_plain(AcDbEntity* e, AcDbObjectId owner) {
    GiRecorder rec(&db_, kAcGiForExplode);
    rec.draw_entity(e);
    // Outlines with holes become one closed polyline per loop; filled ones one hatch.
    std::vector<GiPrimitive> prims;
    for (const GiPrimitive& p : rec.primitives()) {
        // An unfilled polygon with several loops is split. With 10 points and loop_starts {4},
        // starts become {0,4,10}, giving loops [0,4) and [4,10).
        if (p.kind != GiPrimitive::Kind::Polygon || p.filled || p.loop_starts.empty()) { prims.push_back(p); continue; }
        std::vector<size_t> starts{0};
        starts.insert(starts.end(), p.loop_starts.begin(), p.loop_starts.end());
        starts.push_back(p.points.size());
        for (size_t k = 0; k + 1 < starts.size(); ++k) {
            GiPrimitive loop = p;
            loop.loop_starts.clear();
            loop.points.assign(p.points.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                               p.points.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]));
            prims.push_back(std::move(loop));
        }
    }
    for (const GiPrimitive& p : prims) {
        AcDbEntity* made = nullptr;
        if (p.kind == GiPrimitive::Kind::Text) {
            auto* t = new AcDbText(p.position, p.text.c_str(), AcDbObjectId::kNull, p.height);
            t->setNormal(p.normal);
            AcGeVector3d d = p.direction;
            d.transformBy(AcGeMatrix3d::worldToPlane(p.normal));
            // The direction is projected into the text's plane and atan2 gives the rotation.
            // Direction (0,1,0) with normal Z gives π/2.
            t->setRotation(std::atan2(d.y, d.x));
            // A width of zero or less means a width factor of 1.
            t->setWidthFactor(p.width > 0 ? p.width : 1.0);
            if (!p.style.empty()) (void)t->setTextStyle(text_style_id(db_, p.style));   // its fonts go with it
            made = t;
        } else if (p.is_circle) {
            made = new AcDbCircle(p.center, p.normal, p.radius);
        } else if (p.is_arc) {
            // A negative sweep is turned into the same arc running counterclockwise. Start 1.0
            // with sweep −0.5 gives a0 = 0.5 and a1 = 1.0.
            double a0 = p.start_angle, a1 = p.start_angle + p.sweep;
            if (p.sweep < 0) std::swap(a0, a1);
            made = new AcDbArc(p.center, p.normal, p.radius, a0, a1);
        } else if (p.kind == GiPrimitive::Kind::Polygon && p.filled) {
            auto* h = new AcDbHatch();
            AcGeDoubleArray none;
            // Loop boundaries are computed as for the split above; the first loop becomes the
            // external boundary and the rest default loops.
            std::vector<size_t> starts{0};
            starts.insert(starts.end(), p.loop_starts.begin(), p.loop_starts.end());
            starts.push_back(p.points.size());
            for (size_t k = 0; k + 1 < starts.size(); ++k) {
                AcGePoint2dArray pts;
                for (size_t i = starts[k]; i < starts[k + 1]; ++i) pts.append(p.points[i].convert2d());
                h->appendLoop(k == 0 ? AcDbHatch::kExternal : AcDbHatch::kDefault, pts, none);
            }
            // Points are flattened with convert2d, so the first point's z becomes the hatch's
            // elevation.
            h->setElevation(p.points.front().z);
            made = h;
        } else {
            bool flat = true;
            // A primitive counts as flat when every z lies within 1e-9 of the first point's z.
            for (const auto& q : p.points) flat = flat && std::fabs(q.z - p.points.front().z) < 1e-9;
            // Two points, or points off one plane, become separate lines, since a lightweight
            // polyline is planar. A closed polygon also gets its closing segment: with n = 3 the
            // segments are 0–1, 1–2 and 2–0.
            if (p.points.size() == 2 || !flat) {
                bool closed = p.kind == GiPrimitive::Kind::Polygon;
                size_t n = p.points.size();
                for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
                    // Each line lives on the stack and is written at once, getting its own new
                    // handle.
                    AcDbLine line(p.points[i], p.points[(i + 1) % n]);
                    line.setLayer(p.layer.c_str());
                    line.setColorIndex(static_cast<std::int16_t>(p.color));
                    write_new_entity(&line, owner);
                }
                continue;
            }
            auto* pl = new AcDbPolyline();
            for (const auto& q : p.points) pl->addVertexAt(pl->numVerts(), q.convert2d());
            pl->setElevation(p.points.front().z);
            if (p.kind == GiPrimitive::Kind::Polygon) pl->setClosed(true);
            made = pl;
        }
        made->setLayer(p.layer.c_str());
        made->setColorIndex(static_cast<std::int16_t>(p.color));
        write_new_entity(made, owner);
        // The made entity was never added to the drawing, so it is deleted once written.
        delete made;
    }
}

// Erased and null entities are skipped; proxies write their stored records, which may be several.
void Saver::write_entity(AcDbEntity* e, AcDbObjectId owner) {
    if (!e || e->isErased()) return;
    if (auto* p = AcDbProxyEntity::cast(e)) {
        // In a plain save, a proxy whose class is not a standard DXF type is left out with a
        // warning rather than written.
        if (opt_.plain && !standard_entity_types().count(utf8(p->originalDxfName()))) {
            warnings_.push_back("left out " + utf8(p->originalDxfName()) + " " + hex(e->objectHandle().value()) +
                                " (its class is not loaded)");
            return;
        }
        for (const auto& r : p->host_records) write_tags(r);
        return;
    }
    // A plug-in entity is exploded in plain saves; otherwise its class is noted on first use so
    // that CLASSES gets a record for it.
    if (!is_builtin_class(e->isA())) {
        if (opt_.plain) { write_plain(e, owner); return; }
        if (std::find(custom_used_.begin(), custom_used_.end(), e->isA()) == custom_used_.end())
            custom_used_.push_back(e->isA());
    }
    AcDbDxfFiler f(&db_);
    // Filing happens before the header is written, so an entity that refuses writes nothing and
    // only warns.
    if (host_detail::dxf_out_all(e, &f) != Acad::eOk) {
        note_non_finite(f, e);
        warnings_.push_back(platform::strf("entity %s (%s) refused to be written and was left out",
                                           hex(e->objectHandle().value()).c_str(), utf8(e->isA()->name()).c_str()));
        return;
    }
    write_header_of(e, utf8(e->isA()->dxfName()));
    if (is_builtin_class(e->isA())) write_tags(f.tags());
    else write_with_graphics(e, f.tags());
    write_xdata(e);
    // Vertices and attributes follow their owner, then SEQEND. 2D and 3D polylines and polyface
    // meshes always get a SEQEND, even with no children.
    if (auto* seq = dynamic_cast<HostSequenceOwner*>(e)) {
        auto kids = seq->host_children();
        bool needs_seqend = !kids.empty() || AcDb2dPolyline::cast(e) || AcDb3dPolyline::cast(e) || AcDbPolyFaceMesh::cast(e);
        for (AcDbEntity* k : kids) write_entity(k, e->objectId());
        if (needs_seqend) {
            // The SEQEND handle is made once and kept, so later saves of the drawing reuse it.
            if (seq->host_seqend_handle.isNull()) seq->host_seqend_handle = AcDbHandle(im_.new_stub()->handle);
            tag(0, "SEQEND");
            tag(5, hex(seq->host_seqend_handle.value()));
            tag(330, hex(e->objectHandle().value()));
            tag(100, "AcDbEntity");
            // SEQEND repeats the owner's paper space flag and layer.
            if (e->host_in_paper_space()) tag(67, "1");
            tag(8, utf8(e->layer_name()));
        }
    }
}

// Maps uppercased layer and line type names to their position in table order. Erased records are
// skipped without counting, so positions follow the records that are written.
const ProxyGraphicsTables& Saver::graphics_tables() {
    if (graphics_tables_) return *graphics_tables_;
    graphics_tables_.emplace();
    auto index = [](AcDbObjectId tableId, std::map<std::wstring, std::int32_t>& out) {
        auto* table = object_of<AcDbSymbolTable>(tableId);
        if (!table) return;
        std::int32_t i = 0;
        for (const AcDbObjectId& rid : table->host_records()) {
            AcDbObject* rec = rid.isValid() ? rid.stub()->object : nullptr;
            if (!rec || rec->isErased()) continue;
            if (auto* r = AcDbSymbolTableRecord::cast(rec)) {
                std::wstring n = r->name();
                for (auto& c : n) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
                // emplace keeps the first position when two names uppercase to the same text.
                out.emplace(n, i);
            }
            ++i;   // records kept as read count too: they are written in this order
        }
    };
    index(im_.layer_table, graphics_tables_->layers);
    index(im_.ltype_table, graphics_tables_->linetypes);
    return *graphics_tables_;
}

// Uses the graphics stored with the entity. If there are none and SAVEPROXYGRAPHICS is nonzero, it
// draws the entity, hidden or not, and encodes the result. With the setting zero, or still no
// graphics, the tags are written unchanged.
void Saver::write_with_graphics(AcDbEntity* e, const std::vector<DxfTag>& tags) {
    std::vector<std::uint8_t> made;
    const std::vector<std::uint8_t>* graphics = &e->host_proxy_graphics;
    if (db_.saveproxygraphics() != 0 && graphics->empty()) {
        GiRecorder rec(&db_, kAcGiSaveWorldDrawForProxy);
        rec.draw_entity(e, /*even_hidden=*/true);
        if (!rec.primitives().empty()) made = encode_proxy_graphics(rec.primitives(), graphics_tables());
        graphics = &made;
    }
    if (db_.saveproxygraphics() == 0 || graphics->empty()) { write_tags(tags); return; }
    // Readers look for the graphics among the AcDbEntity groups: before the next subclass marker.
    size_t at = 0;
    while (at < tags.size() && !(tags[at].code == 100 && tags[at].value == "AcDbEntity")) ++at;
    // For tags [100 AcDbEntity, 8 0, 62 1, 100 AcDbFoo, …], at ends at 3, so the graphics go
    // before AcDbFoo. Without an AcDbEntity marker at reaches the end and they are appended.
    if (at < tags.size()) ++at;
    while (at < tags.size() && tags[at].code != 100) ++at;
    std::vector<DxfTag> g;
    // R2013 (AC1027) and later count the bytes in group 160, earlier versions in group 92.
    append_proxy_graphics_tags(g, *graphics, version() >= "AC1027" ? 160 : 92);
    for (size_t i = 0; i < tags.size(); ++i) {
        if (i == at) write_tags(g);
        out_.append_tag(tags[i].code, tags[i].value);
    }
    if (at == tags.size()) write_tags(g);
}

// Entities are written in the block's order and owned by the block record.
void Saver::write_block_entities(AcDbBlockTableRecord* btr) {
    for (const AcDbObjectId& id : btr->host_entities())
        if (auto* e = object_of<AcDbEntity>(id)) write_entity(e, btr->objectId());
}

// Sections are built in the order tables, blocks with entities, objects, classes, header, each one
// needing what the earlier ones set up, but the header part is returned first.
Result<std::vector<TextChunks>> Saver::run() {
    register_host_classes();
    // The provider's units are stored in the drawing so the header written last carries them.
    if (insunits_provider())
        if (auto units = insunits_provider()(db_)) db_.setInsunits(*units);
    // Missing records are added before the tables are written, so they appear in TABLES.
    ensure_references();
    auto* bt = object_of<AcDbBlockTable>(im_.block_table);
    if (!bt) return platform::fail("the drawing has no block table");

    // TABLES
    tag(0, "SECTION");
    tag(2, "TABLES");
    for (const AcDbObjectId& tid : im_.tables) {
        auto* table = object_of<AcDbSymbolTable>(tid);
        if (!table || table->isErased()) continue;
        AcDbDxfFiler f(&db_);
        // Only the table's own fields are filed here; its records follow as objects.
        table->dxfOutFields(&f);
        tag(0, "TABLE");
        tag(2, utf8(table->host_table_name()));
        tag(5, hex(table->objectHandle().value()));
        // Symbol tables are owned by handle 0.
        tag(330, "0");
        write_tags(f.tags());
        for (const AcDbObjectId& rid : table->host_records()) {
            AcDbObject* rec = rid.isValid() ? rid.stub()->object : nullptr;
            if (!rec || rec->isErased()) continue;
            write_object(rec);
        }
        tag(0, "ENDTAB");
    }
    tag(0, "ENDSEC");
    // Moves the section's text out and leaves out_ empty for the next one.
    TextChunks tables = std::exchange(out_, {});

    // BLOCKS and ENTITIES
    tag(0, "SECTION");
    tag(2, "BLOCKS");
    std::vector<AcDbBlockTableRecord*> layouts;
    // Every live block record gets BLOCK and ENDBLK here. The contents of model space and paper
    // space are held back for the ENTITIES section.
    for (const AcDbObjectId& rid : bt->host_records()) {
        auto* btr = object_of<AcDbBlockTableRecord>(rid);
        if (!btr || btr->isErased()) continue;
        bool ms = wcscasecmp(btr->name().c_str(), ACDB_MODEL_SPACE) == 0;
        bool ps = wcscasecmp(btr->name().c_str(), ACDB_PAPER_SPACE) == 0;
        // The begin and end handles are made on first save and stored, so they stay the same
        // across saves.
        if (btr->host_begin_handle.isNull()) btr->host_begin_handle = AcDbHandle(im_.new_stub()->handle);
        if (btr->host_end_handle.isNull()) btr->host_end_handle = AcDbHandle(im_.new_stub()->handle);
        std::string owner = hex(btr->objectHandle().value());
        tag(0, "BLOCK");
        tag(5, hex(btr->host_begin_handle.value()));
        tag(330, owner);
        tag(100, "AcDbEntity");
        if (ps) tag(67, "1");
        tag(8, "0");
        tag(100, "AcDbBlockBegin");
        tag(2, utf8(btr->name()));
        std::int16_t flags = btr->host_block_flags;
        // Bit 2 is set whenever the block has attribute definitions, whatever the stored flags
        // say.
        if (btr->hasAttributeDefinitions()) flags |= 2;
        tag(70, std::to_string(flags));
        AcGePoint3d base = btr->origin();
        if (!std::isfinite(base.x) || !std::isfinite(base.y) || !std::isfinite(base.z)) {
            if (non_finite_.empty()) non_finite_ = "BLOCK " + utf8(btr->name()) + ": its base point is not finite";
            base = AcGePoint3d();   // the save fails: this only keeps the text well-formed
        }
        tag(10, host_format_double(base.x));
        tag(20, host_format_double(base.y));
        tag(30, host_format_double(base.z));
        tag(3, utf8(btr->name()));
        bool have_path = false;
        // An empty group 1 is written when the stored extra groups carry none.
        for (const DxfTag& t : btr->host_begin_extra) have_path = have_path || t.code == 1;
        write_tags(btr->host_begin_extra);
        if (!have_path) tag(1, "");
        if (ms || ps) layouts.push_back(btr);
        else write_block_entities(btr);
        tag(0, "ENDBLK");
        tag(5, hex(btr->host_end_handle.value()));
        tag(330, owner);
        tag(100, "AcDbEntity");
        if (ps) tag(67, "1");
        tag(8, "0");
        tag(100, "AcDbBlockEnd");
    }
    tag(0, "ENDSEC");
    tag(0, "SECTION");
    tag(2, "ENTITIES");
    // Layout contents are written in block table order.
    for (AcDbBlockTableRecord* btr : layouts) write_block_entities(btr);
    tag(0, "ENDSEC");
    TextChunks blocks = std::exchange(out_, {});

    // OBJECTS: the root dictionary first.
    tag(0, "SECTION");
    tag(2, "OBJECTS");
    // The root dictionary is written first and skipped by the loop below.
    if (AcDbObject* nod = im_.nod.isValid() ? im_.nod.stub()->object : nullptr) write_object(nod);
    for (const AcDbObjectId& id : im_.objects) {
        if (id == im_.nod) continue;
        AcDbObject* o = id.isValid() ? id.stub()->object : nullptr;
        if (!o || o->isErased()) continue;
        write_object(o);
    }
    tag(0, "ENDSEC");
    // Sections kept from reading, such as ACDSDATA, are written back after OBJECTS as read.
    for (const auto& [name, tags] : im_.extra_sections) {
        tag(0, "SECTION");
        tag(2, name);
        write_tags(tags);
        tag(0, "ENDSEC");
    }
    // EOF ends the objects part, which is last in the file.
    tag(0, "EOF");
    TextChunks objects = std::exchange(out_, {});

    // CLASSES: as read, plus the plug-in classes whose objects we wrote.
    tag(0, "SECTION");
    tag(2, "CLASSES");
    std::set<std::string> have;
    // Group 1 of each CLASS record read holds its DXF name. A plain save drops records of known
    // plug-in classes, whose entities were exploded.
    for (const auto& c : im_.classes) {
        std::string dxfname;
        for (const DxfTag& t : c)
            if (t.code == 1) dxfname = t.value;
        if (opt_.plain && !dxfname.empty()) {
            auto* cls = host_class_by_dxf_name(platform::win::widen(dxfname));
            if (cls && !is_builtin_class(cls)) continue;
        }
        have.insert(dxfname);
        write_tags(c);
    }
    // Runs after every entity is written, so custom_used_ is complete. The count covers live
    // objects of exactly this class, not of classes derived from it.
    for (const AcRxClass* cls : custom_used_) {
        std::string dxfname = utf8(cls->dxfName());
        if (have.count(dxfname)) continue;
        std::int32_t count = 0;
        for (AcDbStub* s : im_.order)
            if (s->object && !s->object->isErased() && s->object->isA() == cls) ++count;
        tag(0, "CLASS");
        tag(1, dxfname);
        tag(2, utf8(cls->name()));
        tag(3, utf8(cls->appName()));
        tag(90, std::to_string(cls->proxyFlags()));
        tag(91, std::to_string(count));
        tag(280, "0");
        // 281 is 1 for entity classes and 0 for the rest.
        tag(281, cls->isDerivedFrom(AcDbEntity::desc()) ? "1" : "0");
    }
    tag(0, "ENDSEC");
    TextChunks classes = std::exchange(out_, {});

    // HEADER last: the handle seed must lie above every handle given out while writing.
    std::string ver = version();
    db_.host_set_header("$ACADVER", 1, ver);
    // The seed is next_handle plus one while below kLastHandle: a next_handle of 0x3A0 gives
    // "3A1".
    db_.host_set_header("$HANDSEED", 5, hex(im_.next_handle + (im_.next_handle < im_.kLastHandle)));
    tag(0, "SECTION");
    tag(2, "HEADER");
    for (const HostHeaderVar& v : im_.header) {
        tag(9, v.name);
        write_tags(v.tags);
    }
    tag(0, "ENDSEC");
    // The failure comes only after every section is built, and warnings are not printed on
    // failure.
    if (!non_finite_.empty()) return platform::fail("not saved: DXF has no numbers for infinity or NaN (" + non_finite_ + ")");
    for (const std::string& w : warnings_) std::fprintf(stderr, "cadhost: DXF: %s\n", w.c_str());
    std::vector<TextChunks> parts;
    parts.reserve(5);
    // File order: header, classes, tables, blocks with entities, objects.
    parts.push_back(std::move(out_));
    parts.push_back(std::move(classes));
    parts.push_back(std::move(tables));
    parts.push_back(std::move(blocks));
    parts.push_back(std::move(objects));
    return parts;
}

}  // namespace

// Joins the parts into one string, reserving the total size once.
Result<std::string> write_dxf_text(AcDbDatabase& db, const DxfWriteOptions& options) {
    auto parts = Saver(db, options).run();
    if (!parts) return platform::Unexpected(parts.error());
    size_t size = 0;
    for (const TextChunks& p : *parts) size += p.size();
    std::string all;
    all.reserve(size);
    for (const TextChunks& p : *parts)
        for (const std::string& c : p.chunks()) all += c;
    return all;
}

// The whole text is built before the file is touched, so a failed save leaves the target as it
// was. A write error returns before commit.
Result<void> write_dxf_file(AcDbDatabase& db, const std::string& path, const DxfWriteOptions& options) {
    auto parts = Saver(db, options).run();
    if (!parts) return platform::Unexpected(parts.error());
    // Written beside the file it replaces (behind a symbolic link, the link's target), which
    // keeps its mode and owner.
    auto file = platform::win::ReplacingFile::begin(path);
    if (!file) return platform::Unexpected(file.error());
    for (const TextChunks& p : *parts)
        for (const std::string& c : p.chunks())
            if (auto w = file->write(c); !w) return w;
    return file->commit();
}

Result<std::unique_ptr<AcDbDatabase>> read_dxf_text(std::string_view text, const std::string& name) {
    // Starts from an empty database without default records; load_dxf fills it.
    auto db = std::make_unique<AcDbDatabase>(/*buildDefaultDrawing=*/false);
    auto r = load_dxf(*db, text, name);
    if (!r) return platform::Unexpected(r.error());
    return db;
}

Result<std::unique_ptr<AcDbDatabase>> read_dxf_file(const std::string& path) {
    auto opened = platform::win::open_regular_file(path);
    if (!opened) return platform::Unexpected(opened.error());
    std::FILE* f = *opened;
    FileText text;
    // The read outcome is kept so the file is closed before any error is returned, and the whole
    // text is read before parsing.
    bool err = !text.read(f);
    std::fclose(f);
    if (err) return platform::fail(path + ": read error");
    return read_dxf_text(text.view(), path);
}

}  // namespace platform::host

// The drawing's material records: RM_SDB references with their AVE_MATERIAL data and attributes,
// the kinds' element layouts, and readings built from them.
#include "render_module_internal.h"

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <cwctype>
#include <memory>
#include <set>
#include <utility>

namespace render_module {

namespace {

using E = Element;

// Each entry gives a kind word, its element layout, the attribute tags in the same order as the
// layout, the layout index that a reading emits twice (-1 for none), and whether the last element
// is text left out of readings. The layout and tag lists have equal lengths: 14, 12, 15 and 10.
// read_materials falls back to the first entry, so STANDARD must stay first.
const KindInfo kKinds[] = {
    {L"STANDARD",
     {E::Colour, E::Real, E::Map, E::Colour, E::Real, E::Colour, E::Real, E::SpecularMap, E::Real, E::Real, E::Map,
      E::Real, E::Map, E::Text},
     {L"DIFFUSE", L"DIFFUSE_VALUE", L"DIFFUSE_MAP", L"AMBIENT", L"AMBIENT_VALUE", L"SPECULAR", L"SPECULAR_VALUE",
      L"SPECULAR_MAP", L"VALUE_A", L"VALUE_B", L"MAP_C", L"VALUE_C", L"BUMP_MAP", L"TEXT2"},
     -1, true},
    {L"WOOD",
     {E::Colour, E::Colour, E::Colour, E::Real, E::SpecularMap, E::Real, E::Real, E::Real, E::Real, E::Real, E::Real,
      E::Map},
     {L"FIRST", L"SECOND", L"SPECULAR", L"SPECULAR_VALUE", L"SPECULAR_MAP", L"VALUE_A", L"W1", L"W2", L"W3", L"W4",
      L"W5", L"BUMP_MAP"},
     7, false},
    {L"GRANITE",
     {E::Colour, E::Real, E::Colour, E::Real, E::Colour, E::Real, E::Colour, E::Real, E::Colour, E::Real,
      E::SpecularMap, E::Real, E::Real, E::Real, E::Map},
     {L"FIRST", L"G1", L"SECOND", L"G2", L"THIRD", L"G3", L"FOURTH", L"G4", L"SPECULAR", L"SPECULAR_VALUE",
      L"SPECULAR_MAP", L"VALUE_A", L"G5", L"G6", L"BUMP_MAP"},
     -1, false},
    {L"MARBLE",
     {E::Colour, E::Colour, E::Colour, E::Real, E::SpecularMap, E::Real, E::Short, E::Real, E::Real, E::Map},
     {L"FIRST", L"SECOND", L"SPECULAR", L"SPECULAR_VALUE", L"SPECULAR_MAP", L"VALUE_A", L"M1", L"M2", L"M3",
      L"BUMP_MAP"},
     -1, false},
};

// Upper-cases each character with towupper, so the result depends on the C locale; names, kind
// words and attribute tags are compared in this form.
std::wstring upper(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

resbuf* rb_text(int code, const std::wstring& s) {
    resbuf* rb = acutNewRb(code);
    host_set_rb_string(rb, s.c_str());
    return rb;
}
resbuf* rb_real(int code, double v) { resbuf* rb = acutNewRb(code); rb->resval.rreal = v; return rb; }
// The value is narrowed to short, the width of rint, so callers should pass values within that
// range.
resbuf* rb_short(int code, int v) { resbuf* rb = acutNewRb(code); rb->resval.rint = static_cast<short>(v); return rb; }
// Copies exactly three coordinates, so p must point at three doubles even when the point is
// two-dimensional.
resbuf* rb_point(int code, const double* p) {
    resbuf* rb = acutNewRb(code);
    for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p[i];
    return rb;
}

/// Appends to a chain kept by its head and tail.
struct Builder {
    // Both stay null until the first add; tail is always the last node of the whole chain, not
    // merely the last chain added.
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    // Takes over a whole chain, not a single node, and walks to its end so the next add links
    // after its last node; a null chain is ignored.
    void add(resbuf* rb) {
        if (!rb) return;
        (tail ? tail->rbnext : head) = rb;
        while (rb->rbnext) rb = rb->rbnext;
        tail = rb;
    }
    // Hands the chain to the caller and empties the builder, so the destructor then frees nothing.
    resbuf* release() { resbuf* h = head; head = tail = nullptr; return h; }
    // Frees whatever was never released, so an early return from a builder's owner does not leak.
    ~Builder() { acutRelRb(head); }
};

/// The top-level items of a chain: each a copy of one element, a nested list whole.
std::vector<resbuf*> split(const resbuf* chain) {
    // Each item is built through host_copy_rb and belongs to the caller, which frees it with
    // free_items or hands it on through join.
    std::vector<resbuf*> items;
    while (chain) {
        Builder b;
        // An item ends when depth is back to zero after its first node. For example, RTLB RTSTR
        // RTLE RTREAL gives two items: the three-node list, then the real. A stray RTLE at top
        // level forms an item of its own. An RTLB that is never closed takes the rest of the
        // chain.
        int depth = 0;
        do {
            if (chain->restype == RTLB) ++depth;
            else if (chain->restype == RTLE) --depth;
            b.add(host_copy_rb(chain));
            chain = chain->rbnext;
        } while (chain && depth > 0);
        items.push_back(b.release());
    }
    return items;
}

// Links the items in order and nulls each slot, so a later free_items on the same vector cannot
// release them twice; null items are skipped by add.
resbuf* join(std::vector<resbuf*>& items) {
    Builder b;
    for (resbuf*& item : items) { b.add(item); item = nullptr; }
    return b.release();
}

void free_items(std::vector<resbuf*>& items) {
    for (resbuf* item : items) acutRelRb(item);
    items.clear();
}

bool is(const resbuf* rb, int type) { return rb && rb->restype == type; }
// Like is, but also accepts RTNIL, which marks a field of a map that was never set.
bool nil_or(const resbuf* rb, int type) { return rb && (rb->restype == type || rb->restype == RTNIL); }

/// Whether one item (an element, or a nested list whole) has the shape of `kind`.
bool item_fits(Element kind, const resbuf* item) {
    if (!item) return false;
    // A lone RTNIL is an unset element and fits every kind.
    if (item->restype == RTNIL) return !item->rbnext;
    switch (kind) {
    // A colour may be a 2D or a 3D point; rb_point later copies three coordinates either way.
    case E::Colour: return (item->restype == RT3DPOINT || item->restype == RTPOINT) && !item->rbnext;
    case E::Real: return item->restype == RTREAL && !item->rbnext;
    case E::Short: return item->restype == RTSHORT && !item->rbnext;
    case E::Text: return item->restype == RTSTR && !item->rbnext;
    // A map is RTLB, a file name that must be text (not nil), seven fields that are each of the
    // listed type or nil, and RTLE with nothing after it: ten nodes in all.
    case E::Map: {
        if (item->restype != RTLB) return false;
        const resbuf* e = item->rbnext;
        if (!is(e, RTSTR)) return false;
        const int shape[] = {RTREAL, RTSHORT, RT3DPOINT, RT3DPOINT, RTREAL, RTSHORT, RTSHORT};
        e = e->rbnext;
        for (int type : shape) {
            if (!nil_or(e, type)) return false;
            e = e->rbnext;
        }
        return is(e, RTLE) && !e->rbnext;
    }
    // A specular map is RTLB, then name, blend and one short, each of which may be nil, then RTLE.
    case E::SpecularMap: {
        if (item->restype != RTLB) return false;
        const resbuf* e = item->rbnext;
        if (!nil_or(e, RTSTR)) return false;
        e = e->rbnext;
        if (!nil_or(e, RTREAL)) return false;
        e = e->rbnext;
        if (!nil_or(e, RTSHORT)) return false;
        e = e->rbnext;
        return is(e, RTLE) && !e->rbnext;
    }
    }
    // Reached only for an Element value that the switch does not handle.
    return false;
}

// ---- AVE_MATERIAL data ---------------------------------------------------------------------------

/// The definition's elements as extended data (see render_module.h).
void encode(Builder& xd, const resbuf* elements) {
    for (const resbuf* e = elements; e; e = e->rbnext) {
        switch (e->restype) {
        case RTREAL: xd.add(rb_real(1040, e->resval.rreal)); break;
        case RTSHORT: xd.add(rb_short(1070, e->resval.rint)); break;
        case RTSTR: xd.add(rb_text(1000, e->resval.rstring ? e->resval.rstring : L"")); break;
        case RTPOINT: case RT3DPOINT: xd.add(rb_point(1010, e->resval.rpoint)); break;
        case RTLB: xd.add(rb_text(1002, L"{")); break;
        case RTLE: xd.add(rb_text(1002, L"}")); break;
        default: xd.add(rb_text(1002, L"{")); xd.add(rb_text(1002, L"}")); break;   // unset
        }
    }
}

/// The elements back from extended data; stops at the first group it cannot take (`ok` false).
resbuf* decode(const resbuf* xd, bool& ok) {
    Builder b;
    ok = true;
    int depth = 0;
    for (const resbuf* x = xd; x; x = x->rbnext) {
        switch (x->restype) {
        case 1040: b.add(rb_real(RTREAL, x->resval.rreal)); break;
        case 1070: b.add(rb_short(RTSHORT, x->resval.rint)); break;
        case 1000: b.add(rb_text(RTSTR, x->resval.rstring ? x->resval.rstring : L"")); break;
        case 1010: b.add(rb_point(RT3DPOINT, x->resval.rpoint)); break;
        case 1002: {
            const std::wstring brace = x->resval.rstring ? x->resval.rstring : L"";
            // The second group is taken here as well, so the loop step moves past both braces.
            if (brace == L"{" && x->rbnext && x->rbnext->restype == 1002 && x->rbnext->resval.rstring &&
                std::wstring(x->rbnext->resval.rstring) == L"}") {
                b.add(acutNewRb(RTNIL));
                x = x->rbnext;
            } else if (brace == L"{") {
                ++depth;
                b.add(acutNewRb(RTLB));
            } else if (brace == L"}" && depth > 0) {
                --depth;
                b.add(acutNewRb(RTLE));
            } else {
                ok = false;
            }
            break;
        }
        default: ok = false; break;
        }
        if (!ok) break;
    }
    // Lists still open are reported as damage. They are also closed below, so that split sees
    // balanced items.
    if (depth != 0) ok = false;
    // An open nested list is closed so that what was read stays well formed.
    for (; depth > 0; --depth) b.add(acutNewRb(RTLE));
    return b.release();
}

/// Keeps the items that fit the kind's layout; the others, and missing ones, become unset.
resbuf* normalise(const KindInfo& kind, const resbuf* elements, std::vector<int>* bad) {
    std::vector<resbuf*> items = split(elements);
    std::vector<resbuf*> out;
    for (std::size_t i = 0; i < kind.elements.size(); ++i) {
        if (i < items.size() && item_fits(kind.elements[i], items[i])) {
            out.push_back(items[i]);
            items[i] = nullptr;
        } else {
            if (bad) bad->push_back(static_cast<int>(i) + 1);
            out.push_back(acutNewRb(RTNIL));
        }
    }
    free_items(items);
    return join(out);
}

// Up to 15 significant digits, without trailing zeros: 0.5 gives "0.5" and 1e20 gives "1e+20".
std::wstring number_text(double v) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.15g", v);
    return buf;
}

/// An element as the attribute shows it.
std::wstring attribute_text(const resbuf* item) {
    std::wstring out;
    bool first = true;
    for (const resbuf* e = item; e; e = e->rbnext) {
        if (e->restype == RTLB || e->restype == RTLE) continue;
        if (!first) out += L";";
        first = false;
        switch (e->restype) {
        case RTREAL: out += number_text(e->resval.rreal); break;
        case RTSHORT: out += std::to_wstring(e->resval.rint); break;
        case RTSTR: out += e->resval.rstring ? e->resval.rstring : L""; break;
        case RTPOINT: case RT3DPOINT:
            out += number_text(e->resval.rpoint[0]) + L"," + number_text(e->resval.rpoint[1]) + L"," +
                   number_text(e->resval.rpoint[2]);
            break;
        default: break;
        }
    }
    return out;
}

/// The attribute texts of a material by tag.
std::vector<std::pair<std::wstring, std::wstring>> attribute_texts(const std::wstring& name, const KindInfo& kind,
                                                                   const resbuf* elements) {
    // NAME and KIND come first, then one pair per tag of the kind; a tag with no item gets empty
    // text.
    std::vector<std::pair<std::wstring, std::wstring>> texts{{L"NAME", name}, {L"KIND", kind.word}};
    std::vector<resbuf*> items = split(elements);
    for (std::size_t i = 0; i < kind.tags.size(); ++i)
        texts.emplace_back(kind.tags[i], i < items.size() ? attribute_text(items[i]) : std::wstring());
    free_items(items);
    return texts;
}

// Group order is the app name (1001), the material name, the kind word, then the encoded elements.
// read_material_data expects exactly this order.
resbuf* material_xdata(const std::wstring& name, const KindInfo& kind, const resbuf* elements) {
    Builder xd;
    xd.add(rb_text(1001, kMaterialApp));
    xd.add(rb_text(1000, name));
    xd.add(rb_text(1000, kind.word));
    encode(xd, elements);
    return xd.release();
}

// The attribute sits at the origin and is invisible. The caller owns it until appendAttribute
// succeeds.
AcDbAttribute* new_attribute(const std::wstring& tag, const std::wstring& text) {
    auto* a = new AcDbAttribute(AcGePoint3d(0, 0, 0), text.c_str(), tag.c_str());
    a->setInvisible(true);
    return a;
}

/// The id of the block RM_SDB, made when `create` and missing.
AcDbObjectId material_block(AcDbDatabase* db, bool create) {
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId id;
    // The table is opened for write only when the block is missing and create is set.
    if (table->getAt(kBlockName, id) != Acad::eOk && create && table->upgradeOpen() == Acad::eOk) {
        auto* rec = new AcDbBlockTableRecord();
        rec->setName(kBlockName);
        // When add fails, the record was never taken by the table, so it is deleted and a null id
        // is returned; callers test isNull.
        if (table->add(id, rec) == Acad::eOk) rec->close();
        else { delete rec; id = AcDbObjectId(); }
    }
    table->close();
    return id;
}

AcDbObjectId model_space(AcDbDatabase* db) {
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId id;
    // The result is not checked. On failure id stays null, and the later acdbOpenObject on it
    // fails.
    table->getAt(ACDB_MODEL_SPACE, id);
    table->close();
    return id;
}

/// Name and kind word of a reference's AVE_MATERIAL data, and the groups after them.
struct MaterialData {
    // Owned here and freed in the destructor. name and kind are copies, but rest points into xdata
    // and is valid only while this struct lives.
    resbuf* xdata = nullptr;
    std::wstring name;
    std::wstring kind;
    const resbuf* rest = nullptr;
    ~MaterialData() { acutRelRb(xdata); }
};

bool read_material_data(const AcDbBlockReference* ref, MaterialData& out) {
    out.xdata = ref->xData(kMaterialApp);
    // Skips the leading 1001 app group. A missing or empty name makes the whole record unreadable.
    const resbuf* x = out.xdata ? out.xdata->rbnext : nullptr;
    if (!x || x->restype != 1000 || !x->resval.rstring || !*x->resval.rstring) return false;
    out.name = x->resval.rstring;
    x = x->rbnext;
    // The kind is optional. When the second group is not 1000 text, kind stays empty and rest
    // starts at that group.
    if (x && x->restype == 1000 && x->resval.rstring) {
        out.kind = x->resval.rstring;
        x = x->rbnext;
    }
    out.rest = x;
    return true;
}

}  // namespace

// The first name is compared without regard to case; the second spelling is compared exactly.
bool is_global_name(const std::wstring& name) { return same_name(name, L"*GLOBAL*") || name == L"*全局*"; }

bool same_name(const std::wstring& a, const std::wstring& b) { return upper(a) == upper(b); }

// Matches kind words without regard to case; an unknown word gives null.
const KindInfo* kind_by_word(const std::wstring& word) {
    for (const auto& k : kKinds)
        if (same_name(word, k.word)) return &k;
    return nullptr;
}

// The element chain is taken over, and the source is left with null, so only one destructor frees
// it.
MaterialRecord::MaterialRecord(MaterialRecord&& o) noexcept
    : ref(o.ref), name(std::move(o.name)), kind(std::move(o.kind)), elements(std::exchange(o.elements, nullptr)) {}
MaterialRecord& MaterialRecord::operator=(MaterialRecord&& o) noexcept {
    if (this != &o) {
        // The chain held until now is freed before the moved one replaces it; a self-move is
        // skipped so it is not freed from under itself.
        acutRelRb(elements);
        ref = o.ref;
        name = std::move(o.name);
        kind = std::move(o.kind);
        elements = std::exchange(o.elements, nullptr);
    }
    return *this;
}
MaterialRecord::~MaterialRecord() { acutRelRb(elements); }

std::wstring handle_text(AcDbObjectId id) {
    // Zero-filled, so the text stays terminated within the 20 characters given to
    // getIntoAsciiBuffer.
    ACHAR buf[20] = {};
    id.handle().getIntoAsciiBuffer(buf, 20);
    return buf;
}

void say(const std::wstring& text) { acutPrintf(L"%s\n", text.c_str()); }

// Only model-space references to RM_SDB count, in model-space order. With with_elements false,
// elements stay null and kind is kept as stored, even if it is unknown.
std::vector<MaterialRecord> read_materials(AcDbDatabase* db, bool with_elements) {
    std::vector<MaterialRecord> out;
    // Reading never creates the block; a drawing without it has no materials.
    const AcDbObjectId block = material_block(db, /*create=*/false);
    if (block.isNull()) return out;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, model_space(db), AcDb::kForRead) != Acad::eOk) return out;
    // The ids are gathered first, so model space is closed before each entity is opened.
    const std::vector<AcDbObjectId> ids = ms->host_entities();
    ms->close();
    for (AcDbObjectId id : ids) {
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
        if (ref->blockTableRecord() != block) { ref->close(); continue; }
        MaterialData data;
        const bool named = read_material_data(ref, data);
        // The reference is closed at once; data keeps its own xdata, so what is read stays valid.
        ref->close();
        if (!named) {
            say(L"RM_SDB reference " + handle_text(id) + L" has no material name in its AVE_MATERIAL data: skipped");
            continue;
        }
        MaterialRecord rec;
        rec.ref = id;
        rec.name = data.name;
        rec.kind = data.kind;
        if (with_elements) {
            const KindInfo* kind = kind_by_word(data.kind);
            if (!kind) {
                say(L"RM_SDB reference " + handle_text(id) + L" (" + data.name + L"): unknown kind \"" + data.kind +
                    L"\", read as STANDARD with its defaults");
                kind = &kKinds[0];
                // The record then names STANDARD, so a later rewrite stores that word instead of
                // the unknown one.
                rec.kind = kind->word;
            }
            bool ok = true;
            // The decoded elements are normalised even when decoding stopped early, so whatever
            // could be read is kept.
            resbuf* raw = decode(data.rest, ok);
            std::vector<int> bad;
            rec.elements = normalise(*kind, raw, &bad);
            acutRelRb(raw);
            // Bad positions {3, 5} give "elements 3, 5 read as unset". A failed decode whose
            // elements all fit gives only "damaged definition".
            if (!ok || !bad.empty()) {
                std::wstring which;
                for (int i : bad) which += (which.empty() ? L"" : L", ") + std::to_wstring(i);
                say(L"RM_SDB reference " + handle_text(id) + L" (" + data.name + L"): damaged definition" +
                    (which.empty() ? L"" : L", elements " + which + L" read as unset"));
            }
        }
        out.push_back(std::move(rec));
    }
    return out;
}

// Every call reads and decodes all records. When names repeat without regard to case, the first in
// model-space order wins.
bool find_material(AcDbDatabase* db, const std::wstring& name, MaterialRecord& out) {
    for (auto& rec : read_materials(db, /*with_elements=*/true))
        if (same_name(rec.name, name)) {
            out = std::move(rec);
            return true;
        }
    return false;
}

std::wstring material_of_handle(AcDbDatabase* db, const std::wstring& handle) {
    AcDbObjectId id;
    // An unknown handle, a null id, or an erased object yields empty text before anything is
    // opened.
    if (db->getAcDbObjectId(id, false, AcDbHandle(handle.c_str())) != Acad::eOk || id.isNull() || id.isErased())
        return {};
    const AcDbObjectId block = material_block(db, /*create=*/false);
    AcDbBlockReference* ref = nullptr;
    if (block.isNull() || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return {};
    MaterialData data;
    // The id may name any object; only a reference to RM_SDB that carries a name gives a result.
    const bool named = ref->blockTableRecord() == block && read_material_data(ref, data);
    ref->close();
    return named ? data.name : std::wstring();
}

// Stricter than normalise: the count must match exactly, and no element may be missing. Only the
// first wrong element is reported, because the loop stops there.
bool check_elements(const KindInfo& kind, const resbuf* elements, std::wstring* message) {
    std::vector<resbuf*> items = split(elements);
    bool ok = items.size() == kind.elements.size();
    if (!ok && message)
        *message = std::wstring(kind.word) + L" takes " + std::to_wstring(kind.elements.size()) + L" elements, not " +
                   std::to_wstring(items.size());
    for (std::size_t i = 0; ok && i < items.size(); ++i)
        if (!item_fits(kind.elements[i], items[i])) {
            ok = false;
            if (message) *message = std::wstring(L"element ") + kind.tags[i] + L" has the wrong form";
        }
    free_items(items);
    return ok;
}

// The block is made if it is missing. The app is registered before setXData, because extended data
// needs a registered app name.
bool create_material(AcDbDatabase* db, const std::wstring& name, const KindInfo& kind, const resbuf* elements) {
    const AcDbObjectId block = material_block(db, /*create=*/true);
    if (block.isNull()) return false;
    acdbRegApp(kMaterialApp);
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, model_space(db), AcDb::kForWrite) != Acad::eOk) return false;
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
    AcDbObjectId id;
    // Once appended, the database owns the reference, so it is deleted only on failure. Model
    // space is closed before the data and attributes are added.
    if (ms->appendAcDbEntity(id, ref) != Acad::eOk) {
        ms->close();
        delete ref;
        return false;
    }
    ms->close();
    resbuf* xd = material_xdata(name, kind, elements);
    // The result reflects only the extended data; an attribute that cannot be appended is deleted
    // and does not change it.
    const bool ok = ref->setXData(xd) == Acad::eOk;
    acutRelRb(xd);
    for (const auto& [tag, text] : attribute_texts(name, kind, elements)) {
        AcDbAttribute* a = new_attribute(tag, text);
        if (ref->appendAttribute(a) != Acad::eOk) delete a;
        else a->close();
    }
    ref->close();
    return ok;
}

// Only record.ref is used. Attributes whose tag is in the new list get new text, the others are
// erased, and missing tags are appended. Turning WOOD into MARBLE thus erases W1 to W5 and adds M1
// to M3.
bool rewrite_material(const MaterialRecord& record, const std::wstring& name, const KindInfo& kind,
                      const resbuf* elements) {
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, record.ref, AcDb::kForWrite) != Acad::eOk) return false;
    resbuf* xd = material_xdata(name, kind, elements);
    const bool ok = ref->setXData(xd) == Acad::eOk;
    acutRelRb(xd);
    auto texts = attribute_texts(name, kind, elements);
    std::set<std::wstring> done;
    std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* a = nullptr;
        // An attribute that cannot be opened is left as it is. Its tag never reaches done, so a
        // fresh attribute with that tag is appended.
        if (ref->openAttribute(a, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
        // Tags are upper-cased, so an attribute written in lower case still matches the upper-case
        // tags of the table.
        const std::wstring tag = upper(a->tagConst());
        bool kept = false;
        for (const auto& [t, text] : texts)
            if (t == tag) {
                a->setTextString(text.c_str());
                kept = true;
            }
        if (kept) done.insert(tag);
        else a->erase();
        a->close();
    }
    for (const auto& [tag, text] : texts) {
        if (done.count(tag)) continue;
        AcDbAttribute* a = new_attribute(tag, text);
        if (ref->appendAttribute(a) != Acad::eOk) delete a;
        else a->close();
    }
    ref->close();
    return ok;
}

// Works item by item: an RTNIL in update keeps the stored item, any other replaces it, and items
// beyond stored are appended. Stored (a b c) with update (nil X) gives (a X c). The result is not
// checked against any layout.
resbuf* merge_elements(const resbuf* stored, const resbuf* update) {
    std::vector<resbuf*> base = split(stored);
    std::vector<resbuf*> changes = split(update);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i]->restype == RTNIL) continue;
        if (i < base.size()) {
            acutRelRb(base[i]);
            base[i] = changes[i];
        } else {
            base.push_back(changes[i]);
        }
        changes[i] = nullptr;
    }
    free_items(changes);
    return join(base);
}

// Gives the name, the kind word, then one value per layout element with defaults for unset ones.
// The fallbacks are colour (-1 -1 -1), real 0 (1 for VALUE_C and W5), and short 0; maps get an
// empty name, blend 1 and zeros.
resbuf* reading_of(const std::wstring& name, const KindInfo& kind, const resbuf* elements) {
    Builder out;
    out.add(rb_text(RTSTR, name));
    out.add(rb_text(RTSTR, kind.word));
    std::vector<resbuf*> items = split(elements);
    // A trailing text element is left out, so STANDARD yields 13 values instead of 14.
    const std::size_t count = kind.elements.size() - (kind.text_last ? 1 : 0);
    static const double kUnsetColour[3] = {-1, -1, -1};
    static const double kZero[3] = {0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const resbuf* item = i < items.size() ? items[i] : nullptr;
        const bool unset = !item || item->restype == RTNIL;
        const std::wstring tag = kind.tags[i];
        auto emit = [&] {
            switch (kind.elements[i]) {
            case E::Colour: out.add(rb_point(RT3DPOINT, unset ? kUnsetColour : item->resval.rpoint)); break;
            case E::Real: {
                // Values that must be above zero read back as 1 when they were never set.
                const double fallback = tag == L"VALUE_C" || tag == L"W5" ? 1.0 : 0.0;
                out.add(rb_real(RTREAL, unset ? fallback : item->resval.rreal));
                break;
            }
            case E::Short: out.add(rb_short(RTSHORT, unset ? 0 : item->resval.rint)); break;
            case E::Text: out.add(rb_text(RTSTR, unset || !item->resval.rstring ? L"" : item->resval.rstring)); break;
            case E::Map: {
                const resbuf* e = unset ? nullptr : item->rbnext;
                // take moves past a field whether or not its type matches, so a nil or mistyped
                // field gets its default and the fields after it stay aligned.
                auto take = [&](int type) { const resbuf* r = e && e->restype == type ? e : nullptr; if (e) e = e->rbnext; return r; };
                out.add(acutNewRb(RTLB));
                const resbuf* file = take(RTSTR);
                out.add(rb_text(RTSTR, file && file->resval.rstring ? file->resval.rstring : L""));
                const resbuf* blend = take(RTREAL);
                out.add(rb_real(RTREAL, blend ? blend->resval.rreal : 1.0));
                const resbuf* projection = take(RTSHORT);
                out.add(rb_short(RTSHORT, projection ? projection->resval.rint : 0));
                const resbuf* v1 = take(RT3DPOINT);
                out.add(rb_point(RT3DPOINT, v1 ? v1->resval.rpoint : kZero));
                const resbuf* v2 = take(RT3DPOINT);
                out.add(rb_point(RT3DPOINT, v2 ? v2->resval.rpoint : kZero));
                const resbuf* value = take(RTREAL);
                out.add(rb_real(RTREAL, value ? value->resval.rreal : 0.0));
                const resbuf* b0 = take(RTSHORT);
                out.add(rb_short(RTSHORT, b0 ? b0->resval.rint : 0));
                const resbuf* b1 = take(RTSHORT);
                out.add(rb_short(RTSHORT, b1 ? b1->resval.rint : 0));
                out.add(acutNewRb(RTLE));
                break;
            }
            case E::SpecularMap: {
                const resbuf* e = unset ? nullptr : item->rbnext;
                auto take = [&](int type) { const resbuf* r = e && e->restype == type ? e : nullptr; if (e) e = e->rbnext; return r; };
                out.add(acutNewRb(RTLB));
                const resbuf* file = take(RTSTR);
                out.add(rb_text(RTSTR, file && file->resval.rstring ? file->resval.rstring : L""));
                const resbuf* blend = take(RTREAL);
                out.add(rb_real(RTREAL, blend ? blend->resval.rreal : 1.0));
                const resbuf* mirror = take(RTSHORT);
                out.add(rb_short(RTSHORT, mirror ? mirror->resval.rint : 0));
                out.add(acutNewRb(RTLE));
                break;
            }
            }
        };
        emit();
        // WOOD's index 7 is W2, which is emitted twice, so a WOOD reading has 13 values after name
        // and kind.
        if (static_cast<int>(i) == kind.doubled_in_reading) emit();
    }
    free_items(items);
    return out.release();
}

}  // namespace render_module

// Reading DXF into a database: sections, tables, blocks, entities and objects. Modelled kinds
// become host objects; everything else is kept as read. Files before R2000, and files without
// their own block records or OBJECTS section, are read into a new drawing so that what we write
// back is complete.
#include "dxf_internal.h"

#include "../database_internal.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbregion.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <strings.h>
#include <cwchar>
#include <map>
#include <optional>
#include <unordered_map>
#include <set>

namespace platform::host {

namespace {

// A single loader for the whole process, kept in a function-local static; it stays empty until
// set_class_application_loader stores one, and load_class_applications then does nothing.
ClassApplicationLoader& class_application_loader() {
    static ClassApplicationLoader loader;
    return loader;
}

/// The DXF name (group 1) and application (group 3) of a CLASS record.
std::pair<std::string, std::string> class_names(const std::vector<DxfTag>& record) {
    // Both names start empty, and a later group 1 or 3 overwrites an earlier one, so the last of
    // each code in the record wins.
    std::pair<std::string, std::string> names;
    for (const DxfTag& t : record) {
        if (t.code == 1) names.first = t.value;
        else if (t.code == 3) names.second = t.value;
    }
    // An application text may carry, quoted and after '|', notes for programs that lack the
    // plug-in ("\"INSOLAR|...|...\""): the application is the part before the first '|'.
    std::string& app = names.second;
    // Worked example: "\"INSOLAR|a|b\"" loses its leading quote, then everything from the first
    // '|' on, leaving "INSOLAR"; the closing-quote check then finds nothing to remove. A plain
    // "\"APP\"" without a bar becomes "APP".
    if (!app.empty() && app.front() == '"') app.erase(0, 1);
    if (size_t bar = app.find('|'); bar != std::string::npos) app.erase(bar);
    if (!app.empty() && app.back() == '"') app.pop_back();
    return names;
}

/// Asks the host, once an application, for the plug-ins of classes it does not know yet.
void load_class_applications(const std::vector<std::vector<DxfTag>>& classes) {
    // With no loader set there is nobody to ask, so the records are not even looked at.
    if (!class_application_loader()) return;
    // Applications already asked for in this call, so an application that defines several unknown
    // classes is loaded only once.
    std::set<std::string> asked;
    for (const auto& record : classes) {
        auto [dxf_name, application] = class_names(record);
        // Records that lack either name are skipped, and so are classes whose DXF name is already
        // registered.
        if (dxf_name.empty() || application.empty() || host_class_by_dxf_name(platform::win::widen(dxf_name))) continue;
        // insert().second is true only for the first appearance of an application, so that is when
        // the loader is called.
        if (asked.insert(application).second) class_application_loader()(platform::win::widen(application));
    }
}

// The set is built once, on the first call, and building it calls desc() of every listed class;
// register_host_classes relies on that call for its effect.
const std::set<const AcRxClass*>& builtin_classes() {
    static const std::set<const AcRxClass*> classes = {
        AcDbObject::desc(),
        AcDbEntity::desc(),
        AcDbCurve::desc(),
        AcDbSymbolTable::desc(),
        AcDbBlockTable::desc(),
        AcDbLayerTable::desc(),
        AcDbTextStyleTable::desc(),
        AcDbLinetypeTable::desc(),
        AcDbRegAppTable::desc(),
        AcDbSymbolTableRecord::desc(),
        AcDbBlockTableRecord::desc(),
        AcDbLayerTableRecord::desc(),
        AcDbTextStyleTableRecord::desc(),
        AcDbLinetypeTableRecord::desc(),
        AcDbRegAppTableRecord::desc(),
        AcDbDictionary::desc(),
        AcDbGroup::desc(),
        AcDbLine::desc(),
        AcDbCircle::desc(),
        AcDbArc::desc(),
        AcDbPoint::desc(),
        AcDbRay::desc(),
        AcDbFace::desc(),
        AcDbSolid::desc(),
        AcDbPolyline::desc(),
        AcDb2dPolyline::desc(),
        AcDb2dVertex::desc(),
        AcDb3dPolyline::desc(),
        AcDb3dPolylineVertex::desc(),
        AcDbPolyFaceMesh::desc(),
        AcDbPolyFaceMeshVertex::desc(),
        AcDbFaceRecord::desc(),
        AcDbText::desc(),
        AcDbAttribute::desc(),
        AcDbAttributeDefinition::desc(),
        AcDbMText::desc(),
        AcDbBlockReference::desc(),
        AcDbLeader::desc(),
        AcDbHatch::desc(),
        AcDbRegion::desc(),
        AcDbProxyEntity::desc(),
        AcDbProxyObject::desc(),
        AcDbDatabase::desc(),
    };
    return classes;
}
}  // namespace

// The first call builds the set; later calls only look it up and discard the result.
void register_host_classes() { (void)builtin_classes(); }

// Plain membership in the set, so a plug-in class derived from a listed class still gives false.
bool is_builtin_class(const AcRxClass* cls) { return builtin_classes().count(cls) != 0; }

namespace {

using Tags = std::vector<DxfTag>;
// A half-open range of tag indices; it is empty when begin equals end.
struct Range { size_t begin = 0, end = 0; };   // [begin, end) in the tag list

std::wstring wide(const std::string& s) { return platform::win::widen(s); }
/// The handle written as `hex`, read as AcDbHandle reads its text (null unless all hex digits,
/// up to a NUL), without making that text wide.
AcDbHandle handle_of(std::string_view hex) {
    // Digits accumulate base 16. For example, "1A" gives 1*16+10 = 26, while "1G" gives a null
    // handle. Lowercase and uppercase digits are both accepted.
    std::uint64_t v = 0;
    for (char ch : hex) {
        int d;
        // A NUL ends the text as if the string stopped there.
        if (ch == '\0') break;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return AcDbHandle();
        // The check runs before the multiply: when the top four bits are already used, another
        // digit would push the leading digit out of 64 bits, so such a handle is null. Leading
        // zeros do not count towards that limit.
        if (v >> 60) return AcDbHandle();   // more than 16 digits
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return AcDbHandle(v);
}
// The comparison ignores ASCII case through strcasecmp, and `a` is read only up to its first NUL.
bool iequals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

/// The parts of one object record.
struct Parsed {
    // The group 0 value, such as "LINE".
    std::string type;
    // The first group 5 or 105 in the record; any later one stays in the body.
    std::string handle;
    // The first group 330, taken only while the body is still empty; a 330 after any body tag
    // stays in the body.
    std::string owner;
    bool has_owner = false;
    // Application groups other than ACAD_XDICTIONARY, kept whole, including their opening and
    // closing 102 tags.
    Tags app_groups;
    // The group 360 found inside the {ACAD_XDICTIONARY group. Other tags inside that group are
    // dropped.
    std::string xdict;
    // All tags up to the first 1001 that are not handle, owner or 102-group tags; this is what
    // dxfInFields reads.
    Tags body;
    // Everything from the first group 1001 to the end of the record.
    Tags xdata;
    // Set when any group 100 appears before the extended data. It tells the filer that subclass
    // markers are present, and in merge mode it marks records written in the newer format.
    bool markers = false;
};

// One load of a split tag list into a database. run() finds the sections, then reads the header,
// classes, tables, blocks, entities and objects in that order, and finish() completes the load.
class Loader {
public:
    // Heap growth in steps is used only for texts of kLargeText or more, and it is populated once
    // per record in read_entities.
    Loader(AcDbDatabase& db, DxfTagList& tags, std::string name, size_t text_size)
        : db_(db), im_(db.host_impl()), t_(tags), name_(std::move(name)) {
        // Steps of 16 MiB: few calls, and little made present but left unused at the end.
        if (text_size >= kLargeText) heap_.emplace(size_t{16} << 20);
    }
    static constexpr size_t kLargeText = size_t{4} << 20;

    Result<void> run();

private:
    std::string where(size_t idx) const {
        std::int64_t line = t_.size() == 0 ? 0 : DxfTagList::line(idx < t_.size() ? idx : t_.size() - 1);
        return platform::strf("%s:%lld", name_.c_str(), static_cast<long long>(line));
    }
    Result<void> fail_at(size_t idx, const std::string& what) const { return platform::fail(where(idx) + ": " + what); }

    Result<void> find_sections();
    void read_header(Range r);
    Result<void> read_tables(Range r);
    Result<void> read_blocks(Range r);
    /// `release`: give back the tags of each record once read (nothing reads the range again).
    Result<void> read_entities(Range r, AcDbBlockTableRecord* owner, bool release = false);
    Result<void> read_objects(Range r);
    Result<void> finish();

    /// Records of a range: each starts at a group 0.
    std::vector<Range> records(Range r) const;
    Parsed parse(Range rec) const;
    // Returns the slot that the object read with this handle is to occupy.
    AcDbStub* claim(const std::string& handle_hex);
    Result<resbuf*> xdata_chain(const Tags& xdata) const;
    // Three outcomes: an error (fatal), true (read), or false (the caller keeps the record as a
    // proxy).
    Result<bool> fill(AcDbObject* obj, Parsed& p, Range rec);
    Result<void> add_entity_group(const std::vector<Range>& group, AcDbBlockTableRecord* owner);
    void add_proxy_entity(const std::vector<Range>& group, AcDbBlockTableRecord* owner, const Parsed& head);
    // Errors are reported through `err`, together with a null return.
    AcDbObject* add_table_record(Parsed&& p, Range rec, AcDbSymbolTable* table, Result<void>& err);
    /// The registered class of a DXF record name, null when none: looked up once per name, since
    /// a drawing names few types many times over.
    AcRxClass* class_of(const std::string& dxf_name);

    AcDbDatabase& db_;
    AcDbDatabase::Impl& im_;
    DxfTagList& t_;
    std::string name_;
    std::map<std::string, Range> sections_;
    std::vector<std::string> section_order_;
    // Stays at AC1009 when the HEADER section has no $ACADVER.
    std::string acadver_ = "AC1009";
    // True when the file is read into a new drawing template: the file's handles are then not
    // kept, and only what the template can take is merged.
    bool merge_ = false;
    // Found by name in the block table once the tables are read; run fails when there is no model
    // space.
    AcDbBlockTableRecord* model_ = nullptr;
    // May stay null, in which case paper-space entities go to model space.
    AcDbBlockTableRecord* paper_ = nullptr;
    // Records left out (stray followers, and unmodelled R12 records when merging); finish reports
    // their number.
    size_t skipped_ = 0;
    std::optional<HeapGrowth> heap_;   // for large texts only
    // Null results are cached too, so an unknown name is looked up only once.
    std::unordered_map<std::string, AcRxClass*> classes_;   // by DXF name, as looked up so far
};

// The name is made wide only on a cache miss.
AcRxClass* Loader::class_of(const std::string& dxf_name) {
    auto it = classes_.find(dxf_name);
    if (it == classes_.end()) it = classes_.emplace(dxf_name, host_class_by_dxf_name(wide(dxf_name))).first;
    return it->second;
}

// Walks the top level. Each SECTION must be followed by a group 2 name, and its body runs up to
// ENDSEC. The stored range excludes the SECTION, name and ENDSEC tags. Example: 0 SECTION, 2
// HEADER, 9 $ACADVER, 1 AC1015, 0 ENDSEC gives HEADER the range {2,4}, and the scan resumes at 5.
// Reaching the end of the tags without an EOF is accepted, and 999 comments are skipped only
// between sections.
Result<void> Loader::find_sections() {
    size_t i = 0;
    while (i < t_.size()) {
        int code = t_.code(i);
        std::string_view value = t_.value(i);
        if (code == 0 && value == "EOF") return {};
        if (code == 999) { ++i; continue; }   // comment
        if (code != 0 || value != "SECTION")
            return fail_at(i, platform::strf("expected SECTION, found group %d \"%.40s\"", code, std::string(value).c_str()));
        if (i + 1 >= t_.size() || t_.code(i + 1) != 2) return fail_at(i, "SECTION without a name (group 2)");
        std::string sec(t_.value(i + 1));
        size_t j = i + 2;
        while (j < t_.size() && !(t_.code(j) == 0 && (t_.value(j) == "ENDSEC" || t_.value(j) == "SECTION" || t_.value(j) == "EOF"))) ++j;
        if (j >= t_.size() || t_.value(j) != "ENDSEC")
            return fail_at(j >= t_.size() ? t_.size() - 1 : j, "section " + sec + " is not closed by ENDSEC (file truncated?)");
        if (sections_.count(sec)) return fail_at(i, "section " + sec + " appears twice");
        sections_[sec] = {i + 2, j};
        section_order_.push_back(sec);
        i = j + 1;
    }
    // For example, an empty text, or one holding only an EOF.
    if (sections_.empty()) return platform::fail(name_ + ": no DXF sections found (not a DXF file?)");
    return {};
}

// A new record starts at each group 0, and the first tag of the range always starts one. Example:
// codes 0,8,10,0,8 give {0,3} and {3,5}. An empty range gives no records.
std::vector<Range> Loader::records(Range r) const {
    std::vector<Range> out;
    size_t i = r.begin;
    while (i < r.end) {
        size_t j = i + 1;
        while (j < r.end && t_.code(j) != 0) ++j;
        out.push_back({i, j});
        i = j;
    }
    return out;
}

// Each group 9 starts a variable, and the tags after it are appended as owned copies until the
// next 9. Tags before the first 9 are ignored. The variables are appended to im_.header, which run
// swaps out when merging.
void Loader::read_header(Range r) {
    HostHeaderVar* cur = nullptr;
    for (size_t i = r.begin; i < r.end; ++i) {
        if (t_.code(i) == 9) {
            im_.header.push_back({std::string(t_.value(i)), {}});
            cur = &im_.header.back();
        } else if (cur) {
            cur->tags.push_back(t_.tag(i));
        }
    }
}

// Splits a record into its parts. Example: 0 LINE, 5 1F, 102 {ACAD_XDICTIONARY, 360 2A, 102 }, 330
// 1E, 100 AcDbEntity, 8 0 gives handle 1F, xdict 2A, owner 1E, markers set, and a body of 100 and
// 8.
Parsed Loader::parse(Range rec) const {
    Parsed p;
    p.type = t_.value(rec.begin);
    // The body holds at most every tag but the group 0.
    p.body.reserve(rec.end - rec.begin - 1);
    size_t i = rec.begin + 1;
    bool in_group = false;
    bool xdict_group = false;
    for (; i < rec.end; ++i) {
        int code = t_.code(i);
        std::string_view value = t_.value(i);
        if (code == 1001) break;
        if (code == 100) p.markers = true;
        if (in_group) {
            // Any 102 ends the open group, whatever its text, and the closing tag is kept only for
            // groups other than the extension dictionary.
            if (code == 102) { in_group = false; if (!xdict_group) p.app_groups.push_back(t_.tag(i)); continue; }
            if (xdict_group && code == 360) p.xdict = value;
            else if (!xdict_group) p.app_groups.push_back(t_.tag(i));
            continue;
        }
        // A 102 that does not start with '{' is an ordinary body tag.
        if (code == 102 && !value.empty() && value[0] == '{') {
            in_group = true;
            xdict_group = value == "{ACAD_XDICTIONARY";
            if (!xdict_group) p.app_groups.push_back(t_.tag(i));
            continue;
        }
        if ((code == 5 || code == 105) && p.handle.empty()) { p.handle = value; continue; }
        if (code == 330 && !p.has_owner && p.body.empty()) { p.owner = value; p.has_owner = true; continue; }
        p.body.push_back(t_.tag(i));
    }
    // `i` is the first 1001, or rec.end when there is none, in which case the extended data is
    // empty.
    p.xdata = t_.tags(i, rec.end);
    return p;
}

// In merge mode, or for a null handle, a fresh slot gives the object a new handle. Otherwise the
// slot for the file's handle is reused; it may already exist, empty, because something referred to
// it earlier.
AcDbStub* Loader::claim(const std::string& hex) {
    AcDbHandle h = handle_of(hex);
    if (merge_ || h.isNull()) return im_.new_stub();
    AcDbStub* s = im_.stub_for(h.value());
    return s->object ? im_.new_stub() : s;   // a duplicate handle gets a fresh one
}

// Reads the tags back as resbufs through a filer and links them in order. Any failed read, or a
// type outside 1000–1071, frees what was built and fails, naming the line of the tag where that
// group began. On success the caller receives the head of the chain.
Result<resbuf*> Loader::xdata_chain(const Tags& xdata) const {
    AcDbDxfFiler f(&db_);
    f.set_tags(xdata, true);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    while (!f.atEOF()) {
        // The filer's position before the read indexes `xdata`, so the error names the first tag
        // of the bad group.
        size_t at = f.position();
        resbuf* rb = acutNewRb(0);
        if (f.readResBuf(rb) != Acad::eOk || rb->restype < 1000 || rb->restype > 1071) {
            acutRelRb(rb);   // with the text it may hold
            acutRelRb(head);
            const DxfTag& bad = xdata[at];
            return platform::fail(platform::strf("%s:%lld: invalid extended data group %d \"%.40s\"", name_.c_str(),
                                                 static_cast<long long>(bad.line), bad.code, bad.value.c_str()));
        }
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}

/// Reads `p` into `obj`. True when read; false when the object should be kept as read instead.
Result<bool> Loader::fill(AcDbObject* obj, Parsed& p, Range rec) {
    AcDbDxfFiler f(&db_);
    // The filer borrows the body for the read (reading leaves it as it was) and hands it back.
    f.set_tags(std::move(p.body), p.markers);
    Acad::ErrorStatus es = obj->dxfInFields(&f);
    // Taking the body back matters because callers still use it: add_table_record reads group 2
    // for a proxy's name, and add_proxy_entity reads the common properties.
    p.body = std::move(f.tags());
    // This status ends the whole load. The line is that of the last tag the filer consumed
    // (position minus one), or the record's first line when that index lies past the body.
    if (es == Acad::eInvalidDxfCode) {
        size_t at = f.position() > 0 ? f.position() - 1 : 0;
        std::int64_t line = at < p.body.size() ? p.body[at].line : DxfTagList::line(rec.begin);
        return platform::fail(platform::strf("%s:%lld: %s: %s", name_.c_str(), static_cast<long long>(line), p.type.c_str(),
                                             platform::win::narrow(f.errorMessage()).c_str()));
    }
    // Any other failure is not fatal: the caller keeps the record as read.
    if (es != Acad::eOk) {
        // A plug-in's record it could not read: say why, with the filer's status, and keep it.
        if (!f.errorMessage().empty())
            std::fprintf(stderr, "cadhost: DXF: %s:%lld: %s %s: %s (status %d); kept as read\n", name_.c_str(),
                         static_cast<long long>(DxfTagList::line(rec.begin)), p.type.c_str(), p.handle.c_str(),
                         platform::win::narrow(f.errorMessage()).c_str(), static_cast<int>(es));
        return false;
    }
    // Extended data and application groups are applied only after the fields were read
    // successfully.
    if (!p.xdata.empty()) {
        auto chain = xdata_chain(p.xdata);
        if (!chain) return platform::Unexpected(chain.error());
        obj->setXData(*chain);
        acutRelRb(*chain);
    }
    obj->host_app_groups() = p.app_groups;
    // The extension dictionary is linked only without merging, because merged objects get new
    // handles and the file's handle would name nothing in this drawing.
    if (!p.xdict.empty() && !merge_) obj->host_set_xdict(f.id_from_handle(p.xdict));
    return true;
}

// The five modelled table kinds are created and filled. Any other type, or a record its class
// would not read, becomes a proxy object that holds the whole record and takes its name from the
// first group 2. On an error `err` is set, the object is deleted, and null is returned; on success
// `err` is left as it was.
AcDbObject* Loader::add_table_record(Parsed&& p, Range rec, AcDbSymbolTable* table, Result<void>& err) {
    AcRxClass* cls = nullptr;
    if (p.type == "LAYER") cls = AcDbLayerTableRecord::desc();
    else if (p.type == "STYLE") cls = AcDbTextStyleTableRecord::desc();
    else if (p.type == "LTYPE") cls = AcDbLinetypeTableRecord::desc();
    else if (p.type == "APPID") cls = AcDbRegAppTableRecord::desc();
    else if (p.type == "BLOCK_RECORD") cls = AcDbBlockTableRecord::desc();
    AcDbObject* obj = nullptr;
    if (cls) {
        obj = AcDbObject::cast(cls->create());
        auto ok = fill(obj, p, rec);
        if (!ok) { delete obj; err = platform::Unexpected(ok.error()); return nullptr; }
        // False from fill means the record is kept as read: the half-read object is dropped and a
        // proxy takes its place.
        if (!*ok) { delete obj; obj = nullptr; }
    }
    if (!obj) {
        auto* proxy = new AcDbProxyObject();
        proxy->host_set_dxf_name(wide(p.type));
        proxy->host_record = t_.tags(rec.begin, rec.end);
        for (const DxfTag& t : p.body)
            if (t.code == 2) { proxy->host_name = wide(t.value); break; }
        obj = proxy;
    }
    AcDbStub* stub = claim(p.handle);
    im_.attach(stub, obj);
    // Proxies are listed so that unloaded_classes can count them.
    if (AcDbProxyObject::cast(obj)) im_.proxies_read.push_back(stub);
    obj->setOwnerId(table->objectId());
    table->host_add_record(obj->objectId());
    return obj;
}

// TABLE starts a table of a known kind, or a generic one for other names. Records up to ENDTAB are
// added to it, and ENDTAB closes it. A second TABLE before ENDTAB simply becomes the current
// table. The table's own fields are read, and their status is ignored.
Result<void> Loader::read_tables(Range r) {
    std::vector<Range> recs = records(r);
    AcDbSymbolTable* table = nullptr;
    for (const Range& rec : recs) {
        std::string_view type = t_.value(rec.begin);
        if (type == "TABLE") {
            Parsed p = parse(rec);
            std::string tname;
            for (const DxfTag& t : p.body)
                if (t.code == 2) { tname = t.value; break; }
            if (tname.empty()) return fail_at(rec.begin, "TABLE without a name (group 2)");
            AcDbSymbolTable* tbl;
            if (tname == "BLOCK_RECORD") tbl = new AcDbBlockTable();
            else if (tname == "LAYER") tbl = new AcDbLayerTable();
            else if (tname == "STYLE") tbl = new AcDbTextStyleTable();
            else if (tname == "LTYPE") tbl = new AcDbLinetypeTable();
            else if (tname == "APPID") tbl = new AcDbRegAppTable();
            else tbl = new AcDbSymbolTable();
            AcDbDxfFiler f(&db_);
            f.set_tags(p.body, true);
            (void)tbl->dxfInFields(&f);
            tbl->host_set_table_name(wide(tname));
            im_.attach(claim(p.handle), tbl);
            im_.tables.push_back(tbl->objectId());
            if (tname == "BLOCK_RECORD") im_.block_table = tbl->objectId();
            else if (tname == "LAYER") im_.layer_table = tbl->objectId();
            else if (tname == "STYLE") im_.style_table = tbl->objectId();
            else if (tname == "LTYPE") im_.ltype_table = tbl->objectId();
            else if (tname == "APPID") im_.appid_table = tbl->objectId();
            table = tbl;
            continue;
        }
        if (type == "ENDTAB") { table = nullptr; continue; }
        if (!table) return fail_at(rec.begin, "table record " + std::string(type) + " outside a TABLE");
        Result<void> err;
        // `err` starts out as success and is changed only on failure, so the check below passes
        // for every record read.
        add_table_record(parse(rec), rec, table, err);
        if (!err) return err;
    }
    // r.end lies past the section, and `where` clamps it to the last tag.
    if (table) return fail_at(r.end, "TABLE not closed by ENDTAB");
    return {};
}

// Keeps every record of the group, head and followers, as owned copies. When merging, it patches
// the head record's handle and owner to the new ones. Example: new handle 0x2A is written as "2A";
// 20 bytes hold the 16 hex digits of any 64-bit handle plus the NUL.
void Loader::add_proxy_entity(const std::vector<Range>& group, AcDbBlockTableRecord* owner, const Parsed& head) {
    auto* proxy = new AcDbProxyEntity();
    proxy->host_set_dxf_name(wide(head.type));
    for (const Range& r : group)
        proxy->host_records.push_back(t_.tags(r.begin, r.end));
    // Layer, colour and visibility stay readable for selection and filters.
    for (const DxfTag& t : head.body) proxy->host_read_common(t);
    AcDbStub* stub = claim(head.handle);
    im_.attach(stub, proxy);
    im_.proxies_read.push_back(stub);
    proxy->setOwnerId(owner->objectId());
    owner->host_entities().push_back(proxy->objectId());
    if (merge_) {
        // New handles and owner: patch the record so that it names them.
        char buf[20];
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(stub->handle));
        auto& rec = proxy->host_records[0];
        bool have = false;
        for (auto& t : rec)
            if (t.code == 5) { t.value = buf; have = true; break; }
        if (!have) rec.insert(rec.begin() + 1, DxfTag{5, buf, 0});
        // The owner is patched only when the record has a group 330.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(owner->objectId().handle().value()));
        for (auto& t : rec)
            if (t.code == 330) { t.value = buf; break; }
    }
}

// Picks the owner, chooses a class from the type, fills the head and then each follower, and
// attaches all of them. If any part is not modelled or not read, the whole group becomes one proxy
// entity.
Result<void> Loader::add_entity_group(const std::vector<Range>& group, AcDbBlockTableRecord* owner) {
    Parsed head = parse(group[0]);
    const std::string& type = head.type;
    if (!owner) {   // ENTITIES section: model or paper space
        bool paper = false;
        for (const DxfTag& t : head.body)
            if (t.code == 67) { std::int64_t v = 0; host_parse_int(t.value, v); paper = v != 0; break; }
        owner = paper && paper_ ? paper_ : model_;
    }
    // When merging, an old-format record (no subclass markers) of an unknown kind is dropped
    // rather than kept as a proxy.
    if (merge_ && !head.markers && !class_of(type)) {
        ++skipped_;   // an R12 record we do not model cannot be carried into a newer file
        return {};
    }
    AcRxClass* cls = nullptr;
    if (type == "POLYLINE") {
        std::int64_t flags = 0;
        for (const DxfTag& t : head.body)
            if (t.code == 70) { host_parse_int(t.value, flags); break; }
        // The flags are tested in order 16, 64, 8. For example, 70=8 gives a 3D polyline, 70=64 a
        // polyface mesh, 70=80 is kept as read, and 70=0 gives a 2D polyline.
        if (flags & 16) cls = nullptr;   // polygon meshes are kept as read
        else if (flags & 64) cls = AcDbPolyFaceMesh::desc();
        else if (flags & 8) cls = AcDb3dPolyline::desc();
        else cls = AcDb2dPolyline::desc();
    } else if (type != "VERTEX" && type != "SEQEND" && type != "ATTRIB") {
        // VERTEX, SEQEND and ATTRIB never get a class as a head; they are read only as followers.
        cls = class_of(type);
        // A registered class that is not an entity, or the proxy entity class itself, is kept as
        // read.
        if (cls && (!cls->isDerivedFrom(AcDbEntity::desc()) || cls == AcDbProxyEntity::desc())) cls = nullptr;
    }
    AcDbEntity* ent = cls ? AcDbEntity::cast(cls->create()) : nullptr;
    bool ok = false;
    if (ent) {
        auto r = fill(ent, head, group[0]);
        if (!r) { delete ent; return platform::Unexpected(r.error()); }
        ok = *r;
    }
    // Children: vertices or attributes.
    std::vector<AcDbEntity*> kids;
    std::vector<std::string> kid_handles;
    std::string seqend_handle;
    if (ent && ok) {
        for (size_t k = 1; k < group.size(); ++k) {
            Parsed cp = parse(group[k]);
            if (cp.type == "SEQEND") { seqend_handle = cp.handle; continue; }
            AcDbEntity* kid = nullptr;
            // An ATTRIB under anything but a block reference, or a VERTEX under any other kind of
            // polyline, leaves `kid` null, and the group then falls back to a proxy.
            if (cp.type == "ATTRIB" && AcDbBlockReference::cast(ent)) kid = new AcDbAttribute();
            else if (cp.type == "VERTEX") {
                std::int64_t vf = 0;
                for (const DxfTag& t : cp.body)
                    if (t.code == 70) { host_parse_int(t.value, vf); break; }
                if (AcDb2dPolyline::cast(ent)) kid = new AcDb2dVertex();
                else if (AcDb3dPolyline::cast(ent)) kid = new AcDb3dPolylineVertex();
                else if (AcDbPolyFaceMesh::cast(ent)) kid = (vf & 128) && !(vf & 64) ? static_cast<AcDbEntity*>(new AcDbFaceRecord()) : new AcDbPolyFaceMeshVertex();
            }
            bool kid_ok = false;
            if (kid) {
                auto r = fill(kid, cp, group[k]);
                if (!r) {
                    delete kid;
                    for (auto* e : kids) delete e;
                    delete ent;
                    return platform::Unexpected(r.error());
                }
                kid_ok = *r;
            }
            // Any follower that cannot be read sends the whole group to a proxy, so a partly read
            // polyline or insert is never attached.
            if (!kid_ok) { delete kid; ok = false; break; }
            kids.push_back(kid);
            kid_handles.push_back(std::move(cp.handle));
        }
    }
    if (!ent || !ok) {
        for (auto* e : kids) delete e;
        delete ent;
        // When merging, unmodelled old-format groups are counted and dropped, just as at the start
        // of this method.
        if (merge_ && !head.markers) { ++skipped_; return {}; }
        add_proxy_entity(group, owner, head);
        return {};
    }
    // Graphics name layers and line types by their place in the file's tables, which merging
    // into a new drawing reorders: the next save draws them anew.
    if (merge_) ent->host_proxy_graphics.clear();
    // Slots are claimed head first and then each follower in file order, so the head owns the
    // followers by object id.
    AcDbStub* stub = claim(head.handle);
    im_.attach(stub, ent);
    ent->setOwnerId(owner->objectId());
    if (owner == paper_) ent->host_set_paper_space(true);
    owner->host_entities().push_back(ent->objectId());
    // Only entities that keep a child list record the followers' ids.
    auto* seq = dynamic_cast<HostSequenceOwner*>(ent);
    for (size_t k = 0; k < kids.size(); ++k) {
        AcDbStub* ks = claim(kid_handles[k]);
        im_.attach(ks, kids[k]);
        kids[k]->setOwnerId(ent->objectId());
        kids[k]->host_set_paper_space(ent->host_in_paper_space());
        if (seq) seq->host_child_ids().push_back(kids[k]->objectId());
    }
    // The SEQEND's handle is reserved as an empty slot, so that no new object takes it. This
    // happens only without merging, and only when no slot for that handle exists yet.
    if (seq && !seqend_handle.empty() && !merge_) {
        AcDbHandle h = handle_of(seqend_handle);
        if (!h.isNull() && !im_.stubs.count(h.value())) { im_.stub_for(h.value()); seq->host_seqend_handle = h; }
    }
    return {};
}

// Gathers each POLYLINE with its VERTEX and SEQEND records, and each INSERT with its ATTRIB and
// SEQEND, into one group. Example: INSERT, ATTRIB, ATTRIB, SEQEND, LINE gives a group of four,
// then LINE alone.
Result<void> Loader::read_entities(Range r, AcDbBlockTableRecord* owner, bool release) {
    std::vector<Range> recs = records(r);
    for (size_t i = 0; i < recs.size();) {
        // Before each group, the blocks holding only records already read are released. Tags from
        // recs[i] onward are kept.
        if (release) t_.release(r.begin, recs[i].begin);
        if (heap_) heap_->populate();
        std::string_view type = t_.value(recs[i].begin);
        std::vector<Range> group{recs[i]};
        size_t j = i + 1;
        if (type == "POLYLINE") {
            while (j < recs.size() && t_.value(recs[j].begin) == "VERTEX") group.push_back(recs[j++]);
            if (j < recs.size() && t_.value(recs[j].begin) == "SEQEND") group.push_back(recs[j++]);
        } else if (type == "INSERT") {
            while (j < recs.size() && t_.value(recs[j].begin) == "ATTRIB") group.push_back(recs[j++]);
            if (j < recs.size() && t_.value(recs[j].begin) == "SEQEND") group.push_back(recs[j++]);
        } else if (type == "SEQEND" || type == "VERTEX" || type == "ATTRIB") {
            // A follower that does not come right after its POLYLINE or INSERT is counted and
            // skipped.
            i = j;   // a stray follower without its owner: nothing to attach it to
            ++skipped_;
            continue;
        }
        auto res = add_entity_group(group, owner);   // no owner: model or paper space by the record
        if (!res) return res;
        i = j;
    }
    return {};
}

// Each BLOCK must be closed by an ENDBLK before the next BLOCK. The records between the two are
// read as entities of that block's record.
Result<void> Loader::read_blocks(Range r) {
    std::vector<Range> recs = records(r);
    for (size_t i = 0; i < recs.size(); ++i) {
        if (t_.value(recs[i].begin) != "BLOCK")
            return fail_at(recs[i].begin, "expected BLOCK, found " + std::string(t_.value(recs[i].begin)));
        size_t j = i + 1;
        while (j < recs.size() && t_.value(recs[j].begin) != "ENDBLK") {
            if (t_.value(recs[j].begin) == "BLOCK") return fail_at(recs[j].begin, "BLOCK inside a BLOCK (ENDBLK missing)");
            ++j;
        }
        if (j >= recs.size()) return fail_at(recs[i].begin, "BLOCK not closed by ENDBLK");
        Parsed b = parse(recs[i]);
        std::string name;
        AcGePoint3d origin;
        std::int16_t flags = 0;
        Tags extra;
        for (const DxfTag& t : b.body) {
            double d;
            std::int64_t v;
            switch (t.code) {
            case 2: name = t.value; break;
            case 3: case 8: case 100: case 67: break;
            // The coordinate groups map to indices by (code-10)/10: 10 to 0, 20 to 1, 30 to 2. A
            // value that does not parse leaves the origin's coordinate at its default.
            case 10: case 20: case 30: if (host_parse_double(t.value, d)) origin[(t.code - 10) / 10] = d; break;
            case 70: if (host_parse_int(t.value, v)) flags = static_cast<std::int16_t>(v); break;
            // Groups not handled above are kept as extra tags of the block record.
            default: extra.push_back(t); break;
            }
        }
        if (name.empty()) return fail_at(recs[i].begin, "BLOCK without a name (group 2)");
        AcDbBlockTableRecord* btr = nullptr;
        // Without merging, the block record is found through the BLOCK's owner handle. When that
        // handle names nothing, or names no block record, the record is looked up by name instead.
        if (!merge_ && b.has_owner) {
            AcDbHandle h(wide(b.owner).c_str());
            auto it = im_.stubs.find(h.value());
            if (it != im_.stubs.end()) btr = AcDbBlockTableRecord::cast(it->second->object);
        }
        if (!btr) {
            auto* bt = AcDbBlockTable::cast(im_.block_table.isValid() ? im_.block_table.stub()->object : nullptr);
            if (!bt) return fail_at(recs[i].begin, "BLOCK " + name + " but the drawing has no block records");
            AcDbObjectId id;
            std::wstring wname = wide(name);
            // The R12 names are mapped, ignoring case, to the current model and paper space names,
            // so their contents join the template's spaces.
            if (iequals(name, "$MODEL_SPACE")) wname = ACDB_MODEL_SPACE;
            if (iequals(name, "$PAPER_SPACE")) wname = ACDB_PAPER_SPACE;
            if (bt->getAt(wname.c_str(), id) == Acad::eOk) {
                btr = AcDbBlockTableRecord::cast(id.stub()->object);
            } else {
                btr = new AcDbBlockTableRecord();
                if (btr->setName(wname.c_str()) != Acad::eOk) {
                    delete btr;
                    return fail_at(recs[i].begin, "invalid block name \"" + name + "\"");
                }
                im_.attach(im_.new_stub(), btr);
                btr->setOwnerId(bt->objectId());
                bt->host_add_record(btr->objectId());
            }
        }
        if (!btr) return fail_at(recs[i].begin, "BLOCK " + name + " has no block record");
        // The origin is set through an open for write, with a forced close before it and a close
        // after it.
        btr->host_force_closed();
        btr->host_open(AcDb::kForWrite);
        btr->setOrigin(origin);
        btr->close();
        btr->host_block_flags = flags;
        btr->host_begin_extra = extra;
        // Without merging, the handles of the BLOCK and ENDBLK records are kept and their slots
        // reserved, so that new objects do not take them.
        if (!merge_) {
            btr->host_begin_handle = AcDbHandle(wide(b.handle).c_str());
            Parsed e = parse(recs[j]);
            btr->host_end_handle = AcDbHandle(wide(e.handle).c_str());
            for (AcDbHandle h : {btr->host_begin_handle, btr->host_end_handle})
                if (!h.isNull()) im_.stub_for(h.value());
        }
        AcDbBlockTableRecord* target = btr;
        if (btr == model_ || btr == paper_) target = btr;
        // Only the records strictly between BLOCK and ENDBLK are read; setting i to j, plus the
        // loop's ++i, moves past the ENDBLK.
        auto res = read_entities({recs[i].end, recs[j].begin}, target);
        if (!res) return res;
        i = j;
    }
    return {};
}

// Only DICTIONARY and GROUP are modelled here; everything else, or one that cannot be read,
// becomes a proxy object holding its whole record.
Result<void> Loader::read_objects(Range r) {
    for (const Range& rec : records(r)) {
        Parsed p = parse(rec);
        AcDbObject* obj = nullptr;
        if (p.type == "DICTIONARY") obj = new AcDbDictionary();
        else if (p.type == "GROUP") obj = new AcDbGroup();
        if (obj) {
            auto ok = fill(obj, p, rec);
            if (!ok) { delete obj; return platform::Unexpected(ok.error()); }
            if (!*ok) { delete obj; obj = nullptr; }
        }
        if (!obj) {
            auto* proxy = new AcDbProxyObject();
            proxy->host_set_dxf_name(wide(p.type));
            proxy->host_record = t_.tags(rec.begin, rec.end);
            obj = proxy;
        }
        im_.attach(claim(p.handle), obj);
        if (AcDbProxyObject::cast(obj)) im_.proxies_read.push_back(obj->objectId().stub());
        if (p.has_owner) {
            AcDbDxfFiler f(&db_);
            obj->setOwnerId(f.id_from_handle(p.owner));
        }
        im_.objects.push_back(obj->objectId());
        // The first dictionary with no owner, or with owner "0", becomes the root dictionary;
        // finish fails when none is found.
        if (im_.nod.isNull() && AcDbDictionary::cast(obj) && (!p.has_owner || p.owner == "0")) im_.nod = obj->objectId();
    }
    return {};
}

// Decides whether to merge, then reads the sections in the order they depend on: tables before the
// block and space lookup, blocks before entities, and objects last.
Result<void> Loader::run() {
    auto s = find_sections();
    if (!s) return s;
    if (sections_.count("HEADER")) {
        Range h = sections_["HEADER"];
        for (size_t i = h.begin; i + 1 < h.end; ++i)
            if (t_.code(i) == 9 && t_.value(i) == "$ACADVER") acadver_ = t_.value(i + 1);
    }
    // Every record starts with a group 0: room for their handles at once, instead of growing the
    // handle table step by step through a large file.
    size_t record_count = 0;
    // Counts group 0 tags over the whole list, sections and markers included, so the count can
    // only exceed the number of objects.
    for (size_t i = 0; i < t_.size(); ++i) record_count += t_.code(i) == 0;
    im_.stubs.reserve(im_.stubs.size() + record_count);
    im_.order.reserve(im_.order.size() + record_count);
    bool has_block_records = false;
    if (sections_.count("TABLES")) {
        Range tr = sections_["TABLES"];
        for (size_t i = tr.begin; i < tr.end; ++i)
            if (t_.code(i) == 0 && t_.value(i) == "BLOCK_RECORD") { has_block_records = true; break; }
    }
    // A lexicographic comparison of the version strings. For example, AC1009 is below AC1015 and
    // is merged. An AC1015 file with block records and an OBJECTS section is read as it stands.
    merge_ = acadver_ < "AC1015" || !has_block_records || !sections_.count("OBJECTS");
    if (merge_) {
        // The template is loaded into this same database first, and the file's contents are then
        // added on top of it.
        auto base = load_dxf(db_, host_new_drawing_template(), "<new drawing>");
        if (!base) return base;
        db_.setInsunits(AcDb::kUnitsMillimeters);
        if (sections_.count("HEADER")) {
            // The template's header is held in `mine` while the file's header is read into
            // im_.header and moved to from_file; then the template's header is put back.
            std::vector<HostHeaderVar> mine;
            std::swap(mine, im_.header);
            read_header(sections_["HEADER"]);
            std::vector<HostHeaderVar> from_file;
            std::swap(from_file, im_.header);
            std::swap(mine, im_.header);
            for (auto& v : from_file) {
                // These four variables keep the template's values. Only variables the template
                // already has take the file's values.
                if (v.name == "$ACADVER" || v.name == "$HANDSEED" || v.name == "$DWGCODEPAGE" || v.name == "$HANDLING") continue;
                // Variables the template lacks are old settings that newer files do not carry.
                if (HostHeaderVar* have = im_.header_var(v.name)) have->tags = v.tags;
            }
        }
    } else {
        if (sections_.count("HEADER")) read_header(sections_["HEADER"]);
        if (sections_.count("CLASSES"))
            for (const Range& rec : records(sections_["CLASSES"]))
                im_.classes.push_back(t_.tags(rec.begin, rec.end));
        // This runs before the tables are read, so plug-ins asked for here can have their classes
        // registered by the time class_of looks them up.
        load_class_applications(im_.classes);
    }
    if (sections_.count("TABLES")) {
        if (!merge_) {
            auto r = read_tables(sections_["TABLES"]);
            if (!r) return r;
        } else {
            // Only layers, text styles, linetypes and applications are merged into the template.
            std::vector<Range> recs = records(sections_["TABLES"]);
            std::string current;
            for (const Range& rec : recs) {
                std::string_view type = t_.value(rec.begin);
                if (type == "TABLE") {
                    current.clear();
                    for (size_t i = rec.begin; i < rec.end; ++i)
                        if (t_.code(i) == 2) { current = t_.value(i); break; }
                    continue;
                }
                if (type == "ENDTAB") { current.clear(); continue; }
                // A table the template does not have gives a null id, and its records are skipped.
                AcDbObjectId tid = current == "LAYER" ? im_.layer_table : current == "STYLE" ? im_.style_table
                                 : current == "LTYPE" ? im_.ltype_table : current == "APPID" ? im_.appid_table : AcDbObjectId();
                auto* table = AcDbSymbolTable::cast(tid.isValid() ? tid.stub()->object : nullptr);
                // Records whose type differs from their table's name are skipped as well.
                if (!table || type != current) continue;
                Parsed p = parse(rec);
                std::string rname;
                for (const DxfTag& t : p.body)
                    if (t.code == 2) { rname = t.value; break; }
                AcDbObjectId existing;
                // A record already in the template keeps its object. LAYER and STYLE are refilled
                // from the file, while LTYPE and APPID keep the template's values.
                if (table->getAt(wide(rname).c_str(), existing) == Acad::eOk) {
                    if (current == "LAYER" || current == "STYLE") {
                        auto ok = fill(existing.stub()->object, p, rec);
                        if (!ok) return platform::Unexpected(ok.error());
                    }
                    continue;
                }
                Result<void> err;
                add_table_record(std::move(p), rec, table, err);
                if (!err) return err;
            }
        }
    }
    auto* bt = AcDbBlockTable::cast(im_.block_table.isValid() ? im_.block_table.stub()->object : nullptr);
    if (!bt) return platform::fail(name_ + ": the drawing has no BLOCK_RECORD table");
    for (const AcDbObjectId& id : bt->host_records()) {
        auto* r = AcDbBlockTableRecord::cast(id.isValid() ? id.stub()->object : nullptr);
        if (!r) continue;
        // Spaces are matched by name, ignoring case, and the first match wins.
        if (!model_ && wcscasecmp(r->name().c_str(), ACDB_MODEL_SPACE) == 0) model_ = r;
        if (!paper_ && wcscasecmp(r->name().c_str(), ACDB_PAPER_SPACE) == 0) paper_ = r;
    }
    if (!model_) return platform::fail(name_ + ": the drawing has no *Model_Space block record");
    if (sections_.count("BLOCKS")) {
        auto r = read_blocks(sections_["BLOCKS"]);
        if (!r) return r;
    }
    if (sections_.count("ENTITIES")) {
        // Only ENTITIES releases tags, because nothing reads those tags afterwards. release frees
        // only blocks that lie wholly before the current record, so the tags of OBJECTS and the
        // unknown sections stay readable.
        auto r = read_entities(sections_["ENTITIES"], nullptr, /*release=*/true);
        if (!r) return r;
    }
    if (!merge_) {
        if (sections_.count("OBJECTS")) {
            auto r = read_objects(sections_["OBJECTS"]);
            if (!r) return r;
        }
        // Sections the loader does not read are kept, in file order, as owned tags.
        for (const std::string& sec : section_order_) {
            if (sec == "HEADER" || sec == "CLASSES" || sec == "TABLES" || sec == "BLOCKS" || sec == "ENTITIES" || sec == "OBJECTS") continue;
            Range r = sections_[sec];
            im_.extra_sections.emplace_back(sec, t_.tags(r.begin, r.end));
        }
        im_.source_version = acadver_;
    }
    return finish();
}

Result<void> Loader::finish() {
    // When merging, the root dictionary comes from the template.
    if (im_.nod.isNull()) return platform::fail(name_ + ": the OBJECTS section has no root dictionary");
    if (!merge_) {
        if (const HostHeaderVar* seed = db_.host_header("$HANDSEED"); seed && !seed->tags.empty()) {
            // A seed so near the last handle that new objects would run out (some writers, and
            // damaged files, give FFFFFFFFFFFFFFFF) is ignored: new handles follow the file's largest.
            constexpr std::uint64_t kSeedRoom = std::uint64_t{1} << 32;
            // Example: a seed of FFFFFFFFFFFFFFFF lies above kLastHandle minus 2^32 and is
            // ignored. A seed can only raise next_handle, never lower it.
            AcDbHandle h(wide(seed->tags[0].value).c_str());
            if (h.value() > im_.next_handle && h.value() <= AcDbDatabase::Impl::kLastHandle - kSeedRoom)
                im_.next_handle = h.value();
        }
    }
    // Objects referred to but never defined leave empty slots; they are harmless.
    for (AcDbStub* s : im_.order)
        if (s->object) s->object->host_force_closed();
    if (skipped_ > 0)
        std::fprintf(stderr, "cadhost: %s: %zu old-format records of kinds the host does not model were left out\n",
                     name_.c_str(), skipped_);
    return {};
}

}  // namespace

void set_class_application_loader(ClassApplicationLoader loader) { class_application_loader() = std::move(loader); }

namespace {
// The CAD program's own classes are kept as read on purpose; no plug-in provides them.
bool is_cad_application(const std::string& application) {
    // Applications of the CAD program itself, which are never reported as unloaded.
    return application == "ObjectDBX Classes" || application.starts_with("AutoCAD") || application.starts_with("ACDB_");
}
}  // namespace

// Counts the proxies that are still live and not erased, by DXF name. Then, for each CLASS record
// not from the CAD program, it reports the application and the count. The count is zeroed once
// reported, so a name appearing in two CLASS records is reported only once.
std::vector<UnloadedClass> unloaded_classes(AcDbDatabase& db) {
    std::map<std::wstring, std::size_t> kept;   // proxies by their DXF name
    for (AcDbStub* s : db.host_impl().proxies_read) {
        if (!s->object || s->object->isErased()) continue;
        if (auto* e = AcDbProxyEntity::cast(s->object)) ++kept[e->originalDxfName()];
        else if (auto* o = AcDbProxyObject::cast(s->object)) ++kept[o->originalDxfName()];
    }
    std::vector<UnloadedClass> out;
    for (const auto& record : db.host_impl().classes) {
        auto [dxf_name, application] = class_names(record);
        if (is_cad_application(application)) continue;
        auto it = kept.find(platform::win::widen(dxf_name));
        if (it == kept.end() || it->second == 0) continue;
        out.push_back({it->first, platform::win::widen(application), it->second});
        it->second = 0;
    }
    return out;
}

// Only the first 4000 tags are searched for $ACADVER and $DWGCODEPAGE; without them the version
// stays AC1009 and the code page stays empty. The tag list is local here and outlives the loader
// that refers to it.
Result<void> load_dxf(AcDbDatabase& db, std::string_view text, const std::string& name) {
    register_host_classes();
    auto tags = split_tags(text, name);
    if (!tags) return platform::Unexpected(tags.error());
    std::string acadver = "AC1009", codepage;
    for (size_t i = 0; i + 1 < tags->size() && i < 4000; ++i) {
        if (tags->code(i) != 9) continue;
        if (tags->value(i) == "$ACADVER") acadver = tags->value(i + 1);
        if (tags->value(i) == "$DWGCODEPAGE") codepage = tags->value(i + 1);
    }
    // Values must be decoded before loading, because parse and fill read the values stored in the
    // list.
    decode_values(*tags, acadver, codepage);
    Loader loader(db, *tags, name, text.size());
    return loader.run();
}

}  // namespace platform::host

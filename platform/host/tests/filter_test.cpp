// The selection filter reads only the groups a filter names. It must select exactly what the same
// filter selects over every group the entity writes: checked on drawings of many kinds (the
// samples, drawings full of kinds the host keeps as read, proxies) and on a custom entity that
// writes groups in an unusual order.
#include "test_support.h"

#include "platform/host/adsent.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/rxobject.h"
#include "platform/host/ssget.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A custom entity writing what host entities do not: a second layer group, a point whose z
/// comes after another group, a z after an x with no y, a lone y and a lone z (each read as a
/// point of its own), a real that cannot be written (NaN: no tag), an extended data name among
/// its own groups.
class OddFields : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(OddFields);
    bool with_nan = true;   // without it the filer does not fail and the list holds the groups
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        f->writeString(100, L"OddFields");
        f->writeString(8, L"Second-Layer");
        f->writePoint2d(10, AcGePoint2d(1, 2));   // 10, 20, then 70 before 30
        f->writeInt16(70, 5);
        f->writeDouble(30, 3);                     // a point reading the 40 after it as its y
        f->writeDouble(40, 4);
        f->writeDouble(20, 7);                     // a lone y: a point of its own
        if (with_nan) f->writeDouble(41, std::nan(""));
        f->writeDouble(11, 8);
        f->writeTag({31, "9", 0});                 // x then z, no y
        f->writeInt16(62, 3);
        f->writeTag({1001, "INNER", 0});
        return Acad::eOk;
    }
};
AcRxClass* OddFields::gpDesc = nullptr;
AcRxClass* OddFields::desc() { return gpDesc; }
AcRxClass* OddFields::isA() const { return gpDesc; }
void OddFields::rxInit() {
    gpDesc = newAcRxClass(L"OddFields", L"AcDbEntity", 0, 0, 0,
                          [] { return static_cast<AcRxObject*>(new OddFields()); }, L"ODD_FIELDS", L"FILTERTEST");
}

/// A custom entity writing one text group (3), to try wildcard patterns on any text.
class OneText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(OneText);
    std::wstring text;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        f->writeString(100, L"OneText");
        f->writeString(3, text);
        return f->filerStatus();
    }
};
AcRxClass* OneText::gpDesc = nullptr;
AcRxClass* OneText::desc() { return gpDesc; }
AcRxClass* OneText::isA() const { return gpDesc; }
void OneText::rxInit() {
    gpDesc = newAcRxClass(L"OneText", L"AcDbEntity", 0, 0, 0, [] { return static_cast<AcRxObject*>(new OneText()); },
                          L"ONE_TEXT", L"FILTERTEST");
}

/// A point argument for acutBuildList that outlives the call.
const ads_real* pt(double x, double y, double z) {
    static ads_point pool[32];
    static int next = 0;
    ads_real* p = pool[next++ % 32];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

struct NamedFilter {
    const char* name;
    std::unique_ptr<resbuf, decltype(&acutRelRb)> filter;
};

/// Filters of every form: types, layers, block names, colours and linetypes with wildcards, case,
/// escapes, classes, comma lists and "~"; relational tests on numbers and points (one operator or
/// one per coordinate) including y and z codes and codes no entity writes; extended data names and
/// values; nested logical groups; the groups the sunlight commands ask for.
std::vector<NamedFilter> filter_table() {
    std::vector<std::pair<const char*, resbuf*>> made = {
        {"type list", acutBuildList(RTDXF0, L"LINE,CIRCLE", 0)},
        {"type wildcard", acutBuildList(RTDXF0, L"*POLY*", 0)},
        {"type negated", acutBuildList(RTDXF0, L"~INSERT", 0)},
        {"type class", acutBuildList(RTDXF0, L"[A-L]*", 0)},
        {"type escape", acutBuildList(RTDXF0, L"`*LINE,3DSOLID", 0)},
        {"type lower case", acutBuildList(RTDXF0, L"lwpolyline,vsk_*", 0)},
        {"proxy and custom types", acutBuildList(RTDXF0, L"ACAD_PROXY_ENTITY,VSK_SLAB,ODD_FIELDS,TDB*", 0)},
        {"layer zero", acutBuildList(8, L"0", 0)},
        {"layer not zero", acutBuildList(8, L"~0", 0)},
        {"layer Chinese", acutBuildList(8, L"建筑,文字", 0)},
        {"layer any case", acutBuildList(8, L"second-LAYER", 0)},
        {"layer negated class", acutBuildList(8, L"[~A-Z]*", 0)},
        {"layer digit or letter", acutBuildList(8, L"#*,@*", 0)},
        {"layer punctuation", acutBuildList(8, L"*.*", 0)},
        {"layer window", acutBuildList(8, L"LAY_SUN_WINDOW*", 0)},
        {"any layer", acutBuildList(-4, L"*", 8, L"X", 0)},
        {"layer not equal", acutBuildList(-4, L" != ", 8, L"0,建*", 0)},
        {"text relational compares nothing", acutBuildList(-4, L"<", RTDXF0, L"LINE", 0)},
        {"block name", acutBuildList(2, L"_SUNWD", 0)},
        {"block name any", acutBuildList(2, L"*", 0)},
        {"block name negated", acutBuildList(2, L"~*D", 0)},
        {"colour by layer", acutBuildList(62, 256, 0)},
        {"colour less", acutBuildList(-4, L"<", 62, 7, 0)},
        {"colour not by layer", acutBuildList(-4, L"!=", 62, 256, 0)},
        {"linetype", acutBuildList(6, L"BYLAYER", 0)},
        {"linetype other", acutBuildList(6, L"~BYLAYER", 0)},
        {"thickness", acutBuildList(-4, L">", 39, 0.0, 0)},
        {"thickness zero", acutBuildList(39, 0.0, 0)},
        {"point per coordinate", acutBuildList(-4, L">,>,*", 10, pt(0, 0, 0), 0)},
        {"point any", acutBuildList(-4, L"*", 10, pt(0, 0, 0), 0)},
        {"point equal", acutBuildList(-4, L"=,=,=", 10, pt(1, 2, 0), 0)},
        {"lone y", acutBuildList(-4, L"=,*,*", 20, pt(7, 0, 0), 0)},
        {"lone z", acutBuildList(-4, L"=,=,*", 30, pt(3, 4, 0), 0)},
        {"z without y", acutBuildList(-4, L"=,=,=", 11, pt(8, 0, 9), 0)},
        {"second point", acutBuildList(-4, L"<,*,*", 11, pt(50000, 0, 0), 0)},
        {"normal", acutBuildList(-4, L"=,=,=", 210, pt(0, 0, 1), 0)},
        {"radius or height", acutBuildList(-4, L">", 40, 3.0, 0)},
        {"real not written", acutBuildList(-4, L"*", 41, 0.0, 0)},
        {"flag bits", acutBuildList(-4, L"&", 70, 1, 0)},
        {"all flag bits", acutBuildList(-4, L"&=", 70, 5, 0)},
        {"flags zero", acutBuildList(70, 0, 0)},
        {"subclass", acutBuildList(100, L"AcDb*Line*", 0)},
        {"handle", acutBuildList(5, L"*", 0)},
        {"paper space", acutBuildList(67, 1, 0)},
        {"model space", acutBuildList(67, 0, 0)},
        {"application", acutBuildList(1001, L"_INSOLAR", 0)},
        {"any application", acutBuildList(1001, L"*", 0)},
        {"application among groups", acutBuildList(1001, L"INNER", 0)},
        {"application after -3", acutBuildList(-3, 1001, L"APP*,ACAD", 0)},
        {"extended data text", acutBuildList(1000, L"*号楼", 0)},
        {"extended data number", acutBuildList(-4, L">", 1070, 0, 0)},
        {"extended data point", acutBuildList(-4, L"=,=,*", 1010, pt(1, 2, 0), 0)},
        {"code nobody writes", acutBuildList(-4, L"*", 1071, 0, 0)},
        {"OR", acutBuildList(-4, L"<OR", RTDXF0, L"LINE", 8, L"建筑", -4, L"OR>", 0)},
        {"AND NOT", acutBuildList(-4, L"<and", RTDXF0, L"*LINE", -4, L"<not", 8, L"0", -4, L"not>", -4, L"and>", 0)},
        {"XOR", acutBuildList(-4, L"<XOR", RTDXF0, L"LWPOLYLINE", -4, L">", 39, 0.0, -4, L"XOR>", 0)},
        {"window inserts", acutBuildList(RTDXF0, L"INSERT", 8, L"LAY_SUN_WINDOW", 2, L"_SUNWD", 0)},
        {"buildings", acutBuildList(-4, L"<OR", -4, L"<AND", RTDXF0, L"POLYLINE,LWPOLYLINE", 70, 1, -4, L"AND>",
                                    RTDXF0, L"CIRCLE", RTDXF0, L"VSK_SLAB", -4, L"OR>", 0)},
        {"slabs", acutBuildList(RTDXF0, L"VSK_SLAB", -4, L">", 149, 0.0, 0)},
        {"malformed", acutBuildList(-4, L"<OR", RTDXF0, L"LINE", 0)},
    };
    std::vector<NamedFilter> out;
    for (auto& [name, rb] : made) out.push_back({name, {rb, &acutRelRb}});
    return out;
}

/// Every entity of every block of `db` (model space, paper space, block definitions).
std::vector<AcDbObjectId> all_entities(AcDbDatabase& db) {
    std::vector<AcDbObjectId> out;
    AcDbBlockTable* bt = nullptr;
    if (db.getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return out;
    std::vector<AcDbObjectId> blocks = bt->host_records();
    bt->close();
    for (AcDbObjectId bid : blocks) {
        AcDbBlockTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, bid, AcDb::kForRead) != Acad::eOk) continue;
        out.insert(out.end(), rec->host_entities().begin(), rec->host_entities().end());
        rec->close();
    }
    return out;
}

/// The sample drawings and, with ezdxf, drawings full of kinds the host keeps as read and of
/// every kind it reads (written into a folder named after `purpose`).
std::vector<std::string> test_drawings(const std::string& purpose) {
    std::vector<std::string> drawings;
    for (const char* name : {"site.dxf", "road.dxf", "glass.dxf", "mep.dxf"})
        drawings.push_back(std::string(SUITE_SOURCE_DIR) + "/samples/" + name);
    if (host_test::have_ezdxf()) {
        auto dir = host_test::temp_dir(purpose);
        std::string msg;
        EXPECT_EQ(host_test::run_script("make_opaque.py", host_test::q(dir / "opaque.dxf"), &msg), 0) << msg;
        EXPECT_EQ(host_test::run_script("make_roundtrip.py", host_test::q(dir / "kinds.dxf") + " R2018", &msg), 0) << msg;
        drawings.push_back((dir / "opaque.dxf").string());
        drawings.push_back((dir / "kinds.dxf").string());
    }
    return drawings;
}

/// Compares the two tests on every entity of `db` for every filter; adds the answers seen.
void expect_same_selection(AcDbDatabase& db, const std::string& drawing, const std::vector<NamedFilter>& filters,
                           int& selected, int& rejected) {
    auto ids = all_entities(db);
    ASSERT_FALSE(ids.empty()) << drawing;
    int mismatches = 0;
    for (AcDbObjectId id : ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        for (const auto& f : filters) {
            bool fast = platform::host::entity_matches_filter(ent, f.filter.get());
            bool full = platform::host::entity_matches_filter_all_groups(ent, f.filter.get());
            (fast ? selected : rejected)++;
            if (fast != full && ++mismatches <= 20)
                ADD_FAILURE() << drawing << ": filter \"" << f.name << "\" on "
                              << platform::win::narrow(ent->isA() ? ent->isA()->dxfName() : L"?") << " handle "
                              << std::hex << id.handle().value() << std::dec << ": only the groups tested say "
                              << fast << ", all groups say " << full;
        }
        ent->close();
    }
    EXPECT_EQ(mismatches, 0) << drawing;
}

TEST(SelectionFilter, FewGroupsSelectWhatAllGroupsSelect) {
    OddFields::rxInit();
    acrxBuildClassHierarchy();
    auto filters = filter_table();
    for (const auto& f : filters) ASSERT_NE(f.filter.get(), nullptr) << f.name;
    int selected = 0, rejected = 0;

    for (const auto& path : test_drawings("filter")) {
        auto db = platform::host::read_dxf_file(path);
        ASSERT_TRUE(db) << path << ": " << db.error().message;
        expect_same_selection(**db, path, filters, selected, rejected);
    }

    // Host entities with extended data, a paper-space line, and the custom entity.
    AcDbDatabase db;
    acdbRegApp(L"APP1");
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* pl = new AcDbPolyline(3);
    for (unsigned i = 0; i < 3; ++i) pl->addVertexAt(i, AcGePoint2d(i * 10.0, i * i * 1.0));
    pl->setClosed(true);
    pl->setThickness(3);
    resbuf* xd = acutBuildList(1001, L"APP1", 1000, L"3号楼", 1070, 4, 1010, pt(1, 2, 3), 0);
    pl->setXData(xd);
    acutRelRb(xd);
    auto* line = new AcDbLine(AcGePoint3d(20, 0, 0), AcGePoint3d(30, 5, 0));
    line->setColorIndex(1);
    for (AcDbEntity* e : std::initializer_list<AcDbEntity*>{pl, line, new OddFields}) {
        ms->appendAcDbEntity(e);
        e->close();
    }
    ms->close();
    expect_same_selection(db, "entities made here", filters, selected, rejected);
    EXPECT_GT(selected, 0);
    EXPECT_GT(rejected, 0);
}

/// Groups read from the custom entity's unusual order, worked out by hand from the reading rule
/// (a point takes the tag right after it as its y when its code is 10 more, then the next as its
/// z when its code is 20 more).
TEST(SelectionFilter, GroupsWrittenOutOfOrder) {
    OddFields::rxInit();
    acrxBuildClassHierarchy();
    OddFields odd;
    struct Case {
        const char* name;
        resbuf* filter;
        bool expected;
    } cases[] = {
        {"second layer group", acutBuildList(8, L"SECOND-LAYER", 0), true},
        {"first layer group", acutBuildList(8, L"0", 0), true},
        {"point with z after another group", acutBuildList(-4, L"=,=,=", 10, pt(1, 2, 0), 0), true},
        {"lone z reads the next 40 as y", acutBuildList(-4, L"=,=,=", 30, pt(3, 4, 0), 0), true},
        {"the 40 read as y is no real", acutBuildList(40, 4.0, 0), false},
        {"lone y", acutBuildList(-4, L"=,=,=", 20, pt(7, 0, 0), 0), true},
        {"the 20 read as y is no point", acutBuildList(-4, L"=,*,*", 20, pt(2, 0, 0), 0), false},
        {"z without y", acutBuildList(-4, L"=,=,=", 11, pt(8, 0, 9), 0), true},
        {"NaN writes no group", acutBuildList(-4, L"*", 41, 0.0, 0), false},
        {"own colour", acutBuildList(62, 3, 0), true},
        {"no by-layer colour", acutBuildList(62, 256, 0), false},
        {"application among the groups", acutBuildList(1001, L"INNER", 0), true},
        {"type", acutBuildList(RTDXF0, L"ODD_*", 0), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::host::entity_matches_filter(&odd, c.filter), c.expected);
        EXPECT_EQ(platform::host::entity_matches_filter_all_groups(&odd, c.filter), c.expected);
        acutRelRb(c.filter);
    }
}

/// A custom entity with a value that does not read back (`bad`: 0 a text in a real group, 1 a
/// group of no known kind, 2 a text as a point's y), between two groups it files: the entity's
/// group list ends at it.
class Unreadable : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(Unreadable);
    int bad = 0;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        f->writeString(100, L"Unreadable");
        f->writeDouble(38, 5);
        if (bad == 0) f->writeString(40, L"abc");
        if (bad == 1) f->writeInt16(85, 1);
        if (bad == 2) f->writeTag({11, "1.0", 0}), f->writeTag({21, "y", 0});
        f->writeDouble(39, 7);
        f->writeVector3d(210, AcGeVector3d(0, 0.6, 0.8));
        return f->filerStatus();
    }
};
AcRxClass* Unreadable::gpDesc = nullptr;
AcRxClass* Unreadable::desc() { return gpDesc; }
AcRxClass* Unreadable::isA() const { return gpDesc; }
void Unreadable::rxInit() {
    gpDesc = newAcRxClass(L"Unreadable", L"AcDbEntity", 0, 0, 0,
                          [] { return static_cast<AcRxObject*>(new Unreadable()); }, L"UNREADABLE", L"FILTERTEST");
}

/// The same group, value for value (reals bit for bit).
bool same_group(const resbuf* a, const resbuf* b) {
    if (!a || !b) return a == b;
    if (a->restype != b->restype) return false;
    auto same_real = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    switch (host_value_kind(a->restype)) {
    case HostValueKind::String:
        return std::wstring(a->resval.rstring ? a->resval.rstring : L"") == (b->resval.rstring ? b->resval.rstring : L"");
    case HostValueKind::Real: return same_real(a->resval.rreal, b->resval.rreal);
    case HostValueKind::Point:
        return same_real(a->resval.rpoint[0], b->resval.rpoint[0]) && same_real(a->resval.rpoint[1], b->resval.rpoint[1]) &&
               same_real(a->resval.rpoint[2], b->resval.rpoint[2]);
    case HostValueKind::Short: return a->resval.rint == b->resval.rint;
    case HostValueKind::Long: return a->resval.rlong == b->resval.rlong;
    case HostValueKind::Int64: return a->resval.mnInt64 == b->resval.mnInt64;
    case HostValueKind::Ename: return a->resval.rlname[0] == b->resval.rlname[0];
    case HostValueKind::Binary:
        return a->resval.rbinary.clen == b->resval.rbinary.clen &&
               std::memcmp(a->resval.rbinary.buf, b->resval.rbinary.buf, static_cast<size_t>(a->resval.rbinary.clen)) == 0;
    case HostValueKind::None: return true;
    }
    return false;
}

/// Every code an entity list can hold, read alone, against the first group of that code in the
/// whole list; counts the groups found.
void expect_groups_read_alone(AcDbDatabase& db, const std::string& drawing, int& found) {
    resbuf all_apps{};
    all_apps.restype = RTSTR;
    all_apps.resval.rstring = const_cast<ACHAR*>(L"*");
    int mismatches = 0;
    for (AcDbObjectId id : all_entities(db)) {
        ads_name name;
        ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
        std::unique_ptr<resbuf, decltype(&acutRelRb)> list(acdbEntGetX(name, &all_apps), &acutRelRb);
        if (!list) continue;
        for (int code = -5; code <= 1071; ++code) {
            const resbuf* whole = nullptr;
            for (const resbuf* r = list.get(); r && !whole; r = r->rbnext)
                if (r->restype == code) whole = r;
            std::unique_ptr<resbuf, decltype(&acutRelRb)> alone(platform::host::entity_group(name, code), &acutRelRb);
            if (whole) ++found;
            if (!same_group(whole, alone.get()) && ++mismatches <= 20)
                ADD_FAILURE() << drawing << ": group " << code << " of "
                              << platform::win::narrow(list->rbnext && list->rbnext->resval.rstring ? list->rbnext->resval.rstring : L"?")
                              << " handle " << std::hex << id.handle().value() << std::dec << ": in the list "
                              << (whole ? "yes" : "no") << ", read alone " << (alone ? "yes" : "no");
            if (alone) EXPECT_EQ(alone->rbnext, nullptr);
        }
    }
    EXPECT_EQ(mismatches, 0) << drawing;
}

// A group read alone is the first group of its code in the entity's whole list: on the sample
// drawings, drawings of every kind the host reads or keeps as read, and custom entities writing
// groups out of order or values that do not read back.
TEST(EntityGroups, AGroupReadAloneIsTheListsFirst) {
    OddFields::rxInit();
    Unreadable::rxInit();
    acrxBuildClassHierarchy();
    int found = 0;
    for (const auto& path : test_drawings("groups")) {
        auto db = platform::host::read_dxf_file(path);
        ASSERT_TRUE(db) << path << ": " << db.error().message;
        expect_groups_read_alone(**db, path, found);
    }

    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* pl = new AcDbPolyline(3);
    for (unsigned i = 0; i < 3; ++i) pl->addVertexAt(i, AcGePoint2d(i * 10.0, i * i * 1.0));
    pl->setClosed(true);
    pl->setThickness(3);
    pl->setElevation(-0.0);
    auto* odd = new OddFields;
    odd->with_nan = false;
    std::vector<AcDbEntity*> made = {pl, new OddFields, odd};
    for (int bad = 0; bad < 3; ++bad) {
        auto* u = new Unreadable;
        u->bad = bad;
        made.push_back(u);
    }
    for (AcDbEntity* e : made) {
        ms->appendAcDbEntity(e);
        e->close();
    }
    ms->close();
    expect_groups_read_alone(db, "entities made here", found);
    EXPECT_GT(found, 1000);

    // The lists themselves, worked out by hand: the 38 before the bad value is there, the 39 and
    // the 210 after it are not.
    for (size_t k = 3; k < made.size(); ++k) {
        SCOPED_TRACE(k);
        ads_name name;
        acdbGetAdsName(name, made[k]->objectId());
        std::unique_ptr<resbuf, decltype(&acutRelRb)> elevation(platform::host::entity_group(name, 38), &acutRelRb);
        ASSERT_NE(elevation, nullptr);
        EXPECT_EQ(elevation->resval.rreal, 5);
        EXPECT_EQ(platform::host::entity_group(name, 39), nullptr);
        EXPECT_EQ(platform::host::entity_group(name, 210), nullptr);
    }
}

/// A filer keeping a few codes stores exactly those tags, each with its place among all the tags
/// written: AcDbEntity writes 100, 8 (places 0, 1); the custom entity then 100, 8, 10, 20, 70, 30,
/// 40, 20, (41 refused), 11, 31, 62, 1001 (places 2 to 13).
TEST(SelectionFilter, FilerKeepsTheCodesAskedWithTheirPlaces) {
    OddFields::rxInit();
    acrxBuildClassHierarchy();
    OddFields odd;
    AcDbDxfFiler filer;
    const std::vector<int> keep = {8, 20, 30, 40, 1001};
    filer.host_keep_only(keep);
    odd.dxfOutFields(&filer);
    std::vector<std::pair<int, std::int64_t>> got;
    std::vector<std::string> values;
    for (const DxfTag& t : filer.tags()) {
        got.push_back({t.code, t.line});
        values.push_back(t.value);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, std::int64_t>>{
                       {8, 1}, {8, 3}, {20, 5}, {30, 7}, {40, 8}, {20, 9}, {1001, 13}}));
    EXPECT_EQ(values, (std::vector<std::string>{"0", "Second-Layer", "2.0", "3.0", "4.0", "7.0", "INNER"}));
    EXPECT_EQ(filer.filerStatus(), Acad::eInvalidInput);   // the NaN was refused as before

    AcDbDxfFiler all;
    odd.dxfOutFields(&all);
    ASSERT_EQ(all.tags().size(), 14u);
    for (const DxfTag& t : all.tags()) EXPECT_EQ(t.line, 0);
}

/// Wildcard patterns on a text group, each answer worked out from the pattern rules: "#" a digit,
/// "@" a letter, "." neither, "?" any one character, "*" any run, "[...]" one of (ranges, "~"
/// negates, a leading "]" is itself), "`" takes the next character as it is, "," separates
/// alternatives, a leading "~" negates one; letters match in any case.
TEST(SelectionFilter, WildcardForms) {
    OneText::rxInit();
    acrxBuildClassHierarchy();
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        bool expected;
    } cases[] = {
        {L"WALL-1", L"wall-#", true},   {L"WALL-A", L"WALL-#", false}, {L"A1", L"@#", true},
        {L"11", L"@#", false},           {L"A.B", L"A.B", true},        {L"A-B", L"A.B", true},
        {L"AXB", L"A.B", false},         {L"*X", L"`*X", true},         {L"AX", L"`*X", false},
        {L"ABC", L"A?C", true},          {L"AC", L"A?C", false},        {L"B", L"[A-C]", true},
        {L"D", L"[A-C]", false},         {L"D", L"[~A-C]", true},       {L"B", L"[~A-C]", false},
        {L"]", L"[]]", true},            {L"建筑", L"建*", true},       {L"建筑", L"*筑", true},
        {L"道路", L"建*", false},        {L"GLASS", L"~G*", false},     {L"WALL", L"~G*", true},
        {L"X", L"A,B,X", true},          {L"Y", L"A,B,X", false},       {L"A,B", L"A`,B", true},
        {L"A", L"A`,B", false},          {L"abc", L"ABC", true},        {L"ABC", L"*", true},
        {L"ABC", L"A*C*", true},         {L"ABCD", L"A*C", false},      {L"LAY_SUN_WINDOW", L"LAY_SUN_WINDOW", true},
        {L"LAY_SUN_WINDOW_TEXT", L"LAY_SUN_WINDOW", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::win::narrow(std::wstring(c.text) + L" / " + c.pattern));
        OneText e;
        e.text = c.text;
        resbuf* f = acutBuildList(3, c.pattern, 0);
        EXPECT_EQ(platform::host::entity_matches_filter(&e, f), c.expected);
        EXPECT_EQ(platform::host::entity_matches_filter_all_groups(&e, f), c.expected);
        acutRelRb(f);
    }
}

/// A second savable custom entity beside OneText.
class Marker : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(Marker);
};
AcRxClass* Marker::gpDesc = nullptr;
AcRxClass* Marker::desc() { return gpDesc; }
AcRxClass* Marker::isA() const { return gpDesc; }
void Marker::rxInit() {
    gpDesc = newAcRxClass(L"Marker", L"AcDbEntity", 0, 0, 0, [] { return static_cast<AcRxObject*>(new Marker()); },
                          L"MARKER", L"FILTERTEST");
}

// The CLASS records of plug-in classes follow the order in which their first objects are written,
// whatever order the classes have in memory: the same drawing saved twice gives the same bytes.
TEST(DxfWrite, PlugInClassesAreListedInTheOrderTheirFirstObjectsAreWritten) {
    Marker::rxInit();
    OneText::rxInit();
    acrxBuildClassHierarchy();
    for (bool marker_first : {true, false}) {
        SCOPED_TRACE(marker_first ? "MARKER first" : "ONE_TEXT first");
        AcDbDatabase db;
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        std::vector<AcDbEntity*> made = {new Marker, new OneText, new Marker};
        if (!marker_first) std::swap(made[0], made[1]);
        for (AcDbEntity* e : made) {
            ms->appendAcDbEntity(e);
            e->close();
        }
        ms->close();
        auto text = platform::host::write_dxf_text(db);
        ASSERT_TRUE(text) << text.error().message;
        const auto marker = text->find("CLASS\n  1\nMARKER\n"), one = text->find("CLASS\n  1\nONE_TEXT\n");
        ASSERT_NE(marker, std::string::npos);
        ASSERT_NE(one, std::string::npos);
        EXPECT_EQ(marker < one, marker_first);
        auto again = platform::host::write_dxf_text(db);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *text);
    }
}

}  // namespace

// Proxy graphics of plug-in entities in saved drawings: what ezdxf's decoder reads back against the
// plain copy and against the shapes drawn, graphics kept from files and redrawn after changes,
// opaque entities untouched, and the PROXYGRAPHICS switch.
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using host_test::q;
using host_test::run_script;

/// A plug-in-style entity that draws every kind of primitive the graphics carry, shifted by `dx`
/// along x; its only field is `dx` (group 40).
class TestShapes : public AcDbEntity {
public:
    // Declares the runtime class members; gpDesc, desc(), isA() and rxInit() are defined after the
    // class.
    ACRX_DECLARE_MEMBERS(TestShapes);
    double dx = 0;

    // Base fields first, then the subclass marker and dx in group 40; the filer status is returned
    // so a failed write reaches the caller.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        Acad::ErrorStatus es = AcDbEntity::dxfOutFields(f);
        if (es != Acad::eOk) return es;
        f->writeString(100, L"TestShapes");
        f->writeDouble(40, dx);
        return f->filerStatus();
    }
    // The base class reads its own groups first, and data without the TestShapes marker next is
    // refused. Later groups are read until the filer stops, with 40 taken as dx and the rest
    // ignored; a record without group 40 leaves dx unchanged.
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
        if (es != Acad::eOk) return es;
        if (!f->atSubclassData(L"TestShapes")) return Acad::eBadDxfSequence;
        resbuf rb;
        while (f->readResBuf(&rb) == Acad::eOk)
            if (rb.restype == 40) dx = rb.resval.rreal;
        return Acad::eOk;
    }
    // Needs the entity open for write; the kept-graphics test uses this change to force the entity
    // to be drawn anew.
    void move_to(double x) { assertWriteEnabled(); dx = x; }

protected:
    // As the decoded expectations show, each primitive carries the traits set before it and still
    // in force: the entity's layer 建筑 and line type DASHED until the layer switch, and colour,
    // true colour and fill until set again.
    bool subWorldDraw(AcGiWorldDraw* wd) override {
        auto& g = wd->geometry();
        auto& t = wd->subEntityTraits();
        // Only x is shifted, so move_to(100) moves the circle's centre from x 20 to 120.
        auto at = [&](double x, double y, double z = 0) { return AcGePoint3d(x + dx, y, z); };
        AcGePoint3d open[3] = {at(0, 0), at(10, 0), at(10, 5)};
        g.polyline(3, open);   // ByLayer on the entity's layer
        // Colour 1 applies to the segment only; 256 below returns to ByLayer.
        t.setColor(1);
        AcGePoint3d segment[2] = {at(0, 10), at(5, 12)};
        g.polyline(2, segment);
        t.setColor(256);
        AcDbObjectId notes;
        // Without a database the lookup is skipped and notes stays null.
        if (AcDbDatabase* db = wd->database()) {
            AcDbLayerTable* lt = nullptr;
            if (db->getLayerTable(lt, AcDb::kForRead) == Acad::eOk) { (void)lt->getAt(L"标注", notes); lt->close(); }
        }
        // Later primitives go to layer 标注, which the test drawing creates with colour 2.
        t.setLayer(notes);
        g.circle(at(20, 5), 2, AcGeVector3d::kZAxis);
        // The true colour applies to the arc; −1 before the text clears it, so the decoded text
        // shows no rgb.
        t.setTrueColor(0x336699);
        // A start direction at 30° with a sweep of π/2 decodes as angles 30 to 120 degrees.
        g.circularArc(at(30, 5), 3, AcGeVector3d::kZAxis, AcGeVector3d(std::cos(M_PI / 6), std::sin(M_PI / 6), 0), M_PI / 2);
        t.setTrueColor(-1);
        // A direction along Y decodes as rotation 90, with height 2.5 and width factor 0.8.
        g.text(at(40, 0), AcGeVector3d::kZAxis, AcGeVector3d::kYAxis, 2.5, 0.8, 0, L"一号楼 A");
        // Fill covers the triangle and the first shell, which decode as a HATCH and a polyface.
        t.setFillType(kAcGiFillAlways);
        AcGePoint3d triangle[3] = {at(50, 0), at(56, 0), at(53, 4)};
        g.polygon(3, triangle);
        AcGePoint3d frame[8] = {at(60, 0), at(70, 0), at(70, 10), at(60, 10), at(62, 2), at(68, 2), at(68, 8), at(62, 8)};
        // Ten entries: count 4 with vertices 0..3 for the outer square, then count −4 with
        // vertices 4..7, the negative count marking the inner loop as a hole.
        const std::int32_t faces[] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
        g.shell(8, frame, 10, faces);   // filled with a hole
        t.setFillType(kAcGiFillNever);
        // The second copy sits 20 units higher and unfilled; its inner loop decodes as the closed
        // polyline at y 22..28.
        for (auto& p : frame) p.y += 20;
        g.shell(8, frame, 10, faces);   // outlines only
        // The middle point is at z = 3, so this polyline leaves the XY plane.
        AcGePoint3d spatial[3] = {at(0, 20, 0), at(5, 20, 3), at(10, 20, 0)};
        g.polyline(3, spatial);
        AcDbLine nested(at(0, 30), at(10, 30));   // a sub-entity with its own colour and line type
        nested.setColorIndex(3);
        nested.setLinetype(L"Continuous");
        // Drawn through the nested entity, so its own colour 3 and Continuous replace the traits
        // in force, while the layer stays 标注.
        g.draw(&nested);
        return true;
    }
};
// The descriptor stays null until rxInit(), so desc() and isA() return null while the class is not
// registered.
AcRxClass* TestShapes::gpDesc = nullptr;
AcRxClass* TestShapes::desc() { return gpDesc; }
AcRxClass* TestShapes::isA() const { return gpDesc; }
void TestShapes::rxInit() {
    // Registers DXF name TEST_SHAPES under application TESTAPP, with a factory used when reading;
    // that name is the record type the searches and decoded output use.
    gpDesc = newAcRxClass(L"TestShapes", L"AcDbEntity", 0, 0, 1, [] { return static_cast<AcRxObject*>(new TestShapes()); },
                          L"TEST_SHAPES", L"TESTAPP");
}

/// Registers TestShapes for one scope, as a plug-in's load and unload do.
struct ShapesClass {
    // Registration lasts for the object's lifetime; destruction deletes the class and nulls
    // gpDesc, which the opaque test relies on to read the entity without its class.
    ShapesClass() { TestShapes::rxInit(); acrxBuildClassHierarchy(); }
    ~ShapesClass() { deleteAcRxClass(TestShapes::gpDesc); TestShapes::gpDesc = nullptr; }
};

// ASSERT_* in a void helper returns only from the helper; the caller goes on.
void add_layer(AcDbDatabase& db, const wchar_t* name, std::int16_t colour) {
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db.getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* r = new AcDbLayerTableRecord();
    r->setName(name);
    AcCmColor c;
    c.setColorIndex(colour);
    r->setColor(c);
    ASSERT_EQ(t->add(r), Acad::eOk);
    r->close();
    t->close();
}

// EXPECT rather than ASSERT, since this helper returns a value; e is closed whether or not the
// append succeeded.
AcDbObjectId add_entity(AcDbDatabase& db, AcDbEntity* e) {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    e->close();
    ms->close();
    return id;
}

/// A drawing with a host line and one TestShapes on layer 建筑 with line type DASHED.
std::unique_ptr<AcDbDatabase> shapes_drawing() {
    auto db = std::make_unique<AcDbDatabase>();
    // Layer 标注 must exist for the lookup in subWorldDraw to find it.
    add_layer(*db, L"建筑", 5);
    add_layer(*db, L"标注", 2);
    add_entity(*db, new AcDbLine(AcGePoint3d(-10, -10, 0), AcGePoint3d(-5, -5, 0)));
    auto* s = new TestShapes();
    s->setLayer(L"建筑");
    s->setLinetype(L"DASHED");
    add_entity(*db, s);
    return db;
}

/// The AcDbEntity groups 92/160 and 310 of the first `type` record of `text`.
std::string graphics_tags(const std::string& text, const std::string& type) {
    // The record starts at the group 0 carrying type and ends at the next group 0; the slice runs
    // from its first 92 group to the end of the value line after its last 310 group, and is empty
    // when the type or a 92 group is missing.
    size_t at = text.find("\n  0\n" + type + "\n");
    if (at == std::string::npos) return {};
    size_t end = text.find("\n  0\n", at + 1);
    std::string rec = text.substr(at, end - at);
    size_t from = rec.find("\n 92\n");
    if (from == std::string::npos) return {};
    size_t to = rec.rfind("\n310\n");
    to = rec.find('\n', to + 5);
    return rec.substr(from, to - from);
}

// Replaces the first match only; a missing pattern fails the test and returns the text unchanged.
std::string replace_once(std::string text, const std::string& what, const std::string& with) {
    size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

/// Graphics another program might have written: one circle, as tags.
std::string one_circle_tags(double x, double y, double r, std::uint32_t size_in_header = 72, int count = 72,
                            std::uint32_t record_size = 64) {
    // Layout: header byte count, record count 1, record size, record type 2, then seven doubles
    // for centre, radius and normal. With the defaults it agrees with itself: 4 × 4 + 7 × 8 = 72
    // bytes in all, a record of 8 + 56 = 64, and group 92 giving the same 72; each broken case
    // alters one of these three.
    std::vector<unsigned char> b;
    auto u32 = [&](std::uint32_t v) { for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k))); };
    auto real = [&](double d) {
        unsigned char bytes[8];
        std::memcpy(bytes, &d, 8);   // little-endian machine, as the format
        b.insert(b.end(), bytes, bytes + 8);
    };
    u32(size_in_header);
    u32(1);
    u32(record_size);
    u32(2);   // circle
    for (double v : {x, y, 0.0, r, 0.0, 0.0, 1.0}) real(v);
    std::string hex;
    char buf[3];
    // Two upper-case hex digits per byte, as the 310 value.
    for (unsigned char c : b) { std::snprintf(buf, sizeof buf, "%02X", c); hex += buf; }
    return "\n 92\n" + std::to_string(count) + "\n310\n" + hex;
}

std::string decode(const std::filesystem::path& file) {
    std::string out;
    // The script must exit 0; its output is shown on failure.
    EXPECT_EQ(run_script("proxy_graphics.py", "decode " + q(file), &out), 0) << out;
    return out;
}

TEST(ProxyGraphics, DecodeToWhatWasDrawnAndToThePlainCopy) {
    REQUIRE_EZDXF();
    // Registered for the whole test so the entity is drawn while the files are written.
    ShapesClass cls;
    auto dir = host_test::temp_dir("proxy_graphics");
    auto db = shapes_drawing();
    ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "out.dxf").string()));
    platform::host::DxfWriteOptions plain;
    // The plain copy is the reference the compare script checks the graphics against.
    plain.plain = true;
    ASSERT_TRUE(platform::host::write_dxf_file(*db, (dir / "plain.dxf").string(), plain));
    std::string out;
    EXPECT_EQ(run_script("audit_dxf.py", q(dir / "out.dxf"), &out), 0) << out;
    EXPECT_EQ(run_script("audit_dxf.py", q(dir / "plain.dxf"), &out), 0) << out;

    // Kinds and counts as ezdxf names them: polylines and outlines are POLYLINEs (the filled shell
    // a polyface), the filled triangle a HATCH.
    ASSERT_EQ(run_script("proxy_graphics.py", "compare " + q(dir / "out.dxf") + " " + q(dir / "plain.dxf"), &out), 0) << out;
    // Seven POLYLINEs: the open polyline, the segment, the filled shell's polyface, the outlined
    // shell's two loops, the 3D polyline and the nested line.
    EXPECT_NE(out.find("TEST_SHAPES ARC=1 CIRCLE=1 HATCH=1 POLYLINE=7 TEXT=1 entities=1\n"), std::string::npos) << out;

    // The shapes themselves, with the traits each was drawn with.
    std::string d = decode(dir / "out.dxf");
    for (const char* line : {
             "POLYLINE layer=建筑 colour=256 linetype=DASHED points=(0.000000,0.000000,0.000000) (10.000000,0.000000,0.000000) (10.000000,5.000000,0.000000)\n",
             "POLYLINE layer=建筑 colour=1 linetype=DASHED points=(0.000000,10.000000,0.000000) (5.000000,12.000000,0.000000)\n",
             "CIRCLE layer=标注 colour=256 linetype=DASHED centre=(20.000000,5.000000,0.000000) r=2.000000\n",
             "ARC layer=标注 colour=256 linetype=DASHED rgb=336699 centre=(30.000000,5.000000,0.000000) r=3.000000 angles=30.000000,120.000000\n",
             "TEXT layer=标注 colour=256 linetype=DASHED at=(40.000000,0.000000,0.000000) h=2.500000 rot=90.000000 width=0.800000 text=一号楼 A\n",
             "HATCH layer=标注 colour=256 linetype=DASHED loops=(50.000000,0.000000) (56.000000,0.000000) (53.000000,4.000000)\n",
             "POLYLINE layer=标注 colour=256 linetype=DASHED closed points=(62.000000,22.000000,0.000000) (68.000000,22.000000,0.000000) (68.000000,28.000000,0.000000) (62.000000,28.000000,0.000000)\n",
             "POLYLINE layer=标注 colour=3 linetype=Continuous points=(0.000000,30.000000,0.000000) (10.000000,30.000000,0.000000)\n",
         })
        EXPECT_NE(d.find(line), std::string::npos) << line << d;
    // The host LINE is written without graphics.
    EXPECT_EQ(d.find("ENTITY LINE"), std::string::npos) << "host entities carry no graphics";
}

TEST(ProxyGraphics, KeptFromTheFileUntilTheEntityChanges) {
    REQUIRE_EZDXF();
    ShapesClass cls;
    auto dir = host_test::temp_dir("proxy_kept");
    auto db = shapes_drawing();
    auto ours = platform::host::write_dxf_text(*db);
    ASSERT_TRUE(ours);
    // Freshly drawn tags of the entity at dx 0; every dropped case must come back as these.
    std::string drawn = graphics_tags(*ours, "TEST_SHAPES");
    ASSERT_FALSE(drawn.empty());
    // Graphics another program left, well formed or not. Broken ones are dropped and drawn anew.
    struct Case {
        const char* name;
        std::string tags;
        bool kept;
    } cases[] = {
        {"a circle another program drew", one_circle_tags(-50, -50, 4), true},
        {"byte count differs from the data", one_circle_tags(-50, -50, 4, 72, 80), false},
        {"header size differs from the data", one_circle_tags(-50, -50, 4, 90), false},
        {"record runs past the end", one_circle_tags(-50, -50, 4, 72, 72, 200), false},
        {"not hex", "\n 92\n2\n310\nZZ", false},
    };
    // Each case swaps the drawn tags for foreign ones, reads and writes again: valid foreign
    // graphics come back unchanged, broken ones are replaced by a fresh drawing equal to drawn,
    // since dx is still 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = replace_once(*ours, drawn, c.tags);
        auto back = platform::host::read_dxf_text(text);
        ASSERT_TRUE(back) << back.error().message;
        auto again = platform::host::write_dxf_text(**back);
        ASSERT_TRUE(again);
        EXPECT_EQ(graphics_tags(*again, "TEST_SHAPES"), c.kept ? c.tags : drawn);
    }

    // A file without its own OBJECTS section is merged into a new drawing, whose tables the kept
    // graphics would misname: they are drawn anew.
    {
        std::string text = replace_once(*ours, drawn, cases[0].tags);
        size_t objects = text.find("  0\nSECTION\n  2\nOBJECTS\n");
        ASSERT_NE(objects, std::string::npos);
        // 11 is the length of "  0\nENDSEC\n", so the erase also removes the section's closing
        // marker.
        text.erase(objects, text.find("  0\nENDSEC\n", objects) + 11 - objects);
        auto merged = platform::host::read_dxf_text(text);
        ASSERT_TRUE(merged) << merged.error().message;
        auto again = platform::host::write_dxf_text(**merged);
        ASSERT_TRUE(again);
        // The foreign circle is gone but fresh graphics are present.
        EXPECT_NE(graphics_tags(*again, "TEST_SHAPES"), cases[0].tags);
        EXPECT_FALSE(graphics_tags(*again, "TEST_SHAPES").empty());
    }

    // Kept while only read; moved by a command, the entity is drawn anew where it now stands.
    auto back = platform::host::read_dxf_text(replace_once(*ours, drawn, cases[0].tags));
    ASSERT_TRUE(back);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    // The TestShapes entity was added after the host line, so it is last.
    AcDbObjectId id = ms->host_entities().back();
    ms->close();
    TestShapes* s = nullptr;
    // Opened for read and closed: no change, so the foreign circle is still written.
    ASSERT_EQ(acdbOpenObject(s, id, AcDb::kForRead), Acad::eOk);
    s->close();
    ASSERT_TRUE(platform::host::write_dxf_file(**back, (dir / "read.dxf").string()));
    // The foreign graphics carry no traits, so the circle decodes on layer 0, ByLayer.
    EXPECT_NE(decode(dir / "read.dxf").find("CIRCLE layer=0 colour=256 linetype=BYLAYER centre=(-50.000000,-50.000000,0.000000) r=4.000000"),
              std::string::npos);
    ASSERT_EQ(acdbOpenObject(s, id, AcDb::kForWrite), Acad::eOk);
    // dx 100 puts the drawn circle at x 120, and the foreign circle at −50 must be gone.
    s->move_to(100);
    s->close();
    ASSERT_TRUE(platform::host::write_dxf_file(**back, (dir / "moved.dxf").string()));
    std::string d = decode(dir / "moved.dxf");
    EXPECT_EQ(d.find("centre=(-50.000000"), std::string::npos) << d;
    EXPECT_NE(d.find("CIRCLE layer=标注 colour=256 linetype=DASHED centre=(120.000000,5.000000,0.000000) r=2.000000"), std::string::npos) << d;
    std::string out;
    EXPECT_EQ(run_script("audit_dxf.py", q(dir / "moved.dxf"), &out), 0) << out;
}

TEST(ProxyGraphics, OpaqueEntitiesKeepTheirGraphicsByteForByte) {
    std::string text;
    {
        // The class is registered only inside this scope; the reads below run without it.
        ShapesClass cls;
        auto db = shapes_drawing();
        auto out = platform::host::write_dxf_text(*db);
        ASSERT_TRUE(out);
        text = *out;
    }
    // Without its class the entity is kept as read, whatever PROXYGRAPHICS says.
    for (std::int16_t proxygraphics : {1, 0}) {
        SCOPED_TRACE(proxygraphics);
        auto back = platform::host::read_dxf_text(text);
        ASSERT_TRUE(back) << back.error().message;
        // Both settings are tried; the opaque record is expected identical either way.
        ASSERT_EQ((*back)->setSaveproxygraphics(proxygraphics), Acad::eOk);
        auto again = platform::host::write_dxf_text(**back);
        ASSERT_TRUE(again);
        size_t a = text.find("\n  0\nTEST_SHAPES\n"), b = again->find("\n  0\nTEST_SHAPES\n");
        ASSERT_NE(b, std::string::npos);
        std::string before = text.substr(a, text.find("\n  0\n", a + 1) - a);
        // The record must carry a 310 group, so there are graphics to keep.
        EXPECT_NE(before.find("\n310\n"), std::string::npos);
        EXPECT_EQ(before, again->substr(b, again->find("\n  0\n", b + 1) - b));
    }
}

TEST(ProxyGraphics, SwitchedOffWritesNone) {
    ShapesClass cls;
    auto dir = host_test::temp_dir("proxy_off");
    auto db = shapes_drawing();
    auto with = platform::host::write_dxf_text(*db);
    ASSERT_TRUE(with);
    // The system variable takes 0 and 1 only, and lives in the drawing.
    EXPECT_EQ(db->saveproxygraphics(), 1);
    // acedSetVar acts on the working database, so it is set for the calls and cleared after.
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = 2;
    // Only 0 and 1 are accepted; 2 returns RTERROR.
    EXPECT_EQ(acedSetVar(L"PROXYGRAPHICS", &rb), RTERROR);
    rb.resval.rint = 0;
    EXPECT_EQ(acedSetVar(L"PROXYGRAPHICS", &rb), RTNORM);
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    EXPECT_EQ(db->saveproxygraphics(), 0);
    auto without = platform::host::write_dxf_text(*db);
    ASSERT_TRUE(without);
    EXPECT_TRUE(graphics_tags(*without, "TEST_SHAPES").empty());
    // No 310 group anywhere in the output, not just in this record.
    EXPECT_EQ(without->find("\n310\n"), std::string::npos);
    // Read back, the drawing keeps the setting; graphics read with the entity are not written either.
    auto back = platform::host::read_dxf_text(*with);
    ASSERT_TRUE(back);
    // The text was written with the setting 1, so the drawing read from it has 1.
    EXPECT_EQ((*back)->saveproxygraphics(), 1);
    ASSERT_EQ((*back)->setSaveproxygraphics(0), Acad::eOk);
    auto again = platform::host::write_dxf_text(**back);
    ASSERT_TRUE(again);
    // Graphics read with the entity are not written either once the setting is 0.
    EXPECT_EQ(again->find("\n310\n"), std::string::npos);
    auto reread = platform::host::read_dxf_text(*again);
    ASSERT_TRUE(reread);
    // The 0 is saved in the file and read back.
    EXPECT_EQ((*reread)->saveproxygraphics(), 0);
    // The audit needs ezdxf; without it the test ends after the checks above.
    if (!host_test::have_ezdxf()) return;
    host_test::write_file(dir / "without.dxf", *without);
    std::string out;
    EXPECT_EQ(run_script("audit_dxf.py", q(dir / "without.dxf"), &out), 0) << out;
}

}  // namespace

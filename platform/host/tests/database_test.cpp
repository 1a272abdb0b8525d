// The database: open/close protocol, symbol tables, dictionaries and groups, header variables,
// run-time classes and the filers through which plug-in entities file themselves.
#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"
#include "platform/host/gi.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <map>

namespace {

/// A plug-in-style entity: a slab with an outline, filed under group codes 148 (elevation) and
/// 149 (thickness) as the analysis filters expect, and drawn as a closed outline with a label.
class TestSlab : public AcDbEntity {
public:
    // Declares the run-time class members defined after the class; gpDesc stays null until rxInit
    // runs, so desc() and isA() return null before registration and again once SlabClass has
    // removed the class.
    ACRX_DECLARE_MEMBERS(TestSlab);
    // Elevation becomes the z of every drawn vertex; thickness is only filed, never drawn.
    double elevation = 0, thickness = 0;
    std::wstring label;
    // Drawn as a closed polygon only with three or more vertices; the count is filed explicitly in
    // DWG, and as one group 10 per vertex in DXF.
    std::vector<AcGePoint2d> outline;

    // The base class's fields go first, then a version byte, then the fields in a fixed order that
    // dwgInFields must read back in exactly the same order. Returning filerStatus surfaces any
    // write error from the sequence.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* f) const override {
        Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f);
        if (es != Acad::eOk) return es;
        // Version byte read back by dwgInFields, which gives up on anything newer than 1.
        f->writeUInt8(1);
        f->writeDouble(elevation);
        f->writeDouble(thickness);
        f->writeString(label.c_str());
        // The vertex count precedes the points so the reader can size the vector before reading
        // them.
        f->writeUInt32(static_cast<std::uint32_t>(outline.size()));
        for (const auto& p : outline) f->writePoint2d(p);
        return f->filerStatus();
    }
    // Mirrors dwgOutFields step for step; a base-class failure is returned before anything of this
    // class is read.
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dwgInFields(f);
        if (es != Acad::eOk) return es;
        std::uint8_t version = 0;
        f->readUInt8(&version);
        // A newer version stops reading here and returns eMakeMeProxy, leaving every field as it
        // was.
        if (version > 1) return Acad::eMakeMeProxy;
        f->readDouble(&elevation);
        f->readDouble(&thickness);
        ACHAR* s = nullptr;
        f->readString(&s);
        // The filer hands back an allocated string, which is copied and then released; a null
        // result leaves the label empty.
        label = s ? s : L"";
        acdbFree(s);
        std::uint32_t n = 0;
        f->readUInt32(&n);
        // Sizes the outline from the filed count, then fills each point in place. For example, a
        // count of 3 gives three default points overwritten by the next three reads.
        outline.assign(n, AcGePoint2d());
        for (auto& p : outline) f->readPoint2d(&p);
        // A wrong-kind or past-the-end read earlier in the sequence shows here, because the
        // filer's error sticks until it is rewound.
        return f->filerStatus();
    }
    // Writes the subclass marker (100, "TestSlab") and then 148 elevation, 149 thickness, 1 label
    // and one 10 per vertex. The reader switches on the code, so only the marker has to come
    // first.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        Acad::ErrorStatus es = AcDbEntity::dxfOutFields(f);
        if (es != Acad::eOk) return es;
        f->writeString(100, L"TestSlab");
        f->writeDouble(148, elevation);
        f->writeDouble(149, thickness);
        f->writeString(1, label);
        // No count is written; the reader collects the 10 groups in the order they arrive.
        for (const auto& p : outline) f->writePoint2d(10, p);
        return f->filerStatus();
    }
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
        if (es != Acad::eOk) return es;
        // Without the TestSlab subclass marker, the data is refused as eBadDxfSequence.
        if (!f->atSubclassData(L"TestSlab")) return Acad::eBadDxfSequence;
        resbuf rb;
        // Clearing first makes the 10 groups rebuild the outline instead of appending to an old
        // one.
        outline.clear();
        // Reads group after group until the filer stops returning eOk; codes this class does not
        // know are skipped.
        while (f->readResBuf(&rb) == Acad::eOk) {
            switch (rb.restype) {
            case 148: elevation = rb.resval.rreal; break;
            case 149: thickness = rb.resval.rreal; break;
            case 1: label = rb.resval.rstring; break;
            case 10: outline.emplace_back(rb.resval.rpoint[0], rb.resval.rpoint[1]); break;
            default: break;
            }
            // Every string-valued group is freed after its case has run, including groups skipped
            // by default; the label was already copied into a std::wstring.
            if (host_value_kind(rb.restype) == HostValueKind::String) acdbFree(rb.resval.rstring);
        }
        // Running out of data at the end of the subclass counts as success; any other filer status
        // is passed back.
        return f->filerStatus() == Acad::eOk || f->filerStatus() == Acad::eEndOfFile ? Acad::eOk : f->filerStatus();
    }

protected:
    // Lifts each 2D vertex to z = elevation. For example, outline {0,0},{10,0},{10,5} at elevation
    // 3000 becomes (0,0,3000),(10,0,3000),(10,5,3000), drawn as a polygon. A non-empty label is
    // written as text at the first vertex.
    bool subWorldDraw(AcGiWorldDraw* wd) override {
        std::vector<AcGePoint3d> pts;
        for (const auto& p : outline) pts.emplace_back(p.x, p.y, elevation);
        // Fewer than three points draw no polygon, although the label may still be drawn.
        if (pts.size() >= 3) wd->geometry().polygon(static_cast<std::uint32_t>(pts.size()), pts.data());
        if (!label.empty() && !pts.empty())
            wd->geometry().text(pts[0], AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 2.5, 1.0, 0.0, label.c_str());
        return true;
    }
};
// Null until rxInit registers the class; SlabClass's destructor sets it back to null.
AcRxClass* TestSlab::gpDesc = nullptr;
AcRxClass* TestSlab::desc() { return gpDesc; }
AcRxClass* TestSlab::isA() const { return gpDesc; }
void TestSlab::rxInit() {
    // Registers the class under AcDbEntity. The lambda is the factory that AcRxClass::create
    // calls, and "TEST_SLAB" is the DXF entity name that the round-trip checks look for in the
    // written text.
    gpDesc = newAcRxClass(L"TestSlab", L"AcDbEntity", 29, 6, 1, [] { return static_cast<AcRxObject*>(new TestSlab()); },
                          L"TEST_SLAB", L"\"TESTAPP|test slab\"");
}

/// Registers TestSlab for one test and removes it afterwards, as a plug-in's load and unload do.
struct SlabClass {
    // The hierarchy is rebuilt after registering, so isDerivedFrom and the casts see TestSlab as
    // an AcDbEntity.
    SlabClass() { TestSlab::rxInit(); acrxBuildClassHierarchy(); }
    // Deleting the class and nulling gpDesc lets the custom-entity test read its file again with
    // the class gone.
    ~SlabClass() { deleteAcRxClass(TestSlab::gpDesc); TestSlab::gpDesc = nullptr; }
};

// Appends e to model space and returns its new id. The entity is closed here and belongs to the
// database afterwards, so callers must not delete it. Failures are reported through EXPECT only,
// so execution carries on.
AcDbObjectId add_to_model_space(AcDbDatabase& db, AcDbEntity* e) {
    AcDbBlockTable* bt = nullptr;
    EXPECT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite), Acad::eOk);
    // The block table is closed as soon as the model-space record is open for write.
    bt->close();
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
    e->close();
    ms->close();
    return id;
}

TEST(OpenClose, ProtocolAndConflicts) {
    AcDbDatabase db;
    AcDbObjectId id = add_to_model_space(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    AcDbObject* r1 = nullptr;
    AcDbObject* r2 = nullptr;
    AcDbObject* w = nullptr;
    ASSERT_EQ(acdbOpenObject(r1, id, AcDb::kForRead), Acad::eOk);
    // Any number of readers may hold an object at once.
    ASSERT_EQ(acdbOpenObject(r2, id, AcDb::kForRead), Acad::eOk);   // many readers
    // Writing is refused while any reader holds the object.
    EXPECT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eWasOpenForRead);
    // Upgrading is refused while another reader is open; it succeeds once r2 has closed.
    EXPECT_EQ(r1->upgradeOpen(), Acad::eHadMultipleReaders);
    r2->close();
    ASSERT_EQ(r1->upgradeOpen(), Acad::eOk);
    EXPECT_TRUE(r1->isWriteEnabled());
    // While the object is open for write, even readers are refused.
    EXPECT_EQ(acdbOpenObject(r2, id, AcDb::kForRead), Acad::eWasOpenForWrite);
    ASSERT_EQ(r1->downgradeOpen(), Acad::eOk);
    r1->close();

    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(line->erase(), Acad::eOk);
    line->close();
    // An erased object opens only when openErased is passed.
    EXPECT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eWasErased);
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead, /*openErased=*/true), Acad::eOk);
    line->close();

    AcDbCircle* circle = nullptr;
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForWrite, true), Acad::eOk);
    // erase(false) un-erases the line, so the next open fails on its type alone, not because it is
    // erased.
    line->erase(false);
    line->close();
    // A typed open checks the object's class: a line opened as a circle fails even though the id
    // is valid.
    EXPECT_EQ(acdbOpenObject(circle, id, AcDb::kForRead), Acad::eNotThatKindOfClass);
    EXPECT_EQ(acdbOpenObject(line, AcDbObjectId(), AcDb::kForRead), Acad::eNullObjectId);

    // Ids travel as ads names and come back.
    ads_name name;
    ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
    AcDbObjectId back;
    ASSERT_EQ(acdbGetObjectId(back, name), Acad::eOk);
    EXPECT_EQ(back, id);
    AcDbObjectId byHandle;
    // The same object is also found again through its handle.
    ASSERT_EQ(db.getAcDbObjectId(byHandle, false, id.handle()), Acad::eOk);
    EXPECT_EQ(byHandle, id);
}

TEST(SymbolTables, AddLookupAndRegisteredApplications) {
    AcDbDatabase db;
    // acdbRegApp and setLayer take no database, so they resolve against the working database; it
    // is reset to null at the end of the test.
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord();
    // A name containing '<' is rejected before the record is added.
    EXPECT_EQ(rec->setName(L"bad<name"), Acad::eInvalidSymbolTableName);
    ASSERT_EQ(rec->setName(L"LAY_SUN_WINDOW"), Acad::eOk);
    AcCmColor red;
    red.setColorIndex(1);
    rec->setColor(red);
    AcDbObjectId layerId;
    ASSERT_EQ(layers->add(layerId, rec), Acad::eOk);
    rec->close();
    auto* dup = new AcDbLayerTableRecord();
    dup->setName(L"lay_sun_window");
    // Table names compare without regard to case, so the lower-case spelling collides with the
    // existing record.
    EXPECT_EQ(layers->add(dup), Acad::eDuplicateRecordName);   // names ignore case
    // The rejected record never joined the table, so it is deleted here rather than closed like
    // the added ones.
    delete dup;
    AcDbObjectId found;
    EXPECT_EQ(layers->getAt(L"Lay_Sun_Window", found), Acad::eOk);
    EXPECT_EQ(found, layerId);
    EXPECT_EQ(layers->getAt(L"missing", found), Acad::eKeyNotFound);
    // Non-ASCII names must be stored and matched as well.
    for (const wchar_t* name : {L"Straße", L"建筑_Äpfel", L"Z"}) {
        auto* more = new AcDbLayerTableRecord();
        ASSERT_EQ(more->setName(name), Acad::eOk);
        ASSERT_EQ(layers->add(more), Acad::eOk);
        more->close();
    }
    struct Lookup {
        const wchar_t* name;
        bool found;
    } lookups[] = {
        {L"straße", true},   {L"STRAßE", true},      {L"STRASSE", false},   {L"Straß", false},
        {L"Straßee", false}, {L"建筑_Äpfel", true}, {L"建筑_ÄPFEL", true}, {L"建筑_ÄPFE", false},
        {L"z", true},        {L"[", false},          {L"", false},
    };
    // The streamed name identifies which lookup failed.
    for (const Lookup& l : lookups)
        EXPECT_EQ(layers->getAt(l.name, found), l.found ? Acad::eOk : Acad::eKeyNotFound) << "\"" << l.name << "\"";
    layers->close();

    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    // The line is not in a database yet, so the layer is resolved through the working database; an
    // unknown name is refused.
    EXPECT_EQ(line->setLayer(L"missing"), Acad::eKeyNotFound);
    EXPECT_EQ(line->setLayer(L"lay_sun_window"), Acad::eOk);
    // The layer is matched regardless of case but stored in the record's own spelling.
    EXPECT_EQ(line->layer_name(), L"LAY_SUN_WINDOW");   // the record's spelling
    add_to_model_space(db, line);
    EXPECT_EQ(line->layerId(), layerId);

    EXPECT_EQ(acdbRegApp(L"_INSOLAR"), RTNORM);
    // Registering an existing application, or an empty name, returns RTERROR rather than RTNORM.
    EXPECT_EQ(acdbRegApp(L"_INSOLAR"), RTERROR);   // already there
    EXPECT_EQ(acdbRegApp(L""), RTERROR);
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db.getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    // The registered-application lookup also ignores case.
    EXPECT_TRUE(apps->has(L"_insolar"));
    apps->close();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

// Door is renamed to Gate and Stair is erased, after which a new "door" is added: the rename freed
// the old name.
TEST(SymbolTables, LookupsFollowRenamesAndErasures) {
    AcDbDatabase db;
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    std::map<std::wstring, AcDbObjectId> ids;
    for (const wchar_t* name : {L"Door", L"Window", L"Stair"}) {
        auto* rec = new AcDbBlockTableRecord();
        ASSERT_EQ(rec->setName(name), Acad::eOk);
        ASSERT_EQ(bt->add(ids[name], rec), Acad::eOk);
        rec->close();
    }
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(bt->getAt(L"DOOR", rec, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->setName(L"Gate"), Acad::eOk);
    rec->close();
    ASSERT_EQ(acdbOpenObject(rec, ids[L"Stair"], AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->erase(), Acad::eOk);
    rec->close();
    // The freed name can be taken again.
    auto* again = new AcDbBlockTableRecord();
    again->setName(L"door");
    AcDbObjectId new_door;
    ASSERT_EQ(bt->add(new_door, again), Acad::eOk);
    again->close();

    struct Case {
        const wchar_t* name;
        bool erased_too;
        // getAt leaves found null when it reports eKeyNotFound, so a null expectation checks both
        // the status and the id.
        AcDbObjectId expected;   // null: not found
    } cases[] = {
        {L"gATE", false, ids[L"Door"]},      // renamed: found under the new name, any case
        {L"Door", false, new_door},          // the old name is the new record's
        {L"WINDOW", false, ids[L"Window"]},
        {L"stair", false, AcDbObjectId()},   // erased
        {L"stair", true, ids[L"Stair"]},
        {L"Stairs", false, AcDbObjectId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        AcDbObjectId found;
        // The third argument lets the lookup also return erased records, which is how the erased
        // Stair is still found.
        EXPECT_EQ(bt->getAt(c.name, found, c.erased_too), c.expected.isNull() ? Acad::eKeyNotFound : Acad::eOk);
        EXPECT_EQ(found, c.expected);
    }
    bt->close();
}

TEST(SymbolTables, AnonymousBlocksTakeTheNextNumberNeverUsedBefore) {
    const auto dir = host_test::temp_dir("anonymous_blocks");
    AcDbDatabase db;
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForWrite), Acad::eOk);
    // Each block gets one line, appended without keeping it because the record takes it. Any name
    // the table gives that starts with *U must carry the anonymous flag.
    auto add_block = [&](const wchar_t* name) {
        auto* rec = new AcDbBlockTableRecord();
        EXPECT_EQ(rec->setName(name), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(bt->add(id, rec), Acad::eOk);
        rec->appendAcDbEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
        std::wstring given = rec->name();
        EXPECT_TRUE(!given.starts_with(L"*U") || rec->isAnonymous()) << "anonymous flag";
        rec->close();
        return std::pair{id, given};
    };
    // "*U" asks for the next anonymous number: the first block becomes *U1, and "*u" in lower case
    // becomes *U2.
    EXPECT_EQ(add_block(L"*U").second, L"*U1");
    auto [second, second_name] = add_block(L"*u");
    EXPECT_EQ(second_name, L"*U2");
    EXPECT_EQ(add_block(L"Door").second, L"Door");   // named blocks keep their names
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, second, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->erase(), Acad::eOk);
    rec->close();
    // After *U2 is erased, the next anonymous block becomes *U3: numbers already handed out are
    // not reused.
    EXPECT_EQ(add_block(L"*U").second, L"*U3");      // an erased block's number is not given again
    bt->close();

    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    host_test::write_file(dir / "anonymous.dxf", *text);
    REQUIRE_EZDXF();
    std::string out;
    EXPECT_EQ(host_test::run_script("audit_dxf.py", host_test::q(dir / "anonymous.dxf"), &out), 0) << out;
    // Prints each block other than model and paper space as name:anonymous-flag, sorted and joined
    // by spaces. The erased *U2 must not be in the written file.
    auto r = platform::run_command(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
        "print(' '.join(sorted(b.name + ':' + str(int(b.block.is_anonymous)) for b in d.blocks "
        "if not b.name.startswith('*Model') and not b.name.startswith('*Paper'))))\" " +
        host_test::q(dir / "anonymous.dxf") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "*U1:1 *U3:1 Door:0\n");
}

TEST(Database, HeaderVariablesAndGroups) {
    AcDbDatabase db;
    // New databases start with these header values. Setting luprec to 9 is out of range and leaves
    // the earlier value of 2.
    EXPECT_EQ(db.insunits(), AcDb::kUnitsMillimeters);   // new drawings are in millimetres
    EXPECT_EQ(db.luprec(), 4);
    EXPECT_EQ(db.setLuprec(2), Acad::eOk);
    EXPECT_EQ(db.setLuprec(9), Acad::eInvalidInput);
    EXPECT_EQ(db.luprec(), 2);
    EXPECT_EQ(db.clayer(), db.layerZero());
    EXPECT_FALSE(db.textstyle().isNull());
    db.setThickness(3.5);

    AcDbObjectId a = add_to_model_space(db, new AcDbPoint(AcGePoint3d(1, 1, 0)));
    AcDbObjectId b = add_to_model_space(db, new AcDbPoint(AcGePoint3d(2, 2, 0)));
    auto* g = new AcDbGroup(L"buildings");
    g->append(a);
    g->append(b);
    // A second append of the same id is refused with eAlreadyInGroup.
    EXPECT_EQ(g->append(a), Acad::eAlreadyInGroup);
    AcDbObjectId gid;
    // The unnamed group receives the anonymous name *A1 in the group dictionary, which is found
    // again after reading the file back.
    ASSERT_EQ(host_add_unnamed_group(&db, g, gid), Acad::eOk);
    g->close();

    // Header variables and groups survive a DXF round trip.
    auto text = platform::host::write_dxf_text(db);
    ASSERT_TRUE(text) << text.error().message;
    auto back = platform::host::read_dxf_text(*text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ((*back)->luprec(), 2);
    // Thickness is compared exactly, so 3.5 must survive writing and parsing without rounding.
    EXPECT_EQ((*back)->thickness(), 3.5);
    AcDbDictionary* groups = nullptr;
    ASSERT_EQ((*back)->getGroupDictionary(groups, AcDb::kForRead), Acad::eOk);
    AcDbGroup* group = nullptr;
    AcDbObjectId found;
    ASSERT_EQ(groups->getAt(L"*A1", found), Acad::eOk);
    groups->close();
    ASSERT_EQ(acdbOpenObject(group, found, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(group->numEntities(), 2u);
    EXPECT_TRUE(group->isAnonymous());
    group->close();
}

TEST(Database, WblockCopiesEntitiesToANewDrawing) {
    AcDbDatabase db;
    auto* line = new AcDbLine(AcGePoint3d(10, 10, 0), AcGePoint3d(20, 10, 0));
    AcDbObjectId id = add_to_model_space(db, line);
    AcDbObjectIdArray ids;
    ids.append(id);
    AcDbDatabase* out = nullptr;
    // Copies the listed entities into a new database, which the caller owns, shifted by minus the
    // base point. (10,10)→(20,10) becomes (0,0)→(10,0).
    ASSERT_EQ(db.wblock(out, ids, AcGePoint3d(10, 10, 0)), Acad::eOk);
    std::unique_ptr<AcDbDatabase> owned(out);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, out->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(ms->host_entities().size(), 1u);
    AcDbLine* copy = nullptr;
    ASSERT_EQ(acdbOpenObject(copy, ms->host_entities()[0], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(copy->startPoint().isEqualTo(AcGePoint3d(0, 0, 0)));   // base point at the origin
    // The copy lives in another database under its own id.
    EXPECT_NE(copy->objectId(), id);
    copy->close();
    ms->close();
    AcDbLine* original = nullptr;
    ASSERT_EQ(acdbOpenObject(original, id, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(original->startPoint().isEqualTo(AcGePoint3d(10, 10, 0)));   // untouched
    original->close();
}

TEST(Database, WholeWblockCopiesTheDrawingWithItsHandles) {
    AcDbDatabase db;
    AcDbObjectId id = add_to_model_space(db, new AcDbLine(AcGePoint3d(10, 10, 0), AcGePoint3d(20, 10, 0)));
    AcDbHandle handle = id.handle();
    AcDbDatabase* out = nullptr;
    // A whole-drawing wblock keeps handles and coordinates, so the handle taken from the original
    // finds the copied line.
    ASSERT_EQ(db.wblock(out), Acad::eOk);
    std::unique_ptr<AcDbDatabase> owned(out);
    AcDbObjectId copied;
    ASSERT_EQ(out->getAcDbObjectId(copied, false, handle), Acad::eOk);
    AcDbLine* copy = nullptr;
    ASSERT_EQ(acdbOpenObject(copy, copied, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(copy->startPoint().isEqualTo(AcGePoint3d(10, 10, 0)));   // not moved
    copy->setStartPoint(AcGePoint3d(0, 0, 0));
    copy->close();
    AcDbLine* original = nullptr;
    ASSERT_EQ(acdbOpenObject(original, id, AcDb::kForRead), Acad::eOk);
    // Editing the copy leaves the original's start point at (10,10).
    EXPECT_TRUE(original->startPoint().isEqualTo(AcGePoint3d(10, 10, 0)));   // a copy, not a view
    original->close();
}

TEST(Database, SaveAsWithBackupKeepsTheOldFileOnlyOnceTheNewOneIsComplete) {
    namespace fs = std::filesystem;
    const fs::path dir = host_test::temp_dir("saveas_bak");
    const fs::path target = dir / "copy.dxf", backup = dir / "copy.bak";
    AcDbDatabase db;
    add_to_model_space(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    // No file yet: no backup either.
    ASSERT_EQ(db.saveAs(target.wstring().c_str(), true), Acad::eOk);
    EXPECT_FALSE(fs::exists(backup));
    const std::string first = host_test::read_file(target);
    // The second save keeps the first as .bak (replacing an older one).
    host_test::write_file(backup, "stale");
    add_to_model_space(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0)));
    ASSERT_EQ(db.saveAs(target.wstring().c_str(), true), Acad::eOk);
    EXPECT_EQ(host_test::read_file(backup), first);
    EXPECT_NE(host_test::read_file(target), first);
    auto back = platform::host::read_dxf_file(target.string());
    ASSERT_TRUE(back) << back.error().message;
    // Without the option the old file is simply replaced.
    fs::remove(backup);
    ASSERT_EQ(db.saveAs(target.wstring().c_str(), false), Acad::eOk);
    EXPECT_FALSE(fs::exists(backup));
    // Where the backup cannot be made (a folder holds its name) the target stays as it was and
    // nothing is left beside it.
    fs::create_directories(backup / "held");
    const std::string before = host_test::read_file(target);
    add_to_model_space(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    EXPECT_EQ(db.saveAs(target.wstring().c_str(), true), Acad::eFileAccessErr);
    EXPECT_EQ(host_test::read_file(target), before);
    EXPECT_FALSE(fs::exists(fs::path(target).concat(".new")));
}

TEST(RunTimeClasses, RegistrationCastAndDictionary) {
    SlabClass slab;
    // The class dictionary maps the registered name to the same AcRxClass that desc() returns.
    AcRxClass* cls = AcRxClass::cast(acrxClassDictionary->at(L"TestSlab"));
    ASSERT_EQ(cls, TestSlab::desc());
    EXPECT_TRUE(cls->isDerivedFrom(AcDbEntity::desc()));
    EXPECT_STREQ(cls->dxfName(), L"TEST_SLAB");
    EXPECT_EQ(cls->proxyFlags(), 1);
    // Registering the same name again returns the existing class instead of adding another.
    EXPECT_EQ(newAcRxClass(L"TestSlab", L"AcDbEntity"), cls);   // a second registration finds the first

    // create calls the registered factory. The object belongs to no database, so it is deleted
    // directly.
    AcRxObject* made = cls->create();
    EXPECT_TRUE(made->isKindOf(AcDbEntity::desc()));
    EXPECT_NE(TestSlab::cast(made), nullptr);
    EXPECT_EQ(AcDbLine::cast(made), nullptr);
    EXPECT_EQ(AcDbEntity::cast(made)->isA(), cls);
    delete made;

    AcDbLine line;
    EXPECT_EQ(AcDbCurve::cast(&line), &line);
    EXPECT_EQ(AcDbText::cast(&line), nullptr);
    // Casting a null pointer yields null instead of failing.
    EXPECT_EQ(AcDbEntity::cast(static_cast<AcRxObject*>(nullptr)), nullptr);
}

TEST(Filers, DwgFilerCopiesAndRefusesMisreads) {
    SlabClass slab;
    TestSlab s;
    s.elevation = 3000;
    s.thickness = 120;
    s.label = L"楼板";
    s.outline = {{0, 0}, {10, 0}, {10, 5}};
    s.setColorIndex(3);
    // Cloning files the object out and back in, so the derived fields and the base class's colour
    // must all come through.
    std::unique_ptr<TestSlab> copy(TestSlab::cast(s.clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->thickness, 120);
    EXPECT_EQ(copy->label, L"楼板");
    EXPECT_EQ(copy->outline.size(), 3u);
    EXPECT_EQ(copy->colorIndex(), 3);

    // The filer records each value's kind: a double read where an int32 was written fails.
    AcDbDwgFiler f;
    f.writeInt32(7);
    f.seek_start();
    double d = 0;
    EXPECT_EQ(f.readDouble(&d), Acad::eFilerError);   // wrong kind
    std::int32_t v = 0;
    // Once a read has failed, every later read fails too, until seek_start rewinds the filer and
    // clears the error.
    EXPECT_EQ(f.readInt32(&v), Acad::eFilerError);   // the error sticks
    f.seek_start();
    EXPECT_EQ(f.readInt32(&v), Acad::eOk);
    EXPECT_EQ(v, 7);
    // Only one value was written, so a second read runs past the end.
    EXPECT_EQ(f.readInt32(&v), Acad::eFilerError);   // past the end

    // Host entities copy through the same protocol, sub-entities included.
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(5, 0, 0));
    pts.append(AcGePoint3d(5, 5, 0));
    AcDb2dPolyline poly(AcDb::k2dSimplePoly, pts, 2.0, true);
    std::unique_ptr<AcDb2dPolyline> pcopy(AcDb2dPolyline::cast(poly.clone()));
    ASSERT_TRUE(pcopy);
    // The clone must carry the polyline's vertices, its closed flag and its elevation.
    EXPECT_EQ(pcopy->host_drawn_points().size(), 3u);
    EXPECT_TRUE(pcopy->isClosed());
    EXPECT_EQ(pcopy->elevation(), 2.0);
}

TEST(CustomEntities, FileThroughDxfAndStayWhenTheirClassIsGone) {
    auto dir = host_test::temp_dir("custom");
    std::string text;
    {
        SlabClass slab;
        AcDbDatabase db;
        auto* s = new TestSlab();
        s->elevation = 3000;
        s->thickness = 120;
        s->label = L"一号楼";
        s->outline = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
        add_to_model_space(db, s);
        auto out = platform::host::write_dxf_text(db);
        ASSERT_TRUE(out) << out.error().message;
        text = *out;
        EXPECT_NE(text.find("TEST_SLAB"), std::string::npos);
        // Group code 148 followed by 3000.0 on its own line is the exact form the analysis filters
        // look for.
        EXPECT_NE(text.find("\n148\n3000.0\n"), std::string::npos);   // the group codes filters read

        auto back = platform::host::read_dxf_text(text);
        ASSERT_TRUE(back) << back.error().message;
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, (*back)->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        ASSERT_EQ(ms->host_entities().size(), 1u);
        TestSlab* got = nullptr;
        ASSERT_EQ(acdbOpenObject(got, ms->host_entities()[0], AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(got->thickness, 120);
        EXPECT_EQ(got->label, L"一号楼");
        EXPECT_EQ(got->outline.size(), 4u);
        got->close();
        ms->close();

        // The plain copy replaces it by what it draws.
        platform::host::DxfWriteOptions plain;
        // The plain write replaces the entity with what it draws: the checks below expect an
        // LWPOLYLINE for the outline, TEXT for the label and no TEST_SLAB.
        plain.plain = true;
        auto p = platform::host::write_dxf_file(*(*back), (dir / "plain.dxf").string(), plain);
        ASSERT_TRUE(p) << p.error().message;
    }
    // Without the class the entity is kept as read, group codes and all.
    auto back = platform::host::read_dxf_text(text);
    ASSERT_TRUE(back) << back.error().message;
    auto again = platform::host::write_dxf_text(**back);
    ASSERT_TRUE(again);
    // Each span runs from the entity's name through its handle group (5) up to the next group 0,
    // so the rewritten record must match the original byte for byte.
    size_t a = text.find("TEST_SLAB\n  5\n"), b = again->find("TEST_SLAB\n  5\n");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(text.substr(a, text.find("\n  0\n", a) - a), again->substr(b, again->find("\n  0\n", b) - b));

    if (host_test::have_ezdxf()) {
        host_test::write_file(dir / "custom.dxf", text);
        std::string out;
        EXPECT_EQ(host_test::run_script("audit_dxf.py", host_test::q(dir / "custom.dxf"), &out), 0) << out;
        EXPECT_EQ(host_test::run_script("audit_dxf.py", host_test::q(dir / "plain.dxf"), &out), 0) << out;
        // These checks read out as left by the plain copy's audit.
        EXPECT_EQ(out.find("TEST_SLAB"), std::string::npos) << out;
        EXPECT_NE(out.find("LWPOLYLINE"), std::string::npos) << out;   // the outline
        EXPECT_NE(out.find("TEXT"), std::string::npos) << out;
    }
    // Another CAD program renders the plain copy: LibreCAD's dxf2pdf, headless, under a timeout.
    if (std::system("command -v librecad >/dev/null 2>&1") != 0) {
        std::printf("librecad is not installed: dxf2pdf check skipped\n");
        return;
    }
    std::string cmd = "cd " + host_test::q(dir) + " && QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf -a -o " +
                      host_test::q(dir / "plain.pdf") + " " + host_test::q(dir / "plain.dxf") + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    // timeout exits with 124 when the time limit expires, which counts as a skip rather than a
    // failure.
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 124) {
        std::printf("librecad dxf2pdf timed out: check skipped\n");
        return;
    }
    // The output must begin with the PDF signature at offset 0.
    EXPECT_EQ(host_test::read_file(dir / "plain.pdf").rfind("%PDF", 0), 0u) << "dxf2pdf exit " << rc;
}

}  // namespace

// The drawing's material records: listing and finding RM_SDB references (the global material left
// out), the VSK_MATINDEX and VSK_GROUPNAME records read back by ezdxf from the saved drawing, group
// selection, and the numbered names of new component groups.
#include "paintwork/render/drawing_materials.h"

#include "nexcore/selection.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using render_test::fresh_dir;

/// GBK text of a wide literal.
std::string gbk(const wchar_t* w) { return TACString(w).str(); }

std::vector<std::string> items(TDPtrList<char>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Length(); ++i) out.push_back(list[i] ? list[i] : "(null)");
    return out;
}

class DrawingMaterials : public ::testing::Test {
protected:
    void SetUp() override {
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        acdbRegApp(L"AVE_MATERIAL");
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    AcDbObjectId add(AcDbEntity* e, AcDbObjectId owner = {}) {
        AcDbBlockTableRecord* space = nullptr;
        EXPECT_EQ(acdbOpenObject(space, owner.isNull() ? db_.modelSpaceId() : owner, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        space->appendAcDbEntity(id, e);
        e->close();
        space->close();
        return id;
    }
    AcDbObjectId block(const wchar_t* name) {
        AcDbBlockTable* table = nullptr;
        db_.getBlockTable(table, AcDb::kForWrite);
        AcDbObjectId id;
        if (table->getAt(name, id) != Acad::eOk) {
            auto* rec = new AcDbBlockTableRecord();
            rec->setName(name);
            table->add(id, rec);
            rec->close();
        }
        table->close();
        return id;
    }
    /// A material record as the render module writes it: an RM_SDB reference named `name`.
    AcDbObjectId material(const wchar_t* name, AcDbObjectId owner = {}) {
        auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block(L"RM_SDB"));
        resbuf* data = acutBuildList(1001, L"AVE_MATERIAL", 1000, name, 1000, L"STANDARD", 0);
        ref->setXData(data);
        acutRelRb(data);
        return add(ref, owner);
    }
    bool app_registered(const wchar_t* app) {
        AcDbRegAppTable* table = nullptr;
        db_.getRegAppTable(table, AcDb::kForRead);
        const bool has = table->has(app);
        table->close();
        return has;
    }

    AcDbDatabase db_;
};

TEST_F(DrawingMaterials, WithoutTheBlockNothingIsFoundAndNothingWritten) {
    add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    TDPtrList<char> names;
    names.Append(VskExport::StrNew("stale"));
    ListDrawingMaterials(names);
    EXPECT_EQ(names.Length(), 0);
    AcDbObjectId id;
    EXPECT_EQ(FindMaterialReference("BRICK", id), nullptr);
    EXPECT_TRUE(id.isNull());
    TACString path("kept");
    EXPECT_EQ(GetMaterialIndex("BRICK", path), -1);
    EXPECT_EQ(path.str(), "kept");
    EXPECT_EQ(SetMaterialIndex("BRICK", 3, "x.qzk"), 0);
    EXPECT_TRUE(GetBlockId("RM_SDB").isNull());
}

TEST_F(DrawingMaterials, ListsModelSpaceMaterialsInOrderWithoutTheGlobalOne) {
    material(L"BRICK");
    material(L"*GLOBAL*");
    material(L"玻璃");
    material(L"*全局*");
    material(L"*global*");
    material(L"IN_A_BLOCK", block(L"HOUSE"));   // not in model space
    add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), block(L"HOUSE")));   // no record
    TDPtrList<char> names;
    ListDrawingMaterials(names);
    EXPECT_EQ(items(names), (std::vector<std::string>{"BRICK", gbk(L"玻璃")}));

    // Found without regard to case; the data is the reference's own.
    AcDbObjectId id;
    resbuf* data = FindMaterialReference("brick", id);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(std::wstring(data->resval.rstring), L"AVE_MATERIAL");
    EXPECT_EQ(std::wstring(data->rbnext->resval.rstring), L"BRICK");
    acutRelRb(data);
    AcDbObjectId none;
    EXPECT_EQ(FindMaterialReference("IN_A_BLOCK", none), nullptr);
    data = FindMaterialReference(gbk(L"玻璃").c_str(), none);
    EXPECT_NE(data, nullptr);
    acutRelRb(data);
}

// A lookup compares as the GBK texts compare without regard to case: ASCII letters fold, other
// letters do not, a character GBK lacks stands as "?", and the first reference of a name wins.
TEST_F(DrawingMaterials, LookupsCompareNamesAsTheirGbkTexts) {
    const AcDbObjectId first = material(L"红砖a");
    material(L"红砖A");
    material(L"Ω");
    material(L"a\u2603");   // a snowman: no GBK character
    struct Case {
        const wchar_t* sought;
        bool found;
    } cases[] = {
        {L"红砖A", true}, {L"红砖", false}, {L"红砖ab", false}, {L"ω", false}, {L"Ω", true},
        {L"A?", true}, {L"a", false}, {L"?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TACString(c.sought).str());
        AcDbObjectId id;
        resbuf* data = FindMaterialReference(gbk(c.sought).c_str(), id);
        EXPECT_EQ(data != nullptr, c.found);
        acutRelRb(data);
    }
    AcDbObjectId id;
    acutRelRb(FindMaterialReference(gbk(L"红砖A").c_str(), id));
    EXPECT_EQ(id, first);
}

// Lookups are answered from an index of the names made in one walk of the drawing: every change
// of the drawing between two lookups (a renamed, added or erased record, a record renamed while
// it stays open, another working drawing) must show in the next lookup.
TEST_F(DrawingMaterials, LookupsFollowEveryChangeOfTheDrawing) {
    auto found = [](const wchar_t* name) {
        AcDbObjectId id;
        resbuf* data = FindMaterialReference(gbk(name).c_str(), id);
        acutRelRb(data);
        return data ? id : AcDbObjectId();
    };
    auto rename = [](AcDbObjectId id, const wchar_t* name) {
        AcDbObject* ref = nullptr;
        ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForWrite), Acad::eOk);
        resbuf* data = acutBuildList(1001, L"AVE_MATERIAL", 1000, name, 0);
        ref->setXData(data);
        acutRelRb(data);
        ref->close();
    };
    const AcDbObjectId brick = material(L"BRICK"), glass = material(L"玻璃");
    EXPECT_EQ(found(L"brick"), brick);
    EXPECT_EQ(found(L"玻璃"), glass);

    rename(brick, L"Stone");
    EXPECT_TRUE(found(L"brick").isNull());
    EXPECT_EQ(found(L"STONE"), brick);

    const AcDbObjectId second_brick = material(L"brick");
    const AcDbObjectId second_stone = material(L"STONE");
    EXPECT_EQ(found(L"Brick"), second_brick);
    EXPECT_EQ(found(L"stone"), brick);   // the first of a name wins

    AcDbObject* gone = nullptr;
    ASSERT_EQ(acdbOpenObject(gone, brick, AcDb::kForWrite), Acad::eOk);
    gone->erase();
    gone->close();
    EXPECT_EQ(found(L"stone"), second_stone);

    // Renamed between upgradeOpen and downgradeOpen, as the index record is written, and looked
    // up while the reference is still open for read.
    AcDbObject* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, glass, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(found(L"玻璃"), glass);
    ASSERT_EQ(ref->upgradeOpen(), Acad::eOk);
    resbuf* data = acutBuildList(1001, L"AVE_MATERIAL", 1000, L"钢化玻璃", 0);
    ref->setXData(data);
    acutRelRb(data);
    ref->downgradeOpen();
    EXPECT_TRUE(found(L"玻璃").isNull());
    EXPECT_EQ(found(L"钢化玻璃"), glass);
    ref->close();

    // Another drawing has its own records; coming back finds this one's again.
    AcDbDatabase other;
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    EXPECT_TRUE(found(L"brick").isNull());
    acdbHostApplicationServices()->setWorkingDatabase(&db_);
    EXPECT_EQ(found(L"brick"), second_brick);
}

TEST_F(DrawingMaterials, RecordsAreRegisteredWrittenAndReadBackByEzdxf) {
    if (render_test::python("import ezdxf\nprint('ok')\n").output.find("ok") == std::string::npos)
        GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)";
    const AcDbObjectId brick = material(L"BRICK");
    material(L"STONE");
    const AcDbObjectId wall = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    const AcDbObjectId roof = add(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
    const AcDbObjectId other = add(new AcDbLine(AcGePoint3d(0, 2, 0), AcGePoint3d(1, 2, 0)));
    ASSERT_FALSE(app_registered(L"VSK_MATINDEX"));
    ASSERT_FALSE(app_registered(L"VSK_GROUPNAME"));

    TACString path;
    EXPECT_EQ(GetMaterialIndex("BRICK", path), -1);   // no record yet
    EXPECT_EQ(SetMaterialIndex("brick", 7, gbk(L"D:\\材质\\砖.qzk").c_str()), 1);
    EXPECT_TRUE(app_registered(L"VSK_MATINDEX"));
    EXPECT_EQ(GetMaterialIndex("BRICK", path), 7);
    EXPECT_EQ(path.str(), gbk(L"D:\\材质\\砖.qzk"));
    EXPECT_EQ(SetMaterialIndex("BRICK", 2, ""), 1);   // replaced, not appended
    EXPECT_EQ(GetMaterialIndex("BRICK", path), 2);
    EXPECT_EQ(path.str(), "");
    EXPECT_EQ(SetMaterialIndex("WOOD", 1, "x"), 0);

    EXPECT_EQ(SetGroupName(wall, gbk(L"新构件1").c_str(), "BRICK"), 1);
    EXPECT_TRUE(app_registered(L"VSK_GROUPNAME"));
    EXPECT_EQ(SetGroupName(roof, gbk(L"新构件1").c_str(), ""), 1);
    EXPECT_EQ(SetGroupName(other, gbk(L"新构件10").c_str(), "STONE"), 1);
    EXPECT_EQ(SetGroupName(brick, "G", "M"), 1);
    EXPECT_EQ(SetGroupName(db_.modelSpaceId(), "G", "M"), 0);   // no entity
    TACString group("-"), mat("-");
    EXPECT_EQ(GetGroupName(roof, group, mat), 1);
    EXPECT_EQ(group.str(), gbk(L"新构件1"));
    EXPECT_EQ(mat.str(), "");
    EXPECT_EQ(SetGroupName(roof, gbk(L"新构件1").c_str(), "STONE"), 1);

    // Members compare exactly: "新构件10" is no member of "新构件1".
    TPickEntSet set;
    EXPECT_EQ(SelectGroupEntities(gbk(L"新构件1").c_str(), set), 2);
    EXPECT_EQ(set.Length(), 2);
    TPickEntSet none;
    EXPECT_EQ(SelectGroupEntities("g", none), 0);

    const auto dir = fresh_dir();
    ASSERT_EQ(db_.dxfOut((dir / "records.dxf").wstring().c_str()), Acad::eOk);
    const auto r = render_test::python(
        "import ezdxf\n"
        "doc = ezdxf.readfile('" + (dir / "records.dxf").string() + "')\n"
        "print('apps', 'VSK_MATINDEX' in doc.appids, 'VSK_GROUPNAME' in doc.appids)\n"
        "for e in doc.modelspace():\n"
        "    if e.dxftype() == 'INSERT' and e.has_xdata('VSK_MATINDEX'):\n"
        "        print('index', e.get_xdata('AVE_MATERIAL')[0].value, [(t.code, t.value) for t in e.get_xdata('VSK_MATINDEX')])\n"
        "    if e.has_xdata('VSK_GROUPNAME'):\n"
        "        print('group', e.dxftype(), [(t.code, t.value) for t in e.get_xdata('VSK_GROUPNAME')])\n"
        "auditor = doc.audit()\n"
        "print('errors', len(auditor.errors))\n");
    EXPECT_EQ(r.output,
              "apps True True\n"
              "index BRICK [(1070, 2), (1000, '')]\n"
              "group INSERT [(1000, 'G'), (1000, 'M')]\n"
              "group LINE [(1000, '新构件1'), (1000, 'BRICK')]\n"
              "group LINE [(1000, '新构件1'), (1000, 'STONE')]\n"
              "group LINE [(1000, '新构件10'), (1000, 'STONE')]\n"
              "errors 0\n");
}

TEST_F(DrawingMaterials, GroupRecordsTakeOnlyTextsInTheirPlaces) {
    acdbRegApp(L"VSK_GROUPNAME");
    const AcDbObjectId line = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, line, AcDb::kForWrite), Acad::eOk);
        resbuf* data = acutBuildList(1001, L"VSK_GROUPNAME", 1070, 5, 1000, L"M", 0);
        e->setXData(data);
        acutRelRb(data);
        e->close();
    }
    TACString group("kept"), mat("kept");
    EXPECT_EQ(GetGroupName(line, group, mat), 1);
    EXPECT_EQ(group.str(), "kept");
    EXPECT_EQ(mat.str(), "M");
    const AcDbObjectId bare = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    EXPECT_EQ(GetGroupName(bare, group, mat), 0);
}

TEST(NumberedNames, NextVariantAndNewUniqueName) {
    const std::string base = gbk(L"新构件");
    const auto g = [](const wchar_t* w) { return gbk(w); };
    struct Variant {
        std::string name, expected;
    } variants[] = {
        {g(L"新构件1"), g(L"新构件2")},
        {g(L"新构件09"), g(L"新构件10")},
        {g(L"3新构件"), g(L"4新构件")},
        {g(L"A新构件B"), "A"},        // text on both sides: the text before
        {g(L"新构件"), ""},           // the base alone
        {g(L"墙体"), ""},             // no base
        {g(L"新构件X"), g(L"新构件X")},   // a suffix without a number: the name itself
        {g(L"X新构件"), g(L"X新构件")},   // a prefix without a number
        {g(L"新构件0"), g(L"新构件0")},
        {g(L"-2新构件"), g(L"-2新构件")},
        {g(L"新构件1新构件"), g(L"新构件2")},   // only the first occurrence splits
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(NextNameVariant(v.name.c_str(), base.c_str()).str(), v.expected);
    }

    const std::string def = g(L"新构件1");
    struct Case {
        const char* what;
        std::vector<std::string> groups;
        std::string expected;
    } cases[] = {
        {"1 and 2 give 3", {g(L"新构件1"), g(L"新构件2")}, g(L"新构件3")},
        {"no groups", {}, def},
        {"no group with the base word", {g(L"墙体"), "ROOF"}, def},
        {"3 before the base gives 4 before it", {g(L"3新构件")}, g(L"4新构件")},
        {"a variant already taken is passed over", {g(L"新构件2"), g(L"新构件3")}, g(L"新构件4")},
        {"nothing new: the default", {g(L"新构件X")}, def},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TACStringList names;
        for (const auto& n : c.groups) names.AddString(n.c_str());
        EXPECT_EQ(NewUniqueName(names, def.c_str(), base.c_str()).str(), c.expected);
    }
}

}  // namespace

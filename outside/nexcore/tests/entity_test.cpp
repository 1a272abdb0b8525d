// Entity group access on host and custom entities, result-buffer owners and the pick-first set.
#include "host_session.h"

#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/ssget.h"

#include <gtest/gtest.h>

#include <vector>

// A custom entity as plug-ins define them: its fields are filed under their own group codes.
class TTestSlab : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(TTestSlab);
    // Filed under group 148 by dxfOutFields and read back from the same code by dxfInFields.
    double elevation = 0;
    // Filed under group 149.
    double thickness = 0;

    // The base entity's groups go first, then the subclass marker 100 "TTestSlab"; dxfInFields
    // looks for this same marker, so the two strings must stay equal or the custom groups are
    // never read back. The base call's status is not checked; only the filer's status is returned.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* f) const override {
        AcDbEntity::dxfOutFields(f);
        f->writeString(100, L"TTestSlab");
        f->writeDouble(148, elevation);
        f->writeDouble(149, thickness);
        return f->filerStatus();
    }
    // If the base read fails, or the subclass marker is absent, the base status is returned and
    // both fields keep their values. Otherwise every remaining tag is taken until next_tag returns
    // null.
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* f) override {
        Acad::ErrorStatus es = AcDbEntity::dxfInFields(f);
        if (es != Acad::eOk || !f->atSubclassData(L"TTestSlab")) return es;
        while (const DxfTag* t = f->next_tag()) {
            double v = 0;
            // Every tag after the marker must parse as a number, even one whose code is neither
            // 148 nor 149; one bad tag fails the whole read.
            if (!host_parse_double(t->value, v)) return Acad::eInvalidDxfCode;
            if (t->code == 148) elevation = v;
            if (t->code == 149) thickness = v;
        }
        return f->filerStatus();
    }
};
// Registers the class under the file name VSK_TESTSLAB, which the tests expect GetType to return
// and the pattern "VSK_*" to match.
ACRX_DXF_DEFINE_MEMBERS(TTestSlab, AcDbEntity, 0, 0, 0, VSK_TESTSLAB, nexcore_tests)

namespace {

using nexcore_test::ScriptedSession;

// Registers the class before the instance is made and puts it on LAY_SUN_BUILD; each caller
// creates that layer with InitLayer first.
AcDbObjectId add_slab(double elevation, double thickness) {
    TTestSlab::rxInit();
    auto* slab = new TTestSlab();
    slab->elevation = elevation;
    slab->thickness = thickness;
    slab->setLayer(LAY_SUN_BUILD);
    return VskExport::AddToModelSpace(slab, 1);
}

TEST(EntitySet, GroupsOfCustomEntitiesReadAndWriteLikeHostOnes) {
    ScriptedSession s("");
    InitLayer(LAY_SUN_BUILD, 1);
    AcDbObjectId id = add_slab(3000, 200);
    TEntitySet slab(id);
    // The set must hold the entity before any group access; operator! reports an empty set.
    ASSERT_FALSE(!slab);
    EXPECT_EQ(slab.GetType().str(), L"VSK_TESTSLAB");
    // A comma list matches when any one of its items does.
    EXPECT_TRUE(slab.Is(L"LINE,VSK_*"));
    EXPECT_FALSE(slab.Is(L"LINE"));

    double elevation = 0, missing = 7;
    TWCString layer;
    // Group 148 comes from the slab's own dxfOutFields and group 8 from the base entity, so both
    // kinds read alike.
    EXPECT_TRUE(slab.GetData(148, elevation));
    EXPECT_EQ(elevation, 3000);
    EXPECT_TRUE(slab.GetData(8, layer));
    EXPECT_EQ(layer.str(), LAY_SUN_BUILD);
    // The slab writes no group 38, so the read fails.
    EXPECT_FALSE(slab.GetData(38, missing));
    EXPECT_EQ(missing, 7);   // a missing group leaves the value alone
    int wrong_kind = 5;
    // Asking for an int from a real group fails the same way and leaves the value untouched.
    EXPECT_FALSE(slab.GetData(148, wrong_kind));
    EXPECT_EQ(wrong_kind, 5);

    EXPECT_FALSE(slab.SetData(0, L"LINE"));      // the type is not data
    EXPECT_FALSE(slab.SetData(149, L"thick"));   // a text for a real group
    EXPECT_TRUE(slab.SetData(149, 450.0));
    EXPECT_TRUE(slab.SetData(62, 5));            // a group the entity had not written yet
    // Modify writes the staged groups back; the reopened object shows 149 and 62 arrived through
    // dxfInFields while 148 kept its value.
    EXPECT_EQ(slab.Modify(), RTNORM);
    {
        TTestSlab* open = nullptr;
        ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(open->thickness, 450);
        EXPECT_EQ(open->elevation, 3000);
        EXPECT_EQ(open->colorIndex(), 5);
        open->close();
    }

    // Filters see the custom groups.
    TRBList thick;
    // Type VSK_TESTSLAB and group 149 above 400: thickness is now 450, so the slab passes, where
    // its first 200 would not.
    thick.Append(RTDXF0, L"VSK_TESTSLAB").Append(-4, L">").Append(149, 400.0);
    EXPECT_TRUE(slab.MatchBase(thick));
    TPickEntSet all;
    // Mode "X" scans the whole drawing through the filter; the slab is the only entity, and it
    // matches.
    EXPECT_EQ(all.Get(L"X", nullptr, nullptr, thick), RTNORM);
    EXPECT_EQ(all.Length(), 1);
    AcGePoint3d mn, mx;
    EXPECT_FALSE(all.GetExtend(mn, mx));   // the test entity has no geometry
}

TEST(EntitySet, ExtendedDataAndRefusedValues) {
    ScriptedSession s("");
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    TEntitySet e(VskExport::AddToModelSpace(line, 1));
    TRBList xdata;
    // Extended data starts with the application name under 1001, followed by its string (1000) and
    // integer (1070).
    xdata.Append(1001, L"_INSOLAR").Append(1000, L"日照窗").Append(1070, 3);
    ASSERT_EQ(e.SetXData(xdata), RTNORM);
    TWCString text;
    // Group 1000 of the extended data is read as an ordinary group would be.
    EXPECT_TRUE(e.GetData(1000, text));
    EXPECT_EQ(text.str(), L"日照窗");
    // Changing group 1000 rewrites the string inside the application's extended data once Modify
    // runs, as GetXData then shows.
    EXPECT_TRUE(e.SetData(1000, L"日照点"));
    EXPECT_EQ(e.Modify(), RTNORM);
    TRBList back(e.GetXData(L"_INSOLAR"));
    ASSERT_NE(back.Find(1000), nullptr);
    EXPECT_STREQ(back.Find(1000)->resval.rstring, L"日照点");
    EXPECT_EQ(e.RemoveXData(L"_INSOLAR"), RTNORM);
    // After removal the application has no extended data left, so nullptr comes back.
    EXPECT_EQ(e.GetXData(L"_INSOLAR"), nullptr);

    AcGePoint3d start;
    // Group 10 is the line's start point. Moving it from (0,0,0) to (1,2,3) while the end stays at
    // (10,0,0) gives the largest corner (10,2,3).
    EXPECT_TRUE(e.SetData(10, AcGePoint3d(1, 2, 3)));
    EXPECT_EQ(e.Modify(), RTNORM);
    EXPECT_TRUE(e.GetData(10, start));
    EXPECT_EQ(start, AcGePoint3d(1, 2, 3));
    AcGePoint3d mn, mx;
    ASSERT_TRUE(e.GetExtend(mn, mx));
    EXPECT_EQ(mx, AcGePoint3d(10, 2, 3));

    // A default set holds no entity: writes are refused, Modify gives RTERROR and the type is
    // empty.
    TEntitySet none;
    EXPECT_TRUE(!none);
    EXPECT_FALSE(none.SetData(8, L"0"));
    EXPECT_EQ(none.Modify(), RTERROR);
    EXPECT_EQ(none.GetType().str(), L"");
}

// Is answers as a selection filter on group 0 does, for host, custom and kept-as-read entities,
// without listing the entity's other groups.
TEST(EntitySet, IsAnswersAsATypeFilterDoes) {
    ScriptedSession s("");
    InitLayer(LAY_SUN_BUILD, 1);
    std::vector<AcDbObjectId> ids;
    ids.push_back(VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), 1));
    ids.push_back(VskExport::AddToModelSpace(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5), 1));
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(0, 0));
    pl->addVertexAt(1, AcGePoint2d(5, 0));
    ids.push_back(VskExport::AddToModelSpace(pl, 1));
    ids.push_back(add_slab(0, 3000));
    // A solid is kept as read and answers to its file name.
    auto* solid = new AcDbProxyEntity();
    // The kept entity answers to the file name set here rather than a class of its own; its
    // records hold only the entity marker and layer "0".
    solid->host_set_dxf_name(L"3DSOLID");
    solid->host_records = {{{100, "AcDbEntity", 0}, {8, "0", 0}}};
    const AcDbObjectId kept = VskExport::AddToModelSpace(solid, 1);
    ids.push_back(kept);
    // The erased line stays in the list, so every pattern, including "*", must be refused by Is
    // and by the filter alike.
    AcDbObjectId erased = VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)), 1);
    TEntitySet(erased).Erase();
    ids.push_back(erased);

    // Exact names, lower case, wildcards, negation with ~, a character class, a backquote escape,
    // an empty pattern and a mixed list.
    const wchar_t* patterns[] = {L"LINE",  L"line",       L"*POLY*", L"~LINE",     L"LINE,CIRCLE", L"VSK_*",
                                 L"3DSOLID", L"3d*", L"[LC]*", L"~*",        L"*",           L"",
                                 L"?INE",  L"`*",         L"CIRCLE,~LINE"};
    for (const AcDbObjectId& id : ids) {
        TEntitySet e(id);
        for (const wchar_t* p : patterns) {
            TRBList filter;
            filter.Append(RTDXF0, p);
            EXPECT_EQ(e.Is(p), e.MatchBase(filter)) << "type " << e.GetType().str().size() << " pattern " << p;
        }
    }
    TEntitySet beam(kept);
    EXPECT_TRUE(beam.Is(L"3DSOLID"));
    // A lower-case pattern still matches the polyline's upper-case type name.
    EXPECT_TRUE(TEntitySet(ids[2]).Is(L"lwpolyline"));
    EXPECT_FALSE(TEntitySet(erased).Is(L"*"));
    EXPECT_FALSE(TEntitySet().Is(L"*"));
    // A null pattern matches nothing.
    EXPECT_FALSE(TEntitySet(ids[0]).Is(nullptr));
}

// Whole sets added and taken away keep the order of the sets and each entity once, as entity by
// entity would; a copy is the same set under a new name.
TEST(PickEntSet, SetArithmeticKeepsOrderAndEachEntityOnce) {
    ScriptedSession s("");
    std::vector<AcDbObjectId> e;
    for (int i = 0; i < 6; ++i)
        e.push_back(VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0)), 1));
    // Reads the object ids back in the set's order through operator[].
    auto ids = [](const TPickEntSet& set) {
        std::vector<AcDbObjectId> out;
        for (int i = 0; i < set.Length(); ++i) out.push_back(set[i].ObjectId());
        return out;
    };
    auto make = [&](std::initializer_list<int> which, TPickEntSet& set) {
        for (int i : which) set += TEntitySet(e[i]);
    };
    TPickEntSet a, b, none;
    make({0, 1, 2, 3}, a);
    // The second e[4] is already there and is dropped, giving e2, e4, e0, e5.
    make({2, 4, 0, 5, 4}, b);
    EXPECT_EQ(ids(b), (std::vector<AcDbObjectId>{e[2], e[4], e[0], e[5]}));
    // e2 and e0 are already in a, so only e4 and e5 join, in b's order.
    a += b;
    EXPECT_EQ(ids(a), (std::vector<AcDbObjectId>{e[0], e[1], e[2], e[3], e[4], e[5]}));
    a += a;
    EXPECT_EQ(a.Length(), 6);
    TPickEntSet c(a);
    // Compares the first element of the two names: the copy is a selection set of its own.
    EXPECT_NE(c.Name()[0], a.Name()[0]);
    EXPECT_EQ(ids(c), ids(a));
    // Removing e2, e4, e0 and e5 leaves e1 and e3; a keeps all six.
    c -= b;
    EXPECT_EQ(ids(c), (std::vector<AcDbObjectId>{e[1], e[3]}));
    EXPECT_EQ(ids(a).size(), 6u) << "the copy is a set of its own";
    c -= none;
    c += none;
    EXPECT_EQ(ids(c), (std::vector<AcDbObjectId>{e[1], e[3]}));
    c -= c;
    EXPECT_EQ(c.Length(), 0);
    c += b;
    EXPECT_EQ(ids(c), ids(b));
    // none has no underlying set yet, so taking away does nothing; adding creates one.
    none -= a;   // no set yet: nothing to take from
    EXPECT_EQ(none.Length(), 0);
    none += b;
    EXPECT_EQ(ids(none), ids(b));
    // Combining with a set that was never made fails.
    EXPECT_EQ(platform::host::combine_sets(a.Name(), TPickEntSet().Name(), false), RTERROR);
}

TEST(ResultBuffers, OwnersBuildAndFreeChains) {
    // The last owner takes its value and its group code; code 90 is one of the 32-bit codes.
    TGroups s(7), r(2.5), t(L"文字"), l(42, 90);
    EXPECT_EQ(s.get()->restype, RTSHORT);
    EXPECT_EQ(s.get()->resval.rint, 7);
    EXPECT_EQ(r.get()->resval.rreal, 2.5);
    EXPECT_STREQ(t.get()->resval.rstring, L"文字");
    EXPECT_EQ(l.get()->resval.rlong, 42);   // a 32-bit group code takes a long

    TRBList list;
    list.Append(RTDXF0, L"INSERT").Append(8, L"SUN_WINDOW").Append(2, L"_SUNWD,_SUNPT");
    EXPECT_EQ(list.Length(), 3);
    ASSERT_NE(list.Find(8), nullptr);
    // The second argument is the node to search on from, so this finds the group 2 that follows
    // group 8.
    EXPECT_EQ(list.Find(2, list.Find(8))->restype, 2);
    TRBList moved(std::move(list));
    EXPECT_TRUE(!list);
    EXPECT_EQ(moved.Length(), 3);
    // Release hands the chain to the caller, who frees it with acutRelRb; the owner is empty
    // afterwards.
    resbuf* chain = moved.Release();
    EXPECT_TRUE(!moved);
    acutRelRb(chain);
}

TEST(PickFirst, FreeClearsTheDrawingsSelection) {
    ScriptedSession s("");
    TPickEntSet set;
    set += TEntitySet(VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), 1));
    set += TEntitySet(VskExport::AddToModelSpace(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)), 1));
    set += set[0];   // already there: no duplicate
    ASSERT_EQ(set.Length(), 2);
    // Makes the set the drawing's pick-first selection.
    ASSERT_EQ(acedSSSetFirst(set.Name(), nullptr), RTNORM);
    EXPECT_EQ(DocGetPickFirst().Length(), 2);
    // Freeing the pick-first set clears the drawing's selection itself, as the next
    // DocGetPickFirst shows.
    DocGetPickFirst().Free();
    EXPECT_EQ(DocGetPickFirst().Length(), 0);
    // The test's own set still holds both lines until it is taken from itself.
    set -= set;
    EXPECT_EQ(set.Length(), 0);
}

}  // namespace

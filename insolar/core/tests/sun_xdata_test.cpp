// Sunlight extended data written by us and read by ezdxf, written by ezdxf and read by us, and the
// object information of windows, buildings and result entities.
#include "insolar/core/sun_xdata.h"

#include "sun_host_fixture.h"

#include "insolar/core/sun_blocks.h"

#include "nexcore/ge_face.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/adsent.h"
#include "platform/host/dxf.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::host::read_dxf_file;
using platform::host::write_dxf_file;
using sun_test::HostTest;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

void fill(TDPtrList<TObjInfoUnit>& units, const Pairs& pairs) {
    for (const auto& [name, value] : pairs) units.Append(new TObjInfoUnit(name.c_str(), value.c_str()));
}

Pairs as_pairs(TDPtrList<TObjInfoUnit>& units) {
    Pairs out;
    for (int i = 0; i < units.Length(); ++i) out.emplace_back(units[i]->GetName().str(), units[i]->GetValue().str());
    return out;
}

/// Items for an "_INSOLAR" list: 1000 texts, and 1070 numbers written as "#n".
TRBList insolar_items(const std::vector<std::wstring>& items) {
    TRBList list;
    list.Append(1001, kSunXDataApp);
    for (const auto& item : items) {
        if (!item.empty() && item[0] == L'#') list.Append(1070, std::stoi(item.substr(1)));
        else list.Append(1000, item.c_str());
    }
    return list;
}

class SunXData : public HostTest {
protected:
    AcDbObjectId add_text(const wchar_t* text, const wchar_t* layer = L"0") {
        auto* t = new AcDbText(AcGePoint3d(0, 0, 0), text, AcDbObjectId::kNull, 2.5, 0);
        return add(t, layer);
    }
    AcDbObjectId add_box(const wchar_t* layer) {
        auto* p = new AcDbPolyline();
        p->addVertexAt(0, AcGePoint2d(0, 0));
        p->addVertexAt(1, AcGePoint2d(1000, 0));
        p->addVertexAt(2, AcGePoint2d(1000, 1000));
        p->addVertexAt(3, AcGePoint2d(0, 1000));
        p->setClosed(true);
        p->setThickness(3000);
        return add(p, layer);
    }
    /// A window reference with the attributes `first`, `second` and, when not empty, `third`.
    AcDbObjectId add_window(const wchar_t* first, const wchar_t* second, const wchar_t* third) {
        setenv("CADHOST_SUPPORT_DIR", (std::string(SUITE_SOURCE_DIR) + "/support").c_str(), 1);
        EXPECT_EQ(InsertSunWindowBlock(TADSGePoint3d(0, 0, 0), 0, TADSGePoint3d(1200, 0, 1500), 1, 1), RTNORM);
        TEntitySet last;
        last.GetLast();
        TAcDbObjectPtr obj(last.ObjectId(), /*write=*/1);
        auto* ref = AcDbBlockReference::cast(obj.get());
        EXPECT_NE(ref, nullptr);
        if (!ref) return AcDbObjectId::kNull;
        std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
        const wchar_t* texts[] = {first, second};
        int k = 0;
        for (it->start(); !it->done() && k < 2; it->step(), ++k) {
            AcDbAttribute* attr = nullptr;
            EXPECT_EQ(ref->openAttribute(attr, it->objectId(), AcDb::kForWrite), Acad::eOk);
            attr->setTextString(texts[k]);
            attr->close();
        }
        if (third && *third) {
            auto* attr = new AcDbAttribute();
            attr->setTag(L"OWNER");
            attr->setTextString(third);
            EXPECT_EQ(ref->appendAttribute(attr), Acad::eOk);
            attr->close();
        }
        return last.ObjectId();
    }
    void set_xdata(AcDbObjectId id, const std::vector<std::wstring>& items) {
        acdbRegApp(kSunXDataApp);
        TAcDbObjectPtr obj(id, /*write=*/1);
        ASSERT_EQ(obj->setXData(insolar_items(items)), Acad::eOk);
    }
    Pairs info(AcDbObjectId id) {
        TAcDbObjectPtr obj(id);
        TDPtrList<TObjInfoUnit> units;
        CollectObjInfoUnits(*obj.get(), units);
        return as_pairs(units);
    }

    /// The model-space text entity whose string is `text`.
    AcDbObjectId find_text(const wchar_t* text) {
        ads_name e;
        for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
            AcDbObjectId id;
            acdbGetObjectId(id, e);
            TAcDbObjectPtr obj(id);
            if (auto* t = AcDbText::cast(obj.get()); t && std::wstring(t->textStringConst()) == text) return id;
        }
        return AcDbObjectId::kNull;
    }
};

// Pairs written on result entities come out of the DXF, through ezdxf, byte for byte in the
// documented layout; an empty list writes nothing and registers no application.
TEST_F(SunXData, WrittenPairsReadByEzdxf) {
    REQUIRE_EZDXF();
    struct Case {
        const char* name;
        Pairs pairs;
        std::string expected;   // the dump line: text|items after the 1001 "_INSOLAR" item|other apps
    } cases[] = {
        {"two pairs", {{L"a", L"1"}, {L"b", L"2"}}, "two pairs|1000=a;1000=1;1000=b;1000=2|"},
        {"chinese texts", {{L"日照时数", L"2:30"}, {L"分户号", L"0502"}},
         "chinese texts|1000=日照时数;1000=2:30;1000=分户号;1000=0502|"},
        {"empty value", {{L"建筑名", L""}}, "empty value|1000=建筑名;1000=|"},
    };
    for (const auto& c : cases) {
        AcDbObjectId id = add_text(platform::win::widen(c.name).c_str());
        TAcDbObjectPtr obj(id, /*write=*/1);
        ASSERT_FALSE(!obj);
        TDPtrList<TObjInfoUnit> units;
        fill(units, c.pairs);
        WriteObjInfoUnits(*obj.get(), units);
    }
    {
        // A new entity takes its pairs before it joins the drawing.
        auto* t = new AcDbText(AcGePoint3d(0, 0, 0), L"new entity", AcDbObjectId::kNull, 2.5, 0);
        TDPtrList<TObjInfoUnit> units;
        fill(units, {{L"n", L"v"}});
        WriteObjInfoUnits(*t, units);
        add(t);
    }
    auto dir = sun_test::temp_dir("xdata_written");
    ASSERT_TRUE(write_dxf_file(*db_, (dir / "out.dxf").string()).has_value());
    auto r = sun_test::run_peer("xdata_peer.py", "dump " + sun_test::q(dir / "out.dxf"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("appid True"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("new entity|1000=n;1000=v|\n"), std::string::npos) << r.output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(r.output.find(c.expected + "\n"), std::string::npos) << r.output;
    }
}

TEST_F(SunXData, EmptyListTouchesNothing) {
    AcDbObjectId id = add_text(L"t");
    TAcDbObjectPtr obj(id, /*write=*/1);
    TDPtrList<TObjInfoUnit> units;
    WriteObjInfoUnits(*obj.get(), units);
    EXPECT_EQ(obj->xData(kSunXDataApp), nullptr);
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db_->getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(apps->has(kSunXDataApp));
    apps->close();
}

// Writing replaces the earlier _INSOLAR pairs and leaves another application's data alone.
TEST_F(SunXData, RewriteReplacesOnlyOwnData) {
    AcDbObjectId id = add_text(L"t");
    {
        TAcDbObjectPtr obj(id, /*write=*/1);
        acdbRegApp(L"OTHER");
        TRBList other;
        other.Append(1001, L"OTHER").Append(1000, L"keep");
        ASSERT_EQ(obj->setXData(other), Acad::eOk);
        TDPtrList<TObjInfoUnit> units;
        fill(units, {{L"old", L"1"}, {L"older", L"2"}});
        WriteObjInfoUnits(*obj.get(), units);
        units.Reset();
        fill(units, {{L"new", L"3"}});
        WriteObjInfoUnits(*obj.get(), units);
    }
    TAcDbObjectPtr obj(id);
    TRBList mine(obj->xData(kSunXDataApp));
    ASSERT_FALSE(!mine);
    EXPECT_EQ(mine.Length(), 3);
    EXPECT_STREQ(mine.get()->rbnext->resval.rstring, L"new");
    TRBList other(obj->xData(L"OTHER"));
    ASSERT_FALSE(!other);
    EXPECT_STREQ(other.get()->rbnext->resval.rstring, L"keep");
}

// Building names and groups written by ezdxf: each is taken only from a 1000 item in its place;
// what is missing keeps the caller's text.
TEST_F(SunXData, ReadNameAndGroupFromEzdxfDrawing) {
    REQUIRE_EZDXF();
    auto dir = sun_test::temp_dir("xdata_read");
    auto made = sun_test::run_peer("xdata_peer.py", "make " + sun_test::q(dir / "in.dxf"));
    ASSERT_EQ(made.status, 0) << made.output;
    auto db = read_dxf_file((dir / "in.dxf").string());
    ASSERT_TRUE(db.has_value()) << db.error().message;
    use_database(std::move(*db));
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* group;
    } cases[] = {
        {L"both", L"1号楼", L"A组"},
        {L"name-only", L"a座", L"keep-group"},
        {L"number-first", L"keep-name", L"keep-group"},   // a 1070 where the name belongs
        {L"group-number", L"B", L"keep-group"},           // a 1070 where the group belongs
        {L"none", L"keep-name", L"keep-group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.text));
        AcDbObjectId id = find_text(c.text);
        ASSERT_FALSE(id.isNull());
        TWCString name(L"keep-name"), group(L"keep-group");
        ReadSunlightXData(TEntitySet(id), name, group);
        EXPECT_EQ(name.str(), c.name);
        EXPECT_EQ(group.str(), c.group);
    }
    TWCString name(L"n"), group(L"g");
    ReadSunlightXData(TEntitySet(), name, group);   // no entity
    EXPECT_EQ(name.str(), L"n");
    EXPECT_EQ(group.str(), L"g");
}

// Object information of windows, building-model objects and result entities.
TEST_F(SunXData, ObjectInformation) {
    struct Case {
        const char* name;
        enum { Window, Building, Text } kind;
        const wchar_t* attributes[3];
        std::vector<std::wstring> xdata;   // empty: none
        Pairs expected;
    } cases[] = {
        {"window with household",
         Case::Window,
         {L"5-3", L"3", L"0502"},
         {L"1号楼", L"A", L"#2", L"朝向", L"南"},
         {{L"层号", L"5"}, {L"窗号", L"3"}, {L"分户号", L"0502"}, {L"建筑名", L"1号楼"}, {L"建筑分组", L"A"},
          {L"朝向", L"南"}}},
        {"floor text without a hyphen", Case::Window, {L"7", L"2", L""}, {},
         {{L"层号", L"7"}, {L"窗号", L"2"}, {L"建筑名", L""}, {L"建筑分组", L""}}},
        {"building with a name only", Case::Building, {}, {L"a座"}, {{L"建筑名", L"a座"}, {L"建筑分组", L""}}},
        {"building with a number for its group", Case::Building, {}, {L"B", L"#3", L"k", L"v"},
         {{L"建筑名", L"B"}, {L"建筑分组", L""}, {L"k", L"v"}}},
        {"building without data", Case::Building, {}, {}, {{L"建筑名", L""}, {L"建筑分组", L""}}},
        {"result pairs", Case::Text, {}, {L"a", L"1", L"b", L"2"}, {{L"a", L"1"}, {L"b", L"2"}}},
        {"a number between pairs is passed over", Case::Text, {}, {L"a", L"1", L"#9", L"b", L"2"},
         {{L"a", L"1"}, {L"b", L"2"}}},
        {"a number in a value's place", Case::Text, {}, {L"a", L"#9", L"b", L"2"}, {{L"b", L"2"}}},
        {"a last name without value", Case::Text, {}, {L"a", L"1", L"c"}, {{L"a", L"1"}}},
        {"result entity without data", Case::Text, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbObjectId id;
        switch (c.kind) {
        case Case::Window: id = add_window(c.attributes[0], c.attributes[1], c.attributes[2]); break;
        case Case::Building: id = add_box(LAY_SUN_BUILD); break;
        case Case::Text: id = add_text(L"result", LAY_SUN_SHADOW); break;
        }
        ASSERT_FALSE(id.isNull());
        if (!c.xdata.empty()) set_xdata(id, c.xdata);
        EXPECT_EQ(info(id), c.expected);
    }
}

// Pairs written by WriteObjInfoUnits come back from CollectObjInfoUnits.
TEST_F(SunXData, WrittenPairsComeBack) {
    AcDbObjectId id = add_text(L"result", LAY_SUN_SHADOW);
    Pairs pairs = {{L"a", L"1"}, {L"b", L"2"}, {L"日照", L""}};
    {
        TAcDbObjectPtr obj(id, /*write=*/1);
        TDPtrList<TObjInfoUnit> units;
        fill(units, pairs);
        WriteObjInfoUnits(*obj.get(), units);
    }
    EXPECT_EQ(info(id), pairs);
}

// The objects of one building name, any letter case: extruded outlines with their elevation and
// height, faces of everything else.
TEST_F(SunXData, NamedModel) {
    AcDbObjectId a = add_box(LAY_SUN_BUILD);
    set_xdata(a, {L"a座", L"G"});
    AcDbObjectId b = add_box(LAY_SUN_BUILD);
    set_xdata(b, {L"B座", L"G"});
    auto* face = new AcDbFace(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 0, 10), AcGePoint3d(0, 0, 10));
    AcDbObjectId f = add(face, L"3D_ROOF");
    set_xdata(f, {L"A座", L"G"});
    add_box(LAY_SUN_BUILD);   // no data: not in any named model

    TDPtrList<QVGe3DFace> faces(1);
    TDPtrList<QVGePoly2D> outlines(1);
    TDPtrList<TADSGePoint3d> pairs(1);
    EXPECT_EQ(CollectNamedModel(L"A座", faces, outlines, pairs), 1);
    ASSERT_EQ(outlines.Length(), 1);
    ASSERT_EQ(pairs.Length(), 1);
    EXPECT_EQ(pairs[0]->x, 0);
    EXPECT_EQ(pairs[0]->y, 3000);
    EXPECT_EQ(outlines[0]->Length(), 4);
    // The 3D face's pieces, all in its plane y = 0.
    ASSERT_GE(faces.Length(), 1);
    for (int i = 0; i < faces.Length(); ++i)
        for (int v = 0; v < 4; ++v) EXPECT_NEAR(faces[i]->GetVertex(v).y, 0, 1e-9);
}

}  // namespace

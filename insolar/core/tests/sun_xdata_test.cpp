// Sunlight extended data written by us and read by ezdxf, written by ezdxf and read by us, and the
// object information of windows, buildings and result entities.
#include "insolar/core/sun_xdata.h"

#include "sun_host_fixture.h"

#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/adsent.h"
#include "platform/host/dxf.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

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

class SunXData : public HostTest {
protected:
    AcDbObjectId add_text(const wchar_t* text, const wchar_t* layer = L"0") {
        auto* t = new AcDbText(AcGePoint3d(0, 0, 0), text, AcDbObjectId::kNull, 2.5, 0);
        return add(t, layer);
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
    auto dir = sun_test::temp_dir("xdata_written");
    ASSERT_TRUE(write_dxf_file(*db_, (dir / "out.dxf").string()).has_value());
    auto r = sun_test::run_peer("xdata_peer.py", "dump " + sun_test::q(dir / "out.dxf"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("appid True"), std::string::npos) << r.output;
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

}  // namespace

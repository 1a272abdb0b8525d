// Window and point blocks inserted through the host's INSERT from the shipped block drawings: the
// scales, attributes and layer of the references, the system variables they leave alone, and the
// layout of their texts as ezdxf reads it back from the saved drawing.
#include "insolar/core/sun_blocks.h"

#include "insolar/core/win_sunlight.h"

#include "sun_host_fixture.h"

#include "insolar/shell/sun_config.h"

#include "nexcore/guards.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/aced.h"
#include "platform/host/dxf.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::host::write_dxf_file;
using sun_test::HostTest;

int int_var(const wchar_t* name) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM) return -1;
    return rb.resval.rint;
}
std::wstring text_var(const wchar_t* name) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSTR) return L"?";
    std::wstring s = rb.resval.rstring ? rb.resval.rstring : L"";
    acdbFree(rb.resval.rstring);
    return s;
}

class SunBlocks : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The shipped block drawings of the source tree's support folder.
        setenv("CADHOST_SUPPORT_DIR", (std::string(SUITE_SOURCE_DIR) + "/support").c_str(), 1);
    }
    void use_metres() {
        TDbConfig* config = nullptr;
        ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, db_.get(), /*create=*/true), Acad::eOk);
        config->SetFlags(config->GetFlags() | TDbConfig::kMeterUnit);
        config->close();
    }
    void set_print_scale(double scale) {
        TDbConfig* config = nullptr;
        ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, db_.get(), /*create=*/true), Acad::eOk);
        config->SetPScale(scale);
        config->close();
    }
    /// Saves the drawing and returns the peer's dump of its references.
    std::string dump(const std::string& name) {
        auto dir = sun_test::temp_dir(name);
        auto saved = write_dxf_file(*db_, (dir / "out.dxf").string());
        EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().message);
        auto r = sun_test::run_peer("blocks_peer.py", sun_test::q(dir / "out.dxf"));
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    static bool has(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }
};

// Scales, attribute values and layer of inserted references in millimetre and metre drawings,
// with snaps, echo, attribute prompting and the current layer all set otherwise beforehand.
TEST_F(SunBlocks, InsertedReferencesCarryScalesAttributesAndLayer) {
    REQUIRE_EZDXF();
    struct Case {
        const char* name;
        bool metres;
        bool point;
        double width, height;
        int floor, window;
        std::string insert_line;
        std::string first, second;
    } cases[] = {
        {"window in millimetres", false, false, 1200, 1500, 3, 12, "insert _SUNWD layer=SUN_WINDOW scale=(1200,200,1500) rot=0",
         "attrib LAYER text=3-12 ", "attrib NO text=12 "},
        {"window in metres", true, false, 1.2, 1.5, 1, 2, "insert _SUNWD layer=SUN_WINDOW scale=(1.2,0.2,1.5) rot=0",
         "attrib LAYER text=1-2 ", "attrib NO text=2 "},
        {"point in millimetres", false, true, 0, 0, 7, 40, "insert _SUNPT layer=SUN_WINDOW scale=(200,200,1) rot=0",
         "attrib LAYER text=7-40 ", "attrib NO text=40 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use_database(std::make_unique<AcDbDatabase>());
        if (c.metres) use_metres();
        InitLayer(L"WALLS", 1, db_.get());
        ASSERT_EQ(SetSysVarInt(L"OSMODE", 37), RTNORM);
        ASSERT_EQ(SetSysVarInt(L"CMDECHO", 1), RTNORM);
        ASSERT_EQ(SetSysVarInt(L"ATTREQ", 0), RTNORM);
        TPushVarStr layer(L"CLAYER", L"WALLS");
        int rc = c.point ? InsertSunPointBlock(TADSGePoint3d(100, 50, 0), 0, c.floor, c.window)
                         : InsertSunWindowBlock(TADSGePoint3d(100, 50, 0), 0, TADSGePoint3d(c.width, 0, c.height),
                                                c.floor, c.window);
        ASSERT_EQ(rc, RTNORM) << printed();
        EXPECT_EQ(int_var(L"OSMODE"), 37);
        EXPECT_EQ(int_var(L"CMDECHO"), 1);
        EXPECT_EQ(int_var(L"ATTREQ"), 0);
        EXPECT_EQ(text_var(L"CLAYER"), L"WALLS");
        std::string out = dump("blocks_insert");
        EXPECT_TRUE(has(out, c.insert_line)) << out;
        EXPECT_TRUE(has(out, c.first)) << out;
        EXPECT_TRUE(has(out, c.second)) << out;
    }
}

// A block that can be found nowhere fails the insertion and still gives every variable back.
TEST_F(SunBlocks, FailedInsertionRestoresVariables) {
    setenv("CADHOST_SUPPORT_DIR", sun_test::temp_dir("no_blocks").c_str(), 1);
    ASSERT_EQ(SetSysVarInt(L"OSMODE", 5), RTNORM);
    ASSERT_EQ(SetSysVarInt(L"ATTREQ", 0), RTNORM);
    InitLayer(L"WALLS", 1, db_.get());
    TPushVarStr layer(L"CLAYER", L"WALLS");
    EXPECT_NE(InsertSunWindowBlock(TADSGePoint3d(0, 0, 0), 0, TADSGePoint3d(1000, 0, 1000), 1, 1), RTNORM);
    EXPECT_EQ(int_var(L"OSMODE"), 5);
    EXPECT_EQ(int_var(L"ATTREQ"), 0);
    EXPECT_EQ(text_var(L"CLAYER"), L"WALLS");
}

// Text layout of a window facing south and of one rotated to face east (rotation 90 degrees),
// and of a point, as ezdxf places the attributes in world coordinates.
TEST_F(SunBlocks, AttributeTextsAreLaidOut) {
    REQUIRE_EZDXF();
    set_print_scale(100);
    acdbRegApp(L"_INSOLAR");
    TRBList xdata;
    xdata.Append(1001, L"_INSOLAR").Append(1000, L"1号楼").Append(1000, L"G");

    ASSERT_EQ(InsertSunWindowBlock(TADSGePoint3d(0, 0, 3000), 0, TADSGePoint3d(1200, 0, 1500), 3, 12), RTNORM);
    TEntitySet last;
    ASSERT_EQ(last.GetLast(), RTNORM);
    MoveWindowAttribsToTextLayer(last, xdata);

    ASSERT_EQ(InsertSunWindowBlock(TADSGePoint3d(5000, 0, 0), 3.14159265358979 / 2, TADSGePoint3d(1000, 0, 2000), 1, 2),
              RTNORM);
    ASSERT_EQ(last.GetLast(), RTNORM);
    MoveWindowAttribsToTextLayer(last, nullptr);

    ASSERT_EQ(InsertSunPointBlock(TADSGePoint3d(0, 9000, 0), 0, 2, 5), RTNORM);
    ASSERT_EQ(last.GetLast(), RTNORM);
    MovePointAttribsToTextLayer(last, nullptr);

    std::string out = dump("blocks_layout");
    const char* lines[] = {
        // South-facing window: middle of the sill (600, 0, 3000), normal (0, -1, 0).
        "insert _SUNWD layer=SUN_WINDOW scale=(1200,200,1500) rot=0 xdata=[1000=1号楼;1000=G]",
        "attrib LAYER text=3-12 layer=SUN_WINDOW_TEXT height=900 width=0.7 rot=0 wcs=(600,0,3750) extrusion=(0,-1,0)",
        "attrib NO text=12 layer=SUN_WINDOW_TEXT height=250 width=0.7 rot=0 wcs=(600,-200,3000) extrusion=(0,0,1)",
        // East-facing window: sill from (5000, 0) north, middle (5000, 500), normal (1, 0, 0).
        "insert _SUNWD layer=SUN_WINDOW scale=(1000,200,2000) rot=90 xdata=[]",
        "attrib LAYER text=1-2 layer=SUN_WINDOW_TEXT height=1200 width=0.7 rot=0 wcs=(5000,500,1000) extrusion=(1,0,0)",
        "attrib NO text=2 layer=SUN_WINDOW_TEXT height=250 width=0.7 rot=90 wcs=(5200,500,0) extrusion=(0,0,1)",
        // Point: middle (100, 9000), the first text half the X scale behind it.
        "insert _SUNPT layer=SUN_WINDOW scale=(200,200,1) rot=0 xdata=[]",
        "attrib LAYER text=2-5 layer=SUN_WINDOW_TEXT height=60 width=0.7 rot=0 wcs=(100,9100,0.5) extrusion=(0,-1,0)",
        "attrib NO text=5 layer=SUN_WINDOW_TEXT height=100 width=0.7 rot=0 wcs=(100,8850,0) extrusion=(0,0,1)",
    };
    for (const char* line : lines) EXPECT_TRUE(has(out, line)) << line << "\n" << out;
}

// Window records read back from inserted references: numbers, building name, centre, size and
// the test point in front of the window.
TEST_F(SunBlocks, WindowRecordsReadBack) {
    acdbRegApp(L"_INSOLAR");
    TRBList xdata;
    xdata.Append(1001, L"_INSOLAR").Append(1000, L"a座").Append(1000, L"G1");
    struct Case {
        const char* name;
        bool point;
        TADSGePoint3d at;
        int floor, window;
        TADSGePoint3d center, test_point;
        double width, height;
    } cases[] = {
        {"window", false, {1000, 2000, 3000}, 3, 12, {1750, 2000, 3000}, {1750, 1995, 3000}, 1500, 1800},
        // A point's height is its reference's Z scale, 1 here.
        {"point", true, {0, 0, 0}, 1, 7, {100, 0, 0}, {100, -5, 0}, 200, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int rc = c.point ? InsertSunPointBlock(c.at, 0, c.floor, c.window)
                         : InsertSunWindowBlock(c.at, 0, TADSGePoint3d(c.width, 0, c.height), c.floor, c.window);
        ASSERT_EQ(rc, RTNORM) << printed();
        TEntitySet last;
        ASSERT_EQ(last.GetLast(), RTNORM);
        if (c.point) {
            MovePointAttribsToTextLayer(last, xdata);
        } else {
            MoveWindowAttribsToTextLayer(last, xdata);
        }
        TWinSunlightInfo info(last, /*readXData=*/1);
        EXPECT_EQ(info.FloorNo, c.floor);
        EXPECT_EQ(info.WindowNo, c.window);
        EXPECT_EQ(info.BuildingName.str(), L"a座");
        EXPECT_NEAR(info.Rotation, 0, 1e-12);
        EXPECT_NEAR(info.Width, c.width, 1e-9);
        EXPECT_NEAR(info.Height, c.height, 1e-9);
        EXPECT_NEAR(info.Center.Distance(c.center), 0, 1e-9);
        EXPECT_NEAR(info.GetTestPoint().Distance(c.test_point), 0, 1e-9);
    }
}

// Entities that are not references with attributes stay as they were, extended data included.
TEST_F(SunBlocks, OtherEntitiesAreLeftAlone) {
    TRBList xdata;
    xdata.Append(1001, L"_INSOLAR").Append(1000, L"x");
    AcDbObjectId line = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    MoveWindowAttribsToTextLayer(TEntitySet(line), xdata);
    TEntitySet e(line);
    TRBList got(e.GetXData(L"_INSOLAR"));
    EXPECT_TRUE(!got);

    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db_->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord();
    rec->setName(L"PLAIN");
    AcDbObjectId block;
    ASSERT_EQ(table->add(block, rec), Acad::eOk);
    rec->close();
    table->close();
    AcDbObjectId ref = add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), block));
    MoveWindowAttribsToTextLayer(TEntitySet(ref), xdata);
    TRBList ref_data(TEntitySet(ref).GetXData(L"_INSOLAR"));
    EXPECT_TRUE(!ref_data);
}

}  // namespace

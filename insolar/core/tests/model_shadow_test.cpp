// Shadow ranges, plan regions and the two shading tests between models on a small site: a tower
// east of a low block, whose morning shadow falls on the block and whose afternoon shadow does
// not. Caches are checked against fresh models, so that a cache reused for another height or
// period shows as a wrong answer.
#include "insolar/core/model_shadow.h"

#include "sun_host_fixture.h"
#include "box_building.h"

#include "insolar/core/sun_blocks.h"
#include "insolar/shell/sun_date.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/sheet.h"

#include "platform/host/dbregion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kLongitude = 116.31666666666666;
constexpr double kLatitude = 39.95;
constexpr double kWinterDeclination = -23.44;

using model_test::box_building;
constexpr auto box = box_building;

/// The tower: 10 x 10, 100 high, east of the block.
std::unique_ptr<TSunBuildingEx> tower() {
    auto m = std::make_unique<TSunBuildingEx>(true);
    m->Name = L"T";
    m->Buildings.Append(box(30, 0, 40, 10, 0, 100));
    return m;
}
/// The block: 10 x 10, 10 high, north-west of the tower.
std::unique_ptr<TSunBuildingEx> block() {
    auto m = std::make_unique<TSunBuildingEx>(true);
    m->Name = L"B";
    m->Buildings.Append(box(0, 20, 10, 30, 0, 10));
    EXPECT_EQ(m->BuildPlanRegion(), 1);
    return m;
}

struct Period {
    const char* name;
    int start, end, step;
    int shaded;   // 1: the tower's shadow reaches the block
};
constexpr Period kMorning{"morning", 480, 540, 20, 1};
constexpr Period kAfternoon{"afternoon", 720, 960, 60, 0};

class ModelShadow : public sun_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.TimeBasis = 0;   // true solar time
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        nexcore::set_command_line_writer(nullptr);
    }
    int step_test(TSunBuildingEx& object, TSunBuildingEx& subject, const Period& p, double height = 0) {
        return object.BuildShadowOnModel(subject, kLongitude, kLatitude, kWinterDeclination, p.start, p.end, p.step,
                                         height);
    }
    int range_test(TSunBuildingEx& object, TSunBuildingEx& subject, const Period& p, double height = 0) {
        return object.BuildObjectRange(subject, kLongitude, kLatitude, kWinterDeclination, p.start, p.end, p.step,
                                       height);
    }
};

TEST_F(ModelShadow, EmptyModel) {
    TSunBuildingEx empty(true);
    empty.Name = L"空";
    EXPECT_EQ(TSunBuildingEx::GetTopElevation(empty), 0);
    EXPECT_EQ(empty.GetBaseElevation(), 0);
    EXPECT_EQ(empty.BuildPlanRegion(), 0);
    EXPECT_NE(printed().find("计算建筑空平面轮廓失败，请检查模型!"), std::string::npos) << printed();
    EXPECT_EQ(step_test(empty, *tower(), kMorning), 0);   // no plan region: no test
}

TEST_F(ModelShadow, ElevationsOverBuildingsAndFaces) {
    TSunBuildingEx m(true);
    m.Buildings.Append(box(0, 0, 1, 1, 3, 12));   // 3 .. 15
    m.Buildings.Append(box(5, 0, 6, 1, -2, 4));   // -2 .. 2
    auto* source = new TShadowSource();
    source->Append(new QVGe3DFace(TADSGePoint3d(0, 0, -5), TADSGePoint3d(1, 0, 20), TADSGePoint3d(1, 1, 0),
                                  TADSGePoint3d(0, 1, 0)));
    m.Sources.Append(source);
    EXPECT_EQ(TSunBuildingEx::GetTopElevation(m), 20);
    EXPECT_EQ(m.GetBaseElevation(), -5);
}

// Two overlapping blocks give one plan region of their united area.
TEST_F(ModelShadow, PlanRegionUnitesOutlines) {
    TSunBuildingEx m(true);
    m.Buildings.Append(box(0, 0, 10000, 10000, 0, 3000));
    m.Buildings.Append(box(5000, 5000, 15000, 15000, 0, 3000));
    ASSERT_EQ(m.BuildPlanRegion(), 1);
    double area = 0;
    ASSERT_EQ(m.PlanRegion->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, 175e6, 1.0);
}

// Morning and afternoon against fresh subjects, then the same subject reused across periods and
// heights: every answer must be the fresh one.
TEST_F(ModelShadow, TimeStepTestAndItsCache) {
    auto object = block();
    for (const Period& p : {kMorning, kAfternoon}) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(step_test(*object, *tower(), p), p.shaded);
        EXPECT_EQ(range_test(*object, *tower(), p), p.shaded);
    }
    auto subject = tower();
    const Period order[] = {kAfternoon, kMorning, kAfternoon, kMorning};
    for (const Period& p : order) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(step_test(*object, *subject, p), p.shaded);
        EXPECT_EQ(range_test(*object, *subject, p), p.shaded);
    }
    EXPECT_EQ(subject->DayShadows.Length(), 2);   // one day per period
    // Heights within snap share a day; the cached day answers as the first run did.
    EXPECT_EQ(step_test(*object, *subject, kMorning, VskGeLib::_DIST_SNAP / 2), 1);
    EXPECT_EQ(subject->DayShadows.Length(), 2);
    // A plane above the tower's top: no shadow, whatever an earlier height cached.
    EXPECT_EQ(step_test(*object, *subject, kMorning, 150), 0);
    EXPECT_EQ(range_test(*object, *subject, kMorning, 150), 0);
    EXPECT_EQ(subject->DayShadows.Length(), 3);
}

// A step without any shadow says so, with its clock time.
TEST_F(ModelShadow, StepWithoutShadowIsReported) {
    auto object = block();
    auto subject = tower();
    EXPECT_EQ(object->BuildShadowOnModel(*subject, kLongitude, kLatitude, kWinterDeclination, 580, 580, 20, 200), 0);
    EXPECT_NE(printed().find(" 建筑T在09:40无法计算出阴影轮廓!"), std::string::npos) << printed();
    // A step of 0 tests the start minute once rather than looping.
    EXPECT_EQ(object->BuildShadowOnModel(*subject, kLongitude, kLatitude, kWinterDeclination, 480, 540, 0, 0), 1);
}

TEST_F(ModelShadow, ShadingTableRows) {
    const std::wstring long_name(300, L'楼');
    struct Case {
        const char* name;
        int columns;
        std::wstring subjects;
        const wchar_t* floor;
        const wchar_t* window;
        int expected_floor, expected_window;
        std::vector<std::wstring> expected_subjects;
    } cases[] = {
        {"two columns leave the limits", 2, L"A座, B座", L"", L"", 0, 0, {L"A座", L"B座"}},
        {"four columns", 4, L"A座；C", L"3", L"12", 3, 12, {L"A座", L"C"}},
        {"long names are kept whole", 3, L"x," + long_name, L"7", L"", 7, 0, {L"x", long_name}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDbSheet sheet;
        ASSERT_TRUE(sheet.InitSheet(1, c.columns, 10, 10));
        sheet(0, 0).SetText(L"O");
        sheet(0, 1).SetText(c.subjects.c_str());
        if (c.columns > 2) sheet(0, 2).SetText(c.floor);
        if (c.columns > 3) sheet(0, 3).SetText(c.window);
        TObjectSubjectRel row;
        row.Subjects.AddString(L"stale");
        ASSERT_EQ(ReadShadingTableRow(row, sheet, 0), 1);
        EXPECT_EQ(row.ObjectName.str(), L"O");
        EXPECT_EQ(row.FloorLimit, c.expected_floor);
        EXPECT_EQ(row.WindowLimit, c.expected_window);
        ASSERT_EQ(row.Subjects.Length(), static_cast<int>(c.expected_subjects.size()));
        for (int i = 0; i < row.Subjects.Length(); ++i) EXPECT_EQ(std::wstring(row.Subjects[i]), c.expected_subjects[i]);
        EXPECT_EQ(ReadShadingTableRow(row, sheet, 1), 0);   // past the last row
    }
    TDbSheet narrow;
    ASSERT_TRUE(narrow.InitSheet(2, 1, 10, 10));
    TObjectSubjectRel row;
    EXPECT_EQ(ReadShadingTableRow(row, narrow, 0), 0);
}

// Windows of one building name, any letter case, within the row's floor limit.
TEST_F(ModelShadow, CollectWindowsByNameAndLimits) {
    setenv("CADHOST_SUPPORT_DIR", (std::string(SUITE_SOURCE_DIR) + "/support").c_str(), 1);
    acdbRegApp(L"_INSOLAR");
    struct Window {
        const wchar_t* building;
        int floor;
    } windows[] = {{L"a座", 1}, {L"A座", 3}, {L"a座", 4}, {L"B座", 1}, {L"a座", 5}};
    for (const auto& w : windows) {
        ASSERT_EQ(InsertSunWindowBlock(TADSGePoint3d(w.floor * 2000.0, 0, 0), 0, TADSGePoint3d(1200, 0, 1500), w.floor, 1),
                  RTNORM)
            << printed();
        TEntitySet last;
        ASSERT_EQ(last.GetLast(), RTNORM);
        TRBList xdata;
        xdata.Append(1001, L"_INSOLAR").Append(1000, w.building).Append(1000, L"G");
        MoveWindowAttribsToTextLayer(last, xdata);
    }
    struct Case {
        const char* name;
        int floor_limit;
        bool with_row;
        std::string floors;
    } cases[] = {
        {"no row", 0, false, "1345"},
        {"limit 3", 3, true, "13"},
        {"limit 0 drops nothing", 0, true, "1345"},
        {"negative limit drops nothing", -1, true, "1345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSunBuildingEx model(true);
        model.Name = L"A座";
        TObjectSubjectRel row;
        row.FloorLimit = c.floor_limit;
        EXPECT_EQ(TSunBuildingEx::CollectWindows(model, c.with_row ? &row : nullptr), 1);
        std::string floors;
        for (int i = 0; i < model.Windows.Length(); ++i) floors += std::to_string(model.Windows[i]->FloorNo);
        EXPECT_EQ(floors, c.floors);
    }
    TSunBuildingEx nameless(true);
    EXPECT_EQ(TSunBuildingEx::CollectWindows(nameless, nullptr), 0);
}

TEST_F(ModelShadow, ModelsSortAndFindByLabel) {
    TDPtrList<TSunBuildingEx> models(1);
    for (const wchar_t* name : {L"10号楼", L"2号楼", L"b", L"A"}) {
        auto* m = new TSunBuildingEx(true);
        m->Name = name;
        models.Append(m);
    }
    models.QuickSort(TSunBuildingEx::CompareName);
    std::wstring order;
    for (int i = 0; i < models.Length(); ++i) order += models[i]->Name.str() + L" ";
    EXPECT_EQ(order, L"2号楼 10号楼 A b ");
    TSunBuildingEx* found = models.Find<const wchar_t>(L"a", TSunBuildingEx::CompareLabel);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name.str(), L"A");
}

}  // namespace

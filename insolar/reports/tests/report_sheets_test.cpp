// The report sheet builders in memory: the building list in both drawing units, the shading
// table computed on a small site (a tower east of a low block, whose morning shadow falls on the
// block; the geometry of the core's shading tests) or copied from a picked relation table, and
// the report window sheet of south-facing windows at the equinox, where the sun stands in front
// of the facade from 8:00 to 16:00 and a long wall to the south hides it completely.
#include "insolar/reports/report_sheets.h"

#include "box_building.h"

#include "insolar/reports/sun_report.h"
#include "insolar/reports/window_sheet.h"

#include "insolar/core/result_table.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/shell/sun_config.h"
#include "insolar/shell/sun_settings.h"
#include "insolar/shell/sun_std.h"
#include "insolar/shell/ui/table_dialogs.h"

#include "nexcore/drawing.h"
#include "nexcore/sheet.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbregion.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace insolar::reports;
using Models = TDPtrList<TSunBuildingEx>;

constexpr double kLongitude = 116.31666666666666;
constexpr double kLatitude = 39.95;
constexpr double kWinterDeclination = -23.44;

using model_test::box_building;
constexpr auto box = box_building;

std::unique_ptr<TSunBuildingEx> model(const wchar_t* name, TSunBuilding* b = nullptr) {
    auto m = std::make_unique<TSunBuildingEx>(/*owns=*/true);
    m->Name = name;
    if (b) m->Buildings.Append(b);
    return m;
}
/// The block: 10 x 10, 10 high.
std::unique_ptr<TSunBuildingEx> block(const wchar_t* name) { return model(name, box(0, 20, 10, 30, 0, 10)); }
/// A tower: 10 x 10, 100 high, east of the block: it shades the block in the morning.
std::unique_ptr<TSunBuildingEx> tower(const wchar_t* name) { return model(name, box(30, 0, 40, 10, 0, 100)); }

/// A list that borrows `models`.
void borrow(Models& list, std::initializer_list<TSunBuildingEx*> models) {
    for (TSunBuildingEx* m : models) list.Append(m);
}

std::wstring text(TDbSheet& sheet, int r, int c) { return sheet(r, c).GetText(); }

/// A drawing, answers from a script, the printed lines, and one current standard (true solar
/// time, one test point, total effective sunlight, no minimum angle); the report's switches are
/// put back afterwards.
class ReportSheets : public ::testing::Test {
protected:
    void SetUp() override {
        VskSubExport::RegisterClassId();
        VskSubExport::RegisterEntityClasses();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        standard.TimeBasis = 0;
        standard.WinMethod = 0;
        standard.StatMethod = 0;
        standard.MinWallAngle = 0;
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        TSunSettings::CurCity = L"北京";
        TSunConfig::Flags = 0;
        CSunReportDlg::UseExisting = 0;
        CWinTableDlg::SkipUpper = 0;
        answer("");
    }
    void TearDown() override {
        scope_.reset();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        TSunSettings::CurCity = saved_.city;
        TSunConfig::Flags = saved_.flags;
        TSunConfig::AlarmMinutes = saved_.alarm;
        CSunReportDlg::UseExisting = saved_.use_existing;
        CWinTableDlg::SkipUpper = saved_.skip_upper;
    }
    void answer(const std::string& script) {
        scope_.reset();
        in_.clear();
        in_.str(script);
        out_.str("");
        reader_ = std::make_unique<ui::ScriptReader>(in_, /*terminal=*/false, "test.scr", &out_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    std::string printed() const { return out_.str(); }

    std::istringstream in_;
    std::ostringstream out_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
    std::unique_ptr<AcDbDatabase> db_ = std::make_unique<AcDbDatabase>();
    struct {
        CString city = TSunSettings::CurCity;
        int flags = TSunConfig::Flags, alarm = TSunConfig::AlarmMinutes;
        int use_existing = CSunReportDlg::UseExisting, skip_upper = CWinTableDlg::SkipUpper;
    } saved_;
};

// ---------------------------------------------------------------------------------------------
// Building list

// 50 m of height reads "50.00" in both units; the header, widths and left alignment are the
// list's own, and the caller places it.
TEST_F(ReportSheets, BuildingListInMillimetresAndMetres) {
    struct Case {
        const char* name;
        bool metres;
        double base, top;
    };
    const Case cases[] = {{"millimetres", false, 0, 50000}, {"metres", true, 0, 50}, {"raised", false, 1500, 51500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db_->setInsunits(c.metres ? AcDb::kUnitsMeters : AcDb::kUnitsMillimeters);
        auto a = model(L"1#", box(0, 0, 10, 10, c.base, c.top - c.base));
        auto b = model(L"2#", box(20, 0, 30, 10, c.base, (c.top - c.base) / 2));
        Models list(/*own_items=*/0);
        borrow(list, {a.get(), b.get()});
        std::unique_ptr<TDbSheet> sheet(BuildBuildingSheet(list, L"基地内拟建建筑"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_STREQ(sheet->GetTitleText(), L"基地内拟建建筑");
        ASSERT_EQ(sheet->GetRowNum(), 3);
        ASSERT_EQ(sheet->GetColumnNum(), 4);
        const wchar_t* header[] = {L"编号(名称)", L"使用性质", L"层数", L"高度(米)"};
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(text(*sheet, 0, col), header[col]);
            EXPECT_EQ(sheet->GetColumnWidth(col), 20);
        }
        EXPECT_EQ(text(*sheet, 1, 0), L"1#");
        EXPECT_EQ(text(*sheet, 1, 3), L"50.00");
        EXPECT_EQ(text(*sheet, 2, 3), L"25.00");
        EXPECT_EQ(text(*sheet, 1, 1) + text(*sheet, 1, 2), L"");
        EXPECT_EQ(sheet->GetGridStyle().GetHorMode(), AcDb::kTextLeft);
        EXPECT_EQ((*sheet)(1, 0).GetGridStyle().GetHorMode(), AcDb::kTextLeft);
        EXPECT_EQ(sheet->GetRow(1)->GetRowHeightStyle(), 3);
        EXPECT_EQ(sheet->GetLocation(), AcGePoint3d(0, 0, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Shading table, computed

class ShadingSheet : public ReportSheets {
protected:
    TSunAnaParam morning() const {
        TSunAnaParam p;
        p.Longitude = kLongitude;
        p.Latitude = kLatitude;
        p.Declination = kWinterDeclination;
        p.StartMinute = 480;
        p.EndMinute = 540;
        p.Step = 20;
        return p;
    }
};

// The object lists the towers that shade it in label order across the lists, never itself (not
// under a name differing in case either); an object that is also proposed is a candidate once;
// the header and the fifth column are the table's own.
TEST_F(ShadingSheet, CandidatesInLabelOrderNeverTheObjectItself) {
    auto object = block(L"B");
    auto same_name = tower(L"b");    // would shade, but bears the object's name
    auto t10 = tower(L"T10");
    auto t2 = tower(L"T2");
    auto planned = tower(L"P");      // an object and a proposed building at once
    planned->Mark = 1;
    Models objects(0), existing(0), proposed(0);
    borrow(objects, {object.get(), planned.get()});
    borrow(existing, {t10.get(), same_name.get()});
    borrow(proposed, {planned.get(), t2.get()});
    std::unique_ptr<TDbSheet> sheet(BuildShadingRelationSheet(morning(), objects, existing, proposed));
    ASSERT_NE(sheet, nullptr) << printed();
    EXPECT_STREQ(sheet->GetTitleText(), L"主客体遮挡关系表");
    ASSERT_EQ(sheet->GetColumnNum(), 5);
    ASSERT_EQ(sheet->GetRowNum(), 3);
    EXPECT_EQ(text(*sheet, 0, 4), L"对其产生遮挡的建筑编号");
    EXPECT_EQ(sheet->GetColumnWidth(4), 60);
    EXPECT_EQ(sheet->GetColumn(4)->GetGridStyle()->GetHorMode(), AcDb::kTextLeft);
    EXPECT_EQ(text(*sheet, 1, 0), L"B");
    EXPECT_EQ(text(*sheet, 1, 4), L"P, T2, T10");
    // The towers stand on one another's place: none shades the other's plan from within.
    EXPECT_EQ(text(*sheet, 2, 0), L"P");
    EXPECT_EQ(text(*sheet, 2, 4).find(L"P"), std::wstring::npos) << text(*sheet, 2, 4);
}

// The configuration decides which tests run, seen in the caches each test leaves in the
// candidate: the range test its range region, the shadow test its day of shadows.
TEST_F(ShadingSheet, ConfigurationChoosesTheTests) {
    struct Case {
        const char* name;
        int flags;
        bool range, shadows;
    };
    const Case cases[] = {
        {"shadow test alone", 0, false, true},
        {"advanced: range test alone", TSunConfig::kAdvancedOcclusion, true, false},
        {"range limited: both", TSunConfig::kLimitObjectRangeOcclusion, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunConfig::Flags = c.flags;
        auto object = block(L"B");
        auto subject = tower(L"T");
        Models objects(0), existing(0), proposed(0);
        borrow(objects, {object.get()});
        borrow(existing, {subject.get()});
        std::unique_ptr<TDbSheet> sheet(BuildShadingRelationSheet(morning(), objects, existing, proposed));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(text(*sheet, 1, 4), L"T");
        EXPECT_EQ(subject->ObjectRange != nullptr, c.range);
        EXPECT_EQ(subject->DayShadows.Length() > 0, c.shadows);
    }
}

// An object without a plan region says so in its row; a break ends without a table.
TEST_F(ShadingSheet, NoPlanRegionAndBreak) {
    auto empty = model(L"A");
    auto object = block(L"B");
    auto subject = tower(L"T");
    Models objects(0), existing(0), proposed(0);
    borrow(objects, {empty.get(), object.get()});
    borrow(existing, {subject.get()});
    std::unique_ptr<TDbSheet> sheet(BuildShadingRelationSheet(morning(), objects, existing, proposed));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(text(*sheet, 1, 4), L"无法创建投影区域，请检查模型!");
    EXPECT_EQ(text(*sheet, 2, 4), L"T");
    answer("@BREAK\n");
    EXPECT_EQ(BuildShadingRelationSheet(morning(), objects, existing, proposed), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Shading table, picked

// With the report option on, the relation comes from a picked two-column table whose rows name
// the objects in order (letter case aside); any other shape or name prints its message and
// builds nothing, as does a cancelled pick or an entity that is no table.
TEST_F(ShadingSheet, PickedRelationTable) {
    CSunReportDlg::UseExisting = 1;
    const char* kCount = "选择错误!遮挡分析表中的客体个数与己选择的客体数量不一致!";
    const char* kName = "选择错误!遮挡分析表中的客体名称必须与己选择的客体一致!";
    struct Case {
        const char* name;
        std::vector<std::vector<const wchar_t*>> rows;   // the picked table, header row first
        std::string pick;
        const char* message;   // null: accepted
    };
    const Case cases[] = {
        {"names differ in case only", {{L"客体编号", L"遮挡主体"}, {L"a1", L"T, U"}, {L"B", L""}}, "0,-10\n", nullptr},
        {"a row more", {{L"客体编号", L"遮挡主体"}, {L"A1", L""}, {L"B", L""}, {L"C", L""}}, "0,-10\n", kCount},
        {"a row less", {{L"客体编号", L"遮挡主体"}, {L"A1", L""}}, "0,-10\n", kCount},
        {"three columns", {{L"客体编号", L"遮挡主体", L""}, {L"A1", L"", L""}, {L"B", L"", L""}}, "0,-10\n", kCount},
        {"another name", {{L"客体编号", L"遮挡主体"}, {L"A1", L""}, {L"C", L""}}, "0,-10\n", kName},
        {"pick cancelled", {{L"客体编号", L"遮挡主体"}, {L"A1", L""}, {L"B", L""}}, "@ESC\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        auto* table = new TDbSheet;
        table->InitSheet(static_cast<int>(c.rows.size()), static_cast<int>(c.rows[0].size()), 7, 25);
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t col = 0; col < c.rows[r].size(); ++col)
                (*table)(static_cast<int>(r), static_cast<int>(col)).SetText(c.rows[r][col]);
        table->SetLocation(AcGePoint3d(0, 0, 0));
        ASSERT_FALSE(VskExport::AddToModelSpace(table, 1).isNull());
        answer(c.pick);
        auto a = block(L"A1");
        auto b = block(L"B");
        Models objects(0), none(0);
        borrow(objects, {a.get(), b.get()});
        std::unique_ptr<TDbSheet> sheet(BuildShadingRelationSheet(TSunAnaParam{}, objects, none, none));
        EXPECT_NE(printed().find("选择图中己有遮挡分析表<退出>:"), std::string::npos) << printed();
        if (c.message) {
            EXPECT_EQ(sheet, nullptr);
            if (*c.message) {
                EXPECT_NE(printed().find(c.message), std::string::npos) << printed();
            }
            continue;
        }
        ASSERT_NE(sheet, nullptr) << printed();
        EXPECT_EQ(text(*sheet, 1, 0), L"A1");
        EXPECT_EQ(text(*sheet, 1, 4), L"T, U");
        EXPECT_EQ(text(*sheet, 2, 4), L"");
    }
}

// ---------------------------------------------------------------------------------------------
// Report window sheet

/// South-facing windows at the equinox in Beijing, from 8:00 to 16:00 at a step of 10 minutes.
class ReportWindows : public ReportSheets {
protected:
    TSunAnaParam day(int step = 10) const {
        TSunAnaParam p;
        p.Longitude = kLongitude;
        p.Latitude = kLatitude;
        p.Declination = 0;
        p.StartMinute = 480;
        p.EndMinute = 960;
        p.Step = step;
        return p;
    }
    /// A window of position `pos` on `floor` of `household`, 1.5 m wide with its sill 3 m a floor
    /// from 1.5 m, facing south at `x`.
    TWinSunlightInfo* add_window(int floor, int pos, const wchar_t* household, double x = 0) {
        auto* w = new TWinSunlightInfo;
        w->FloorNo = floor;
        w->WindowNo = pos;
        w->Household = household;
        w->Width = 1500;
        w->Height = 1500;
        w->Rotation = 0;   // faces rotation - 90°: south
        w->Center = TADSGePoint3d(x, 0, 1500 + (floor - 1) * 3000.0);
        building_->Windows.Append(w);
        return w;
    }
    /// A wall 1 m south of the facade, 2 km long and 1 km high: no sun reaches the windows.
    std::unique_ptr<TSunBuildingEx> wall() const { return model(L"墙", box(-1e6, -3000, 1e6, -1000, 0, 1e6)); }

    TDbSheet* build(Models& standing, Models& added, int order, double minimum, int step = 10) {
        return BuildReportWindowSheet(day(step), *building_, standing, added, order, minimum);
    }

    std::unique_ptr<TSunBuildingEx> building_ = model(L"3#");
    Models none_{0};
};

// A window lit over the whole period is credited 480 minutes: the first and last samples count
// half a step; a window behind the wall has no period ("0") and no sunlight.
TEST_F(ReportWindows, HalfStepsAtBothEnds) {
    add_window(1, 1, L"101");
    auto w = wall();
    Models walls(0);
    borrow(walls, {w.get()});
    std::unique_ptr<TDbSheet> sheet(build(none_, walls, 0, 60));
    ASSERT_NE(sheet, nullptr) << printed();
    ASSERT_EQ(sheet->GetColumnNum(), 9);
    EXPECT_EQ(text(*sheet, 2, 5), L"08:00");
    EXPECT_EQ(text(*sheet, 2, 4), L"08:00～16:00");
    EXPECT_EQ(text(*sheet, 2, 7), L"00:00");
    EXPECT_EQ(text(*sheet, 2, 6), L"0");
    // The window keeps the periods of the state after construction.
    EXPECT_EQ(building_->Windows[0]->Periods.Length(), 0);
    EXPECT_EQ(text(*sheet, 2, 3), L"1.50");
}

// Colours against the minimum, compared exactly: a duration equal to the minimum passes and,
// with the alarm on, is coloured 3; after construction below it: 1 when before passed or the
// window lost nothing, 2 when before failed too and the window lost time.
TEST_F(ReportWindows, ColoursAgainstTheMinimum) {
    add_window(1, 1, L"101");
    auto w = wall();
    struct Case {
        const char* name;
        bool wall_added, alarm;
        double minimum;
        int before, after;
    };
    const Case cases[] = {
        {"equal to the minimum passes", false, false, 480, 0, 0},
        {"equal to the minimum, alarm", false, true, 480, kColourAlarm, kColourAlarm},
        {"after fails, before passed", true, false, 300, 0, kColourFails},
        {"both fail, after worse", true, false, 600, kColourFails, kColourWorse},
        {"both fail, no loss", false, false, 600, kColourFails, kColourFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSunConfig::Flags = c.alarm ? TSunConfig::kManagementAlarm : 0;
        TSunConfig::AlarmMinutes = 5;
        Models added(0);
        if (c.wall_added) borrow(added, {w.get()});
        std::unique_ptr<TDbSheet> sheet(build(none_, added, 0, c.minimum));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ((*sheet)(2, 5).GetGridStyle().GetTextColor(), c.before);
        EXPECT_EQ((*sheet)(2, 4).GetGridStyle().GetTextColor(), c.before);
        EXPECT_EQ((*sheet)(2, 7).GetGridStyle().GetTextColor(), c.after);
    }
}

// A proposed building gets the one-state layout, its standing models tested alone.
TEST_F(ReportWindows, ProposedBuildingHasOneState) {
    add_window(1, 1, L"101");
    building_->Mark = 1;
    auto w = wall();
    Models standing(0);
    borrow(standing, {w.get()});
    std::unique_ptr<TDbSheet> sheet(build(standing, none_, 2, 60));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetColumnNum(), 7);
    ASSERT_EQ(sheet->GetRowNum(), 2);
    EXPECT_EQ(text(*sheet, 1, 4), L"0");
    EXPECT_EQ((*sheet)(1, 5).GetGridStyle().GetTextColor(), kColourFails);
}

// Order 1 folds floors 3, 4 and 5 of one position with equal sunlight into "3～5".
TEST_F(ReportWindows, OrderOneFoldsEqualFloors) {
    for (int floor : {3, 4, 5}) add_window(floor, 1, L"A");
    std::unique_ptr<TDbSheet> sheet(build(none_, none_, 1, 60));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetRowNum(), 3);
    EXPECT_EQ(text(*sheet, 2, 0), L"1");
    EXPECT_EQ(text(*sheet, 2, 1), L"3～5");
    EXPECT_EQ(text(*sheet, 2, 3), L"7.50～13.50");
}

// Order 2 with the upper-floor option: of two rows of one household and position with different
// sunlight the later goes when neither is coloured, and stays when both are coloured 3. The
// second window stands where a tall block to its south-east takes part of its morning.
TEST_F(ReportWindows, OrderTwoDropsSatisfiedUpperRows) {
    add_window(1, 1, L"A");
    add_window(2, 1, L"A", 100000);
    auto east = model(L"东", box(105000, -10000, 110000, -5000, 0, 1e6));
    Models standing(0);
    borrow(standing, {east.get()});
    struct Case {
        const char* name;
        bool skip, alarm;
        int rows;
    };
    const Case cases[] = {
        {"uncoloured: the upper row goes", true, false, 3},
        {"option off", false, false, 4},
        {"coloured 3 stays", true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinTableDlg::SkipUpper = c.skip ? 1 : 0;
        TSunConfig::Flags = c.alarm ? TSunConfig::kManagementAlarm : 0;
        TSunConfig::AlarmMinutes = 1000;
        std::unique_ptr<TDbSheet> sheet(build(standing, none_, 2, 0));
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->GetRowNum(), c.rows);
        EXPECT_EQ(text(*sheet, 2, 2), L"1");
        if (c.rows == 4) {
            EXPECT_NE(text(*sheet, 2, 5), text(*sheet, 3, 5));   // the sunlight differs
        }
    }
}

// A break, or a step that never ends, gives no table.
TEST_F(ReportWindows, BreakAndUnusableStep) {
    add_window(1, 1, L"101");
    answer("@BREAK\n");
    EXPECT_EQ(build(none_, none_, 0, 60), nullptr);
    answer("");
    EXPECT_EQ(build(none_, none_, 0, 60, /*step=*/0), nullptr);
    EXPECT_FALSE(printed().empty());
}

// ---------------------------------------------------------------------------------------------
// The reports' count line

namespace count_line {

/// One data row of a window sheet: its floor text (column 2) and the colours of its before
/// (column 5) and after (column 7) durations.
struct Row {
    const wchar_t* floor;
    int before, after;
};

std::unique_ptr<TDbSheet> sheet(const wchar_t* title, int columns, const std::vector<Row>& rows) {
    auto s = std::make_unique<TDbSheet>();
    s->SetTitleText(title);
    s->InitSheet(static_cast<int>(rows.size()) + 2, columns, 7, 20);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 2;
        (*s)(r, 2).SetText(rows[i].floor);
        (*s)(r, 5).GetGridStyle().SetTextColor(rows[i].before);
        if (columns > 7) (*s)(r, 7).GetGridStyle().SetTextColor(rows[i].after);
    }
    return s;
}

std::vector<Row> repeat(int n, Row row) { return std::vector<Row>(static_cast<size_t>(n), row); }
std::vector<Row> operator+(std::vector<Row> a, const std::vector<Row>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace count_line

TEST(ReportCountLine, CountsFailingAndWorsenedWindows) {
    using count_line::Row;
    using count_line::repeat;
    using count_line::operator+;
    struct Case {
        const char* name;
        const wchar_t* title;
        int columns;
        std::vector<Row> rows;
        const wchar_t* line;   // null: no count line
    };
    const Case cases[] = {
        {"4 red before; 2 red and 3 yellow after", L"3#楼窗分析表", 9,
         repeat(4, {L"1", 1, 0}) + repeat(2, {L"2", 0, 1}) + repeat(3, {L"3", 0, 2}),
         L"建设前：4个，建设后：5个，恶化：3个，增加：1个"},
        {"6 red before, the same after: the increase is negative", L"3#楼窗分析表", 9,
         repeat(6, {L"1", 1, 0}) + repeat(2, {L"2", 0, 1}) + repeat(3, {L"3", 0, 2}),
         L"建设前：6个，建设后：5个，恶化：3个，增加：-1个"},
        {"a folded red row 3～7 counts 5", L"3#楼窗分析表", 9, {{L"3～7", 1, 1}},
         L"建设前：5个，建设后：5个，恶化：0个，增加：0个"},
        {"one state: the after wording", L"1#楼窗分析表", 7, repeat(2, {L"1", 1, 0}),
         L"建设前：0个，建设后：2个，恶化：0个，增加：0个"},
        {"no window sheet title", L"主客体遮挡关系表", 9, {{L"1", 1, 1}}, nullptr},
        {"six columns", L"3#楼窗分析表", 6, {{L"1", 1, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = count_line::sheet(c.title, c.columns, c.rows);
        CString line = L"unchanged";
        EXPECT_EQ(insolar::reports::ReportCountLine(*s, line), c.line != nullptr);
        EXPECT_EQ(std::wstring(line), c.line ? c.line : L"unchanged");
    }
}

}  // namespace

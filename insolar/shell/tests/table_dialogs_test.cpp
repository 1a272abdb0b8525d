// The window and point table dialogs driven by scripts: the building groups collected from the
// drawing, their order and lists on OK, and the sort and numbering rules.
#include "insolar/shell/ui/table_dialogs.h"

#include <gtest/gtest.h>

#include "dialog_script.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "insolar/shell/sun_settings.h"
#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/resbuf.h"
#include "platform/mfc/ui/driver.h"
#include "platform/mfc/ui/script_reader.h"

namespace {

using dialog_test::Outcome;
using dialog_test::run;

// Copies the list into wstrings in order, for whole-list comparison.
std::vector<std::wstring> names(TWCStringList& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Length(); ++i) out.emplace_back(list[i]);
    return out;
}

// Reset first, so a reused list holds only the given items.
void fill(TWCStringList& list, std::initializer_list<const wchar_t*> items) {
    list.Reset();
    for (const wchar_t* item : items) list.AddString(item);
}

class TableDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSTermTables();
        while (TSunSettings::StdList.GetCount()) RemoveSunStd(0);
        TSunStdSet standard;
        AddSunStd(&standard);
        TSunSettings::CurStdIndex = 0;
        VskSubExport::RegisterClassId();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        // The xdata below names _INSOLAR, and an xdata application name must be registered in the
        // database before setXData accepts it.
        acdbRegApp(L"_INSOLAR");
    }
    // Clears the working database before the fixture destroys db_, so it does not point at a
    // deleted database.
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    // A building outline: a circle of `thickness` on `layer` with the building data of `group`.
    void building(const wchar_t* layer, double thickness, const wchar_t* group) {
        InitLayer(layer);
        auto* c = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1000);
        c->setLayer(layer);
        c->setThickness(thickness);
        // The xdata is the application name followed by two strings: 楼 and the group.
        resbuf* data = acutBuildList(1001, L"_INSOLAR", 1000, L"楼", 1000, group, 0);
        c->setXData(data);
        acutRelRb(data);
        // A null id means the circle did not reach model space, and the test stops there.
        ASSERT_FALSE(VskExport::AddToModelSpace(c).isNull());
    }
    std::unique_ptr<AcDbDatabase> db_;
};

// Only the thick outlines on building layers that carry a group count. The subject group passed in
// stays first, and the rest come as G1, G2, g10. The two spellings G2 and g2 give one entry.
TEST_F(TableDialogsTest, GroupsComeFromTheDrawingOnceEachInLabelOrder) {
    building(LAY_SUN_BUILD, 30000, L"g10");
    building(LAY_SUN_BUILD, 30000, L"G2");
    building(LAY_ROOF, 30000, L"g2");        // the same group in other letters
    building(LAY_SUN_BUILD, 30000, L"G1");
    building(LAY_SUN_BUILD, 30000, L"主体");  // the subject group itself
    building(LAY_SUN_BUILD, 5, L"thin");     // too thin to be a building
    building(L"WALL", 30000, L"elsewhere");  // not a building layer
    building(LAY_SUN_BUILD, 30000, L"");      // no group

    struct Case {
        const char* name;
        const char* script;
        std::vector<std::wstring> expected;
    };
    // List 1192 holds the groups after the subject. Dragging row 2 (g10) to row 0 puts it first,
    // and dropping out row 0 removes G1. Cancelling grouping empties the list, subject included.
    const Case cases[] = {
        {"as listed", "\n", {L"主体", L"G1", L"G2", L"g10"}},
        {"dragged first", "@1192:drag=2,0\n\n", {L"主体", L"g10", L"G1", L"G2"}},
        {"one dropped out of the list", "@1192:dropout=0\n\n", {L"主体", L"G2", L"g10"}},
        {"reset after a change", "@1192:dropout=0\n@重新设置\n\n", {L"主体", L"G1", L"G2", L"g10"}},
        {"grouping cancelled", "@取消分组分析\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWCStringList groups;
        fill(groups, {L"主体"});
        // The list is passed by pointer and rewritten by the dialog on OK.
        CSunAdvanceDlg d(L"窗日照表(分组)", &groups);
        Outcome r = run(d, c.script);
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_EQ(names(groups), c.expected) << r.out;
    }
}

TEST_F(TableDialogsTest, ApprovalTableMovesGroupsBetweenExistingAndProposed) {
    TWCStringList existing, proposed;
    fill(existing, {L"A", L"B"});
    fill(proposed, {L"C"});
    {
        CSunTableDlg d(0, &existing, &proposed);
        // B is dragged to row 0, then row 0 is dropped into list 1194 at position 1, so it lands
        // after C.
        Outcome r = run(d, "@1192:drag=1,0\n@1192:drop=0,1194,1\n\n");
        ASSERT_EQ(r.code, IDOK) << r.out;
    }
    EXPECT_EQ(names(existing), std::vector<std::wstring>({L"A"}));
    EXPECT_EQ(names(proposed), std::vector<std::wstring>({L"C", L"B"}));

    // Cancel leaves the lists as passed in; a deleted item cannot happen here.
    fill(existing, {L"A", L"B"});
    fill(proposed, {L"C"});
    CSunTableDlg d(0, &existing, &proposed);
    Outcome r = run(d, "@1192:drop=0,1194,0\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_EQ(names(existing), std::vector<std::wstring>({L"A", L"B"}));
}

TEST_F(TableDialogsTest, ApprovalTablesKeepASortOrderOfTheirOwn) {
    TWCStringList existing, proposed;
    double lon, lat, decl, teq, min_hours;
    int start, end, step, orient, sort;
    {
        CSunTableDlg d(0, &existing, &proposed);
        // 90 in field 1229 comes back as 1.5 hours.
        ASSERT_EQ(run(d, "@分钟\n@1229=90\n\n").code, IDOK);
        d.GetSunParams(lon, lat, decl, teq, start, end, step, orient, sort, min_hours);
        EXPECT_EQ(sort, 2) << "户号-窗位-层号";
        EXPECT_DOUBLE_EQ(min_hours, 1.5);
    }
    CWinTableDlg plain;
    ASSERT_EQ(run(plain, "\n").code, IDOK);
    plain.GetSunParams(lon, lat, decl, teq, start, end, step, orient, sort, min_hours);
    EXPECT_EQ(sort, 1) << "the window table's own order";
}

TEST_F(TableDialogsTest, PointTableFloorHeightOnlyWithAutomaticFloors) {
    TWCStringList existing, proposed;
    fill(existing, {L"A"});
    double height = -1;
    {
        CSunPtTableDlg d(1, &existing, &proposed);
        ASSERT_EQ(run(d, "\n").code, IDOK);
        // Without automatic floors, the floor height is 0.
        d.GetFloorHeight(height);
        EXPECT_DOUBLE_EQ(height, 0);
    }
    CSunPtTableDlg d(1, &existing, &proposed);
    Outcome r = run(d, "@自动分层\n@层高=2800\n\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    d.GetFloorHeight(height);
    EXPECT_DOUBLE_EQ(height, 2800);
    EXPECT_EQ(names(existing), std::vector<std::wstring>({L"A"}));
}

}  // namespace

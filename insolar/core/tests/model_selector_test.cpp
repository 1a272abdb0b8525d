// Model selection on a drawing of every kind of object: which records each selector flag and
// operation makes, grouping by building name, and the group query.
#include "insolar/core/model_selector.h"

#include "editor_session.h"
#include "selection_fixture.h"

#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using insolar_core_test::EditorSession;
using insolar_core_test::Labels;
using insolar_core_test::ModelFixture;

// This is the expected warning for one building name whose objects carry different groups. It
// includes the leading newline, and BuildingGroupsByName checks that it is printed only once.
constexpr const char* kGroupWarning = "\n警告：同属于建筑A的2个图元，具有不同的分组(G1, G2)";

/// The fixture drawing with a session that answers prompts from `script`.
struct Drawing {
    // The script answers prompts in order. With an empty script a prompt finds no input. Entity
    // classes are registered before the fixture drawing is filled.
    explicit Drawing(const std::string& script = "") : session(script) {
        VskSubExport::RegisterEntityClasses();
        insolar_core_test::fill_model_drawing(fixture);
    }
    template <class T>
    Labels labels(TDPtrList<T>& list) const {
        Labels out;
        for (int i = 0; i < list.Length(); ++i) out.insert(fixture.label_of_handle(list[i]->Handle.str()));
        return out;
    }
    // Window records are matched through the object id of their Insert, not through a Handle.
    Labels windows(TDPtrList<TWinSunlightInfo>& list) const {
        Labels out;
        for (int i = 0; i < list.Length(); ++i) out.insert(fixture.label_of(list[i]->Insert.ObjectId()));
        return out;
    }
    TEntitySet entity(const std::string& label) const { return TEntitySet(fixture.id_of(label)); }

    EditorSession session;
    ModelFixture fixture;
};

// Extruded objects of the model, and objects of faces.
const Labels kBuildings = {"slab", "lw-closed", "lw-g2", "2d-closed", "circle", "balcony"};
// These are the records expected when the whole drawing is selected. Objects in kBuildings become
// TSunBuilding records and those in kSources become TShadowSource records.
const Labels kSources = {"sloperoof", "landform", "face-3d", "mesh-3d", "mesh-ground", "dormer"};

// Both operators take the left set by value, so the constants above are never changed.
Labels operator+(Labels a, const Labels& b) {
    a.insert(b.begin(), b.end());
    return a;
}
Labels operator-(Labels a, const Labels& b) {
    for (const auto& l : b) a.erase(l);
    return a;
}

// kReadXData alone still prompts, while kSelectAll skips the prompt. AddSet is applied only with
// kAddSet and SubtractSet only with kSubtractSet. The added set goes in first, so an object both
// added and subtracted ends up absent.
TEST(ModelSelection, SelectorFlagsDecideTheSelection) {
    struct Case {
        const char* name;
        int flags;
        Labels add, subtract;
        Labels buildings, sources;
        bool prompted;
    };
    using S = TSunModelSelector;
    const Case cases[] = {
        {"prompted, ALL", S::kReadXData, {}, {}, kBuildings, kSources, true},
        {"whole drawing without a prompt", S::kSelectAll | S::kReadXData, {}, {}, kBuildings, kSources, false},
        // The added polyline is only 10 thick: the filter refuses it, the set adds it.
        {"add set", S::kSelectAll | S::kReadXData | S::kAddSet, {"lw-thick10"}, {}, kBuildings + Labels{"lw-thick10"},
         kSources, false},
        {"empty sets change nothing", S::kSelectAll | S::kReadXData | S::kAddSet | S::kSubtractSet, {}, {}, kBuildings,
         kSources, false},
        {"add set unused without its flag", S::kSelectAll | S::kReadXData, {"lw-thick10"}, {}, kBuildings, kSources, false},
        {"subtract set", S::kSelectAll | S::kReadXData | S::kSubtractSet, {}, {"slab", "dormer"},
         kBuildings - Labels{"slab"}, kSources - Labels{"dormer"}, false},
        {"add first, then subtract", S::kSelectAll | S::kReadXData | S::kAddSet | S::kSubtractSet, {"lw-thick10"},
         {"lw-thick10", "circle"}, kBuildings - Labels{"circle"}, kSources, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompted cases answer with ALL followed by an empty line. The others get an empty
        // script, so an unexpected prompt would find no answer.
        Drawing d(c.prompted ? "ALL\n\n" : "");
        TSunModelSelector selector(c.flags);
        for (const auto& l : c.add) selector.AddSet += d.entity(l);
        for (const auto& l : c.subtract) selector.SubtractSet += d.entity(l);
        // The argument 1 is the own_items flag seen in the filter test, so the lists own the
        // records they receive.
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        ASSERT_EQ(selector.SelectBuildings(buildings, sources, L"\n选择建筑模型:"), RTNORM) << d.session.printed();
        EXPECT_EQ(d.labels(buildings), c.buildings);
        EXPECT_EQ(d.labels(sources), c.sources);
        // The prompt text shows up in the printed output only when a prompt was issued.
        EXPECT_EQ(d.session.printed().find("选择建筑模型:") != std::string::npos, c.prompted) << d.session.printed();
    }
}

TEST(ModelSelection, NamesAreReadOnlyWhenAsked) {
    Drawing d;
    for (int flags : {TSunModelSelector::kSelectAll, TSunModelSelector::kSelectAll | TSunModelSelector::kReadXData}) {
        SCOPED_TRACE(flags);
        TSunModelSelector selector(flags);
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        ASSERT_EQ(selector.SelectBuildings(buildings, sources, L""), RTNORM);
        ASSERT_EQ(buildings.Length(), static_cast<int>(kBuildings.size()));
        int named = 0;
        for (int i = 0; i < buildings.Length(); ++i) named += buildings[i]->Name.IsEmpty() ? 0 : 1;
        // Names are taken from the extended data only with kReadXData. Five of the six buildings
        // then carry one.
        EXPECT_EQ(named, (flags & TSunModelSelector::kReadXData) ? 5 : 0);   // all but the 2D polyline carry names
    }
}

TEST(ModelSelection, VariantsTurnBuildingsIntoObstructions) {
    Drawing d;
    const int flags = TSunModelSelector::kSelectAll | TSunModelSelector::kReadXData;
    {
        TSunModelSelector selector(flags);
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        ASSERT_EQ(selector.SelectBuildingsSplitArcs(buildings, sources, L""), RTNORM);
        // The circle's outline has arcs, so it leaves the buildings and appears among the sources,
        // which grow by exactly one.
        EXPECT_EQ(d.labels(buildings), kBuildings - Labels{"circle"});   // the only outline with arcs
        EXPECT_EQ(sources.Length(), static_cast<int>(kSources.size()) + 1);
    }
    {
        TSunModelSelector selector(flags);
        TDPtrList<TShadowSource> sources(1);
        ASSERT_EQ(selector.SelectShadowSources(sources, L""), RTNORM);
        // Every building and face object becomes an obstruction, giving 12 sources, and each must
        // hold at least one item.
        EXPECT_EQ(sources.Length(), static_cast<int>(kBuildings.size() + kSources.size()));
        for (int i = 0; i < sources.Length(); ++i) EXPECT_GT(sources[i]->Length(), 0) << i;
    }
}

TEST(ModelSelection, SelectModelTakesWindowsAndComputesExtents) {
    Drawing d;
    TSunModelSelector selector(TSunModelSelector::kSelectAll | TSunModelSelector::kReadXData);
    std::unique_ptr<TSunBuildingEx> model(selector.SelectModel(L""));
    ASSERT_TRUE(model);
    EXPECT_EQ(d.labels(model->Buildings), kBuildings);
    EXPECT_EQ(d.labels(model->Sources), kSources);
    // The window record comes from the _SUNWD reference and the point record from the _SUNPT one.
    EXPECT_EQ(d.windows(model->Windows), (Labels{"window", "point"}));
    // Extents are checked only loosely. With buildings present they must have been narrowed from
    // the initial ±1e15.
    EXPECT_GT(model->ExtMin.x, -1e14);
    EXPECT_LT(model->ExtMax.x, 1e14);

}

TEST(ModelSelection, CancelledSelectionMakesNoModel) {
    // The script cancels the first prompt, and flags 0 means the selector does prompt, so no model
    // is made.
    Drawing d("@ESC\n");
    TSunModelSelector selector(0);
    EXPECT_EQ(selector.SelectModel(L"\n选择:"), nullptr);
}

TEST(ModelSelection, WindowsOnlyLeaveTheExtentsOpen) {
    VskSubExport::RegisterEntityClasses();
    EditorSession session("");
    ModelFixture fixture;
    fixture.add("window", ModelFixture::insert(L"_SUNWD", 0, 0), LAY_SUN_WINDOW);
    fixture.add("point", ModelFixture::insert(L"_SUNPT", 5000, 0), LAY_SUN_WINDOW);
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    std::unique_ptr<TSunBuildingEx> model(selector.SelectModel(L""));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Windows.Length(), 2);
    EXPECT_EQ(model->Buildings.Length(), 0);
    EXPECT_EQ(model->Sources.Length(), 0);
    // With windows alone, the extents keep exactly their starting values of ±1e15, so windows do
    // not widen or narrow them.
    EXPECT_EQ(model->ExtMin.x, -1e15);
    EXPECT_EQ(model->ExtMax.z, 1e15);
}

TEST(ModelSelection, BuildingGroupsByName) {
    Drawing d;
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    TDPtrList<TSunBuildingEx> models(1);
    // The list already holds a model before the call. Three entries come out afterwards, so the
    // old content does not stay beside the new groups.
    models.Append(new TSunBuildingEx(true));   // reset first
    ASSERT_EQ(selector.SelectBuildingGroups(models, L""), RTNORM);
    ASSERT_EQ(models.Length(), 3);
    struct Expected { const wchar_t* name; const wchar_t* group; Labels buildings, sources; };
    // Models come out in name order A, B, C. lw-g2 is counted under A with A's group G1, and that
    // clash is what prints the warning.
    const Expected expected[] = {
        {L"A", L"G1", {"slab", "lw-closed", "lw-g2", "balcony"}, {}},
        {L"B", L"G2", {"circle"}, {}},
        {L"C", L"G3", {}, {"face-3d"}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TSunBuildingEx* m = models[i];
        EXPECT_EQ(m->Name, expected[i].name);
        EXPECT_EQ(m->Group, expected[i].group);
        EXPECT_EQ(d.labels(m->Buildings), expected[i].buildings);
        EXPECT_EQ(d.labels(m->Sources), expected[i].sources);
        EXPECT_GT(m->ExtMin.x, -1e14);
    }
    // G1 and g1 differ only in case: one warning, for G2.
    const std::string printed = d.session.printed();
    const std::size_t at = printed.find(kGroupWarning);
    ASSERT_NE(at, std::string::npos) << printed;
    // Searching past the end of the first warning for its leading word finds nothing, so no second
    // warning is printed for the case-only difference.
    EXPECT_EQ(printed.find("警告", at + std::strlen(kGroupWarning)), std::string::npos) << printed;
}

TEST(ModelSelection, AllBuildingGroupsWithoutPrompting) {
    // No kSelectAll and no script lines: a prompt would fail the selection.
    Drawing d;
    TSunModelSelector selector(0);
    TDPtrList<TSunBuildingEx> models(1);
    models.Append(new TSunBuildingEx(true));
    ASSERT_EQ(selector.SelectAllBuildingGroups(models), RTNORM);
    // SelectAllBuildingGroups selects without prompting and leaves the selector's Flags at 0.
    EXPECT_EQ(selector.Flags, 0);
    ASSERT_EQ(models.Length(), 3);
    EXPECT_EQ(models[0]->Name, L"A");
    EXPECT_EQ(d.labels(models[0]->Buildings), (Labels{"slab", "lw-closed", "lw-g2", "balcony"}));
    EXPECT_EQ(models[2]->Name, L"C");
    EXPECT_EQ(d.labels(models[2]->Sources), Labels{"face-3d"});
    EXPECT_NE(d.session.printed().find(kGroupWarning), std::string::npos) << d.session.printed();

    // The subtracted set leaves building B out.
    TSunModelSelector without_b(TSunModelSelector::kSubtractSet);
    without_b.SubtractSet += d.entity("circle");
    // models still holds three entries from the first call. The result has two, so the list is
    // refilled rather than added to.
    ASSERT_EQ(without_b.SelectAllBuildingGroups(models), RTNORM);
    EXPECT_EQ(models.Length(), 2);
    for (int i = 0; i < models.Length(); ++i) EXPECT_NE(models[i]->Name, L"B");
}

// Group names match regardless of case, so "g1" finds the G1 objects. lw-g2 is left out because
// its own group is G2. An empty string matches objects that have no group.
TEST(ModelSelection, SelectGroupMatchesIgnoringCase) {
    Drawing d;
    struct Case { const char* name; const wchar_t* group; Labels buildings, sources; };
    const Case cases[] = {
        {"group of differing case", L"g1", {"slab", "lw-closed", "balcony"}, {}},
        {"a face group", L"G3", {}, {"face-3d"}},
        // The window block has a name but no group: kept although it has no faces.
        {"empty group", L"", {}, {"window"}},
        {"no such group", L"G9", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags 0 would prompt in the selecting calls, yet SelectGroup runs without any script
        // input.
        TSunModelSelector selector(0);   // flags are not read
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        ASSERT_EQ(selector.SelectGroup(c.group, buildings, sources), RTNORM);
        EXPECT_EQ(d.labels(buildings), c.buildings);
        EXPECT_EQ(d.labels(sources), c.sources);
    }
}

// Window and point blocks pass the model filter; a caller that wants obstacles alone drops them
// before any record is made, and every obstacle stays.
TEST(ModelSelection, SunBlocksAreLeftOutOnRequest) {
    Drawing d;
    using S = TSunModelSelector;
    // SelectBuildings gives the same records with or without kNoSunBlocks, because the window and
    // point blocks never become buildings or sources there. Only the group query shows the
    // difference.
    for (int flags : {S::kSelectAll | S::kReadXData, S::kSelectAll | S::kReadXData | S::kNoSunBlocks}) {
        SCOPED_TRACE(flags);
        const bool dropped = (flags & S::kNoSunBlocks) != 0;
        TSunModelSelector selector(flags);
        TDPtrList<TSunBuilding> buildings(1);
        TDPtrList<TShadowSource> sources(1);
        ASSERT_EQ(selector.SelectBuildings(buildings, sources, L""), RTNORM);
        EXPECT_EQ(d.labels(buildings), kBuildings);
        EXPECT_EQ(d.labels(sources), kSources);
        // The group query keeps obstructions without faces: the named window unless dropped.
        TDPtrList<TSunBuilding> group_buildings(1);
        TDPtrList<TShadowSource> group_sources(1);
        ASSERT_EQ(selector.SelectGroup(L"", group_buildings, group_sources), RTNORM);
        // The named window has no group, so the empty-group query keeps it as a source without
        // faces unless kNoSunBlocks drops it.
        EXPECT_EQ(d.labels(group_sources), dropped ? Labels{} : Labels{"window"});
        ASSERT_EQ(selector.SelectGroup(L"g1", group_buildings, group_sources), RTNORM);
        EXPECT_EQ(d.labels(group_buildings), (Labels{"slab", "lw-closed", "balcony"}));
    }
}

// The only object is a line on the building layer carrying a name and a group. No filter admits
// it, so every query fails with RTERROR or a null model and all lists stay empty.
TEST(ModelSelection, DrawingWithoutModelObjects) {
    VskSubExport::RegisterEntityClasses();
    EditorSession session("");
    ModelFixture fixture;
    fixture.add("line", new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), LAY_SUN_BUILD, L"A", L"G1");
    TSunModelSelector selector(TSunModelSelector::kSelectAll);
    TDPtrList<TSunBuilding> buildings(1);
    TDPtrList<TShadowSource> sources(1);
    EXPECT_EQ(selector.SelectGroup(L"G1", buildings, sources), RTERROR);
    EXPECT_EQ(selector.SelectBuildings(buildings, sources, L""), RTERROR);
    TDPtrList<TSunBuildingEx> models(1);
    EXPECT_EQ(selector.SelectBuildingGroups(models, L""), RTERROR);
    EXPECT_EQ(TSunModelSelector(0).SelectAllBuildingGroups(models), RTERROR);
    EXPECT_EQ(selector.SelectModel(L""), nullptr);
    EXPECT_EQ(buildings.Length() + sources.Length() + models.Length(), 0);
}

}  // namespace

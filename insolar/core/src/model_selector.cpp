// Model selection: the selection front end shared by every operation, and the classification of
// each selected object into buildings, obstructions and windows.
#include "insolar/core/model_selector.h"

#include "insolar/core/model_check.h"
#include "insolar/core/model_filters.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"
#include "insolar/core/sun_model.h"
#include "insolar/core/win_sunlight.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/text_utils.h"
#include "nexcore/wcstring.h"

#include <cwctype>
#include <memory>

namespace {

constexpr const wchar_t* kSunApp = L"_INSOLAR";
constexpr short kCodeXDataApp = 1001;

// Null counts as empty, so two nulls match. "Ab" and "aB" match; "A" and "AB" do not, because the
// loop stops at the shorter end and the final test compares the terminator with 'B'.
bool same_ignoring_case(const wchar_t* a, const wchar_t* b) {
    a = a ? a : L"";
    b = b ? b : L"";
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    return *a == *b;
}

/// The building made from `entity` when it is one: a closed outline of at least two points and a
/// height above the snap distance. Null otherwise.
std::unique_ptr<TSunBuilding> building_of(const TEntitySet& entity, int read_xdata) {
    auto building = std::make_unique<TSunBuilding>();
    building->InitFromEntity(entity, read_xdata);
    // An entity that fails any of the three tests is not a building; the caller then tries it as a
    // shadow source.
    if (building->Outline.Length() >= 2 && building->Outline.IsClosed() && building->Height > VskGeLib::_DIST_SNAP)
        return building;
    return nullptr;
}

// Never returns null; callers judge an empty result by Length() == 0.
std::unique_ptr<TShadowSource> source_of(const TEntitySet& entity, int read_xdata) {
    auto source = std::make_unique<TShadowSource>();
    source->InitFromEntity(entity, read_xdata);
    return source;
}

// Gives a building to the list of shadow sources by way of its outline.
std::unique_ptr<TShadowSource> source_of(const TSunBuilding& building) {
    auto source = std::make_unique<TShadowSource>();
    source->InitFromOutline(building);
    return source;
}

template <class T>
void append(TDPtrList<T>& list, std::unique_ptr<T> item) {
    // The pointer is released only after Append returns, so if Append throws, the unique_ptr still
    // frees the item.
    list.Append(item.get());
    item.release();
}

using BuildingAs = TSunModelSelector::BuildingAs;

/// A window or point block: the model filter admits block references only as those. They cast no
/// shadow (their faces are never exploded), so callers that want obstacles alone skip them.
bool is_sun_block(const TEntitySet& entity) { return entity.GetType() == L"INSERT"; }

// `buildings` may be null only when `as` is Source, since every other choice can reach the
// dereference. An entity that is neither a building nor a non-empty source is dropped.
void classify(const TEntitySet& entity, int read_xdata, BuildingAs as, TDPtrList<TSunBuilding>* buildings,
              TDPtrList<TShadowSource>& sources) {
    if (auto building = building_of(entity, read_xdata)) {
        // For example, with SourceIfArcs an outline that has an arc segment becomes a source, and
        // one made only of straight segments stays a building.
        const bool to_source = as == BuildingAs::Source || (as == BuildingAs::SourceIfArcs && building->Outline.HasArcSegment());
        if (to_source) append(sources, source_of(*building));
        else append(*buildings, std::move(building));
        return;
    }
    auto source = source_of(entity, read_xdata);
    if (source->Length() > 0) append(sources, std::move(source));
}

/// The model named `name` (label comparison) in `models`, made with that name and `group` when
/// there is none yet. A model of another group gets the warning; the item joins it anyway.
TSunBuildingEx& model_for(TDPtrList<TSunBuildingEx>& models, const TWCString& name, const TWCString& group) {
    for (int i = 0; i < models.Length(); ++i) {
        TSunBuildingEx* model = models[i];
        if (VskExport::UCmpLabel(model->Name, name) != 0) continue;
        // The warning written to adsout names the model and both groups; the model keeps the group
        // it was made with.
        if (!same_ignoring_case(model->Group, group)) {
            TWCString warning(L"\n警告：同属于建筑");
            warning += model->Name;
            warning += L"的2个图元，具有不同的分组(";
            warning += model->Group;
            warning += L", ";
            warning += group;
            warning += L")";
            VskGeLib::adsout << warning;
        }
        return *model;
    }
    auto model = std::make_unique<TSunBuildingEx>(/*owns=*/true);
    model->Name = name;
    model->Group = group;
    // The reference is taken before the move, because after append the unique_ptr is empty and the
    // object lives in the list.
    TSunBuildingEx& made = *model;
    append(models, std::move(model));
    return made;
}

}  // namespace

int TSunModelSelector::select(TPickEntSet& set, const resbuf* filter, const wchar_t* prompt) {
    // A previous implied selection must not be taken over.
    DocGetPickFirst().Free();
    // Any status other than RTNORM is returned unchanged, before the add and subtract sets or the
    // coordinate check are applied.
    const int status = (Flags & kSelectAll) ? set.Get(L"X", nullptr, nullptr, filter) : SelectEntities(prompt, set, filter);
    if (status != RTNORM) return status;
    if (Flags & kAddSet) set += AddSet;
    // Adding runs before subtracting, so an entity found in both sets ends up removed.
    if (Flags & kSubtractSet) set -= SubtractSet;
    CheckModelCoordinates(set);
    return RTNORM;
}

int TSunModelSelector::select_records(TDPtrList<TSunBuilding>* buildings, TDPtrList<TShadowSource>& sources,
                                      const wchar_t* prompt, BuildingAs as) {
    TRBList filter(BuildSunModelFilter());
    TPickEntSet set;
    const int status = select(set, filter, prompt);
    if (status != RTNORM) return status;
    // When this flag is set, window and point blocks are skipped before classification, so only
    // obstacles are kept.
    const bool no_blocks = (Flags & kNoSunBlocks) != 0;
    for (int i = 0; i < set.Length(); ++i) {
        const TEntitySet entity = set[i];
        if (no_blocks && is_sun_block(entity)) continue;
        classify(entity, read_xdata(), as, buildings, sources);
    }
    return RTNORM;
}

int TSunModelSelector::SelectBuildings(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& sources,
                                       const wchar_t* prompt) {
    return select_records(&buildings, sources, prompt, BuildingAs::Building);
}

int TSunModelSelector::SelectBuildingsSplitArcs(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& sources,
                                                const wchar_t* prompt) {
    return select_records(&buildings, sources, prompt, BuildingAs::SourceIfArcs);
}

int TSunModelSelector::SelectShadowSources(TDPtrList<TShadowSource>& sources, const wchar_t* prompt) {
    return select_records(nullptr, sources, prompt, BuildingAs::Source);
}

// The caller owns the returned model. It returns null when the selection does not end in RTNORM.
// Unlike select_records, it does not look at kNoSunBlocks.
TSunBuildingEx* TSunModelSelector::SelectModel(const wchar_t* prompt) {
    TRBList filter(BuildSunModelFilter());
    TPickEntSet set;
    if (select(set, filter, prompt) != RTNORM) return nullptr;
    auto model = std::make_unique<TSunBuildingEx>(/*owns=*/true);
    for (int i = 0; i < set.Length(); ++i) {
        const TEntitySet entity = set[i];
        // The filter admits block references only as window and point blocks.
        if (entity.Is(L"INSERT")) append(model->Windows, std::make_unique<TWinSunlightInfo>(entity, read_xdata()));
        else classify(entity, read_xdata(), BuildingAs::Building, &model->Buildings, model->Sources);
    }
    // Extents are worked out only after every list has been filled.
    model->CalcExtents();
    return model.release();
}

int TSunModelSelector::SelectAllBuildingGroups(TDPtrList<TSunBuildingEx>& models) {
    const int flags = Flags;
    Flags |= kSelectAll;
    const int status = SelectBuildingGroups(models, L"");
    // Sets kSelectAll only for this call and then restores the saved flags, so the caller's flags
    // come back unchanged; no prompt is passed because nothing is asked.
    Flags = flags;
    return status;
}

int TSunModelSelector::SelectBuildingGroups(TDPtrList<TSunBuildingEx>& models, const wchar_t* prompt) {
    // The lists are emptied first, so they stay empty when the selection fails or is cancelled.
    models.Reset();
    TRBList filter(BuildSunModelFilter());
    filter.Append(kCodeXDataApp, kSunApp);   // ANDed with the whole bracket
    TPickEntSet set;
    const int status = select(set, filter, prompt);
    if (status != RTNORM) return status;
    for (int i = 0; i < set.Length(); ++i) {
        const TEntitySet entity = set[i];
        if (auto building = building_of(entity, /*read_xdata=*/1)) {
            // Only named items join a model, so unnamed buildings and sources are discarded.
            if (building->Name.IsEmpty()) continue;
            TSunBuildingEx& model = model_for(models, building->Name, building->Group);
            append(model.Buildings, std::move(building));
            continue;
        }
        auto source = source_of(entity, /*read_xdata=*/1);
        if (source->Length() == 0 || source->Name.IsEmpty()) continue;
        TSunBuildingEx& model = model_for(models, source->Name, source->Group);
        append(model.Sources, std::move(source));
    }
    // The selection can succeed and still return RTERROR when no item carries a name.
    if (models.Length() == 0) return RTERROR;
    for (int i = 0; i < models.Length(); ++i) models[i]->CalcExtents();
    return RTNORM;
}

// Always takes the whole drawing through the group filter, without any prompt, add set or subtract
// set, and turns every failing status into RTERROR.
int TSunModelSelector::SelectGroup(const wchar_t* group, TDPtrList<TSunBuilding>& buildings,
                                   TDPtrList<TShadowSource>& sources) {
    TRBList filter(BuildSunGroupFilter());
    TPickEntSet set;
    if (set.Get(L"X", nullptr, nullptr, filter) != RTNORM) return RTERROR;
    CheckModelCoordinates(set);
    const bool no_blocks = (Flags & kNoSunBlocks) != 0;
    for (int i = 0; i < set.Length(); ++i) {
        const TEntitySet entity = set[i];
        if (no_blocks && is_sun_block(entity)) continue;
        if (auto building = building_of(entity, /*read_xdata=*/1)) {
            // Items of other groups are dropped here, and their unique_ptr frees them.
            if (same_ignoring_case(building->Group, group)) append(buildings, std::move(building));
            continue;
        }
        auto source = source_of(entity, /*read_xdata=*/1);
        if (same_ignoring_case(source->Group, group)) append(sources, std::move(source));
    }
    return RTNORM;
}

// Building names and groups in the drawing's model objects, and the queries that select the
// objects of one building or group.
#include "insolar/analysis/building_data_commands.h"

#include "insolar_items.h"

#include "insolar/core/model_filters.h"
#include "insolar/core/sun_xdata.h"

#include "nexcore/annotation.h"
#include "nexcore/drawing.h"
#include "nexcore/ge_point.h"
#include "nexcore/input.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/ssget.h"

#include <cwchar>
#include <memory>

using insolar::analysis::InsolarItems;

namespace {

/// Longest name, group or household text the prompts take.
constexpr std::size_t kTextMax = 256;
/// Paper height of a building-name label (times the print scale) and its kernel text style.
constexpr double kNameLabelHeight = 7;
constexpr int kLabelTextStyle = 8;

bool same_text_nocase(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a ? a : L"", b ? b : L"") == 0; }

/// The model objects the user selects with the building-model filter; the pick-first set is
/// cleared first. The host's status.
int select_model(TPickEntSet& set) {
    DocGetPickFirst().Free();
    TRBList filter(BuildSunModelFilter());
    return SelectEntities(nullptr, set, filter);
}

/// Applies `edit` to the "_INSOLAR" items of every entity of `set`; objects that cannot be opened
/// for writing are left out.
template <class Edit>
void edit_items(const TPickEntSet& set, Edit edit) {
    acdbRegApp(insolar::analysis::kInsolarApp);
    for (int i = 0; i < set.Length(); ++i) {
        TAcDbObjectPtr object(set[i].Name(), /*write=*/1);
        if (!object) continue;
        InsolarItems items(object.get());
        edit(items);
        items.write(object.get());
    }
}

void label_building(const wchar_t* name) {
    ads_point picked;
    if (acedGetPoint(nullptr, L"\n标注位置<不标>: ", picked) != RTNORM) return;
    // Clearing a name leaves nothing to show: an empty text would be an invisible, invalid entity.
    if (!name || !*name) return;
    TADSGePoint3d at = UcsToWcs(TADSGePoint3d(picked[0], picked[1], picked[2]), 0);
    auto text = std::make_unique<TDbText>(AcGePoint3d(at.x, at.y, at.z), name, kNameLabelHeight);
    InitTextStyle(kLabelTextStyle);
    text->style = TextStyleName(kLabelTextStyle);
    text->SetPScale(DocGetPScale());   // the height is a paper height, scaled as the drawing prints
    text->hmode = AcDb::kTextCenter;   // centred on the point, both ways
    text->vmode = AcDb::kTextVertMid;
    if (!VskExport::AddToModelSpace(text.get(), /*close=*/1).isNull()) text.release();
}

/// TNameInq and TGroupInq: `by_group` compares the second item instead of the first.
void inquire(bool by_group) {
    ads_name picked;
    ads_point at;
    if (acedEntSel(L"\n选择参考物体:", picked, at) != RTNORM) return;
    TWCString ref_name, ref_group;
    ReadSunlightXData(TEntitySet(picked), ref_name, ref_group);
    const TWCString& ref = by_group ? ref_group : ref_name;

    TRBList filter(BuildSunModelFilter());
    TPickEntSet all;
    if (all.Get(L"X", nullptr, nullptr, filter) != RTNORM) return;
    TRBList windows(insolar::analysis::sun_window_filter());
    TPickEntSet found(/*mode=*/0);
    int window_count = 0;
    for (int i = 0; i < all.Length(); ++i) {
        TEntitySet entity = all[i];
        TWCString name, group;
        ReadSunlightXData(entity, name, group);
        if (!same_text_nocase(by_group ? group : name, ref)) continue;
        found += entity;
        if (entity.MatchBase(windows)) ++window_count;
    }
    if (ref.IsEmpty())
        acutPrintf(L"\n未命名的图元数目: ");
    else
        acutPrintf(L"\n同属于建筑%s的图元数目: ", ref.c_str());
    acutPrintf(L"%d\n其中日照窗数目: %d", found.Length(), window_count);
    if (found.Length() > 0) acedSSSetFirst(found.Name(), nullptr);
}

}  // namespace

void TBuildName() {
    wchar_t name[kTextMax] = {};
    if (acedGetString(0, L"\n建筑名称<清除命名>:", name) != RTNORM) return;
    TPickEntSet set;
    if (select_model(set) != RTNORM) return;
    edit_items(set, [&](InsolarItems& items) {
        if (items.present() && items.is_string(0)) {
            items.set_string(0, name);
        } else {
            items.clear();
            items.set_string(0, name);
        }
    });
    label_building(name);
}

void TBuildGroup() {
    wchar_t group[kTextMax] = {};
    if (acedGetString(0, L"\n建筑组名<清除分组>:", group) != RTNORM) return;
    TPickEntSet set;
    if (select_model(set) != RTNORM) return;
    edit_items(set, [&](InsolarItems& items) {
        if (!items.present() || !items.is_string(0)) {
            items.clear();
            items.set_string(0, L"");
        }
        items.set_string(1, group);
    });
}

void TNameInq() { inquire(/*by_group=*/false); }
void TGroupInq() { inquire(/*by_group=*/true); }

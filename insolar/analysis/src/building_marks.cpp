// Marks of building outlines (the window and floor a part belongs to) and household numbers of
// windows and points.
#include "insolar/analysis/building_data_commands.h"

#include "insolar_items.h"

#include "insolar/core/sun_building.h"
#include "insolar/core/win_sunlight.h"
#include "insolar/core/pick_first.h"

#include "nexcore/drawing.h"
#include "nexcore/input.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"

#include "platform/host/aced.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"

#include <cwchar>
#include <memory>

using insolar::analysis::InsolarItems;

namespace {

/// Longest household text the prompt takes.
constexpr std::size_t kTextMax = 256;
// These are standard colour indices: 6 is magenta, 3 is green, and 256 means ByLayer.
constexpr std::int16_t kColourMagenta = 6, kColourGreen = 3, kColourByLayer = 256;

/// Remembered while the plug-in is loaded: TWinOwner puts the floor number before the household.
int g_owner_floor_prefix = 0;

}  // namespace

void TWinBuild() {
    TRBList filter;
    // Only entities on LAY_SUN_BUILD qualify, and only if they are polylines whose group 70 equals
    // 1 (closed), circles, or VSK_SLAB objects.
    filter.Append(8, LAY_SUN_BUILD)
        .Append(-4, L"<OR")
        .Append(-4, L"<AND").Append(RTDXF0, L"POLYLINE,LWPOLYLINE").Append(70, 1).Append(-4, L"AND>")
        .Append(RTDXF0, L"CIRCLE")
        .Append(RTDXF0, L"VSK_SLAB")
        .Append(-4, L"OR>");
    TEntitySet entity;
    if (entity.FilterSelect(L"选择已经定义的建筑轮廓:", filter) != RTNORM) return;
    TSunBuilding building;
    building.InitFromEntity(entity, 1);
    // The outline's current attached window and floor become the prompts' defaults.
    int window = building.AttachWindow, floor = building.AttachFloor;

    TWCString prompt;
    // RSG_NONEG rejects negative numbers. Pressing Enter returns RTNONE and leaves the default
    // unchanged; only cancel or error stops the command.
    acedInitGet(RSG_NONEG, nullptr);
    prompt.Format(L"\n输入附属的窗号(0－取消附属性质)<%d>:", window);
    int rc = acedGetInt(prompt, &window);
    if (rc == RTCAN || rc == RTERROR) return;
    // A window of 0 removes the attachment. The floor is then not asked for and keeps the value
    // read from the outline.
    if (window != 0) {
        acedInitGet(RSG_NONEG, nullptr);
        prompt.Format(L"\n输入附属的层号(0－附属于所有层)<%d>:", floor);
        rc = acedGetInt(prompt, &floor);
        if (rc == RTCAN || rc == RTERROR) return;
    }
    acdbRegApp(insolar::analysis::kInsolarApp);
    TAcDbObjectPtr object(entity.Name(), /*write=*/1);
    auto* e = AcDbEntity::cast(object.get());
    if (!e) return;
    InsolarItems items(e);
    // Without existing items, the name and group slots 0 and 1 are filled with empty text first,
    // so the window and floor land in slots 2 and 3.
    if (!items.present()) {
        items.set_string(0, L"");
        items.set_string(1, L"");
    }
    items.set_short(2, window);
    items.set_short(3, floor);
    items.write(e);
    // Attached outlines turn magenta; an outline with window 0 goes back to ByLayer.
    e->setColorIndex(window != 0 ? kColourMagenta : kColourByLayer);
}

void TWinOwner() {
    wchar_t household[kTextMax] = {};
    if (acedGetString(0, L"\n输入分户号<取消窗分户号>: ", household) != RTNORM) return;
    // An empty household text means clearing: the prefix question is skipped and every OWNER text
    // is set to empty.
    const bool clearing = household[0] == 0;
    if (!clearing) {
        // The remembered answer is offered as the default. Cancelling here stops the command
        // before anything is selected.
        int answer = VskExport::YesNoQuestion(L"分户号前自动加层号前缀", g_owner_floor_prefix);
        if (answer == RTCAN) return;
        g_owner_floor_prefix = answer == 1 ? 1 : 0;
    }
    TRBList filter(insolar::analysis::sun_window_filter());
    TPickEntSet set;
    if (insolar::core::select_pick_first_or_ask(L"\n选择日照窗:", set, filter) != RTNORM) return;

    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet entity = set[i];
        TWinSunlightInfo window(entity, 0);
        TWCString text;
        if (!clearing) {
            if (g_owner_floor_prefix)
                text.Format(L"%d-%s", window.FloorNo, household);
            else
                text = household;
        }
        TAcDbObjectPtr object(entity.Name(), /*write=*/1);
        auto* insert = AcDbBlockReference::cast(object.get());
        if (!insert) continue;
        bool has_owner = false;
        std::unique_ptr<AcDbObjectIterator> it(insert->attributeIterator());
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* attribute = nullptr;
            if (insert->openAttribute(attribute, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
            // Every attribute of the insert is recoloured, not just OWNER: green when setting,
            // ByLayer when clearing.
            attribute->setColorIndex(clearing ? kColourByLayer : kColourGreen);
            // The tag is compared without regard to case, so "owner" also matches.
            if (wcscasecmp(attribute->tagConst(), L"OWNER") == 0) {
                attribute->setTextString(text);
                has_owner = true;
            }
            attribute->close();
        }
        // When the window has no OWNER attribute, an invisible one is added at the insert's
        // position. If appending fails, the block reference has not taken it, so it is deleted
        // here.
        if (!clearing && !has_owner) {
            auto* owner = new AcDbAttribute(insert->position(), text, L"OWNER");
            owner->setInvisible(true);
            owner->setLayer(insert->layerId());   // with the window, not on the current layer
            owner->setColorIndex(kColourGreen);
            if (insert->appendAttribute(owner) != Acad::eOk) delete owner;
        }
    }
}


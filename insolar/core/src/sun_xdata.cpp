// Sunlight extended data: writing name/value pairs, reading building names and groups, and the
// object information of any object.
#include "insolar/core/sun_xdata.h"

#include "name_compare_internal.h"

#include "insolar/core/model_filters.h"
#include "insolar/core/shadow_source.h"
#include "insolar/core/sun_building.h"

#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/dbents.h"
#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"

#include <memory>
#include <string>

namespace {

/// True for an extended-data string item that holds a text.
bool is_text_item(const resbuf* rb) {
    return rb && rb->restype == 1000 && rb->resval.rstring;
}

/// Appends (name, value) for every 1000 text followed by a 1000 text, from `item` on. An item
/// that is no text is passed over; a name without a following item ends the reading.
void read_pairs(const resbuf* item, TDPtrList<TObjInfoUnit>& units) {
    while (item) {
        if (!is_text_item(item)) {
            item = item->rbnext;
            continue;
        }
        const resbuf* value = item->rbnext;
        if (!value) return;
        if (is_text_item(value)) units.Append(new TObjInfoUnit(item->resval.rstring, value->resval.rstring));
        item = value->rbnext;
    }
}

/// The numbers of a window or point reference: floor (before the first "-"), window, households.
void collect_attribute_units(const AcDbBlockReference& ref, TDPtrList<TObjInfoUnit>& units) {
    std::unique_ptr<AcDbObjectIterator> it(ref.attributeIterator());
    int k = 0;
    for (it->start(); !it->done(); it->step(), ++k) {
        AcDbAttribute* attr = nullptr;
        if (const_cast<AcDbBlockReference&>(ref).openAttribute(attr, it->objectId(), AcDb::kForRead) != Acad::eOk)
            continue;
        ACHAR* text = attr->textString();
        attr->close();
        if (!text) continue;
        std::wstring value = text;
        acutDelBuffer(text);
        if (k == 0) units.Append(new TObjInfoUnit(L"层号", value.substr(0, value.find(L'-')).c_str()));
        else units.Append(new TObjInfoUnit(k == 1 ? L"窗号" : L"分户号", value.c_str()));
    }
}

bool is_model_object(const TEntitySet& entity) {
    TDPtrList<TRBList> filters(1);
    BuildSunModelFilterList(filters);
    for (int i = 0; i < filters.Length(); ++i)
        if (entity.MatchBase(*filters[i])) return true;
    return false;
}


}  // namespace

void WriteObjInfoUnits(AcDbObject& object, TDPtrList<TObjInfoUnit>& units) {
    if (!units) return;
    acdbRegApp(kSunXDataApp);
    TRBList list;
    list.Append(1001, kSunXDataApp);
    for (int i = 0; i < units.Length(); ++i) {
        const TObjInfoUnit* unit = units[i];
        if (!unit) continue;
        list.Append(1000, unit->GetName().c_str()).Append(1000, unit->GetValue().c_str());
    }
    object.setXData(list);   // a refused list leaves the object's data as they were
}

void ReadSunlightXData(TEntitySet entity, TWCString& name, TWCString& group) {
    TAcDbObjectPtr object(entity.Name());
    if (!object) return;
    TRBList data(object->xData(kSunXDataApp));
    if (!data) return;
    const resbuf* item = data.get()->rbnext;
    if (!item || item->restype != 1000) return;
    if (item->resval.rstring) name = item->resval.rstring;
    item = item->rbnext;
    if (is_text_item(item)) group = item->resval.rstring;
}

void CollectObjInfoUnits(AcDbObject& object, TDPtrList<TObjInfoUnit>& units) {
    TEntitySet entity(object.objectId());
    TRBList window_filter;
    window_filter.Append(0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, L"_SUNWD,_SUNPT");
    if (auto* ref = AcDbBlockReference::cast(&object); ref && entity.MatchBase(window_filter))
        collect_attribute_units(*ref, units);

    TRBList data(object.xData(kSunXDataApp));
    if (!is_model_object(entity)) {
        if (!!data) read_pairs(data.get()->rbnext, units);
        return;
    }
    auto* name = new TObjInfoUnit(L"建筑名", L"");
    auto* group = new TObjInfoUnit(L"建筑分组", L"");
    units.Append(name);
    units.Append(group);
    if (!data) return;
    const resbuf* item = data.get()->rbnext;
    if (!item) return;
    if (is_text_item(item)) name->SetValue(item->resval.rstring);
    item = item->rbnext;
    if (!item) return;
    if (is_text_item(item)) group->SetValue(item->resval.rstring);
    read_pairs(item->rbnext, units);
}

int CollectNamedModel(const wchar_t* name, TDPtrList<QVGe3DFace>& faces, TDPtrList<QVGePoly2D>& outlines,
                      TDPtrList<TADSGePoint3d>& pairs) {
    TRBList filter(BuildSunGroupFilter());
    TPickEntSet set;
    if (set.Get(L"X", nullptr, nullptr, filter) != RTNORM) return 0;
    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet entity = set[i];
        TWCString building_name, building_group;
        ReadSunlightXData(entity, building_name, building_group);
        if (!insolar::core::same_name_no_case(building_name, name)) continue;
        TSunBuilding building;
        building.InitFromEntity(entity, /*readXData=*/1);
        if (building.Outline.Length() >= 2 && building.Outline.IsClosed() && building.Height > VskGeLib::_DIST_SNAP) {
            outlines.Append(new QVGePoly2D(building.Outline));
            pairs.Append(new TADSGePoint3d(building.Elevation, building.Height, 0));
        } else {
            TShadowSource source;
            source.InitFromEntity(entity, /*readXData=*/1);
            faces.AppendList(source);
        }
    }
    return 1;
}

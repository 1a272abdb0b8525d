// Sunlight extended data: writing name/value pairs, reading building names and groups, and the
// object information of any object.
#include "insolar/core/sun_xdata.h"

#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"

namespace {

/// True for an extended-data string item that holds a text.
bool is_text_item(const resbuf* rb) {
    return rb && rb->restype == 1000 && rb->resval.rstring;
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

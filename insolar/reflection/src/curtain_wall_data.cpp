// Curtain-wall data on entities and the filter of curtain-wall models.
#include "insolar/reflection/curtain_wall_data.h"

#include "nexcore/drawing.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/dbmain.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/resbuf.h"

namespace {

// Group codes 1001 and 1000 are the DXF extended-data codes for the registered application name
// and a string item.
constexpr short kAppName = 1001, kXString = 1000;
constexpr double kMinThicknessMm = 10;   // thinner closed outlines are drawings, not models

// Registers kCurtainWallApp only when the APPID table has no record of that name. The lookup sits
// in its own block, so the record is released before acdbRegApp runs.
void register_app() {
    bool missing = false;
    {
        TSymbolTableRecord record(L"APPID", kCurtainWallApp, 0);
        missing = !record;
    }
    if (missing) acdbRegApp(kCurtainWallApp);
}

}  // namespace

// Stores the glass type as the first string after the application header in the entity's extended
// data. A null entity does nothing, and a null name is stored as an empty string. There are three
// cases: with no extended data yet, a new header and string are built; otherwise the item after
// the header is swapped for the new string and the rest of the chain is kept; a header with no
// items gets the string appended.
void SetCurtainWallGlassType(AcDbObject* entity, const wchar_t* name) {
    if (!entity) return;
    register_app();
    const wchar_t* text = name ? name : L"";
    resbuf* chain = entity->xData(kCurtainWallApp);
    if (!chain) {
        chain = acutBuildList(kAppName, kCurtainWallApp, kXString, text, 0);
    } else if (resbuf* item = chain->rbnext) {
        resbuf* fresh = acutBuildList(kXString, text, 0);
        // Detaching the old item before acutRelRb frees only that item, not the tail that now
        // hangs off the fresh one.
        fresh->rbnext = item->rbnext;
        item->rbnext = nullptr;
        acutRelRb(item);
        chain->rbnext = fresh;
    } else {
        chain = VskExport::LinkResbufList(chain, acutBuildList(kXString, text, 0));
    }
    entity->setXData(chain);
    acutRelRb(chain);
}

// The name is emptied first, so a null entity, missing data, or a first item that is not a string
// all give an empty name.
void GetCurtainWallGlassType(const AcDbObject* entity, CString& name) {
    register_app();
    name = L"";
    if (!entity) return;
    resbuf* chain = entity->xData(kCurtainWallApp);
    if (chain && chain->rbnext && chain->rbnext->restype == kXString && chain->rbnext->resval.rstring)
        name = chain->rbnext->resval.rstring;
    acutRelRb(chain);
}

// Builds an OR of AND groups, each requiring a type list and the curtain-wall layer. Closed
// polylines (group 70 exactly 1) and circles also need a thickness (group 39) above 10 mm; in a
// metre drawing that limit is 0.01. Polylines with flag 64 (polyface meshes) pass without a
// thickness test.
resbuf* BuildCurtainWallFilter() {
    const double u = DocGetCurMeterUnitDraw() ? 0.001 : 1.0;
    TRBList f;
    // Each group is written as -4 "<AND", type names (0), layer (8), any extra conditions from
    // `more`, then -4 "AND>".
    auto group = [&](const wchar_t* types, auto&& more) {
        f.Append(-4, L"<AND").Append(0, types).Append(8, LAY_CURTWALL);
        more();
        f.Append(-4, L"AND>");
    };
    auto none = [] {};
    auto thick = [&] { f.Append(-4, L">").Append(39, kMinThicknessMm * u); };
    f.Append(-4, L"<OR");
    group(L"VSK_SLAB", none);
    group(L"POLYLINE,LWPOLYLINE", [&] {
        f.Append(-4, L"=").Append(70, 1);
        thick();
    });
    group(L"CIRCLE", thick);
    group(L"VSK_BALCONY", none);
    group(L"VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF,VSK_LANDFORM,3DSOLID", none);
    group(L"POLYLINE", [&] { f.Append(-4, L"=").Append(70, 64); });
    group(L"3DFACE", none);
    group(L"VSK_WALL", none);
    f.Append(-4, L"OR>");
    return f.Release();
}

// The building-model selection filters, built as result-buffer chains for the host's selection.
#include "insolar/core/model_filters.h"

#include "nexcore/drawing.h"
#include "nexcore/wcstring.h"

namespace {

// The group codes each result-buffer pair is tagged with: -4 pairs carry the bracket and
// comparison operators ("<AND", "<OR", ">", "AND>", "OR>"), and the others test the field their
// name gives.
constexpr short kCodeType = 0;
constexpr short kCodeBlock = 2;
constexpr short kCodeLayer = 8;
constexpr short kCodeThickness = 39;
constexpr short kCodeFlags = 70;
constexpr short kCodeOperator = -4;
constexpr short kCodeXDataApp = 1001;
constexpr int kClosedFlag = 1;        // polyline flag: closed
constexpr int kPolyfaceFlag = 64;     // polyline flag: polyface mesh
// Converted by min_thickness: 10 drawing units in a millimetre drawing, 0.01 in a metre drawing.
constexpr double kMinThicknessMm = 10.0;
constexpr const wchar_t* kSunApp = L"_INSOLAR";
// A comma-joined list goes into one code-0 pair, as the other type lists here do, such as
// "POLYLINE,LWPOLYLINE".
constexpr const wchar_t* kRoofTypes = L"VSK_SLOPEROOF,VSK_MOUNTROOF,VSK_CUSPROOF,VSK_DUALROOF";
constexpr const wchar_t* kSunBlocks = L"_SUNWD,_SUNPT";

/// Comma-joined layer wildcard list.
TWCString layers(std::initializer_list<const wchar_t*> names) {
    // Commas go only between names, so {"A", "B"} gives "A,B", one name gives just that name, and
    // an empty list gives empty text.
    TWCString list;
    for (const wchar_t* name : names) {
        if (!list.IsEmpty()) list += L',';
        list += name;
    }
    return list;
}
TWCString building_layers() { return layers({LAY_SUN_BUILD, LAY_BALCONY, LAY_ROOF}); }

double min_thickness() { return kMinThicknessMm * (DocGetCurMeterUnitDraw() ? 0.001 : 1.0); }

void open(TRBList& f, const wchar_t* op) { f.Append(kCodeOperator, op); }

// A flags value of -1 means "no code-70 test", so -1 itself can never be asked for as a flag
// value.
constexpr int kAnyFlags = -1;

/// (-4 "<AND") (0 types) [(8 layers)] [(70 flags)] [(-4 ">") (39 10 mm)] (-4 "AND>"); a null
/// layer list admits every layer.
void and_group(TRBList& f, const wchar_t* types, const wchar_t* layer_list, int flags = kAnyFlags,
               bool thicker = false) {
    open(f, L"<AND");
    f.Append(kCodeType, types);
    if (layer_list) f.Append(kCodeLayer, layer_list);
    if (flags != kAnyFlags) f.Append(kCodeFlags, flags);
    // The ">" operator pair must come right before the code-39 pair it compares, so these two
    // appends stay together.
    if (thicker) {
        open(f, L">");
        f.Append(kCodeThickness, min_thickness());
    }
    open(f, L"AND>");
}

/// The eleven groups of the building-model filter. Only the order of the types in group 5
/// differs between the plain and the group filter.
void append_model_groups(TRBList& f, bool group_filter) {
    // Built once and reused by the slab, closed-polyline and circle groups.
    const TWCString three = building_layers();
    and_group(f, L"VSK_SLAB", three.c_str());
    and_group(f, L"POLYLINE,LWPOLYLINE", three.c_str(), kClosedFlag, /*thicker=*/true);
    and_group(f, L"CIRCLE", three.c_str(), kAnyFlags, /*thicker=*/true);
    and_group(f, L"VSK_BALCONY", layers({LAY_BALCONY, LAY_ROOF}).c_str());
    TWCString roofs(kRoofTypes);
    // Both orders hold the same names; only their position in the type list changes.
    roofs += group_filter ? L",VSK_LANDFORM,3DSOLID" : L",3DSOLID,VSK_LANDFORM";
    and_group(f, roofs.c_str(), LAY_ROOF);
    and_group(f, L"POLYLINE", layers({L"3D_*", LAY_ROOF}).c_str(), kPolyfaceFlag);
    and_group(f, L"3DSOLID,VSK_LANDFORM", LAY_GROUND);
    and_group(f, L"POLYLINE", LAY_GROUND, kPolyfaceFlag);
    and_group(f, L"3DFACE", L"3D_*");
    and_group(f, L"VSK_DORMER", nullptr);
    // The window and point blocks: the block name is tested after the layer.
    open(f, L"<AND");
    f.Append(kCodeType, L"INSERT").Append(kCodeLayer, LAY_SUN_WINDOW).Append(kCodeBlock, kSunBlocks);
    open(f, L"AND>");
}

}  // namespace

// The chain leaves the local TRBList through Release, so the caller receives it.
resbuf* BuildSunModelFilter() {
    TRBList f;
    open(f, L"<OR");
    append_model_groups(f, /*group_filter=*/false);
    open(f, L"OR>");
    return f.Release();
}

// The extended-data app pair is ANDed with the whole OR bracket, so an entity must both match a
// model group and carry the _INSOLAR app data.
resbuf* BuildSunGroupFilter() {
    TRBList f;
    open(f, L"<AND");
    f.Append(kCodeXDataApp, kSunApp);
    open(f, L"<OR");
    append_model_groups(f, /*group_filter=*/true);
    open(f, L"OR>");
    open(f, L"AND>");
    return f.Release();
}

// One flat list per entity kind, with no operator brackets and no thickness tests; 3DSOLID and
// VSK_LANDFORM each accept the roof or the ground layer here, and polyface polylines accept 3D_*,
// roof or ground.
void BuildSunModelFilterList(TDPtrList<TRBList>& filters) {
    const TWCString three = building_layers();
    const TWCString roof_ground = layers({LAY_ROOF, LAY_GROUND});
    // Each list is handed to `filters` as soon as it is made, and the returned reference lets the
    // code and value pairs be chained onto it.
    auto add = [&filters]() -> TRBList& {
        auto* f = new TRBList;
        filters.Append(f);
        return *f;
    };
    add().Append(kCodeType, L"VSK_SLAB").Append(kCodeLayer, three.c_str());
    add().Append(kCodeType, L"POLYLINE").Append(kCodeLayer, three.c_str()).Append(kCodeFlags, kClosedFlag);
    add().Append(kCodeType, L"LWPOLYLINE").Append(kCodeLayer, three.c_str()).Append(kCodeFlags, kClosedFlag);
    add().Append(kCodeType, L"CIRCLE").Append(kCodeLayer, three.c_str());
    add().Append(kCodeType, L"VSK_BALCONY").Append(kCodeLayer, layers({LAY_BALCONY, LAY_ROOF}).c_str());
    add().Append(kCodeType, kRoofTypes).Append(kCodeLayer, LAY_ROOF);
    add().Append(kCodeType, L"3DSOLID").Append(kCodeLayer, roof_ground.c_str());
    add().Append(kCodeType, L"VSK_LANDFORM").Append(kCodeLayer, roof_ground.c_str());
    add().Append(kCodeType, L"POLYLINE").Append(kCodeLayer, layers({L"3D_*", LAY_ROOF, LAY_GROUND}).c_str())
        .Append(kCodeFlags, kPolyfaceFlag);
    add().Append(kCodeType, L"3DFACE").Append(kCodeLayer, L"3D_*");
    add().Append(kCodeType, L"VSK_DORMER");
    // Here the block name is appended before the layer, unlike the bracketed filter.
    add().Append(kCodeType, L"INSERT").Append(kCodeBlock, kSunBlocks).Append(kCodeLayer, LAY_SUN_WINDOW);
}

// The polyface, 3DFACE and dormer groups of the model filter, with polyfaces on 3D_* layers only.
resbuf* BuildObstacleFaceFilter() {
    TRBList f;
    open(f, L"<OR");
    and_group(f, L"POLYLINE", L"3D_*", kPolyfaceFlag);
    and_group(f, L"3DFACE", L"3D_*");
    and_group(f, L"VSK_DORMER", nullptr);
    open(f, L"OR>");
    return f.Release();
}

// The same two ground groups as in the model filter.
resbuf* BuildGroundFilter() {
    TRBList f;
    open(f, L"<OR");
    and_group(f, L"3DSOLID,VSK_LANDFORM", LAY_GROUND);
    and_group(f, L"POLYLINE", LAY_GROUND, kPolyfaceFlag);
    open(f, L"OR>");
    return f.Release();
}

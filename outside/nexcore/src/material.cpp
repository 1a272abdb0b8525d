// CMaterialData's orders and its conversions to and from the render module's request record.
#include "nexcore/material.h"

#include "nexcore/tdptrlist.h"
#include "platform/host/render_api.h"
#include "platform/host/rxservice.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <string>

// Orders by item text first, then by id and row, so materials with equal items still get a fixed
// order.
int CMaterialData::SortByItem(const CMaterialData* a, const CMaterialData* b) {
    if (const int c = nexcore::compare_ansi(a->item.c_str(), b->item.c_str(), false)) return c;
    return SortByID(a, b);
}

// Returns 0 only when both id and row are equal.
int CMaterialData::SortByID(const CMaterialData* a, const CMaterialData* b) {
    if (a->id != b->id) return a->id < b->id ? -1 : 1;
    return a->row < b->row ? -1 : a->row > b->row ? 1 : 0;
}

// ---- render-module request records ------------------------------------------------------------

namespace {

// On a failed GBK conversion it sets `ok` to false and returns empty text. On success it leaves
// `ok` untouched, so one flag can cover several conversions.
std::wstring wide(const std::string& gbk, bool& ok) {
    auto w = platform::win::from_gbk(gbk);
    if (!w) { ok = false; return {}; }
    return *w;
}

// Whatever `out` held is released and reinitialised first. An empty map or an unconvertible file
// name therefore leaves `out` empty, with no flags set.
void fill_map(AvRmatMap& out, const TMaterialMap& map) {
    AvReleaseMap(out);
    AvInitMap(out);
    if (map.IsEmpty()) return;
    bool ok = true;
    const std::wstring file = wide(map.file, ok);
    if (!ok) return;
    out.file_name = host_strdup(file.c_str());
    out.blend = map.blend;
    out.projection = map.flags;
    // Size goes to vector1 and offset to vector2, each as a (u, v) pair.
    out.vector1[0] = map.size_u, out.vector1[1] = map.size_v;
    out.vector2[0] = map.offset_u, out.vector2[1] = map.offset_v;
    out.flags = kAvMapFile | kAvMapBlend | kAvMapProjection | kAvMapVector1 | kAvMapVector2;
}

// An absent map (flag not passed, no file bit, or no name) resets `out` to defaults. Otherwise
// only the members whose bits are set overwrite the defaults. A file name that cannot be converted
// leaves `file` empty.
void take_map(TMaterialMap& out, const AvRmatMap& map, bool set) {
    if (!set || !(map.flags & kAvMapFile) || !map.file_name) { out = TMaterialMap(); return; }
    auto file = platform::win::to_gbk(map.file_name);
    out = TMaterialMap();
    out.file = file ? *file : std::string();
    if (map.flags & kAvMapBlend) out.blend = static_cast<float>(map.blend);
    if (map.flags & kAvMapProjection) out.flags = map.projection;
    if (map.flags & kAvMapVector1) out.size_u = static_cast<float>(map.vector1[0]), out.size_v = static_cast<float>(map.vector1[1]);
    if (map.flags & kAvMapVector2) out.offset_u = static_cast<float>(map.vector2[0]), out.offset_v = static_cast<float>(map.vector2[1]);
}

void put_colour(AvColor& out, const TMaterialColor& c) {
    // Kind 0 with plain r, g, b values.
    out.kind = 0;
    out.value[0] = c.r, out.value[1] = c.g, out.value[2] = c.b;
}

// In the all -1 case `out` keeps its previous colour.
void take_colour(TMaterialColor& out, const AvColor& c) {
    if (c.value[0] == -1.0 && c.value[1] == -1.0 && c.value[2] == -1.0) return;   // the module's own
    out = {static_cast<float>(c.value[0]), static_cast<float>(c.value[1]), static_cast<float>(c.value[2])};
}

}  // namespace

// Refuses a null record, an empty name or an unconvertible name before touching the record.
// Otherwise it overwrites the record's kind block, name, specular and bump parts from this
// material.
bool CMaterialData::ConvertTo(AvRmatParam* param) const {
    if (!param || name.empty()) return false;
    bool ok = true;
    const std::wstring wname = wide(name, ok);
    if (!ok) return false;
    AvRmatParam& p = *param;
    // What the record owns of its kind block goes before the block is refilled.
    if ((p.flags & kAvKindBlock) && p.material_kind == kAvStandard) {
        AvReleaseMap(p.kind_block.standard.diffuse_map);
        AvReleaseMap(p.kind_block.standard.map_c);
    }
    p.material_kind = kAvStandard;
    // The previous name is released with free and replaced by a host_strdup copy.
    std::free(p.name);
    p.name = host_strdup(wname.c_str());
    AvStandardBlock& s = p.kind_block.standard;
    put_colour(s.diffuse, diffuse);
    s.diffuse_value = diffuse_factor;
    // Initialised before fill_map, because fill_map releases the map it is given. When the record
    // held a block of another kind, that release then sees a clean map.
    AvInitMap(s.diffuse_map);
    fill_map(s.diffuse_map, dif_map);
    put_colour(s.ambient, ambient);
    s.ambient_value = ambient_factor;
    s.value_b = transparency;
    // map_c is always left empty, and its flag is never set.
    AvInitMap(s.map_c);
    s.value_c = sample_size;
    // Value C is flagged only for a positive sample_size. The diffuse map is flagged only when
    // dif_map has content.
    p.kind_flags = kAvStdDiffuse | kAvStdDiffuseValue | kAvStdAmbient | kAvStdAmbientValue | kAvStdValueB |
                   (sample_size > 0 ? kAvStdValueC : 0) | (dif_map.IsEmpty() ? 0 : kAvStdDiffuseMap);
    put_colour(p.specular, specular);
    p.specular_value = specular_factor;
    // The specular map carries only file and blend. An unconvertible file name leaves it empty and
    // unflagged.
    AvReleaseMap(p.specular_map);
    AvInitMap(p.specular_map);
    if (!spe_map.IsEmpty()) {
        if (auto file = platform::win::from_gbk(spe_map.file)) {
            p.specular_map.file_name = host_strdup(file->c_str());
            p.specular_map.blend = spe_map.blend;
            p.specular_map.flags = kAvMapFile | kAvMapBlend;
        }
    }
    p.value_a = roughness;
    fill_map(p.bump_map, bum_map);
    p.mirror = flags;
    p.flags |= kAvKind | kAvName | kAvSpecularColor | kAvSpecularValue | kAvValueA | kAvMirror | kAvKindBlock;
    // Both map bits are cleared and then set again only for maps that got a file name. A reused
    // record therefore drops maps this material lacks.
    p.flags &= ~(kAvSpecularMap | kAvBumpMap);
    if (p.specular_map.file_name) p.flags |= kAvSpecularMap;
    if (p.bump_map.file_name) p.flags |= kAvBumpMap;
    return true;
}

// Only a standard-kind record is read. Each scalar member changes only when its flag marks it
// present, so unflagged members keep their values. A map whose flag is absent is reset by
// take_map; the diffuse map is reset only when the kind block is present.
bool CMaterialData::ConvertFrom(const AvRmatParam* param) {
    if (!param || param->material_kind != kAvStandard) return false;
    const AvRmatParam& p = *param;
    if ((p.flags & kAvName) && p.name)
        if (auto n = platform::win::to_gbk(p.name)) name = *n;
    if (p.flags & kAvKindBlock) {
        const AvStandardBlock& s = p.kind_block.standard;
        if (p.kind_flags & kAvStdDiffuse) take_colour(diffuse, s.diffuse);
        if (p.kind_flags & kAvStdDiffuseValue) diffuse_factor = static_cast<float>(s.diffuse_value);
        take_map(dif_map, s.diffuse_map, (p.kind_flags & kAvStdDiffuseMap) != 0);
        if (p.kind_flags & kAvStdAmbient) take_colour(ambient, s.ambient);
        if (p.kind_flags & kAvStdAmbientValue) ambient_factor = static_cast<float>(s.ambient_value);
        if (p.kind_flags & kAvStdValueB) transparency = static_cast<float>(s.value_b);
        if (p.kind_flags & kAvStdValueC) sample_size = static_cast<float>(s.value_c);
    }
    if (p.flags & kAvSpecularColor) take_colour(specular, p.specular);
    if (p.flags & kAvSpecularValue) specular_factor = static_cast<float>(p.specular_value);
    take_map(spe_map, p.specular_map, (p.flags & kAvSpecularMap) != 0);
    if (p.flags & kAvValueA) roughness = static_cast<float>(p.value_a);
    take_map(bum_map, p.bump_map, (p.flags & kAvBumpMap) != 0);
    if (p.flags & kAvMirror) flags = p.mirror;
    return true;
}

// Ensures the render module knows a material named `name`. It loads acRender.arx when the service
// is not registered, then sends a request list starting "L". A result of 0 counts as found and
// ends here.
bool CMaterialData::DbCreate() const {
    bool ok = true;
    const std::wstring wname = wide(name, ok);
    if (!ok || wname.empty()) return false;
    if (!acrxServiceIsRegistered(kRenderServiceName) && acedArxLoad(L"acRender.arx") != RTNORM) return false;
    auto entry = reinterpret_cast<AvApiEntryPointFn>(acrxGetServiceSymbolAddr(kRenderServiceName, kRenderEntrySymbol));
    if (!entry) return false;
    resbuf* answer = nullptr;
    resbuf* read = acutBuildList(RTSTR, L"L", RTSTR, wname.c_str(), 0);
    const int found = entry(kAvMaterialRequest, read, &answer);
    acutRelRb(read);
    // Both answers are released unread.
    acutRelRb(answer);
    if (found == 0) return true;
    // A bare STANDARD definition: the fourteen elements after the kind word left unset.
    resbuf* define = acutBuildList(RTSTR, L"N", RTSTR, wname.c_str(), RTSTR, L"STANDARD", 0);
    // The walk reaches the last buffer, so the fourteen nil items chain after "STANDARD".
    resbuf* tail = define;
    while (tail->rbnext) tail = tail->rbnext;
    for (int i = 0; i < 14; ++i) tail = tail->rbnext = acutNewRb(RTNIL);
    answer = nullptr;
    const int r = entry(kAvMaterialRequest, define, &answer);
    acutRelRb(define);
    acutRelRb(answer);
    // Success means the define request returned 0.
    return r == 0;
}

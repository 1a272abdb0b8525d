// Construction and release of the render module's request record.
#include "platform/host/render_api.h"

#include "platform/mfc/ui/common_dialogs.h"

#include <cstdlib>

void AvInitMap(AvRmatMap& map) {
    map.file_name = nullptr;
    map.blend = 0;
    map.projection = 0;
    for (double& v : map.vector1) v = 0;
    for (double& v : map.vector2) v = 0;
    map.map_value = 0;
    map.option_bits = 0;
    map.flags = 0;
}

void AvReleaseMap(AvRmatMap& map) {
    std::free(map.file_name);
    map.file_name = nullptr;
    map.flags &= ~kAvMapFile;
}

AvRmatParam::AvRmatParam()
    : request_type(8), material_kind(kAvStandard), name(nullptr), color_index(0), selection_set{0, 0},
      entity_name{0, 0}, layer_name(nullptr), second_text(nullptr), mirror(0), specular{},
      specular_value(0), value_a(0), answer(nullptr), attached_color_index(2), kind_block{},
      kind_flags(0), flags(0) {
    AvInitMap(bump_map);
    AvInitMap(specular_map);
    // A fresh STANDARD block: colours RGB with their values left unset, both maps empty.
    AvStandardBlock& s = kind_block.standard;
    s.diffuse.kind = 0;
    s.diffuse_value = 0;
    AvInitMap(s.diffuse_map);
    s.ambient.kind = 0;
    s.ambient_value = 0;
    s.value_b = 0;
    AvInitMap(s.map_c);
    s.value_c = 0;
}

AvRmatParam::~AvRmatParam() {
    if (flags & kAvKindBlock) {
        if (material_kind == kAvStandard) {
            AvReleaseMap(kind_block.standard.diffuse_map);
            AvReleaseMap(kind_block.standard.map_c);
        } else {
            // The other kinds' blocks hold no texts, so nothing of theirs is left behind; the
            // message stays, as users of the module know it.
            AfxMessageBox(L"Unstandard material is not supported", MB_OK);
        }
    }
    std::free(name);
    std::free(layer_name);
    std::free(second_text);
    if (answer) acutRelRb(answer);
    AvReleaseMap(specular_map);
    AvReleaseMap(bump_map);
}

RenderLibraryRequest::~RenderLibraryRequest() {
    std::free(first_text);
    std::free(second_text);
    if (answer) acutRelRb(answer);
}

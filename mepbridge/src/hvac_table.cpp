// Lookups over the table of generic HVAC properties: a DISPID's row by a direct index.
#include "hvac_table.h"

#include <cstdio>

namespace mepbridge {
namespace {

/// Every generic property's DISPID lies below this.
constexpr DISPID kDispidEnd = 0x104;
/// The DISPIDs above it stand for host properties the entity may answer for.
constexpr DISPID kLastPlainDispid = 240;

constexpr auto kRowOf = [] {
    std::array<short, kDispidEnd> rows{};
    rows.fill(-1);
    for (size_t i = 0; i < kHvacProperties.size(); ++i) rows[kHvacProperties[i].dispid] = static_cast<short>(i);
    return rows;
}();

}  // namespace

const HvacProperty* hvac_property(DISPID id) {
    if (id < 0 || id >= kDispidEnd || kRowOf[id] < 0) return nullptr;
    return &kHvacProperties[kRowOf[id]];
}

HvacValueKind HvacKeyOf(DISPID id, std::string& key) {
    if (const HvacProperty* p = hvac_property(id)) {
        key = p->key;
        return p->kind;
    }
    if (id <= kLastPlainDispid) return HvacValueKind::None;  // negative ones too
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(id));
    key = buf;
    return HvacValueKind::Other;
}

bool HvacDisplayNameOf(DISPID id, std::wstring& name) {
    const HvacProperty* p = hvac_property(id);
    if (!p) return false;
    name = p->palette_name;
    return true;
}

}  // namespace mepbridge

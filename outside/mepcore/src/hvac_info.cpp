// What the HVAC entities tell a property palette about their keys: which are shown, which may
// be edited, their value lists, the values they work out themselves and the writes they take over.
#include "mepcore/mep_entities.h"

#include "platform/mfc/collections.h"
#include "platform/win/codepage.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ListItem {
    const wchar_t* text;
    DWORD cookie;
};

/// One described key: shown always, editable or read only, with its value list.
struct KeyRule {
    const char* key;
    bool editable;
    std::span<const ListItem> list;
};

constexpr ListItem kLineModes[] = {{L"双线", 0}, {L"单线", 1}};
constexpr ListItem kYesNo[] = {{L"否", 0}, {L"是", 1}};
constexpr ListItem kSections[] = {{L"矩形", 0}, {L"圆形", 1}};
constexpr ListItem kMaterials[] = {{L"镀锌钢板", 0}, {L"不锈钢板", 1}, {L"玻璃钢", 2}};
constexpr ListItem kFittingStyles[] = {{L"圆弧", 0}, {L"直角", 1}};
constexpr ListItem kArrowStyles[] = {{L"无", 0}, {L"圆点", 1}, {L"斜线", 2}};

constexpr KeyRule kSharedRules[] = {
    {"Single", true, kLineModes}, {"HasCenLine", true, kYesNo}, {"El", true, {}},
    {"Runtime", false, {}},       {"Normal", false, {}},
};
constexpr KeyRule kDuctRules[] = {
    {"Start", true, {}}, {"End", true, {}},    {"I0", true, kSections},  {"R2", true, {}},      {"R3", true, {}},
    {"S2", true, kMaterials}, {"R28", false, {}}, {"IdCNT1", false, {}}, {"IdCNT2", false, {}},
};
constexpr KeyRule kFittingRules[] = {
    {"Mid", true, {}}, {"R2", true, {}}, {"R21", true, {}}, {"I4", true, kFittingStyles}, {"0x500", false, {}},
};
constexpr KeyRule kEquipmentRules[] = {
    {"Pt6", true, {}}, {"Vt6", true, {}}, {"R2", true, {}}, {"R28", true, {}}, {"R29", true, {}},
    {"R30", true, {}}, {"S4", true, {}},  {"S5", true, {}}, {"S10", true, {}},
};
constexpr KeyRule kDimensionRules[] = {
    {"Pt9", true, {}}, {"Pt7", true, {}}, {"S7", true, {}}, {"R24", true, {}},
    {"R25", true, {}}, {"I9", true, kArrowStyles}, {"Id1", false, {}},
};

/// Answers for `key` from `rules`: 1 with the flags and the list filled, 0 (nothing touched)
/// when they do not hold the key.
int describe(std::span<const KeyRule> rules, const char* key, TNamedValueInfo& info) {
    if (!key) return 0;
    for (const KeyRule& r : rules) {
        if (std::strcmp(r.key, key) != 0) continue;
        info.bShow = 1;
        info.bEditable = r.editable ? 1 : 0;
        for (const ListItem& item : r.list) {
            if (info.pStrings) info.pStrings->Add(CString(item.text));
            if (info.pCookies) info.pCookies->Add(item.cookie);
        }
        return 1;
    }
    return 0;
}

bool is_key(const char* key, const char* wanted) { return key && std::strcmp(key, wanted) == 0; }

/// A value offered for writing (a read passes a record of type code 0).
bool written(const TNamedValueInfo& info) { return info.pValue && info.pValue->nType != kNvEmpty; }

}  // namespace

int TDbInterfacesObj::GetNamedValueInfo(const char* key, TNamedValueInfo& info) {
    if (!describe(kSharedRules, key, info)) return 0;
    if (is_key(key, "El") && written(info) && info.pValue->nType == kNvReal && isWriteEnabled()) {
        // The elevation is the height of the whole object: every point follows it.
        double el = info.pValue->dVal;
        if (!std::isfinite(el) || !SetReal("El", el)) return 1;  // refused: the write goes on as given
        std::vector<std::pair<std::string, AcGePoint3d>> points;
        for (const auto& [name, v] : Store().Values())
            if (v.type == kNvPoint) points.emplace_back(name, AcGePoint3d(v.xyz[0], v.xyz[1], el));
        for (const auto& [name, p] : points) SetPoint(name.c_str(), p);
        info.pValue->nType = kNvEmpty;
    }
    return 1;
}

int TDbHvacDuct::GetNamedValueInfo(const char* key, TNamedValueInfo& info) {
    if (!describe(kDuctRules, key, info)) return TDbInterfacesObj::GetNamedValueInfo(key, info);
    if (!info.pValue) return 1;
    AcGePoint3d a, b;
    if (is_key(key, "R28") && !written(info) && GetPoint("Start", a) && GetPoint("End", b)) {
        info.pValue->nType = kNvReal;  // the length the duct has, not a stored one
        info.pValue->dVal = a.distanceTo(b);
    } else if (is_key(key, "S2") && written(info) && info.pValue->nType == kNvText && info.pValue->sVal &&
               isWriteEnabled()) {
        // The palette writes a chosen material as its cookie; the duct keeps the name.
        for (const ListItem& m : kMaterials) {
            if (std::to_string(m.cookie) != info.pValue->sVal) continue;
            auto name = platform::win::to_gbk(m.text);
            if (name && SetText("S2", name->c_str())) info.pValue->nType = kNvEmpty;
            break;
        }
    }
    return 1;
}

int TDbHvacFitting::GetNamedValueInfo(const char* key, TNamedValueInfo& info) {
    return describe(kFittingRules, key, info) ? 1 : TDbInterfacesObj::GetNamedValueInfo(key, info);
}

int TDbHvacEquipment::GetNamedValueInfo(const char* key, TNamedValueInfo& info) {
    return describe(kEquipmentRules, key, info) ? 1 : TDbInterfacesObj::GetNamedValueInfo(key, info);
}

int TDbHvacDimension::GetNamedValueInfo(const char* key, TNamedValueInfo& info) {
    return describe(kDimensionRules, key, info);
}

// The type library of the bridge, MepCoreDb 1.0: its eight dual interfaces with their properties
// in interface order (each a get and a put), DISPIDs, types and help strings.
#include "type_tables.h"

#include "hvac_table.h"

namespace mepbridge {
namespace {

using platform::com::guid;
using platform::com::InterfaceEntry;
using platform::com::PropertyEntry;

// Each entry gives a DISPID, the COM property name, its VARIANT type and a help string. The print
// scale and layout rotation take DISPIDs 0x300 and 0x301, apart from this class's own DISPIDs,
// which run from 1 to 19. Measurements are VT_R8, while the choice-like values such as the cover
// and style are VT_BSTR.
constexpr PropertyEntry kCabletryProperties[] = {
    {0x300, L"PScale", VT_R8, L"出图比例"},
    {0x301, L"LRotation", VT_R8, L"布局转角"},
    {1, L"Width", VT_R8, L"桥架宽度"},
    {2, L"Height", VT_R8, L"桥架高度"},
    {3, L"SegLen", VT_R8, L"分段尺寸"},
    {4, L"SegShow", VT_BSTR, L"分段显示"},
    {5, L"CoverOn", VT_BSTR, L"是否封盖"},
    {6, L"Style", VT_BSTR, L"桥架样式"},
    {7, L"Type", VT_BSTR, L"桥架型号"},
    {8, L"StartEl", VT_R8, L"起点标高"},
    {9, L"EndEl", VT_R8, L"终点标高"},
    {10, L"EWeight", VT_BSTR, L"边线加粗"},
    {11, L"EWidth", VT_R8, L"边线宽度"},
    {12, L"SHELFBTW", VT_R8, L"支架间距"},
    {13, L"SHELFL", VT_R8, L"支架长度"},
    {14, L"CenShow", VT_BSTR, L"中线显示"},
    {15, L"CWeight", VT_BSTR, L"中线加粗"},
    {16, L"CWidth", VT_R8, L"中线宽度"},
    {17, L"CnShow", VT_BSTR, L"端线显示"},
    {18, L"CCableNo", VT_BSTR, L"桥架编号"},
    {19, L"CnEl", VT_R8, L"中点标高"},
};
// The fitting reuses the DISPIDs 1 to 14 with other meanings than the run: Height is 3 here and 2
// on the run, and CnEl is 8 here and 19 there. A DISPID therefore identifies a property only
// together with its interface.
constexpr PropertyEntry kFittingProperties[] = {
    {0x300, L"PScale", VT_R8, L"出图比例"},
    {0x301, L"LRotation", VT_R8, L"布局转角"},
    {1, L"Width", VT_R8, L"桥架宽度"},
    {2, L"Width2", VT_R8, L"桥架宽度2"},
    {3, L"Height", VT_R8, L"桥架高度"},
    {4, L"Height2", VT_R8, L"桥架高度2"},
    {5, L"CoverOn", VT_BSTR, L"是否封盖"},
    {6, L"Style", VT_BSTR, L"桥架样式"},
    {7, L"Type", VT_BSTR, L"桥架型号"},
    {8, L"CnEl", VT_R8, L"中点标高"},
    {9, L"EWeight", VT_BSTR, L"边线加粗"},
    {10, L"EWidth", VT_R8, L"边线宽度"},
    {11, L"CenShow", VT_BSTR, L"中线显示"},
    {12, L"CWeight", VT_BSTR, L"中线加粗"},
    {13, L"CWidth", VT_R8, L"中线宽度"},
    {14, L"CnShow", VT_BSTR, L"端线显示"},
};
constexpr PropertyEntry kLabelProperties[] = {
    {0x300, L"PScale", VT_R8, L"出图比例"},
    {0x301, L"LRotation", VT_R8, L"布局转角"},
    {1, L"TextHeight", VT_R8, L"文字高度"},
    {2, L"TextStyle", VT_BSTR, L"文字样式"},
};
// The array order is the interface order, not the DISPID order. ArmType comes second among the own
// properties but keeps DISPID 5.
constexpr PropertyEntry kBracketProperties[] = {
    {0x300, L"PScale", VT_R8, L"出图比例"},
    {0x301, L"LRotation", VT_R8, L"布局转角"},
    {1, L"SupportKind", VT_BSTR, L"类型"},
    {5, L"ArmType", VT_BSTR, L"吊臂类型"},
    {2, L"ArmLength", VT_R8, L"托臂长度"},
    {3, L"Elevation", VT_R8, L"标高"},
    {4, L"DrawPedestal", VT_BSTR, L"绘制底座"},
};
/// COM names of the generic HVAC properties: "Hvac_" and the key.
constexpr size_t kComNameSize = 24;
// Fixed-size rows give the generated names static storage, so kHvacScaledProperties can point its
// name fields straight into kHvacComNames.names.
struct HvacComNames {
    wchar_t names[kHvacProperties.size()][kComNameSize];
};
// Builds every name at compile time: "Hvac_" first, then the key widened one char at a time. The
// storage starts zeroed, so every slot after the copied characters stays zero. For example, a key
// "Flow" would give L"Hvac_Flow": nine characters followed by zeros.
constexpr HvacComNames kHvacComNames = [] {
    HvacComNames n{};
    for (size_t i = 0; i < kHvacProperties.size(); ++i) {
        size_t at = 0;
        for (const wchar_t* c = L"Hvac_"; *c; ++c) n.names[i][at++] = *c;
        for (const char* c = kHvacProperties[i].key; *c; ++c) n.names[i][at++] = static_cast<wchar_t>(*c);
    }
    return n;
}();

// Point and Vector values travel as VT_VARIANT. Every kind without its own case falls to VT_I4.
constexpr VARTYPE com_type_of(HvacValueKind kind) {
    switch (kind) {
    case HvacValueKind::Real: return VT_R8;
    case HvacValueKind::Text: return VT_BSTR;
    case HvacValueKind::Point:
    case HvacValueKind::Vector: return VT_VARIANT;
    default: return VT_I4;  // integers, and object ids as their 32-bit numbers
    }
}

/// Print scale and layout rotation, then the generic properties in table order.
constexpr auto kHvacScaledProperties = [] {
    // The array holds two more entries than the HVAC table. Entries 0 and 1 are the same scale and
    // rotation entries the tray tables use. Entry i + 2 takes the DISPID and help string of row i,
    // the name built for row i, and the COM type that com_type_of gives for its kind.
    std::array<PropertyEntry, kHvacProperties.size() + 2> entries{};
    entries[0] = {0x300, L"PScale", VT_R8, L"出图比例"};
    entries[1] = {0x301, L"LRotation", VT_R8, L"布局转角"};
    for (size_t i = 0; i < kHvacProperties.size(); ++i) {
        const HvacProperty& p = kHvacProperties[i];
        entries[i + 2] = {p.dispid, kHvacComNames.names[i], com_type_of(p.kind), p.description};
    }
    return entries;
}();

/// The dimension interface has the generic properties without print scale and layout rotation.
constexpr std::span<const PropertyEntry> kHvacNamedValues = std::span(kHvacScaledProperties).subspan(2);

// The duct, fitting and equipment interfaces share one property array, so their DISPIDs and names
// are identical. The dimension interface gets the same entries from the third one on, so it has no
// DISPIDs 0x300 or 0x301.
constexpr InterfaceEntry kInterfaces[] = {
    {guid("BA8C99EB-D142-4A2A-83E5-0C3F9983800C"), L"IECabletryEntity", L"IECabletryEntity Interface", kCabletryProperties},
    {guid("8BAF4AF2-883C-406B-B5E5-99D2AAA1C6BB"), L"IEFittingEntity", L"IEFittingEntity Interface", kFittingProperties},
    {guid("22FD9D29-B178-4634-BDCE-0544ED6AB454"), L"IECabletrayDim", L"IECabletrayDim Interface", kLabelProperties},
    {guid("3C6E0FB3-B721-4B94-A619-25DDCBFD5717"), L"IEBracketEntity", L"IEBracketEntity Interface", kBracketProperties},
    {guid("54631631-A5F3-43AF-8EF2-2AD9BCC52BDE"), L"IHvacDuctEntity", L"IHvacDuctEntity Interface", kHvacScaledProperties},
    {guid("C37DC54F-1979-494D-912C-076AA9645078"), L"IHvacFittingEntity", L"IHvacFittingEntity Interface", kHvacScaledProperties},
    {guid("24CBD67A-3991-4E9E-800F-C5B0B2426A29"), L"IHvacEquipmentEntity", L"IHvacEquipmentEntity Interface", kHvacScaledProperties},
    {guid("425CED74-132B-4B31-8685-1A4055D1B8A0"), L"IHvacDimensionEntity", L"IHvacDimensionEntity Interface", kHvacNamedValues},
};

}  // namespace

const platform::com::TypeLibEntry kMepCoreDb{guid("0E251E4D-99BA-4645-B937-76EE9616E2EE"), L"MepCoreDb", 1, 0, 1033,
                                             L"MepCoreDb 1.0 Type Library", kInterfaces};

}  // namespace mepbridge

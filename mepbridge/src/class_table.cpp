// The class table of the bridge.
#include "class_table.h"

namespace mepbridge {

using platform::com::guid;

// The four tray classes come first, then the four HVAC classes without the tray flag.
// own_entity_class uses an entry's position in this array as its cache slot. The count of 8 and
// the order must stay in step with that cache and with the IIDs declared for the class interfaces.
const std::array<BridgeClass, 8>& class_table() {
    static constexpr std::array<BridgeClass, 8> kClasses{{
        {L"ECabletryEntity", guid("3DC87E17-324C-4654-BEE0-C11032DB0724"), guid("BA8C99EB-D142-4A2A-83E5-0C3F9983800C"), L"TDbECabletry", true},
        {L"EFittingEntity", guid("0C0C366F-6533-49EE-A690-682B7000543D"), guid("8BAF4AF2-883C-406B-B5E5-99D2AAA1C6BB"), L"TDbEFitting", true},
        {L"ECabletrayDim", guid("3B26AE15-1340-4625-9D20-76A35FFC5A7B"), guid("22FD9D29-B178-4634-BDCE-0544ED6AB454"), L"TDbCableDim", true},
        {L"EBracketEntity", guid("41B20D8F-184E-494D-8A09-B7FD4D8CD37E"), guid("3C6E0FB3-B721-4B94-A619-25DDCBFD5717"), L"TDbEEquipment", true},
        {L"HvacDuctEntity", guid("7ED489B1-1318-47A5-AF45-F4CC3D0C2F6A"), guid("54631631-A5F3-43AF-8EF2-2AD9BCC52BDE"), L"TDbHvacDuct", false},
        {L"HvacFittingEntity", guid("2CEB3DC6-E9B5-4D9E-9B0F-AED51A894A3E"), guid("C37DC54F-1979-494D-912C-076AA9645078"), L"TDbHvacFitting", false},
        {L"HvacEquipmentEntity", guid("9CA4527B-6970-4B7B-A4F1-31E4C0A1D93F"), guid("24CBD67A-3991-4E9E-800F-C5B0B2426A29"), L"TDbHvacEquipment", false},
        {L"HvacDimensionEntity", guid("D6C9285E-1EB0-4AB0-9A6C-04495DB8F946"), guid("425CED74-132B-4B31-8685-1A4055D1B8A0"), L"TDbHvacDimension", false},
    }};
    return kClasses;
}

}  // namespace mepbridge

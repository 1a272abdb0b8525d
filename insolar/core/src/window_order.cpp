// Sort orders of sunlight windows: floor, window and household keys.
#include "insolar/core/window_order.h"

#include "insolar/core/win_sunlight.h"

#include "nexcore/text_utils.h"

#include <cwchar>
#include <string>

// A null key counts as empty. If both keys have a dash and both prefixes are all digits, the
// prefixes are compared as numbers and ties fall to the text after the dash. Otherwise the whole
// keys go to UCmpLabel. For example, "9-2" against "10-1" strips to "9" and "10"; the shorter run
// is smaller, giving -1.
int CompareHousehold(const wchar_t* a, const wchar_t* b) {
    const std::wstring ta = a ? a : L"", tb = b ? b : L"";
    const auto da = ta.find(L'-'), db = tb.find(L'-');
    if (da != std::wstring::npos && db != std::wstring::npos) {
        const std::wstring pa = ta.substr(0, da), pb = tb.substr(0, db);
        if (VskExport::IsDigital(pa.c_str()) && VskExport::IsDigital(pb.c_str())) {
            // Compared as numbers without converting, so that long digit runs cannot overflow.
            const auto strip = [](const std::wstring& s) {
                // Leading zeros are dropped, and all zeros become empty, so "00" and "0" compare
                // equal.
                auto first = s.find_first_not_of(L'0');
                return first == std::wstring::npos ? std::wstring() : s.substr(first);
            };
            const std::wstring na = strip(pa), nb = strip(pb);
            // Once zeros are stripped, more digits means a larger number; at equal length,
            // character order matches numeric order.
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
            // Reached only on numerically equal prefixes, so "07-B" against "7-A" compares "B"
            // with "A".
            return VskExport::UCmpLabel(ta.c_str() + da + 1, tb.c_str() + db + 1);
        }
    }
    return VskExport::UCmpLabel(ta.c_str(), tb.c_str());
}

namespace {
int compare_int(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

// Each key breaks ties of the one before it: floor, then household, then window number. The two
// orders below only change the sequence of keys.
int TWinSunlightInfo::CompareFloorHouseholdWindow(const TWinSunlightInfo* a, const TWinSunlightInfo* b) {
    if (int c = compare_int(a->FloorNo, b->FloorNo)) return c;
    if (int c = CompareHousehold(a->Household, b->Household)) return c;
    return compare_int(a->WindowNo, b->WindowNo);
}

int TWinSunlightInfo::CompareWindowFloorHousehold(const TWinSunlightInfo* a, const TWinSunlightInfo* b) {
    if (int c = compare_int(a->WindowNo, b->WindowNo)) return c;
    if (int c = compare_int(a->FloorNo, b->FloorNo)) return c;
    return CompareHousehold(a->Household, b->Household);
}

int TWinSunlightInfo::CompareHouseholdWindowFloor(const TWinSunlightInfo* a, const TWinSunlightInfo* b) {
    if (int c = CompareHousehold(a->Household, b->Household)) return c;
    if (int c = compare_int(a->WindowNo, b->WindowNo)) return c;
    return compare_int(a->FloorNo, b->FloorNo);
}

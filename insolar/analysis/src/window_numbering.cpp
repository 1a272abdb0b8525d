// TOrderSunWin, TOrderSunPt, TChWinFlr and TChWinidx: the numbers of sunlight windows and analysis
// points rewritten in the attribute texts that follow each insert.
#include "insolar/analysis/window_numbering.h"

#include "insolar_items.h"

#include "insolar/core/win_sunlight.h"

#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/resbuf_lists.h"
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/aced.h"

#include <cmath>
#include <string>

namespace {

double unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

/// Windows whose centres lie closer than this in x (millimetres) stand in one column of the plan.
constexpr double kColumnTolerance = 100;
/// The floor before the first: no floor number is this low.
constexpr int kNoFloor = -10000;

/// Plan order for the exchange sort (it swaps two neighbours only on a positive result): floor
/// ascending, then x ascending; within one column by ascending y, a y difference below the snap
/// distance keeping the order of selection.
int ComparePlanOrder(const TWinSunlightInfo* a, const TWinSunlightInfo* b) {
    if (a->FloorNo != b->FloorNo) return a->FloorNo < b->FloorNo ? -1 : 1;
    if (std::fabs(a->Center.x - b->Center.x) < kColumnTolerance * unit_factor())
        return a->Center.y - b->Center.y >= VskGeLib::_DIST_SNAP ? 1 : 0;
    return b->Center.x > a->Center.x ? -1 : 1;
}

/// The attribute after `entity`, if the next entity is one.
bool next_attribute(const TEntitySet& entity, TEntitySet& attribute) {
    return entity.GetNext(attribute) == RTNORM && attribute.Is(L"ATTRIB");
}

/// Writes `text` into `attribute`.
void set_text(TEntitySet& attribute, const std::wstring& text) {
    attribute.SetData(1, text.c_str());
    attribute.Modify();
}

std::wstring text_of(TEntitySet& attribute) {
    TWCString text;
    attribute.GetData(1, text);
    return text.c_str();
}

void renumber_in_plan_order(bool windows) {
    DocGetPickFirst().Free();
    TRBList filter;
    filter.Append(RTDXF0, L"INSERT").Append(8, LAY_SUN_WINDOW).Append(2, windows ? L"_SUNWD" : L"_SUNPT");
    TPickEntSet set;
    if (SelectEntities(windows ? L"\n选择需要重新编号的日照窗:" : L"\n选择需要重新编号的分析点:", set, filter) != RTNORM)
        return;
    int start = 1;
    acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    const int rc = acedGetInt(windows ? L"\n输入起始窗号<1>:" : L"\n输入起始编号<1>:", &start);
    if (rc == RTNONE) start = 1;
    else if (rc != RTNORM) return;

    TDPtrList<TWinSunlightInfo> records;
    for (int i = 0; i < set.Length(); ++i) records.Append(new TWinSunlightInfo(set[i], 0));
    records.QuickSort(ComparePlanOrder);

    int previous_floor = kNoFloor, number = start;
    for (int i = 0; i < records.Length(); ++i) {
        TWinSunlightInfo* record = records[i];
        number = record->FloorNo == previous_floor ? number + 1 : start;
        previous_floor = record->FloorNo;

        TEntitySet label, second;
        if (!next_attribute(record->Insert, label)) continue;
        if (windows) {
            std::wstring text = text_of(label);
            if (const auto dash = text.find(L'-'); dash != std::wstring::npos)
                set_text(label, text.substr(0, dash + 1) + std::to_wstring(number));
        }
        if (next_attribute(label, second)) {
            set_text(second, std::to_wstring(number));
            record->Insert.Update();
        }
    }
}

/// The body of TChWinFlr (`floor` true) and TChWinidx.
void change_numbers(bool floor) {
    DocGetPickFirst().Free();
    TRBList filter(insolar::analysis::sun_window_filter());
    TPickEntSet set;
    if (SelectEntities(L"\n选择待分析的日照窗:", set, filter) != RTNORM || set.Length() == 0) return;

    int value = 0;
    {
        TWinSunlightInfo first(set[0], 0);
        value = floor ? first.FloorNo : first.WindowNo;
    }
    acutPrintf(L"%ls<%d>:", floor ? L"\n请输入新的层号" : L"\n请输入新的窗号", value);
    acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    const int rc = acedGetInt(L"", &value);
    if (rc != RTNORM && rc != RTNONE) return;

    for (int i = 0; i < set.Length(); ++i) {
        TEntitySet insert = set[i], label, second;
        if (next_attribute(insert, label)) {
            std::wstring text = text_of(label);
            if (const auto dash = text.find(L'-'); dash != std::wstring::npos)
                set_text(label, floor ? std::to_wstring(value) + text.substr(dash)
                                      : text.substr(0, dash + 1) + std::to_wstring(value));
            if (!floor && next_attribute(label, second)) set_text(second, std::to_wstring(value));
        }
        insert.Update();
    }
}

}  // namespace

void TOrderSunWin() { renumber_in_plan_order(/*windows=*/true); }

void TOrderSunPt() { renumber_in_plan_order(/*windows=*/false); }

void TChWinFlr() { change_numbers(/*floor=*/true); }

void TChWinidx() { change_numbers(/*floor=*/false); }

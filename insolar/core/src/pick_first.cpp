// Selection honouring the pick-first set.
#include "insolar/core/pick_first.h"

#include "nexcore/selection.h"

#include "platform/host/ssget.h"

namespace insolar::core {

// An implied ("I") selection is taken only when it succeeds and holds at least one object; the
// pick-first set is cleared in either case before a prompt is made.
int select_pick_first_or_ask(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter) {
    const bool implied = set.Get(L"I", nullptr, nullptr, filter) == RTNORM && set.Length() > 0;
    acedSSSetFirst(nullptr, nullptr);
    if (implied) return RTNORM;
    set.Free();
    return SelectEntities(prompt, set, filter);
}

}  // namespace insolar::core

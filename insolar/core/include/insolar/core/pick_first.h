#pragma once
// Selection for commands registered with the pick-first flag: what the user selected before the
// command counts as the answer.
#include "platform/host/resbuf.h"

class TPickEntSet;

namespace insolar::core {

/// Takes into `set` the entities of the pick-first selection that pass `filter`; when there are
/// none, lets the user select through `filter` with `prompt` (SelectEntities). The pick-first
/// selection is cleared either way, so it cannot reach a later command. The host's status.
int select_pick_first_or_ask(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter);

}  // namespace insolar::core

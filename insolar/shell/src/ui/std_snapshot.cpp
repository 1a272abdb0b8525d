// The standards manager's snapshot of the settings.
#include "insolar/shell/ui/std_snapshot.h"

#include <algorithm>

namespace insolar::shell {

// Records the globals the manager can change and, for each listed standard, its pointer together
// with a separate copy of its values.
StdListSnapshot::StdListSnapshot()
    : cur_std_index_(TSunSettings::CurStdIndex),
      cur_city_(TSunSettings::CurCity),
      start_hour_(TSunSettings::StartHour),
      start_minute_(TSunSettings::StartMinute),
      end_hour_(TSunSettings::EndHour),
      end_minute_(TSunSettings::EndMinute),
      interval_(TSunSettings::Interval),
      ana_date_(TSunSettings::AnaDate) {
    for (POSITION pos = TSunSettings::StdList.GetHeadPosition(); pos;) {
        TSunStdSet* standard = TSunSettings::StdList.GetNext(pos);
        entries_.push_back(Entry{standard, std::make_unique<TSunStdSet>(*standard)});
    }
}

StdListSnapshot::~StdListSnapshot() {
    // Standards detached and never restored are freed here, such as deletions confirmed with OK.
    // Restore empties this list first.
    for (TSunStdSet* standard : detached_) delete standard;
}

void StdListSnapshot::Detach(int index) {
    // Out-of-range indexes are ignored. The standard leaves the list but stays alive in detached_
    // so Restore can reuse it.
    if (index < 0 || index >= TSunSettings::StdList.GetCount()) return;
    POSITION pos = TSunSettings::StdList.FindIndex(index);
    detached_.push_back(TSunSettings::StdList.GetAt(pos));
    TSunSettings::StdList.RemoveAt(pos);
}

// The same recorded objects come back, not copies: each gets its recorded values copied back in
// and is re-listed in the recorded order. Anything else, whether still listed or detached, is
// deleted.
void StdListSnapshot::Restore() {
    auto recorded = [this](const TSunStdSet* standard) {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.standard == standard; });
    };
    // Standards made since the snapshot go, whether still listed or already taken out.
    for (POSITION pos = TSunSettings::StdList.GetHeadPosition(); pos;) {
        TSunStdSet* standard = TSunSettings::StdList.GetNext(pos);
        if (!recorded(standard)) delete standard;
    }
    for (TSunStdSet* standard : detached_)
        if (!recorded(standard)) delete standard;
    detached_.clear();

    // RemoveAll only unlinks. Recorded standards are re-added below, and unrecorded ones were
    // freed above.
    TSunSettings::StdList.RemoveAll();
    for (Entry& e : entries_) {
        e.standard->CopyFrom(*e.values);
        TSunSettings::StdList.AddTail(e.standard);
    }
    TSunSettings::CurStdIndex = cur_std_index_;
    TSunSettings::CurCity = cur_city_;
    TSunSettings::StartHour = start_hour_;
    TSunSettings::StartMinute = start_minute_;
    TSunSettings::EndHour = end_hour_;
    TSunSettings::EndMinute = end_minute_;
    TSunSettings::Interval = interval_;
    TSunSettings::AnaDate = ana_date_;
}

}  // namespace insolar::shell

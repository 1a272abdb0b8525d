#pragma once
// A snapshot of the sunlight standards and the analysis settings, taken when the standards manager
// opens, so that Cancel can put everything back without re-reading sunSet.dat (which may be older
// than memory, or unwritable). Restoring keeps the identity of every standard that existed at the
// snapshot: a pointer taken before the manager opened still points at the same, restored standard.
#include <memory>
#include <vector>

#include "insolar/shell/sun_settings.h"

namespace insolar::shell {

class StdListSnapshot {
public:
    /// Records the standards (values and objects), the current index and the other settings.
    StdListSnapshot();
    /// Deletes the standards taken out of the list with Detach, unless Restore put them back.
    ~StdListSnapshot();
    StdListSnapshot(const StdListSnapshot&) = delete;
    StdListSnapshot& operator=(const StdListSnapshot&) = delete;

    /// Takes the standard at `index` out of TSunSettings::StdList without deleting it, so that
    /// Restore can bring the same object back. Nothing when the index is outside the list.
    void Detach(int index);
    /// Puts the list back as recorded: the same objects in the same order with their recorded
    /// values, the standards made since deleted, and the current index, current city, times,
    /// interval and analysis date as they were.
    void Restore();

private:
    struct Entry {
        TSunStdSet* standard;
        std::unique_ptr<TSunStdSet> values;
    };
    std::vector<Entry> entries_;
    std::vector<TSunStdSet*> detached_;
    int cur_std_index_;
    CString cur_city_;
    int start_hour_, start_minute_, end_hour_, end_minute_, interval_;
    TSunDate ana_date_;
};

}  // namespace insolar::shell

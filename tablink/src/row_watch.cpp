// The calling thread's row watch: a chain of scopes on the thread's stack.
#include "tablink/row_watch.h"

namespace tablink {

namespace {
thread_local RowWatchScope* current = nullptr;
}  // namespace

RowWatchScope::RowWatchScope(RowWatch watch) : watch_(std::move(watch)), outer_(current) { current = this; }

RowWatchScope::~RowWatchScope() { current = outer_; }

bool row_allowed(const CStringArray& row) {
    // A scope without a function lets every row pass.
    return !current || !current->watch_ || current->watch_(row);
}

}  // namespace tablink

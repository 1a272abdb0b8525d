#pragma once
// A watch over the rows that queries read on one thread. A program that runs other people's
// queries (tabhost) uses it to abandon a query whose caller has gone and to stop one whose result
// has grown past what it may hand back, without reading the rest of the rows.
#include "platform/mfc/collections.h"

#include <functional>

namespace tablink {

/// Sees the texts of each row a query has read, before the row is kept; false stops the query,
/// which then fails as a query the driver ends does (-1 from GetSelData), without a message.
using RowWatch = std::function<bool(const CStringArray& row)>;

/// Installs `watch` on the calling thread while it lives. Scopes nest: the innermost watches, and
/// the one before it watches again when it ends.
class RowWatchScope {
public:
    explicit RowWatchScope(RowWatch watch);
    ~RowWatchScope();
    RowWatchScope(const RowWatchScope&) = delete;
    RowWatchScope& operator=(const RowWatchScope&) = delete;

private:
    friend bool row_allowed(const CStringArray& row);
    RowWatch watch_;
    RowWatchScope* outer_;
};

/// True when the calling thread has no watch or its watch lets the query go on with `row`.
bool row_allowed(const CStringArray& row);

}  // namespace tablink

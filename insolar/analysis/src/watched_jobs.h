#pragma once
// Jobs spread over threads while the calling thread keeps watching the host (progress, break):
// the runner of the grid engine and of the micro-region method.
#include <cstddef>
#include <functional>

namespace insolar::analysis::detail {

/// Runs job(worker, index) for every index below `count` on `workers` threads (at least one);
/// worker 0 is the calling thread. `watch` is called on the calling thread before any job and
/// then every few milliseconds (between its own jobs and while it waits for the others), so it may
/// use the host; a false answer stops the run: every thread finishes the job in hand and takes no
/// other. True when every job ran. An exception of a job or of the watch is thrown on once the
/// workers are joined.
bool watched_jobs(std::size_t count, int workers, const std::function<void(int, std::size_t)>& job,
                  const std::function<bool()>& watch);

}  // namespace insolar::analysis::detail

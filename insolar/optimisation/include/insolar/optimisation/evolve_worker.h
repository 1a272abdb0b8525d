#pragma once
// The one door between the envelope search's command thread and its pass worker: the worker
// mutex and the current worker it guards. The worker publishes itself for the length of its
// pass; the progress panel's pause button and its window's end look at it under the mutex.
#include <mutex>
#include <thread>

namespace insolar::optimisation {

/// What the command thread knows of the worker of the pass under way: the thread it runs on.
struct PassWorker {
    std::thread::id thread;
};

/// The worker mutex. Timed, so that the pause button can give up after 1 ms.
std::timed_mutex& worker_mutex();
/// The worker of the pass under way, or null. Read and written only while worker_mutex() is held.
PassWorker*& current_worker();

/// Publishes `worker` (with the calling thread) as the current worker for one scope of the
/// worker thread, waiting for the mutex without time-out at either end.
class CurrentWorkerScope {
public:
    explicit CurrentWorkerScope(PassWorker& worker);
    ~CurrentWorkerScope();
    CurrentWorkerScope(const CurrentWorkerScope&) = delete;
    CurrentWorkerScope& operator=(const CurrentWorkerScope&) = delete;
};

}  // namespace insolar::optimisation

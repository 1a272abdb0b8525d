// The worker mutex and the current-worker pointer of the envelope search.
#include "insolar/optimisation/evolve_worker.h"

namespace insolar::optimisation {

std::timed_mutex& worker_mutex() {
    static std::timed_mutex mutex;
    return mutex;
}

PassWorker*& current_worker() {
    static PassWorker* current = nullptr;
    return current;
}

CurrentWorkerScope::CurrentWorkerScope(PassWorker& worker) {
    worker.thread = std::this_thread::get_id();
    std::lock_guard<std::timed_mutex> lock(worker_mutex());
    current_worker() = &worker;
}

CurrentWorkerScope::~CurrentWorkerScope() {
    std::lock_guard<std::timed_mutex> lock(worker_mutex());
    current_worker() = nullptr;
}

}  // namespace insolar::optimisation

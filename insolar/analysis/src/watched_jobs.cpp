// The runner of jobs spread over threads under the calling thread's watch.
#include "watched_jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace insolar::analysis::detail {

namespace {
constexpr std::chrono::milliseconds kWatchInterval{20};
}  // namespace

bool watched_jobs(std::size_t count, int workers, const std::function<void(int, std::size_t)>& job,
                  const std::function<bool()>& watch) {
    // A false first answer returns before any thread starts or any job runs.
    if (!watch()) return false;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex lock;
    std::exception_ptr failure;
    // Only the first exception is kept. Setting `next` to `count` makes every worker's next fetch
    // end its loop. `stopped` stays false, so the rethrow is what reports the failure.
    auto fail = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = e;
        next = count;
    };
    auto call_watch = [&] {
        if (stopped) return;
        bool go = false;
        try {
            go = watch();
        } catch (...) {
            fail(std::current_exception());
        }
        if (!go) {
            stopped = true;
            next = count;
        }
    };
    auto work = [&](int worker, bool watching) {
        auto watched = std::chrono::steady_clock::now();
        try {
            // The atomic post-increment hands each index to exactly one worker; any value at or
            // past `count` ends that worker's loop.
            for (std::size_t i = next++; i < count; i = next++) {
                job(worker, i);
                if (watching && std::chrono::steady_clock::now() - watched >= kWatchInterval) {
                    call_watch();
                    watched = std::chrono::steady_clock::now();
                }
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };
    std::condition_variable finished;
    workers = std::max(workers, 1);
    int running = workers - 1;
    std::vector<std::thread> threads;
    for (int k = 1; k < workers; ++k)
        threads.emplace_back([&, k] {
            work(k, false);
            std::lock_guard<std::mutex> hold(lock);
            // `running` counts the helper threads. It is decremented under the lock, so the wait
            // below cannot miss the last notify.
            if (--running == 0) finished.notify_one();
        });
    work(0, true);
    {
        std::unique_lock<std::mutex> hold(lock);
        // The wait times out every 20 ms so that the calling thread can keep calling `watch` while
        // the helpers work. The lock is released around the call so that helpers can finish
        // meanwhile.
        while (!finished.wait_for(hold, kWatchInterval, [&] { return running == 0; })) {
            hold.unlock();
            call_watch();
            hold.lock();
        }
    }
    for (std::thread& t : threads) t.join();
    // The exception is rethrown only after every thread is joined. Otherwise the result is false
    // only when `watch` stopped the run.
    if (failure) std::rethrow_exception(failure);
    return !stopped;
}

}  // namespace insolar::analysis::detail

#pragma once
// One worker thread per client: each client's calls run in the order they came, on its own thread,
// so that a call that waits (a lock held by another client's transaction, a query of millions of
// rows) holds up only its own client. A client's thread is made with its first job and ends after
// its last one.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tabhost {

class Workers {
public:
    using Job = std::function<void()>;

    Workers() = default;
    /// Waits for the jobs already running; jobs not started are dropped.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Runs `job` on `client`'s thread after that client's earlier jobs.
    void post(const std::string& client, Job job);
    /// Runs `last` after the client's earlier jobs, then ends its thread; a later post starts a new one.
    void finish(const std::string& client, Job last);
    /// Drops jobs not started and waits up to `limit` for the running ones; false when some still run.
    bool stop(std::chrono::milliseconds limit);
    /// Clients with a thread.
    std::size_t size() const;

private:
    struct Worker;
    void reap();  // joins the threads that have ended

    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<Worker>> workers_;
    std::vector<std::shared_ptr<Worker>> ending_;
};

}  // namespace tabhost

// Per-client worker threads: a queue and a thread each, ended by the client's last job.
#include "tabhost/workers.h"

#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace tabhost {

// Runs each client's jobs in order, on one thread per client string, and each Worker has its own
// mutex, condition variable and queue. post makes a Worker and its thread on a client's first job.
// finish queues a last job, marks the Worker closing and moves it from workers_ to ending_, so the
// thread drains its queue and ends. reap runs under lock_ and joins the ending Workers whose
// thread has set ended. stop drops the queued jobs and waits, up to a deadline, for each running
// job to return.
struct Workers::Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool closing = false;   // no job comes after the queued ones
    bool stopping = false;  // drop the queued jobs
    bool ended = false;
    std::thread thread;

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return stopping || closing || !jobs.empty(); });
                // Under closing the loop keeps going until the queue is empty, so finish's last
                // job runs after every job posted before it.
                if (stopping || jobs.empty()) break;  // stopped, or closing with nothing left
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        std::lock_guard<std::mutex> hold(lock);
        ended = true;
        wake.notify_all();
    }
};

Workers::~Workers() { stop(std::chrono::milliseconds::max()); }

// Joins only threads that have set ended, so lock_ is not held while a job is still running; the
// other Workers stay in ending_ for a later call.
void Workers::reap() {
    for (auto it = ending_.begin(); it != ending_.end();) {
        bool ended;
        {
            std::lock_guard<std::mutex> hold((*it)->lock);
            ended = (*it)->ended;
        }
        if (!ended) {
            ++it;
            continue;
        }
        if ((*it)->thread.joinable()) (*it)->thread.join();
        it = ending_.erase(it);
    }
}

void Workers::post(const std::string& client, Job job) {
    std::lock_guard<std::mutex> hold(lock_);
    reap();
    auto& w = workers_[client];
    if (!w) {
        w = std::make_shared<Worker>();
        // The raw pointer stays valid because workers_ or ending_ holds the shared_ptr until the
        // thread is joined.
        w->thread = std::thread([worker = w.get()] { worker->run(); });
    }
    std::lock_guard<std::mutex> queue(w->lock);
    w->jobs.push_back(std::move(job));
    w->wake.notify_all();
}

void Workers::finish(const std::string& client, Job last) {
    std::lock_guard<std::mutex> hold(lock_);
    reap();
    auto it = workers_.find(client);
    if (it == workers_.end()) {
        last();  // no thread: nothing runs for this client
        return;
    }
    std::shared_ptr<Worker> w = it->second;
    // A later post for this client starts a new Worker.
    workers_.erase(it);
    {
        std::lock_guard<std::mutex> queue(w->lock);
        w->jobs.push_back(std::move(last));
        w->closing = true;
        w->wake.notify_all();
    }
    ending_.push_back(std::move(w));
}

bool Workers::stop(std::chrono::milliseconds limit) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& [client, w] : workers_) ending_.push_back(std::move(w));
    workers_.clear();
    // now() + max would overflow, so max means no deadline.
    auto deadline = limit == std::chrono::milliseconds::max() ? std::chrono::steady_clock::time_point::max()
                                                              : std::chrono::steady_clock::now() + limit;
    bool all = true;
    for (auto& w : ending_) {
        std::unique_lock<std::mutex> queue(w->lock);
        w->stopping = true;
        w->jobs.clear();
        w->wake.notify_all();
        bool ended = deadline == std::chrono::steady_clock::time_point::max()
                         ? (w->wake.wait(queue, [&] { return w->ended; }), true)
                         : w->wake.wait_until(queue, deadline, [&] { return w->ended; });
        if (!ended) all = false;
    }
    if (all) reap();
    return all;
}

std::size_t Workers::size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return workers_.size();
}

}  // namespace tabhost

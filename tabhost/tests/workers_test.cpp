// The per-client threads of the service: a client's jobs in order, a client that waits holds up no
// other, its last job after the queued ones, and a stop that does not wait for ever.
#include <gtest/gtest.h>

#include "tabhost/workers.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Workers, OrderPerClientAndNoClientWaitsForAnother) {
    tabhost::Workers workers;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<std::string> done;
    auto note = [&](std::string what) {
        std::lock_guard<std::mutex> hold(lock);
        done.push_back(std::move(what));
    };
    workers.post(":1.1", [&] { released.wait(); note("a1"); });  // waits, as on a lock held elsewhere
    workers.post(":1.1", [&] { note("a2"); });
    std::promise<void> b_done;
    workers.post(":1.2", [&] { note("b1"); b_done.set_value(); });
    ASSERT_EQ(b_done.get_future().wait_for(10s), std::future_status::ready);
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(done, std::vector<std::string>{"b1"});
    }
    std::promise<void> a_left;
    workers.finish(":1.1", [&] { note("a left"); a_left.set_value(); });
    EXPECT_EQ(workers.size(), 1u);  // :1.2 only: :1.1 is ending
    release.set_value();
    ASSERT_EQ(a_left.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(done, (std::vector<std::string>{"b1", "a1", "a2", "a left"}));
}

TEST(Workers, StopDropsQueuedJobsAndGivesUpOnAStuckOne) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    {
        tabhost::Workers workers;
        std::promise<void> started;
        workers.post(":1.1", [&] { started.set_value(); released.wait(); ++ran; });
        workers.post(":1.1", [&] { ran += 100; });  // never runs
        ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);
        EXPECT_FALSE(workers.stop(50ms));
        release.set_value();
        EXPECT_TRUE(workers.stop(10s));
    }
    EXPECT_EQ(ran, 1);
}

}  // namespace

#pragma once
// The threads that the curve networks (splitting at crossings and cutting at nodes) may spread
// their work over. The results do not depend on it: the pieces are joined in the curves' order.

namespace nexcore::geo {
/// 1 or less: the calling thread alone (the default).
void SetNetworkThreads(int threads);
int NetworkThreads();

/// Sets the network threads for its lifetime and puts the earlier count back.
class NetworkThreadsScope {
public:
    explicit NetworkThreadsScope(int threads) : saved_(NetworkThreads()) { SetNetworkThreads(threads); }
    ~NetworkThreadsScope() { SetNetworkThreads(saved_); }
    NetworkThreadsScope(const NetworkThreadsScope&) = delete;
    NetworkThreadsScope& operator=(const NetworkThreadsScope&) = delete;

private:
    int saved_;
};
}  // namespace nexcore::geo

#pragma once
// The elapsed time that the analysis commands print after a run ("共耗时N秒").
#include <chrono>
#include <cmath>

namespace insolar::core {

/// Whole seconds of `elapsed`, rounded to the nearest (a half rounds up): 1.53 s is 2, 1.49 s is 1.
inline long RoundedSeconds(std::chrono::steady_clock::duration elapsed) {
    return std::lround(std::chrono::duration<double>(elapsed).count());
}

}  // namespace insolar::core

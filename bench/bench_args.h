#pragma once
// Command-line options and timing shared by the insolar timing tools: whole-number options given
// as "--NAME N", a picture file given as "--png FILE", the best time of repeated passes and the
// machine's load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>

#include <unistd.h>

namespace bench {

/// A whole-number option: its name with the dashes, where it is read to, and the least value the
/// tool takes (checked by read_view_options).
struct CountOption {
    const char* name;
    int* value;
    int least = 0;
};

/// Reads "--NAME N" pairs into the options of those names; any other pair is passed over and a
/// lone last word ignored. The tool checks the values afterwards.
inline void read_count_pairs(int argc, char** argv, std::initializer_list<CountOption> options) {
    for (int i = 1; i + 1 < argc; i += 2)
        for (const CountOption& o : options)
            if (!std::strcmp(argv[i], o.name)) {
                *o.value = std::atoi(argv[i + 1]);
                break;
            }
}

/// Reads "--png FILE" into `png` and "--NAME N" into the count options, each at least its least
/// value. False, with "NAME takes a count of at least N" or `usage` on stderr, for a count below
/// its least, a word that is no option or an option without its value.
inline bool read_view_options(int argc, char** argv, const char*& png, std::initializer_list<CountOption> counts,
                              const char* usage) {
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--png") == 0 && a + 1 < argc) {
            png = argv[++a];
            continue;
        }
        const CountOption* found = nullptr;
        for (const CountOption& o : counts)
            if (std::strcmp(argv[a], o.name) == 0 && a + 1 < argc) found = &o;
        if (!found) {
            std::fprintf(stderr, "%s\n", usage);
            return false;
        }
        *found->value = std::atoi(argv[++a]);
        if (*found->value < found->least) {
            std::fprintf(stderr, "%s takes a count of at least %d\n", found->name, found->least);
            return false;
        }
    }
    return true;
}

/// The shortest wall time of `repeat` runs of `pass`, in seconds.
inline double best_of(int repeat, const std::function<void()>& pass) {
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

/// Prints the machine's load (1, 5 and 15 minute averages) beside its cores, so that times and
/// ratios are read with what else ran.
inline void print_load() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load %.2f %.2f %.2f on %ld cores\n", load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace bench

#pragma once
// The references the numbering tests draw, and the numbers plan order gives them, worked out here
// from their positions and floors independently of the commands.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace insolar_test {

/// One reference a fixture draws: block, corner (millimetres), first and second attribute ("" for
/// none).
struct Drawn {
    const char* block;
    double x, y;
    std::string label, number;
};

/// The floor number a label carries: its digits before the hyphen.
inline int floor_of(const std::string& label) { return std::atoi(label.substr(0, label.find('-')).c_str()); }

/// The numbers plan order gives the references of `drawn` (indices into it), from `start`: floor
/// by floor from the lowest, west to east, south to north where corners lie within 100 mm in x.
inline std::vector<int> plan_numbers(const std::vector<Drawn>& drawn, const std::vector<size_t>& selected, int start) {
    std::vector<size_t> order = selected;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Drawn &p = drawn[a], &q = drawn[b];
        if (floor_of(p.label) != floor_of(q.label)) return floor_of(p.label) < floor_of(q.label);
        if (std::abs(p.x - q.x) < 100) return p.y < q.y;
        return p.x < q.x;
    });
    std::vector<int> number(drawn.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) {
        const bool same_floor = i > 0 && floor_of(drawn[order[i]].label) == floor_of(drawn[order[i - 1]].label);
        number[order[i]] = same_floor ? number[order[i - 1]] + 1 : start;
    }
    return number;
}

}  // namespace insolar_test

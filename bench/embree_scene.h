#pragma once
// A static triangle scene in Embree, used by the engine benchmark as the bound we measure our own
// obstruction test against: the same rays, answered by a tuned BVH ray caster.
#include <array>
#include <cstddef>
#include <vector>

namespace bench {

struct Triangle {
    std::array<double, 3> a, b, c;
};

class EmbreeScene {
public:
    explicit EmbreeScene(const std::vector<Triangle>& triangles);
    ~EmbreeScene();
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    /// Whether the ray from `origin` along `dir` hits a triangle at a parameter in (tnear, tfar].
    bool occluded(const std::array<double, 3>& origin, const std::array<double, 3>& dir,
                  double tnear = 1e-4, double tfar = 1e30) const;
    std::size_t triangle_count() const { return count_; }

private:
    void* device_ = nullptr;
    void* scene_ = nullptr;
    std::size_t count_ = 0;
};


/// Appends the walls and roof of an axis-free box given by its four plan
/// corners (counter-clockwise), base and top elevations.
void add_box(std::vector<Triangle>& out, const std::array<std::array<double, 2>, 4>& corners,
             double base, double top);

}  // namespace bench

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

/// A ray in the scene's coordinates, as single-precision Embree takes it.
struct Ray {
    float origin[3];
    float dir[3];
};

class EmbreeScene {
public:
    /// Builds the scene on a device of `threads` threads (0: Embree's default, one per core).
    explicit EmbreeScene(const std::vector<Triangle>& triangles, int threads = 0);
    ~EmbreeScene();
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    /// Whether the ray from `origin` along `dir` hits a triangle at a parameter in (tnear, tfar].
    bool occluded(const std::array<double, 3>& origin, const std::array<double, 3>& dir,
                  double tnear = 1e-4, double tfar = 1e30) const;
    /// How many of `rays[0 .. count)` reach the sun (hit nothing past tnear), cast one at a time.
    long count_open_single(const Ray* rays, std::size_t count) const;
    /// The same, cast in packets of 16 (rtcOccluded16) with the coherent flag: neighbouring rays
    /// should share their origin and nearly their direction.
    long count_open_packets(const Ray* rays, std::size_t count) const;
    /// The same, cast as a stream (rtcOccluded1M) with the coherent flag.
    long count_open_stream(const Ray* rays, std::size_t count) const;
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

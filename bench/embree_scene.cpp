/*
 * Builds an Embree triangle scene from double-precision triangles and counts how many rays pass
 * unobstructed, cast one at a time, in packets of 16 or in streams of 256. The constructor copies
 * each triangle into its own three float vertices, commits the scene and keeps the device and
 * scene as opaque pointers that the destructor releases. Every query reads the same result: Embree
 * sets tfar to -infinity on a blocked ray. add_box produces wall and roof triangles for the
 * constructor's input.
 */
#include "embree_scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace bench {
namespace {
// Single-ray, packet and stream casts all test the range (kNear, kFar); occluded takes its range
// from the caller instead.
constexpr float kNear = 1e-4f, kFar = 1e30f;
constexpr unsigned kStreamBlock = 256;   // rays per rtcOccluded1M call

// Value-initialising the ray leaves time, id and flags at zero; the full mask lets the ray be
// tested against every geometry.
RTCRay ray_of(const Ray& r) {
    RTCRay ray{};
    ray.org_x = r.origin[0], ray.org_y = r.origin[1], ray.org_z = r.origin[2];
    ray.dir_x = r.dir[0], ray.dir_y = r.dir[1], ray.dir_z = r.dir[2];
    ray.tnear = kNear;
    ray.tfar = kFar;
    ray.mask = 0xFFFFFFFFu;
    return ray;
}

// The coherent hint is set only for packet and stream casts; single casts use the plain context.
void init_coherent(RTCIntersectContext& context) {
    rtcInitIntersectContext(&context);
    context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
}
}  // namespace

EmbreeScene::EmbreeScene(const std::vector<Triangle>& triangles, int threads) : count_(triangles.size()) {
    // Zero or a negative count leaves the config empty, so a null config selects Embree's default.
    const std::string config = threads > 0 ? "threads=" + std::to_string(threads) : std::string();
    RTCDevice device = rtcNewDevice(config.empty() ? nullptr : config.c_str());
    if (!device) throw std::runtime_error("embree: cannot create a device");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Vertices are not shared: corner k of triangle i fills floats 9i+3k to 9i+3k+2 and has index
    // 3i+k. For example, corner 1 of triangle 2 starts at float 21 and has index 7.
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0,
                                                          RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                          3 * triangles.size()));
    auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0,
                                                               RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                               triangles.size()));
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        const std::array<double, 3>* p[3] = {&t.a, &t.b, &t.c};
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j) v[9 * i + 3 * k + j] = static_cast<float>((*p[k])[j]);
            idx[3 * i + k] = static_cast<unsigned>(3 * i + k);
        }
    }
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    // Once attached, the scene holds its own reference, so this handle can be released.
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
    // The members are assigned only after this check, so on failure both handles are released here
    // before the throw.
    if (rtcGetDeviceError(device) != RTC_ERROR_NONE) {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
        throw std::runtime_error("embree: cannot build the scene");
    }
    device_ = device;
    scene_ = scene;
}

EmbreeScene::~EmbreeScene() {
    if (scene_) rtcReleaseScene(static_cast<RTCScene>(scene_));
    if (device_) rtcReleaseDevice(static_cast<RTCDevice>(device_));
}

bool EmbreeScene::occluded(const std::array<double, 3>& origin, const std::array<double, 3>& dir,
                           double tnear, double tfar) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRay ray{};
    ray.org_x = static_cast<float>(origin[0]);
    ray.org_y = static_cast<float>(origin[1]);
    ray.org_z = static_cast<float>(origin[2]);
    ray.dir_x = static_cast<float>(dir[0]);
    ray.dir_y = static_cast<float>(dir[1]);
    ray.dir_z = static_cast<float>(dir[2]);
    ray.tnear = static_cast<float>(tnear);
    ray.tfar = static_cast<float>(tfar);
    ray.mask = 0xFFFFFFFFu;
    rtcOccluded1(static_cast<RTCScene>(scene_), &context, &ray);
    // An occluded ray comes back with tfar set to -infinity.
    return ray.tfar < 0.0f;
}

long EmbreeScene::count_open_single(const Ray* rays, std::size_t count) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    long open = 0;
    for (std::size_t i = 0; i < count; ++i) {
        RTCRay ray = ray_of(rays[i]);
        rtcOccluded1(static_cast<RTCScene>(scene_), &context, &ray);
        open += ray.tfar < 0.0f ? 0 : 1;
    }
    return open;
}

long EmbreeScene::count_open_packets(const Ray* rays, std::size_t count) const {
    RTCIntersectContext context;
    init_coherent(context);
    RTCRay16 packet;
    alignas(64) int valid[16];
    long open = 0;
    // For count 20 the second packet has n = 4: lanes 4 to 15 repeat ray 19 so they hold real
    // data, but valid marks them 0 (inactive), while -1 marks an active lane.
    for (std::size_t from = 0; from < count; from += 16) {
        const int n = static_cast<int>(std::min<std::size_t>(16, count - from));
        for (int j = 0; j < 16; ++j) {
            const Ray& r = rays[from + std::min(j, n - 1)];
            valid[j] = j < n ? -1 : 0;
            packet.org_x[j] = r.origin[0], packet.org_y[j] = r.origin[1], packet.org_z[j] = r.origin[2];
            packet.dir_x[j] = r.dir[0], packet.dir_y[j] = r.dir[1], packet.dir_z[j] = r.dir[2];
            packet.tnear[j] = kNear;
            packet.tfar[j] = kFar;
            packet.time[j] = 0;
            packet.mask[j] = 0xFFFFFFFFu;
            packet.id[j] = 0;
            packet.flags[j] = 0;
        }
        rtcOccluded16(valid, static_cast<RTCScene>(scene_), &context, &packet);
        // Only the n active lanes are counted, so the padded copies never add to the total.
        for (int j = 0; j < n; ++j) open += packet.tfar[j] < 0.0f ? 0 : 1;
    }
    return open;
}

long EmbreeScene::count_open_stream(const Ray* rays, std::size_t count) const {
    RTCIntersectContext context;
    init_coherent(context);
    // The block is allocated once and reused; each call traces only its first n entries.
    std::vector<RTCRay> block(kStreamBlock);
    long open = 0;
    for (std::size_t from = 0; from < count; from += kStreamBlock) {
        // For example, 600 rays are cast as blocks of 256, 256 and 88.
        const unsigned n = static_cast<unsigned>(std::min<std::size_t>(kStreamBlock, count - from));
        for (unsigned j = 0; j < n; ++j) block[j] = ray_of(rays[from + j]);
        rtcOccluded1M(static_cast<RTCScene>(scene_), &context, block.data(), n, sizeof(RTCRay));
        for (unsigned j = 0; j < n; ++j) open += block[j].tfar < 0.0f ? 0 : 1;
    }
    return open;
}

void add_box(std::vector<Triangle>& out, const std::array<std::array<double, 2>, 4>& corners,
             double base, double top) {
    // i % 4 wraps index 4 back to corner 0, which closes the ring of walls.
    auto at = [&](int i, double z) { return std::array<double, 3>{corners[i % 4][0], corners[i % 4][1], z}; };
    // Each side gives two triangles between corners i and i+1. The roof is two triangles split
    // along the 0–2 diagonal, and no floor is added.
    for (int i = 0; i < 4; ++i) {
        out.push_back({at(i, base), at(i + 1, base), at(i + 1, top)});
        out.push_back({at(i, base), at(i + 1, top), at(i, top)});
    }
    out.push_back({at(0, top), at(1, top), at(2, top)});
    out.push_back({at(0, top), at(2, top), at(3, top)});
}

}  // namespace bench

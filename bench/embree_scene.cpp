#include "embree_scene.h"

#include <embree3/rtcore.h>

#include <stdexcept>
#include <string>

namespace bench {

EmbreeScene::EmbreeScene(const std::vector<Triangle>& triangles) : count_(triangles.size()) {
    RTCDevice device = rtcNewDevice(nullptr);
    if (!device) throw std::runtime_error("embree: cannot create a device");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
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
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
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

void add_box(std::vector<Triangle>& out, const std::array<std::array<double, 2>, 4>& corners,
             double base, double top) {
    auto at = [&](int i, double z) { return std::array<double, 3>{corners[i % 4][0], corners[i % 4][1], z}; };
    for (int i = 0; i < 4; ++i) {
        out.push_back({at(i, base), at(i + 1, base), at(i + 1, top)});
        out.push_back({at(i, base), at(i + 1, top), at(i, top)});
    }
    out.push_back({at(0, top), at(1, top), at(2, top)});
    out.push_back({at(0, top), at(2, top), at(3, top)});
}

}  // namespace bench

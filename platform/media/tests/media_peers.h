#pragma once
// What the media tests share: a fresh folder per test, and ffprobe and ffmpeg as the peers that
// read our AVI files back.
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace media_test {

namespace fs = std::filesystem;

inline std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

inline fs::path fresh_dir(const std::string& group) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / group / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::vector<unsigned char> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, const std::vector<unsigned char>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline bool have_ffmpeg() { return platform::run_command("ffprobe -version >/dev/null 2>&1 && ffmpeg -version >/dev/null 2>&1").status == 0; }

/// ffprobe's view of the video stream: codec_name, width, height, r_frame_rate... by name.
inline std::map<std::string, std::string> probe_stream(const fs::path& file) {
    auto r = platform::run_command("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height,r_frame_rate "
                                   "-show_entries format=nb_streams -of default=nw=1 " + q(file) + " 2>&1");
    std::map<std::string, std::string> out;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    if (r.status != 0) out["error"] = r.output;
    return out;
}

/// The pts of the packets that carry data (empty packets hold the previous picture).
inline std::vector<long> data_packet_pts(const fs::path& file) {
    auto r = platform::run_command("ffprobe -v error -select_streams v -show_entries packet=pts,size -of csv=p=0 " + q(file) + " 2>&1");
    std::vector<long> pts;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        long p = -1, size = 0;
        char comma = 0;
        std::istringstream l(line);
        if (l >> p >> comma >> size && size > 0) pts.push_back(p);
    }
    return pts;
}

/// What ffmpeg says while decoding every frame (empty when all is well), and its status.
inline platform::CommandResult decode_all(const fs::path& file) {
    return platform::run_command("ffmpeg -nostdin -v error -i " + q(file) + " -f null - 2>&1");
}

/// The first decoded frame as top-down blue, green, red rows.
inline std::vector<unsigned char> first_frame_bgr(const fs::path& file, const fs::path& scratch) {
    fs::path raw = scratch / "first.raw";
    auto r = platform::run_command("ffmpeg -nostdin -y -v error -i " + q(file) + " -frames:v 1 -f rawvideo -pix_fmt bgr24 " + q(raw) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return read_bytes(raw);
}

}  // namespace media_test

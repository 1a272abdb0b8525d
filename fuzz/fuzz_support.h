#pragma once
// Shared by the fuzz targets: a private scratch folder per process, which is also the user's config
// folder and the support folder, so that a target reads and writes nowhere else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzz {

namespace fs = std::filesystem;

/// The process's scratch folder (made on first use, removed at exit). Sets XDG_CONFIG_HOME,
/// CADHOST_SUPPORT_DIR and CADHOST_REGISTRY to places inside it.
inline const fs::path& scratch() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "suite-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        fs::path d = tmpl;
        fs::create_directories(d / "cadhost");
        fs::create_directories(d / "support");
        ::setenv("XDG_CONFIG_HOME", d.c_str(), 1);
        ::setenv("CADHOST_SUPPORT_DIR", (d / "support").c_str(), 1);
        ::setenv("CADHOST_REGISTRY", (d / "registry.reg").c_str(), 1);
        static const std::string keep = d.string();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(keep, ec);
        });
        return d;
    }();
    return dir;
}

/// Writes `bytes` to `path` (replacing it).
inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

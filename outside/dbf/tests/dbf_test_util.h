#pragma once
// Helpers for the table tests: a scratch folder, files as bytes, raw table images for formats our
// library reads but does not create, and the peers (dbfread, GDAL) run as programs.
#include "dbf/dbf_types.h"
#include "platform/run_command.h"
#include "dbf/field_value.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dbf_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "dbf-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::wstring wide(const std::string& utf8) {
    std::wstring out;  // test paths are ASCII
    for (char c : utf8) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

struct RunResult {
    int status = -1;
    std::string out;
};

/// Runs a shell command and collects its standard output.
inline RunResult run(const std::string& command) {
    auto c = platform::run_command(command);
    return {c.status, c.output};
}

inline bool have_program(const char* name) {
    return run(std::string("command -v ") + name + " >/dev/null 2>&1").status == 0;
}

/// The records of a table as dbfread reads them, as one JSON line (see data/dbf_dump.py).
inline RunResult dbfread_dump(const std::string& table) {
    return run(std::string("/usr/bin/python3 ") + SUITE_TEST_DATA_DIR + "/dbf_dump.py '" + table + "' 2>&1");
}

struct FieldSpec {
    std::wstring name;
    char type;
    unsigned length;
    unsigned decimals = 0;
};

/// The bytes of an empty table: header, descriptors (offsets stored for Visual FoxPro), 0x0D,
/// the Visual FoxPro backlink, and 0x1A.
inline std::string table_image(std::uint8_t version, std::uint8_t flags, const std::vector<FieldSpec>& fields) {
    using namespace dbf;
    std::string out(32, '\0');
    std::uint32_t offset = 1;
    for (const auto& f : fields) {
        DBFFieldDesc d{};
        const std::string name = wide_to_oem(f.name);
        std::memcpy(d.name, name.data(), std::min<std::size_t>(name.size(), 10));
        d.type = f.type;
        d.offset = version == kVersionVisualFoxPro ? offset : 0;
        d.length = static_cast<std::uint8_t>(f.length & 0xFF);
        d.decimals = static_cast<std::uint8_t>(has_byte_length(f.type) ? f.decimals : f.length >> 8);
        offset += f.length;
        out.append(reinterpret_cast<const char*>(&d), 32);
    }
    out += '\x0D';
    if (version == kVersionVisualFoxPro) out.append(kVfpBacklinkSize, '\0');
    DBFHeader h{};
    h.version = version;
    h.year = 124;
    h.month = 6;
    h.day = 1;
    h.headerLength = static_cast<std::uint16_t>(out.size());
    h.recordLength = static_cast<std::uint16_t>(offset);
    h.tableFlags = flags;
    std::memcpy(out.data(), &h, 32);
    out += '\x1A';
    return out;
}

/// An empty memo file of 512-byte blocks whose next free block is 1.
inline std::string memo_image(char kind) {
    std::string out(512, '\0');
    switch (kind) {
        case '3': out[0] = 1; break;                          // dBASE III: block size 0 = 512
        case '4': out[0] = 1; out[20] = 0; out[21] = 2; break;  // dBASE IV: 512 at offset 20
        case 'F': out[3] = 8; out[6] = 0; out[7] = 64; break;   // FoxPro: 64-byte blocks, next 8
        case 'S': out[0] = 8; out[5] = 1; break;                // .SMT: 256-byte blocks at offset 4
    }
    return out;
}

}  // namespace dbf_test

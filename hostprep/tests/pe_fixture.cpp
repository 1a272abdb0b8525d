// Builds the test executables: a few lines of C and a resource script, compiled and linked by the
// MinGW cross toolchains. The icon is generated here, so the fixtures need no binary files.
#include "pe_fixture.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace hostprep::testing {
namespace {

constexpr const char* kProgram = R"(#include <windows.h>
#include <stdio.h>
static int table[4] = {1, 2, 3, 4};
int main(void) {
    char text[64];
    if (!LoadStringA(GetModuleHandleA(NULL), 1, text, sizeof text)) return 2;
    printf("%s %d\n", text, table[3]);
    return 0;
}
)";

constexpr const char* kManifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>
    <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
  </requestedPrivileges></security></trustInfo>
</assembly>
)";

void put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// A 16x16 32-bit icon: icon directory, one entry, then the bitmap (header, pixels, AND mask).
std::vector<std::uint8_t> make_icon() {
    constexpr unsigned side = 16, pixels = side * side * 4, mask = side * 4;
    std::vector<std::uint8_t> v;
    put16(v, 0); put16(v, 1); put16(v, 1);                       // reserved, type icon, count
    v.push_back(side); v.push_back(side); v.push_back(0); v.push_back(0);
    put16(v, 1); put16(v, 32); put32(v, 40 + pixels + mask); put32(v, 22);
    put32(v, 40); put32(v, side); put32(v, side * 2);           // header size, width, 2 x height
    put16(v, 1); put16(v, 32); put32(v, 0); put32(v, pixels + mask);
    put32(v, 0); put32(v, 0); put32(v, 0); put32(v, 0);
    for (unsigned i = 0; i < side * side; ++i) {                 // a gradient, opaque
        v.push_back(static_cast<std::uint8_t>(i)); v.push_back(static_cast<std::uint8_t>(255 - i));
        v.push_back(0x80); v.push_back(0xFF);
    }
    v.insert(v.end(), mask, 0);
    return v;
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

std::string standard_rc() {
    return R"(1 24 "app.manifest"
100 ICON "app.ico"
1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 1,2,3,4
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "080404b0"
    BEGIN
      VALUE "FileDescription", "fixture"
      VALUE "FileVersion", "1.2.3.4"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x804, 1200
  END
END
STRINGTABLE
BEGIN
  1 "hello"
  2 "world"
END
)";
}

std::string scratch_dir() {
    static std::atomic<int> counter{0};
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("hostprep-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string build_executable(const std::string& triplet, const std::string& rc) {
    // Built once and kept in the build tree: each test runs in a process of its own. A fixture is
    // built in a scratch folder and renamed into the cache, so parallel tests never see half of one.
    const fs::path cached = fs::path(SUITE_BINARY_DIR) / "hostprep-fixtures" /
                            (triplet + "-" + std::to_string(std::hash<std::string>{}(rc + kProgram + kManifest)));
    if (fs::exists(cached / "fixture.exe")) return (cached / "fixture.exe").string();
    const fs::path dir = scratch_dir();
    write_text(dir / "main.c", kProgram);
    write_text(dir / "app.rc", rc);
    write_text(dir / "app.manifest", kManifest);
    write_bytes((dir / "app.ico").string(), make_icon());
    const std::string exe = (dir / "fixture.exe").string();
    const std::string cd = "cd " + quoted(dir.string()) + " && ";
    auto rc_step = run(cd + triplet + "-windres app.rc -O coff -o app.o");
    EXPECT_EQ(rc_step.status, 0) << rc_step.output;
    auto link = run(cd + triplet + "-gcc -O1 -s main.c app.o -o fixture.exe");
    EXPECT_EQ(link.status, 0) << link.output;
    std::error_code ec;
    fs::create_directories(cached.parent_path(), ec);
    fs::rename(dir, cached, ec);  // another test may have won the race: both builds are equal
    return fs::exists(cached / "fixture.exe") ? (cached / "fixture.exe").string() : exe;
}

void copy(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CommandResult run(const std::string& command) {
    auto c = platform::run_command(command + " 2>&1");
    return {c.status, c.output};
}

bool have_program(const std::string& program) {
    return run("command -v " + quoted(program)).status == 0;
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace hostprep::testing

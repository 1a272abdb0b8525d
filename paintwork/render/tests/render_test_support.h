#pragma once
// What the render tests share: a fresh folder per test, files, Pillow as the peer, the message
// boxes a call shows, and layers added to a drawing.
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace render_test {

namespace fs = std::filesystem;

inline fs::path fresh_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "paintwork_render" / (std::string(info->test_suite_name()) + "." + info->name());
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

/// Runs a Python snippet with Pillow; its standard output (and errors).
inline platform::CommandResult python(const std::string& code) {
    const fs::path script = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "paintwork_render" / ("snippet_" + std::to_string(::getpid()) + ".py");
    fs::create_directories(script.parent_path());
    std::ofstream(script) << code;
    return platform::run_command("/usr/bin/python3 '" + script.string() + "' 2>&1");
}

/// Collects what message boxes print while it lives (a script reader with no answers).
class Messages {
public:
    Messages() : reader_(in_, /*terminal=*/false, "texture.scr", &out_), scope_(reader_) {}
    std::string text() const { return out_.str(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
};

/// Adds the layer `name` to `db`; its id (null when the drawing refused it).
inline AcDbObjectId add_layer(AcDbDatabase& db, const wchar_t* name) {
    AcDbObjectId id;
    AcDbLayerTable* table = nullptr;
    if (db.getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return id;
    auto* rec = new AcDbLayerTableRecord();
    rec->setName(name);
    if (table->add(id, rec) == Acad::eOk) rec->close();
    else delete rec;
    table->close();
    return id;
}

}  // namespace render_test

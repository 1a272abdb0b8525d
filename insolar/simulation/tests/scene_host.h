#pragma once
// An in-process host session for the simulation tests: a working drawing (fresh or read from a
// DXF that ezdxf wrote), answers read from a script, everything printed collected.
#include "nexcore/drawing.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dxf.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace sim_test {

namespace fs = std::filesystem;

inline fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar_simulation" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

inline bool have_ezdxf() {
    static const bool ok = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return ok;
}
#define REQUIRE_EZDXF() \
    if (!sim_test::have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        VskSubExport::RegisterClassId();
        use_database(std::make_unique<AcDbDatabase>());
        start("");
    }
    void TearDown() override {
        scope_.reset();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }
    /// Answers for the following prompts; what was printed so far is kept.
    void start(const std::string& script) {
        scope_.reset();
        in_.clear();
        in_.str(script);
        reader_ = std::make_unique<ui::ScriptReader>(in_, /*terminal=*/false, "test.scr", &out_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    void use_database(std::unique_ptr<AcDbDatabase> db) {
        db_ = std::move(db);
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    /// Has tests/data/scene_peer.py write the drawing `kind` (with `args`) and makes it the
    /// working drawing.
    void use_peer_drawing(const std::string& kind, const std::string& args = "") {
        const fs::path file = temp_dir(kind + args) / "in.dxf";
        const auto made = platform::run_command("/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) +
                                                "/scene_peer.py " + kind + " '" + file.string() + "' " + args + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        auto db = platform::host::read_dxf_file(file.string());
        ASSERT_TRUE(db.has_value()) << db.error().message;
        use_database(std::move(*db));
    }
    std::string printed() const { return out_.str(); }

    std::unique_ptr<AcDbDatabase> db_;
    std::istringstream in_;
    std::ostringstream out_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

}  // namespace sim_test

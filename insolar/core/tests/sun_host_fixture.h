#pragma once
// An in-process host session for the tests of the drawing services: a fresh working drawing,
// answers read from a script, everything printed collected; plus temporary folders and the ezdxf
// peer scripts of tests/data.
#include "nexcore/drawing.h"
#include "platform/run_command.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace sun_test {

namespace fs = std::filesystem;

/// A fresh folder under the build tree for one test.
inline fs::path temp_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "insolar_core" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}
inline std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

/// True when Debian's python3 has ezdxf.
inline bool have_ezdxf() {
    static const bool ok = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return ok;
}
/// Runs tests/data/`script` with /usr/bin/python3 and `args`; standard error joins the output.
inline platform::CommandResult run_peer(const std::string& script, const std::string& args) {
    return platform::run_command("/usr/bin/python3 " + std::string(SUITE_TEST_DATA_DIR) + "/" + script + " " +
                                 args + " 2>&1");
}
#define REQUIRE_EZDXF() \
    if (!sun_test::have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/setup installs it)"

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
    /// Answers for the following prompts.
    void start(const std::string& script) {
        scope_.reset();
        in_.clear();
        in_.str(script);
        reader_ = std::make_unique<ui::ScriptReader>(in_, /*terminal=*/false, "test.scr", &out_);
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    /// Makes `db` the working drawing.
    void use_database(std::unique_ptr<AcDbDatabase> db) {
        db_ = std::move(db);
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    /// Adds `e` to model space on `layer` and closes it.
    AcDbObjectId add(AcDbEntity* e, const wchar_t* layer = L"0") {
        InitLayer(layer, 1, db_.get());
        e->setDatabaseDefaults(db_.get());
        e->setLayer(layer);
        AcDbObjectId id = VskExport::AddToModelSpace(e, 1, db_.get());
        EXPECT_FALSE(id.isNull());
        return id;
    }
    std::string printed() const { return out_.str(); }

    std::unique_ptr<AcDbDatabase> db_;
    std::istringstream in_;
    std::ostringstream out_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

}  // namespace sun_test

#pragma once
// A scripted editor session for the kernel's tests: answers come from `script`, everything the
// host prints is collected, and a fresh drawing is the working database.
#include "nexcore/drawing.h"

#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <memory>
#include <sstream>
#include <string>

namespace nexcore_test {

class ScriptedSession {
public:
    explicit ScriptedSession(const std::string& script)
        : in_(script), reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_),
          db_(std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterClassId();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    ~ScriptedSession() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    std::string printed() const { return out_.str(); }
    AcDbDatabase* db() const { return db_.get(); }
    ui::ScriptReader& reader() { return reader_; }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
};

}  // namespace nexcore_test

#pragma once
// A scripted editor session for the core's tests: answers come from `script`, everything the
// host prints is collected, and a fresh drawing is the working database.
#include "nexcore/drawing.h"

#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <memory>
#include <sstream>
#include <string>

namespace insolar_core_test {

class EditorSession {
public:
    explicit EditorSession(const std::string& script, std::unique_ptr<AcDbDatabase> db = nullptr)
        : in_(script), reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_),
          db_(db ? std::move(db) : std::make_unique<AcDbDatabase>()) {
        VskSubExport::RegisterClassId();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    ~EditorSession() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    std::string printed() const { return out_.str(); }
    AcDbDatabase* db() const { return db_.get(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
};

}  // namespace insolar_core_test

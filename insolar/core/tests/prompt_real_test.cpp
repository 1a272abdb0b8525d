// The real-number prompt with a default, answered from a script.
#include "insolar/core/prompt_real.h"

#include "nexcore/drawing.h"
#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/mfc/ui/script_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// Members are built in declaration order, so `in` and `out` exist before `reader` takes references
// to them. `db` becomes the working database for the life of the session.
struct Session {
    explicit Session(const std::string& script)
        : in(script), reader(in, /*terminal=*/false, "test.scr", &out), scope(reader), db(std::make_unique<AcDbDatabase>()) {
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
    }
    // The destructor body runs before the members are destroyed, so the working database is
    // cleared while `db` still exists.
    ~Session() { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    std::unique_ptr<AcDbDatabase> db;
};

TEST(PromptRealDefault, ShowsTheDefaultAndReplacesItOnlyWhenANumberIsTyped) {
    struct Case { const char* name; const char* script; int flags; int status; double value; };
    const Case cases[] = {
        {"enter keeps the default", "\n", 6, RTNONE, 24000},
        {"typed number replaces it", "30.5\n", 6, RTNORM, 30.5},
        {"negative allowed without flags", "-1500\n", 0, RTNORM, -1500},
        {"zero refused under flag 6", "0\n", 6, RTERROR, 24000},
        {"negative refused under flag 6", "-3\n", 6, RTERROR, 24000},
        {"cancel", "@ESC\n", 0, RTCAN, 24000},
        {"text is no number", "abc\n", 0, RTERROR, 24000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.script);
        double value = 24000;
        EXPECT_EQ(PromptRealDefault(L"\n建筑高度", value, c.flags), c.status);
        EXPECT_EQ(value, c.value);
        // rfind with position 0 succeeds only if the output begins with the prompt. The default
        // must be shown first even when the answer is refused, as in the zero, negative, cancel
        // and text cases, where the value stays 24000.
        EXPECT_EQ(s.out.str().rfind("\n建筑高度<24000>:", 0), 0u) << s.out.str();
    }
}

// Enter keeps 0.75, and the prompt must show it as "0.75", with no padding to a fixed number of
// decimals.
TEST(PromptRealDefault, WritesFractionsAsTheKernelStreamDoes) {
    Session s("\n");
    double value = 0.75;
    EXPECT_EQ(PromptRealDefault(L"\n建筑底标高", value, 0), RTNONE);
    EXPECT_NE(s.out.str().find("\n建筑底标高<0.75>:"), std::string::npos) << s.out.str();
}

}  // namespace

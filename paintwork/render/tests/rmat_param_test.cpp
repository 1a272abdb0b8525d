// The request record's construction and release: no heap touched by a bare record, the message of
// a non-STANDARD kind block, and (through LeakSanitizer) nothing left behind by a full record.
#include <gtest/gtest.h>

#include "platform/host/render_api.h"
#include "platform/mfc/ui/script_reader.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

// Every C-heap and operator-new allocation of this program goes through here (operator new calls
// malloc), so a test can count what one scope allocates. Sanitizer builds bring their own malloc
// (and their own leak checker): there the counting and the probe are left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RMAT_OWN_MALLOC 0
#else
#define RMAT_OWN_MALLOC 1
#endif
namespace {
bool g_counting = false;
int g_mallocs = 0;
}  // namespace
#if RMAT_OWN_MALLOC
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
    if (g_counting) ++g_mallocs;
    return __libc_malloc(size);
}
#endif

namespace {

TEST(RmatParam, BareRecordTouchesNoHeapAndShowsNothing) {
    if (!RMAT_OWN_MALLOC) GTEST_SKIP() << "a sanitizer owns malloc in this build";
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "test.scr", &out);
    ui::ReaderScope scope(reader);
    g_mallocs = 0;
    g_counting = true;
    std::free(std::malloc(1));   // the count sees the C heap
    EXPECT_EQ(g_mallocs, 1);
    g_mallocs = 0;
    {
        AvRmatParam p;
        EXPECT_EQ(p.request_type, 8);
        EXPECT_EQ(p.material_kind, kAvStandard);
        EXPECT_EQ(p.attached_color_index, 2);
        EXPECT_EQ(p.flags, 0);
        EXPECT_EQ(p.kind_flags, 0);
        EXPECT_EQ(p.name, nullptr);
        EXPECT_EQ(p.bump_map.file_name, nullptr);
        EXPECT_EQ(p.kind_block.standard.diffuse_map.flags, 0);
    }
    {   // STANDARD with its kind block: still nothing to free, nothing shown.
        AvRmatParam p;
        p.flags = kAvKindBlock;
    }
    g_counting = false;
    EXPECT_EQ(g_mallocs, 0);
    EXPECT_EQ(out.str(), "");
}

TEST(RmatParam, NonStandardKindBlockShowsTheMessage) {
    std::istringstream in("@OK\n");
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "test.scr", &out);
    ui::ReaderScope scope(reader);
    {
        AvRmatParam p;
        p.material_kind = kAvWood;
        p.flags = kAvKindBlock;
    }
    EXPECT_NE(out.str().find("Unstandard material is not supported"), std::string::npos) << out.str();
    out.str("");
    {   // Without the kind-block bit the kind is not looked at.
        AvRmatParam p;
        p.material_kind = kAvMarble;
    }
    EXPECT_EQ(out.str(), "");
}

/// Runs the probe program under LeakSanitizer; its exit status and what it printed.
std::pair<int, std::string> run_probe(const char* mode) {
    const std::string cmd = std::string("LD_PRELOAD=liblsan.so.0 ") + RMAT_PROBE_PROGRAM + " " + mode + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string text;
    std::array<char, 512> buf;
    while (pipe && std::fgets(buf.data(), buf.size(), pipe)) text += buf.data();
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// A record of every kind that holds texts, maps, an answer list and its kind block is released
// without a leak; the probe's deliberate leak shows that LeakSanitizer is watching.
TEST(RmatParam, ReleaseLeavesNothingBehind) {
    if (!RMAT_OWN_MALLOC) GTEST_SKIP() << "a sanitizer build checks leaks itself";
    auto [status, text] = run_probe("records");
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("LeakSanitizer"), std::string::npos) << text;
    EXPECT_NE(text.find("Unstandard material is not supported"), std::string::npos) << text;
    auto [leak_status, leak_text] = run_probe("leak");
    EXPECT_NE(leak_status, 0);
    EXPECT_NE(leak_text.find("LeakSanitizer"), std::string::npos) << leak_text;
}

}  // namespace

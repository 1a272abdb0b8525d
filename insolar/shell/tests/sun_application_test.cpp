// The plug-in's life cycle driven in-process with two small command tables: registration under
// "INSOLAR" with the rows' flags, the demand-load entries, messages that must change nothing, and
// the unload that removes the group and writes the settings archive.
#include "insolar/shell/sun_application.h"

#include "platform/mfc/ui/script_reader.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using insolar::shell::SunApplication;

namespace {

// Both handlers add to the same counter, so only the number of calls is seen, not which handler
// was called.
int g_runs = 0;
void first_handler() { ++g_runs; }
void second_handler() { ++g_runs; }

// The flags appear in the registered list as numbers: ACRX_CMD_USEPICKSET as 2, ACRX_CMD_MODAL as
// 0 and ACRX_CMD_REDRAW as 4.
const STArxCommandTable kFirst[] = {{L"TTestOne", first_handler, ACRX_CMD_USEPICKSET}, {L"TTestTwo", first_handler, ACRX_CMD_MODAL}};
const STArxCommandTable kSecond[] = {{L"TTestThree", second_handler, ACRX_CMD_REDRAW}};

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The commands of the group, as "NAME FLAGS".
std::vector<std::string> group_commands() {
    // Keeps only the commands in the plug-in's group; the wide name is narrowed one character at a
    // time, which holds for the ASCII names used here.
    std::vector<std::string> out;
    for (const auto& c : platform::host::registered_commands()) {
        if (c.group != insolar::shell::kCommandGroup) continue;
        std::string name(c.name.begin(), c.name.end());
        out.push_back(name + " " + std::to_string(c.flags));
    }
    return out;
}

// Each process gets its own temporary root, and the environment variables send the configuration,
// support folder and registry file into it.
class SunApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("sunapp_test_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "config" / "cadhost");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("CADHOST_SUPPORT_DIR", (root_ / "support").c_str(), 1);
        ::setenv("CADHOST_REGISTRY", (root_ / "registry.reg").c_str(), 1);
        reader_ = std::make_unique<ui::ScriptReader>(input_, /*terminal=*/false, "test", &output_);
        // The reader is installed for as long as scope_ lives; TearDown drops the scope before the
        // reader it refers to.
        scope_ = std::make_unique<ui::ReaderScope>(*reader_);
    }
    void TearDown() override {
        scope_.reset();
        reader_.reset();
        fs::remove_all(root_);
    }

    // The plug-in under test, built from the two tables; no other argument is given.
    const SunApplication app_{kFirst, kSecond, nullptr, {}};
    int app_id_ = 0;
    fs::path root_;
    std::istringstream input_;
    std::ostringstream output_;
    std::unique_ptr<ui::ScriptReader> reader_;
    std::unique_ptr<ui::ReaderScope> scope_;
};

TEST_F(SunApplicationTest, LoadRegistersUnloadRemovesAndOtherMessagesChangeNothing) {
    ASSERT_EQ(insolar::shell::sun_entry_point(app_, AcRx::kInitAppMsg, &app_id_), AcRx::kRetOK);
    // The expected order is by name, not table order: TTestThree comes before TTestTwo.
    const std::vector<std::string> registered = {"TTestOne 2", "TTestThree 4", "TTestTwo 0"};
    EXPECT_EQ(group_commands(), registered);
    const std::string reg = read_file(root_ / "registry.reg");
    // Loading writes a LOADER value and a name=name entry for each command into the registry file.
    EXPECT_NE(reg.find("\"LOADER\"="), std::string::npos) << reg;
    for (const char* name : {"TTestOne", "TTestTwo", "TTestThree"})
        EXPECT_NE(reg.find(std::string("\"") + name + "\"=\"" + name + "\""), std::string::npos) << name;
    ASSERT_NE(acedRegCmds->lookupGlobalCmd(L"TTestThree"), nullptr);
    // Calling the registered function pointer runs second_handler once.
    acedRegCmds->lookupGlobalCmd(L"TTestThree")->functionAddr()();
    EXPECT_EQ(g_runs, 1);

    // Drawing opened, LISP call, and codes the plug-in does not know: success, nothing changes.
    const fs::path archive = root_ / "config" / "cadhost" / "sunSet.dat";
    // Each code must succeed and leave the commands, the registry file and the missing archive
    // exactly as they were.
    for (int msg : {0, 3, 4, 5, 6, 7, 9, 42}) {
        SCOPED_TRACE(msg);
        EXPECT_EQ(insolar::shell::sun_entry_point(app_, static_cast<AcRx::AppMsgCode>(msg), &app_id_), AcRx::kRetOK);
        EXPECT_EQ(group_commands(), registered);
        EXPECT_EQ(read_file(root_ / "registry.reg"), reg);
        EXPECT_FALSE(fs::exists(archive));
    }

    // Unloading removes every command of the group and writes the settings archive.
    ASSERT_EQ(insolar::shell::sun_entry_point(app_, AcRx::kUnloadAppMsg, &app_id_), AcRx::kRetOK);
    EXPECT_TRUE(group_commands().empty());
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"TTestOne"), nullptr);
    EXPECT_TRUE(fs::exists(archive));
}

// With CustomFlag 8 in the registry, all three commands are still registered, but no Applications
// key is written.
TEST_F(SunApplicationTest, CustomFlagBit8RegistersCommandsButWritesNoDemandLoadEntries) {
    std::ofstream(root_ / "registry.reg") << "Windows Registry Editor Version 5.00\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\nexcore]\n"
                                             "\"CustomFlag\"=dword:00000008\n";
    ASSERT_EQ(insolar::shell::sun_entry_point(app_, AcRx::kInitAppMsg, &app_id_), AcRx::kRetOK);
    EXPECT_EQ(group_commands().size(), 3u);
    const std::string reg = read_file(root_ / "registry.reg");
    EXPECT_EQ(reg.find("Applications"), std::string::npos) << reg;
    insolar::shell::sun_entry_point(app_, AcRx::kUnloadAppMsg, &app_id_);
    EXPECT_TRUE(group_commands().empty());
}

}  // namespace

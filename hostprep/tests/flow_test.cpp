// The dialog flow with a scripted stand-in for the dialogs: what is asked, what is shown, and what
// happens to the executable and its backup.
#include "hostprep/flow.h"
#include "pe_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace hostprep {
namespace {

using namespace hostprep::testing;

// Answers the flow's questions from queues and records what it showed.
class ScriptedUi : public PrepUi {
public:
    // One answer per file dialog, taken in order; nullopt stands for cancelling the dialog.
    std::deque<std::optional<std::string>> files;
    struct BackupAnswer {
        BackupChoice choice;
        std::optional<std::string> edited;  // the name typed over the proposal, if any
    };
    // One answer per backup dialog; the name, if given, replaces the proposal through the
    // reference.
    std::deque<BackupAnswer> backups;
    std::vector<std::string> proposals;
    std::vector<std::string> messages;

    // The flow is expected to start the dialog at acad.exe with an .exe filter. A call with an
    // empty queue fails the test and answers as a cancel.
    std::optional<std::string> choose_file(const std::string& initial, const std::string& filter) override {
        EXPECT_EQ(initial, "acad.exe");
        EXPECT_EQ(filter, "*.exe|*.exe|");
        EXPECT_FALSE(files.empty()) << "unexpected file dialog";
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    // Records the proposal before applying any edit, so tests can check what the flow offered.
    BackupChoice ask_backup(std::string& name) override {
        proposals.push_back(name);
        EXPECT_FALSE(backups.empty()) << "unexpected backup dialog";
        if (backups.empty()) return BackupChoice::Cancel;
        auto a = backups.front();
        backups.pop_front();
        if (a.edited) name = *a.edited;
        return a.choice;
    }
    void message(const std::string& text) override { messages.push_back(text); }
};

// A folder holding acad.exe (with manifest) and plain.exe (without), as the current folder.
class PrepFlowTest : public ::testing::Test {
protected:
    // Both executables come from the same script, except that plain.exe drops its first line,
    // which leaves it without a manifest. The current folder moves to the scratch directory so the
    // default relative path acad.exe resolves there; original_ keeps acad.exe's bytes for
    // comparisons.
    void SetUp() override {
        dir_ = scratch_dir();
        copy(build_executable(kTriplets[0], standard_rc()), dir_ + "/acad.exe");
        std::string rc = standard_rc();
        copy(build_executable(kTriplets[0], rc.substr(rc.find('\n') + 1)), dir_ + "/plain.exe");
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        original_ = read_bytes("acad.exe");
    }
    // Restores the working folder so later tests do not run in the scratch directory.
    void TearDown() override { fs::current_path(old_cwd_); }

    std::string dir_;
    fs::path old_cwd_;
    std::vector<std::uint8_t> original_;
    ScriptedUi ui_;
};

// With no edit, the proposal is acad.exb. Afterwards the backup must equal the original;
// value_or(true) makes a read error of HasManifest fail the test.
TEST_F(PrepFlowTest, BackupThenRemoval) {
    ui_.backups.push_back({BackupChoice::Backup, std::nullopt});
    PrepFlow flow(ui_);
    EXPECT_TRUE(flow.optimise());
    EXPECT_EQ(ui_.proposals, std::vector<std::string>{"acad.exb"});
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"优化成功!"});
    EXPECT_EQ(read_bytes("acad.exb"), original_);
    EXPECT_EQ(HasManifest("acad.exe").value_or(true), false);
}

TEST_F(PrepFlowTest, BackupChoicesThatDoNotCopy) {
    struct Case {
        const char* name;
        ScriptedUi::BackupAnswer answer;
        bool removed;
        const char* message;  // nullptr: none
    } cases[] = {
        {"no backup", {BackupChoice::NoBackup, std::nullopt}, true, "优化成功!"},
        // Escape or the close box calls the whole operation off.
        {"cancelled", {BackupChoice::Cancel, std::nullopt}, false, nullptr},
        {"same name", {BackupChoice::Backup, "acad.exe"}, false, "备份文件名不能与源文件相同,未进行优化!"},
        {"same file by another name", {BackupChoice::Backup, "./acad.exe"}, false,
         "备份文件名不能与源文件相同,未进行优化!"},
        {"backup into a missing folder", {BackupChoice::Backup, "no/such/dir/acad.exb"}, false,
         "备份失败,未进行优化!"},
        {"empty backup name", {BackupChoice::Backup, ""}, false, "备份失败,未进行优化!"},
    };
    // acad.exe is rewritten before each case because the no-backup case changes it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes("acad.exe", original_);
        ui_.messages.clear();
        ui_.backups.push_back(c.answer);
        PrepFlow flow(ui_);
        EXPECT_EQ(flow.optimise(), c.removed);
        EXPECT_EQ(ui_.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(read_bytes("acad.exe") == original_, !c.removed);
        // No case may leave a backup: the choices either skip copying or are refused before any
        // copy.
        EXPECT_FALSE(fs::exists("acad.exb"));
    }
}

// Each bad file must give exactly one message starting with the expected text and leave the file
// unchanged. The read-only file passes the checks and reaches the backup question, then fails at
// the write.
TEST_F(PrepFlowTest, RefusalsLeaveTheFileByteIdentical) {
    write_bytes("notpe.exe", {'M', 'Z', 0, 0});
    write_bytes("text.exe", {'h', 'e', 'l', 'l', 'o'});
    auto cut = original_;
    cut.resize(cut.size() / 2);
    write_bytes("cut.exe", cut);
    copy("acad.exe", "readonly.exe");
    ::chmod("readonly.exe", 0444);
    struct Case {
        const char* path;
        bool asks_backup;
        const char* message;  // the start of the one message shown
    } cases[] = {
        {"missing.exe", false, "找不到该EXE文件!"},
        {"plain.exe", false, "该EXE文件不需要优化!"},
        {"notpe.exe", false, "该文件不是有效的EXE文件!\n"},
        {"text.exe", false, "该文件不是有效的EXE文件!\nnot an executable"},
        {"cut.exe", false, "该文件不是有效的EXE文件!\ntruncated"},
        {"readonly.exe", true, "未能优化，优化前请关闭该EXE程序!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A missing file has no bytes to compare afterwards.
        const auto before = fs::exists(c.path) ? read_bytes(c.path) : std::vector<std::uint8_t>{};
        ui_.messages.clear();
        ui_.proposals.clear();
        if (c.asks_backup) ui_.backups.push_back({BackupChoice::NoBackup, std::nullopt});
        PrepFlow flow(ui_, c.path);
        EXPECT_FALSE(flow.optimise());
        ASSERT_EQ(ui_.messages.size(), 1u);
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(ui_.messages[0].rfind(c.message, 0), 0u) << ui_.messages[0];
        EXPECT_EQ(ui_.proposals.size(), c.asks_backup ? 1u : 0u);
        if (fs::exists(c.path)) { EXPECT_EQ(read_bytes(c.path), before); }
    }
}

// The backup is made before the write is attempted, and it stays when the write fails.
TEST_F(PrepFlowTest, BackupStaysWhenTheRemovalFails) {
    ::chmod("acad.exe", 0444);
    ui_.backups.push_back({BackupChoice::Backup, "saved.bak"});
    PrepFlow flow(ui_);
    EXPECT_FALSE(flow.optimise());
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"未能优化，优化前请关闭该EXE程序!"});
    EXPECT_EQ(read_bytes("saved.bak"), original_);
    EXPECT_EQ(read_bytes("acad.exe"), original_);
}

// An existing file with the backup name is replaced, not treated as an error.
TEST_F(PrepFlowTest, BackupReplacesAnOlderFileOfThatName) {
    write_bytes("acad.exb", {'o', 'l', 'd'});
    ui_.backups.push_back({BackupChoice::Backup, std::nullopt});
    PrepFlow flow(ui_);
    EXPECT_TRUE(flow.optimise());
    EXPECT_EQ(read_bytes("acad.exb"), original_);
}

// Writing through a symlink must replace the target's contents while the link stays a link and the
// target keeps mode 0750.
TEST_F(PrepFlowTest, ReplacingKeepsPermissionsAndSymbolicLinks) {
    ::chmod("acad.exe", 0750);
    fs::create_symlink("acad.exe", "link.exe");
    ui_.backups.push_back({BackupChoice::NoBackup, std::nullopt});
    PrepFlow flow(ui_, "link.exe");
    EXPECT_TRUE(flow.optimise());
    EXPECT_TRUE(fs::is_symlink("link.exe"));
    EXPECT_NE(read_bytes("acad.exe"), original_);
    struct stat st {};
    ASSERT_EQ(::stat("acad.exe", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // No temporary file is left beside it.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".exe."), std::string::npos) << e.path();
}

// Queued answers: cancel, plain.exe, missing.exe, then a file with a manifest. The path changes
// only for the last; plain.exe and missing.exe each show the same message.
TEST_F(PrepFlowTest, ChoosingAnExecutable) {
    const std::string chosen = dir_ + "/acad.exe";
    ui_.files = {std::nullopt, dir_ + "/plain.exe", dir_ + "/missing.exe", chosen};
    PrepFlow flow(ui_, "start.exe");
    flow.choose_executable();  // cancelled
    EXPECT_EQ(flow.path(), "start.exe");
    flow.choose_executable();  // no manifest
    flow.choose_executable();  // missing
    EXPECT_EQ(flow.path(), "start.exe");
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{"该EXE文件不需要优化!", "该EXE文件不需要优化!"}));
    flow.choose_executable();
    EXPECT_EQ(flow.path(), chosen);
}

// The last character is replaced whole, even when it spans several UTF-8 bytes; a one-character
// path becomes "b".
TEST(BackupName, LastCharacterBecomesB) {
    struct Case {
        const char* path;
        const char* backup;
    } cases[] = {
        {"acad.exe", "acad.exb"},
        {"/opt/cad/acad.EXE", "/opt/cad/acad.EXb"},
        {"x", "b"},
        {"程序.exe", "程序.exb"},
        {"程序", "程b"},  // a multi-byte last character is replaced whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(backup_name_for(c.path), c.backup);
    }
}

}  // namespace
}  // namespace hostprep

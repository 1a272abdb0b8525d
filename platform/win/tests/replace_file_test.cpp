// Replacing files through a temporary file: the mode, owner and group of the file replaced are
// kept, a symbolic link (or a chain of them, relative or absolute) stays a link while the file it
// names is replaced, and every failure leaves the target and its folder as they were.
#include "platform/win/replace_file.h"

#include "folder_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::win::ReplacingFile;

fs::path fresh_dir(const std::string& name) {
    fs::path p = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "replace-file" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct stat stat_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

platform::Result<void> replace(const fs::path& path, const std::string& text) {
    auto f = ReplacingFile::begin(path.string());
    if (!f) return platform::Unexpected(f.error());
    if (auto w = f->write(text); !w) return w;
    return f->commit();
}

using win_test::listing;

TEST(ReplacingFile, KeepsTheModeOfTheFileReplacedAndGivesNewFilesTheUsersMode) {
    fs::path dir = fresh_dir("mode");
    for (mode_t mode : {0600, 0640, 0444, 0755, 02750}) {
        SCOPED_TRACE(mode);
        const fs::path p = dir / "drawing.dxf";
        write(p, "old");
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        ASSERT_TRUE(replace(p, "new"));
        EXPECT_EQ(read(p), "new");
        EXPECT_EQ(stat_of(p).st_mode & 07777, mode);
        fs::remove(p);
    }
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(replace(dir / "fresh.dxf", "x"));
    ::umask(mask);
    EXPECT_EQ(stat_of(dir / "fresh.dxf").st_mode & 07777, 0640u);
    EXPECT_EQ(listing(dir), "fresh.dxf ");
}

TEST(ReplacingFile, KeepsTheOwnerAndGroupWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    fs::path dir = fresh_dir("owner");
    const fs::path p = dir / "drawing.dxf";
    write(p, "old");
    ASSERT_EQ(::chown(p.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(p.c_str(), 04750), 0);   // set-user-id, which a change of owner would clear
    ASSERT_TRUE(replace(p, "new"));
    const struct stat st = stat_of(p);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 04750u);
}

TEST(ReplacingFile, WritesThroughSymbolicLinksWhichStayLinks) {
    fs::path dir = fresh_dir("links");
    fs::create_directories(dir / "store" / "deep");
    const fs::path real = dir / "store" / "deep" / "real.dxf";
    write(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("deep/real.dxf", dir / "store" / "rel.dxf");        // relative to its folder
    fs::create_symlink(dir / "store" / "rel.dxf", dir / "abs.dxf");        // absolute, to a link
    fs::create_symlink("abs.dxf", dir / "chain.dxf");
    struct Case {
        const char* via;
        std::string text;
    };
    for (const Case& c : {Case{"store/rel.dxf", "one"}, Case{"abs.dxf", "two"}, Case{"chain.dxf", "three"}}) {
        SCOPED_TRACE(c.via);
        auto target = platform::win::save_target((dir / c.via).string());
        ASSERT_TRUE(target);
        EXPECT_TRUE(fs::equivalent(*target, real)) << *target;
        ASSERT_TRUE(replace(dir / c.via, c.text));
        EXPECT_EQ(read(real), c.text);
        EXPECT_TRUE(fs::is_symlink(dir / "store" / "rel.dxf"));
        EXPECT_TRUE(fs::is_symlink(dir / "abs.dxf"));
        EXPECT_TRUE(fs::is_symlink(dir / "chain.dxf"));
        EXPECT_EQ(stat_of(real).st_mode & 07777, 0600u);
    }
    // The temporary file was made beside the target: nothing is left anywhere.
    EXPECT_EQ(listing(dir), "abs.dxf chain.dxf store ");
    EXPECT_EQ(listing(dir / "store"), "deep rel.dxf ");
    EXPECT_EQ(listing(dir / "store" / "deep"), "real.dxf ");

    // A link to a file not made yet: the file is made where the link points.
    fs::create_symlink("later.dxf", dir / "dangling.dxf");
    ASSERT_TRUE(replace(dir / "dangling.dxf", "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.dxf"));
    EXPECT_EQ(read(dir / "later.dxf"), "made");
}

TEST(ReplacingFile, FailuresLeaveTheTargetAndNoTemporaryFile) {
    fs::path dir = fresh_dir("failures");
    fs::create_symlink("loop-b.dxf", dir / "loop-a.dxf");
    fs::create_symlink("loop-a.dxf", dir / "loop-b.dxf");
    fs::create_directories(dir / "folder.dxf");
    fs::create_symlink("folder.dxf", dir / "to-folder.dxf");
    struct Case {
        const char* path;
        const char* why;
    };
    for (const Case& c : {Case{"loop-a.dxf", "Too many levels of symbolic links"}, Case{"folder.dxf", "a folder"},
                          Case{"to-folder.dxf", "a folder"}, Case{"missing/x.dxf", "cannot create"}}) {
        SCOPED_TRACE(c.path);
        auto f = ReplacingFile::begin((dir / c.path).string());
        ASSERT_FALSE(f);
        EXPECT_NE(f.error().message.find((dir / c.path).string()), std::string::npos) << f.error().message;
        EXPECT_NE(f.error().message.find(c.why), std::string::npos) << f.error().message;
    }
    // Given up before the commit: the old contents stay and the temporary file goes.
    write(dir / "kept.dxf", "old");
    {
        auto f = ReplacingFile::begin((dir / "kept.dxf").string());
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->write("half"));
        if (!f->temp_path().empty()) {
            EXPECT_TRUE(fs::exists(f->temp_path()));   // else it has no name
        }
    }
    EXPECT_EQ(read(dir / "kept.dxf"), "old");
    EXPECT_EQ(listing(dir), "folder.dxf kept.dxf loop-a.dxf loop-b.dxf to-folder.dxf ");
}

// A save killed half-way leaves nothing for good: where the temporary file has no name nothing
// appears beside the target while it is written, and where it has one the next save of that
// file removes it. Temporary files of other files, other names and of saves still running (held
// locked) stay.
TEST(ReplacingFile, ASaveKilledHalfWayLeavesNothingAfterTheNextSave) {
    fs::path dir = fresh_dir("killed");
    const fs::path p = dir / "site.dxf";
    write(p, "old");
    {
        auto f = ReplacingFile::begin(p.string());
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->write(std::string(1 << 20, 'x')));
        if (f->temp_path().empty()) {
            EXPECT_EQ(listing(dir), "site.dxf ") << "nothing named while written";
        } else {
            EXPECT_EQ(listing(dir), fs::path(f->temp_path()).filename().string() + " site.dxf ");
        }
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto f = ReplacingFile::begin(p.string());
        if (f && f->write(std::string(1 << 20, 'x'))) ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(read(p), "old");

    // What a dead save left with a name, beside temporary files that are not its to remove.
    write(dir / ".site.dxf.tmpAb12Cd", std::string(5000, 'x'));
    write(dir / ".site.dxf.tmpHeld01", "a save still running");
    write(dir / ".site.dxf.tmpShort", "not a name saves make");
    write(dir / ".other.dxf.tmpAb12Cd", "another file's");
    const int held = ::open((dir / ".site.dxf.tmpHeld01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(replace(p, "new"));
    ::close(held);
    EXPECT_EQ(read(p), "new");
    EXPECT_EQ(listing(dir), ".other.dxf.tmpAb12Cd .site.dxf.tmpHeld01 .site.dxf.tmpShort site.dxf ");
}

}  // namespace

// What keeps the service safe for its user: passwords masked in connection strings handed back
// (checked against the parser that opens connections), and client paths held to the allowed
// folders and the service's private temporary folder (dot-dot, symbolic and hard links, other
// kinds of files, other folders), from a scratch folder in the build tree and in the system's
// temporary folder alike.
#include <gtest/gtest.h>

#include "tabhost/folders.h"
#include "tabhost/passwords.h"

#include "platform/ado/ado.h"
#include "platform/win/codepage.h"

#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Passwords, MaskedInEveryForm) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"", L""},
        {L"Driver={PostgreSQL Unicode};Server=h;UID=u;PWD=s3cret", L"Driver={PostgreSQL Unicode};Server=h;UID=u;PWD=***"},
        {L"DSN=tabpg; UID=odd; PWD={a;b}}c{=d}", L"DSN=tabpg; UID=odd; PWD=***"},
        {L"password=x;pwd=y; Pwd =z;PassWord={}", L"password=***;pwd=***; Pwd =***;PassWord=***"},
        {L"PWD={never;closed", L"PWD=***"},
        {L"DSN=tablite; UID=y; PWD=", L"DSN=tablite; UID=y; PWD=***"},
        {L"Driver=SQLite3;Database=/tmp/PWD=x.db", L"Driver=SQLite3;Database=/tmp/PWD=x.db"},
        {L"PWDX=keep;XPWD=keep;;odd;", L"PWDX=keep;XPWD=keep;;odd;"},
        // A tab is no blank before a brace for the connection: the value is "\t{x" and PWD is a key.
        {L"Opt=\t{x;PWD=secret", L"Opt=\t{x;PWD=***"},
        // A blank is: the braced value holds ";PWD=y", which is no password of its own.
        {L"Opt= {x;PWD=y};UID=u", L"Opt= {x;PWD=y};UID=u"},
        {L"PWD={a}tail;UID=u", L"PWD=***;UID=u"},
        {L"\tPWD\t=secret", L"\tPWD\t=***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.in));
        CString masked = tabhost::mask_passwords(c.in);
        EXPECT_EQ(masked, c.out);
        // What the connection reads from the masked text: the same pairs, each password "***".
        auto before = platform::ado::connection_attributes(c.in);
        auto after = platform::ado::connection_attributes(masked.GetString());
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].key, after[i].key);
            bool secret = before[i].has_value && platform::ado::is_password_key(before[i].key);
            EXPECT_EQ(after[i].value, secret ? L"***" : before[i].value);
        }
    }
}

/// Where a test's scratch folders are made: the build tree, or the system's temporary folder (where
/// a checkout under /tmp puts the build tree, and where the service's own folder lies).
enum class Base { BuildTree, SystemTemporary };

fs::path make_scratch_in(Base base, const char* prefix) {
    if (base == Base::BuildTree) return make_scratch(prefix);
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

class Folders : public ::testing::TestWithParam<Base> {
protected:
    void SetUp() override {
        root_ = make_scratch_in(GetParam(), "tabhost-folders");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "allowed" / "sub");
        fs::create_directories(root_ / "elsewhere");
        std::ofstream(root_ / "elsewhere" / "secret") << "x";
        fs::create_symlink(root_ / "elsewhere", root_ / "allowed" / "out");          // a folder link out
        fs::create_symlink(root_ / "elsewhere" / "secret", root_ / "allowed" / "s");  // a file link out
        fs::create_symlink(root_ / "allowed" / "sub", root_ / "in");                  // a link into it
        fs::create_hard_link(root_ / "elsewhere" / "secret", root_ / "allowed" / "hard");  // a hard link in
        ASSERT_EQ(::mkfifo((root_ / "allowed" / "fifo").c_str(), 0600), 0);
        std::ofstream(root_ / "allowed" / "mine") << "y";
        ASSERT_TRUE(folders_.allow(root_ / "allowed"));
    }
    void TearDown() override { fs::remove_all(root_); }
    std::wstring at(const std::string& relative) const { return (root_ / relative).wstring(); }

    fs::path root_;
    tabhost::AllowedFolders folders_;
};

TEST_P(Folders, OnlyPathsInsideAllowedFolders) {
    EXPECT_FALSE(folders_.allow(root_ / "missing"));
    fs::path allowed = fs::canonical(root_ / "allowed");
    struct Case {
        const char* path;
        fs::path resolved;  // empty: refused
    };
    const Case cases[] = {
        {"allowed/new.bin", allowed / "new.bin"},
        {"allowed/mine", allowed / "mine"},
        {"allowed/sub/x", allowed / "sub" / "x"},
        {"in/x", allowed / "sub" / "x"},  // resolved into the folder
        {"allowed/../elsewhere/secret", {}},
        {"allowed/sub/../../elsewhere/x", {}},
        {"allowed/out/secret", {}},
        {"allowed/s", {}},     // a symbolic link
        {"allowed/hard", {}},  // a second name of a file elsewhere
        {"allowed/fifo", {}},  // not a regular file
        {"elsewhere/secret", {}},
        {"elsewhere/new", {}},  // beside the allowed folder, in the same temporary folder or build tree
        {"allowed/..", {}},
        {"allowed/sub/", {}},
        {"allowed/missing/x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = folders_.check_path(at(c.path));
        if (c.resolved.empty()) {
            ASSERT_FALSE(r.has_value());
            EXPECT_NE(r.error().message.find((root_ / c.path).filename().string()), std::string::npos) << r.error().message;
        } else {
            ASSERT_TRUE(r.has_value()) << r.error().message;
            EXPECT_EQ(*r, c.resolved);
        }
    }
    for (const wchar_t* p : {L"allowed/x", L"", L"/etc/passwd"}) EXPECT_FALSE(folders_.check_path(p).has_value());
    // The system's temporary folder itself is not allowed, only the service's own folder in it.
    EXPECT_FALSE(folders_.check_path((fs::temp_directory_path() / "tabhost-outside.bin").wstring()).has_value());
}

TEST_P(Folders, PrivateTemporaryFolderTakesPlainNames) {
    const fs::path tmp = folders_.temporary();
    ASSERT_FALSE(tmp.empty()) << folders_.temporary_error();
    EXPECT_EQ(tmp.parent_path(), fs::canonical(fs::temp_directory_path()));
    struct stat st;
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    EXPECT_EQ(folders_.check_temporary_name(L"a.bin").value_or(fs::path()), tmp / "a.bin");
    for (const wchar_t* name : {L"", L".", L"..", L"../etc/x", L"sub/a.bin", L"/etc/passwd"})
        EXPECT_FALSE(folders_.check_temporary_name(name).has_value());
    // Links placed in it are not followed, symbolic or hard.
    fs::create_symlink(root_ / "elsewhere" / "secret", tmp / "link");
    fs::create_hard_link(root_ / "elsewhere" / "secret", tmp / "hard");
    for (const char* name : {"link", "hard"}) {
        EXPECT_FALSE(folders_.check_temporary_name(platform::win::widen(name)).has_value()) << name;
        EXPECT_FALSE(folders_.check_path((tmp / name).wstring()).has_value()) << name;
    }
    EXPECT_EQ(folders_.check_path((tmp / "b.bin").wstring()).value_or(fs::path()), tmp / "b.bin");
}

TEST_P(Folders, PrivateTemporaryFolderGoesWithTheLastCopy) {
    fs::path tmp;
    {
        auto made = std::make_unique<tabhost::AllowedFolders>();
        tmp = made->temporary();
        ASSERT_FALSE(tmp.empty());
        std::ofstream(tmp / "left.bin") << "z";
        fs::create_symlink(root_ / "elsewhere", tmp / "out");
        tabhost::AllowedFolders copy = *made;
        made.reset();
        EXPECT_TRUE(fs::exists(tmp / "left.bin"));  // the copy still has it
        EXPECT_NE(tmp, folders_.temporary());       // every service has its own
    }
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_TRUE(fs::exists(root_ / "elsewhere" / "secret"));  // a link inside is removed, not followed
}

INSTANTIATE_TEST_SUITE_P(Scratch, Folders, ::testing::Values(Base::BuildTree, Base::SystemTemporary),
                         [](const auto& info) { return info.param == Base::BuildTree ? "InBuildTree" : "InSystemTemporary"; });

}  // namespace

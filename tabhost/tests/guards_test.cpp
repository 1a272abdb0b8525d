// What keeps the service safe for its user: passwords masked in connection strings handed back, and
// client paths held to the allowed folders (dot-dot, symbolic links in and out, other folders).
#include <gtest/gtest.h>

#include "tabhost/folders.h"
#include "tabhost/passwords.h"

#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Passwords, MaskedInEveryForm) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"Driver={PostgreSQL Unicode};Server=h;UID=u;PWD=s3cret", L"Driver={PostgreSQL Unicode};Server=h;UID=u;PWD=***"},
        {L"DSN=tabpg; UID=odd; PWD={a;b}}c{=d}", L"DSN=tabpg; UID=odd; PWD=***"},
        {L"password=x;pwd=y; Pwd =z;PassWord={}", L"password=***;pwd=***; Pwd =***;PassWord=***"},
        {L"PWD={never;closed", L"PWD=***"},
        {L"DSN=tablite; UID=y; PWD=", L"DSN=tablite; UID=y; PWD=***"},
        {L"Driver=SQLite3;Database=/tmp/PWD=x.db", L"Driver=SQLite3;Database=/tmp/PWD=x.db"},
        {L"PWDX=keep;XPWD=keep;;odd;", L"PWDX=keep;XPWD=keep;;odd;"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(tabhost::mask_passwords(c.in), c.out);
}

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_scratch("tabhost-folders");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "allowed" / "sub");
        fs::create_directories(root_ / "elsewhere");
        std::ofstream(root_ / "elsewhere" / "secret") << "x";
        fs::create_symlink(root_ / "elsewhere", root_ / "allowed" / "out");       // a folder link out
        fs::create_symlink(root_ / "elsewhere" / "secret", root_ / "allowed" / "s");  // a file link out
        fs::create_symlink(root_ / "allowed" / "sub", root_ / "in");               // a link into it
        ASSERT_TRUE(folders_.allow(root_ / "allowed"));
    }
    void TearDown() override { fs::remove_all(root_); }
    std::wstring at(const std::string& relative) const { return (root_ / relative).wstring(); }

    fs::path root_;
    tabhost::AllowedFolders folders_;
};

TEST_F(Folders, OnlyPathsInsideAllowedFolders) {
    EXPECT_FALSE(folders_.allow(root_ / "missing"));
    fs::path allowed = fs::canonical(root_ / "allowed");
    EXPECT_EQ(folders_.check_path(at("allowed/new.bin")), allowed / "new.bin");
    EXPECT_EQ(folders_.check_path(at("allowed/sub/x")), allowed / "sub" / "x");
    EXPECT_EQ(folders_.check_path(at("in/x")), allowed / "sub" / "x");  // resolved into the folder
    const char* refused[] = {"allowed/../elsewhere/secret", "allowed/sub/../../elsewhere/x", "allowed/out/secret",
                             "allowed/s", "elsewhere/secret", "allowed/..", "allowed/sub/", "allowed/missing/x"};
    for (const char* p : refused) EXPECT_EQ(folders_.check_path(at(p)), std::nullopt) << p;
    EXPECT_EQ(folders_.check_path(L"allowed/x"), std::nullopt);  // relative
    EXPECT_EQ(folders_.check_path(L""), std::nullopt);
    EXPECT_EQ(folders_.check_path(L"/etc/passwd"), std::nullopt);
}

TEST_F(Folders, TemporaryFolderTakesPlainNames) {
    const fs::path& tmp = folders_.temporary();
    EXPECT_EQ(folders_.check_temporary_name(L"a.bin"), tmp / "a.bin");
    for (const wchar_t* name : {L"", L".", L"..", L"../etc/x", L"sub/a.bin", L"/etc/passwd"})
        EXPECT_EQ(folders_.check_temporary_name(name), std::nullopt);
    // A link in the temporary folder is not followed.
    fs::path link = tmp / ("tabhost-link-" + std::to_string(::getpid()));
    fs::create_symlink(root_ / "elsewhere" / "secret", link);
    EXPECT_EQ(folders_.check_temporary_name(link.filename().wstring()), std::nullopt);
    EXPECT_EQ(folders_.check_path(link.wstring()), std::nullopt);
    fs::remove(link);
    // A path in the temporary folder itself is allowed.
    EXPECT_EQ(folders_.check_path((tmp / "b.bin").wstring()), tmp / "b.bin");
}

}  // namespace

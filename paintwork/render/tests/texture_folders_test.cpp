// Texture folders from the registry of the current profile, and texture files found through them.
#include "paintwork/render/texture_folders.h"

#include "nexcore/settings.h"
#include "platform/host/aced.h"
#include "platform/host/rxentry.h"
#include "render_test_support.h"

#include <cstdlib>

namespace {

using namespace render_test;

/// A registry file of the test's own, with "AVEMAPS" set in the host's current profile.
class TextureFolders : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_dir();
        const char* old = std::getenv("CADHOST_REGISTRY");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("CADHOST_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
    }
    void TearDown() override {
        if (had_) setenv("CADHOST_REGISTRY", old_.c_str(), 1);
        else unsetenv("CADHOST_REGISTRY");
    }
    void set_maps(const std::string& value) {
        const std::wstring key = std::wstring(acrxProductKey()) + L"\\Profiles\\<<Unnamed Profile>>";
        TRegProperty reg(key.c_str(), L"General");
        ASSERT_TRUE(reg.SetValue(L"AVEMAPS", TACString(value).Wide().c_str()));
    }
    std::vector<std::string> folders() {
        TDPtrList<char> list;
        list.Append(VskExport::StrNew("stale"));
        GetTextureSearchPaths(list);
        std::vector<std::string> out;
        list.ForEachItem([&](const char* f) { out.emplace_back(f); });
        return out;
    }
    fs::path dir_;
    bool had_ = false;
    std::string old_;
};

TEST_F(TextureFolders, CurrentProfileAndSystemVariableTexts) {
    std::string text = "unchanged";
    EXPECT_EQ(GetSysVarString("CPROFILE", text), RTNORM);
    EXPECT_EQ(text, "<<Unnamed Profile>>");
    text = "unchanged";
    EXPECT_EQ(GetSysVarString("NO_SUCH_VARIABLE", text), RTERROR);
    EXPECT_EQ(GetSysVarString("OSMODE", text), RTERROR);  // an integer, not a text
    EXPECT_EQ(text, "unchanged");
}

TEST_F(TextureFolders, FoldersComeBackInOrderInStandardForm) {
    EXPECT_TRUE(folders().empty());  // no value: no folders (and the list was emptied)
    const fs::path a = dir_ / "a", b = dir_ / "b";
    set_maps(a.string() + ";" + b.string() + "/;;  ");
    EXPECT_EQ(folders(), (std::vector<std::string>{a.string() + "/", b.string() + "/"}));
    // Backslashes, "..", blanks and a relative folder.
    set_maps(" " + (dir_ / "x" / ".." / "a").string() + " ;" + dir_.string() + "\\b");
    EXPECT_EQ(folders(), (std::vector<std::string>{a.string() + "/", b.string() + "/"}));
    set_maps("rel");
    EXPECT_EQ(folders(), (std::vector<std::string>{(fs::current_path() / "rel").string() + "/"}));
}

TEST_F(TextureFolders, FilesAreFoundInTheFirstFolderThatHoldsThem) {
    const fs::path a = dir_ / "a", b = dir_ / "b";
    fs::create_directories(a / "wood");
    fs::create_directories(b / "wood");
    for (const fs::path& f : {a / "both.jpg", b / "both.jpg", b / "second.jpg", b / "wood" / "oak.jpg"}) write_bytes(f, {1});
    set_maps(a.string() + ";" + b.string());
    const struct { std::string name; int found; std::string path; } cases[] = {
        {"both.jpg", 1, (a / "both.jpg").string()},
        {"second.jpg", 1, (b / "second.jpg").string()},
        {"none.jpg", 0, "unchanged"},
        {"", 0, "unchanged"},
        // Relative to a texture folder, with either separator.
        {"wood\\oak.jpg", 1, b.string() + "/wood\\oak.jpg"},
        {"wood/oak.jpg", 1, b.string() + "/wood/oak.jpg"},
        // A folder of its own that does not exist: not looked for in the texture folders.
        {(dir_ / "nowhere" / "both.jpg").string(), 0, "unchanged"},
        // A full name that exists is the name as handed in.
        {(b / "second.jpg").string(), 1, (b / "second.jpg").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TACString path("unchanged");
        EXPECT_EQ(FindTextureFile(c.name.c_str(), path), c.found);
        EXPECT_EQ(path.str(), c.path);
    }
    set_maps("");
    TACString path("unchanged");
    EXPECT_EQ(FindTextureFile("both.jpg", path), 0);
}

}  // namespace

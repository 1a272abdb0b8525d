// ANSI (GBK) texts and lists, folder listings by pattern, temporary files and path parts of the
// kernel, checked against GBK bytes written out here (as Python's 'gbk' codec gives them).
#include "host_session.h"
#include "nexcore/acstring.h"
#include "nexcore/files.h"
#include "platform/host/aced.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path fresh_dir(const char* name) {
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> items(TDPtrList<char>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Length(); ++i) out.push_back(list[i]);
    return out;
}

}  // namespace

TEST(AnsiText, ChineseTextsRoundTripThroughGbk) {
    struct Case {
        const wchar_t* wide;
        const char* gbk;
    } cases[] = {
        {L"", ""},
        {L"layer-0", "layer-0"},
        {L"日照", "\xC8\xD5\xD5\xD5"},
        {L"砚衡标准材质.qzk", "\xD1\xE2\xBA\xE2\xB1\xEA\xD7\xBC\xB2\xC4\xD6\xCA.qzk"},
        {L"a\"b\\c 采光", "a\"b\\c \xB2\xC9\xB9\xE2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gbk);
        TACString text(c.wide);
        EXPECT_EQ(text.str(), c.gbk);
        EXPECT_EQ(TACString(c.gbk).Wide(), c.wide);
    }
    // A character GBK lacks becomes "?" and the rest stays.
    EXPECT_EQ(TACString(L"日\U0001F600照").str(), "\xC8\xD5?\xD5\xD5");
    // Bytes that are no GBK read as U+FFFD instead of failing.
    EXPECT_EQ(TACString("a\xFF").Wide(), L"a\uFFFD");

    TACString formatted;
    formatted.Format("%s %d/%d", TACString(L"页号"), 1, 3);
    EXPECT_EQ(formatted.Wide(), L"页号 1/3");
}

TEST(AnsiText, ListsFindTheirItemsOrAnswerMinusOne) {
    TACStringList list;
    EXPECT_EQ(list.Index("a"), -1);   // empty list
    list.AddString("Wood\\Oak");
    list.AddString(nullptr);          // an empty text
    // Two double-byte characters that differ only in the case of their trail byte
    // (0x81 0x41 and 0x81 0x61): never the same text, with or without case.
    list.AddString("\x81\x41");
    list.AddString("C:\\LIB\\\xC8\xD5.qzk");
    struct Case {
        const char* text;
        int no_case;
        int index;
    } cases[] = {
        {"Wood\\Oak", 0, 0},
        {"wood\\oak", 0, -1},
        {"wood\\oak", 1, 0},
        {"", 0, 1},
        {nullptr, 0, 1},
        {"\x81\x41", 1, 2},
        {"\x81\x61", 1, -1},
        {"\x81\x61", 0, -1},
        {"c:\\lib\\\xC8\xD5.QZK", 1, 3},
        {"Wood", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(list.Index(c.text, c.no_case), c.index);
    }
    // A plain owning list of heap texts answers the same.
    TDPtrList<char> plain;
    plain.Append(VskExport::StrNew("x"));
    EXPECT_EQ(plain.Index("x"), 0);
    EXPECT_EQ(plain.Index("y"), -1);
}

TEST(AnsiText, BoundedCopiesNeverSplitADoubleByteCharacter) {
    char out[16];
    EXPECT_STREQ(VskExport::StrCpy(out, "abc"), "abc");
    EXPECT_STREQ(VskExport::StrCpy(out, "abc", 2), "ab");
    EXPECT_STREQ(VskExport::StrCpy(out, nullptr), "");
    EXPECT_STREQ(VskExport::StrCpy(out, "a\xC8\xD5\xD5\xD5", 4), "a\xC8\xD5");   // half of 照 left out
    EXPECT_STREQ(VskExport::StrCpy(out, "a\xC8\xD5\xD5\xD5", 5), "a\xC8\xD5\xD5\xD5");
}

TEST(AnsiFiles, PatternsMatchWithoutRegardToCase) {
    fs::path dir = fresh_dir("find_files");
    for (const char* name : {"a.jpg", "b.JPG", "c.png", "日照.Jpg", "notes.jpg.txt"}) std::ofstream(dir / name) << "x";
    fs::create_directories(dir / "folder.jpg");   // folders are not listed
    const std::string folder = dir.string();      // ASCII: the same bytes in GBK
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    } cases[] = {
        {folder + "/*.jpg", {"a.jpg", "b.JPG", "\xC8\xD5\xD5\xD5.Jpg"}},
        {folder + "\\*.JPG", {"a.jpg", "b.JPG", "\xC8\xD5\xD5\xD5.Jpg"}},   // a backslash separates too
        {folder + "/?.*", {"a.jpg", "b.JPG", "c.png"}},
        {folder + "/\xC8\xD5*", {"\xC8\xD5\xD5\xD5.Jpg"}},
        {folder + "/*.gif", {}},
        {folder + "/nosuch/*.jpg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        TACStringList names;
        names.AddString("kept");   // names are appended
        EXPECT_EQ(VskExport::FindFiles(c.pattern.c_str(), names, 0, 0), static_cast<int>(c.names.size()));
        std::vector<std::string> want = {"kept"};
        want.insert(want.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(items(names), want);
    }
}

TEST(AnsiFiles, TemporaryNamesNeverCollide) {
    std::set<std::string> seen;
    std::vector<std::string> made;
    for (int i = 0; i < 50; ++i) {
        TACString name;
        ASSERT_NE(VskExport::GetTempFileNameA(".jpg", name), 0);
        EXPECT_TRUE(name.str().ends_with(".jpg")) << name.str();
        EXPECT_TRUE(fs::is_regular_file(name.str())) << name.str();   // made, not guessed
        EXPECT_TRUE(seen.insert(name.str()).second) << name.str();
        made.push_back(name.str());
    }
    for (const std::string& f : made) fs::remove(f);
    // A folder that cannot take the file: 0, and the name stays as it was.
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", "/nonexistent-folder-for-test", 1);
    TACString name("unchanged");
    EXPECT_EQ(VskExport::GetTempFileNameA(".jpg", name), 0);
    EXPECT_EQ(name.str(), "unchanged");
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST(AnsiFiles, PathsSplitIntoDriveFolderNameAndExtension) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"", "", "", "", ""},
        {"name", "", "", "name", ""},
        {"C:\\tex\\Wood.JPG", "C:", "\\tex\\", "Wood", ".JPG"},
        {"/srv/tex/a.b.png", "", "/srv/tex/", "a.b", ".png"},
        {"dir.d/noext", "", "dir.d/", "noext", ""},
        // 0x5C is the trail byte of this character, not a separator.
        {"\x81\x5C.bmp", "", "", "\x81\x5C", ".bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TSplitpathOperator parts(c.path);
        EXPECT_STREQ(parts.Drive(), c.drive);
        EXPECT_STREQ(parts.Dir(), c.dir);
        EXPECT_STREQ(parts.FileName(), c.name);
        EXPECT_STREQ(parts.Ext(), c.ext);
    }
}

TEST(AnsiFiles, TheFileDialogAnswersInGbk) {
    fs::path dir = fresh_dir("file_dialog");
    std::ofstream(dir / "日照.qzk") << "x";
    const std::string gbk_path = dir.string() + "/\xC8\xD5\xD5\xD5.qzk";
    const char* title = "\xD1\xE2\xBA\xE2\xB2\xC4\xD6\xCA\xBF\xE2";   // 砚衡材质库
    struct Case {
        const char* name;
        int mode;
        std::string answer;
        int status;
        std::string path;
    } cases[] = {
        {"cancelled", 0, "@CANCEL", RTCAN, "unchanged"},
        {"an existing library", 0, dir.string() + "/日照.qzk", RTNORM, gbk_path},
        {"the extension added", 0, dir.string() + "/日照", RTNORM, gbk_path},
        {"a new file to save", 1, dir.string() + "/new", RTNORM, dir.string() + "/new.qzk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nexcore_test::ScriptedSession session(c.answer + "\n");
        TACString path("unchanged");
        EXPECT_EQ(VskExport::GetFileDia(c.mode, "qzk", title, path), c.status);
        EXPECT_EQ(path.str(), c.path);
        EXPECT_NE(session.printed().find("砚衡材质库"), std::string::npos) << session.printed();
    }
}

TEST(AnsiFiles, PostedTextReachesTheHostAsTyped) {
    // The next prompt takes posted text before the script: the GBK text arrives as wide text.
    nexcore_test::ScriptedSession session("from the script\n");
    ASSERT_EQ(VskExport::PostCommand("(TResetLayer \"\xC8\xD5\xD5\xD5;1\")\n", false), RTNORM);
    ACHAR answer[256] = {};
    ASSERT_EQ(acedGetString(1, L"Text: ", answer), RTNORM);
    EXPECT_STREQ(answer, L"(TResetLayer \"日照;1\")");
    ASSERT_EQ(acedGetString(1, L"Text: ", answer), RTNORM);
    EXPECT_STREQ(answer, L"from the script");
    EXPECT_EQ(VskExport::PostCommand(nullptr), RTERROR);
}

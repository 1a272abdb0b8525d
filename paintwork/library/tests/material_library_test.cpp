// Material library files: path helpers, category and material changes checked against dbfread's
// reading of the file, tables GDAL wrote, damaged and read-only files, failing writes.
#include <gtest/gtest.h>

#include "dbf/table_def.h"
#include "nexcore/acstring.h"
#include "paintwork/library/material_library.h"
#include "paintwork/library/material_record.h"
#include "platform/mfc/ui/driver.h"
#include "platform/other_user.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Wide text to the GBK bytes the plug-in takes as paths and names.
std::string gbk(const wchar_t* text) { return TACString(text).str(); }
// GBK bytes back to narrow text by way of wide, used to reach the library through std::filesystem
// and to compare with dbfread's decoded output.
std::string utf8(const std::string& gbk_text) { return platform::win::narrow(TACString(gbk_text.c_str()).Wide()); }

// Whole file as bytes, for the checks that a refused or failed change left the library byte for
// byte as it was.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects every message shown while it lives; its script is empty.
struct Session {
    // Declaration order matters: in and out are built before reader, which takes them, and reader
    // before scope, which takes reader.
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader;
    ui::ReaderScope scope;
    Session() : in(""), reader(in, false, "s.scr", &out), scope(reader) {}
    // Messages are searched in narrow form, so the wide text is converted first.
    bool showed(const wchar_t* text) const { return out.str().find(platform::win::narrow(text)) != std::string::npos; }
};

class Library : public ::testing::Test {
protected:
    fs::path dir;
    std::string lib;  // ANSI (GBK) path, as the plug-in passes it

    // mkdtemp gives each test its own directory; the library's name is Chinese, so every call goes
    // through GBK paths.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qzk-test-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        lib = gbk((dir.wstring() + L"/材质库.qzk").c_str());
    }
    // Undoes the read-only modes some tests set on the library before the directory is removed.
    void TearDown() override {
        ::chmod(utf8(lib).c_str(), 0644);
        fs::remove_all(dir);
    }
    fs::path file() const { return fs::path(utf8(lib)); }

    // Appends a material with this name under category and fails the test unless AppendMaterial
    // returns 1.
    CMaterialData material(const char* name, const char* category) {
        CMaterialData m;
        m.name = name;
        EXPECT_EQ(AppendMaterial(lib.c_str(), category, m), 1) << name;
        return m;
    }
    /// A, A\B, A\B\D, A\BB and X as category rows, and one material in each.
    void tree() {
        // File order after tree: a category row then its material for each of A, A\B, A\B\D, A\BB
        // and X, so rows 0 to 9 with materials at 1, 3, 5, 7 and 9 ("m A" at 1, "m A\B" at 3).
        ASSERT_EQ(CreateLibraryFile(lib.c_str()), 1);
        for (const char* c : {"A", "A\\B", "A\\B\\D", "A\\BB", "X"}) {
            ASSERT_EQ(AddCategoryRecord(lib.c_str(), c), 1);
            material((std::string("m ") + c).c_str(), c);
        }
    }
    /// dbfread's reading: "class|type|name" of each undeleted row, and the count of deleted rows.
    std::pair<std::vector<std::string>, int> peer_rows(const std::string& path = {}) {
        const fs::path script = fs::path(SUITE_SOURCE_DIR) / "outside/dbf/tests/data/dbf_dump.py";
        // dbfread decodes GBK strictly, so bytes GBK cannot decode make python fail and the status
        // check below report it; each record prints as class|type|name, and the last line is the
        // count of deleted records.
        auto r = platform::run_command("/usr/bin/python3 - '" + (path.empty() ? file().string() : path) +
                                       "' <<'EOF'\nimport sys\nfrom dbfread import DBF\n"
                                       "t = DBF(sys.argv[1], encoding='gbk', char_decode_errors='strict', load=True)\n"
                                       "for r in t.records:\n    d = {k.lower(): v for k, v in r.items()}\n    print(f\"{d['class']}|{d['type']}|{d['name']}\")\n"
                                       "print(len(t.deleted))\nEOF\n2>&1");
        (void)script;
        std::vector<std::string> lines;
        std::istringstream s(r.output);
        for (std::string l; std::getline(s, l);) lines.push_back(l);
        EXPECT_EQ(r.status, 0) << r.output;
        // A run that printed nothing gives no rows and zero deleted.
        if (lines.empty()) return {};
        // The last printed line is the deleted count; the lines before it are the records in file
        // order.
        const int deleted = std::atoi(lines.back().c_str());
        lines.pop_back();
        return {lines, deleted};
    }
};

// Splits with SplitCategoryPath and copies the parts out in order.
std::vector<std::string> parts_of(const char* text) {
    TDPtrList<char> parts(1);
    SplitCategoryPath(text, parts);
    std::vector<std::string> v;
    parts.ForEachItem([&](const char* p) { v.emplace_back(p); });
    return v;
}

TEST(CategoryPath, SplitJoinStripAndMatch) {
    using V = std::vector<std::string>;
    const std::string jo = gbk(L"乗");  // 81 5C: its trail byte is a backslash
    const struct {
        std::string text;
        V parts;
    } splits[] = {{"A\\B", {"A", "B"}}, {"\\A\\\\B\\", {"A", "B"}}, {"", {}}, {"\\\\", {}},
                  {jo + "\\" + jo, {jo, jo}}};
    // Empty levels from leading, trailing or doubled backslashes are dropped, and the second byte
    // of 乗 is not taken for a separator, so splitting walks GBK characters rather than bytes.
    for (const auto& c : splits) EXPECT_EQ(parts_of(c.text.c_str()), c.parts) << c.text;

    TDPtrList<char> abc(1);
    SplitCategoryPath("A\\B\\C", abc);
    // Levels count from 0: level 1 of A\B\C is B; levels 3 and -1 do not exist and give the path
    // back unchanged, and an empty list gives an empty path.
    EXPECT_STREQ(ReplacePathLevel(abc, 1, "X").c_str(), "A\\X\\C");
    EXPECT_STREQ(ReplacePathLevel(abc, 3, "X").c_str(), "A\\B\\C");
    EXPECT_STREQ(ReplacePathLevel(abc, -1, "X").c_str(), "A\\B\\C");
    TDPtrList<char> none(1);
    EXPECT_STREQ(ReplacePathLevel(none, 0, "X").c_str(), "");

    TACStringList folders;
    folders.AddString("D:\\tex\\");
    folders.AddString("C:\\maps\\");
    TACString out("untouched");
    // The folder matches without regard to case, and the rest of the path after it is returned.
    EXPECT_EQ(StripSearchPathPrefix(folders, "c:\\MAPS\\wood\\oak.jpg", out), 1);
    EXPECT_STREQ(out.c_str(), "wood\\oak.jpg");
    out = "untouched";
    // A path that is only the folder leaves nothing to return and counts as no match, like a path
    // under no folder or an empty folder list; out was reset above, so the final check shows none
    // of these three calls wrote it.
    EXPECT_EQ(StripSearchPathPrefix(folders, "C:\\maps\\", out), 0);
    EXPECT_EQ(StripSearchPathPrefix(folders, "E:\\other\\a.jpg", out), 0);
    TACStringList empty;
    EXPECT_EQ(StripSearchPathPrefix(empty, "C:\\maps\\a.jpg", out), 0);
    EXPECT_STREQ(out.c_str(), "untouched");

    const struct {
        const char* path;
        const char* category;
        int match;
        const char* rest;
    } matches[] = {{"A\\B\\C", "A\\B", 1, "B\\C"}, {"A\\B", "A\\B", 1, "B"},   {"A\\BB", "A\\B", 0, ""},
                   {"A", "A\\B", 0, ""},           {"A\\B", "", 1, "A\\B"},     {"a\\B", "A", 0, ""},
                   {"\\A\\\\B\\C", "A\\B", 1, "B\\C"}};
    // Matching is by whole levels and with regard to case: A\BB is not under A\B and a\B is not
    // under A. The rest starts at the category's last level, so A\B\C under A\B gives B\C; an
    // empty category takes every path whole, and extra backslashes are ignored.
    for (const auto& c : matches) {
        TACString rest;
        EXPECT_EQ(MatchCategoryPrefix(c.path, c.category, rest), c.match) << c.path << " under " << c.category;
        if (c.match) {
            EXPECT_STREQ(rest.c_str(), c.rest) << c.path;
        }
    }
}

TEST_F(Library, CategoryChangesAsAnotherDbaseReaderSeesThem) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        int (*change)(const char* lib);
        V classes;  // undeleted rows in file order (category row, material row per category)
        int deleted;
    };
    // Rename and move carry the subtree A\B\D along with A\B but never A\BB, whose name only
    // begins with the same bytes; deleting A\B marks its two category rows and their two materials
    // (4), deleting A marks all but X's two rows (8).
    const Case cases[] = {
        {"rename A\\B to C", [](const char* l) { return RenameCategory(l, "A\\B", "C"); },
         {"A", "A", "A\\C", "A\\C", "A\\C\\D", "A\\C\\D", "A\\BB", "A\\BB", "X", "X"}, 0},
        {"move A\\B onto X", [](const char* l) { return MoveCategory(l, "A\\B", "X"); },
         {"A", "A", "X\\B", "X\\B", "X\\B\\D", "X\\B\\D", "A\\BB", "A\\BB", "X", "X"}, 0},
        {"move A\\B onto the library", [](const char* l) { return MoveCategory(l, "A\\B", ""); },
         {"A", "A", "B", "B", "B\\D", "B\\D", "A\\BB", "A\\BB", "X", "X"}, 0},
        {"delete A\\B", [](const char* l) { return DeleteCategory(l, "A\\B"); },
         {"A", "A", "A\\BB", "A\\BB", "X", "X"}, 4},
        {"delete A", [](const char* l) { return DeleteCategory(l, "A"); }, {"X", "X"}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh tree, since every change writes the file.
        fs::remove(file());
        tree();
        Session s;
        EXPECT_EQ(c.change(lib.c_str()), 1);
        auto [rows, deleted] = peer_rows();
        V classes;
        for (const auto& r : rows) classes.push_back(r.substr(0, r.find('|')));
        EXPECT_EQ(classes, c.classes);
        EXPECT_EQ(deleted, c.deleted);
        // Nothing is left under the temporary name once the change has succeeded.
        EXPECT_FALSE(fs::exists(file().string() + "._tmp"));
    }
}

// A private library reached through a symbolic link, with a link planted where a change used to
// copy the library ("NAME._tmp"): each change replaces the library the link names, which keeps
// mode 0600, the link stays and nothing is written through the planted link.
TEST_F(Library, ChangesThroughALinkKeepItAndTheModeAndFollowNoPlantedLink) {
    tree();
    fs::create_directories(dir / "store");
    const fs::path real = dir / "store" / "real.qzk";
    // The real library moves into store with mode 0600, and the fixture's path becomes a link to
    // it.
    fs::rename(file(), real);
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink(real, file());
    { std::ofstream(dir / "victim") << "not to be touched"; }
    // Links at the temporary name beside the link and beside the real file both point at victim,
    // whose contents must stay the same.
    fs::create_symlink(dir / "victim", file().string() + "._tmp");
    fs::create_symlink(dir / "victim", real.string() + "._tmp");
    Session s;
    ASSERT_EQ(RenameCategory(lib.c_str(), "A\\B", "C"), 1);
    // An append also goes through the link, adding an eleventh row under X.
    material("m new", "X");
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), real);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // Only the permission bits are compared; they must still be 0600 after both changes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_bytes(dir / "victim"), "not to be touched");
    auto [rows, deleted] = peer_rows(real.string());
    std::vector<std::string> classes;
    for (const auto& r : rows) classes.push_back(r.substr(0, r.find('|')));
    EXPECT_EQ(classes, (std::vector<std::string>{"A", "A", "A\\C", "A\\C", "A\\C\\D", "A\\C\\D", "A\\BB", "A\\BB", "X",
                                                 "X", "X"}));
    // store must hold exactly real.qzk and the planted link; a file left by the change would make
    // three.
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "store")) ++names;
    EXPECT_EQ(names, 2u) << "the library and the planted link beside it";
}

TEST_F(Library, CategoryRowsAreNoMaterialsAndListsAreExact) {
    tree();
    const std::string added = gbk(L"A\\新类别");
    // Adding the same category twice writes two rows; no duplicate check is made here.
    ASSERT_EQ(AddCategoryRecord(lib.c_str(), added.c_str()), 1);
    ASSERT_EQ(AddCategoryRecord(lib.c_str(), added.c_str()), 1);
    auto [rows, deleted] = peer_rows();
    // A category row has type 1 and an empty name.
    const std::string row = utf8(added) + "|1|";
    EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 2);

    TACStringList categories;
    // The listing merges the duplicate into six names ordered by bytes: A\B before A\BB before
    // A\B\D, because B (0x42) sorts below the backslash (0x5C), and the new name's GBK bytes, all
    // above 0x7F, sort after A\B\D but before X.
    EXPECT_EQ(CollectCategories(lib.c_str(), categories), 6);
    std::vector<std::string> listed;
    categories.ForEachItem([&](const char* c) { listed.emplace_back(c); });
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "A\\B", "A\\BB", "A\\B\\D", added, "X"}));  // byte order

    TMaterialList list;
    // The material records which library it came from, and the first one loaded becomes current.
    EXPECT_EQ(LoadCategoryMaterials(list, lib.c_str(), "A", 1), 1);
    EXPECT_EQ(list.materials[0]->name, "m A");
    EXPECT_EQ(list.materials[0]->library, lib);
    EXPECT_EQ(list.current, 0);
    // A category with only category rows loads nothing and leaves no current material (-1).
    EXPECT_EQ(LoadCategoryMaterials(list, lib.c_str(), added.c_str(), 1), 0);
    EXPECT_EQ(list.current, -1);
    const std::string other = gbk((dir.wstring() + L"/其他.qzk").c_str());
    ASSERT_EQ(CreateLibraryFile(other.c_str()), 1);
    CMaterialData m;
    m.name = "m other";
    ASSERT_EQ(AppendMaterial(other.c_str(), "A", m), 1);
    // Materials of both libraries are merged in the order of the library list, so the second comes
    // from other.
    EXPECT_EQ(LoadMergedCategoryMaterials(list, {lib, other}, "A"), 2);
    EXPECT_EQ(list.materials[1]->library, other);

    CMaterialRecord record;
    ASSERT_TRUE(record.Open(lib.c_str(), TRUE));
    int materials = 0, category_rows = 0;
    // Raw records: the five tree materials, and seven category rows, five from tree and two for
    // the added category.
    for (BOOL more = record.MoveFirst(); more; more = record.MoveNext())
        (record.GetType() == 1 ? category_rows : materials)++;
    EXPECT_EQ(materials, 5);
    EXPECT_EQ(category_rows, 7);
    TACString found;
    // The category is found by the exact material name; with a capital M nothing is found.
    EXPECT_EQ(FindMaterialCategory(lib.c_str(), "m A\\BB", found), 1);
    EXPECT_STREQ(found.c_str(), "A\\BB");
    EXPECT_EQ(FindMaterialCategory(lib.c_str(), "M A\\BB", found), 0);
}

TEST_F(Library, MaterialsRoundTripAndTextsThatDoNotFitAreRefused) {
    ASSERT_EQ(CreateLibraryFile(lib.c_str()), 1);
    CMaterialData m;
    m.name = gbk(L"红砖墙");
    m.item = gbk(L"红砖");
    m.id = 12;
    m.SetDifColor({0.62f, 0.25f, 0.18f}, 0.9f);
    m.SetBumMap({"bump.png", 0.5f, 1200, 600, -15.5f, 2, TMaterialMap::kObjectScale});
    m.transparency = 0.25f;
    ASSERT_EQ(AppendMaterial(lib.c_str(), "A", m), 1);
    // The appended material learns its row, 0 in a new file.
    EXPECT_EQ(m.row, 0);
    CMaterialRecord record;
    ASSERT_TRUE(record.Open(lib.c_str(), TRUE));
    EXPECT_EQ(record.GetType(), 0);
    // Every field read back equals what was appended.
    EXPECT_EQ(record.Data(), m);
    record.Close();

    m.name = gbk(L"红砖墙（旧）");
    // WriteBackMaterial rewrites row m.row with the changed name; RenameMaterial then renames it
    // to brick.
    ASSERT_EQ(WriteBackMaterial(m), 1);
    ASSERT_EQ(RenameMaterial(m, "brick"), 1);
    const std::string before = read_bytes(file());
    Session s;
    // The name column takes 60 bytes; 61 are refused, with the material's name and the file both
    // left as they were.
    EXPECT_EQ(RenameMaterial(m, std::string(61, 'n').c_str()), 0) << "61 bytes do not fit the name column";
    EXPECT_EQ(m.name, "brick");
    EXPECT_TRUE(read_bytes(file()) == before);
    std::string long_name;
    // Thirty GBK characters of two bytes each fill the 60 bytes exactly.
    for (int i = 0; i < 30; ++i) long_name += gbk(L"材");  // 60 bytes: fits exactly
    ASSERT_EQ(RenameMaterial(m, long_name.c_str()), 1);
    ASSERT_TRUE(record.Open(lib.c_str(), TRUE));
    EXPECT_EQ(record.Data().name, long_name);
    record.Close();

    // A category path that would pass the column's 254 bytes is refused before anything is written.
    const std::string deep(250, 'x');
    // 250 bytes fit the 254-byte column.
    ASSERT_EQ(AddCategoryRecord(lib.c_str(), deep.c_str()), 1);
    const std::string now = read_bytes(file());
    // Each of these would exceed 254: under A\B\C the path becomes 6 + 250 = 256 bytes, the rename
    // gives 255, and the new subcategory 250 + 5 = 255.
    EXPECT_EQ(MoveCategory(lib.c_str(), deep.c_str(), "A\\B\\C"), 0);
    EXPECT_EQ(RenameCategory(lib.c_str(), "A", (deep + "yyyyy").c_str()), 0);
    EXPECT_EQ(AddCategoryRecord(lib.c_str(), (deep + "\\abcd").c_str()), 0);
    EXPECT_TRUE(read_bytes(file()) == now);
    EXPECT_TRUE(s.showed(L"超过254字节"));
}

TEST_F(Library, ReadOnlyAndDamagedFilesShowTheirMessageListNothingAndStayAsTheyWere) {
    tree();
    const std::string good = read_bytes(file());
    struct Damage {
        const char* name;
        std::string bytes;
        mode_t mode;
    };
    const Damage damages[] = {{"read only", good, 0444},
                              {"truncated", good.substr(0, good.size() - 100), 0644},
                              {"no table", std::string("not a table at all, just text\n"), 0644}};
    struct Op {
        const char* name;
        int (*run)(const char*);
        const wchar_t* message;  // null: the library's path + "文件只读或损坏！"
    };
    const Op ops[] = {
        {"add", [](const char* l) { return AddCategoryRecord(l, "N"); }, L"TK文件只读或损坏！"},
        {"rename", [](const char* l) { return RenameCategory(l, "A", "Z"); }, nullptr},
        {"move", [](const char* l) { return MoveCategory(l, "A\\B", "X"); }, L"库文件只读或损坏！"},
        {"delete", [](const char* l) { return DeleteCategory(l, "A"); }, L"库文件只读或损坏！"},
        {"move rows", [](const char* l) { return MoveMaterialsToCategory(l, {1}, "X"); }, L"库文件只读或损坏！"},
    };
    ::chmod(dir.c_str(), 0755);   // reached by the unprivileged user of the read-only case
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        ::chmod(file().c_str(), 0644);
        // The mode is made writable first so the damaged bytes can be written, then set to the
        // case's mode.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << d.bytes;
        ::chmod(file().c_str(), d.mode);
        // Each operation is refused with its message and leaves the file as it was; the number of
        // operations that were not is the result, and each of them is described on stderr.
        auto failed_ops = [&] {
            int failed = 0;
            for (const auto& op : ops) {
                Session s;
                // refused, told and kept are all required; a result other than 0, a missing
                // message or any change of bytes counts the operation as failed.
                const bool refused = op.run(lib.c_str()) == 0;
                const std::wstring expected =
                    op.message ? op.message : TACString(lib.c_str()).Wide() + L"文件只读或损坏！";
                const bool told = s.showed(expected.c_str());
                const bool kept = read_bytes(file()) == d.bytes;
                if (refused && told && kept) continue;
                ++failed;
                std::fprintf(stderr, "%s, %s: refused %d, message shown %d, file kept %d\n%s\n", d.name, op.name, refused,
                             told, kept, s.out.str().c_str());
            }
            TACStringList categories;
            // A damaged or read-only library must list no categories.
            if (CollectCategories(lib.c_str(), categories) != 0) {
                ++failed;
                std::fprintf(stderr, "%s: categories were listed\n", d.name);
            }
            return failed;
        };
        // A read-only file binds a user, not root: then the operations run as an unprivileged user.
        const int failed = d.mode == 0444 ? platform::testing::run_as_ordinary_user(failed_ops) : failed_ops();
        // run_as_ordinary_user answers kNoOrdinaryUser when it has no such user to run the
        // function as.
        ASSERT_NE(failed, platform::testing::kNoOrdinaryUser) << "no unprivileged user to run as";
        EXPECT_EQ(failed, 0) << "operations that did not refuse as they should (described above)";
        TMaterialList list;
        // Loading materials is checked for the two damaged files only.
        if (d.mode != 0444) {
            EXPECT_EQ(LoadCategoryMaterials(list, lib.c_str(), "A", 1), 0);
        }
    }
}

TEST_F(Library, AFailingWriteAtAnyPointLeavesTheLibraryByteIdentical) {
    struct Op {
        const char* name;
        int (*run)(const char* lib);
    };
    const Op ops[] = {
        {"add", [](const char* l) { return AddCategoryRecord(l, "N"); }},
        {"rename", [](const char* l) { return RenameCategory(l, "A", "Z"); }},
        {"move", [](const char* l) { return MoveCategory(l, "A", "X"); }},
        {"delete", [](const char* l) { return DeleteCategory(l, "A"); }},
        {"move rows", [](const char* l) { return MoveMaterialsToCategory(l, {1, 3, 5}, "X"); }},
        {"append", [](const char* l) {
             CMaterialData m;
             m.name = "new";
             return AppendMaterial(l, "A", m);
         }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        fs::remove(file());
        tree();
        const std::string before = read_bytes(file());
        int n = 0;
        // n is the number of table writes allowed before the injected failure; it grows until the
        // operation succeeds, so a failure at each of its writes is tried in turn.
        for (;; ++n) {
            Session s;
            dbf::fail_table_write_after(n);
            const int done = op.run(lib.c_str());
            // Injection is switched off before the checks, so they and the next setup write
            // normally.
            dbf::fail_table_write_after(-1);
            if (done) break;
            // A failed attempt must leave the library byte for byte as before and no temporary
            // file.
            ASSERT_TRUE(read_bytes(file()) == before) << "failing write " << n;
            ASSERT_FALSE(fs::exists(file().string() + "._tmp"));
            // Bounds the search, so an operation that never succeeds ends the test.
            ASSERT_LT(n, 100);
        }
        // Success at n = 0 would mean the operation wrote nothing and no failing write was ever
        // tried.
        EXPECT_GT(n, 0) << "the operation writes at least once";
        EXPECT_FALSE(read_bytes(file()) == before);
    }
}

TEST_F(Library, CopiesBetweenLibrariesNameTheFileThatFailsAndNeverLoseAMaterial) {
    tree();
    const std::string target = gbk((dir.wstring() + L"/目标.qzk").c_str());
    ASSERT_EQ(CreateLibraryFile(target.c_str()), 1);

    // The copied category keeps its last level under Y, together with its subtree A\B\D, and the
    // materials keep their names: four rows, each category before its material.
    EXPECT_EQ(CopyCategoryToLibrary(lib.c_str(), target.c_str(), "A\\B", "Y"), 1);
    auto [copied, none] = peer_rows(utf8(target));
    EXPECT_EQ(copied, (std::vector<std::string>{"Y\\B|1|", "Y\\B|0|m A\\B", "Y\\B\\D|1|", "Y\\B\\D|0|m A\\B\\D"}));

    // Moving rows 1 ("m A") and 3 ("m A\B"): written to the target first, then deleted here.
    const std::string source_before = read_bytes(file());
    int moved = 1;
    // moved is preset to 1 in both calls, so the 0 expected after the refused move below must come
    // from the call itself.
    EXPECT_EQ(CopyMaterialsToLibrary(lib.c_str(), target.c_str(), {1, 3}, "Z", &moved), 1);
    EXPECT_EQ(moved, 1);
    auto [target_rows, target_deleted] = peer_rows(utf8(target));
    // The four rows copied from A\B earlier plus the two moved materials under Z.
    EXPECT_EQ(target_rows.size(), 6u);
    EXPECT_EQ(target_rows[4], "Z|0|m A");
    EXPECT_EQ(target_rows[5], "Z|0|m A\\B");
    auto [source_rows, source_deleted] = peer_rows();
    // The moved rows are then marked deleted in the source, two of them.
    EXPECT_EQ(source_deleted, 2);

    // A damaged target is named, and the source stays as it is.
    const std::string broken = gbk((dir.wstring() + L"/坏.qzk").c_str());
    // Six bytes of text, not a table.
    std::ofstream(utf8(broken), std::ios::binary) << "broken";
    const std::string source_now = read_bytes(file());
    Session s;
    moved = 1;
    // Row 5 is "m A\B\D".
    EXPECT_EQ(CopyMaterialsToLibrary(lib.c_str(), broken.c_str(), {5}, "Z", &moved), 0);
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(s.showed((TACString(broken.c_str()).Wide() + L"文件只读或损坏！").c_str())) << s.out.str();
    EXPECT_TRUE(read_bytes(file()) == source_now);
    // A source that cannot be written when moving: named; the copy in the target is not made. The
    // move runs as a user whom the source's permissions bind (an unprivileged one when the suite
    // runs as root), who may write the target.
    ::chmod(dir.c_str(), 0755);
    ::chmod(file().c_str(), 0444);
    ::chmod(utf8(target).c_str(), 0666);
    const std::string target_before = read_bytes(utf8(target));
    // The source is read-only for this user while the target is writable by everyone, so only the
    // source can fail.
    const int status = platform::testing::run_as_ordinary_user([&] {
        Session s2;
        int n = 1;
        const int done = CopyMaterialsToLibrary(lib.c_str(), target.c_str(), {5}, "Z", &n);
        const bool told = s2.showed((TACString(lib.c_str()).Wide() + L"文件只读或损坏！").c_str());
        // Success means refused with the source's path named; anything else is described on stderr
        // and returns 1.
        if (done == 0 && told) return 0;
        std::fprintf(stderr, "moved %d, source named %d\n%s\n", done, told, s2.out.str().c_str());
        return 1;
    });
    ASSERT_NE(status, platform::testing::kNoOrdinaryUser) << "no unprivileged user to run as";
    EXPECT_EQ(status, 0) << "the write-protected source was not named (see above)";
    // The target must be unchanged, so the source's refusal has to come before the material is
    // added to the target.
    EXPECT_TRUE(read_bytes(utf8(target)) == target_before) << "the copy in the target is not made";
    (void)source_before;
}

TEST_F(Library, DeletingMaterialsMarksTheirOwnRowsInEachLibraryAndCategoryRowsAreNeverOverwritten) {
    tree();
    const std::string other = gbk((dir.wstring() + L"/其他.qzk").c_str());
    ASSERT_EQ(CreateLibraryFile(other.c_str()), 1);
    CMaterialData there;
    there.name = "there";
    // Appended under the empty category of another library.
    ASSERT_EQ(AppendMaterial(other.c_str(), "", there), 1);
    TMaterialList list;
    ASSERT_EQ(LoadCategoryMaterials(list, lib.c_str(), "A\\BB", 1), 1);
    // One list holds a material from each library, and each is marked deleted in its own file.
    EXPECT_EQ(DeleteMaterials({list.materials[0], &there}), 1);
    auto [rows, deleted] = peer_rows();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "A\\BB|0|m A\\BB"), 0);
    // The category row of A\BB survives the deletion of its only material.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "A\\BB|1|"), 1);
    // other also has one deleted row, its only material.
    EXPECT_EQ(peer_rows(utf8(other)).second, 1);

    CMaterialData stray;  // pointing at row 0, a category row
    stray.library = lib;
    stray.row = 0;
    stray.name = "stray";
    const std::string before = read_bytes(file());
    Session s;
    // Row 0 is a category row, so the write is refused and the file stays the same.
    EXPECT_EQ(WriteBackMaterial(stray), 0);
    EXPECT_TRUE(read_bytes(file()) == before);
}

TEST_F(Library, TablesGdalWroteWithOurColumnsRead) {
    if (platform::run_command("command -v ogr2ogr >/dev/null").status != 0) GTEST_SKIP() << "no ogr2ogr";
    const fs::path csv = dir / "in.csv";
    // Only some of the material columns: the first row is a category row, the second a material
    // with a bump map.
    std::ofstream(csv) << "class,type,item,id,name,dif_r,dif_g,dif_b,dif_f,bum_file,bum_su,bum_flag\n"
                          "墙面,1,,0,,0,0,0,0,,0,0\n"
                          "墙面\\石材,0,花岗岩,3,灰色花岗岩,0.55,0.5,0.25,1,g.png,1200.5,4\n";
    // The .csvt file beside the CSV sets each column's type and width for ogr2ogr.
    std::ofstream(dir / "in.csvt") << "String(254),Integer(2),String(60),Integer(8),String(60),Real(10.6),Real(10.6),"
                                      "Real(10.6),Real(10.6),String(128),Real(14.6),Integer(6)\n";
    // ENCODING=CP936 makes GDAL write the text as GBK; out.dbf is the table read below.
    auto r = platform::run_command("cd '" + dir.string() +
                                   "' && ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP936 out.dbf in.csv 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string gdal_lib = gbk((dir.wstring() + L"/out.dbf").c_str());
    CMaterialRecord record;
    ASSERT_TRUE(record.Open(gdal_lib.c_str(), TRUE)) << record.last_error();
    // After Open the record stands on the first row, the category row.
    EXPECT_EQ(record.GetType(), 1);
    ASSERT_TRUE(record.MoveNext());
    const CMaterialData& m = record.Data();
    EXPECT_EQ(record.GetType(), 0);
    EXPECT_EQ(m.category, gbk(L"墙面\\石材"));
    EXPECT_EQ(m.name, gbk(L"灰色花岗岩"));
    EXPECT_EQ(m.item, gbk(L"花岗岩"));
    EXPECT_EQ(m.id, 3);
    EXPECT_EQ(m.diffuse, (TMaterialColor{0.55f, 0.5f, 0.25f}));
    EXPECT_EQ(m.bum_map.file, "g.png");
    EXPECT_FLOAT_EQ(m.bum_map.size_u, 1200.5f);
    EXPECT_EQ(m.bum_map.flags, 4);
    EXPECT_EQ(m.roughness, CMaterialData().roughness) << "a column the table lacks reads as the default";
    TMaterialList list;
    // The category path from the GDAL table loads its one material.
    EXPECT_EQ(LoadCategoryMaterials(list, gdal_lib.c_str(), gbk(L"墙面\\石材").c_str(), 1), 1);
}

TEST(StandardIndex, FoundOnTheSupportPathFirstNumberOfAnItemKept) {
    std::string tmpl = (fs::temp_directory_path() / "qzk-std-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("CADHOST_SUPPORT_DIR", dir.c_str(), 1);
    const std::string std_lib = gbk((dir.wstring() + L"/砚衡标准材质.qzk").c_str());
    {
        // Before the standard library exists: a message, and no number for any item.
        Session s;
        BuildStandardIndex("a.qzk");
        EXPECT_TRUE(s.showed(L"对不起，没有发现砚衡标准材质.qzk文件！"));
        EXPECT_EQ(LookupStandardNumber("a.qzk", "x"), -1);
    }
    ASSERT_EQ(CreateLibraryFile(std_lib.c_str()), 1);
    ASSERT_EQ(AddCategoryRecord(std_lib.c_str(), "x"), 1);  // a category row names no item
    auto add = [&](const char* item, int id) {
        CMaterialData m;
        m.name = item;
        m.item = item;
        m.id = id;
        ASSERT_EQ(AppendMaterial(std_lib.c_str(), "", m), 1);
    };
    // brick appears twice; the first number, 7, is the one kept.
    add("brick", 7);
    add("glass", 3);
    add("brick", 9);
    BuildStandardIndex("a.qzk");
    EXPECT_EQ(LookupStandardNumber("a.qzk", "brick"), 7);
    EXPECT_EQ(LookupStandardNumber("a.qzk", "glass"), 3);
    // An empty item, or a library never indexed such as b.qzk, gives -1.
    EXPECT_EQ(LookupStandardNumber("a.qzk", ""), -1);
    EXPECT_EQ(LookupStandardNumber("b.qzk", "brick"), -1);
    // After clearing, no library has an index.
    ClearStandardIndex();
    EXPECT_EQ(LookupStandardNumber("a.qzk", "brick"), -1);

    // The bundled standard library reads with our record.
    ::setenv("CADHOST_SUPPORT_DIR", (fs::path(SUITE_SOURCE_DIR) / "support").c_str(), 1);
    BuildStandardIndex("a.qzk");
    // In the bundled file, 红砖 carries number 2.
    EXPECT_EQ(LookupStandardNumber("a.qzk", gbk(L"红砖").c_str()), 2);
    ::unsetenv("CADHOST_SUPPORT_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ClearStandardIndex();
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(StandardLibrary, TheBundledFileIsWhatItsScriptMakes) {
    const fs::path source = SUITE_SOURCE_DIR;
    std::string tmpl = (fs::temp_directory_path() / "qzk-make-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    // Rebuilds the library with its script into a temporary directory.
    const auto r = platform::run_command("/usr/bin/python3 '" +
                                         (source / "paintwork/library/tools/make_std_library.py").string() + "' '" +
                                         (dir / "std.qzk").string() + "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    // The comparison is byte for byte, so the bundled file must be regenerated whenever the
    // script's output changes.
    EXPECT_TRUE(read_bytes(dir / "std.qzk") == read_bytes(source / "support" / "砚衡标准材质.qzk"))
        << "run paintwork/library/tools/make_std_library.py";
    // Our record reads every row the script wrote, category rows as such.
    CMaterialRecord record;
    ASSERT_TRUE(record.Open(gbk((dir.wstring() + L"/std.qzk").c_str()).c_str(), TRUE)) << record.last_error();
    int materials = 0, categories = 0;
    for (BOOL more = record.MoveFirst(); more; more = record.MoveNext()) {
        (record.GetType() ? categories : materials)++;
        if (record.GetType() == 0) {
            EXPECT_FALSE(record.Data().name.empty());
        }
    }
    // The script writes five category rows and eight materials, each material with a name.
    EXPECT_EQ(categories, 5);
    EXPECT_EQ(materials, 8);
    fs::remove_all(dir);
}

}  // namespace

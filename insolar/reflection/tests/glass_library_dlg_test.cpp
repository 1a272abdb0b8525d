// The glass-type library editor driven by script: what OK and a double click write into glass.dbf
// as dbfread and GDAL read it, refused reflectances leaving the file as it was, the copy saved
// beside an installed library, and a library that cannot be written.
#include "insolar/reflection/glass_library_dlg.h"

#include "insolar/reflection/glass_type.h"
#include "dbf/recordset.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/run_command.h"
#include "platform/win/codepage.h"

#include "search_path_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    INT_PTR code;
    std::string out;
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GlassLibraryDlgTest : public reflection_test::SearchPathTest {
protected:
    void SetUp() override {
        point_search_path("insolar-glass-editor");
        add_glass_templates(resources_);
    }

    fs::path config() const { return dir_ / "config" / "cadhost"; }
    /// A library at `path` with these (name, reflectance) records, made by the bundled script and
    /// our table library.
    void make_library(const fs::path& path, const std::vector<std::pair<const wchar_t*, const wchar_t*>>& records) {
        auto r = platform::run_command("/usr/bin/python3 '" + std::string(SUITE_SOURCE_DIR) +
                                       "/support/make_glass_dbf.py' '" + path.string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        DbfTableHolder holder;
        DbfTable* t = holder.Open(path.wstring().c_str());
        ASSERT_NE(t, nullptr);
        // The script's three records go; these take their place.
        for (t->First(TRUE); !t->IsEOF(); t->Next(TRUE)) t->Delete();
        for (const auto& [name, reflectance] : records) {
            t->BeginAppend();
            t->SetFieldTextByName(L"名称", name);
            t->SetFieldTextByName(L"反射率", reflectance);
            t->SetFieldTextByName(L"备注", L"");
            t->EndAppend();
        }
        t->CloseTable();
    }
    Outcome run(const std::string& script) {
        LoadGlassTypes();
        CGlassBaseDlg dialog;
        std::istringstream in(script);
        std::ostringstream out;
        ui::ScriptReader reader(in, /*terminal=*/false, "t.scr", &out);
        ui::ReaderScope scope(reader);
        ui::ResourceScope templates(resources_);
        const INT_PTR code = dialog.DoModal();
        return {code, out.str()};
    }
    /// dbfread's view: live records "name|reflectance|remark", then "deleted N".
    static std::string rows(const fs::path& table) {
        auto r = platform::run_command(
            "/usr/bin/python3 -c 'import sys\nfrom dbfread import DBF\n"
            "t = DBF(sys.argv[1], encoding=\"gbk\", load=True)\n"
            "for r in t.records: print(\"|\".join(r.values()))\n"
            "print(\"deleted\", len(t.deleted))' '" + table.string() + "' 2>&1");
        return r.output;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (g_GlassTypeList.MoveToFirst(); !g_GlassTypeList.IsOut(); g_GlassTypeList.MoveToNext()) {
            const TGlassType* t = g_GlassTypeList.GetCurData();
            char r[32];
            std::snprintf(r, sizeof r, "%g", t->m_dReflectance);
            out.push_back(platform::win::narrow(t->m_strName.GetString()) + "=" + r);
        }
        return out;
    }

    ui::ResourceModule resources_{"glass-editor-test"};
};

TEST_F(GlassLibraryDlgTest, FiveRecordsEditedDownToThreeRowsAreRewrittenInPlace) {
    const fs::path lib = config() / "glass.dbf";
    make_library(lib, {{L"一", L"0.1"}, {L"二", L"0.2"}, {L"三", L"0.126"}, {L"四", L"0.4"}, {L"五", L"0.5"}});
    Outcome r = run("@1304=#4\n@1304:key=Delete\n@1304=#3\n@1304:key=Delete\n"
                    "@1304:cell=0,0,镀膜玻璃\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_NE(r.out.find("0.13"), std::string::npos) << r.out;   // 0.126 as the grid shows it
    // The script's two records were deleted already: those two, then the two rows left over.
    EXPECT_EQ(rows(lib), "镀膜玻璃|0.10|\n二|0.20|\n三|0.13|\ndeleted 5\n");
    EXPECT_EQ(listed(), (std::vector<std::string>{"镀膜玻璃=0.1", "二=0.2", "三=0.13"}));
    // GDAL reads the three live records (its header count includes the deleted ones).
    auto gdal = platform::run_command("ogrinfo -ro -al -q '" + lib.string() + "' 2>&1");
    if (gdal.output.find("not found") == std::string::npos) {
        EXPECT_EQ(gdal.status, 0) << gdal.output;
        size_t features = 0;
        for (size_t at = gdal.output.find("OGRFeature("); at != std::string::npos; at = gdal.output.find("OGRFeature(", at + 1))
            ++features;
        EXPECT_EQ(features, 3u) << gdal.output;
        EXPECT_NE(gdal.output.find("= 镀膜玻璃"), std::string::npos) << gdal.output;
    }
    for (const auto& entry : fs::directory_iterator(config()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file is left behind";
}

TEST_F(GlassLibraryDlgTest, AnEmptyLibraryGetsTwoAppendedRecords) {
    const fs::path lib = config() / "glass.dbf";
    make_library(lib, {});
    Outcome r = run("@1304:cell=0,0,A\n@1304:cell=0,1,0.3\n@1304:cell=1,0,B\n@1304:cell=1,1,abc\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(rows(lib), "A|0.3|\nB|abc|\ndeleted 3\n");   // letters pass as 0, stored as typed
    EXPECT_EQ(listed(), (std::vector<std::string>{"A=0.3", "B=0"}));
}

TEST_F(GlassLibraryDlgTest, AReflectanceOutsideZeroToOneChangesNothing) {
    const fs::path lib = config() / "glass.dbf";
    make_library(lib, {{L"一", L"0.1"}, {L"二", L"0.2"}, {L"三", L"0.3"}});
    const std::string before = read_all(lib);
    for (const char* bad : {"1.0001", "-0.01"}) {
        SCOPED_TRACE(bad);
        // The first row is fine, the third is not: nothing is written, not even the first.
        Outcome r = run(std::string("@1304:cell=0,0,改名\n@1304:cell=2,1,") + bad + "\n@OK\n@OK\n@CANCEL\n");
        EXPECT_EQ(r.code, IDCANCEL) << r.out;
        EXPECT_NE(r.out.find("反射率须不大于1且不小于0 !"), std::string::npos) << r.out;
        EXPECT_EQ(read_all(lib), before);
    }
    // The limits themselves pass.
    Outcome r = run("@1304:cell=0,1,0\n@1304:cell=1,1,1\n@OK\n");
    EXPECT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(rows(lib), "一|0|\n二|1|\n三|0.30|\ndeleted 3\n");
}

TEST_F(GlassLibraryDlgTest, ADoubleClickSavesAndLeavesTheEditorOpen) {
    const fs::path lib = config() / "glass.dbf";
    make_library(lib, {{L"一", L"0.1"}});
    Outcome r = run("@1304:cell=0,2,南立面\n@1304:dblclick=0\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_EQ(rows(lib), "一|0.10|南立面\ndeleted 3\n");
}

TEST_F(GlassLibraryDlgTest, AnInstalledLibraryIsSavedAsTheUsersCopy) {
    const fs::path installed = dir_ / "support" / "glass.dbf";
    make_library(installed, {{L"一", L"0.1"}});
    fs::permissions(installed, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string before = read_all(installed);
    Outcome r = run("@1304:cell=1,0,二\n@1304:cell=1,1,0.2\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(read_all(installed), before);
    EXPECT_EQ(rows(config() / "glass.dbf"), "一|0.10|\n二|0.2|\ndeleted 3\n");
    // The user's copy is found first from now on.
    LoadGlassTypes();
    EXPECT_EQ(listed(), (std::vector<std::string>{"一=0.1", "二=0.2"}));
}

// Saving never writes through a name another program could have placed beside the target: a
// link where an earlier save put its work file (".PID.tmp") leads nowhere, and the library found
// is only read.
TEST_F(GlassLibraryDlgTest, SavingWritesNeitherThroughAPlantedLinkNorIntoTheLibraryFound) {
    const fs::path installed = dir_ / "support" / "glass.dbf";
    make_library(installed, {{L"一", L"0.1"}});
    const std::string before = read_all(installed);
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "keep me";
    const std::string planted = "glass.dbf." + std::to_string(::getpid()) + ".tmp";
    fs::create_symlink(victim, config() / planted);
    Outcome r = run("@1304:cell=1,0,二\n@1304:cell=1,1,0.2\n@OK\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(read_all(victim), "keep me");
    EXPECT_EQ(read_all(installed), before);
    EXPECT_EQ(rows(config() / "glass.dbf"), "一|0.10|\n二|0.2|\ndeleted 3\n");
    // Nothing is left beside the library but the planted link.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(config())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"glass.dbf", planted}));
}

TEST_F(GlassLibraryDlgTest, WithoutAnyLibraryANewOneIsMadeOrTheEditorStaysOpen) {
    // None anywhere: the two built-in types are saved into a new library in the user's folder.
    Outcome r = run("\n");
    ASSERT_EQ(r.code, IDOK) << r.out;
    EXPECT_EQ(rows(config() / "glass.dbf"), "普通玻璃|0.00|\n全反射玻璃|1.00|\ndeleted 0\n");
    // A config folder that cannot be made: the message, and the editor stays open.
    fs::remove(config() / "glass.dbf");
    std::ofstream(dir_ / "blocked") << "a file where the config folder would go";
    setenv("XDG_CONFIG_HOME", (dir_ / "blocked" / "config").c_str(), 1);
    r = run("@OK\n@OK\n@CANCEL\n");
    EXPECT_EQ(r.code, IDCANCEL) << r.out;
    EXPECT_NE(r.out.find("未能保存幕墙材料库glass.dbf!"), std::string::npos) << r.out;
}

}  // namespace

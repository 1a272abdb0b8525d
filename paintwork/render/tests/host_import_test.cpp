// Importing a host material library against the render module stand-in: the host library is one of
// the module's own library files, the target a material library read back by dbfread. The drawing
// keeps its materials as they were, also the one whose name the host library holds too, and single
// failures of the module end only their material.
#include "paintwork/render/host_import.h"

#include "paintwork/library/material_record.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_materials.h"
#include "paintwork/render/render_requests.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/host_run.h"
#include "platform/mfc/ui/script_reader.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using paintwork::render::replace_render_entry;

namespace {

namespace fs = std::filesystem;

/// The module's entry wrapped: records "op:KEY" of every material and library request and fails
/// the chosen one (optionally only for one first text) with the module's code 110.
AvApiEntryPointFn g_real = nullptr;
std::vector<std::wstring> g_keys;
std::wstring g_fail;        // "op:KEY", e.g. "3:I"; empty: none
std::wstring g_fail_name;   // only for this first text; empty: any

int wrapped_entry(int operation, resbuf* request, resbuf** answer) {
    std::wstring key, first;
    if (request && request->restype == RTSTR && request->resval.rstring) key = request->resval.rstring;
    if (request && request->rbnext && request->rbnext->restype == RTSTR) first = request->rbnext->resval.rstring;
    const std::wstring tag = std::to_wstring(operation) + L":" + key;
    if (operation == 0 || operation == 3) g_keys.push_back(tag);
    if (!g_fail.empty() && g_fail == tag && (g_fail_name.empty() || g_fail_name == first)) return 110;
    return g_real(operation, request, answer);
}

CMaterialData standard(const std::string& name, float red) {
    CMaterialData m;
    m.name = name;
    m.SetDifColor({red, 0.2f, 0.1f}, 0.9f);
    m.SetAmbColor({0.3f, 0.1f, 0.05f}, 0.5f);
    m.roughness = 0.3f;
    return m;
}

int define(const CMaterialData& m) {
    AvRmatParam p;
    if (!m.ConvertTo(&p)) return -1;
    p.request_type = 0;
    return SendRenderRequest(&p);
}

/// A WOOD material with every element left to the module.
int define_wood(const wchar_t* name) {
    resbuf* list = acutBuildList(RTSTR, L"N", RTSTR, name, RTSTR, L"WOOD", 0);
    resbuf* tail = list;
    while (tail->rbnext) tail = tail->rbnext;
    for (int i = 0; i < 12; ++i) tail = tail->rbnext = acutNewRb(RTNIL);
    resbuf* answer = nullptr;
    const int r = CallRenderApi(kAvMaterialRequest, list, &answer);
    acutRelRb(list);
    acutRelRb(answer);
    return r;
}

int export_material(const wchar_t* name, const fs::path& file) {
    RenderLibraryRequest r;
    r.type = 1;
    r.first_text = host_strdup(name);
    r.second_text = host_strdup(file.wstring().c_str());
    r.flags = kLibFirstText | kLibSecondText;
    return DispatchLibraryRequest(&r);
}

std::vector<std::string> drawing_names() {
    TDPtrList<char> list;
    ListDrawingMaterials(list);
    std::vector<std::string> out;
    for (int i = 0; i < list.Length(); ++i) out.push_back(list[i]);
    return out;
}

float diffuse_red(const char* name) {
    CMaterialData m;
    return ReadDrawingMaterial(name, m) ? m.diffuse.r : -1.0f;
}

std::wstring layer_material(const wchar_t* layer) {
    AvRmatParam p;
    p.request_type = 7;
    p.layer_name = host_strdup(layer);
    p.flags = kAvLayerName;
    return SendRenderRequest(&p) == 0 && p.name ? p.name : L"?";
}

/// dbfread's reading of a library: "class|name|dif_r" of each row.
std::string peer_rows(const fs::path& library) {
    const auto r = render_test::python("from dbfread import DBF\n"
                                       "t = DBF('" + library.string() + "', encoding='gbk', char_decode_errors='strict')\n"
                                       "for r in t:\n"
                                       "    d = {k.lower(): v for k, v in r.items()}\n"
                                       "    print(f\"{d['class']}|{d['name']}|{d['dif_r']:.2f}\")\n");
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

class HostImport : public ::testing::Test {
protected:
    HostImport() : reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_) {}
    void SetUp() override {
        setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
        dir_ = render_test::fresh_dir();
        host_ = dir_ / "host.mli";
        library_ = dir_ / "lib.qzk";

        // The host library: three standard materials and a WOOD one, written from a scratch drawing.
        AcDbDatabase scratch;
        acdbHostApplicationServices()->setWorkingDatabase(&scratch);
        ASSERT_TRUE(paintwork::render::open_render_api()) << out_.str();
        ASSERT_EQ(define(standard("BRICK", 0.6f)), 0);
        ASSERT_EQ(define(standard("GLASS", 0.9f)), 0);
        ASSERT_EQ(define_wood(L"OAK"), 0);
        ASSERT_EQ(define(standard("STONE", 0.3f)), 0);
        for (const wchar_t* name : {L"BRICK", L"GLASS", L"OAK", L"STONE"}) ASSERT_EQ(export_material(name, host_), 0);

        // The drawing: its own GLASS (another colour, on layer WALL) and KEEP.
        acdbHostApplicationServices()->setWorkingDatabase(&db_);
        render_test::add_layer(db_, L"WALL");
        ASSERT_EQ(DefineAndAttachToLayer(standard("GLASS", 0.1f), "WALL"), 1);
        ASSERT_EQ(define(standard("KEEP", 0.5f)), 0);

        CMaterialRecord record;
        ASSERT_TRUE(record.Create(library_.string().c_str())) << record.last_error();
        g_real = replace_render_entry(&wrapped_entry);
        g_keys.clear();
        g_fail.clear();
        g_fail_name.clear();
    }
    void TearDown() override {
        replace_render_entry(g_real);
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    }

    /// Runs `call` with `script` answering its dialogs; what was printed.
    template <class F>
    std::string scripted(const std::string& script, F call) {
        std::istringstream lines(script);
        std::ostringstream printed;
        ui::ScriptReader reader(lines, /*terminal=*/false, "import.scr", &printed);
        ui::ReaderScope scope(reader);
        call();
        const std::string all = printed.str() + out_.str();
        out_.str("");
        return all;
    }

    /// The drawing is as it was before the import.
    void expect_drawing_unchanged() {
        EXPECT_EQ(drawing_names(), (std::vector<std::string>{"GLASS", "KEEP"}));
        EXPECT_FLOAT_EQ(diffuse_red("GLASS"), 0.1f);
        EXPECT_EQ(layer_material(L"WALL"), L"GLASS");
    }

    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    AcDbDatabase db_;
    fs::path dir_, host_, library_;
};

TEST_F(HostImport, TImpMliAppendsTheStandardMaterialsAndLeavesTheDrawingAsItWas) {
    const std::string printed = scripted(library_.string() + "\n" + host_.string() + "\n", [] { TImpMli(); });
    EXPECT_NE(printed.find("砚衡材质库"), std::string::npos) << printed;
    EXPECT_NE(printed.find("ACAD材质库"), std::string::npos) << printed;
    // The library's GLASS, not the drawing's; the WOOD material is no row.
    EXPECT_EQ(peer_rows(library_), "|BRICK|0.60\n|GLASS|0.90\n|STONE|0.30\n");
    expect_drawing_unchanged();
}

// The command as a user's script runs it in cadhost: the drawing written afterwards, read by ezdxf,
// holds the same two materials, GLASS with its own colour.
TEST_F(HostImport, TImpMliRunsFromAScript) {
    ASSERT_EQ(db_.saveAs((dir_ / "drawing.dxf").wstring().c_str()), Acad::eOk);
    const insolar_test::HostRun run =
        insolar_test::cadhost(dir_, "drawing.dxf --load paintwork --out after.dxf",
                              "TImpMli\n" + library_.string() + "\n" + host_.string() + "\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(peer_rows(library_), "|BRICK|0.60\n|GLASS|0.90\n|STONE|0.30\n");
    const auto r = render_test::python("import ezdxf\n"
                                       "doc = ezdxf.readfile('" + (dir_ / "after.dxf").string() + "')\n"
                                       "for i in doc.modelspace().query('INSERT'):\n"
                                       "    if i.dxf.name == 'RM_SDB':\n"
                                       "        red = float(i.get_attrib_text('DIFFUSE').split(',')[0])\n"
                                       "        print(i.get_xdata('AVE_MATERIAL')[0][1], i.get_attrib_text('NAME'), f'{red:.2f}')\n");
    EXPECT_EQ(r.output, "GLASS GLASS 0.10\nKEEP KEEP 0.50\n") << run.out;
}

TEST_F(HostImport, TheManagersImportFilesTheRowsUnderItsCategory) {
    bool imported = false;
    scripted(host_.string() + "\n", [&] { imported = ImportHostLibrary(library_.wstring(), L"墙面\\砖"); });
    EXPECT_TRUE(imported);
    EXPECT_EQ(peer_rows(library_), "墙面\\砖|BRICK|0.60\n墙面\\砖|GLASS|0.90\n墙面\\砖|STONE|0.30\n");
    expect_drawing_unchanged();
}

// The import itself under a watching entry (the commands bind the module's own entry anew). The
// drawing's own GLASS steps aside before "I" and takes its name back; every material brought in is
// deleted again. A single failing material prints the module's text and the next one goes on; the
// drawing stays as it was in every case.
TEST_F(HostImport, TheDrawingsOwnMaterialStepsAsideAndAFailingMaterialEndsOnlyItself) {
    struct Case {
        const char* name;
        std::wstring fail, fail_name;
        std::string rows;
        int deletions;
    } cases[] = {
        {"no failure", L"", L"", "|BRICK|0.60\n|GLASS|0.90\n|STONE|0.30\n", 4},
        {"bringing one in", L"3:I", L"BRICK", "|GLASS|0.90\n|STONE|0.30\n", 3},
        {"reading one", L"0:L", L"STONE", "|BRICK|0.60\n|GLASS|0.90\n", 4},
        {"setting the drawing's own aside", L"0:C", L"GLASS", "|BRICK|0.60\n|STONE|0.30\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMaterialRecord record;
        ASSERT_TRUE(record.Create(library_.string().c_str()));
        record.Close();
        g_keys.clear();
        g_fail = c.fail;
        g_fail_name = c.fail_name;
        int imported = -1;
        const std::string printed = scripted("", [&] {
            imported = paintwork::render::import_host_library(host_.wstring(), library_.string(), nullptr);
        });
        g_fail.clear();
        EXPECT_EQ(imported, std::count(c.rows.begin(), c.rows.end(), '\n'));
        EXPECT_EQ(printed.find("The drawing could not be changed.") != std::string::npos, !c.fail.empty()) << printed;
        EXPECT_EQ(peer_rows(library_), c.rows);
        expect_drawing_unchanged();
        EXPECT_EQ(std::count(g_keys.begin(), g_keys.end(), L"3:D"), c.deletions);
        // The renaming aside comes before GLASS is brought in, the renaming back after its deletion.
        if (c.fail != L"0:C") {
            std::vector<std::wstring> around;
            for (const std::wstring& k : g_keys)
                if (k == L"0:C" || k == L"3:I" || k == L"3:D") around.push_back(k);
            const std::vector<std::wstring> glass{L"0:C", L"3:I", L"3:D", L"0:C"};
            EXPECT_NE(std::search(around.begin(), around.end(), glass.begin(), glass.end()), around.end());
        }
    }
}

// The manager's import answers false and changes nothing when cancelled, when the host library
// cannot be read, or when the target is no material library; a table that lacks the material
// columns is refused before anything is written to it.
TEST_F(HostImport, NothingChangesWhenTheImportCannotStart) {
    render_test::write_bytes(dir_ / "foreign.mli", {0x00, 'M', 'L', 'I', 0xFF});
    // A dBASE III table of "class" and "name" only, no material columns.
    std::vector<unsigned char> table(32, 0);
    table[0] = 0x03;
    table[8] = 32 + 2 * 32 + 1;   // header length
    table[10] = 1 + 10 + 10;      // record length
    for (const char* column : {"CLASS", "NAME"}) {
        std::vector<unsigned char> field(32, 0);
        for (int i = 0; column[i]; ++i) field[i] = static_cast<unsigned char>(column[i]);
        field[11] = 'C';
        field[16] = 10;
        table.insert(table.end(), field.begin(), field.end());
    }
    table.push_back(0x0D);
    table.push_back(0x1A);
    render_test::write_bytes(dir_ / "names.dbf", table);

    struct Case {
        const char* name;
        std::string script;
        fs::path target;
        const char* message;   // printed, or null
    } cases[] = {
        {"cancelled", "@CANCEL\n", library_, nullptr},
        {"a file the module does not read", (dir_ / "foreign.mli").string() + "\n", library_, "other formats such as .mli"},
        {"no material columns", host_.string() + "\n", dir_ / "names.dbf", nullptr},
        {"no library file", host_.string() + "\n", dir_ / "none.qzk", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = render_test::read_bytes(c.target);
        bool imported = true;
        const std::string printed = scripted(c.script, [&] { imported = ImportHostLibrary(c.target.wstring(), L""); });
        EXPECT_FALSE(imported);
        if (c.message) {
            EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        }
        EXPECT_EQ(render_test::read_bytes(c.target), before);
        EXPECT_EQ(fs::exists(c.target), !before.empty());
        expect_drawing_unchanged();
    }
    EXPECT_EQ(peer_rows(library_), "");
}

}  // namespace

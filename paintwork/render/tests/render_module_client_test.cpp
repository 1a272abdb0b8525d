// The client and the kernel's material conversions against the render module stand-in, loaded by
// the host on the client's request: materials defined, read back, listed, attached and queried in
// a drawing, which ezdxf then reads and audits, also after a round trip through cadhost.
#include <gtest/gtest.h>

#include "nexcore/material.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_requests.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/rxservice.h"
#include "platform/host/ssget.h"
#include "platform/host_run.h"
#include "platform/render/render_module.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/win/codepage.h"
#include "render_test_support.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace insolar_test;

const std::string kBrick = "\xBA\xEC\xD7\xA9";   // "红砖" in GBK
// The same name in the wide form used by requests and listings, while CMaterialData carries the
// narrow kBrick.
const std::wstring kBrickW = L"红砖";

// Sets all three colours, all three maps, transparency, sample size and flags, so an equality on a
// read-back covers every part of a material.
CMaterialData brick() {
    CMaterialData m;
    m.name = kBrick;
    m.SetDifColor({0.6f, 0.2f, 0.1f}, 0.9f);
    m.SetAmbColor({0.3f, 0.1f, 0.05f}, 0.5f);
    m.SetSpeColor({1.0f, 0.95f, 0.9f}, 0.25f);
    m.SetDifMap({"brick.jpg", 0.75f, 2.0f, 3.0f, 0.1f, 0.2f, TMaterialMap::kCrop});
    m.SetSpeMap({"spec.png", 0.5f});
    m.SetBumMap({"bump.png", 0.4f, 1.5f, 1.5f, 0.0f, 0.0f, TMaterialMap::kAutoAxis | TMaterialMap::kObjectScale});
    m.roughness = 0.3f;
    m.transparency = 0.125f;
    m.sample_size = 1500.0f;
    m.flags = 1;
    return m;
}

// A copy made with host_strdup, handed to request fields that take text.
ACHAR* dup(const std::wstring& s) { return host_strdup(s.c_str()); }

class StandIn : public ::testing::Test {
protected:
    StandIn() : reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_) {}
    void SetUp() override {
        // The module is found beside this program, or where the build put it.
        setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
        // The database is made current before open_render_api runs, so the module is opened with a
        // drawing in place.
        use(std::make_unique<AcDbDatabase>());
        ASSERT_TRUE(paintwork::render::open_render_api()) << out_.str();
    }
    // Runs before the members are destroyed, so db_ is no longer the working database when it goes
    // away.
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    // The new database becomes current before db_ takes it. The old one is destroyed only at the
    // move, after it has stopped being current.
    void use(std::unique_ptr<AcDbDatabase> db) {
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        db_ = std::move(db);
    }

    // Type 0 defines a new material. DefineReadBackListAndRedefine passes 1 to modify one that
    // already exists.
    static int define(const CMaterialData& m, int type = 0) {
        AvRmatParam p;
        if (!m.ConvertTo(&p)) return -1;
        p.request_type = type;
        return SendRenderRequest(&p);
    }
    // Request type 6 with a name reads one material. out is converted only when the request
    // succeeds, so after a failure it is left as it was.
    static bool read(const std::wstring& name, CMaterialData& out) {
        AvRmatParam p;
        p.request_type = 6;
        p.name = dup(name);
        p.flags = kAvName;
        return SendRenderRequest(&p) == 0 && out.ConvertFrom(&p);
    }
    // Request type 6 without a name lists all materials as string resbufs in p.answer. Other
    // entries are skipped, and a failed request gives an empty list.
    static std::vector<std::wstring> listing() {
        AvRmatParam p;
        p.request_type = 6;
        std::vector<std::wstring> names;
        if (SendRenderRequest(&p) != 0) return names;
        for (const resbuf* rb = p.answer; rb; rb = rb->rbnext)
            if (rb->restype == RTSTR) names.push_back(rb->resval.rstring);
        return names;
    }
    static std::wstring query_layer(const std::wstring& layer) {
        AvRmatParam p;
        p.request_type = 7;
        p.layer_name = dup(layer);
        p.flags = kAvLayerName;
        // A layer without an attachment reports *GLOBAL*. "?" means the request itself failed.
        return SendRenderRequest(&p) == 0 ? p.name : L"?";
    }
    static std::wstring query_entity(AcDbObjectId id, int* colour = nullptr) {
        AvRmatParam p;
        p.request_type = 7;
        acdbGetAdsName(p.entity_name, id);
        p.flags = kAvEntityName;
        // An answer counts only when the returned flags are exactly attached colour plus name.
        // Anything else gives "?".
        if (SendRenderRequest(&p) != 0 || p.flags != (kAvAttachedColor | kAvName)) return L"?";
        if (colour) *colour = p.attached_color_index;
        return p.name;
    }
    AcDbObjectId add_layer(const wchar_t* name) { return render_test::add_layer(*db_, name); }
    AcDbObjectId add_line(const std::wstring& layer, int colour) {
        AcDbBlockTable* table = nullptr;
        db_->getBlockTable(table, AcDb::kForRead);
        AcDbBlockTableRecord* ms = nullptr;
        // Model space is opened for write to append the line. The table is closed right away,
        // because only the record is needed.
        table->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
        table->close();
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1000, 0, 0));
        line->setLayer(layer.c_str());
        // Colour 256 is ByLayer, so a line drawn with it takes its colour from its layer.
        line->setColorIndex(static_cast<std::int16_t>(colour));
        AcDbObjectId id;
        ms->appendAcDbEntity(id, line);
        line->close();
        ms->close();
        return id;
    }
    /// The handles of the RM_SDB references of model space.
    std::vector<std::wstring> material_handles() {
        std::vector<std::wstring> out;
        AcDbBlockTable* table = nullptr;
        db_->getBlockTable(table, AcDb::kForRead);
        AcDbBlockTableRecord* ms = nullptr;
        table->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
        table->close();
        // References that cannot be opened are skipped. Only those whose block is named RM_SDB
        // count, and each handle is written as text into a 20-character buffer.
        for (AcDbObjectId id : ms->host_entities()) {
            AcDbBlockReference* ref = nullptr;
            if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
            AcDbBlockTableRecord* block = nullptr;
            if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                const ACHAR* name = nullptr;
                block->getName(name);
                if (name && std::wstring(name) == L"RM_SDB") {
                    ACHAR buf[20];
                    id.handle().getIntoAsciiBuffer(buf, 20);
                    out.push_back(buf);
                }
                block->close();
            }
            ref->close();
        }
        ms->close();
        return out;
    }

    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(StandIn, LoadedOnRequestAsTheHostsRenderModule) {
    // open_render_api in SetUp is what loads the module and registers its service.
    EXPECT_TRUE(acrxServiceIsRegistered(kRenderServiceName));
    EXPECT_NE(paintwork::render::bound_render_entry(), nullptr);
    // The text is allocated for the caller and released with std::free.
    ACHAR* text = GetRenderErrorText(102);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"No render material of that name in the drawing.");
    std::free(text);
}

// A STANDARD material defined from the kernel's material reads back equal; it is listed after
// the global material; a redefinition through DbCreate and a modify request replaces it.
TEST_F(StandIn, DefineReadBackListAndRedefine) {
    EXPECT_EQ(listing(), (std::vector<std::wstring>{L"*GLOBAL*"}));
    const CMaterialData m = brick();
    ASSERT_EQ(define(m), 0);
    CMaterialData back;
    ASSERT_TRUE(read(kBrickW, back));
    EXPECT_EQ(back, m);
    EXPECT_EQ(listing(), (std::vector<std::wstring>{L"*GLOBAL*", kBrickW}));
    // Defining the same name a second time is refused with kDuplicateMaterial.
    EXPECT_EQ(define(m), render_module::kDuplicateMaterial);

    // DbCreate leaves an existing material alone and makes a missing one; a modify request
    // then gives it its definition.
    EXPECT_TRUE(m.DbCreate());
    CMaterialData glass;
    glass.name = "glass";
    glass.SetDifColor({0.1f, 0.3f, 0.4f}, 0.2f);
    glass.transparency = 0.8f;
    ASSERT_TRUE(glass.DbCreate());
    EXPECT_EQ(listing(), (std::vector<std::wstring>{L"*GLOBAL*", kBrickW, L"glass"}));
    // glass exists only as an empty record from DbCreate, so type 1, a modify, gives it its colour
    // and transparency.
    ASSERT_EQ(define(glass, /*type=*/1), 0);
    CMaterialData glass_back;
    // Names compare without regard to case; the record keeps the name it asked for.
    ASSERT_TRUE(read(L"GLASS", glass_back));
    EXPECT_EQ(glass_back.name, "GLASS");
    // After the name check, the name is copied over so the equality compares everything else.
    glass_back.name = glass.name;
    EXPECT_EQ(glass_back, glass);
    EXPECT_EQ(material_handles().size(), 2u);
}

// Attachments by layer, by selection and by colour, and the queries that find them.
TEST_F(StandIn, AttachAndQuery) {
    ASSERT_EQ(define(brick()), 0);
    add_layer(L"WALL");
    const AcDbObjectId line = add_line(L"WALL", 256);
    const AcDbObjectId other = add_line(L"0", 5);

    // Before any attachment, the layer reports *GLOBAL*.
    EXPECT_EQ(query_layer(L"WALL"), L"*GLOBAL*");
    AvRmatParam p;
    p.name = dup(kBrickW);
    p.flags = kAvName;
    ASSERT_EQ(AttachMaterialByLayer(&p, L"WALL"), 1);
    EXPECT_EQ(query_layer(L"WALL"), kBrickW);
    // The WALL line with colour 256 takes the material through its layer. The line on layer 0
    // still gets the global material.
    EXPECT_EQ(query_entity(line), kBrickW);   // by its layer
    EXPECT_EQ(query_entity(other), L"*GLOBAL*");

    // By colour: the other line shows it; detaching colour 256 drops every colour attachment.
    AvRmatParam c;
    // Request type 3 with a colour attaches by colour. The other line's colour is 5, so it now
    // reports the brick and colour 5.
    c.request_type = 3;
    c.name = dup(kBrickW);
    c.color_index = 5;
    c.flags = kAvName | kAvColorIndex;
    ASSERT_EQ(SendRenderRequest(&c), 0);
    int colour = 0;
    EXPECT_EQ(query_entity(other, &colour), kBrickW);
    EXPECT_EQ(colour, 5);
    AvRmatParam d;
    // Request type 5 with colour 256 detaches; here that removes the colour-5 attachment too.
    d.request_type = 5;
    d.color_index = 256;
    d.flags = kAvColorIndex;
    ASSERT_EQ(SendRenderRequest(&d), 0);
    EXPECT_EQ(query_entity(other), L"*GLOBAL*");

    // By selection: AVE_FINISH with the reference's handle.
    ads_name ent, ss;
    acdbGetAdsName(ent, other);
    ASSERT_EQ(acedSSAdd(ent, nullptr, ss), RTNORM);
    AvRmatParam s;
    s.request_type = 3;
    s.name = dup(kBrickW);
    // Request 3 with a selection set marks each selected entity with AVE_FINISH xdata.
    std::memcpy(s.selection_set, ss, sizeof(ads_name));
    s.flags = kAvName | kAvSelectionSet;
    ASSERT_EQ(SendRenderRequest(&s), 0);
    acedSSFree(ss);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, other, AcDb::kForRead), Acad::eOk);
    resbuf* finish = e->xData(L"AVE_FINISH");
    e->close();
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(finish->rbnext, nullptr);
    // The first xdata item is the application name. The second, of type 1005, is a handle and must
    // equal the only RM_SDB reference's handle.
    EXPECT_EQ(finish->rbnext->restype, 1005);
    EXPECT_EQ(std::wstring(finish->rbnext->resval.rstring), material_handles().at(0));
    acutRelRb(finish);
    EXPECT_EQ(query_entity(other), kBrickW);
}

// Bad requests change nothing and carry a text: an unknown material, a selection set that does
// not exist, a layer that does not exist.
TEST_F(StandIn, RefusedRequestsChangeNothing) {
    ASSERT_EQ(define(brick()), 0);
    struct Case {
        const char* name;
        int type;
        const wchar_t* material;
        const wchar_t* layer;
        bool selection;
    };
    // Every case uses request type 3. After each one, layer 0 must still report *GLOBAL*.
    const Case cases[] = {
        {"unknown material", 3, L"nothing", L"0", false},
        {"unknown layer", 3, L"红砖", L"NO_SUCH_LAYER", false},
        {"stale selection set", 3, L"红砖", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvRmatParam p;
        p.request_type = c.type;
        p.name = dup(c.material);
        p.flags = kAvName;
        if (c.layer) { p.layer_name = dup(c.layer); p.flags |= kAvLayerName; }
        // 0x7777 names no selection set that was made.
        if (c.selection) { p.selection_set[0] = 0x7777; p.flags |= kAvSelectionSet; }
        const int r = SendRenderRequest(&p);
        EXPECT_GT(r, kRenderNoLibrary);
        ACHAR* text = GetRenderErrorText(r);
        EXPECT_NE(text, nullptr);
        std::free(text);
        EXPECT_EQ(query_layer(L"0"), L"*GLOBAL*");
    }
    CMaterialData unknown;
    EXPECT_FALSE(read(L"nothing", unknown));
    // A failed read leaves the material equal to a default one.
    EXPECT_EQ(unknown, CMaterialData());
}

// The drawing as ezdxf sees it: RM_SDB references with attributes and AVE_MATERIAL data, the
// AVE_FINISH handle, a clean audit; a round trip through cadhost keeps materials and attachments.
TEST_F(StandIn, DrawingSeenByEzdxfAndKeptThroughDxf) {
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(define(brick()), 0);
    add_layer(L"WALL");
    const AcDbObjectId line = add_line(L"WALL", 256);
    const AcDbObjectId other = add_line(L"0", 3);
    AvRmatParam p;
    p.name = dup(kBrickW);
    p.flags = kAvName;
    ASSERT_EQ(AttachMaterialByLayer(&p, L"WALL"), 1);
    ads_name ent, ss;
    acdbGetAdsName(ent, other);
    ASSERT_EQ(acedSSAdd(ent, nullptr, ss), RTNORM);
    AvRmatParam s;
    s.request_type = 3;
    s.name = dup(kBrickW);
    std::memcpy(s.selection_set, ss, sizeof(ads_name));
    s.flags = kAvName | kAvSelectionSet;
    ASSERT_EQ(SendRenderRequest(&s), 0);
    acedSSFree(ss);
    (void)line;

    const fs::path dir = fresh_dir("render_module", "ezdxf");
    ASSERT_EQ(db_->saveAs((dir / "materials.dxf").wstring().c_str()), Acad::eOk);
    // cadhost opens and writes it again.
    HostRun round = cadhost(dir, "materials.dxf --out round.dxf", "; opened and written again\n");
    ASSERT_EQ(round.status, 0) << round.out;

    // For each file the script prints the audit error count, each RM_SDB reference's first two
    // AVE_MATERIAL values with its NAME and DIFFUSE attributes, and, for each line with
    // AVE_FINISH, its layer and whether the handle matches the first reference.
    const std::string check = R"(
import ezdxf, sys
for name in ('materials.dxf', 'round.dxf'):
    doc = ezdxf.readfile(name)
    print(name, 'errors', len(doc.audit().errors))
    msp = doc.modelspace()
    refs = [i for i in msp.query('INSERT') if i.dxf.name == 'RM_SDB']
    for r in refs:
        xd = r.get_xdata('AVE_MATERIAL')
        print(name, 'material', r.dxf.handle, xd[0][1], xd[1][1], r.get_attrib_text('NAME'), r.get_attrib_text('DIFFUSE'))
    for l in msp.query('LINE'):
        if l.has_xdata('AVE_FINISH'):
            print(name, 'finish', l.dxf.layer, l.get_xdata('AVE_FINISH')[0][1] == refs[0].dxf.handle)
)";
    HostRun r = python(dir, check);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* file : {"materials.dxf", "round.dxf"}) {
        SCOPED_TRACE(file);
        const std::string f = file;
        EXPECT_NE(r.out.find(f + " errors 0"), std::string::npos) << r.out;
        // The diffuse floats are printed widened to double. For example 0.6f becomes
        // 0.600000023841858, so the expected text carries those digits.
        EXPECT_NE(r.out.find(" 红砖 STANDARD 红砖 0.600000023841858,0.200000002980232,0.100000001490116"),
                  std::string::npos) << r.out;
        // Only the layer-0 line was selected, so it is the line that carries AVE_FINISH.
        EXPECT_NE(r.out.find(f + " finish 0 True"), std::string::npos) << r.out;
    }

    // The written drawing read back: the material, the layer and the selection attachments.
    auto again = std::make_unique<AcDbDatabase>(false, true);
    ASSERT_EQ(again->readDxfFile((dir / "round.dxf").wstring().c_str()), Acad::eOk);
    use(std::move(again));
    CMaterialData back;
    ASSERT_TRUE(read(kBrickW, back));
    const CMaterialData m = brick();
    // Single fields are checked first, so a failure shows which part differs before the full
    // equality.
    EXPECT_EQ(back.name, m.name);
    EXPECT_EQ(back.dif_map, m.dif_map);
    EXPECT_EQ(back.bum_map, m.bum_map);
    EXPECT_EQ(back.diffuse, m.diffuse);
    EXPECT_EQ(back.sample_size, m.sample_size);
    EXPECT_EQ(back, m);
    EXPECT_EQ(query_layer(L"WALL"), kBrickW);
    EXPECT_EQ(listing(), (std::vector<std::wstring>{L"*GLOBAL*", kBrickW}));
}

}  // namespace

namespace {

/// A library request of `type` with the texts given (null: not set); the record for a look after.
struct Lib {
    RenderLibraryRequest r;
    int result;
    // The request is sent in the constructor, so each Lib is a finished request. result keeps its
    // code and r its answer and texts.
    Lib(int type, const wchar_t* first, const wchar_t* second) {
        r.type = type;
        if (first) { r.first_text = host_strdup(first); r.flags |= kLibFirstText; }
        if (second) { r.second_text = host_strdup(second); r.flags |= kLibSecondText; }
        result = DispatchLibraryRequest(&r);
    }
    // The string entries of the answer, in the module's order.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const resbuf* rb = r.answer; rb; rb = rb->rbnext)
            if (rb->restype == RTSTR) out.push_back(rb->resval.rstring);
        return out;
    }
};

std::string file_bytes(const fs::path& p) { return read_file(p); }

TEST_F(StandIn, LibraryExportImportListAndCurrent) {
    const fs::path dir = fresh_dir("render_module", "library");
    const std::wstring lib = (dir / "bricks.dxf").wstring();
    const CMaterialData m = brick();
    ASSERT_EQ(define(m), 0);
    CMaterialData glass;
    glass.name = "glass";
    glass.transparency = 0.75f;
    ASSERT_EQ(define(glass), 0);

    // "E" makes the file, a second "E" adds to it, a third replaces.
    EXPECT_EQ(Lib(1, kBrickW.c_str(), lib.c_str()).result, 0);
    EXPECT_EQ(Lib(1, L"glass", lib.c_str()).result, 0);
    EXPECT_EQ(Lib(1, L"glass", lib.c_str()).result, 0);
    Lib listed(4, nullptr, lib.c_str());
    ASSERT_EQ(listed.result, 0);
    EXPECT_EQ(listed.names(), (std::vector<std::wstring>{kBrickW, L"glass"}));

    // A new drawing takes the brick back with "I": equal to what was written.
    use(std::make_unique<AcDbDatabase>());
    EXPECT_EQ(Lib(0, kBrickW.c_str(), lib.c_str()).result, 0);
    CMaterialData back;
    ASSERT_TRUE(read(kBrickW, back));
    EXPECT_EQ(back, m);
    EXPECT_EQ(listing(), (std::vector<std::wstring>{L"*GLOBAL*", kBrickW}));
    // Importing a name that is not in the file gives kUnknownMaterial.
    EXPECT_EQ(Lib(0, L"stone", lib.c_str()).result, render_module::kUnknownMaterial);

    // The current library: set, named, listed without a file, renamed in, cleared.
    EXPECT_EQ(Lib(4, nullptr, nullptr).result, render_module::kNoCurrentLibrary);
    // Type 6 sets the current library. Type 5 then returns its path in second_text.
    EXPECT_EQ(Lib(6, nullptr, lib.c_str()).result, 0);
    Lib named(5, nullptr, nullptr);
    ASSERT_EQ(named.result, 0);
    EXPECT_EQ(std::wstring(named.r.second_text), lib);
    // Type 7 renames glass inside the current library file, as the file listing and the ezdxf
    // check both show.
    EXPECT_EQ(Lib(7, L"glass", L"clear glass").result, 0);
    EXPECT_EQ(Lib(4, nullptr, nullptr).names(), (std::vector<std::wstring>{kBrickW, L"clear glass"}));
    // Type 3 clears the current library. After that, type 5 returns an empty path.
    EXPECT_EQ(Lib(3, nullptr, nullptr).result, 0);
    EXPECT_EQ(std::wstring(Lib(5, nullptr, nullptr).r.second_text), L"");

    // The skip comes after the library checks, so those still run when ezdxf is missing.
    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    HostRun r = python(dir, R"(
import ezdxf
doc = ezdxf.readfile('bricks.dxf')
print('errors', len(doc.audit().errors))
print('names', [i.get_attrib_text('NAME') for i in doc.modelspace().query('INSERT') if i.dxf.name == 'RM_SDB'])
)");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("errors 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("names ['红砖', 'clear glass']"), std::string::npos) << r.out;
}

TEST_F(StandIn, DeleteRemovesTheReferenceAndItsAttachments) {
    ASSERT_EQ(define(brick()), 0);
    CMaterialData keep;
    keep.name = "keep";
    ASSERT_EQ(define(keep), 0);
    add_layer(L"WALL");
    const AcDbObjectId line = add_line(L"WALL", 3);
    AvRmatParam p;
    p.name = dup(kBrickW);
    p.flags = kAvName;
    ASSERT_EQ(AttachMaterialByLayer(&p, L"WALL"), 1);
    AvRmatParam k;
    k.name = dup(L"keep");
    k.flags = kAvName;
    ASSERT_EQ(AttachMaterialByLayer(&k, L"0"), 1);
    ads_name ent, ss;
    acdbGetAdsName(ent, line);
    ASSERT_EQ(acedSSAdd(ent, nullptr, ss), RTNORM);
    AvRmatParam s;
    s.request_type = 3;
    s.name = dup(kBrickW);
    std::memcpy(s.selection_set, ss, sizeof(ads_name));
    s.flags = kAvName | kAvSelectionSet;
    ASSERT_EQ(SendRenderRequest(&s), 0);
    acedSSFree(ss);

    // Type 2 deletes the brick. Its layer and selection attachments go with it, while keep's
    // attachment to layer 0 stays.
    EXPECT_EQ(Lib(2, kBrickW.c_str(), nullptr).result, 0);
    EXPECT_EQ(listing(), (std::vector<std::wstring>{L"*GLOBAL*", L"keep"}));
    EXPECT_EQ(query_layer(L"WALL"), L"*GLOBAL*");
    EXPECT_EQ(query_layer(L"0"), L"keep");
    EXPECT_EQ(query_entity(line), L"*GLOBAL*");
    // A second deletion finds nothing and gives kUnknownMaterial.
    EXPECT_EQ(Lib(2, kBrickW.c_str(), nullptr).result, render_module::kUnknownMaterial);

    if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path dir = fresh_dir("render_module", "delete");
    ASSERT_EQ(db_->saveAs((dir / "deleted.dxf").wstring().c_str()), Acad::eOk);
    HostRun r = python(dir, R"(
import ezdxf
doc = ezdxf.readfile('deleted.dxf')
print('errors', len(doc.audit().errors))
msp = doc.modelspace()
print('materials', [i.get_attrib_text('NAME') for i in msp.query('INSERT') if i.dxf.name == 'RM_SDB'])
print('finishes', [l.dxf.handle for l in msp.query('LINE') if l.has_xdata('AVE_FINISH')])
d = doc.rootdict['RM_ATTACHMENTS']
print('attachments', [v for c, v in d.get_xdata('RM_ATTACHMENTS') if c == 1000])
)");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("errors 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("materials ['keep']"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("finishes []"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("attachments ['LAYER', '0']"), std::string::npos) << r.out;
}

// A foreign file, a truncated library and a missing one: an error with its text, and neither the
// drawing nor the files changed.
TEST_F(StandIn, BadLibraryFilesChangeNothing) {
    const fs::path dir = fresh_dir("render_module", "bad_library");
    ASSERT_EQ(define(brick()), 0);
    const std::wstring good = (dir / "good.dxf").wstring();
    ASSERT_EQ(Lib(1, kBrickW.c_str(), good.c_str()).result, 0);
    // Every case is checked against this copy of the good library, which must stay unchanged.
    const std::string whole = file_bytes(dir / "good.dxf");
    // The length 16 is passed explicitly because the bytes contain NULs that would end a C string
    // early.
    write_file(dir / "foreign.mli", std::string("\x00\x01MLI library\x00\xff", 16));
    // Half of a valid library makes a file the module must reject as damaged.
    write_file(dir / "truncated.dxf", whole.substr(0, whole.size() / 2));
    const fs::path saved = dir / "before.dxf";
    // The drawing is saved before any case so its bytes can be compared after each one.
    ASSERT_EQ(db_->saveAs(saved.wstring().c_str()), Acad::eOk);
    const std::string drawing_before = file_bytes(saved);

    struct Case {
        const char* name;
        int type;
        const wchar_t* material;
        std::string file;
        int result;
    };
    const Case cases[] = {
        {"import from foreign", 0, L"红砖", "foreign.mli", render_module::kForeignLibrary},
        {"export into foreign", 1, L"红砖", "foreign.mli", render_module::kForeignLibrary},
        {"import from truncated", 0, L"红砖", "truncated.dxf", render_module::kDamagedLibrary},
        {"export into truncated", 1, L"红砖", "truncated.dxf", render_module::kDamagedLibrary},
        {"list truncated", 4, nullptr, "truncated.dxf", render_module::kDamagedLibrary},
        {"import from missing", 0, L"红砖", "missing.dxf", render_module::kNoSuchFile},
        {"export of unknown", 1, L"stone", "good.dxf", render_module::kUnknownMaterial},
        {"set foreign current", 6, nullptr, "foreign.mli", render_module::kForeignLibrary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The foreign and truncated files are read again before each case, so a change by that
        // case alone is caught.
        const std::string foreign = file_bytes(dir / "foreign.mli"), truncated = file_bytes(dir / "truncated.dxf");
        Lib l(c.type, c.material, (dir / c.file).wstring().c_str());
        EXPECT_EQ(l.result, c.result);
        // On failure the request must come back with no flags set.
        EXPECT_EQ(l.r.flags, 0);
        ACHAR* text = GetRenderErrorText(l.result);
        ASSERT_NE(text, nullptr);
        if (c.result == render_module::kForeignLibrary) {
            // The text for a foreign library must mention .mli.
            EXPECT_NE(std::wstring(text).find(L".mli"), std::wstring::npos);
        }
        std::free(text);
        EXPECT_EQ(file_bytes(dir / "foreign.mli"), foreign);
        EXPECT_EQ(file_bytes(dir / "truncated.dxf"), truncated);
        EXPECT_EQ(file_bytes(dir / "good.dxf"), whole);
        // Even a failed import must not create the missing file.
        EXPECT_FALSE(fs::exists(dir / "missing.dxf"));
        // Saving again and comparing bytes shows the failed request left the drawing unchanged.
        ASSERT_EQ(db_->saveAs(saved.wstring().c_str()), Acad::eOk);
        EXPECT_EQ(file_bytes(saved), drawing_before);
    }
}

// Preferences set, then listed, come back equal, in the drawing and after a DXF round trip.
TEST_F(StandIn, PreferencesKeptInTheDrawing) {
    // Type 0 sets the global preferences, and only the fields named in flags are taken.
    RenderPrefRequest set;
    set.type = 0;
    set.acmap = kAcmapNoFold;
    set.dest = kDestFile;
    set.icon_scale = 2.5;
    set.render_type = kRenderAray;
    set.smoothing_angle = 30;
    set.subsample = 3;
    set.toggle_mask = 0xFF;
    const int on[kToggleCount] = {0, 1, 0, 1, 1, 0, 1, 1};
    for (int t = 0; t < kToggleCount; ++t) set.toggles[t] = on[t];
    set.flags = kPrefAcmap | kPrefDest | kPrefIcon | kPrefRenderType | kPrefSmoothAngle | kPrefSubsample | kPrefToggles;
    ASSERT_EQ(SendRenderPrefRequest(&set), 0);
    // Type 1 stores the options of one render type, given in render_type.
    RenderPrefRequest options;
    options.type = 1;
    options.render_type = kRenderAray;
    options.r2 = 4, options.r3 = 2, options.r4 = 0.5, options.r5 = 3, options.r6 = 1, options.r7 = 0, options.r8 = 1;
    options.r9 = 0.25, options.r10 = 6, options.r11 = 0.75;
    options.flags = 0x7FE8;
    ASSERT_EQ(SendRenderPrefRequest(&options), 0);

    // Type 2 without a render type returns the global preferences. Type 2 with kPrefRenderType
    // returns that render type's options with the flags they were stored under.
    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        RenderPrefRequest global;
        global.type = 2;
        ASSERT_EQ(SendRenderPrefRequest(&global), 0);
        EXPECT_EQ(global.acmap, set.acmap);
        EXPECT_EQ(global.dest, set.dest);
        EXPECT_EQ(global.icon_scale, set.icon_scale);
        EXPECT_EQ(global.render_type, set.render_type);
        EXPECT_EQ(global.smoothing_angle, set.smoothing_angle);
        EXPECT_EQ(global.subsample, set.subsample);
        // The listing carries every toggle but SYNCDATABASE.
        EXPECT_EQ(global.toggle_mask, 0xBF);
        for (int t = 0; t < kToggleCount; ++t) {
            // The SYNCDATABASE toggle is not in the listing, so its value is not compared.
            if (t != kToggleSyncDatabase) {
                EXPECT_EQ(global.toggles[t], on[t]) << t;
            }
        }
        RenderPrefRequest aray;
        aray.type = 2;
        aray.render_type = kRenderAray;
        aray.flags = kPrefRenderType;
        ASSERT_EQ(SendRenderPrefRequest(&aray), 0);
        EXPECT_EQ(aray.flags, 0x7FE8);
        EXPECT_EQ(aray.r2, 4);
        EXPECT_EQ(aray.r3, 2);
        EXPECT_EQ(aray.r4, 0.5);
        EXPECT_EQ(aray.r5, 3);
        EXPECT_EQ(aray.r6, 1);
        EXPECT_EQ(aray.r7, 0);
        EXPECT_EQ(aray.r8, 1);
        EXPECT_EQ(aray.r9, 0.25);
        EXPECT_EQ(aray.r10, 6);
        EXPECT_EQ(aray.r11, 0.75);
    };
    check("in the drawing");
    const fs::path dir = fresh_dir("render_module", "preferences");
    ASSERT_EQ(db_->saveAs((dir / "prefs.dxf").wstring().c_str()), Acad::eOk);
    // The preferences are read back from the saved DXF into a new database, so check can only pass
    // if they were written into the file.
    auto again = std::make_unique<AcDbDatabase>(false, true);
    ASSERT_EQ(again->readDxfFile((dir / "prefs.dxf").wstring().c_str()), Acad::eOk);
    use(std::move(again));
    check("after a DXF round trip");
    // A fresh drawing has the defaults, not these.
    use(std::make_unique<AcDbDatabase>());
    RenderPrefRequest fresh;
    fresh.type = 2;
    ASSERT_EQ(SendRenderPrefRequest(&fresh), 0);
    EXPECT_EQ(fresh.acmap, kAcmapAcad);
    EXPECT_EQ(fresh.subsample, 1);
}

}  // namespace

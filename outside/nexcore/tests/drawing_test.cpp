// The drawing's kernel configuration, model-space helpers and their DXF round trip.
#include "nexcore/doc_data.h"
#include "nexcore/drawing.h"
#include "nexcore/guards.h"
#include "nexcore/kernel_globals.h"
#include "nexcore/object_ptr.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/dxf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Each test works on its own drawing as the working database.
class DrawingTest : public testing::Test {
protected:
    // The kernel's classes are registered before any drawing exists. Each test then gets a fresh
    // database as the working one.
    void SetUp() override {
        VskSubExport::RegisterClassId();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    // The working pointer is cleared here because db_ is destroyed only after TearDown.
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    // Takes ownership of a drawing, such as one read back from DXF, and makes it the working
    // database.
    void use(std::unique_ptr<AcDbDatabase> db) {
        db_ = std::move(db);
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    // Reads the value line after the header variable $INSUNITS and its group code 70, with leading
    // spaces trimmed. An absent variable gives an empty text.
    std::string insunits_of(const std::string& dxf) {
        size_t at = dxf.find("$INSUNITS\n 70\n");
        if (at == std::string::npos) return {};
        // 14 is the length of "$INSUNITS\n 70\n" (9 + 1 + 3 + 1).
        at += 14;
        std::string v = dxf.substr(at, dxf.find('\n', at) - at);
        return v.erase(0, v.find_first_not_of(' '));
    }
    // The drawing the test works on.
    std::unique_ptr<AcDbDatabase> db_;
};

// With no configuration object the mode reads 3, and setting it returns 0 without creating one.
TEST_F(DrawingTest, ConfigModeWithAndWithoutAConfigurationObject) {
    EXPECT_EQ(GetDwgConfigMode(), 3);
    EXPECT_EQ(SetDwgConfigMode(2), 0);   // nothing to write: nothing made
    EXPECT_EQ(GetDwgConfigMode(), 3);

    TDbConfig* config = nullptr;
    // create=true makes the configuration object, whose mode starts at 0.
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForRead, nullptr, /*create=*/true), Acad::eOk);
    config->close();
    EXPECT_EQ(GetDwgConfigMode(), 0);
    EXPECT_EQ(SetDwgConfigMode(2), 1);
    EXPECT_EQ(GetDwgConfigMode(), 2);
    // 0x12345 keeps its low 16 bits and reads back as 0x2345.
    EXPECT_EQ(SetDwgConfigMode(0x12345), 1);   // the word keeps the low 16 bits
    EXPECT_EQ(GetDwgConfigMode(), 0x2345);

    // The kernel's current database wins over the working one.
    AcDbDatabase other;
    // The other drawing has no configuration, so it answers 3. Clearing the kernel pointer falls
    // back to the working drawing.
    VskGeLib::g_pCurrentDb = &other;
    EXPECT_EQ(GetDwgConfigMode(), 3);
    VskGeLib::g_pCurrentDb = nullptr;
    EXPECT_EQ(GetDwgConfigMode(), 0x2345);
}

// A new drawing is in millimetres with a paper scale of 100.
TEST_F(DrawingTest, MetreFlagDrivesUnitsAndSurvivesDxf) {
    EXPECT_EQ(DocGetCurMeterUnitDraw(), 0);
    EXPECT_EQ(DocGetPScale(), 100.0);
    TDbConfig* config = nullptr;
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, nullptr, /*create=*/true), Acad::eOk);
    // The flags carry the metre bit plus 0x1, so the read-back check below sees both bits kept.
    config->SetFlags(TDbConfig::kMeterUnit | 0x1);
    config->SetMode(2);
    config->SetPScale(50);
    config->close();
    EXPECT_EQ(DocGetCurMeterUnitDraw(), 1);
    {
        // The guard forces millimetres for its scope only; the metre answer returns after it.
        TPushMMUnit mm;
        EXPECT_EQ(DocGetCurMeterUnitDraw(), 0);
    }
    EXPECT_EQ(DocGetCurMeterUnitDraw(), 1);
    // While the metre flag is set, a snap of 2.0 is stored as 0.002. The global is set again
    // afterwards so the change does not carry into later tests.
    VskGeLib::SetDistSnap(2.0);
    EXPECT_DOUBLE_EQ(VskGeLib::_DIST_SNAP, 0.002);
    VskGeLib::SetDistSnap(1e-3);

    // The writer returns the DXF text or an error with a message.
    auto text = platform::host::write_dxf_text(*db_);
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(insunits_of(*text), "6");   // metres, from the configuration
    EXPECT_NE(text->find("VSK_DBCONFIG"), std::string::npos);

    // Reading back gives a new database, which becomes the working one, so the checks below see
    // only what survived the file.
    auto back = platform::host::read_dxf_text(*text, "config.dxf");
    ASSERT_TRUE(back) << back.error().message;
    use(std::move(*back));
    EXPECT_EQ(DocGetCurMeterUnitDraw(), 1);
    EXPECT_EQ(GetDwgConfigMode(), 2);
    EXPECT_DOUBLE_EQ(DocGetPScale(), 0.05);   // 1:50 in metres: a paper millimetre is 0.05 m
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(config->GetFlags(), TDbConfig::kMeterUnit | 0x1);
    config->close();

    // Clearing the flag turns the saved drawing back to millimetres.
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite), Acad::eOk);
    // With the flag cleared the next write gives $INSUNITS 4.
    config->SetFlags(0);
    config->close();
    EXPECT_EQ(insunits_of(*platform::host::write_dxf_text(*db_)), "4");
}

TEST_F(DrawingTest, RecordReadWhileTheClassWasUnknownIsTakenOver) {
    // The same object as another drawing's file has it, read into a proxy by a host that had not
    // registered the kernel's class, then handed to the kernel.
    TDbConfig* config = nullptr;
    // The record saved here has mode 7 and the metre flag, so the checks after the swap can tell
    // it was read from the proxy.
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForWrite, nullptr, /*create=*/true), Acad::eOk);
    config->SetFlags(TDbConfig::kMeterUnit);
    config->SetMode(7);
    config->close();
    // The dictionary is opened for write to replace the real object with a proxy under the same
    // key.
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db_->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(nod->getAt(L"VSK_DBCONFIG", id), Acad::eOk);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForWrite), Acad::eOk);
    // The filer captures the object's DXF fields, which become the proxy's record.
    AcDbDxfFiler out(db_.get());
    obj->dxfOutFields(&out);
    // The real object is erased and unlisted, so only the proxy remains under VSK_DBCONFIG.
    obj->erase();
    obj->close();
    nod->remove(L"VSK_DBCONFIG");
    auto* proxy = new AcDbProxyObject();
    proxy->host_set_dxf_name(L"VSK_DBCONFIG");
    proxy->host_record = out.tags();
    AcDbObjectId proxy_id;
    ASSERT_EQ(nod->setAt(L"VSK_DBCONFIG", proxy, proxy_id), Acad::eOk);
    proxy->close();
    nod->close();

    // Mode 7 and the metre flag come back from the proxy's tags.
    EXPECT_EQ(GetDwgConfigMode(), 7);
    EXPECT_EQ(DocGetCurMeterUnitDraw(), 1);
    // Opening the configuration by type works after the proxy has been read.
    ASSERT_EQ(GetDwgGlobal(config, AcDb::kForRead), Acad::eOk);
    config->close();
}

TEST_F(DrawingTest, SymbolsAreMadeOnDemandAndEntitiesGoToModelSpace) {
    // A second argument of 1 creates the layer when it is missing; 0 only looks it up, and an
    // empty name gives a null id.
    AcDbObjectId layer = InitLayer(LAY_SUN_SHADOW, 1);
    ASSERT_FALSE(layer.isNull());
    EXPECT_EQ(InitLayer(LAY_SUN_SHADOW, 1), layer);   // found the second time
    EXPECT_TRUE(InitLayer(L"NOT_THERE", 0).isNull());
    EXPECT_TRUE(InitLayer(L"", 1).isNull());

    // Style 8 is found again under TextStyleName(8), and style 0 is Standard.
    AcDbObjectId style = InitTextStyle(8);
    ASSERT_FALSE(style.isNull());
    EXPECT_EQ(InitTextStyle(TextStyleName(8).c_str(), db_.get()), style);
    EXPECT_EQ(InitTextStyle(0), InitTextStyle(L"Standard"));

    AcDbObjectId block = InitBlock(L"_COLORDIM");
    ASSERT_FALSE(block.isNull());
    EXPECT_EQ(InitBlock(L"_COLORDIM"), block);

    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    line->setLayer(LAY_SUN_SHADOW);
    // close=0 adds the entity but leaves it open for write; a null entity yields a null id.
    AcDbObjectId open_id = VskExport::AddToModelSpace(line, /*close=*/0);
    ASSERT_FALSE(open_id.isNull());
    EXPECT_TRUE(line->isWriteEnabled());   // left open for the caller
    line->close();
    auto* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 5);
    EXPECT_FALSE(VskExport::AddToModelSpace(circle, 1).isNull());
    EXPECT_TRUE(VskExport::AddToModelSpace(nullptr, 1).isNull());

    auto text = platform::host::write_dxf_text(*db_);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("SUN_SHADOW"), std::string::npos);
    EXPECT_NE(text->find("VSK_TEXT8"), std::string::npos);
    EXPECT_NE(text->find("_COLORDIM"), std::string::npos);

    // ezdxf, the peer every DXF we write must satisfy, audits the result.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "ezdxf missing";
    auto dir = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "nexcore" / "symbols";
    std::filesystem::create_directories(dir);
    auto file = dir / "symbols.dxf";
    ASSERT_TRUE(platform::host::write_dxf_file(*db_, file.string()));
    // The script exits 1 when the audit finds errors, so system returns nonzero.
    std::string cmd = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                      "sys.exit(1 if a.has_errors else 0)\" " + file.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(DrawingTest, BlockTableRecordsOpenByNameOrIdAndCloseWithTheScope) {
    // A failed open (missing name or null id) tests true under !.
    EXPECT_TRUE(!TAcDbBlockTableRecPtr(L"NOSUCHBLOCK"));
    EXPECT_TRUE(!TAcDbBlockTableRecPtr(AcDbObjectId()));
    AcDbObjectId model;
    {
        TAcDbBlockTableRecPtr ms;   // model space by default
        ASSERT_FALSE(!ms);
        EXPECT_EQ(ms.ObjectId(), db_->modelSpaceId());
        model = ms.ObjectId();
    }
    {
        // Closed on leaving the scope above: it opens for write again.
        TAcDbBlockTableRecPtr ms(model, /*write=*/1);
        ASSERT_FALSE(!ms);
        EXPECT_TRUE(ms->isWriteEnabled());
        // A second write open fails while the first holder is alive in this scope.
        EXPECT_TRUE(!TAcDbBlockTableRecPtr(model, /*write=*/1));   // already open for write
    }
    EXPECT_FALSE(!TAcDbBlockTableRecPtr(model, /*write=*/1));
}

TEST_F(DrawingTest, SymbolTableRecordsAreLookedUpByTableAndName) {
    // Missing: no record, no table, no name; then the application registered, any case of both.
    EXPECT_TRUE(!TSymbolTableRecord(L"APPID", L"_VSK_TLEA", 0));
    EXPECT_TRUE(!TSymbolTableRecord(L"NOSUCHTABLE", L"0", 0));
    EXPECT_TRUE(!TSymbolTableRecord(L"LAYER", L"", 0));
    ASSERT_EQ(acdbRegApp(L"_VSK_TLEA"), RTNORM);
    // Table and record names match in any case, but getName returns the name as registered.
    for (const wchar_t* table : {L"APPID", L"appid"}) {
        TSymbolTableRecord rec(table, L"_vsk_tlea", 0);
        ASSERT_FALSE(!rec);
        const ACHAR* name = nullptr;
        ASSERT_EQ(rec->getName(name), Acad::eOk);
        EXPECT_EQ(std::wstring(name), L"_VSK_TLEA");
    }
    EXPECT_FALSE(!TSymbolTableRecord(L"LAYER", L"0", 0));
    EXPECT_FALSE(!TSymbolTableRecord(L"BLOCK_RECORD", L"*Model_Space", 0));
    // Opened for write for its scope only: closed again, it opens once more.
    {
        // A write-opened record blocks another write open until its scope closes it.
        TSymbolTableRecord rec(L"LAYER", L"0", 1);
        ASSERT_FALSE(!rec);
        EXPECT_TRUE(rec->isWriteEnabled());
        EXPECT_TRUE(!TSymbolTableRecord(L"LAYER", L"0", 1));   // already open for write
    }
    EXPECT_FALSE(!TSymbolTableRecord(L"LAYER", L"0", 1));
}

TEST(LinkResbufList, JoinsTwoChainsIntoOne) {
    // Each list has two nodes, so the joined chain has 4.
    resbuf* a = acutBuildList(1001, L"APP", 1000, L"x", 0);
    resbuf* b = acutBuildList(1000, L"y", 1070, 3, 0);
    // Joining two nulls gives null, and a null head returns the tail as it is.
    EXPECT_EQ(VskExport::LinkResbufList(nullptr, nullptr), nullptr);
    resbuf* only = acutBuildList(1000, L"z", 0);
    EXPECT_EQ(VskExport::LinkResbufList(nullptr, only), only);
    acutRelRb(only);
    // The head stays a, and b follows a's second node.
    TRBList joined(VskExport::LinkResbufList(a, b));
    ASSERT_EQ(joined.get(), a);
    EXPECT_EQ(joined.Length(), 4);
    EXPECT_EQ(joined.get()->rbnext->rbnext, b);
    // A null tail leaves the chain and its length unchanged.
    EXPECT_EQ(VskExport::LinkResbufList(joined.get(), nullptr), a);
    EXPECT_EQ(joined.Length(), 4);
}

TEST_F(DrawingTest, EachDrawingKeepsItsOwnRecordAndNoneWithoutADrawing) {
    // The record follows the current drawing: each database gets its own, starting with the switch
    // at 0.
    VeskoPerDocData* first = GetCurDocData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetQueryInfoSwitch(), 0);
    first->SetQueryInfoSwitch(1);
    EXPECT_EQ(GetCurDocData(), first);
    EXPECT_EQ(GetCurDocData()->GetQueryInfoSwitch(), 1);

    // A second drawing starts afresh; the first keeps its switch.
    auto other = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(other.get());
    ASSERT_NE(GetCurDocData(), nullptr);
    EXPECT_NE(GetCurDocData(), first);
    EXPECT_EQ(GetCurDocData()->GetQueryInfoSwitch(), 0);
    GetCurDocData()->SetQueryInfoSwitch(7);
    {
        // The guard points the kernel's database at the first drawing for this scope only. Its
        // record wins over the working one, then the old pointer comes back.
        TPushValue<AcDbDatabase*> kernel_db(VskGeLib::g_pCurrentDb, db_.get());   // the kernel's drawing wins
        EXPECT_EQ(GetCurDocData()->GetQueryInfoSwitch(), 1);
    }
    acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    EXPECT_EQ(GetCurDocData()->GetQueryInfoSwitch(), 1);

    // A drawing made after another is closed never sees its record, even at the same address.
    for (int i = 0; i < 20; ++i) {
        // Recreating right after reset may reuse the address; the record must still start at 0.
        other.reset();
        other = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(other.get());
        ASSERT_EQ(GetCurDocData()->GetQueryInfoSwitch(), 0) << "drawing " << i;
        GetCurDocData()->SetQueryInfoSwitch(i + 10);
    }
    // With no working drawing there is no record.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    EXPECT_EQ(GetCurDocData(), nullptr);
}

TEST(ReadDwgString, EmptyOrAbsentStringsGiveEmptyText) {
    AcDbDwgFiler filer;
    filer.writeString(L"切割器");
    filer.writeString(L"");
    // Rewinds the filer so the two strings are read in the order they were written.
    filer.seek_start();
    TWCString text(L"old");
    // 0 comes back both for a string read and past the end; the text is then empty but c_str stays
    // non-null.
    EXPECT_EQ(ReadDwgString(&filer, text), 0);
    EXPECT_EQ(text.str(), L"切割器");
    text = L"old";
    ReadDwgString(&filer, text);
    EXPECT_EQ(text.str(), L"");
    text = L"old";
    EXPECT_EQ(ReadDwgString(&filer, text), 0);   // past the end: nothing comes back
    EXPECT_EQ(text.str(), L"");
    EXPECT_NE(text.c_str(), nullptr);
}

TEST(TDbConfigFiling, CopiesKeepEveryField) {
    // Distinct values in flags, mode and scale show that clone carries each field.
    TDbConfig config;
    config.SetFlags(0x81);
    config.SetMode(2);
    config.SetPScale(200);
    std::unique_ptr<AcRxObject> copy(config.clone());
    // cast gives non-null only when the copy is a TDbConfig.
    auto* c = TDbConfig::cast(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFlags(), 0x81u);
    EXPECT_EQ(c->GetMode(), 2);
    EXPECT_EQ(c->GetPScale(), 200.0);
}

}  // namespace

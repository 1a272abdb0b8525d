// The render module stand-in driven through its entry point with raw request lists: malformed
// lists and unknown names change nothing, damaged records are read as far as they go, renames and
// redefinitions rewrite the reference's data and attributes.
#include <gtest/gtest.h>

#include "platform/host/aced.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/hostsession.h"
#include "platform/host/render_api.h"
#include "platform/host/rxservice.h"
#include "platform/mfc/ui/script_reader.h"
#include "platform/render/render_module.h"
#include "platform/win/codepage.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace render_module;

/// A drawing, a reader that keeps what the host prints, and the module's entry.
class Module : public ::testing::Test {
protected:
    // The reader writes everything the host prints into out_, and scope_ keeps it active for the
    // fixture's life; the declaration order of in_, out_, reader_ and scope_ is the order they are
    // built in.
    Module() : reader_(in_, /*terminal=*/false, "test.scr", &out_), scope_(reader_) {}
    void SetUp() override {
        // Points the host's plug-in search at the build's bin directory so acedArxLoad can find
        // acRender.arx.
        setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
        db_ = std::make_unique<AcDbDatabase>();
        // The module works on the working database, so it is set before loading. TearDown clears
        // it again so no pointer to the destroyed db_ is left behind.
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        ASSERT_EQ(acedArxLoad(L"acRender.arx"), RTNORM) << out_.str();
        // The entry is fetched through the registered service, the same way a client reaches it.
        entry_ = reinterpret_cast<AvApiEntryPointFn>(acrxGetServiceSymbolAddr(kRenderServiceName, kRenderEntrySymbol));
        ASSERT_NE(entry_, nullptr);
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    /// Sends `request` (released here); the answer stays in `answer_`.
    int call(int operation, resbuf* request) {
        // The previous answer is released first, so answer_ stays valid only until the next call.
        // The request is released afterwards; the module does not take it over.
        acutRelRb(answer_);
        answer_ = nullptr;
        const int r = entry_(operation, request, &answer_);
        acutRelRb(request);
        return r;
    }
    ~Module() override { acutRelRb(answer_); }

    // Builds (key, name, "STANDARD", red diffuse colour, diffuse value) followed by twelve RTNIL,
    // making the fourteen elements a STANDARD definition needs.
    static resbuf* standard(const wchar_t* key, const wchar_t* name, double diffuse_value) {
        const double red[3] = {1, 0, 0};
        resbuf* list = acutBuildList(RTSTR, key, RTSTR, name, RTSTR, L"STANDARD", RT3DPOINT, red, RTREAL,
                                     diffuse_value, 0);
        resbuf* tail = list;
        while (tail->rbnext) tail = tail->rbnext;
        for (int i = 0; i < 12; ++i) tail = tail->rbnext = acutNewRb(RTNIL);
        return list;
    }
    std::vector<std::wstring> names() {
        std::vector<std::wstring> out;
        // Returns an empty list when the listing itself fails.
        if (call(kAvMaterialRequest, acutBuildList(RTSTR, L"L", 0)) != 0) return out;
        for (const resbuf* rb = answer_; rb; rb = rb->rbnext) out.push_back(rb->resval.rstring);
        return out;
    }
    /// Model space's entity count and every RM_SDB reference's attributes by tag.
    std::pair<size_t, std::vector<std::map<std::wstring, std::wstring>>> drawing() {
        AcDbBlockTable* table = nullptr;
        db_->getBlockTable(table, AcDb::kForRead);
        AcDbBlockTableRecord* ms = nullptr;
        table->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead);
        table->close();
        std::vector<std::map<std::wstring, std::wstring>> refs;
        const auto ids = ms->host_entities();
        ms->close();
        for (AcDbObjectId id : ids) {
            AcDbBlockReference* ref = nullptr;
            if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
            std::map<std::wstring, std::wstring> attrs;
            std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
            for (it->start(); !it->done(); it->step()) {
                AcDbAttribute* a = nullptr;
                if (ref->openAttribute(a, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
                attrs[a->tagConst()] = a->textStringConst();
                a->close();
            }
            refs.push_back(attrs);
            ref->close();
        }
        return {ids.size(), refs};
    }
    // Appends an RM_SDB reference directly, bypassing the module, to build damaged records. It
    // relies on a define having already created the block; null xdata leaves the reference with no
    // name.
    AcDbObjectId add_reference(resbuf* xdata) {
        AcDbBlockTable* table = nullptr;
        db_->getBlockTable(table, AcDb::kForRead);
        AcDbObjectId block;
        table->getAt(L"RM_SDB", block);
        AcDbBlockTableRecord* ms = nullptr;
        table->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
        table->close();
        auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
        AcDbObjectId id;
        ms->appendAcDbEntity(id, ref);
        if (xdata) ref->setXData(xdata);
        acutRelRb(xdata);
        ref->close();
        ms->close();
        return id;
    }

    std::istringstream in_;
    std::ostringstream out_;
    ui::ScriptReader reader_;
    ui::ReaderScope scope_;
    std::unique_ptr<AcDbDatabase> db_;
    AvApiEntryPointFn entry_ = nullptr;
    resbuf* answer_ = nullptr;
};

TEST_F(Module, DefineReadRenameAndRedefine) {
    // Beginning requests needs no drawing state and succeeds.
    EXPECT_EQ(call(kAvBeginRequests, nullptr), 0);
    ASSERT_EQ(call(kAvMaterialRequest, standard(L"N", L"brick", 0.5)), 0);
    auto [count, refs] = drawing();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0][L"NAME"], L"brick");
    EXPECT_EQ(refs[0][L"KIND"], L"STANDARD");
    EXPECT_EQ(refs[0][L"DIFFUSE"], L"1,0,0");
    EXPECT_EQ(refs[0][L"DIFFUSE_VALUE"], L"0.5");
    EXPECT_EQ(refs[0][L"BUMP_MAP"], L"");
    EXPECT_EQ(refs[0].size(), 16u);   // NAME, KIND and fourteen parameters

    // A modify request replaces what it sets and keeps the rest.
    const double grey[3] = {0.5, 0.5, 0.5};
    // Fourteen elements: five RTNIL, the grey specular colour, then eight RTNIL. The upper-case
    // name still finds "brick".
    resbuf* modify = acutBuildList(RTSTR, L"M", RTSTR, L"BRICK", RTSTR, L"STANDARD", RTNIL, RTNIL, RTNIL, RTNIL, RTNIL,
                                   RT3DPOINT, grey, 0);
    resbuf* tail = modify;
    while (tail->rbnext) tail = tail->rbnext;
    for (int i = 0; i < 8; ++i) tail = tail->rbnext = acutNewRb(RTNIL);
    ASSERT_EQ(call(kAvMaterialRequest, modify), 0);
    ASSERT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"L", RTSTR, L"brick", 0)), 0);
    std::vector<std::wstring> got;
    const resbuf* rb = answer_;
    ASSERT_NE(rb, nullptr);
    // The stored spelling is kept even though the modify used "BRICK".
    EXPECT_EQ(std::wstring(rb->resval.rstring), L"brick");
    rb = rb->rbnext;
    EXPECT_EQ(std::wstring(rb->resval.rstring), L"STANDARD");
    rb = rb->rbnext;
    // The diffuse colour was RTNIL in the modify, so it keeps its red.
    EXPECT_EQ(rb->resval.rpoint[0], 1);   // diffuse kept
    rb = rb->rbnext;
    EXPECT_EQ(rb->resval.rreal, 0.5);
    // The reading has no nil: after the diffuse map (9 elements between its list marks), the
    // ambient colour left to the module (-1) and the specular colour now set.
    for (int i = 0; i < 11; ++i) rb = rb->rbnext;
    EXPECT_EQ(rb->restype, RT3DPOINT);
    EXPECT_EQ(rb->resval.rpoint[0], -1);
    rb = rb->rbnext->rbnext;
    EXPECT_EQ(rb->resval.rpoint[0], 0.5);
    for (const resbuf* e = answer_; e; e = e->rbnext) EXPECT_NE(e->restype, RTNIL);

    // Renamed: the data and the NAME attribute; the old name is gone, the global one cannot be used.
    ASSERT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"C", RTSTR, L"brick", RTSTR, L"红砖", 0)), 0);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"*GLOBAL*", L"红砖"}));
    EXPECT_EQ(drawing().second[0][L"NAME"], L"红砖");
    EXPECT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"C", RTSTR, L"红砖", RTSTR, L"*GLOBAL*", 0)), kGlobalMaterial);
    EXPECT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"L", RTSTR, L"brick", 0)), kUnknownMaterial);
}

// Malformed lists and unknown names: an error code with a text, and the drawing as it was.
TEST_F(Module, BadRequestsChangeNothing) {
    // One material gives the snapshot that every bad case must leave unchanged.
    ASSERT_EQ(call(kAvMaterialRequest, standard(L"N", L"brick", 0.5)), 0);
    const auto before = drawing();
    const double red[3] = {1, 0, 0};
    struct Case {
        const char* name;
        int operation;
        resbuf* request;
        int result;
    };
    // Stops after the diffuse colour, short of the fourteen elements STANDARD needs.
    resbuf* short_list = acutBuildList(RTSTR, L"N", RTSTR, L"x", RTSTR, L"STANDARD", RT3DPOINT, red, 0);
    resbuf* wrong_type = standard(L"N", L"y", 0.5);
    // The fourth link after the key is the diffuse value; retyping it makes the kind check fail.
    wrong_type->rbnext->rbnext->rbnext->rbnext->restype = RTSHORT;   // the diffuse value as a short
    // Every request is built before the loop; call releases each one.
    const Case cases[] = {
        {"empty request", kAvMaterialRequest, nullptr, 0},
        {"no key", kAvMaterialRequest, acutBuildList(RTREAL, 1.0, 0), kMalformedRequest},
        {"unknown key", kAvMaterialRequest, acutBuildList(RTSTR, L"Q", 0), kUnknownKey},
        {"too few elements", kAvMaterialRequest, short_list, kMalformedRequest},
        {"element of the wrong type", kAvMaterialRequest, wrong_type, kMalformedRequest},
        {"unknown kind", kAvMaterialRequest, acutBuildList(RTSTR, L"N", RTSTR, L"z", RTSTR, L"GLASS", 0), kMalformedRequest},
        {"defined twice", kAvMaterialRequest, standard(L"N", L"BRICK", 0.1), kDuplicateMaterial},
        {"global defined", kAvMaterialRequest, standard(L"N", L"*全局*", 0.1), kGlobalMaterial},
        {"modify unknown", kAvMaterialRequest, standard(L"M", L"stone", 0.1), kUnknownMaterial},
        {"rename unknown", kAvMaterialRequest, acutBuildList(RTSTR, L"C", RTSTR, L"stone", RTSTR, L"x", 0), kUnknownMaterial},
        {"rename to nil", kAvMaterialRequest, acutBuildList(RTSTR, L"C", RTSTR, L"brick", RTNIL, 0), kMalformedRequest},
        {"attach unknown", kAvMaterialRequest, acutBuildList(RTSTR, L"A", RTSTR, L"stone", RTSTR, L"0", 0), kUnknownMaterial},
        {"attach to no layer", kAvMaterialRequest, acutBuildList(RTSTR, L"A", RTSTR, L"brick", RTSTR, L"NONE", 0), kUnknownLayer},
        {"attach colour 256", kAvMaterialRequest, acutBuildList(RTSTR, L"A", RTSTR, L"brick", RTSHORT, 256, 0), kMalformedRequest},
        {"attach a real", kAvMaterialRequest, acutBuildList(RTSTR, L"A", RTSTR, L"brick", RTREAL, 1.0, 0), kMalformedRequest},
        {"texture lookup", kAvMaterialRequest, acutBuildList(RTSTR, L"T", RTSTR, L"brick", 0), kNotSupported},
        {"query unknown layer", kAvMaterialQuery, acutBuildList(RTSTR, L"NONE", 0), kUnknownLayer},
        {"query two targets", kAvMaterialQuery, acutBuildList(RTSHORT, 1, RTSHORT, 2, 0), kMalformedRequest},
        {"unknown operation", 42, nullptr, kUnknownOperation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.operation, c.request), c.result);
        // Even the successful request-less call must leave the drawing as it was.
        EXPECT_EQ(drawing(), before);
        if (c.result == 0) continue;
        // Every error code the cases produce must have a text longer than ten characters.
        ASSERT_EQ(call(kAvErrorText, acutBuildList(RTSHORT, c.result, 0)), 0);
        ASSERT_NE(answer_, nullptr);
        EXPECT_EQ(answer_->restype, RTSTR);
        EXPECT_GT(std::wstring(answer_->resval.rstring).size(), 10u);
    }
    EXPECT_NE(call(kAvErrorText, acutBuildList(RTSHORT, 5, 0)), 0);   // not one of the module's codes
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"*GLOBAL*", L"brick"}));
}

// Damaged references: one without a name is skipped and named, one whose data breaks off reads
// with defaults from there on, each said on the command line.
TEST_F(Module, DamagedReferencesReadAsFarAsTheyGo) {
    ASSERT_EQ(call(kAvMaterialRequest, standard(L"N", L"brick", 0.5)), 0);
    // Registered here because add_reference writes AVE_MATERIAL xdata without going through the
    // module.
    acdbRegApp(L"AVE_MATERIAL");
    const AcDbObjectId nameless = add_reference(nullptr);
    const double green[3] = {0, 1, 0};
    // STANDARD data whose diffuse value is a text and whose list stops after a dangling "{".
    const AcDbObjectId broken = add_reference(acutBuildList(1001, L"AVE_MATERIAL", 1000, L"stone", 1000, L"STANDARD",
                                                            1010, green, 1000, L"half", 1002, L"{", 0));
    ACHAR handle[20];
    nameless.handle().getIntoAsciiBuffer(handle, 20);
    (void)broken;
    // Output is cleared so the search below sees only what the listing printed.
    out_.str("");
    // The nameless reference is left out of the list, while "stone" is listed despite its damage.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"*GLOBAL*", L"brick", L"stone"}));
    EXPECT_NE(out_.str().find("RM_SDB reference " + platform::win::narrow(handle) + " has no material name"),
              std::string::npos) << out_.str();

    out_.str("");
    ASSERT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"L", RTSTR, L"stone", 0)), 0);
    // Skips the name and the kind word to reach the diffuse colour.
    const resbuf* diffuse = answer_->rbnext->rbnext;
    EXPECT_EQ(diffuse->resval.rpoint[1], 1);          // read
    EXPECT_EQ(diffuse->rbnext->restype, RTREAL);      // the text could not be a value: default
    EXPECT_EQ(diffuse->rbnext->resval.rreal, 0);
    // The message names elements 2 and 3, the ones that could not be read.
    EXPECT_NE(out_.str().find("(stone): damaged definition, elements 2, 3"), std::string::npos) << out_.str();
}

// Attachments by layer and colour live in a dictionary of the drawing; a query finds them.
TEST_F(Module, LayerAndColourAttachmentsAndQueries) {
    ASSERT_EQ(call(kAvMaterialRequest, standard(L"N", L"brick", 0.5)), 0);
    ASSERT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"A", RTSTR, L"brick", RTSTR, L"0", 0)), 0);
    // The name is given in another case but still finds "brick".
    ASSERT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"A", RTSTR, L"BRICK", RTSHORT, 4, 0)), 0);
    struct Case {
        const char* name;
        resbuf* request;
        std::wstring material;
    };
    const Case cases[] = {
        {"layer", acutBuildList(RTSTR, L"0", 0), L"brick"},
        {"colour", acutBuildList(RTSHORT, 4, 0), L"brick"},
        {"other colour", acutBuildList(RTSHORT, 5, 0), L"*GLOBAL*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(call(kAvMaterialQuery, c.request), 0);
        ASSERT_NE(answer_, nullptr);
        EXPECT_EQ(answer_->restype, RTSHORT);
        EXPECT_EQ(std::wstring(answer_->rbnext->resval.rstring), c.material);
    }
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db_->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(nod->has(L"RM_ATTACHMENTS"));
    nod->close();
    // Detaching layer "0" removes only the layer entry; the colour 4 entry is still found below.
    ASSERT_EQ(call(kAvMaterialRequest, acutBuildList(RTSTR, L"D", RTSTR, L"0", 0)), 0);
    ASSERT_EQ(call(kAvMaterialQuery, acutBuildList(RTSTR, L"0", 0)), 0);
    EXPECT_EQ(std::wstring(answer_->rbnext->resval.rstring), L"*GLOBAL*");
    ASSERT_EQ(call(kAvMaterialQuery, acutBuildList(RTSHORT, 4, 0)), 0);
    EXPECT_EQ(std::wstring(answer_->rbnext->resval.rstring), L"brick");
}

// Unloading the module takes its service away.
TEST(ModuleService, UnloadRemovesTheService) {
    setenv("CADHOST_PLUGIN_PATH", (std::string(SUITE_BINARY_DIR) + "/bin").c_str(), 1);
    std::istringstream in;
    std::ostringstream out;
    ui::ScriptReader reader(in, /*terminal=*/false, "test.scr", &out);
    ui::ReaderScope scope(reader);
    // The module name is given in upper case and still loads.
    ASSERT_EQ(acedArxLoad(L"ACRENDER.ARX"), RTNORM) << out.str();
    EXPECT_TRUE(acrxServiceIsRegistered(kRenderServiceName));
    // Unloading by the plug-in's name must succeed before the service checks below.
    ASSERT_TRUE(platform::host::unload_plugin("render_module").has_value());
    EXPECT_FALSE(acrxServiceIsRegistered(kRenderServiceName));
    EXPECT_EQ(acrxGetServiceSymbolAddr(kRenderServiceName, kRenderEntrySymbol), nullptr);
    // Loading a module that does not exist reports RTERROR instead of failing silently.
    EXPECT_EQ(acedArxLoad(L"no_such_module.arx"), RTERROR);
    out.str("");
    // With the module gone, host failures still print through the reader in the "*** failure:"
    // form.
    acdbFail(L"the render module is gone");
    EXPECT_EQ(out.str(), "*** failure: the render module is gone\n");
}

}  // namespace

// The host's automation side: 32-bit object ids, the common entity members served by id, the
// document lock of an object, the automation class of an entity's class, and the generic
// palette answers over a property map.
#include "platform/com/axpoint.h"
#include "platform/host/axobject.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbents.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/docman.h"
#include "platform/host/id32.h"
#include "platform/host/opm.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::host::id32_of;
using platform::host::object_id_of;

// Tests the automation entry points, which name an entity by a 32-bit number from id32_of rather
// than by an AcDbObjectId. Each fixture clears a directory named after the test and points
// CADHOST_REGISTRY at a file in it. It then makes a fresh working database holding one line from
// (0,0,0) to (10,0,0), whose number is kept in id_. error_description reads the thread's error
// info, which GetErrorInfo also clears, so a test can check the text a failed call left, and take
// copies a returned BSTR and frees it. The cases cover id numbering, common properties, geometry
// edits, document locks, automation class lookup and property map answers.
std::wstring error_description() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
    BSTR d = nullptr;
    info->GetDescription(&d);
    std::wstring text = d ? d : L"";
    SysFreeString(d);
    info->Release();
    return text;
}

std::wstring take(BSTR s) {
    // A null BSTR reads as an empty string, and SysFreeString accepts null.
    std::wstring t = s ? s : L"";
    SysFreeString(s);
    return t;
}

class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "host-automation" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing the directory first means nothing from an earlier run of the same test remains.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("CADHOST_REGISTRY", (dir / "registry.reg").c_str(), 1);
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        line_ = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        id_ = id32_of(line_);
        // Clears any error info left by setup, so later checks see only the tested call.
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        db_.reset();
    }
    // Appends e to model space, closes both, and returns the new id.
    AcDbObjectId add(AcDbEntity* e) {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db_->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eOk);
        e->close();
        ms->close();
        return id;
    }
    std::pair<AcGePoint3d, AcGePoint3d> ends(AcDbObjectId id) {
        AcDbLine* l = nullptr;
        EXPECT_EQ(acdbOpenObject(l, id, AcDb::kForRead), Acad::eOk);
        std::pair p{l->startPoint(), l->endPoint()};
        l->close();
        return p;
    }
    std::unique_ptr<AcDbDatabase> db_;
    AcDbObjectId line_;
    std::int32_t id_ = 0;
};

TEST_F(Automation, ObjectIdsCrossAs32BitNumbersThatNeverComeBackForAnotherObject) {
    // 0 stands for the null id in both directions. Negative numbers and numbers never issued
    // resolve to null.
    EXPECT_EQ(id32_of(AcDbObjectId()), 0);
    EXPECT_TRUE(object_id_of(0).isNull());
    EXPECT_TRUE(object_id_of(-5).isNull());
    EXPECT_TRUE(object_id_of(INT32_MAX).isNull());
    ASSERT_GT(id_, 0);
    EXPECT_EQ(id32_of(line_), id_) << "stable while the drawing lives";
    EXPECT_EQ(object_id_of(id_), line_);

    std::int32_t gone = 0;
    {
        AcDbDatabase other;
        AcDbObjectId in_other = other.modelSpaceId();
        // An object in another live database gets its own number, distinct from id_.
        gone = id32_of(in_other);
        EXPECT_NE(gone, id_);
        EXPECT_EQ(object_id_of(gone), in_other);
    }
    // Once that database is destroyed, its number resolves to null.
    EXPECT_TRUE(object_id_of(gone).isNull()) << "its drawing is closed";
    AcDbDatabase later;
    EXPECT_GT(id32_of(later.modelSpaceId()), gone) << "numbers are not handed out twice";
    EXPECT_EQ(object_id_of(id_), line_);

    BSTR s = nullptr;
    // Using that closed drawing's number fails with E_FAIL and a description.
    EXPECT_EQ(AcAxGetLayer(gone, &s), E_FAIL);
    EXPECT_EQ(error_description(), L"Failed to open object.");
}

TEST_F(Automation, CommonPropertiesTakeWhatTheEntityCanHoldAndRefuseTheRest) {
    auto* layers = static_cast<AcDbLayerTable*>(nullptr);
    ASSERT_EQ(db_->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* walls = new AcDbLayerTableRecord;
    walls->setName(L"WALLS");
    AcDbObjectId walls_id;
    ASSERT_EQ(layers->add(walls_id, walls), Acad::eOk);
    walls->close();
    layers->close();

    // Each case puts a value through id_ and expects an HRESULT. A refusal must leave a
    // description, and a success must leave none.
    struct Case {
        const char* name;
        HRESULT (*put)(std::int32_t);
        HRESULT want;
    } cases[] = {
        {"colour 1", [](std::int32_t id) { return AcAxPutColor(id, 1); }, S_OK},
        {"colour ByBlock", [](std::int32_t id) { return AcAxPutColor(id, 0); }, S_OK},
        {"colour 257", [](std::int32_t id) { return AcAxPutColor(id, 257); }, E_INVALIDARG},
        {"colour -1", [](std::int32_t id) { return AcAxPutColor(id, -1); }, E_INVALIDARG},
        {"layer WALLS", [](std::int32_t id) { BSTR s = SysAllocString(L"walls"); HRESULT hr = AcAxPutLayer(id, s); SysFreeString(s); return hr; }, S_OK},
        {"layer missing", [](std::int32_t id) { BSTR s = SysAllocString(L"NOPE"); HRESULT hr = AcAxPutLayer(id, s); SysFreeString(s); return hr; }, E_INVALIDARG},
        {"linetype ByBlock", [](std::int32_t id) { BSTR s = SysAllocString(L"ByBlock"); HRESULT hr = AcAxPutLinetype(id, s); SysFreeString(s); return hr; }, S_OK},
        {"linetype missing", [](std::int32_t id) { BSTR s = SysAllocString(L"DASHDOT9"); HRESULT hr = AcAxPutLinetype(id, s); SysFreeString(s); return hr; }, E_INVALIDARG},
        {"linetype scale 2", [](std::int32_t id) { return AcAxPutLinetypeScale(id, 2); }, S_OK},
        {"linetype scale 0", [](std::int32_t id) { return AcAxPutLinetypeScale(id, 0); }, E_INVALIDARG},
        {"linetype scale NaN", [](std::int32_t id) { return AcAxPutLinetypeScale(id, std::nan("")); }, E_INVALIDARG},
        {"lineweight 25", [](std::int32_t id) { return AcAxPutLineWeight(id, 25); }, S_OK},
        {"lineweight default", [](std::int32_t id) { return AcAxPutLineWeight(id, -3); }, S_OK},
        {"lineweight 26", [](std::int32_t id) { return AcAxPutLineWeight(id, 26); }, E_INVALIDARG},
        {"plot style ByColor", [](std::int32_t id) { BSTR s = SysAllocString(L"ByColor"); HRESULT hr = AcAxPutPlotStyleName(id, s); SysFreeString(s); return hr; }, S_OK},
        {"plot style named", [](std::int32_t id) { BSTR s = SysAllocString(L"Style1"); HRESULT hr = AcAxPutPlotStyleName(id, s); SysFreeString(s); return hr; }, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Error info is cleared before each case so a description from an earlier case cannot leak
        // in.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c.put(id_), c.want);
        EXPECT_EQ(error_description().empty(), c.want == S_OK) << "a refusal says why";
    }
    LONG aci = 0, weight = 0;
    double scale = 0;
    BSTR s = nullptr;
    ASSERT_EQ(AcAxGetColor(id_, &aci), S_OK);
    // 0 (ByBlock) was the last colour accepted, because 257 and -1 were refused.
    EXPECT_EQ(aci, 0);
    ASSERT_EQ(AcAxGetLayer(id_, &s), S_OK);
    // The put gave "walls", but the layer reads back as the table's WALLS, because lookup ignores
    // case.
    EXPECT_EQ(take(s), L"WALLS");
    ASSERT_EQ(AcAxGetLinetype(id_, &s), S_OK);
    EXPECT_EQ(take(s), L"ByBlock");
    ASSERT_EQ(AcAxGetLinetypeScale(id_, &scale), S_OK);
    // A scale of 0 or NaN was refused, so 2 remains.
    EXPECT_EQ(scale, 2);
    ASSERT_EQ(AcAxGetLineWeight(id_, &weight), S_OK);
    EXPECT_EQ(weight, -3);
    // Standard weights are kept as given, whichever of them the enumeration names.
    for (LONG w : {5L, 25L, 211L, 0L}) {
        SCOPED_TRACE(w);
        ASSERT_EQ(AcAxPutLineWeight(id_, w), S_OK);
        ASSERT_EQ(AcAxGetLineWeight(id_, &weight), S_OK);
        EXPECT_EQ(weight, w);
    }
    // The default weight is set back so the final value is known.
    ASSERT_EQ(AcAxPutLineWeight(id_, -3), S_OK);
    ASSERT_EQ(AcAxGetPlotStyleName(id_, &s), S_OK);
    EXPECT_EQ(take(s), L"ByColor");
    // A null out pointer is refused with E_POINTER before the object is read.
    EXPECT_EQ(AcAxGetColor(id_, nullptr), E_POINTER);

    ASSERT_EQ(AcAxGetObjectName(id_, &s), S_OK);
    EXPECT_EQ(take(s), L"AcDbLine");
    // 17 characters hold the handle text and its terminator.
    ACHAR handle[17];
    line_.handle().getIntoAsciiBuffer(handle, 17);
    ASSERT_EQ(AcAxGetHandle(id_, &s), S_OK);
    EXPECT_EQ(take(s), handle);

    ASSERT_EQ(AcAxGetHyperlinks(id_, &s), S_OK);
    EXPECT_EQ(take(s), L"");
    acdbRegApp(L"PE_URL");
    // The first 1000 string after the application is the link. The one inside the braces is its
    // description.
    resbuf* xd = acutBuildList(1001, L"PE_URL", 1000, L"https://example.org/tray", 1002, L"{", 1000, L"说明", 1002, L"}", 0);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, line_, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(e->setXData(xd), Acad::eOk);
    e->close();
    acutRelRb(xd);
    ASSERT_EQ(AcAxGetHyperlinks(id_, &s), S_OK);
    EXPECT_EQ(take(s), L"https://example.org/tray") << "the description is not a link";
}

TEST_F(Automation, MoveTransformBoundsCopyAndErase) {
    VARIANT from, to;
    VariantInit(&from);
    VariantInit(&to);
    AcAxPoint3d(1, 1, 0).setVariant(&from);
    AcAxPoint3d(6, 4, 2).setVariant(&to);
    // Moving from (1,1,0) to (6,4,2) shifts by (5,3,2), so (0,0,0) becomes (5,3,2) and (10,0,0)
    // becomes (15,3,2).
    ASSERT_EQ(AcAxMove(id_, from, to), S_OK);
    auto [a, b] = ends(line_);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(5, 3, 2)));
    EXPECT_TRUE(b.isEqualTo(AcGePoint3d(15, 3, 2)));
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_R8;
    // A single double is not a point and is refused.
    EXPECT_EQ(AcAxMove(id_, from, bad), E_INVALIDARG);

    // Twice as large about the origin, as 16 doubles row by row.
    VARIANT m;
    VariantInit(&m);
    m.vt = VT_ARRAY | VT_R8;
    m.parray = SafeArrayCreateVector(VT_R8, 0, 16);
    for (LONG i = 0; i < 16; ++i) {
        // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal: 2, 2, 2 and then 1. That scales
        // by 2 with no shift, so (5,3,2) becomes (10,6,4).
        double v = (i % 5 == 0) ? (i == 15 ? 1 : 2) : 0;
        SafeArrayPutElement(m.parray, &i, &v);
    }
    ASSERT_EQ(AcAxTransformBy(id_, m), S_OK);
    std::tie(a, b) = ends(line_);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(10, 6, 4)));
    EXPECT_TRUE(b.isEqualTo(AcGePoint3d(30, 6, 4)));
    EXPECT_EQ(AcAxTransformBy(id_, from), E_INVALIDARG) << "three doubles are no matrix";
    VariantClear(&m);

    VARIANT lo, hi;
    VariantInit(&lo);
    VariantInit(&hi);
    // The bounds of the line from (10,6,4) to (30,6,4) are its two ends.
    ASSERT_EQ(AcAxGetBoundingBox(id_, &lo, &hi), S_OK);
    AcAxPoint3d plo, phi;
    ASSERT_EQ(plo.set(lo), S_OK);
    ASSERT_EQ(phi.set(hi), S_OK);
    EXPECT_EQ(plo.x, 10);
    EXPECT_EQ(plo.y, 6);
    EXPECT_EQ(phi.x, 30);
    EXPECT_EQ(phi.z, 4);

    // copy starts non-null so the check can see that the call set it to null.
    IDispatch* copy = reinterpret_cast<IDispatch*>(1);
    ASSERT_EQ(AcAxCopy(id_, &copy), S_OK);
    EXPECT_EQ(copy, nullptr) << "no automation class serves lines";
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db_->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    int lines = 0;
    // The walk sees both the original line and its copy, and the copy keeps the original's end
    // point.
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        if (id != line_) {
            std::tie(a, b) = ends(id);
            EXPECT_TRUE(b.isEqualTo(AcGePoint3d(30, 6, 4)));
        }
        ++lines;
    }
    delete it;
    ms->close();
    EXPECT_EQ(lines, 2);

    ASSERT_EQ(AcAxErase(id_), S_OK);
    // The id still exists but now reports erased.
    EXPECT_TRUE(line_.isErased());
    LONG aci = 0;
    EXPECT_EQ(AcAxGetColor(id_, &aci), E_FAIL) << "an erased entity is not opened";
    EXPECT_EQ(error_description(), L"Failed to open object.");
    VariantClear(&from);
    VariantClear(&to);
    VariantClear(&lo);
    VariantClear(&hi);
}

TEST_F(Automation, TheDocumentLockOfAnObjectAndItsAutomationClass) {
    {
        // A null id gives eNullObjectId and takes no lock.
        AcAxDocLock none{AcDbObjectId()};
        EXPECT_EQ(none.lockStatus(), Acad::eNullObjectId);
    }
    {
        AcAxDocLock lock(line_);
        EXPECT_EQ(lock.lockStatus(), Acad::eOk);
        // A lock on an object of the current document raises its lock count while the lock lives.
        EXPECT_EQ(curDoc()->host_lock_count(), 1);
    }
    // Leaving the scope releases the lock.
    EXPECT_EQ(curDoc()->host_lock_count(), 0);
    {
        AcDbDatabase side;
        AcAxDocLock lock(side.modelSpaceId());
        EXPECT_EQ(lock.lockStatus(), Acad::eOk) << "a drawing without a document needs no lock";
        EXPECT_EQ(curDoc()->host_lock_count(), 0);
    }

    CLSID clsid{};
    // With nothing registered for the class, both lookups give REGDB_E_CLASSNOTREG.
    EXPECT_EQ(platform::host::automation_class_of(id_, &clsid), REGDB_E_CLASSNOTREG);
    IDispatch* object = nullptr;
    EXPECT_EQ(platform::host::automation_object_of(id_, &object), REGDB_E_CLASSNOTREG);
    // A class registered for a parent class serves the classes derived from it.
    constexpr CLSID kCurves = platform::com::guid("0E251E4D-0000-4645-B937-76EE9616E2EE");
    auto& reg = platform::win::Registry::user();
    // The CLSID is registered for AcDbCurve, which the line's class derives from.
    ASSERT_TRUE(reg.set(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\AcDbCurve",
                        platform::win::RegValue::string(L"CLSID", platform::com::guid_text(kCurves))));
    EXPECT_EQ(platform::host::automation_class_of(id_, &clsid), S_OK);
    EXPECT_EQ(clsid, kCurves);
    // Finding a class is not enough when nothing creates objects of it.
    EXPECT_EQ(platform::host::automation_object_of(id_, &object), REGDB_E_CLASSNOTREG) << "nothing serves that class";
}

TEST(PropertyMap, GenericAnswersComeFromTheRowsAndFallBackElsewhere) {
    // Judging by the answers below, each row gives a property id, a category and an editable flag,
    // and the all-zero row ends the map.
    const OPMPropertyMapEntry map[] = {{0x300, -12, true}, {7, 1, false}, {0, 0, false}};
    BOOL flag = 5;
    EXPECT_EQ(AcOpmEditable(map, 7, &flag), S_OK);
    EXPECT_EQ(flag, FALSE);
    EXPECT_EQ(AcOpmEditable(map, 0x300, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    // A property missing from the map has no editable answer, giving E_NOTIMPL.
    EXPECT_EQ(AcOpmEditable(map, 8, &flag), E_NOTIMPL);
    EXPECT_EQ(AcOpmShowProperty(map, 7, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    // ShowProperty still answers for an id not in the map, with FALSE.
    EXPECT_EQ(AcOpmShowProperty(map, 8, &flag), S_OK);
    EXPECT_EQ(flag, FALSE) << "the map lists what is shown";
    PROPCAT cat = 0;
    EXPECT_EQ(AcOpmMapPropertyToCategory(map, 0x300, &cat), S_OK);
    EXPECT_EQ(cat, -12);
    EXPECT_EQ(AcOpmMapPropertyToCategory(map, 0, &cat), E_NOTIMPL) << "the end row is no property";
    CLSID page;
    // No property page is offered for any row.
    EXPECT_EQ(AcOpmMapPropertyToPage(map, 7, &page), PERPROP_E_NOPAGEAVAILABLE);
    BSTR name = nullptr;
    // Display names and predefined strings are not given here. The category name answers S_FALSE
    // and leaves the name null.
    EXPECT_EQ(AcOpmGetDisplayName(nullptr, map, 7, &name), E_NOTIMPL);
    EXPECT_EQ(AcOpmGetCategoryName(nullptr, map, 1, &name), S_FALSE);
    EXPECT_EQ(name, nullptr);
    CALPOLESTR strings;
    CADWORD cookies;
    EXPECT_EQ(AcOpmGetPredefinedStrings(nullptr, map, 7, &strings, &cookies), E_NOTIMPL);
    // A null out pointer is refused with E_POINTER.
    EXPECT_EQ(AcOpmEditable(map, 7, nullptr), E_POINTER);
    EXPECT_STREQ(platform::host::host_category_name(platform::host::kGeneralCategory), L"常规");
}

}  // namespace

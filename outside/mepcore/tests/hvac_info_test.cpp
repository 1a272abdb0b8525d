// What the HVAC entities tell a property palette: the keys each class describes with their
// flags and lists, the duct's supplied length, and the writes the entities take over.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"
#include "platform/mfc/collections.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Same per-test setup as elsewhere: registered classes and a fresh working database, unset in
// TearDown.
class HvacInfo : public ::testing::Test {
protected:
    void SetUp() override {
        mepcore::RegisterEntityClasses();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
    std::unique_ptr<AcDbDatabase> db_;
};

// Converts wide text to the GBK bytes the entities store.
std::string gbk(const wchar_t* text) { return *platform::win::to_gbk(text); }

TEST_F(HvacInfo, EachClassDescribesItsKeysWithFlagsAndLists) {
    TDbInterfacesObj object;
    TDbHvacDuct duct;
    TDbHvacFitting fitting;
    TDbHvacEquipment equipment;
    TDbHvacDimension dimension;
    // Dimensions answer through their own class. Every other entity is asked through
    // TDbInterfacesObj, so the duct, fitting and equipment answers come from that path.
    auto ask = [&](TDbMepEntity* e, const char* key, TNamedValueInfo& info) {
        if (auto* d = TDbHvacDimension::cast(e)) return d->GetNamedValueInfo(key, info);
        return TDbInterfacesObj::cast(e)->GetNamedValueInfo(key, info);
    };
    // answer is the expected return and editable the expected bEditable. list holds the expected
    // strings, whose cookies must equal their positions 0, 1, 2.
    struct Case {
        const char* name;
        TDbMepEntity* entity;
        const char* key;
        int answer;
        int editable;
        std::vector<std::wstring> list;
    } cases[] = {
        {"shared, listed", &object, "Single", 1, 1, {L"双线", L"单线"}},
        {"shared on a duct", &duct, "HasCenLine", 1, 1, {L"否", L"是"}},
        {"shared, read only", &equipment, "Runtime", 1, 0, {}},
        {"duct's own list", &duct, "S2", 1, 1, {L"镀锌钢板", L"不锈钢板", L"玻璃钢"}},
        {"duct's length, read only", &duct, "R28", 1, 0, {}},
        {"equipment's length, editable", &equipment, "R28", 1, 1, {}},
        {"fitting's colour", &fitting, "0x500", 1, 0, {}},
        {"the duct leaves colour to the host", &duct, "0x500", 0, -7, {}},
        {"a duct key the base lacks", &object, "R2", 0, -7, {}},
        {"dimension's arrows", &dimension, "I9", 1, 1, {L"无", L"圆点", L"斜线"}},
        {"no shared keys on a dimension", &dimension, "Single", 0, -7, {}},
        {"null key", &duct, nullptr, 0, -7, {}},
    };
    // bShow and bEditable start at -7. A case answering 0 thus shows they were left untouched, and
    // one answering 1 must set bShow to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray texts;
        CDWordArray cookies;
        TNamedValueInfo info;
        info.bShow = info.bEditable = -7;
        info.pStrings = &texts;
        info.pCookies = &cookies;
        EXPECT_EQ(ask(c.entity, c.key, info), c.answer);
        EXPECT_EQ(info.bShow, c.answer ? 1 : -7);
        EXPECT_EQ(info.bEditable, c.editable);
        ASSERT_EQ(texts.GetSize(), static_cast<INT_PTR>(c.list.size()));
        ASSERT_EQ(cookies.GetSize(), static_cast<INT_PTR>(c.list.size()));
        for (size_t i = 0; i < c.list.size(); ++i) {
            EXPECT_EQ(std::wstring(texts[static_cast<INT_PTR>(i)].GetString()), c.list[i]);
            EXPECT_EQ(cookies[static_cast<INT_PTR>(i)], i);
        }
    }
}

// With an end missing, R28 comes back as kNvEmpty. With ends (0,0,2800) and (300,400,2800) it
// reports sqrt(300² + 400²) = 500, ignoring the stored 1.
TEST_F(HvacInfo, TheDuctSuppliesItsLengthAndTakesMaterialsAndElevationsOver) {
    TDbHvacDuct duct;
    TNamedValue rec;
    TNamedValueInfo info;
    info.pValue = &rec;
    ASSERT_EQ(duct.GetNamedValueInfo("R28", info), 1);
    EXPECT_EQ(rec.nType, kNvEmpty) << "no length without both ends";
    duct.SetPoint("Start", AcGePoint3d(0, 0, 2800));
    duct.SetPoint("End", AcGePoint3d(300, 400, 2800));
    duct.SetReal("R28", 1);
    ASSERT_EQ(duct.GetNamedValueInfo("R28", info), 1);
    EXPECT_EQ(rec.nType, kNvReal);
    EXPECT_EQ(rec.dVal, 500) << "3-4-5";

    // A material's cookie is taken over as its name; any other text is left to the store.
    struct Case {
        // written is the text handed in, taken whether the duct takes it over, and kept the
        // material name it then stores.
        const char* written;
        bool taken;
        std::string kept;
    } cases[] = {{"1", true, gbk(L"不锈钢板")}, {"3", false, ""}, {"01", false, ""}, {"铁皮", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Resetting S2 for each case makes "before" show that an untaken text was not written by
        // the info call.
        duct.SetText("S2", "before");
        TNamedValue text;
        text.nType = kNvText;
        text.sVal = c.written;
        info.pValue = &text;
        ASSERT_EQ(duct.GetNamedValueInfo("S2", info), 1);
        // A taken write comes back as kNvEmpty, leaving the caller nothing to store. An untaken
        // one keeps kNvText.
        EXPECT_EQ(text.nType, c.taken ? kNvEmpty : kNvText);
        // GetText gives wide text, so the expected GBK bytes are decoded before comparing.
        EXPECT_EQ(duct.GetText("S2"), platform::win::decode_lossy(c.taken ? c.kept : "before", platform::win::Encoding::Gbk));
    }

    // An elevation moves every point, not the vectors, and is kept.
    duct.SetPoint("Normal", AcGePoint3d(0, 0, 1), /*vector=*/true);
    TNamedValue el;
    el.nType = kNvReal;
    el.dVal = 3100;
    info.pValue = &el;
    // Elevation 3100 is taken over: El is stored, End's z goes from 2800 to 3100, and the Normal
    // vector stays (0,0,1).
    ASSERT_EQ(duct.GetNamedValueInfo("El", info), 1);
    EXPECT_EQ(el.nType, kNvEmpty);
    EXPECT_EQ(duct.GetReal("El"), 3100);
    AcGePoint3d p;
    ASSERT_TRUE(duct.GetPoint("End", p));
    EXPECT_EQ(p, AcGePoint3d(300, 400, 3100));
    ASSERT_TRUE(duct.GetPoint("Normal", p));
    EXPECT_EQ(p, AcGePoint3d(0, 0, 1));
}

}  // namespace

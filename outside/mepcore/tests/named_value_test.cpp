// Named values of the building-services entities: what a read fills and leaves alone, who owns
// texts, what a write refuses; the tray label's height, style and shown text.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"
#include "platform/host/dbsymtb.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Per-test setup as elsewhere: classes registered and a fresh database made the working one until
// TearDown.
class NamedValues : public ::testing::Test {
protected:
    void SetUp() override {
        mepcore::RegisterEntityClasses();
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    }
    void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

    /// A record full of leftovers, as a caller might pass it.
    static TNamedValue dirty() {
        TNamedValue r;
        // Every byte is set to 0xAB, with the cast to void* letting memset write over the record
        // as raw memory. Any field a read does not write then shows as leftover.
        std::memset(static_cast<void*>(&r), 0xAB, sizeof r);
        return r;
    }
    std::unique_ptr<AcDbDatabase> db_;
};

TEST_F(NamedValues, AReadFillsTypeAndValueWhateverTheRecordHeld) {
    TDbHvacDuct duct;
    AcDbObjectId style = db_->textstyle();
    ASSERT_TRUE(duct.SetInt("I4", -7));
    ASSERT_TRUE(duct.SetReal("El", 2800.5));
    ASSERT_TRUE(duct.SetText("S2", "steel"));
    // Id1 holds the database's text style, a real object id to compare against.
    ASSERT_TRUE(duct.SetId("Id1", style));
    ASSERT_TRUE(duct.SetPoint("Start", AcGePoint3d(1, 2, 3)));
    // The vector flag makes Normal a kNvVector, not a kNvPoint, though both hold three doubles.
    ASSERT_TRUE(duct.SetPoint("Normal", AcGePoint3d(0, 0, 1), /*vector=*/true));

    struct Case { const char* key; std::int32_t type; };
    for (Case c : {Case{"I4", kNvInteger}, Case{"El", kNvReal}, Case{"S2", kNvText}, Case{"Id1", kNvObjectId},
                   Case{"Start", kNvPoint}, Case{"Normal", kNvVector}}) {
        SCOPED_TRACE(c.key);
        // Each key gets a fresh dirty record, so every type's read starts from the same leftovers.
        TNamedValue r = dirty();
        ASSERT_NE(duct.GetNamedValue(c.key, r), 0);
        EXPECT_EQ(r.nType, c.type);
        switch (c.type) {
        case kNvInteger: EXPECT_EQ(r.nVal, -7); break;
        case kNvReal: EXPECT_EQ(r.dVal, 2800.5); break;
        case kNvText: EXPECT_STREQ(r.sVal, "steel"); break;
        case kNvObjectId: EXPECT_EQ(r.GetId(), style); break;
        case kNvPoint: EXPECT_EQ((std::array{r.ptVal[0], r.ptVal[1], r.ptVal[2]}), (std::array{1.0, 2.0, 3.0})); break;
        // Only kNvVector reaches this branch.
        default: EXPECT_EQ((std::array{r.ptVal[0], r.ptVal[1], r.ptVal[2]}), (std::array{0.0, 0.0, 1.0})); break;
        }
        if (c.type == kNvInteger) {
            // Bytes the value does not fill are cleared, not left from the caller's record.
            EXPECT_EQ(r.ptVal[1], 0.0);
            EXPECT_EQ(r.ptVal[2], 0.0);
        }
    }

    // A key without a value leaves the record exactly as it was.
    for (const char* key : {"R28", "", static_cast<const char*>(nullptr)}) {
        // R28 was never set, and the empty and null keys name nothing. Each read returns 0, and
        // the whole record must match an equally dirty copy byte for byte.
        TNamedValue r = dirty(), before = dirty();
        EXPECT_EQ(duct.GetNamedValue(key, r), 0);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
}

TEST_F(NamedValues, TextsReadPointIntoTheEntityAndWrittenTextsAreCopied) {
    TDbECabletry tray;
    std::string buffer = *platform::win::to_gbk(L"桥架型号");
    TNamedValue w;
    w.nType = kNvText;
    w.sVal = buffer.c_str();
    w.nLength = static_cast<std::int32_t>(buffer.size() + 1);
    ASSERT_TRUE(tray.SetNamedValue("Type", w));
    // Overwriting the writer's buffer after the call would show through if the entity had kept the
    // pointer rather than a copy.
    buffer.assign(buffer.size(), 'x');  // the writer frees or reuses its buffer after the call

    TNamedValue a, b;
    ASSERT_TRUE(tray.GetNamedValue("Type", a));
    ASSERT_TRUE(tray.GetNamedValue("Type", b));
    // Two reads yield the same address, the entity's stored text, not a fresh copy per read.
    EXPECT_EQ(a.sVal, b.sVal) << "both reads point at the entity's own text";
    EXPECT_NE(a.sVal, buffer.c_str());
    EXPECT_EQ(*platform::win::from_gbk(a.sVal), L"桥架型号");

    // A null text is stored as the empty text.
    w.sVal = nullptr;
    ASSERT_TRUE(tray.SetNamedValue("No", w));
    ASSERT_TRUE(tray.GetNamedValue("No", a));
    EXPECT_STREQ(a.sVal, "");
}

TEST_F(NamedValues, WritesRefuseBadInputAndKeepWhatWasThere) {
    TDbEFitting fitting;
    ASSERT_TRUE(fitting.SetReal("B", 300));
    TNamedValue bad;
    bad.nType = 7;  // a date: no type of this store
    bad.dVal = 1;
    TNamedValue text;
    text.nType = kNvText;
    text.sVal = "\x81";  // a GBK lead byte without its trail byte
    TNamedValue real;
    real.nType = kNvReal;
    real.dVal = 5;
    struct Case { const char* name; const char* key; const TNamedValue* rec; };
    // Each write is refused with 0. "B" keeps 300 and the store still holds exactly one value, so
    // no refusal leaves a new key or a changed slot.
    for (Case c : {Case{"unknown type", "B", &bad}, Case{"broken text", "B", &text},
                   Case{"null key", nullptr, &real}, Case{"empty key", "", &real},
                   Case{"broken key", "\xfe", &real}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitting.SetNamedValue(c.key, *c.rec), 0);
        EXPECT_EQ(fitting.GetReal("B"), 300);
        EXPECT_EQ(fitting.Store().Values().size(), 1u);
    }
}

// Only an entity open for write takes a value. Opened for read, SetReal returns 0 and B stays 300;
// reopened for write, the same call succeeds.
TEST_F(NamedValues, AnEntityOpenForReadIsNotWritten) {
    auto* tray = new TDbECabletry;
    tray->SetReal("B", 300);
    AcDbObjectId id = tray->AddToMSpace();
    ASSERT_FALSE(id.isNull());
    TDbECabletry* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(open->SetReal("B", 400), 0);
    EXPECT_EQ(open->GetReal("B"), 300);
    open->close();
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_NE(open->SetReal("B", 400), 0);
    open->close();
}

// ShownText follows Recompute only. With Type alone it shows "XQJ"; once No is set and Recompute
// runs, it shows "T-1", so No wins over Type.
TEST_F(NamedValues, TheTrayLabelKeepsItsHeightStyleAndText) {
    auto* label = new TDbCableDim;
    label->SetText("Type", "XQJ");
    label->Recompute();
    EXPECT_EQ(label->ShownText(), L"XQJ");
    label->SetText("No", "T-1");
    EXPECT_EQ(label->ShownText(), L"XQJ") << "the shown text changes with Recompute only";
    label->Recompute();
    EXPECT_EQ(label->ShownText(), L"T-1");

    label->SetTextHeight(250);
    // Zero, negative and NaN heights return eInvalidInput and leave 250 in place.
    for (double bad : {0.0, -1.0, std::nan("")}) EXPECT_EQ(label->SetTextHeight(bad), Acad::eInvalidInput);
    EXPECT_EQ(label->GetTextHeight(), 250);

    // A new label uses the database's text style. A layer's id is refused as a style, and the
    // standard style stays.
    AcDbObjectId standard = db_->textstyle();
    EXPECT_EQ(label->GetTextStyle(), standard);
    AcDbObjectId layer0;
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db_->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    layers->getAt(L"0", layer0);
    layers->close();
    EXPECT_EQ(label->SetTextStyle(layer0), Acad::eInvalidInput);
    EXPECT_EQ(label->GetTextStyle(), standard);
    // The label is added to model space only after every check ran on it unattached.
    label->AddToMSpace();
}

}  // namespace

// The HVAC automation objects over mepcore entities in one process: their type information
// against the property table as published, the entity deciding what the palette shows, edits and
// lists, values of every kind through IDispatch, per-coordinate editing, failed opens, and the
// classes' names and categories.
#include "hvac_access.h"
#include "in_process_support.h"

#include "mepbridge/mepcoredb.h"
#include "mepcore/mep_entities.h"
#include "platform/com/axpoint.h"
#include "platform/com/typeinfo.h"
#include "platform/com/unknown_impl.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/id32.h"
#include "platform/mfc/collections.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bridge_test::Ref;
using bridge_test::SeenError;
using bridge_test::take_error;
using platform::host::id32_of;

// The four HVAC class identifiers that bind hands to CoCreateInstance. They repeat the HVAC rows
// of bridge_test::kClasses (duct, fitting, equipment, dimension), so both tables must change
// together.
constexpr CLSID kDuctClass = platform::com::guid("7ED489B1-1318-47A5-AF45-F4CC3D0C2F6A");
constexpr CLSID kFittingClass = platform::com::guid("2CEB3DC6-E9B5-4D9E-9B0F-AED51A894A3E");
constexpr CLSID kEquipmentClass = platform::com::guid("9CA4527B-6970-4B7B-A4F1-31E4C0A1D93F");
constexpr CLSID kDimensionClass = platform::com::guid("D6C9285E-1EB0-4AB0-9A6C-04495DB8F946");

/// The published property table: DISPID, COM name, type, palette name, in the shared category
/// "暖通" (else the class's own), help string; in interface order.
struct Published {
    DISPID dispid;
    const wchar_t* name;
    VARTYPE type;
    const wchar_t* palette_name;
    // True puts the property in category 2, shared by every HVAC class; false puts it in the
    // class's own category (3 to 6), as MapPropertyToCategory is checked in the last test.
    bool shared;
    const wchar_t* help;
};
// Exactly 106 rows, asserted at the start of the type-information test. The row order is the order
// of the FUNCDESCs, not of the DISPIDs: the 0xf1 to 0x103 block comes first, and R28 (0x4d) sits
// between R1 and R2. Moving a row therefore breaks the index check, even when its DISPID stays the
// same.
const Published kPublished[] = {
    {0xf1, L"Hvac_Single", VT_I4, L"单双线", true, L"单双线显隐状态"},
    {0xf2, L"Hvac_HideDraw", VT_I4, L"遮挡线", true, L"遮挡线显隐状态"},
    {0xf3, L"Hvac_HasCenLine", VT_I4, L"中心线", true, L"中心线显隐状态"},
    {0xf4, L"Hvac_EdageWeight", VT_I4, L"边线加粗", true, L"是否边线的加粗"},
    {0xf5, L"Hvac_CenWeight", VT_I4, L"中线加粗", true, L"是否中线的加粗"},
    {0xf6, L"Hvac_ShowWidth", VT_I4, L"显示线宽", true, L"是否显示线宽"},
    {0xf7, L"Hvac_EndWeight", VT_I4, L"端部加粗", true, L"是否端部线加粗"},
    {0xf8, L"Hvac_IdCNT1", VT_I4, L"连接构件1", true, L"接口1连接的构件"},
    {0xf9, L"Hvac_IdCNT2", VT_I4, L"连接构件2", true, L"接口2连接的构件"},
    {0xfa, L"Hvac_IdCNT3", VT_I4, L"连接构件3", true, L"接口3连接的构件"},
    {0xfb, L"Hvac_IdCNT4", VT_I4, L"连接构件4", true, L"接口4连接的构件"},
    {0xfc, L"Hvac_El", VT_R8, L"标高", true, L"构件的标高值"},
    {0xfd, L"Hvac_MinDiffAng", VT_R8, L"分化角度", true, L"曲线面分化角度"},
    {0xfe, L"Hvac_HideWidth", VT_R8, L"打断宽度", true, L"遮挡打断宽度"},
    {0xff, L"Hvac_Normal", VT_VARIANT, L"法向", true, L"法向量的分量值"},
    {0x100, L"Hvac_Runtime", VT_I4, L"类型", false, L"构件类型名称"},
    {0x101, L"Hvac_Start", VT_VARIANT, L"始端", false, L"起点的位置坐标"},
    {0x102, L"Hvac_End", VT_VARIANT, L"末端", false, L"末点的位置坐标"},
    {0x103, L"Hvac_Mid", VT_VARIANT, L"中点", false, L"中点的位置坐标"},
    {0x1, L"Hvac_I0", VT_I4, L"截面类型", true, L"截面的样式类型"},
    {0x2, L"Hvac_I1", VT_I4, L"绘制类型", true, L"构件的绘制类型"},
    {0x3, L"Hvac_I2", VT_I4, L"基线显隐", true, L"基线的显隐状态"},
    {0x4, L"Hvac_I3", VT_I4, L"流动方向", true, L"介质的流动方向"},
    {0x5, L"Hvac_I4", VT_I4, L"样式", false, L"构件的样式类型"},
    {0x6, L"Hvac_I5", VT_I4, L"节数", false, L"分段的节数"},
    {0x7, L"Hvac_I6", VT_I4, L"始端截面", true, L"始端的截面类型"},
    {0x8, L"Hvac_I7", VT_I4, L"末端截面", true, L"末端的截面类型"},
    {0x9, L"Hvac_I8", VT_I4, L"有无阀门", false, L"是否绘制阀门"},
    {0xa, L"Hvac_I9", VT_I4, L"箭头样式", false, L"箭头的样式类型"},
    {0xb, L"Hvac_I10", VT_I4, L"标高类型", false, L"标注标高基准类型"},
    {0xc, L"Hvac_I11", VT_I4, L"是否镜像", false, L"构件是否镜像绘制"},
    {0xd, L"Hvac_I12", VT_I4, L"绘制边线", false, L"构件是否绘制边线"},
    {0xe, L"Hvac_I13", VT_I4, L"接口个数", false, L"构件接口个数"},
    {0xf, L"Hvac_I21", VT_I4, L"计算方式", false, L"构件尺寸计算方式"},
    {0x10, L"Hvac_I20", VT_I4, L"最大室内机数", false, L"VRV最大室内机数"},
    {0x31, L"Hvac_R0", VT_R8, L"翻边余量", true, L"两端的翻边余量值"},
    {0x32, L"Hvac_R1", VT_R8, L"端部加粗", true, L"两端端线的加粗宽度"},
    {0x4d, L"Hvac_R28", VT_R8, L"长度", false, L"构件的长度值"},
    {0x33, L"Hvac_R2", VT_R8, L"宽度", false, L"构件的宽度值"},
    {0x34, L"Hvac_R3", VT_R8, L"厚度", false, L"构件的厚度值"},
    {0x35, L"Hvac_R4", VT_R8, L"直径", false, L"构件的直径"},
    {0x36, L"Hvac_R5", VT_R8, L"始端宽度", false, L"始端的宽度值"},
    {0x37, L"Hvac_R6", VT_R8, L"始端厚度", false, L"始端的厚度值"},
    {0x38, L"Hvac_R7", VT_R8, L"末端宽度", false, L"末端的宽度值"},
    {0x39, L"Hvac_R8", VT_R8, L"末端厚度", false, L"末端的厚度值"},
    {0x3a, L"Hvac_R9", VT_R8, L"支管宽度", false, L"支管的宽度值"},
    {0x3b, L"Hvac_R10", VT_R8, L"支管厚度", false, L"支管的厚度值"},
    {0x3c, L"Hvac_R11", VT_R8, L"支管1宽度", false, L"支管1的宽度值"},
    {0x3d, L"Hvac_R12", VT_R8, L"支管1厚度", false, L"支管1的厚度值"},
    {0x3e, L"Hvac_R13", VT_R8, L"支管2宽度", false, L"支管2的宽度值"},
    {0x3f, L"Hvac_R14", VT_R8, L"支管2厚度", false, L"支管2的厚度值"},
    {0x40, L"Hvac_R15", VT_R8, L"始端直径", false, L"构件的始端直径"},
    {0x41, L"Hvac_R16", VT_R8, L"末端直径", false, L"构件的末端直径"},
    {0x42, L"Hvac_R17", VT_R8, L"支管直径", false, L"构件的分支直径"},
    {0x43, L"Hvac_R18", VT_R8, L"支管1直径", false, L"构件的分支1直径"},
    {0x44, L"Hvac_R19", VT_R8, L"支管2直径", false, L"构件的分支2直径"},
    {0x45, L"Hvac_R20", VT_R8, L"偏心距离", false, L"构件的偏心距离"},
    {0x46, L"Hvac_R21", VT_R8, L"曲率半径", false, L"构件的曲率半径"},
    {0x47, L"Hvac_R22", VT_R8, L"出头量", false, L"构件的外围宽度"},
    {0x48, L"Hvac_R23", VT_R8, L"曲率系数", false, L"构件的曲率系数"},
    {0x49, L"Hvac_R24", VT_R8, L"文本高度", false, L"构件的文本高度"},
    {0x4a, L"Hvac_R25", VT_R8, L"文本角度", false, L"构件的文本角度"},
    {0x4b, L"Hvac_R26", VT_R8, L"箭头长度", false, L"构件的箭头长度"},
    {0x4c, L"Hvac_R27", VT_R8, L"风量", false, L"构件接口风量值"},
    {0x4e, L"Hvac_R29", VT_R8, L"冷量(kW)", false, L"设备冷量"},
    {0x4f, L"Hvac_R30", VT_R8, L"热量(kW)", false, L"设备热量"},
    {0x50, L"Hvac_R31", VT_R8, L"制冷功率(kW)", false, L"设备制冷功率"},
    {0x51, L"Hvac_R32", VT_R8, L"制热功率(kW)", false, L"设备制热功率"},
    {0x52, L"Hvac_R33", VT_R8, L"冷凝管管径", false, L"冷凝管管径"},
    {0x53, L"Hvac_R34", VT_R8, L"角度", false, L"构件相关角度"},
    {0x54, L"Hvac_R35", VT_R8, L"价格", false, L"设备的价格"},
    {0x61, L"Hvac_S0", VT_BSTR, L"格式", false, L"格式化文本"},
    {0x62, L"Hvac_S1", VT_BSTR, L"文本", false, L"文本的内容"},
    {0x63, L"Hvac_S2", VT_BSTR, L"材料", false, L"构件的材料名称"},
    {0x64, L"Hvac_S3", VT_BSTR, L"标准", false, L"构件的标准名称"},
    {0x65, L"Hvac_S4", VT_BSTR, L"名称", false, L"构件的名称"},
    {0x66, L"Hvac_S5", VT_BSTR, L"型号", false, L"构件的型号"},
    {0x67, L"Hvac_S6", VT_BSTR, L"标签文字", false, L"构件的标签文字"},
    {0x68, L"Hvac_S7", VT_BSTR, L"标注文字", false, L"构件的标注文字"},
    {0x69, L"Hvac_S10", VT_BSTR, L"厂家", false, L"设备厂家名字"},
    {0x6a, L"Hvac_S12", VT_BSTR, L"冷媒管管径", false, L"冷媒管管径"},
    {0x91, L"Hvac_Id0", VT_I4, L"端部图层", true, L"两端端线的图层"},
    {0x92, L"Hvac_Id1", VT_I4, L"文字样式", false, L"文本所用的文字样式"},
    {0x93, L"Hvac_Id2", VT_I4, L"文字图层", false, L"文本所用的图层"},
    {0x94, L"Hvac_Id3", VT_I4, L"2D图块", false, L"构件的2D图块"},
    {0x95, L"Hvac_Id4", VT_I4, L"3D图块", false, L"构件的3D图块"},
    {0x96, L"Hvac_Id5", VT_I4, L"Sys图块", false, L"构件的Sys图块"},
    {0x97, L"Hvac_Id6", VT_I4, L"边线图层", false, L"构件的边线图层"},
    {0xb1, L"Hvac_Pt0", VT_VARIANT, L"起点", false, L"起点的位置坐标"},
    {0xb2, L"Hvac_Pt1", VT_VARIANT, L"拐点", false, L"拐点的位置坐标"},
    {0xb3, L"Hvac_Pt2", VT_VARIANT, L"终点", false, L"终点的位置坐标"},
    {0xb4, L"Hvac_Pt3", VT_VARIANT, L"支管位置", false, L"支管的位置坐标"},
    {0xb5, L"Hvac_Pt4", VT_VARIANT, L"支管1位置", false, L"支管1的位置坐标"},
    {0xb6, L"Hvac_Pt5", VT_VARIANT, L"支管2位置", false, L"支管2的位置坐标"},
    {0xb7, L"Hvac_Pt6", VT_VARIANT, L"基点", false, L"基点的位置坐标"},
    {0xb8, L"Hvac_Pt7", VT_VARIANT, L"引线点", false, L"引线点的位置坐标"},
    {0xb9, L"Hvac_Pt8", VT_VARIANT, L"标签点", false, L"构件的标签位置坐标"},
    {0xba, L"Hvac_Pt9", VT_VARIANT, L"标注点", false, L"构件的标注位置坐标"},
    {0xd1, L"Hvac_Vt0", VT_VARIANT, L"起点方向", false, L"起点方向的分量值"},
    {0xd2, L"Hvac_Vt1", VT_VARIANT, L"终点方向", false, L"终点方向的分量值"},
    {0xd3, L"Hvac_Vt2", VT_VARIANT, L"支管方向", false, L"支管方向的分量值"},
    {0xd4, L"Hvac_Vt3", VT_VARIANT, L"支管1方向", false, L"支管1方向的分量值"},
    {0xd5, L"Hvac_Vt4", VT_VARIANT, L"支管2方向", false, L"支管2方向的分量值"},
    {0xd6, L"Hvac_Vt5", VT_VARIANT, L"主矢量方向", false, L"主矢量方向的分量值"},
    {0xd7, L"Hvac_Vt6", VT_VARIANT, L"朝向", false, L"朝向的分量值"},
    {0xd8, L"Hvac_Vt7", VT_VARIANT, L"3D比例", false, L"3D比例的分量值"},
};


// Owns one VARIANT. VariantClear on destruction frees any BSTR or array the bridge put into it.
// Copying is deleted so that the same VARIANT is never cleared twice.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// Copies a BSTR handed out by the bridge into a wstring and frees it. A null BSTR reads as the
// empty string, so a call that leaves its output null (such as GetCategoryName answering S_FALSE)
// compares equal to L"".
std::wstring take(BSTR s) {
    std::wstring t = s ? s : L"";
    SysFreeString(s);
    return t;
}


// Entities keep narrow GBK text, so expected stored texts and texts written straight into entities
// are built through this conversion.
std::string gbk(const wchar_t* text) { return *platform::win::to_gbk(text); }

/// A duct whose lists are odd: "S5" offers three texts with two cookies, "S6" cookies but no
/// texts, and the host's layer "0x501" a list of its own.
class OddListDuct : public TDbHvacDuct {
public:
    // Answers value-list queries for three keys and defers every other key to TDbHvacDuct. Texts
    // and cookies are added only when the caller supplied the matching collection. Any answered
    // key returns 1.
    int GetNamedValueInfo(const char* key, TNamedValueInfo& info) override {
        auto texts = [&](std::initializer_list<const wchar_t*> list) {
            if (info.pStrings)
                for (const wchar_t* t : list) info.pStrings->Add(CString(t));
        };
        auto cookies = [&](std::initializer_list<DWORD> list) {
            if (info.pCookies)
                for (DWORD c : list) info.pCookies->Add(c);
        };
        // Set before the key is tested, so all three odd keys report shown and editable. The
        // fallback path lets the base class decide for itself.
        info.bShow = info.bEditable = 1;
        // The comma operator adds the texts and then the cookies. Three texts against two cookies
        // is the mismatch that GetPredefinedStrings must cut down to two entries.
        if (std::strcmp(key, "S5") == 0) texts({L"甲", L"乙", L"丙"}), cookies({10, 20});
        else if (std::strcmp(key, "S6") == 0) cookies({1, 2});
        else if (std::strcmp(key, "0x501") == 0) texts({L"0", L"风管"}), cookies({0, 1});
        else return TDbHvacDuct::GetNamedValueInfo(key, info);
        return 1;
    }
};

// Each test gets a fresh database holding a duct, a fitting, a dimension and a cable-tray label.
// Objects are bound to them by their 32-bit numbers.
class Hvac : public ::testing::Test {
protected:
    // The in-process registration is done once per suite, under a registry name of this suite's
    // own.
    static void SetUpTestSuite() { bridge_test::register_in_process("mepbridge-hvac"); }
    // The new database is made the working database before AddToMSpace runs, so every entity lands
    // in it. The duct runs from (0,0,2800) to (2000,0,2800), giving a length of 2000. Its R2 is
    // 500, its Single is 1 and its S2 is a material name. The fitting has R2 400. The label is a
    // tray class, used to check that HVAC objects refuse it.
    void SetUp() override {
        db_ = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        auto* duct = new TDbHvacDuct;
        duct->SetPoint("Start", AcGePoint3d(0, 0, 2800));
        duct->SetPoint("End", AcGePoint3d(2000, 0, 2800));
        duct->SetPoint("Normal", AcGePoint3d(0, 0, 1), /*vector=*/true);
        duct->SetReal("R2", 500);
        duct->SetInt("Single", 1);
        duct->SetText("S2", gbk(L"镀锌钢板").c_str());
        duct_ = duct->AddToMSpace();
        auto* fitting = new TDbHvacFitting;
        fitting->SetPoint("Mid", AcGePoint3d(3000, 0, 2800));
        fitting->SetReal("R2", 400);
        fitting_ = fitting->AddToMSpace();
        auto* dimension = new TDbHvacDimension;
        dimension->SetPoint("Pt9", AcGePoint3d(0, 500, 0));
        dimension->SetReal("R24", 300);
        dimension_ = dimension->AddToMSpace();
        auto* label = new TDbCableDim;
        label_ = label->AddToMSpace();
        // Clears the thread's error object, so take_error in a test sees only errors raised by
        // that test.
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        // The working database is detached before it is destroyed, so the host is never left
        // pointing at a freed database.
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        db_.reset();
    }

    // Creates the class through COM and binds it to an entity number through
    // IAcadBaseObject::SetObjectId. Number 0 is used as the unbound case. The caller takes over
    // the one reference, usually by storing it in a Ref's p. EXPECT is used rather than ASSERT
    // because the function returns a value.
    IDispatch* bind(const CLSID& clsid, std::int32_t id) {
        IDispatch* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
                  S_OK);
        if (!object) return nullptr;
        Ref<IAcadBaseObject> base;
        EXPECT_EQ(object->QueryInterface(IID_IAcadBaseObject, base.out()), S_OK);
        base->SetObjectId(id);
        return object;
    }
    // A property get with no arguments. The result lands in the caller's VARIANT, which stays
    // VT_EMPTY when the call fails.
    static HRESULT get(IDispatch* o, DISPID id, VARIANT& out) {
        DISPPARAMS none{};
        return o->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
    }
    // DISPID -3 is DISPID_PROPERTYPUT, the named argument IDispatch requires on a property put.
    // The value is passed in by value and not freed here, so callers clear any BSTR they built.
    static HRESULT put(IDispatch* o, DISPID id, VARIANT value) {
        DISPID named = -3;
        DISPPARAMS params{&value, &named, 1, 1};
        return o->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
    static HRESULT put_real(IDispatch* o, DISPID id, double d) {
        VARIANT v;
        v.vt = VT_R8;
        v.dblVal = d;
        return put(o, id, v);
    }
    /// The named value under `key` as stored, type 0 when the entity holds none.
    TNamedValue stored(AcDbObjectId id, const char* key) {
        TNamedValue r;
        TDbMepEntity* e = nullptr;
        EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead, /*openErased=*/true), Acad::eOk);
        if (!e) return r;
        e->GetNamedValue(key, r);
        // sVal points into the open entity, so the text is copied into text_ before close. The
        // copy stays valid only until the next stored call of a text.
        if (r.nType == kNvText) {  // the entity's text lives while it is open
            text_ = r.sVal ? r.sVal : "";
            r.sVal = text_.c_str();
        }
        e->close();
        return r;
    }
    /// The number of a duct of a drawing that has been closed since.
    std::int32_t stale_duct() {
        std::int32_t id = 0;
        {
            auto other = std::make_unique<AcDbDatabase>();
            acdbHostApplicationServices()->setWorkingDatabase(other.get());
            id = id32_of((new TDbHvacDuct)->AddToMSpace());
            acdbHostApplicationServices()->setWorkingDatabase(db_.get());
        }
        return id;
    }
    // Erases for good. The later reads still work because stored opens erased objects.
    void erase(AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
        e->erase();
        e->close();
    }

    std::unique_ptr<AcDbDatabase> db_;
    AcDbObjectId duct_, fitting_, dimension_, label_;
    std::string text_;
};

// Every class is bound to the duct; only its type information is read. Scaled classes have 2 ×
// (106 + 2) = 216 functions, a get and a put per property, with print scale and rotation added.
// The dimension has 2 × 106 = 212.
TEST_F(Hvac, TypeInformationOfEachClassFollowsThePublishedTable) {
    struct Class {
        CLSID clsid;
        WORD functions;
        bool scaled;
    } classes[] = {{kDuctClass, 216, true}, {kFittingClass, 216, true}, {kEquipmentClass, 216, true},
                   {kDimensionClass, 212, false}};
    ASSERT_EQ(std::size(kPublished), 106u);
    for (const Class& c : classes) {
        Ref<IDispatch> object;
        object.p = bind(c.clsid, id32_of(duct_));
        Ref<ITypeInfo> info;
        ASSERT_EQ(object->GetTypeInfo(0, 0, &info.p), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->cFuncs, c.functions);
        info->ReleaseTypeAttr(attr);

        // Each property a get, then a put; print scale and rotation first where the class has them.
        std::vector<Published> order;
        // Print scale (0x300) and rotation (0x301) lead the scaled classes' interface. This shifts
        // every published property by two places, four functions.
        if (c.scaled) order = {{0x300, L"PScale", VT_R8, L"", false, L"出图比例"}, {0x301, L"LRotation", VT_R8, L"", false, L"布局转角"}};
        order.insert(order.end(), std::begin(kPublished), std::end(kPublished));
        for (size_t i = 0; i < order.size(); ++i) {
            const Published& p = order[i];
            SCOPED_TRACE(p.name);
            for (UINT half : {0u, 1u}) {
                FUNCDESC* f = nullptr;
                // Property i has its get at 2i and its put at 2i+1. For example, Hvac_Single is
                // i=2 in a scaled class and gets functions 4 and 5; in the dimension it is i=0 and
                // gets 0 and 1.
                ASSERT_EQ(info->GetFuncDesc(static_cast<UINT>(2 * i + half), &f), S_OK);
                EXPECT_EQ(f->memid, p.dispid);
                EXPECT_EQ(f->invkind, half ? INVOKE_PROPERTYPUT : INVOKE_PROPERTYGET);
                EXPECT_EQ(f->vt, p.type);
                info->ReleaseFuncDesc(f);
            }
            BSTR name = nullptr, help = nullptr;
            // Documentation is looked up by member id, so the name and help string are checked
            // independently of position.
            ASSERT_EQ(info->GetDocumentation(p.dispid, &name, &help, nullptr, nullptr), S_OK);
            EXPECT_EQ(take(name), p.name);
            EXPECT_EQ(take(help), p.help);
        }
        FUNCDESC* past = nullptr;
        // The first index past the end must fail with TYPE_E_ELEMENTNOTFOUND, which proves the
        // count is exact.
        EXPECT_EQ(info->GetFuncDesc(c.functions, &past), TYPE_E_ELEMENTNOTFOUND);
    }

    // The family rules, by name through the object.
    Ref<IDispatch> duct;
    duct.p = bind(kDuctClass, id32_of(duct_));
    struct Rule {
        const wchar_t* name;
        DISPID id;
    } rules[] = {{L"Hvac_I21", 15},   {L"Hvac_I20", 16},     {L"Hvac_R28", 0x4d},   {L"Hvac_S10", 0x69},
                 {L"Hvac_S12", 0x6a}, {L"Hvac_Single", 0xf1}, {L"Hvac_Mid", 0x103}, {L"hvac_vt7", 0xd8}};
    // The last rule asks for "hvac_vt7" in lower case and still expects 0xd8, so name lookup
    // ignores case. The I21 and I20 rows expect 15 and 16, the reverse of their suffix order.
    for (const Rule& r : rules) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(r.name)};
        DISPID got = 0;
        EXPECT_EQ(duct->GetIDsOfNames(GUID_NULL, names, 1, 0, &got), S_OK) << r.name;
        EXPECT_EQ(got, r.id) << r.name;
    }
    // R28 stands third among the reals.
    std::vector<DISPID> reals;
    // Collects the reals below the 0xf1 block, in table order. They begin 0x31, 0x32 and then
    // 0x4d: R28 follows R1, although R2's DISPID (0x33) is lower.
    for (const Published& p : kPublished)
        if (p.type == VT_R8 && p.dispid < 0xf1) reals.push_back(p.dispid);
    ASSERT_GE(reals.size(), 3u);
    EXPECT_EQ((std::vector<DISPID>(reals.begin(), reals.begin() + 3)), (std::vector<DISPID>{0x31, 0x32, 0x4d}));
}

// Maps DISPIDs to entity keys and palette names without any object. When the kind is None, the key
// keeps its "-". DISPIDs of kind Other get a key spelled as lowercase hex, such as "0x104". The
// name changes only when HvacDisplayNameOf returns true.
TEST(HvacKeys, KeysAndNamesByDispid) {
    struct Case {
        DISPID id;
        mepbridge::HvacValueKind kind;
        const char* key;  // "-" where the key is left as it was
        const wchar_t* name;  // null: no palette name
    } cases[] = {
        {0xf1, mepbridge::HvacValueKind::Integer, "Single", L"单双线"},
        {0xf7, mepbridge::HvacValueKind::Integer, "EndWeight", L"端部加粗"},
        {0x32, mepbridge::HvacValueKind::Real, "R1", L"端部加粗"},
        {15, mepbridge::HvacValueKind::Integer, "I21", L"计算方式"},
        {0x4d, mepbridge::HvacValueKind::Real, "R28", L"长度"},
        {0x6a, mepbridge::HvacValueKind::Text, "S12", L"冷媒管管径"},
        {0xf8, mepbridge::HvacValueKind::ObjectId, "IdCNT1", L"连接构件1"},
        {0x103, mepbridge::HvacValueKind::Point, "Mid", L"中点"},
        {0xd8, mepbridge::HvacValueKind::Vector, "Vt7", L"3D比例"},
        // Gaps in the families and the bounds of the plain range.
        {0, mepbridge::HvacValueKind::None, "-", nullptr},
        {0x11, mepbridge::HvacValueKind::None, "-", nullptr},
        {0x55, mepbridge::HvacValueKind::None, "-", nullptr},
        {240, mepbridge::HvacValueKind::None, "-", nullptr},
        {-1, mepbridge::HvacValueKind::None, "-", nullptr},
        {0x104, mepbridge::HvacValueKind::Other, "0x104", nullptr},
        {0x300, mepbridge::HvacValueKind::Other, "0x300", nullptr},
        {0x500, mepbridge::HvacValueKind::Other, "0x500", nullptr},
        {0x401, mepbridge::HvacValueKind::Other, "0x401", nullptr},
    };
    // Each case starts from "-" in both outputs, so an untouched output is visible. A null name in
    // the case means HvacDisplayNameOf must return false and leave L"-".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string key = "-";
        EXPECT_EQ(mepbridge::HvacKeyOf(c.id, key), c.kind);
        EXPECT_EQ(key, c.key);
        std::wstring name = L"-";
        EXPECT_EQ(mepbridge::HvacDisplayNameOf(c.id, name), c.name != nullptr);
        EXPECT_EQ(name, c.name ? c.name : L"-");
    }
}

// ShowProperty, Editable and GetPredefinedStrings follow the duct's own answers. A property the
// entity does not describe is hidden and read only, not an error. For 0x500 and 0x11 the bridge
// answers E_NOTIMPL and leaves editable at the -7 sentinel.
TEST_F(Hvac, TheEntityDecidesWhatIsShownEditableAndListed) {
    Ref<IDispatch> duct, fitting;
    duct.p = bind(kDuctClass, id32_of(duct_));
    fitting.p = bind(kFittingClass, id32_of(fitting_));
    struct Case {
        const char* name;
        IDispatch* object;
        DISPID id;
        HRESULT show_hr;
        BOOL shown;
        HRESULT edit_hr;
        BOOL editable;
        std::vector<std::wstring> list;  // empty: the host's answer, no list
    } cases[] = {
        {"described, listed", duct.p, 0xf1, S_OK, TRUE, S_OK, TRUE, {L"双线", L"单线"}},
        {"described text list", duct.p, 0x63, S_OK, TRUE, S_OK, TRUE, {L"镀锌钢板", L"不锈钢板", L"玻璃钢"}},
        {"read only", duct.p, 0x4d, S_OK, TRUE, S_OK, FALSE, {}},
        {"point", duct.p, 0x101, S_OK, TRUE, S_OK, TRUE, {}},
        {"not described: hidden", duct.p, 0x45, S_OK, FALSE, S_OK, FALSE, {}},
        {"another class's key", duct.p, 0x103, S_OK, FALSE, S_OK, FALSE, {}},
        // The host's colour: the duct does not answer for it (the map has no row), the fitting does.
        {"0x500 unanswered", duct.p, 0x500, S_OK, FALSE, E_NOTIMPL, -7, {}},
        {"0x500 answered", fitting.p, 0x500, S_OK, TRUE, S_OK, FALSE, {}},
        {"print scale: the map's row", duct.p, 0x300, S_OK, TRUE, S_OK, TRUE, {}},
        {"no property at all", duct.p, 0x11, S_OK, FALSE, E_NOTIMPL, -7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<IOPMPropertyExtension> ext;
        Ref<IPerPropertyBrowsing> browsing;
        ASSERT_EQ(c.object->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        ASSERT_EQ(c.object->QueryInterface(IID_IPerPropertyBrowsing, browsing.out()), S_OK);
        // -7 is neither TRUE nor FALSE, so the checks show whether a call wrote its output at all.
        BOOL shown = -7, editable = -7;
        EXPECT_EQ(ext->ShowProperty(c.id, &shown), c.show_hr);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(ext->Editable(c.id, &editable), c.edit_hr);
        EXPECT_EQ(editable, c.editable);
        CALPOLESTR strings{};
        CADWORD cookies{};
        HRESULT hr = browsing->GetPredefinedStrings(c.id, &strings, &cookies);
        if (c.list.empty()) {
            EXPECT_EQ(hr, E_NOTIMPL);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(strings.cElems, c.list.size());
        ASSERT_EQ(cookies.cElems, c.list.size());
        for (ULONG i = 0; i < strings.cElems; ++i) {
            EXPECT_EQ(std::wstring(strings.pElems[i]), c.list[i]);
            // For the duct's own lists each cookie is the entry's position, 0 to n-1, which the
            // put then turns back into a value.
            EXPECT_EQ(cookies.pElems[i], i) << "the value itself";
        }
        // Frees the string array, each string and the cookie array handed out by
        // GetPredefinedStrings.
        platform::com::free_predefined(strings, cookies);
    }
}

// A OddListDuct is added next to the fixture's duct, and both are bound with the duct class.
TEST_F(Hvac, ValueListsGiveTheCookieThatThePutTurnsIntoTheValue) {
    auto* odd = new OddListDuct;
    AcDbObjectId odd_id = odd->AddToMSpace();
    Ref<IDispatch> duct, oddity;
    duct.p = bind(kDuctClass, id32_of(duct_));
    oddity.p = bind(kDuctClass, id32_of(odd_id));
    Ref<IPerPropertyBrowsing> browsing, odd_browsing;
    ASSERT_EQ(duct->QueryInterface(IID_IPerPropertyBrowsing, browsing.out()), S_OK);
    ASSERT_EQ(oddity->QueryInterface(IID_IPerPropertyBrowsing, odd_browsing.out()), S_OK);

    // The cookie itself, as VT_I4, for an integer and for a text property alike.
    for (auto [id, cookie] : {std::pair{0xf1, 0u}, std::pair{0x63, 2u}, std::pair{0x45, 9u}}) {
        Var v;
        ASSERT_EQ(browsing->GetPredefinedValue(id, cookie, &v.v), S_OK) << id;
        EXPECT_EQ(v.v.vt, VT_I4);
        EXPECT_EQ(v.v.lVal, static_cast<LONG>(cookie));
        EXPECT_EQ(put(duct.p, id, v.v), S_OK);
    }
    EXPECT_EQ(stored(duct_, "Single").nVal, 0);
    // The duct took the material's cookie over and keeps its name.
    TNamedValue material = stored(duct_, "S2");
    ASSERT_EQ(material.nType, kNvText);
    EXPECT_EQ(std::string(material.sVal), gbk(L"玻璃钢"));
    Var shown;
    ASSERT_EQ(get(duct.p, 0x63, shown.v), S_OK);
    EXPECT_EQ(std::wstring(shown.v.bstrVal), L"玻璃钢");

    // Three texts and two cookies give two entries; cookies without texts the host's answer.
    CALPOLESTR strings{};
    CADWORD cookies{};
    // 0x66 is S5: three texts against two cookies give two entries. The second entry carries the
    // entity's own cookie, 20, not its position.
    ASSERT_EQ(odd_browsing->GetPredefinedStrings(0x66, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 2u);
    EXPECT_EQ(std::wstring(strings.pElems[1]), L"乙");
    EXPECT_EQ(cookies.pElems[1], 20u);
    platform::com::free_predefined(strings, cookies);
    // S6 has cookies but no texts, so the bridge answers E_NOTIMPL, as it does for an undescribed
    // property.
    EXPECT_EQ(odd_browsing->GetPredefinedStrings(0x67, &strings, &cookies), E_NOTIMPL);
    // A host property's list comes from the entity, its values from the host.
    ASSERT_EQ(odd_browsing->GetPredefinedStrings(0x501, &strings, &cookies), S_OK);
    EXPECT_EQ(strings.cElems, 2u);
    platform::com::free_predefined(strings, cookies);
    Var layer;
    // The host's layer gets its list from the entity but no value from the bridge. E_NOTIMPL
    // leaves the output VT_EMPTY.
    EXPECT_EQ(odd_browsing->GetPredefinedValue(0x501, 1, &layer.v), E_NOTIMPL);
    EXPECT_EQ(layer.v.vt, VT_EMPTY);
}

// One put and one get per value kind. The stored record's type code shows how the bridge wrote
// each kind.
TEST_F(Hvac, AutomationReadsAndWritesEveryKindDescribedOrNot) {
    Ref<IDispatch> duct;
    duct.p = bind(kDuctClass, id32_of(duct_));
    AcDbObjectId style = db_->textstyle();
    struct Case {
        const char* name;
        DISPID id;
        const char* key;
        std::int32_t type;
        VARIANT value;
    };
    // The lambdas build VARIANTs by hand. Only the text and point ones own memory, and the loop
    // frees each case's value with VariantClear after use.
    auto integer = [](LONG n) { VARIANT v; v.vt = VT_I4; v.lVal = n; return v; };
    auto real = [](double d) { VARIANT v; v.vt = VT_R8; v.dblVal = d; return v; };
    auto point = [](double x, double y, double z) { VARIANT v; VariantInit(&v); AcAxPoint3d(x, y, z).setVariant(&v); return v; };
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"风管一");
    Case cases[] = {
        {"integer, described", 0x1, "I0", kNvInteger, integer(1)},
        {"integer, not described", 0x6, "I5", kNvInteger, integer(-4)},
        {"real, not described", 0x45, "R20", kNvReal, real(12.5)},
        {"text, not described", 0x65, "S4", kNvText, text},
        {"object id", 0x92, "Id1", kNvObjectId, integer(id32_of(style))},
        {"point", 0xb7, "Pt6", kNvPoint, point(1, 2, 3)},
        {"vector", 0xd1, "Vt0", kNvVector, point(0, 1, 0)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(put(duct.p, c.id, c.value), S_OK);
        TNamedValue r = stored(duct_, c.key);
        EXPECT_EQ(r.nType, c.type) << "the type code of the kind";
        Var got;
        ASSERT_EQ(get(duct.p, c.id, got.v), S_OK);
        Var want;
        // A copy of the expected value. Points are then compared coordinate by coordinate through
        // AcAxPoint3d rather than as VARIANTs.
        VariantCopy(&want.v, &c.value);
        if (c.type == kNvPoint || c.type == kNvVector) {
            AcAxPoint3d a, b;
            ASSERT_EQ(a.set(got.v), S_OK);
            ASSERT_EQ(b.set(want.v), S_OK);
            EXPECT_EQ((std::vector{a.x, a.y, a.z}), (std::vector{b.x, b.y, b.z}));
        } else {
            ASSERT_EQ(got.v.vt, want.v.vt);
            if (want.v.vt == VT_BSTR) EXPECT_EQ(std::wstring(got.v.bstrVal), std::wstring(want.v.bstrVal));
            else if (want.v.vt == VT_R8) EXPECT_EQ(got.v.dblVal, want.v.dblVal);
            else EXPECT_EQ(got.v.lVal, want.v.lVal);
        }
        VariantClear(&c.value);
    }
    // The object id was put as a plain 32-bit number and comes back from the entity as the text
    // style's id.
    EXPECT_EQ(stored(duct_, "Id1").GetId(), style);

    // The length the duct supplies wins over a stored one.
    ASSERT_EQ(put_real(duct.p, 0x4d, 5), S_OK);
    EXPECT_EQ(stored(duct_, "R28").dVal, 5);
    Var length;
    ASSERT_EQ(get(duct.p, 0x4d, length.v), S_OK);
    EXPECT_DOUBLE_EQ(length.v.dblVal, 2000);

    // An elevation is taken over: the duct's ends go to that height.
    ASSERT_EQ(put_real(duct.p, 0xfc, 3200), S_OK);
    EXPECT_EQ(stored(duct_, "El").dVal, 3200);
    EXPECT_EQ(stored(duct_, "Start").ptVal[2], 3200);
    EXPECT_EQ(stored(duct_, "End").ptVal[2], 3200);

    // An empty text is stored as the empty text; a text GBK cannot hold is refused.
    VARIANT empty;
    empty.vt = VT_BSTR;
    empty.bstrVal = SysAllocString(L"");
    ASSERT_EQ(put(duct.p, 0x66, empty), S_OK);
    VariantClear(&empty);
    TNamedValue r = stored(duct_, "S5");
    ASSERT_EQ(r.nType, kNvText);
    EXPECT_STREQ(r.sVal, "");
    // This text cannot be held in GBK. The put fails with E_INVALIDARG, names the palette name in
    // its error description, and writes nothing to S6.
    VARIANT emoji;
    emoji.vt = VT_BSTR;
    emoji.bstrVal = SysAllocString(L"风管\U0001F600");
    EXPECT_EQ(put(duct.p, 0x67, emoji), E_INVALIDARG);
    VariantClear(&emoji);
    EXPECT_EQ(take_error().description, L"标签文字 cannot hold \"风管\U0001F600\": the drawing keeps GBK text.");
    EXPECT_EQ(stored(duct_, "S6").nType, kNvEmpty);
    // A value that does not convert writes nothing.
    VARIANT word;
    word.vt = VT_BSTR;
    word.bstrVal = SysAllocString(L"wide");
    EXPECT_NE(put(duct.p, 0x33, word), S_OK);
    VariantClear(&word);
    EXPECT_EQ(stored(duct_, "R2").dVal, 500);

    // A key without a value: S_OK, and the caller's variable keeps what it held.
    const mepbridge::HvacEntityRef ref{mepbridge::class_table()[4], id32_of(duct_), /*dimension=*/false};
    // R21, S7, Pt7 and IdCNT2 hold no value on the duct. Each get answers S_OK and leaves 77 in
    // place.
    for (DISPID id : {0x46, 0x68, 0xb8, 0xf9}) {
        Var kept;
        kept.v.vt = VT_I4;
        kept.v.lVal = 77;
        EXPECT_EQ(mepbridge::get_hvac_property(ref, *mepbridge::hvac_property(id), &kept.v), S_OK) << id;
        EXPECT_EQ(kept.v.vt, VT_I4);
        EXPECT_EQ(kept.v.lVal, 77);
    }
    EXPECT_EQ(mepbridge::get_hvac_property(ref, *mepbridge::hvac_property(0x33), nullptr), E_POINTER);
    // A value stored under a key of another kind is no value of this one: a real is never read
    // as a text pointer, nor a text as a point.
    TDbHvacDuct* d = nullptr;
    ASSERT_EQ(acdbOpenObject(d, duct_, AcDb::kForWrite), Acad::eOk);
    d->SetReal("S3", 1.5);
    d->SetText("Pt8", "not a point");
    d->SetInt("R21", 7);
    d->close();
    for (DISPID id : {0x64, 0xb9}) {
        Var kept;
        kept.v.vt = VT_I4;
        kept.v.lVal = 77;
        EXPECT_EQ(mepbridge::get_hvac_property(ref, *mepbridge::hvac_property(id), &kept.v), S_OK) << id;
        EXPECT_EQ(kept.v.lVal, 77);
    }
    // R21 holds the integer 7 and reads as the real 7.0. The mismatched S3 and Pt8 above read as
    // nothing.
    Var widened;
    ASSERT_EQ(get(duct.p, 0x46, widened.v), S_OK);
    EXPECT_EQ(widened.v.vt, VT_R8) << "an integer under a real key reads as its value";
    EXPECT_EQ(widened.v.dblVal, 7);
    TNamedValue rec;
    // GetHvacValue returns 0 for a key the duct lacks (R22), and 1 with the record for R2.
    EXPECT_EQ(mepbridge::GetHvacValue(ref, "R22", &rec), 0);
    EXPECT_EQ(mepbridge::GetHvacValue(ref, "R2", &rec), 1);
    EXPECT_EQ(rec.dVal, 500);
}

// Points and vectors each expand into three elements named after the palette name plus an axis
// suffix, with cookies 0, 1 and 2. A real answers S_OK with no elements.
TEST_F(Hvac, PointsAndVectorsAreEditedCoordinateByCoordinate) {
    Ref<IDispatch> duct;
    duct.p = bind(kDuctClass, id32_of(duct_));
    Ref<IOPMPropertyExpander> x;
    ASSERT_EQ(duct->QueryInterface(IID_IOPMPropertyExpander, x.out()), S_OK);

    for (auto [id, name] : {std::pair{0x101, L"始端"}, std::pair{0xd6, L"主矢量方向"}, std::pair{0xff, L"法向"}}) {
        CALPOLESTR names{};
        CADWORD cookies{};
        ASSERT_EQ(x->GetElementStrings(id, &names, &cookies), S_OK);
        ASSERT_EQ(names.cElems, 3u);
        ASSERT_EQ(cookies.cElems, 3u);
        const wchar_t* axes[] = {L" X 坐标", L" Y 坐标", L" Z 坐标"};
        for (ULONG i = 0; i < 3; ++i) {
            EXPECT_EQ(std::wstring(names.pElems[i]), std::wstring(name) + axes[i]);
            EXPECT_EQ(cookies.pElems[i], i);
        }
        platform::com::free_predefined(names, cookies);
    }
    CALPOLESTR names{};
    CADWORD cookies{};
    EXPECT_EQ(x->GetElementStrings(0x33, &names, &cookies), S_OK);
    EXPECT_EQ(names.cElems, 0u) << "a real has no elements";

    // Start is (0, 0, 2800).
    for (DWORD cookie : {0u, 1u, 2u}) {
        Var v;
        // 0x102 is the End point, so cookies 0, 1 and 2 give 2000, 0 and 2800.
        ASSERT_EQ(x->GetElementValue(0x102, cookie, &v.v), S_OK);
        EXPECT_EQ(v.v.vt, VT_R8);
        EXPECT_EQ(v.v.dblVal, (std::array{2000.0, 0.0, 2800.0})[cookie]);
    }
    Var kept;
    kept.v.vt = VT_I4;
    kept.v.lVal = 77;
    // Cookie 3 is past z: the call answers S_OK and the output keeps its VT_I4 77. The same holds
    // for a real, which has no elements.
    EXPECT_EQ(x->GetElementValue(0x101, 3, &kept.v), S_OK);
    EXPECT_EQ(kept.v.vt, VT_I4) << "a cookie past z leaves the output alone";
    EXPECT_EQ(x->GetElementValue(0x33, 0, &kept.v), S_OK);
    EXPECT_EQ(kept.v.lVal, 77);

    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = -500;
    // Setting x of Start to -500 keeps y and z, so Start becomes (-500, 0, 2800).
    EXPECT_EQ(x->SetElementValue(0x101, 0, v), S_OK);
    TNamedValue start = stored(duct_, "Start");
    EXPECT_EQ(start.nType, kNvPoint);
    EXPECT_EQ((std::array{start.ptVal[0], start.ptVal[1], start.ptVal[2]}), (std::array{-500.0, 0.0, 2800.0}));
    v.dblVal = -1;
    // Normal was set as a vector, so changing its z keeps it of vector type.
    EXPECT_EQ(x->SetElementValue(0xff, 2, v), S_OK);
    TNamedValue normal = stored(duct_, "Normal");
    EXPECT_EQ(normal.nType, kNvVector) << "written back with the type it was read with";
    EXPECT_EQ(normal.ptVal[2], -1);
    // A cookie past z, and a point the duct does not hold, change nothing.
    v.dblVal = 99;
    // Neither call changes anything. Cookie 3 has no axis, and Pt5 (0xb6) is not held by the duct;
    // it is not created, and its type stays empty.
    EXPECT_EQ(x->SetElementValue(0x101, 3, v), S_OK);
    EXPECT_EQ(x->SetElementValue(0xb6, 0, v), S_OK);
    start = stored(duct_, "Start");
    EXPECT_EQ((std::array{start.ptVal[0], start.ptVal[1], start.ptVal[2]}), (std::array{-500.0, 0.0, 2800.0}));
    EXPECT_EQ(stored(duct_, "Pt5").nType, kNvEmpty);
    // Both calls answer S_OK without writing, so the 5s survive.
    short grouping = 5;
    LONG count = 5;
    EXPECT_EQ(x->GetElementGrouping(0x101, &grouping), S_OK);
    EXPECT_EQ(x->GetGroupCount(0x101, &count), S_OK);
    EXPECT_EQ(grouping, 5);
    EXPECT_EQ(count, 5);
}

// Each case binds an object that cannot open its entity: the wrong HVAC class, a tray label, a
// closed drawing, or no entity at all (number 0). Each get fails with E_FAIL, a VT_EMPTY output,
// and an error object carrying the class's interface IID and source. Each put fails the same way.
TEST_F(Hvac, AFailedOpenAnswersEFailWithItsErrorObjectAndWritesNothing) {
    // The number of a duct whose drawing is already destroyed, used for the closed-drawing case.
    std::int32_t closed = stale_duct();
    struct Case {
        const char* name;
        CLSID clsid;
        IID iid;
        const wchar_t* source;
        std::int32_t id;
    } cases[] = {
        {"dimension object on a duct", kDimensionClass, IID_IHvacDimensionEntity, L"HvacDimensionEntity.Entity.1", id32_of(duct_)},
        {"duct object on a dimension", kDuctClass, IID_IHvacDuctEntity, L"HvacDuctEntity.Entity.1", id32_of(dimension_)},
        {"duct object on a tray label", kDuctClass, IID_IHvacDuctEntity, L"HvacDuctEntity.Entity.1", id32_of(label_)},
        {"drawing closed", kDuctClass, IID_IHvacDuctEntity, L"HvacDuctEntity.Entity.1", closed},
        {"unbound", kEquipmentClass, IID_IHvacEquipmentEntity, L"HvacEquipmentEntity.Entity.1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<IDispatch> object;
        object.p = bind(c.clsid, c.id);
        for (DISPID id : {0x33, 0x63, 0x101, 0xf8}) {
            Var v;
            EXPECT_EQ(get(object.p, id, v.v), E_FAIL) << id;
            EXPECT_EQ(v.v.vt, VT_EMPTY);
            SeenError e = take_error();
            ASSERT_TRUE(e.present);
            EXPECT_EQ(e.guid, c.iid);
            EXPECT_EQ(e.source, c.source);
            EXPECT_EQ(e.description, L"Failed to open object.");
        }
        EXPECT_EQ(put_real(object.p, 0x33, 999), E_FAIL);
        EXPECT_EQ(take_error().description, L"Failed to open object.");
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(L"x");
        EXPECT_EQ(put(object.p, 0x63, text), E_FAIL);
        VariantClear(&text);
        EXPECT_EQ(take_error().description, L"Failed to open object.");
        Ref<IOPMPropertyExpander> x;
        ASSERT_EQ(object->QueryInterface(IID_IOPMPropertyExpander, x.out()), S_OK);
        VARIANT coordinate;
        coordinate.vt = VT_R8;
        coordinate.dblVal = 999;
        EXPECT_EQ(x->SetElementValue(0x101, 0, coordinate), E_FAIL);
        EXPECT_EQ(take_error().description, L"Failed to open object.");

        // Hidden and read only, every one of the 106.
        Ref<IOPMPropertyExtension> ext;
        ASSERT_EQ(object->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
        // With no entity to ask, all 106 published properties answer S_OK, hidden and not
        // editable.
        for (const Published& p : kPublished) {
            BOOL shown = -7, editable = -7;
            EXPECT_EQ(ext->ShowProperty(p.dispid, &shown), S_OK);
            EXPECT_EQ(ext->Editable(p.dispid, &editable), S_OK);
            EXPECT_EQ(shown, FALSE) << p.name;
            EXPECT_EQ(editable, FALSE) << p.name;
        }
    }
    // Nothing was written anywhere.
    EXPECT_EQ(stored(duct_, "R2").dVal, 500);
    // The width put through the duct class on the dimension left nothing behind.
    EXPECT_EQ(stored(dimension_, "R2").nType, kNvEmpty);
    EXPECT_EQ(stored(duct_, "S2").sVal, gbk(L"镀锌钢板"));
    EXPECT_EQ(stored(duct_, "Start").ptVal[0], 0);
}

// The duct class bound to the fitting still reads the fitting's width of 400, while print scale
// answers E_ACCESSDENIED with no error object.
TEST_F(Hvac, PrintScaleOpensTheOwnClassNotErasedTheGenericPropertiesAnyHvacObject) {
    Ref<IDispatch> on_fitting, duct;
    on_fitting.p = bind(kDuctClass, id32_of(fitting_));
    duct.p = bind(kDuctClass, id32_of(duct_));
    Var width;
    ASSERT_EQ(get(on_fitting.p, 0x33, width.v), S_OK);
    EXPECT_EQ(width.v.dblVal, 400) << "a fitting is a TDbInterfacesObj too";
    Var scale;
    EXPECT_EQ(get(on_fitting.p, 0x300, scale.v), E_ACCESSDENIED);
    EXPECT_FALSE(take_error().present);

    // Rotation is put as 90 and stored as pi/2, so the put takes degrees and stores radians.
    ASSERT_EQ(put_real(duct.p, 0x301, 90), S_OK);
    TDbHvacDuct* d = nullptr;
    ASSERT_EQ(acdbOpenObject(d, duct_, AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(d->GetLRotation(), std::numbers::pi / 2);
    d->close();

    // After the erase, the generic width is still read and R3 is still written, but print scale
    // stays refused for both get and put.
    erase(duct_);
    Var still;
    ASSERT_EQ(get(duct.p, 0x33, still.v), S_OK);
    EXPECT_EQ(still.v.dblVal, 500) << "erased entities are read";
    ASSERT_EQ(put_real(duct.p, 0x34, 320), S_OK);
    EXPECT_EQ(stored(duct_, "R3").dVal, 320) << "and written";
    EXPECT_EQ(get(duct.p, 0x300, scale.v), E_ACCESSDENIED);
    EXPECT_EQ(put_real(duct.p, 0x300, 50), E_ACCESSDENIED);
}

// Names and categories come from the class alone. Each class is tried on the erased duct and on a
// duct of a closed drawing, and must still answer.
TEST_F(Hvac, ClassesNameThemselvesTheirPropertiesAndTheirCategories) {
    std::int32_t stale = stale_duct();
    struct Class {
        CLSID clsid;
        const wchar_t* name;
        PROPCAT own;
        bool scaled;
    } classes[] = {{kDuctClass, L"暖通风管", 3, true},
                   {kFittingClass, L"暖通管件", 4, true},
                   {kEquipmentClass, L"暖通设备", 5, true},
                   {kDimensionClass, L"风管标注", 6, false}};
    const std::pair<PROPCAT, const wchar_t*> categories[] = {{1, L"基本"}, {2, L"暖通"}, {3, L"风管"},
                                                             {4, L"管件"}, {5, L"设备"}, {6, L"标注"}};
    erase(duct_);
    for (const Class& c : classes) {
        SCOPED_TRACE(std::wstring(c.name));
        for (std::int32_t id : {id32_of(duct_), stale}) {  // erased, or of a closed drawing
            Ref<IDispatch> object;
            object.p = bind(c.clsid, id);
            Ref<IOPMPropertyExtension> ext;
            Ref<ICategorizeProperties> cats;
            ASSERT_EQ(object->QueryInterface(IID_IOPMPropertyExtension, ext.out()), S_OK);
            ASSERT_EQ(object->QueryInterface(IID_ICategorizeProperties, cats.out()), S_OK);
            BSTR name = nullptr;
            // 0x401 answers the class's own name. 0x300 is named even by the dimension class,
            // which has no print scale.
            ASSERT_EQ(ext->GetDisplayName(0x401, &name), S_OK);
            EXPECT_EQ(take(name), c.name);
            ASSERT_EQ(ext->GetDisplayName(0x300, &name), S_OK);
            EXPECT_EQ(take(name), L"出图比例") << "named though the dimension has none";
            for (const Published& p : kPublished) {
                ASSERT_EQ(ext->GetDisplayName(p.dispid, &name), S_OK);
                EXPECT_EQ(take(name), p.palette_name);
                PROPCAT cat = 0;
                ASSERT_EQ(cats->MapPropertyToCategory(p.dispid, &cat), S_OK);
                EXPECT_EQ(cat, p.shared ? 2 : c.own) << p.name;
            }
            PROPCAT cat = 0;
            // Only the scaled classes map print scale to a category; the dimension class answers
            // E_NOTIMPL.
            EXPECT_EQ(cats->MapPropertyToCategory(0x300, &cat), c.scaled ? S_OK : E_NOTIMPL);
            if (c.scaled) {
                EXPECT_EQ(cat, -12);
            }
            for (auto [category, want] : categories) {
                BSTR got = nullptr;
                // Category 5 has a name only in the class whose own category it is. For example,
                // the duct (own 3) asking for 5 gets S_FALSE and an empty name, while the
                // equipment class (own 5) gets the name. The other five categories are named by
                // every class.
                bool named = category != 5 || c.own == 5;
                EXPECT_EQ(cats->GetCategoryName(category, 0x804, &got), named ? S_OK : S_FALSE) << category;
                EXPECT_EQ(take(got), named ? want : L"");
            }
            BSTR got = nullptr;
            // Category 7 is beyond the six and answers S_FALSE. 0x504 has no display name, and the
            // call answers E_NOTIMPL.
            EXPECT_EQ(cats->GetCategoryName(7, 0, &got), S_FALSE);
            EXPECT_EQ(ext->GetDisplayName(0x504, &got), E_NOTIMPL);
        }
    }
}

}  // namespace

// mepbridge's property values: each input is a run of property puts and gets through the
// automation objects' IDispatch::Invoke, on objects of all eight classes bound to entities of a
// fresh drawing: a class, a property id (the class's own, the common entity members, the print
// scale and layout rotation, or any other) and a value of any variant kind, texts included.
#include "fuzz_support.h"
#include "mepcore/mep_entities.h"
#include "nexcore/drawing.h"
#include "platform/com/com.h"
#include "platform/host/axobject.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbmain.h"
#include "platform/host/id32.h"
#include "platform/host/rxobject.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

extern "C" HRESULT DllRegisterServer();

namespace {

struct Class {
    CLSID clsid;
    const wchar_t* entity;
};
// The bridge's classes and the mepcore class each one wraps.
const std::array<Class, 8> kClasses = {{
    {platform::com::guid("3DC87E17-324C-4654-BEE0-C11032DB0724"), L"TDbECabletry"},
    {platform::com::guid("0C0C366F-6533-49EE-A690-682B7000543D"), L"TDbEFitting"},
    {platform::com::guid("3B26AE15-1340-4625-9D20-76A35FFC5A7B"), L"TDbCableDim"},
    {platform::com::guid("41B20D8F-184E-494D-8A09-B7FD4D8CD37E"), L"TDbEEquipment"},
    {platform::com::guid("7ED489B1-1318-47A5-AF45-F4CC3D0C2F6A"), L"TDbHvacDuct"},
    {platform::com::guid("2CEB3DC6-E9B5-4D9E-9B0F-AED51A894A3E"), L"TDbHvacFitting"},
    {platform::com::guid("9CA4527B-6970-4B7B-A4F1-31E4C0A1D93F"), L"TDbHvacEquipment"},
    {platform::com::guid("D6C9285E-1EB0-4AB0-9A6C-04495DB8F946"), L"TDbHvacDimension"},
}};

/// The input read from the front; zeros once it is used up.
struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t u8() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | u8();
        return v;
    }
    double f64() {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | u8();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    /// A text of up to 255 characters: 16-bit units (lone surrogates included) or raw 32-bit ones.
    std::wstring text() {
        const std::uint8_t len = u8();
        const bool wide = len & 0x80;
        std::wstring s;
        for (int i = 0; i < (len & 0x7F) && n; ++i) {
            std::uint32_t c = u8();
            c = c << 8 | u8();
            if (wide) {
                c = c << 8 | u8();
                c = c << 8 | u8();
            }
            s += static_cast<wchar_t>(c);
        }
        return s;
    }
};

DISPID property_id(Bytes& in) {
    const std::uint8_t b = in.u8();
    switch (b & 7) {
    case 0: return 0x400 + (b >> 3) % 8;      // handle, object name, id...
    case 1: return 0x500 + (b >> 3) % 0x18;   // colour, layer, line type...
    case 2: return 0x300 + (b >> 3) % 2;      // print scale, layout rotation
    case 3: return static_cast<DISPID>(in.u32());
    default: return static_cast<DISPID>(b >> 2) - 2;   // the classes' own, from -2
    }
}

void make_value(Bytes& in, VARIANT& v, VARIANT& inner) {
    VariantInit(&v);
    static constexpr VARTYPE kKinds[] = {VT_EMPTY, VT_NULL, VT_I2,  VT_I4,  VT_R4,   VT_R8,   VT_DATE, VT_BSTR,
                                         VT_BOOL,  VT_I1,   VT_UI1, VT_UI2, VT_UI4,  VT_INT,  VT_UINT, VT_ERROR,
                                         VT_I8,    VT_UI8,  VT_CY,  VT_BSTR, VT_R8,  VT_I4,   VT_BSTR, VT_VARIANT};
    const VARTYPE kind = kKinds[in.u8() % std::size(kKinds)];
    v.vt = kind;
    switch (kind) {
    case VT_I2: case VT_UI2: v.iVal = static_cast<SHORT>(in.u32()); break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: v.lVal = static_cast<LONG>(in.u32()); break;
    case VT_I1: case VT_UI1: v.bVal = in.u8(); break;
    case VT_I8: case VT_UI8: case VT_CY: {
        const std::uint64_t high = in.u32();
        v.llVal = static_cast<LONGLONG>(high << 32 | in.u32());
        break;
    }
    case VT_R4: v.fltVal = static_cast<FLOAT>(in.f64()); break;
    case VT_R8: case VT_DATE: v.dblVal = in.f64(); break;
    case VT_BOOL: v.boolVal = static_cast<VARIANT_BOOL>(in.u8() & 1 ? -1 : in.u8()); break;
    case VT_BSTR: {
        const std::wstring s = in.text();
        v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        break;
    }
    case VT_VARIANT: {
        // A reference to a variant holding a text or a number, as script callers pass them.
        VariantInit(&inner);
        if (in.u8() & 1) {
            const std::wstring s = in.text();
            inner.vt = VT_BSTR;
            inner.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        } else {
            inner.vt = VT_R8;
            inner.dblVal = in.f64();
        }
        v.vt = VT_VARIANT | VT_BYREF;
        v.pvarVal = &inner;
        break;
    }
    default: break;
    }
}

void set_up() {
    fuzz::scratch();
    mepcore::RegisterEntityClasses();
    if (DllRegisterServer() != S_OK) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    // One drawing with one entity of each class, and one object bound to each, for the process:
    // a new drawing costs far more than the calls, and entities made and erased every run would
    // stay in the drawing. The values one run puts are those the next starts from.
    static AcDbDatabase* const db = new AcDbDatabase();
    static const std::array<IDispatch*, kClasses.size()> objects = [] {
        acdbHostApplicationServices()->setWorkingDatabase(db);
        std::array<IDispatch*, kClasses.size()> made{};
        for (std::size_t i = 0; i < kClasses.size(); ++i) {
            AcRxClass* c = AcRxClass::cast(acrxClassDictionary->at(kClasses[i].entity));
            AcDbEntity* e = c ? AcDbEntity::cast(c->create()) : nullptr;
            if (!e) std::abort();
            const AcDbObjectId id = VskExport::AddToModelSpace(e, 1, db);
            if (CoCreateInstance(kClasses[i].clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&made[i])) != S_OK)
                std::abort();
            IAcadBaseObject* base = nullptr;
            if (made[i]->QueryInterface(IID_IAcadBaseObject, reinterpret_cast<void**>(&base)) != S_OK) std::abort();
            base->SetObjectId(platform::host::id32_of(id));
            base->Release();
        }
        return made;
    }();
    acdbHostApplicationServices()->setWorkingDatabase(db);
    Bytes in{data, size};
    for (int calls = 0; calls < 64 && !in.empty(); ++calls) {
        IDispatch* object = objects[in.u8() % objects.size()];
        const bool put = in.u8() & 1;
        const DISPID id = property_id(in);
        VARIANT value, inner, result;
        VariantInit(&result);
        if (put) {
            make_value(in, value, inner);
            DISPPARAMS params{&value, nullptr, 1, 0};
            (void)object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
            if (value.vt == (VT_VARIANT | VT_BYREF)) VariantClear(&inner);
            else VariantClear(&value);
        } else {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            (void)object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
            VariantClear(&result);
        }
        SetErrorInfo(0, nullptr);
    }
    return 0;
}

// The 106 generic property gets of one duct, as automation clients make them (GetIDsOfNames, then
// Invoke through the type information made from the property table) and as the generic accessor
// serves them directly. The difference is the cost of dispatch; both open and close the entity.
#include "hvac_access.h"

#include "mepbridge/mepcoredb.h"
#include "mepcore/mep_entities.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/id32.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// It is called in the fixture before CoCreateInstance, so that the duct class is registered in the
// registry file that CADHOST_REGISTRY points to.
extern "C" HRESULT DllRegisterServer();

namespace {

// CoCreateInstance creates this class in the fixture, and SetObjectId then binds the object to the
// duct.
constexpr CLSID kDuctClass = platform::com::guid("7ED489B1-1318-47A5-AF45-F4CC3D0C2F6A");

/// A drawing with one duct holding a value for about half the keys, and its automation object.
struct DuctFixture {
    // The steps run in a set order: the registry variable is set before registration, the classes
    // are registered before the database is made, and the database becomes the working one before
    // the duct is added.
    DuctFixture() {
        std::filesystem::path dir = std::filesystem::path(SUITE_BINARY_DIR) / "bench-tmp";
        std::filesystem::create_directories(dir);
        ::setenv("CADHOST_REGISTRY", (dir / "mepbridge-dispatch.reg").c_str(), 1);
        mepcore::RegisterEntityClasses();
        DllRegisterServer();
        db = std::make_unique<AcDbDatabase>();
        acdbHostApplicationServices()->setWorkingDatabase(db.get());
        auto* duct = new TDbHvacDuct;
        duct->SetPoint("Start", AcGePoint3d(0, 0, 2800));
        duct->SetPoint("End", AcGePoint3d(2000, 0, 2800));
        // Each property gets a value of its kind; keys of any other kind get none, which is why
        // only about half the keys hold a value.
        for (const mepbridge::HvacProperty& p : mepbridge::kHvacProperties)
            if (p.kind == mepbridge::HvacValueKind::Real) duct->SetReal(p.key, 100);
            else if (p.kind == mepbridge::HvacValueKind::Integer) duct->SetInt(p.key, 1);
            else if (p.kind == mepbridge::HvacValueKind::Text) duct->SetText(p.key, "text");
        // The 32-bit id serves both SetObjectId and the HvacEntityRef of BM_GenericAccessor, so
        // every path reads the same duct.
        id = platform::host::id32_of(duct->AddToMSpace());
        CoCreateInstance(kDuctClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
        IAcadBaseObject* base = nullptr;
        object->QueryInterface(IID_IAcadBaseObject, reinterpret_cast<void**>(&base));
        base->SetObjectId(id);
        base->Release();
        // Each char of the key is widened on its own, so only ASCII keys come through unchanged; a
        // key abc becomes L"Hvac_abc".
        for (const mepbridge::HvacProperty& p : mepbridge::kHvacProperties)
            names.push_back(std::wstring(L"Hvac_") + std::wstring(p.key, p.key + std::char_traits<char>::length(p.key)));
    }
    std::unique_ptr<AcDbDatabase> db;
    std::int32_t id = 0;
    IDispatch* object = nullptr;
    std::vector<std::wstring> names;
};

// The function-local static builds the fixture on first use only, and all three benchmarks share
// it.
DuctFixture& fixture() {
    static DuctFixture f;
    return f;
}

void BM_DispatchByName(benchmark::State& state) {
    DuctFixture& f = fixture();
    for (auto _ : state) {
        for (const std::wstring& name : f.names) {
            LPOLESTR n[] = {const_cast<LPOLESTR>(name.c_str())};
            DISPID id = 0;
            // The lookup is repeated inside the timed loop, so its cost is counted along with
            // Invoke.
            f.object->GetIDsOfNames(GUID_NULL, n, 1, 0, &id);
            VARIANT v;
            // VariantInit before Invoke and VariantClear after it free whatever a get returns,
            // such as a string, once per property.
            VariantInit(&v);
            DISPPARAMS none{};
            f.object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
            VariantClear(&v);
        }
    }
    // One item is one property get, so items per second is gets per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.names.size()));
}
BENCHMARK(BM_DispatchByName);

/// Invoke alone, with the DISPIDs looked up once.
void BM_InvokeById(benchmark::State& state) {
    DuctFixture& f = fixture();
    for (auto _ : state) {
        for (const mepbridge::HvacProperty& p : mepbridge::kHvacProperties) {
            VARIANT v;
            VariantInit(&v);
            DISPPARAMS none{};
            // The DISPID comes from the property table, so set against BM_DispatchByName this
            // measures the cost of the name lookup.
            f.object->Invoke(p.dispid, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
            VariantClear(&v);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mepbridge::kHvacProperties.size()));
}
BENCHMARK(BM_InvokeById);

void BM_GenericAccessor(benchmark::State& state) {
    DuctFixture& f = fixture();
    // The duct id is the one given to the automation object, so this path reads the same entity
    // without dispatch.
    const mepbridge::HvacEntityRef duct{mepbridge::class_table()[4], f.id, /*dimension=*/false};
    for (auto _ : state) {
        for (const mepbridge::HvacProperty& p : mepbridge::kHvacProperties) {
            TNamedValue rec;
            benchmark::DoNotOptimize(mepbridge::GetHvacValue(duct, p.key, &rec));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mepbridge::kHvacProperties.size()));
}
BENCHMARK(BM_GenericAccessor);

}  // namespace

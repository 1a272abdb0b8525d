#pragma once
// The bridge module as a client sees it, for the tests: loaded with dlopen, its entry points
// looked up by name, and the class table written out here on its own.
#include "platform/com/com.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bridge_test {

namespace fs = std::filesystem;

struct ClassRow {
    const wchar_t* name;
    CLSID clsid;
    IID iid;
    const wchar_t* entity_class;
};

using platform::com::guid;
inline const ClassRow kClasses[8] = {
    {L"ECabletryEntity", guid("3DC87E17-324C-4654-BEE0-C11032DB0724"), guid("BA8C99EB-D142-4A2A-83E5-0C3F9983800C"), L"TDbECabletry"},
    {L"EFittingEntity", guid("0C0C366F-6533-49EE-A690-682B7000543D"), guid("8BAF4AF2-883C-406B-B5E5-99D2AAA1C6BB"), L"TDbEFitting"},
    {L"ECabletrayDim", guid("3B26AE15-1340-4625-9D20-76A35FFC5A7B"), guid("22FD9D29-B178-4634-BDCE-0544ED6AB454"), L"TDbCableDim"},
    {L"EBracketEntity", guid("41B20D8F-184E-494D-8A09-B7FD4D8CD37E"), guid("3C6E0FB3-B721-4B94-A619-25DDCBFD5717"), L"TDbEEquipment"},
    {L"HvacDuctEntity", guid("7ED489B1-1318-47A5-AF45-F4CC3D0C2F6A"), guid("54631631-A5F3-43AF-8EF2-2AD9BCC52BDE"), L"TDbHvacDuct"},
    {L"HvacFittingEntity", guid("2CEB3DC6-E9B5-4D9E-9B0F-AED51A894A3E"), guid("C37DC54F-1979-494D-912C-076AA9645078"), L"TDbHvacFitting"},
    {L"HvacEquipmentEntity", guid("9CA4527B-6970-4B7B-A4F1-31E4C0A1D93F"), guid("24CBD67A-3991-4E9E-800F-C5B0B2426A29"), L"TDbHvacEquipment"},
    {L"HvacDimensionEntity", guid("D6C9285E-1EB0-4AB0-9A6C-04495DB8F946"), guid("425CED74-132B-4B31-8685-1A4055D1B8A0"), L"TDbHvacDimension"},
};
inline constexpr GUID kLibid = guid("0E251E4D-99BA-4645-B937-76EE9616E2EE");

/// The module loaded into the test process, with a registry file of the test's own (the
/// registry's location is fixed at its first use, so each test process has one).
class BridgeModule : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("MEPBRIDGE_TEST_REGISTRY")) {
            fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / "mepbridge" /
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
            fs::remove_all(dir);
            fs::create_directories(dir);
            ::setenv("MEPBRIDGE_TEST_REGISTRY", (dir / "registry.reg").c_str(), 1);
            ::setenv("CADHOST_REGISTRY", (dir / "registry.reg").c_str(), 1);
        }
        registry_ = std::getenv("MEPBRIDGE_TEST_REGISTRY");
        fs::remove(registry_);
        module_ = ::dlopen(MEPBRIDGE_MODULE, RTLD_NOW);
        ASSERT_NE(module_, nullptr) << ::dlerror();
        get_class_object = entry<DllGetClassObjectFn>("DllGetClassObject");
        can_unload_now = entry<DllCanUnloadNowFn>("DllCanUnloadNow");
        register_server = entry<DllRegisterServerFn>("DllRegisterServer");
        unregister_server = entry<DllRegisterServerFn>("DllUnregisterServer");
    }
    void TearDown() override {
        if (module_) ::dlclose(module_);
    }
    template <class Fn>
    Fn entry(const char* name) {
        auto fn = reinterpret_cast<Fn>(::dlsym(module_, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }

    fs::path registry_;
    void* module_ = nullptr;
    DllGetClassObjectFn get_class_object = nullptr;
    DllCanUnloadNowFn can_unload_now = nullptr;
    DllRegisterServerFn register_server = nullptr;
    DllRegisterServerFn unregister_server = nullptr;
};

}  // namespace bridge_test

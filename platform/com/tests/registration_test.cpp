// Server and type-library registration in a registry file of the test's own.
#include "platform/com/registration.h"
#include "platform/win/codepage.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using platform::com::guid;
using platform::win::Registry;

// The fields are the versioned ProgID, the version-independent ProgID, the class name, the
// threading model and the type library id; the rows below show where each is written.
const platform::com::ServerClass kClass{guid("3B26AE15-1340-4625-9D20-76A35FFC5A7B"), L"ECabletrayDim.Entity.1",
                                        L"ECabletrayDim.Entity", L"ECabletrayDim Class", L"Apartment",
                                        guid("0E251E4D-99BA-4645-B937-76EE9616E2EE")};
constexpr platform::com::PropertyEntry kProps[] = {{1, L"TextHeight", VT_R8, L"文字高度"}};
constexpr platform::com::InterfaceEntry kInterfaces[] = {
    {guid("22FD9D29-B178-4634-BDCE-0544ED6AB454"), L"IECabletrayDim", L"IECabletrayDim Interface", kProps}};
constexpr platform::com::TypeLibEntry kLib{guid("0E251E4D-99BA-4645-B937-76EE9616E2EE"), L"MepCoreDb", 1, 0, 1033,
                                           L"MepCoreDb 1.0 Type Library", kInterfaces};

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(SUITE_BINARY_DIR) / "test-tmp" / "platform_com_reg" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // Both the read and the value must succeed; otherwise the text <missing> appears in the failed
    // comparison, and an empty result is never dereferenced.
    std::wstring value(Registry& r, const std::wstring& key, const std::wstring& name = L"") {
        auto v = r.get_string(L"HKEY_CLASSES_ROOT\\" + key, name);
        return v && *v ? **v : L"<missing>";
    }
    std::filesystem::path dir_;
};

TEST_F(Registration, WritesEveryKeyAndRemovesThemAgain) {
    Registry r(dir_ / "registry.reg");
    const std::wstring module = L"/opt/it's here/libmepbridge.so";  // a quote is stored as it stands
    ASSERT_TRUE(platform::com::register_server_class(r, kClass, module));
    ASSERT_TRUE(platform::com::register_type_library(r, kLib, module, L"/opt/it's here"));
    const std::wstring ck = L"CLSID\\{3B26AE15-1340-4625-9D20-76A35FFC5A7B}";
    struct Row { std::wstring key, name, want; };
    // Each row is a key below HKEY_CLASSES_ROOT, a value name (empty for the default value) and
    // the text expected there; the interface's Version of 1.0 matches the library's major and
    // minor numbers.
    const Row rows[] = {
        {L"ECabletrayDim.Entity.1", L"", L"ECabletrayDim Class"},
        {L"ECabletrayDim.Entity.1\\CLSID", L"", L"{3B26AE15-1340-4625-9D20-76A35FFC5A7B}"},
        {L"ECabletrayDim.Entity", L"", L"ECabletrayDim Class"},
        {L"ECabletrayDim.Entity\\CLSID", L"", L"{3B26AE15-1340-4625-9D20-76A35FFC5A7B}"},
        {L"ECabletrayDim.Entity\\CurVer", L"", L"ECabletrayDim.Entity.1"},
        {ck, L"", L"ECabletrayDim Class"},
        {ck + L"\\ProgID", L"", L"ECabletrayDim.Entity.1"},
        {ck + L"\\VersionIndependentProgID", L"", L"ECabletrayDim.Entity"},
        {ck + L"\\InprocServer32", L"", module},
        {ck + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {ck + L"\\TypeLib", L"", L"{0E251E4D-99BA-4645-B937-76EE9616E2EE}"},
        {L"TypeLib\\{0E251E4D-99BA-4645-B937-76EE9616E2EE}\\1.0", L"", L"MepCoreDb 1.0 Type Library"},
        {L"Interface\\{22FD9D29-B178-4634-BDCE-0544ED6AB454}", L"", L"IECabletrayDim"},
        {L"Interface\\{22FD9D29-B178-4634-BDCE-0544ED6AB454}\\TypeLib", L"Version", L"1.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::win::narrow(row.key + L" " + row.name));
        EXPECT_EQ(value(r, row.key, row.name), row.want);
    }
    // Programmable is checked only for existence.
    EXPECT_TRUE(*r.key_exists(L"HKEY_CLASSES_ROOT\\" + ck + L"\\Programmable"));

    ASSERT_TRUE(platform::com::unregister_server_class(r, kClass));
    ASSERT_TRUE(platform::com::unregister_type_library(r, kLib));
    // Unregistering removes both ProgID keys, the class's CLSID subkey, the type library key and
    // the interface key, together with everything below them.
    for (const std::wstring& gone : {std::wstring(L"ECabletrayDim.Entity.1"), std::wstring(L"ECabletrayDim.Entity"), ck,
                                     std::wstring(L"TypeLib\\{0E251E4D-99BA-4645-B937-76EE9616E2EE}"),
                                     std::wstring(L"Interface\\{22FD9D29-B178-4634-BDCE-0544ED6AB454}")})
        EXPECT_FALSE(*r.key_exists(L"HKEY_CLASSES_ROOT\\" + gone)) << platform::win::narrow(gone);
    // The shared CLSID parent key stays; only this class's subkey is removed.
    EXPECT_TRUE(*r.key_exists(L"HKEY_CLASSES_ROOT\\CLSID"));
    EXPECT_TRUE(platform::com::unregister_server_class(r, kClass)) << "nothing left to remove is no failure";
}

TEST_F(Registration, ADamagedFileIsReportedAndLeftAsItIs) {
    // The key header lacks its closing bracket, and the value has nothing after the equals sign.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X\n\"a\"=\n";
    std::ofstream(dir_ / "registry.reg") << damaged;
    Registry r(dir_ / "registry.reg");
    auto ok = platform::com::register_server_class(r, kClass, L"/x/libmepbridge.so");
    ASSERT_FALSE(ok);
    // The error message names the file, so it points at what needs repair.
    EXPECT_NE(ok.error().message.find("registry.reg"), std::string::npos) << ok.error().message;
    // Unregistering reads the same file and fails the same way.
    EXPECT_FALSE(platform::com::unregister_server_class(r, kClass));
    std::ifstream in(dir_ / "registry.reg");
    std::stringstream s;
    s << in.rdbuf();
    // The file is byte for byte as it was written, so neither failed call rewrote it.
    EXPECT_EQ(s.str(), damaged);
}

}  // namespace

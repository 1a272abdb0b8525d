#pragma once
// What the tests of the automation objects in the test process share: interface references, the
// thread's error object as read back, and the bridge registered in a registry file of the
// process's own.
#include "mepcore/mep_entities.h"
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

extern "C" HRESULT DllRegisterServer();

namespace bridge_test {

/// Releases an interface at the end of a scope.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
    T* operator->() const { return p; }
};

/// The thread's error object as read back (and cleared).
struct SeenError {
    bool present = false;
    GUID guid{};
    std::wstring source, description;
};
inline SeenError take_error() {
    SeenError e;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return e;
    e.present = true;
    info->GetGUID(&e.guid);
    BSTR s = nullptr;
    info->GetSource(&s);
    e.source = s ? s : L"";
    SysFreeString(s);
    info->GetDescription(&s);
    e.description = s ? s : L"";
    SysFreeString(s);
    info->Release();
    return e;
}

/// Registers mepcore's classes and the bridge, into a registry file under test-tmp/`folder` of
/// this process's own.
inline void register_in_process(const char* folder) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(SUITE_BINARY_DIR) / "test-tmp" / folder;
    fs::create_directories(dir);
    fs::path reg = dir / ("registry-" + std::to_string(::getpid()) + ".reg");
    ::setenv("CADHOST_REGISTRY", reg.c_str(), 1);
    mepcore::RegisterEntityClasses();
    ASSERT_EQ(DllRegisterServer(), S_OK);
}

}  // namespace bridge_test

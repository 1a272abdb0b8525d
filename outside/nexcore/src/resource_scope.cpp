// Making a plug-in's resources current: the module is told by the address of the caller, so a
// plug-in needs no handle of its own to pass around (its code calls the kernel from its own
// shared object).
#include "nexcore/resource_scope.h"

#include "platform/host/docman.h"
#include "platform/mfc/ui/resources.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::map<const void*, ui::ResourceModule*>& modules() {
    static std::map<const void*, ui::ResourceModule*> m;
    return m;
}

const void* module_base(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info)) return nullptr;
    return info.dli_fbase;
}

}  // namespace

void nexcore::AttachModuleResources(ui::ResourceModule* module) {
    const void* base = module_base(__builtin_return_address(0));
    std::lock_guard lock(g_mutex);
    if (module) modules()[base] = module;
    else modules().erase(base);
}

TResourceScope::TResourceScope() {
    const void* base = module_base(__builtin_return_address(0));
    ui::ResourceModule* module = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto it = modules().find(base);
        if (it != modules().end()) module = it->second;
    }
    if (!module) return;
    acDocManager->pushResourceHandle(module->handle());
    pushed_ = true;
}

TResourceScope::~TResourceScope() {
    if (pushed_) acDocManager->popResourceHandle();
}

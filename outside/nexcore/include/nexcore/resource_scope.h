#pragma once
// TResourceScope: the calling plug-in's resources (dialog templates, strings, menus) are current
// for one scope. Each plug-in attaches its resource table once, at load, with
// AttachModuleResources; the scope finds the table of the module that creates it.
namespace ui { class ResourceModule; }

namespace nexcore {
/// Records `module` as the resource table of the calling shared object (plug-in or program).
/// A second call from the same object replaces the first; null detaches it (at unload).
void AttachModuleResources(ui::ResourceModule* module);
}  // namespace nexcore

class TResourceScope {
public:
    /// Pushes the calling module's resources; a module that attached none pushes nothing.
    TResourceScope();
    /// Pops exactly what the constructor pushed.
    ~TResourceScope();
    TResourceScope(const TResourceScope&) = delete;
    TResourceScope& operator=(const TResourceScope&) = delete;

private:
    bool pushed_ = false;
};

#pragma once
// The dialog template of the envelope search's progress panel.
namespace ui {
class ResourceModule;
}

namespace insolar::optimisation {
/// The module that holds template 1141 (the progress panel).
ui::ResourceModule& progress_resources();
}  // namespace insolar::optimisation

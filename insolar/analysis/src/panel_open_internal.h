#pragma once
// Opening and closing the analysis commands' modeless panels, each held by a pointer of its own
// class that its PostNcDestroy clears.
#include "analysis_resources.h"

#include "platform/mfc/ui/resources.h"

namespace insolar::analysis {

/// Destroys the panel `open` points at, if any (its PostNcDestroy deletes it and clears `open`).
template <class Panel>
void close_panel(Panel*& open) {
    if (open) open->DestroyWindow();
}

/// Creates a `Panel` on its template with the analysis resources current, shows it and keeps it
/// in `open` (closing the one held there first); null when it cannot be created.
template <class Panel>
Panel* open_panel(Panel*& open) {
    close_panel(open);
    ui::ResourceScope resources(analysis_resources());
    auto* panel = new Panel(nullptr);
    if (!panel->Create(Panel::IDD, nullptr)) {
        delete panel;
        return nullptr;
    }
    open = panel;
    panel->ShowWindow(SW_SHOW);
    return panel;
}

}  // namespace insolar::analysis

#pragma once
// Plots of a drawing's model space: PNG, SVG or PDF (chosen by the file name's extension), drawn
// through worldDraw with the ACI palette on a white sheet and a CJK font for texts.
#include "platform/result.h"

#include <string>

class AcDbDatabase;

namespace platform::host {

struct PlotOptions {
    int width_px = 1600;       // raster size: the longer side of a PNG; SVG/PDF use points
    double margin = 0.04;      // fraction of the drawing's extents added around it
    std::string font = "WenQuanYi Micro Hei";
};

/// Plots model space to `path` (written through a temporary file). Fails for an unknown
/// extension or when the file cannot be written; an empty drawing gives an empty white sheet.
[[nodiscard]] Result<void> plot_model_space(AcDbDatabase& db, const std::string& path, const PlotOptions& options = {});

}  // namespace platform::host

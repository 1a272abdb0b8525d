#pragma once
// Plots of a drawing's model space: PNG, SVG or PDF (chosen by the file name's extension), drawn
// through worldDraw with the ACI palette on a white sheet and a CJK font for texts.
#include "platform/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AcDbDatabase;

namespace platform::host {

struct GiPrimitive;

/// A plot's page: pixels for PNG, points for SVG and PDF.
struct PlotSize {
    int width = 0, height = 0;
};

/// A window of the drawing in drawing units: its lower left and upper right corners.
struct PlotWindow {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct PlotOptions {
    int width_px = 1600;       // raster size: the longer side of a PNG; SVG/PDF use points
    double margin = 0.04;      // fraction of the drawing's extents added around it
    std::string font = "WenQuanYi Micro Hei";
    /// A fixed page: the drawing is fitted into it, centred (`width_px` is then unused).
    std::optional<PlotSize> size;
    /// The part of the drawing plotted, without margin, in place of its extents: fitted into the
    /// page and centred, or setting the page's shape when no size is given.
    std::optional<PlotWindow> window;
};

/// Reads a page size written "WxH" ("2400x1800"): whole numbers from 1 to 30000. Fails naming
/// the text otherwise.
[[nodiscard]] Result<PlotSize> parse_plot_size(const std::string& text);
/// Reads a window written "X1,Y1,X2,Y2" (two opposite corners, drawing units, in either order).
/// Fails naming the text unless they are four finite numbers spanning a window of some width and
/// height.
[[nodiscard]] Result<PlotWindow> parse_plot_window(const std::string& text);
/// Checks that `path` names a kind of plot we write (.png, .svg or .pdf, in any case).
[[nodiscard]] Result<void> check_plot_path(const std::string& path);

/// Plots model space to `path` (written through a temporary file). Fails for an unknown
/// extension or when the file cannot be written; an empty drawing gives an empty white sheet.
[[nodiscard]] Result<void> plot_model_space(AcDbDatabase& db, const std::string& path, const PlotOptions& options = {});

/// Where a view puts the drawing on a picture: drawing point (centre_x, centre_y) at the middle of
/// the picture, `scale` pixels a drawing unit, y up.
struct ViewMapping {
    double centre_x = 0, centre_y = 0, scale = 1;
};

/// Draws recorded primitives onto a picture of `width` x `height` pixels (rows top-down, each
/// pixel 0x00RRGGBB, as cairo's RGB24 and the framework's bitmaps keep them), cleared to white
/// first, in the plot's colours and font. An empty picture gets nothing; a scale or centre that is
/// not finite (or a scale not above 0) leaves the picture white.
void draw_primitives(const std::vector<GiPrimitive>& primitives, const ViewMapping& view, int width, int height,
                     std::uint32_t* pixels, const std::string& font = "WenQuanYi Micro Hei");

}  // namespace platform::host

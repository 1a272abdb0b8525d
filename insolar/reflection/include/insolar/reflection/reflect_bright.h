#pragma once
// The brightness chart of one glass face ("亮度分析"): how bright the sunlight that the face's glass
// mirrors is at a picked point of the face, minute by minute over the analysis span, drawn as a
// chart with hours across and Cd/m2 up, which the user drags into place.
#include "insolar/shell/ui/sun_setup.h"

/// The analysis settings dialog without its interval controls: the chart samples every minute.
class CDlgBrightSetup : public CDlgSunSetup {
public:
    CDlgBrightSetup(CWnd* parent, UINT template_id);
    /// The base's set-up, then the interval edit, its label, its spin control and its unit hidden.
    BOOL OnInitDialog() override;
};

namespace insolar::reflection {

/// Sizes of a brightness chart, in drawing units, for a span of minutes, the largest brightness
/// and the drawing's print scale.
struct BrightChartLayout {
    double text_height = 0;   // 3.5 paper units
    int first_hour = 0;       // start div 60
    int hours = 0;            // hours across: end div 60 - start div 60, one more for a part hour
    double hour_width = 0;    // 4 text heights
    double step_height = 0;   // 3 text heights for every 1000 Cd/m2
    int steps = 0;            // 1000 Cd/m2 steps up: 5 for each 5000 begun by the largest brightness
    double width() const { return hours * hour_width; }
    double height() const { return steps * step_height; }
};
BrightChartLayout LayoutBrightChart(int start, int end, double max_brightness, double print_scale);

}  // namespace insolar::reflection

/// Asks the settings (CDlgBrightSetup, "亮度分析"), then for each picked face of a curtain wall or
/// building on the curtain-wall layer ("\n请选择一个墙面<退出>:") samples the brightness mirrored
/// at the picked point from the span's start to its end minute by minute (minutes with the sun at
/// or below the horizon, or shining on the back of the face or along it, give none) and lets the
/// user drag the chart into place; a cancelled drag erases that chart. A face whose glass type is
/// not in the library shows " 幕墙材料无效！" and the next pick follows. Ends when a pick fails.
void TReflectBright();

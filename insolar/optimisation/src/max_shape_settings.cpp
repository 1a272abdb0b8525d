// The process-wide settings of the envelope search commands.
#include "insolar/optimisation/max_shape_settings.h"

#include "nexcore/drawing.h"

namespace insolar::optimisation {

MaxShapeSettings& max_shape_settings() {
    static MaxShapeSettings settings;
    return settings;
}

double drawing_unit_factor() { return DocGetCurMeterUnitDraw() ? 0.001 : 1.0; }

}  // namespace insolar::optimisation

#pragma once
// The coordinate limit of building models, as the building commands apply it: they stop there.
class TPickEntSet;

namespace insolar::model {

/// Largest absolute x or y of a model's extents that the analysis takes without loss of
/// precision (drawing units, the same in millimetre and metre drawings); the limit itself passes.
constexpr double kModelCoordinateLimit = 2e7;

/// True, after the core's coordinate warning has been shown, when the extents of `set` reach
/// beyond the coordinate limit.
bool model_beyond_coordinate_limit(TPickEntSet& set);

}  // namespace insolar::model

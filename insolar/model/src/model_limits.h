#pragma once
// The coordinate limit of building models, shared by the building commands.
class TPickEntSet;

namespace insolar::model {

/// Largest absolute x or y of a model's extents that the analysis takes without loss of
/// precision (drawing units, the same in millimetre and metre drawings); the limit itself passes.
constexpr double kModelCoordinateLimit = 2e7;

/// True, after telling the user with a message box, when the extents of `set` reach beyond the
/// coordinate limit; the building commands then stop without changing anything.
bool model_beyond_coordinate_limit(const TPickEntSet& set);

}  // namespace insolar::model

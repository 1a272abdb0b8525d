#pragma once
// The pictures of the preview's two shapes on the radio buttons of the material editor and the
// texture-mapping dialog: a shaded sphere and a cube in perspective, drawn here at start-up.
#include "platform/mfc/ui/resources.h"

namespace paintwork {

/// Bitmap ids of the two radio pictures.
enum : unsigned { kSphereBitmap = 216, kCubeBitmap = 215 };
/// Side of both pictures in pixels.
constexpr int kShapeBitmapSide = 32;

/// A sphere lit from the upper left, on the button face grey.
ui::BitmapTemplate sphere_bitmap();
/// A cube seen from above and from the right in perspective, its three visible faces lit from the
/// upper left and outlined, on the button face grey.
ui::BitmapTemplate cube_bitmap();
/// Adds both pictures to `module` unless it holds them already.
void add_shape_bitmaps(ui::ResourceModule& module);

}  // namespace paintwork

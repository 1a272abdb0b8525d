#pragma once
// The envelope search command: the user picks the windows to protect, the existing buildings, the
// proposed outlines with their heights and the red line, sets the search, and watches the best
// envelope appear as slabs after every pass. Each pass runs on a worker thread of its own, which
// the command owns and joins; while it runs the command thread applies the progress panel's
// updates and reads no input line. After each written pass one line decides: an empty line runs
// the next pass, "@1" or "@CLOSE" ends the search as "结束" does, other lines go to the panel.
#include <functional>

class TShaper;

/// The command TMaxShape.
void TMaxShape();

/// Writes the best candidate of `shaper` as one slab per unit (on LAY_SUN_BUILD, colour 2): the
/// slabs of an earlier write are rewritten in place, and recreated when they were erased. Adds the
/// candidate's volume as a percentage of the largest possible one to the panel's chart.
void WriteBestShape(TShaper& shaper);

namespace insolar::optimisation {

/// A test's look inside the command: called on the command thread after each pass has ended
/// (before anything of it is written) with the search; null: none.
using PassEndHook = std::function<void(TShaper& shaper)>;
void set_pass_end_hook(PassEndHook hook);

}  // namespace insolar::optimisation

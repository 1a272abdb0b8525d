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

/// The passes of a prepared search (units made): while the panel runs, each pass on a worker
/// thread of its own, published as the current worker, while this thread applies the panel's
/// updates; after a completed pass its best candidate is written (WriteBestShape) and one line
/// decides about the next, as TMaxShape describes. A pass the panel's end stopped writes nothing.
/// Returns the number of passes written.
int run_search(TShaper& shaper);

/// A test's hand in the wait for a pass: called on the command thread at every turn of the wait,
/// with the number of the pass (0 for the initialisation); null: none.
using PassWaitHook = std::function<void(TShaper& shaper, int pass)>;
void set_pass_wait_hook(PassWaitHook hook);

}  // namespace insolar::optimisation

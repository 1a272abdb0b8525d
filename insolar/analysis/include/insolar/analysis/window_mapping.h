#pragma once
// Windows placed from an unfolded elevation: one side of a building outline drawn flat in plan as a
// rectangle (side length by building height), window outlines drawn in it by the user, and the
// sunlight windows they stand for inserted on the side.

/// Draws the unfolded side picked on a building outline as a rectangle on the temporary layer from
/// a picked lower left corner, and leaves the current layer at "0", where window outlines are
/// drawn.
void TExpBudSide();
/// Inserts a sunlight window on the picked side for every window outline selected in its unfolded
/// elevation: at the outline's distance from the elevation's left edge, with its width and height,
/// its bottom above the building's base as the outline's above the elevation's base line. Floor
/// numbers are asked for floor by floor, or found from the heights of the outlines.
void TMapSunWin();

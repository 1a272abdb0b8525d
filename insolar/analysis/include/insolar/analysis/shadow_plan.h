#pragma once
// TShadow2d: the shadows of the selected buildings and obstructions on a horizontal plane at
// chosen moments, one coloured, labelled and grouped region (or set of outlines) per moment.

/// The command: asks the obstructions and its dialog, then per moment writes the united shadow
/// (less the sections of the buildings the plane cuts) on LAY_SUN_SHADOW in the moment's colour,
/// carrying "日照时刻", with its clock label beyond the shadow's far tip, all in one unnamed group.
/// A cancel writes nothing; a break keeps the moments written.
void TShadow2d();

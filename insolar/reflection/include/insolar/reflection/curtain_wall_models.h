#pragma once
// The commands that make and edit curtain-wall models: EditCurtainWallModel (glass type, and for
// walls elevation, height and outer side), NumberCurtainWall (the number the glare tables name a
// wall by, with an optional label) and MakeCurtainWallFromModel (3D models moved to the curtain-wall
// layer with a glass type).

/// Picks one curtain-wall model and opens "幕墙编辑" for a wall, "幕墙材料" for any other model.
/// OSMODE is 512 (nearest) while it runs and as it was afterwards, however it ends.
void EditCurtainWallModel();
/// Asks for a number (Enter clears it), picks one curtain-wall model and stores the number as the
/// third item of its "_VSK_TLEA" data; a model without a glass type there gets an empty one. Then
/// asks where to put a label of the number ("\n标注位置<不标>: "), also when nothing was picked.
void NumberCurtainWall();
/// Moves the selected 3D models to the curtain-wall layer with the glass type chosen in "幕墙材料";
/// a model keeps its own glass type when none was chosen. Cancel changes nothing.
void MakeCurtainWallFromModel();

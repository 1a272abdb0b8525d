#pragma once
// TReflectWinTbl: for every named building of a curtain-wall relation table "主客体关系表", the
// table "%s楼窗光污染分析表" of all its sunlight windows with the reflected light of the curtain
// walls the relation table assigns to it: the present state alone, or before and after
// construction side by side when building groups are marked as proposed.
#include "nexcore/tdptrlist.h"

class TSunBuildingEx;
class TSunGlassWall;

/// The building-window glare tables command.
void TReflectWinTbl();

/// Puts the drawing's numbered curtain walls into the building models: every curtain-wall model
/// with curtain-wall data ("_VSK_TLEA") becomes a curtain wall, kept when it has faces, in the model
/// whose name equals its "_INSOLAR" building name (label comparison); a model is made with the
/// wall's name and group when there is none yet. Walls without a building name go to `unnamed`.
/// The number of walls kept.
int AddCurtainWallsToModels(TDPtrList<TSunBuildingEx>& models, TDPtrList<TSunGlassWall>& unnamed);

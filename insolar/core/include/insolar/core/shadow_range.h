#pragma once
// Shadow ranges of buildings at a test height: the area a building's shadow sweeps over a plane
// during the analysis period (TSunAnaParam::GetShadowTrace, GetShadowRange, GetBuildingShadow).
#include "insolar/core/sun_building.h"

/// Non-zero: TSunAnaParam::GetBuildingShadow limits tall buildings to the building height limit
/// and the object range. 0 at load; the range commands set it from TSunConfig::Flags just before
/// they compute ranges.
extern unsigned char g_bLimitObjScope;

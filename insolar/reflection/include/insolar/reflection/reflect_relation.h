#pragma once
// The subject/object relation table of reflected light TReflectSubObjTbl "主客体关系表": for every
// named object building, the numbered curtain walls whose mirrored sunlight reaches its plan during
// a span. The building glare tables take their walls per building from it.
class AcDbRegion;
class TSunGlassWall;

/// The command: selects numbered curtain walls and the named object buildings, asks the span and
/// the analysis height ("主客体分析") and the table point, and writes the table, one row per
/// building in label order with the wall numbers joined by ", " (a building whose plan cannot be
/// built reads "无法创建投影区域，请检查模型!"). Cancelled input or a user break adds nothing.
void TReflectSubObjTbl();

/// True when one of the wall's flattened reflection regions overlaps `plan`; a boolean operation
/// that fails counts as no overlap. Neither the wall's regions nor `plan` change.
bool WallReflectMeetsRegion(const TSunGlassWall& wall, const AcDbRegion& plan);

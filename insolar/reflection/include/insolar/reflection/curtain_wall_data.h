#pragma once
// The curtain-wall data on building models: the glass type (and a number) under the registered
// application "_VSK_TLEA", and the selection filter of curtain-wall models.
#include "platform/mfc/cstring.h"

class AcDbObject;
struct resbuf;

/// The application name of the curtain-wall data.
inline constexpr const wchar_t* kCurtainWallApp = L"_VSK_TLEA";

/// Stores `name` as the glass type of `entity` (open for write): the first item after the
/// application name, made a 1000 string; the number and any further items stay. Registers the
/// application in the drawing when it is missing.
void SetCurtainWallGlassType(AcDbObject* entity, const wchar_t* name);
/// The glass type of `entity`: the first item after the application name when it is a 1000 string,
/// else empty. Registers the application in the drawing when it is missing, as the writer does.
void GetCurtainWallGlassType(const AcDbObject* entity, CString& name);
/// The filter of curtain-wall models on the layer LAY_CURTWALL (slabs, closed polylines and circles
/// thicker than 10 mm, balconies, roofs, landforms, 3D solids, polyface meshes, 3D faces, walls) as
/// an OR of ANDs; the caller frees the chain (acutRelRb, or a TRBList).
resbuf* BuildCurtainWallFilter();

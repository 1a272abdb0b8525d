#pragma once
// Render materials of the drawing through the render module: whether a material exists, defining
// one and attaching it to a layer, reading one back, and redefining one under a new name. The
// caller has bound the module (open_render_api) first.
#include "nexcore/acstring.h"
#include "nexcore/material.h"
#include "platform/host/render_api.h"

/// 1 when the drawing's materials (a listing request) hold the record's name, compared without
/// regard to case; 0 for a record without a name, a failed listing or no match.
int RenderMaterialExists(const AvRmatParam* param);
/// RenderMaterialExists for the material's name; 0 when the material does not convert.
int MaterialExistsInDrawing(const CMaterialData& material);
/// Sends the material as a redefinition when the drawing holds it, else as a new definition, then
/// attaches it to `layer` (GBK); 1 when both succeeded.
int DefineAndAttachToLayer(const CMaterialData& material, const char* layer);
/// Reads the drawing material `name` (GBK) back into `material`; 1 on success, else 0 with the
/// material unchanged.
int ReadDrawingMaterial(const char* name, CMaterialData& material);
/// Overwrites the drawing material `current` with the definition of `material`, under the
/// material's own name (a rename when it differs). The definition is built in a temporary material
/// whose definition and attributes are copied onto the material's RM_SDB reference; whatever fails,
/// the temporary material is gone when this returns and `material` keeps its name. A new name that
/// another drawing material has already is refused before anything is sent. 1 on success, else 0.
int ReplaceDrawingMaterial(const CMaterialData& material, const char* current);

namespace paintwork::render {
/// A name for the temporary material that no material of the drawing has: "vsk_temp", else
/// "vsk_temp" followed by the first free number from 1.
TACString temporary_material_name();
}  // namespace paintwork::render

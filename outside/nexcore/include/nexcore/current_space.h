#pragma once
// Appending to the drawing's current space. The host edits model space only, so the current space
// is model space.
#include "platform/host/dbid.h"

class AcDbDatabase;
class AcDbEntity;

namespace VskExport {
/// Appends `entity` to the current space of `db` (null: the current drawing), which is its model
/// space, and returns its id; with `close` non-zero the entity is closed, else left open for
/// write. On failure the null id and the entity stays the caller's.
AcDbObjectId AddToCurrentSpace(AcDbEntity* entity, int close = 1, AcDbDatabase* db = nullptr);
}  // namespace VskExport

#pragma once
// Lists of the current drawing: the records of a symbol table that match a pattern, the entities of
// a block, and the render material references of a block by material name.
#include "nexcore/acstring.h"

#include "platform/host/dbid.h"

#include <vector>

/// The names (ANSI) of the records of one symbol table of the current drawing.
class TSymbolStringList : public TACStringList {
public:
    /// Empties the list, then appends, in table order, the name of every record of `table`
    /// ("LAYER", "STYLE" or "LTYPE", any case) that matches `pattern` (the host's wildcards without
    /// regard to case, comma-separated patterns and "~"; null or empty: every record). The count
    /// appended; 0 for another table or without a drawing.
    int Init(const wchar_t* table, const char* pattern = nullptr);
    /// Sorts the names by C string comparison of their bytes.
    void SortByName();
};

/// The entities of block table record `block`, in its order; none when it cannot be opened.
std::vector<AcDbObjectId> BlockEntityIds(AcDbObjectId block);

/// The reference of the render module's material block "RM_SDB" inside block table record `block`
/// (model space, usually) whose material ("AVE_MATERIAL" data, first text) is `name`, compared
/// without regard to case; the first one in the block's order. A null id when there is none.
AcDbObjectId MaterialName2IdFromBlock(AcDbObjectId block, const char* name);

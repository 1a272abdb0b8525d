// CMaterialData's orders.
#include "nexcore/material.h"

#include "nexcore/tdptrlist.h"

int CMaterialData::SortByItem(const CMaterialData* a, const CMaterialData* b) {
    if (const int c = nexcore::compare_ansi(a->item.c_str(), b->item.c_str(), false)) return c;
    return SortByID(a, b);
}

int CMaterialData::SortByID(const CMaterialData* a, const CMaterialData* b) {
    if (a->id != b->id) return a->id < b->id ? -1 : 1;
    return a->row < b->row ? -1 : a->row > b->row ? 1 : 0;
}

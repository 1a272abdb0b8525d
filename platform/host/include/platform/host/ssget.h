#pragma once
// Selection sets and entity picking. A set is named by an ads_name and lives until acedSSFree.
// Selection reads answers from the current reader:
//   ALL | W p1 p2 | C p1 p2 | F p1 p2 ... | L | P | R | A | a point | empty line (done)
// and keeps the entities that pass the filter (a result-buffer chain of DXF group codes):
//   (0 . "LINE,LWPOLYLINE") types with wildcards; (8 . "WALL*") layers; (2 . "BLK?") block names;
//   exact codes (70 . 1); -4 relational tests "<", "<=", ">", ">=", "=", "!=", "/=", "<>", "*",
//   "&" (some bits), "&=" (all bits) before the group they test; -4 "<OR" ... "OR>", "<AND" ...
//   "AND>", "<NOT" ... "NOT>", "<XOR" ... "XOR>" nesting; (1001 . "APP") entities with that
//   application's extended data. Top-level items are ANDed. Custom entities are tested through
//   their DXF name and the groups they write.
#include "platform/host/adsent.h"
#include "platform/host/resbuf.h"

#include <cstdint>
#include <memory>
#include <string>

/// Selects entities into a new set `ss`.
///   str null        interactive selection with the default prompt "Select objects: "
///   ":$"            interactive with custom prompts: pt1 points to two ACHAR* (select, remove)
///   ":S"            single: the first selection step ends the selection
///   "X"             every entity of the drawing that passes the filter
///   "C" / "W"       crossing / window between pt1 and pt2 (ads_point)
///   "F"             fence: pt1 is a resbuf chain of points
///   "I"             the pick-first set
///   "L" / "P"       the last entity made / the previous selection
/// RTNORM with a non-empty set; RTERROR when nothing was selected (no set is made); RTCAN on
/// @ESC or the end of the input.
int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int acedSSFree(const ads_name ss);
int acedSSLength(const ads_name ss, std::int32_t* len);
/// The entity at index `i`; RTERROR past the end.
int acedSSName(const ads_name ss, std::int32_t i, ads_name entres);
/// Adds `ename` to `ss` (null ename: makes an empty set in `result`; null ss: a new set with
/// ename). The result names the same set as ss.
int acedSSAdd(const ads_name ename, const ads_name ss, ads_name result);
int acedSSDel(const ads_name ename, const ads_name ss);
/// RTNORM when `ename` is in `ss`, else RTERROR.
int acedSSMemb(const ads_name ename, const ads_name ss);
/// Sets the pick-first set (null clears it); the grip set is ignored headless.
int acedSSSetFirst(const ads_name pset, const ads_name unused);
/// The pick-first set as a selection set in a RTPICKS buffer (null when empty).
int acedSSGetFirst(resbuf** gset, resbuf** pset);

/// Picks one entity at a point answer (within PICKBOX drawing units). RTNORM, RTERROR when
/// nothing is there, RTNONE on Enter, RTKWORD, RTCAN.
int acedEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres);

class AcDbEntity;
namespace platform::host {
namespace editor { struct PreparedFilter; }
/// A selection filter read once, for testing many entities: the test of entity_matches_filter.
class EntityFilter {
public:
    explicit EntityFilter(const resbuf* filter);
    ~EntityFilter();
    EntityFilter(const EntityFilter&) = delete;
    EntityFilter& operator=(const EntityFilter&) = delete;
    /// Whether the open entity `ent` passes (null filter: true; malformed filter: false). Only
    /// the groups of the codes the filter names are read from the entity.
    bool matches(AcDbEntity* ent) const;

private:
    std::unique_ptr<editor::PreparedFilter> prepared_;
    bool any_;
};
/// The filter test used by selection, for callers that hold an open entity (null filter: true).
/// A malformed filter matches nothing.
bool entity_matches_filter(AcDbEntity* ent, const resbuf* filter);
/// The same test over every group the entity writes, whatever the filter looks at: the slower
/// reference entity_matches_filter is checked against.
bool entity_matches_filter_all_groups(AcDbEntity* ent, const resbuf* filter);
/// Checks a filter's structure; the message says what is wrong.
bool filter_is_valid(const resbuf* filter, std::wstring* message = nullptr);
/// Adds to the selection set `into` the entities of set `from` that it lacks, in `from`'s order,
/// or with `remove` takes out those that `from` holds: one pass over each set, where asking
/// entity by entity scans `into` for each. RTNORM, or RTERROR when either names no set.
int combine_sets(const ads_name into, const ads_name from, bool remove);
}  // namespace platform::host

/// Wildcard match of `string` against `pattern` as the selection filters match texts, without
/// regard to case: "*", "?", "#" (a digit), "@" (a letter), "." (neither), "[...]", "~" before a
/// pattern negates it, "," separates patterns and "`" quotes the next character. RTNORM when it
/// matches, else RTERROR (also for a null argument).
int acutWcMatch(const ACHAR* string, const ACHAR* pattern);

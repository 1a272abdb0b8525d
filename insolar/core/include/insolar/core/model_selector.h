#pragma once
// Selection of the building model: turns the user's selection (or the whole drawing) into
// extruded buildings, face obstructions, windows and whole analysis models, optionally grouped by
// building name. Almost every analysis command selects its model here.
#include "nexcore/selection.h"
#include "nexcore/tdptrlist.h"

class TSunBuilding;
class TShadowSource;
class TSunBuildingEx;

/// Built by a command on the stack. Every selection goes through the building-model filter
/// (BuildSunModelFilter), clears the drawing's pick-first set first, warns through
/// CheckModelCoordinates when the selection lies far from the origin, and hands every record it
/// makes to the caller's lists at once (their owns flag decides who deletes them).
class TSunModelSelector {
public:
    /// Flag bits.
    static constexpr int kSelectAll = 1;      // the whole drawing, without prompting
    static constexpr int kAddSet = 2;         // AddSet joins every selection
    static constexpr int kSubtractSet = 4;    // SubtractSet leaves every selection (after AddSet joined)
    static constexpr int kReadXData = 8;      // records read their "_INSOLAR" names and groups
    static constexpr int kNoSunBlocks = 16;   // window and point blocks are dropped before any record is made

    /// How a selection keeps buildings: as buildings, as obstructions when their outline has
    /// arcs, or always as obstructions.
    enum class BuildingAs : int { Building, SourceIfArcs, Source };

    explicit TSunModelSelector(int flags = 0) : Flags(flags) {}
    TSunModelSelector(const TSunModelSelector&) = delete;
    TSunModelSelector& operator=(const TSunModelSelector&) = delete;

    /// Buildings (closed outlines of at least two points higher than VskGeLib::_DIST_SNAP) and
    /// obstructions with at least one face; other objects are dropped. The selection's status:
    /// RTNORM, RTCAN, or RTERROR when nothing was selected; nothing is added unless RTNORM.
    int SelectBuildings(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& sources, const wchar_t* prompt);
    /// As SelectBuildings, but a building whose outline has arcs becomes an obstruction of its
    /// extruded outline (arcs as chords).
    int SelectBuildingsSplitArcs(TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& sources,
                                 const wchar_t* prompt);
    /// Every selected object as an obstruction: buildings as their extruded outlines.
    int SelectShadowSources(TDPtrList<TShadowSource>& sources, const wchar_t* prompt);
    /// A new owning model (the caller deletes it) of the selected buildings, obstructions and
    /// window and point blocks, with its extents computed; null unless the selection gave RTNORM.
    TSunBuildingEx* SelectModel(const wchar_t* prompt);
    /// Resets `models`, then makes one owning model per building name from the selected objects
    /// that carry "_INSOLAR" data (names always read): the first object of a name gives the
    /// model's name and group; a later one of another group (ignoring case) is still added, with
    /// a warning on the command line. Objects without a name are dropped. RTERROR when no model
    /// results; otherwise the selection's status.
    int SelectBuildingGroups(TDPtrList<TSunBuildingEx>& models, const wchar_t* prompt);
    /// Resets `models`, then groups every named building and obstruction of the whole drawing
    /// (model objects with "_INSOLAR" data; no prompt) into owning models by building name, as
    /// SelectBuildingGroups does; AddSet and SubtractSet apply as the flags say. Each model's
    /// extents are computed. RTERROR when no model results, else RTNORM.
    int SelectAllBuildingGroups(TDPtrList<TSunBuildingEx>& models);
    /// The buildings and obstructions of the whole drawing (model objects with "_INSOLAR" data;
    /// names always read) whose group equals `group` ignoring case; obstructions are kept even
    /// without faces. RTNORM, also when nothing matches `group`; RTERROR when the drawing has no
    /// such objects at all. Of the flags only kNoSunBlocks is read.
    int SelectGroup(const wchar_t* group, TDPtrList<TSunBuilding>& buildings, TDPtrList<TShadowSource>& sources);

    int Flags;
    TPickEntSet AddSet{TPickEntSet::kAutoFree};
    TPickEntSet SubtractSet{TPickEntSet::kAutoFree};

private:
    /// The common front end: pick-first cleared, selection by the flags, the two sets applied,
    /// the coordinate check. The selection's status.
    int select(TPickEntSet& set, const resbuf* filter, const wchar_t* prompt);
    int read_xdata() const { return (Flags & kReadXData) ? 1 : 0; }
    /// Selects and classifies every object; buildings go to `buildings` or, as `as` says, to
    /// `sources` (then `buildings` may be null).
    int select_records(TDPtrList<TSunBuilding>* buildings, TDPtrList<TShadowSource>& sources, const wchar_t* prompt,
                       BuildingAs as);
};

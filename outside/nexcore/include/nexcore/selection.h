#pragma once
// Entities and selection sets of the kernel over the host's editor: TEntitySet is one entity
// with access to its DXF groups and extended data; TPickEntSet a host selection set with
// selection modes, set arithmetic, erasing, recording of new entities, extents and groups.
// Group access works on custom entities through the groups they file, as on host entities.
#include "nexcore/wcstring.h"

#include "platform/host/dbmain.h"
#include "platform/host/resbuf.h"

#include <cstdint>
#include <vector>

class TPickEntSet;

class TEntitySet {
public:
    TEntitySet() = default;
    explicit TEntitySet(const ads_name entity);
    explicit TEntitySet(AcDbObjectId id);
    TEntitySet(const TEntitySet& other);
    TEntitySet& operator=(const TEntitySet& other);
    ~TEntitySet();

    /// True when there is no entity.
    int operator!() const { return name_[0] == 0; }
    const std::intptr_t* Name() const { return name_; }
    AcDbObjectId ObjectId() const;
    /// Takes another entity (null: none); cached groups are dropped.
    void Set(const ads_name entity);

    /// The DXF name ("LINE", "VSK_SLAB"), empty without an entity.
    TWCString GetType() const;
    /// True when the type matches one of `types` (comma-separated, wildcards, any case).
    bool Is(const wchar_t* types) const;
    /// True when the entity passes the selection filter `filter` (null: true).
    bool MatchBase(const resbuf* filter) const;

    /// A copy of the entity's groups (-1, 0, its DXF groups, then the extended data of every
    /// application); the caller frees it with acutRelRb. Null without an entity.
    resbuf* GetGroups() const;
    /// The first group `code` (1000+ codes: of the extended data). False when missing; the
    /// value is then left as it was.
    bool GetData(int code, double& value);
    bool GetData(int code, int& value);
    bool GetData(int code, TWCString& value);
    bool GetData(int code, AcGePoint3d& value);
    /// Changes the first group `code` (adds it when missing) in the entity's groups; Modify
    /// writes the changes into the drawing. False without an entity or for codes -1, 0, 5, 100.
    bool SetData(int code, double value);
    bool SetData(int code, int value);
    bool SetData(int code, const wchar_t* value);
    bool SetData(int code, const AcGePoint3d& value);
    /// Writes the groups changed by SetData back into the entity: RTNORM, or RTERROR when the
    /// entity cannot be opened for write or refuses a value (then it keeps what it had).
    int Modify();
    /// Regenerates the entity's display; RTNORM.
    int Update();

    /// A copy of the extended data of `app` (null: all), or null. Free with acutRelRb.
    resbuf* GetXData(const wchar_t* app) const;
    /// Replaces the extended data of the applications that `xdata` names (registering them).
    int SetXData(const resbuf* xdata);
    int RemoveXData(const wchar_t* app);
    /// Registers `app` in the drawing's application table; RTNORM.
    static int AssignAppName(const wchar_t* app);

    /// Erases the entity; RTNORM.
    int Erase();
    /// Highlights (3) or unhighlights (4) the entity, or redraws it (1); RTNORM.
    int Redraw(int mode);
    /// `next` becomes the entity after this one (attributes follow their insert); RTNORM, or
    /// RTERROR at the end.
    int GetNext(TEntitySet& next) const;
    /// This becomes the last entity of the drawing; RTNORM, or RTERROR in an empty drawing.
    int GetLast();
    /// The entity's extents; false without geometry.
    bool GetExtend(AcGePoint3d& min, AcGePoint3d& max) const;

    /// Lets the user pick one entity that passes `filter`: a pick that misses or does not pass
    /// says so and asks again. RTNORM, RTNONE (Enter), RTKWORD, RTCAN. `picked` gets the point.
    int FilterSelect(const wchar_t* prompt, const resbuf* filter, AcGePoint3d* picked = nullptr);
    /// Asks for a point and takes the entity passing `filter` nearest to it within `dist`
    /// (drawing units); a point with none near says so and asks again. RTNORM, RTNONE, RTKWORD,
    /// RTCAN. `picked` gets the point.
    int FilterSelect1(double dist, const wchar_t* prompt, const resbuf* filter, AcGePoint3d* picked = nullptr);

private:
    bool load_groups();
    resbuf* find(int code) const;
    resbuf* change(int code);

    ads_name name_ = {0, 0};
    resbuf* groups_ = nullptr;      // cached by GetData/SetData
    std::vector<int> changed_;      // codes SetData changed since the groups were read
};

class TPickEntSet {
public:
    /// Mode bit 2: the host set is freed with this object; without it the set is left to whoever
    /// holds its name (the pick-first set).
    static constexpr int kAutoFree = 2;
    explicit TPickEntSet(int mode = kAutoFree) : mode_(mode) {}
    /// A new set with the same entities.
    TPickEntSet(const TPickEntSet& other);
    TPickEntSet& operator=(const TPickEntSet&) = delete;
    ~TPickEntSet();

    /// Replaces the set by a host selection: "X" (the drawing, through `filter`), "C" / "W"
    /// (corners p1 and p2, ads_point), "F" (p1 a result-buffer chain of fence points), ":$" (p1
    /// two prompts), "L", "P", "I", or null (interactive). The host's status.
    int Get(const wchar_t* mode, const void* p1 = nullptr, const void* p2 = nullptr, const resbuf* filter = nullptr);
    int Length() const;
    /// Entity `i` (empty past the end).
    TEntitySet operator[](int i) const;
    bool GetName(int i, ads_name name) const;
    bool Contains(const ads_name entity) const;
    const std::intptr_t* Name() const { return name_; }
    int operator!() const { return Length() == 0; }
    /// Takes over the host set `ss` (freeing the one held).
    void Attach(const ads_name ss, int mode = kAutoFree);

    TPickEntSet& operator+=(const TEntitySet& entity);
    TPickEntSet& operator+=(const TPickEntSet& other);
    TPickEntSet& operator-=(const TEntitySet& entity);
    TPickEntSet& operator-=(const TPickEntSet& other);
    /// Keeps only the entities that pass `filter`, or whose type is one of `types`.
    void BaseFilter(const resbuf* filter);
    void BaseFilter(const wchar_t* types);

    /// Erases every entity not erased yet; the set keeps their names.
    int Erase();
    /// Toggles every entity between erased and not (a second call brings them back).
    int Delete();
    /// Frees the host set; the set is empty afterwards. On the pick-first set it also clears the
    /// drawing's pick-first selection.
    void Free();
    int Redraw(int mode);

    /// Starts recording: entities made until IncludeEnd are added to the set (the attributes and
    /// vertices of those made, and of the drawing's last entity before, stay with their owners).
    void IncludeBegin();
    void IncludeEnd();
    bool IsInclude() const { return recording_; }

    /// The extents of all entities; false when none has geometry.
    bool GetExtend(AcGePoint3d& min, AcGePoint3d& max) const;
    /// Makes the entities an unnamed group of the drawing; its id, or null when the set is empty.
    AcDbObjectId MakeUnnamedGroup() const;

private:
    friend TPickEntSet& DocGetPickFirst();
    void ensure();
    ads_name name_ = {0, 0};
    int mode_;
    bool recording_ = false;
    bool pick_first_ = false;
    ads_name last_before_ = {0, 0};
};

/// Interactive selection with `prompt` (for adding; removing keeps the host's prompt) through
/// `filter` into `set`. RTNORM, RTCAN, or RTERROR when nothing was selected.
int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter = nullptr);
/// One entity through `filter` (see TEntitySet::FilterSelect). Enter gives RTERROR, as a pick
/// of nothing does in the host.
int SelectEntity(const wchar_t* prompt, TEntitySet& entity, const resbuf* filter = nullptr, AcGePoint3d* picked = nullptr);
/// One pick, without asking again: `entity` gets the entity under the picked point and `picked`
/// the point (null: not wanted). RTNORM when that entity passes `filter`; a pick of nothing, or of
/// an entity that does not pass (which is said), gives RTERROR; Enter RTNONE; RTCAN.
int SelectEntity1(const wchar_t* prompt, TEntitySet& entity, AcGePoint3d* picked = nullptr,
                  const resbuf* filter = nullptr);
/// The drawing's pick-first set (refreshed on each call); its Free clears it.
TPickEntSet& DocGetPickFirst();

class AcRxClass;
class AcDbDatabase;

namespace VskExport {
/// The host's pick box (PICKBOX) in drawing units: the headless host reads PICKBOX in drawing
/// units, counted as millimetres in a metre drawing (as the host's own point picks do).
double GetApertureWcs();
/// Replaces `set` by the entities that the box between `p1` and `p2` (plan) crosses or holds,
/// of the DXF names `types` (comma-separated, any case; null or empty: every kind) on the layer
/// `layer` (null id: any layer). RTNORM with at least one entity; otherwise RTERROR and `set`
/// empty: a failed selection counts as an empty one.
int GetSafeSelection(TPickEntSet& set, const AcGePoint3d& p1, const AcGePoint3d& p2, const wchar_t* types = nullptr,
                     AcDbObjectId layer = AcDbObjectId::kNull);
/// Replaces `set` by the entities of the run-time class `cls` (or one derived from it; null: any)
/// in the box between `p1` and `p2`: mode 0 those the box crosses or holds, 1 those wholly inside
/// it. RTNORM with at least one entity, else RTERROR and `set` empty.
int GetSafeSelectionEx(TPickEntSet& set, const AcRxClass* cls, int mode, const AcGePoint3d& p1, const AcGePoint3d& p2);
/// Replaces `set` by the entities of the DXF names `types` (comma-separated): with `flag` 1
/// every one in the drawing, with 0 those the user selects. RTNORM with at least one, else the
/// host's status (RTERROR when there is none, RTCAN) and `set` empty.
int GetEntByDxf(TPickEntSet& set, const wchar_t* types, int flag);

/// Asks for the point to which `base` moves and moves every entity of `set` there. RTNORM,
/// or the host's status (the entities stay) when no point was given.
int DragMovePickSet(const wchar_t* prompt, TPickEntSet& set, const AcGePoint3d& base);
/// DragMovePickSet with the kernel's prompt "\n插入点:": RTNORM when the entities were placed.
int DragPickSet(TPickEntSet& set, const AcGePoint3d& base);

/// Appends to `ids` the entities of the block `space` ("*Model_Space") of `db` (null: the current
/// drawing) whose DXF name is one of `types` (comma-separated, any case; entities kept as proxies
/// answer with their original name). With `flag` 1 an entity whose class derives from a named one
/// counts as well. With two corners only entities whose extents lie wholly inside the box between
/// them (plan) are taken. Acad::eOk, also when none is found; an error status when the block
/// cannot be opened.
Acad::ErrorStatus GetEntityFromDatabase(AcDbObjectIdArray& ids, AcDbDatabase* db, const wchar_t* types, int flag,
                                        const wchar_t* space, const AcGePoint3d* corner1 = nullptr,
                                        const AcGePoint3d* corner2 = nullptr);
/// The model space block of `db` (null: the current drawing); null id when there is none.
AcDbObjectId GetMSpaceId(AcDbDatabase* db);
}  // namespace VskExport

// Entities and selection sets over the host's editor.
#include "nexcore/selection.h"

#include "nexcore/drawing.h"
#include "nexcore/resbuf_lists.h"

#include "platform/host/aced.h"
#include "platform/host/adsent.h"
#include "platform/host/dbdatabase.h"
#include "platform/host/dbdict.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/host/ssget.h"
#include "platform/mfc/ui/script_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <memory>

namespace {

// Copies both words of an entity or set name. A null source zeroes the target, which the classes
// here treat as empty.
void copy_name(ads_name to, const std::intptr_t* from) {
    to[0] = from ? from[0] : 0;
    to[1] = from ? from[1] : 0;
}

bool is_point_code(int code) { return host_value_kind(code) == HostValueKind::Point; }

// The DXF name an entity answers to: a kept-as-read entity's original one.
const ACHAR* dxf_type(const AcDbEntity* ent) {
    if (const auto* proxy = AcDbProxyEntity::cast(ent)) return proxy->originalDxfName();
    return ent->isA() ? ent->isA()->dxfName() : nullptr;
}

// The entity's groups as DXF tags, as the entity files them.
std::vector<DxfTag> tags_of(AcDbEntity* ent) {
    // Filed out through dxfOutFields. The tags therefore come in the order dxfInFields reads them
    // back in Modify.
    AcDbDxfFiler out(ent->database());
    ent->dxfOutFields(&out);
    return out.tags();
}

std::vector<DxfTag> tags_of(const resbuf& rb, AcDbDatabase* db) {
    AcDbDxfFiler out(db);
    // The copy's link is cut so only this one group is filed, not the rest of the chain.
    resbuf single = rb;
    single.rbnext = nullptr;
    out.writeResBuf(single);
    return out.tags();
}

// Groups of AcDbEntity itself: they belong after its subclass marker.
bool is_common_code(int code) {
    switch (code) {
    case 6: case 8: case 48: case 60: case 62: case 67: case 370: case 420: case 440: return true;
    default: return false;
    }
}

// Puts `replacement` (one group: a value, or a point's x, y, z tags) in place of group `code`
// among `tags`, or adds it where its subclass reads it.
void put_group(std::vector<DxfTag>& tags, int code, const std::vector<DxfTag>& replacement) {
    // Only the first tag with this code is replaced.
    auto at = std::find_if(tags.begin(), tags.end(), [&](const DxfTag& t) { return t.code == code; });
    if (at != tags.end()) {
        auto end = at + 1;
        // A point's y and z tags sit at code+10 and code+20 after its x tag, so they go too. For
        // code 10, the tags 10, 20 and 30 are removed.
        if (is_point_code(code))
            while (end != tags.end() && (end->code == code + 10 || end->code == code + 20)) ++end;
        at = tags.erase(at, end);
        tags.insert(at, replacement.begin(), replacement.end());
        return;
    }
    // A missing common group goes just after the "AcDbEntity" marker. Any other missing group, or
    // one with no marker found, is appended at the end.
    if (is_common_code(code)) {
        auto marker = std::find_if(tags.begin(), tags.end(),
                                   [](const DxfTag& t) { return t.code == 100 && t.value == "AcDbEntity"; });
        if (marker != tags.end()) {
            tags.insert(marker + 1, replacement.begin(), replacement.end());
            return;
        }
    }
    tags.insert(tags.end(), replacement.begin(), replacement.end());
}

AcDbObjectId id_of(const std::intptr_t* name) {
    AcDbObjectId id;
    // A zero first word yields a null id without asking the host.
    if (name && name[0]) acdbGetObjectId(id, name);
    return id;
}

}  // namespace

// ---- TEntitySet ---------------------------------------------------------------------------------

TEntitySet::TEntitySet(const ads_name entity) { copy_name(name_, entity); }

TEntitySet::TEntitySet(AcDbObjectId id) {
    // A null id leaves the name zeroed, so the object tests empty.
    if (!id.isNull()) acdbGetAdsName(name_, id);
}

TEntitySet::TEntitySet(const TEntitySet& other) { copy_name(name_, other.name_); }

TEntitySet& TEntitySet::operator=(const TEntitySet& other) {
    // Set also drops cached groups and pending changes.
    if (this != &other) Set(other.name_);
    return *this;
}

// groups_ is owned by this object and released with it.
TEntitySet::~TEntitySet() { acutRelRb(groups_); }

// Rebinding forgets the cached groups and the change list. Changes not yet applied with Modify are
// lost.
void TEntitySet::Set(const ads_name entity) {
    copy_name(name_, entity);
    acutRelRb(groups_);
    groups_ = nullptr;
    changed_.clear();
}

AcDbObjectId TEntitySet::ObjectId() const { return id_of(name_); }

TWCString TEntitySet::GetType() const {
    AcDbEntity* ent = nullptr;
    // Empty text when the entity will not open or has no DXF name.
    if (!*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForRead) != Acad::eOk) return TWCString();
    TWCString type;
    if (const ACHAR* name = dxf_type(ent)) type = name;
    ent->close();
    return type;
}

bool TEntitySet::MatchBase(const resbuf* filter) const {
    AcDbEntity* ent = nullptr;
    if (!*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForRead) != Acad::eOk) return false;
    bool match = platform::host::entity_matches_filter(ent, filter);
    ent->close();
    return match;
}

// The filter test of group 0 alone: the type's wildcard match, without listing the entity's
// other groups.
bool TEntitySet::Is(const wchar_t* types) const {
    AcDbEntity* ent = nullptr;
    if (!types || !*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForRead) != Acad::eOk) return false;
    const ACHAR* type = dxf_type(ent);
    // A missing DXF name is matched as empty text. `types` may list several comma-separated
    // patterns.
    const bool match = acutWcMatch(type ? type : L"", types) == RTNORM;
    ent->close();
    return match;
}

resbuf* TEntitySet::GetGroups() const {
    if (!*this) return nullptr;
    TRBList apps;
    // "*" requests the extended data of every application along with the ordinary groups. The
    // caller owns the returned chain.
    apps.Append(RTSTR, L"*");
    return acdbEntGetX(name_, apps);
}

bool TEntitySet::load_groups() {
    // Loaded once and cached. Later reads and SetData work on this cache until Modify, SetXData or
    // Set drops it.
    if (groups_) return true;
    groups_ = GetGroups();
    return groups_ != nullptr;
}

resbuf* TEntitySet::find(int code) const {
    for (resbuf* rb = groups_; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

namespace {

using OwnedGroup = std::unique_ptr<resbuf, int (*)(resbuf*)>;

// The first group `code` of the entity `name`, read alone into `owned` (used while the entity's
// groups are not loaded; once loaded they hold the changes SetData made).
const resbuf* read_alone(const std::intptr_t* name, int code, OwnedGroup& owned) {
    if (!name[0]) return nullptr;
    owned.reset(platform::host::entity_group(name, code));
    return owned.get();
}

}  // namespace

bool TEntitySet::GetData(int code, double& value) {
    OwnedGroup owned(nullptr, &acutRelRb);
    // With groups loaded, the cache is read, so unapplied SetData values show. Otherwise only this
    // group is fetched, and `owned` releases it on return.
    const resbuf* rb = groups_ ? find(code) : read_alone(name_, code, owned);
    // The code's value kind must be real. Otherwise the call returns false and `value` is left
    // untouched.
    if (!rb || host_value_kind(code) != HostValueKind::Real) return false;
    value = rb->resval.rreal;
    return true;
}

bool TEntitySet::GetData(int code, int& value) {
    OwnedGroup owned(nullptr, &acutRelRb);
    const resbuf* rb = groups_ ? find(code) : read_alone(name_, code, owned);
    if (!rb) return false;
    // Reads whichever integer width the code uses; 64-bit values are narrowed to int.
    switch (host_value_kind(code)) {
    case HostValueKind::Short: value = rb->resval.rint; return true;
    case HostValueKind::Long: value = rb->resval.rlong; return true;
    case HostValueKind::Int64: value = static_cast<int>(rb->resval.mnInt64); return true;
    default: return false;
    }
}

bool TEntitySet::GetData(int code, TWCString& value) {
    OwnedGroup owned(nullptr, &acutRelRb);
    const resbuf* rb = groups_ ? find(code) : read_alone(name_, code, owned);
    if (!rb || host_value_kind(code) != HostValueKind::String) return false;
    // A null string is read as empty text.
    value = rb->resval.rstring ? rb->resval.rstring : L"";
    return true;
}

bool TEntitySet::GetData(int code, AcGePoint3d& value) {
    OwnedGroup owned(nullptr, &acutRelRb);
    const resbuf* rb = groups_ ? find(code) : read_alone(name_, code, owned);
    if (!rb || host_value_kind(code) != HostValueKind::Point) return false;
    value = AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
    return true;
}

// The buffer of group `code`, made at the end of the entity's own groups (before the extended
// data) when missing. Null for groups that name the entity rather than describe it.
resbuf* TEntitySet::change(int code) {
    if (code == -1 || code == 0 || code == 5 || code == 100 || code == 330 || code == 1001) return nullptr;
    if (!load_groups()) return nullptr;
    resbuf* rb = find(code);
    if (!rb) {
        if (code >= 1000) return nullptr;   // extended data items are added with SetXData
        // The new buffer carries no value yet; the SetData caller fills it straight after.
        rb = acutNewRb(static_cast<short>(code));
        resbuf* before = groups_;
        // Before the extended data, whether or not the list marks them with -3.
        while (before->rbnext && before->rbnext->restype != -3 && before->rbnext->restype < 1000)
            before = before->rbnext;
        // Inserted after the last ordinary group and before any extended data.
        rb->rbnext = before->rbnext;
        before->rbnext = rb;
    }
    // Each code is recorded once, in first-change order. Modify walks this list.
    if (std::find(changed_.begin(), changed_.end(), code) == changed_.end()) changed_.push_back(code);
    return rb;
}

bool TEntitySet::SetData(int code, double value) {
    // The kind is checked before change(), so a mismatched code neither loads the groups nor gets
    // recorded.
    if (host_value_kind(code) != HostValueKind::Real) return false;
    resbuf* rb = change(code);
    if (!rb) return false;
    rb->resval.rreal = value;
    return true;
}

bool TEntitySet::SetData(int code, int value) {
    HostValueKind kind = host_value_kind(code);
    if (kind != HostValueKind::Short && kind != HostValueKind::Long && kind != HostValueKind::Int64) return false;
    resbuf* rb = change(code);
    if (!rb) return false;
    if (kind == HostValueKind::Short) rb->resval.rint = static_cast<short>(value);
    else if (kind == HostValueKind::Long) rb->resval.rlong = value;
    else rb->resval.mnInt64 = value;
    return true;
}

bool TEntitySet::SetData(int code, const wchar_t* value) {
    if (host_value_kind(code) != HostValueKind::String) return false;
    resbuf* rb = change(code);
    if (!rb) return false;
    host_set_rb_string(rb, value ? value : L"");
    return true;
}

bool TEntitySet::SetData(int code, const AcGePoint3d& value) {
    if (host_value_kind(code) != HostValueKind::Point) return false;
    resbuf* rb = change(code);
    if (!rb) return false;
    rb->resval.rpoint[0] = value.x;
    rb->resval.rpoint[1] = value.y;
    rb->resval.rpoint[2] = value.z;
    return true;
}

// Files the entity's fields out as tags and puts each changed ordinary group in place. It then
// files the tags back in and, if any code of 1000 or more changed, resets extended data from the
// cached chain's first 1001 group. Returns RTERROR without loaded groups, and RTNORM at once when
// nothing changed.
int TEntitySet::Modify() {
    if (!*this || !groups_) return RTERROR;
    if (changed_.empty()) return RTNORM;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForWrite) != Acad::eOk) return RTERROR;
    AcDbDatabase* db = ent->database();
    const std::vector<DxfTag> original = tags_of(ent);
    std::vector<DxfTag> tags = original;
    bool xdata_changed = false;
    for (int code : changed_) {
        // Extended data items are not put back one by one; they are set as a whole below.
        if (code >= 1000) { xdata_changed = true; continue; }
        resbuf* rb = find(code);
        if (rb) put_group(tags, code, tags_of(*rb, db));
    }
    AcDbDxfFiler in(db);
    in.set_tags(tags, /*hasSubclassMarkers=*/true);
    Acad::ErrorStatus es = ent->dxfInFields(&in);
    if (es == Acad::eOk && xdata_changed) {
        resbuf* xdata = groups_;
        while (xdata && xdata->restype != 1001) xdata = xdata->rbnext;
        es = ent->setXData(xdata);
    }
    // On any failure the original tags are filed back in, undoing a partial change.
    if (es != Acad::eOk) {
        AcDbDxfFiler back(db);
        back.set_tags(original, /*hasSubclassMarkers=*/true);
        ent->dxfInFields(&back);
    }
    ent->close();
    // What the drawing now holds is read again on the next access.
    acutRelRb(groups_);
    groups_ = nullptr;
    changed_.clear();
    return es == Acad::eOk ? RTNORM : RTERROR;
}

int TEntitySet::Update() {
    if (!*this) return RTERROR;
    // The result of acedRedraw is not checked; a non-empty name always gives RTNORM.
    acedRedraw(name_, 1);
    return RTNORM;
}

resbuf* TEntitySet::GetXData(const wchar_t* app) const {
    AcDbEntity* ent = nullptr;
    if (!*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForRead) != Acad::eOk) return nullptr;
    // The caller owns and releases the returned chain; a failed open returns null.
    resbuf* xdata = ent->xData(app);
    ent->close();
    return xdata;
}

int TEntitySet::SetXData(const resbuf* xdata) {
    // Every application named in a 1001 group is registered first, because the host refuses
    // extended data under unregistered names.
    for (const resbuf* rb = xdata; rb; rb = rb->rbnext)
        if (rb->restype == 1001 && rb->resval.rstring) acdbRegApp(rb->resval.rstring);
    AcDbEntity* ent = nullptr;
    if (!*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForWrite) != Acad::eOk) return RTERROR;
    Acad::ErrorStatus es = ent->setXData(xdata);
    ent->close();
    // The cache is dropped, so the next read fetches the new extended data.
    acutRelRb(groups_);
    groups_ = nullptr;
    changed_.clear();
    return es == Acad::eOk ? RTNORM : RTERROR;
}

int TEntitySet::RemoveXData(const wchar_t* app) {
    if (!app) return RTERROR;
    TRBList only;
    // A 1001 group with nothing after it replaces that application's extended data with none.
    only.Append(1001, app);
    return SetXData(only);
}

int TEntitySet::AssignAppName(const wchar_t* app) { return acdbRegApp(app); }

int TEntitySet::Erase() {
    AcDbEntity* ent = nullptr;
    if (!*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForWrite) != Acad::eOk) return RTERROR;
    Acad::ErrorStatus es = ent->erase();
    ent->close();
    return es == Acad::eOk ? RTNORM : RTERROR;
}

int TEntitySet::Redraw(int mode) { return !*this ? RTERROR : acedRedraw(name_, mode); }

int TEntitySet::GetNext(TEntitySet& next) const {
    ads_name n = {0, 0};
    // With an empty name the walk starts from the drawing's first entity.
    int rc = acdbEntNext(!*this ? nullptr : name_, n);
    if (rc == RTNORM) next.Set(n);
    return rc;
}

int TEntitySet::GetLast() {
    ads_name n = {0, 0};
    int rc = acdbEntLast(n);
    // On failure this object keeps its current entity.
    if (rc == RTNORM) Set(n);
    return rc;
}

bool TEntitySet::GetExtend(AcGePoint3d& min, AcGePoint3d& max) const {
    AcDbEntity* ent = nullptr;
    if (!*this || acdbOpenAcDbEntity(ent, ObjectId(), AcDb::kForRead) != Acad::eOk) return false;
    AcDbExtents ext;
    // Failure or empty extents return false and leave min and max untouched.
    bool ok = ent->getGeomExtents(ext) == Acad::eOk && !ext.is_empty();
    ent->close();
    if (ok) { min = ext.minPoint(); max = ext.maxPoint(); }
    return ok;
}

// Loops until a pick passes the filter or the user stops. A mismatch prints a message and asks
// again.
int TEntitySet::FilterSelect(const wchar_t* prompt, const resbuf* filter, AcGePoint3d* picked) {
    for (;;) {
        ads_name ent = {0, 0};
        ads_point pt = {0, 0, 0};
        int rc = acedEntSel(prompt, ent, pt);
        // Nothing there: the host said so; ask again, unless the script has stopped on bad input.
        if (rc == RTERROR && !ui::current_reader().stopped()) continue;
        // Cancel, Enter and any other status end the loop and are returned.
        if (rc != RTNORM) return rc;
        TEntitySet candidate(ent);
        if (!candidate.MatchBase(filter)) {
            acutPrintf(L"\n选择的对象不符合要求。");
            continue;
        }
        Set(ent);
        if (picked) *picked = AcGePoint3d(pt[0], pt[1], pt[2]);
        return RTNORM;
    }
}

int TEntitySet::FilterSelect1(double dist, const wchar_t* prompt, const resbuf* filter, AcGePoint3d* picked) {
    for (;;) {
        ads_point pt = {0, 0, 0};
        int rc = acedGetPoint(nullptr, prompt, pt);
        if (rc != RTNORM) return rc;
        AcGePoint3d p(pt[0], pt[1], pt[2]);
        // The entity under the point first, then those crossing a box of half-size `dist`,
        // nearest extents first.
        ads_name ss = {0, 0};
        ads_name found = {0, 0};
        if (acedSSGet(nullptr, pt, nullptr, filter, ss) == RTNORM) {
            acedSSName(ss, 0, found);
            acedSSFree(ss);
        } else {
            // The crossing box spans `dist` either side of the point in XY, at z 0. Point (10, 5)
            // with dist 2 gives corners (8, 3) and (12, 7).
            ads_point lo = {p.x - dist, p.y - dist, 0}, hi = {p.x + dist, p.y + dist, 0};
            if (acedSSGet(L"C", lo, hi, filter, ss) == RTNORM) {
                std::int32_t n = 0;
                acedSSLength(ss, &n);
                double best = std::numeric_limits<double>::max();
                for (std::int32_t i = 0; i < n; ++i) {
                    ads_name e = {0, 0};
                    if (acedSSName(ss, i, e) != RTNORM) continue;
                    AcGePoint3d mn, mx;
                    if (!TEntitySet(e).GetExtend(mn, mx)) continue;
                    // The gap from the point to the extents box on each axis is zero inside it.
                    // Extents x 0..4 with p.x 6 give dx 2, so an entity containing the point wins
                    // with distance 0.
                    double dx = std::max({mn.x - p.x, 0.0, p.x - mx.x});
                    double dy = std::max({mn.y - p.y, 0.0, p.y - mx.y});
                    double d = std::hypot(dx, dy);
                    if (d < best) { best = d; copy_name(found, e); }
                }
                acedSSFree(ss);
            }
        }
        // Neither pass found an entity: a message is printed and a new point asked for.
        if (!found[0]) {
            acutPrintf(L"\n未选中对象。");
            continue;
        }
        Set(found);
        if (picked) *picked = p;
        return RTNORM;
    }
}

// ---- TPickEntSet --------------------------------------------------------------------------------

TPickEntSet::TPickEntSet(const TPickEntSet& other) : mode_(kAutoFree) { *this += other; }

TPickEntSet::~TPickEntSet() {
    // Only a set marked kAutoFree is freed here; an attached set stays with its owner.
    if ((mode_ & kAutoFree) && name_[0]) acedSSFree(name_);
}

void TPickEntSet::ensure() {
    // An empty set is created on first need, so adding works on a new object.
    if (!name_[0]) acedSSAdd(nullptr, nullptr, name_);
}

void TPickEntSet::Attach(const ads_name ss, int mode) {
    // Re-attaching the same set only changes the mode; the comparison uses the first word alone.
    // Otherwise an owned old set is freed first.
    if (name_[0] && ss && ss[0] == name_[0]) { mode_ = mode; return; }
    if ((mode_ & kAutoFree) && name_[0]) acedSSFree(name_);
    copy_name(name_, ss);
    mode_ = mode;
}

int TPickEntSet::Get(const wchar_t* mode, const void* p1, const void* p2, const resbuf* filter) {
    ads_name ss = {0, 0};
    int rc = acedSSGet(mode, p1, p2, filter, ss);
    // Only a successful selection replaces the held set, and the new set always gets kAutoFree.
    if (rc == RTNORM) Attach(ss, mode_ | kAutoFree);
    return rc;
}

int TPickEntSet::Length() const {
    std::int32_t n = 0;
    // Returns 0 when there is no set or the length query fails.
    if (!name_[0] || acedSSLength(name_, &n) != RTNORM) return 0;
    return n;
}

bool TPickEntSet::GetName(int i, ads_name name) const {
    return name_[0] && acedSSName(name_, i, name) == RTNORM;
}

TEntitySet TPickEntSet::operator[](int i) const {
    ads_name e = {0, 0};
    // An index out of range leaves `e` zeroed, giving an empty TEntitySet.
    GetName(i, e);
    return TEntitySet(e);
}

bool TPickEntSet::Contains(const ads_name entity) const {
    return name_[0] && entity && acedSSMemb(entity, name_) == RTNORM;
}

TPickEntSet& TPickEntSet::operator+=(const TEntitySet& entity) {
    if (!entity) return *this;
    ensure();
    // Members already in the set are not added twice.
    if (!Contains(entity.Name())) acedSSAdd(entity.Name(), name_, name_);
    return *this;
}

TPickEntSet& TPickEntSet::operator+=(const TPickEntSet& other) {
    ensure();
    if (other.name_[0]) platform::host::combine_sets(name_, other.name_, /*remove=*/false);
    return *this;
}

TPickEntSet& TPickEntSet::operator-=(const TEntitySet& entity) {
    if (!entity || !name_[0]) return *this;
    acedSSDel(entity.Name(), name_);
    return *this;
}

TPickEntSet& TPickEntSet::operator-=(const TPickEntSet& other) {
    // Subtracting a set from itself empties it and then creates a fresh empty set in its place.
    if (&other == this) {
        Free();
        ensure();
        return *this;
    }
    if (name_[0] && other.name_[0]) platform::host::combine_sets(name_, other.name_, /*remove=*/true);
    return *this;
}

void TPickEntSet::BaseFilter(const resbuf* filter) {
    // The walk runs backwards, so removing entry i does not shift the entries still to be visited.
    for (int i = Length() - 1; i >= 0; --i) {
        TEntitySet e = (*this)[i];
        if (!e.MatchBase(filter)) *this -= e;
    }
}

void TPickEntSet::BaseFilter(const wchar_t* types) {
    TRBList filter;
    filter.Append(RTDXF0, types ? types : L"");
    BaseFilter(filter);
}

int TPickEntSet::Erase() {
    int rc = RTNORM;
    for (int i = 0, n = Length(); i < n; ++i) {
        AcDbEntity* ent = nullptr;
        // Erased entities are opened too, so members already erased are skipped without failing.
        // Only a failed open makes the result RTERROR, and the loop goes on.
        if (acdbOpenAcDbEntity(ent, (*this)[i].ObjectId(), AcDb::kForWrite, /*openErased=*/true) != Acad::eOk) {
            rc = RTERROR;
            continue;
        }
        if (!ent->isErased()) ent->erase();
        ent->close();
    }
    return rc;
}

int TPickEntSet::Delete() {
    int rc = RTNORM;
    for (int i = 0, n = Length(); i < n; ++i)
        if (acdbEntDel((*this)[i].Name()) != RTNORM) rc = RTERROR;
    return rc;
}

void TPickEntSet::Free() {
    // The set is freed whatever the mode. For the pick-first holder, the editor's pick-first set
    // is cleared as well.
    if (name_[0]) acedSSFree(name_);
    name_[0] = name_[1] = 0;
    if (pick_first_) acedSSSetFirst(nullptr, nullptr);
}

int TPickEntSet::Redraw(int mode) {
    for (int i = 0, n = Length(); i < n; ++i) acedRedraw((*this)[i].Name(), mode);
    return RTNORM;
}

void TPickEntSet::IncludeBegin() {
    ensure();
    last_before_[0] = last_before_[1] = 0;
    // Remembers the drawing's last entity so IncludeEnd can add everything created after it. In an
    // empty drawing the name stays zero, and IncludeEnd walks from the first entity.
    acdbEntLast(last_before_);
    recording_ = true;
}

void TPickEntSet::IncludeEnd() {
    if (!recording_) return;
    recording_ = false;
    ads_name e = {0, 0};
    int rc = acdbEntNext(last_before_[0] ? last_before_ : nullptr, e);
    while (rc == RTNORM) {
        // The host's walk steps into the attributes of a block reference and the vertices of an
        // old-style polyline (closed by a SEQEND); they belong to their owner, not to the set.
        const TEntitySet entity(e);
        if (!entity.Is(L"ATTRIB,VERTEX,SEQEND")) *this += entity;
        ads_name next = {0, 0};
        rc = acdbEntNext(e, next);
        copy_name(e, next);
    }
}

// Returns the union of the members' extents, skipping members without extents. Returns false when
// none had any.
bool TPickEntSet::GetExtend(AcGePoint3d& min, AcGePoint3d& max) const {
    AcDbExtents all;
    for (int i = 0, n = Length(); i < n; ++i) {
        AcGePoint3d mn, mx;
        if ((*this)[i].GetExtend(mn, mx)) all.addExt(AcDbExtents(mn, mx));
    }
    if (all.is_empty()) return false;
    min = all.minPoint();
    max = all.maxPoint();
    return true;
}

// Member ids go into a new group, and the database comes from the first valid id. With no valid
// member, or when adding fails, the group object is deleted and a null id is returned.
AcDbObjectId TPickEntSet::MakeUnnamedGroup() const {
    AcDbDatabase* db = nullptr;
    auto* group = new AcDbGroup();
    for (int i = 0, n = Length(); i < n; ++i) {
        AcDbObjectId id = (*this)[i].ObjectId();
        if (id.isNull()) continue;
        if (!db) db = id.database();
        group->append(id);
    }
    AcDbObjectId gid;
    if (!db || host_add_unnamed_group(db, group, gid) != Acad::eOk) {
        delete group;
        return AcDbObjectId();
    }
    // Once added, the group is closed rather than deleted, because the database now holds it.
    group->close();
    return gid;
}

int SelectEntities(const wchar_t* prompt, TPickEntSet& set, const resbuf* filter) {
    // The ":$" mode takes its prompts from this array, ended by a null entry.
    const ACHAR* prompts[2] = {prompt, nullptr};
    return set.Get(L":$", prompts, nullptr, filter);
}

int SelectEntity(const wchar_t* prompt, TEntitySet& entity, const resbuf* filter, AcGePoint3d* picked) {
    int rc = entity.FilterSelect(prompt, filter, picked);
    // Enter is reported as RTERROR, so a caller never sees RTNONE from here.
    return rc == RTNONE ? RTERROR : rc;
}

// One pick only, unlike SelectEntity: a miss returns the host's status, and a filter mismatch
// returns RTERROR. `picked` is set even when the filter rejects the entity.
int SelectEntity1(const wchar_t* prompt, TEntitySet& entity, AcGePoint3d* picked, const resbuf* filter) {
    ads_name ent = {0, 0};
    ads_point pt = {0, 0, 0};
    const int rc = acedEntSel(prompt, ent, pt);
    if (rc != RTNORM) return rc;
    if (picked) *picked = AcGePoint3d(pt[0], pt[1], pt[2]);
    TEntitySet candidate(ent);
    if (!candidate.MatchBase(filter)) {
        acutPrintf(L"\n选择的对象不符合要求。");
        return RTERROR;
    }
    entity.Set(ent);
    return RTNORM;
}

TPickEntSet& DocGetPickFirst() {
    // One static holder, refilled on each call. Its previous set is freed, then it takes the
    // editor's pick-first set. pick_first_ makes Free also clear the editor's pick-first set.
    static TPickEntSet holder(0);
    holder.pick_first_ = true;
    if (holder.name_[0]) acedSSFree(holder.name_);
    holder.name_[0] = holder.name_[1] = 0;
    resbuf* grips = nullptr;
    resbuf* picks = nullptr;
    if (acedSSGetFirst(&grips, &picks) == RTNORM && picks && picks->restype == RTPICKS)
        copy_name(holder.name_, picks->resval.rlname);
    acutRelRb(grips);
    // Only the result buffers are released here; the set named in `picks` is left for the holder
    // to free.
    acutRelRb(picks);   // releases the buffer only: the set now belongs to the holder
    return holder;
}

// PICKBOX is read as a short, long or real. A non-positive or non-finite value gives 0. In metre
// drawings the value is scaled by 0.001, so 3 becomes 0.003.
double VskExport::GetApertureWcs() {
    resbuf rb{};
    if (acedGetVar(L"PICKBOX", &rb) != RTNORM) return 0.0;
    double box = rb.restype == RTSHORT ? rb.resval.rint : rb.restype == RTLONG ? rb.resval.rlong
               : rb.restype == RTREAL ? rb.resval.rreal : 0.0;
    if (!(box > 0) || !std::isfinite(box)) return 0.0;
    return box * (DocGetCurMeterUnitDraw() ? 0.001 : 1.0);
}

namespace {
/// The name of layer `id`, empty when it does not open.
std::wstring layer_name_of(AcDbObjectId id) {
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return {};
    const ACHAR* name = nullptr;
    std::wstring out;
    if (rec->getName(name) == Acad::eOk && name) out = name;
    rec->close();
    return out;
}
}  // namespace

// Builds a filter on types (group 0) and, when a layer is given, on its name (group 8), then
// selects by crossing the two corners. A layer that will not open, a failed selection or an empty
// result returns RTERROR with the set freed.
int VskExport::GetSafeSelection(TPickEntSet& set, const AcGePoint3d& p1, const AcGePoint3d& p2, const wchar_t* types,
                                AcDbObjectId layer) {
    set.Free();
    TRBList filter;
    if (types && *types) filter.Append(RTDXF0, types);
    if (!layer.isNull()) {
        std::wstring name = layer_name_of(layer);
        if (name.empty()) return RTERROR;
        filter.Append(8, name.c_str());
    }
    ads_point a = {p1.x, p1.y, p1.z}, b = {p2.x, p2.y, p2.z};
    int rc = set.Get(L"C", a, b, filter.get());
    if (rc != RTNORM || set.Length() == 0) {
        set.Free();
        return RTERROR;
    }
    return RTNORM;
}

int VskExport::GetSafeSelectionEx(TPickEntSet& set, const AcRxClass* cls, int mode, const AcGePoint3d& p1,
                                  const AcGePoint3d& p2) {
    set.Free();
    ads_point a = {p1.x, p1.y, p1.z}, b = {p2.x, p2.y, p2.z};
    TPickEntSet found;
    // Mode 1 selects by window and any other mode by crossing. Only entities of kind `cls` are
    // kept, or all of them when `cls` is null.
    if (found.Get(mode == 1 ? L"W" : L"C", a, b) != RTNORM) return RTERROR;
    for (int i = 0; i < found.Length(); ++i) {
        TEntitySet ent = found[i];
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, ent.ObjectId(), AcDb::kForRead) != Acad::eOk) continue;
        const bool kind = !cls || e->isKindOf(cls);
        e->close();
        if (kind) set += ent;
    }
    if (set.Length() == 0) {
        set.Free();
        return RTERROR;
    }
    return RTNORM;
}

int VskExport::GetEntByDxf(TPickEntSet& set, const wchar_t* types, int flag) {
    set.Free();
    TRBList filter;
    if (types && *types) filter.Append(RTDXF0, types);
    // Flag 1 scans the whole drawing through "X" without asking the user; any other flag prompts.
    // An empty match is RTERROR, and other failures pass through.
    int rc = flag == 1 ? set.Get(L"X", nullptr, nullptr, filter.get()) : set.Get(nullptr, nullptr, nullptr, filter.get());
    if (rc == RTNORM && set.Length() > 0) return RTNORM;
    set.Free();
    return rc == RTNORM ? RTERROR : rc;
}

int VskExport::DragMovePickSet(const wchar_t* prompt, TPickEntSet& set, const AcGePoint3d& base) {
    ads_point from = {base.x, base.y, base.z};
    ads_point to = {0, 0, 0};
    int rc = acedGetPoint(from, prompt, to);
    if (rc != RTNORM) return rc;
    // Every member moves by to minus base. Base (0, 0, 0) picked to (5, 2, 0) moves each by (5, 2,
    // 0); members that will not open for write are skipped.
    AcGeMatrix3d move = AcGeMatrix3d::translation(AcGePoint3d(to[0], to[1], to[2]) - base);
    for (int i = 0, n = set.Length(); i < n; ++i) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenAcDbEntity(ent, set[i].ObjectId(), AcDb::kForWrite) != Acad::eOk) continue;
        ent->transformBy(move);
        ent->close();
    }
    return RTNORM;
}

int VskExport::DragPickSet(TPickEntSet& set, const AcGePoint3d& base) {
    return DragMovePickSet(L"\n插入点:", set, base);
}

namespace {
/// The upper-case DXF names of a comma-separated list.
std::vector<std::wstring> dxf_names(const wchar_t* types) {
    // Spaces are dropped, letters upper-cased and empty entries skipped: " line, ,Arc" gives LINE
    // and ARC.
    std::vector<std::wstring> out;
    std::wstring cur;
    for (const wchar_t* c = types ? types : L""; ; ++c) {
        if (*c == L',' || *c == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (*c == 0) break;
        } else if (*c != L' ') {
            cur += static_cast<wchar_t>(std::towupper(*c));
        }
    }
    return out;
}

// Proxies match only on their original DXF name. With flag 1 the parent classes' names are tried
// too, so a base-class name matches derived entities. An empty name list never matches.
bool dxf_name_matches(const AcDbEntity* e, const std::vector<std::wstring>& names, int flag) {
    auto upper = [](std::wstring s) {
        for (auto& ch : s) ch = static_cast<wchar_t>(std::towupper(ch));
        return s;
    };
    const auto named = [&](const std::wstring& n) { return std::find(names.begin(), names.end(), upper(n)) != names.end(); };
    if (const auto* proxy = AcDbProxyEntity::cast(e)) return named(proxy->originalDxfName());
    for (const AcRxClass* c = e->isA(); c; c = flag == 1 ? c->myParent() : nullptr)
        if (c->dxfName() && *c->dxfName() && named(c->dxfName())) return true;
    return false;
}
}  // namespace

AcDbObjectId VskExport::GetMSpaceId(AcDbDatabase* db) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    // A null database falls back to the working one, and no database at all gives a null id.
    return db ? db->modelSpaceId() : AcDbObjectId();
}

// Appends to `ids` (without clearing it) the entities of the named block, or model space, whose
// type matches `types`. An empty type list matches nothing.
Acad::ErrorStatus VskExport::GetEntityFromDatabase(AcDbObjectIdArray& ids, AcDbDatabase* db, const wchar_t* types,
                                                   int flag, const wchar_t* space, const AcGePoint3d* corner1,
                                                   const AcGePoint3d* corner2) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return Acad::eNullObjectPointer;
    AcDbBlockTable* table = nullptr;
    Acad::ErrorStatus es = db->getBlockTable(table, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecord* block = nullptr;
    es = table->getAt(space ? space : ACDB_MODEL_SPACE, block, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk) return es;
    const std::vector<std::wstring> names = dxf_names(types);
    const bool framed = corner1 && corner2;
    // The corners may come in any order; min and max give the XY rectangle. With both corners,
    // only entities whose extents lie wholly inside it are kept.
    const double x0 = framed ? std::min(corner1->x, corner2->x) : 0, x1 = framed ? std::max(corner1->x, corner2->x) : 0;
    const double y0 = framed ? std::min(corner1->y, corner2->y) : 0, y1 = framed ? std::max(corner1->y, corner2->y) : 0;
    for (const AcDbObjectId& id : block->host_entities()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        bool take = dxf_name_matches(e, names, flag);
        if (take && framed) {
            AcDbExtents ext;
            take = e->getGeomExtents(ext) == Acad::eOk && ext.minPoint().x >= x0 && ext.maxPoint().x <= x1 &&
                   ext.minPoint().y >= y0 && ext.maxPoint().y <= y1;
        }
        e->close();
        if (take) ids.append(id);
    }
    block->close();
    return Acad::eOk;
}

// The entget family over the entities' DXF filing.
#include "platform/host/adsent.h"

#include "database_internal.h"
#include "entities/entity_internal.h"
#include "platform/host/dbents.h"
#include "platform/host/dbproxy.h"
#include "platform/host/dbsymtb.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cwchar>
#include <unordered_map>
#include <vector>
#include <numbers>

namespace {

AcDbEntity* entity_of(const ads_name name) {
    if (!name) return nullptr;
    AcDbObjectId id;
    if (acdbGetObjectId(id, name) != Acad::eOk || !id.isValid()) return nullptr;
    return AcDbEntity::cast(id.stub()->object);
}
AcDbObjectId id_of(const AcDbObject* o) { return o ? o->objectId() : AcDbObjectId(); }

/// The place of `id` in `ids` (ids.size() when absent). Walks ask again and again in one list,
/// often for entities far from the start (from an insert's last attribute to the entity after
/// the insert): once two searches in a long list find it unchanged, its places are indexed, and
/// an indexed place is used only when it still holds `id`.
size_t place_of(const std::vector<AcDbObjectId>& ids, AcDbObjectId id) {
    struct Index {
        const AcDbObjectId* data = nullptr;
        size_t size = 0;
        int searches = 0;   // searched in a row in this list as it is
        std::unordered_map<const AcDbStub*, size_t> places;
    };
    static thread_local Index index;
    constexpr size_t kLong = 256;
    const bool same_list = index.data == ids.data() && index.size == ids.size();
    if (same_list && !index.places.empty()) {
        auto it = index.places.find(id.stub());
        if (it != index.places.end() && it->second < ids.size() && ids[it->second] == id) return it->second;
    }
    size_t i = static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    if (ids.size() < kLong) return i;
    if (!same_list) index = Index{ids.data(), ids.size(), 0, {}};
    if (++index.searches == 2) {
        index.places.clear();
        index.places.reserve(ids.size());
        for (size_t k = 0; k < ids.size(); ++k) index.places.emplace(ids[k].stub(), k);   // first places kept
    }
    return i;
}

void append(resbuf*& head, resbuf*& tail, resbuf* rb) {
    if (!rb) return;
    (tail ? tail->rbnext : head) = rb;
    tail = rb;
}
resbuf* ename_rb(int code, AcDbObjectId id) {
    resbuf* rb = acutNewRb(code);
    rb->resval.rlname[0] = id.asOldId();
    rb->resval.rlname[1] = 0;
    return rb;
}
resbuf* string_rb(int code, const std::wstring& s) {
    resbuf* rb = acutNewRb(code);
    rb->resval.rstring = host_strdup(s.c_str());
    return rb;
}

// Angles (groups 50 to 58) are degrees in a DXF file and radians in an entity list.
bool is_angle_group(int code) { return code >= 50 && code <= 58; }
constexpr double kDegPerRad = 180.0 / std::numbers::pi;

/// Tags to result buffers: points gather their y and z tags, references become names, angles
/// turn into radians.
void tags_to_list(AcDbDxfFiler& f, resbuf*& head, resbuf*& tail, bool angles_in_degrees) {
    while (!f.atEOF()) {
        resbuf* rb = acutNewRb(0);
        if (f.readResBuf(rb) != Acad::eOk) {
            std::free(rb);
            f.next_tag();   // a value that does not parse (kept-as-read data): pass it over
            continue;
        }
        if (angles_in_degrees && is_angle_group(rb->restype)) rb->resval.rreal /= kDegPerRad;
        append(head, tail, rb);
    }
}

/// A file leaves out the scales and rotation of a reference at their defaults; a group list always
/// has them, so callers that read 41 to 43 or 50 get the values and not their own placeholders.
void complete_insert_groups(resbuf* head) {
    struct Default {
        int code;
        double value;
    };
    constexpr Default kDefaults[] = {{41, 1.0}, {42, 1.0}, {43, 1.0}, {50, 0.0}};
    resbuf* anchor = nullptr;   // the insertion point, after which the defaults go
    for (resbuf* r = head; r; r = r->rbnext)
        if (r->restype == 10) anchor = r;
    if (!anchor) return;
    for (const Default& d : kDefaults) {
        bool present = false;
        for (const resbuf* r = head; r && r->restype != -3; r = r->rbnext)
            if (r->restype == d.code) present = true;
        if (present) continue;
        resbuf* rb = acutNewRb(d.code);
        rb->resval.rreal = d.value;
        rb->rbnext = anchor->rbnext;
        anchor->rbnext = rb;
        anchor = rb;
    }
}

}  // namespace

resbuf* acdbEntGetX(const ads_name name, const resbuf* apps) {
    AcDbEntity* e = entity_of(name);
    if (!e || e->isErased()) return nullptr;
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    std::wstring type = e->isA()->dxfName();
    if (auto* p = AcDbProxyEntity::cast(e)) type = p->originalDxfName();
    append(head, tail, ename_rb(-1, e->objectId()));
    append(head, tail, string_rb(0, type));
    append(head, tail, ename_rb(330, e->ownerId()));
    wchar_t handle[20];
    e->objectHandle().getIntoAsciiBuffer(handle, 20);
    append(head, tail, string_rb(5, handle));
    AcDbDxfFiler f(e->database());
    if (auto* p = AcDbProxyEntity::cast(e)) {
        std::vector<DxfTag> tags;
        for (const DxfTag& t : p->host_records.front())
            if (t.code != 0 && t.code != 5 && t.code != 330 && t.code < 1000) tags.push_back(t);
        f.set_tags(tags, true);
    } else {
        host_detail::dxf_out_all(e, &f);
        f.set_position(0);
    }
    // The host's own entities file their angles in degrees; kept-as-read records stay as read.
    tags_to_list(f, head, tail, !AcDbProxyEntity::cast(e));
    if (AcDbBlockReference::cast(e) && !AcDbProxyEntity::cast(e)) complete_insert_groups(head);
    if (apps) {
        bool all = false;
        for (const resbuf* a = apps; a; a = a->rbnext)
            if (a->resval.rstring && std::wcscmp(a->resval.rstring, L"*") == 0) all = true;
        resbuf* xd = nullptr;
        if (all) {
            xd = e->xData();
        } else {
            for (const resbuf* a = apps; a; a = a->rbnext) {
                if (!a->resval.rstring) continue;
                resbuf* one = e->xData(a->resval.rstring);
                if (!one) continue;
                if (!xd) xd = one;
                else { resbuf* t = xd; while (t->rbnext) t = t->rbnext; t->rbnext = one; }
            }
        }
        if (xd) {
            append(head, tail, acutNewRb(-3));
            tail->rbnext = xd;
        }
    }
    return head;
}
resbuf* acdbEntGet(const ads_name name) { return acdbEntGetX(name, nullptr); }

namespace {

bool is_point_code(int code) { return code >= 0 && host_value_kind(code) == HostValueKind::Point; }

// The codes whose tags decide whether a tag of `code` begins a group: a point's tag takes the tag
// right after it as its y when that tag's code is 10 more, and the next as its z when 20 more, so
// a tag of `code` is a y after a point tag of code - 10 or a z after tags of code - 20 and
// code - 10; whether those begin groups is decided the same way further down.
void deciding_codes(int code, std::vector<int>& out) {
    if (std::find(out.begin(), out.end(), code) != out.end()) return;
    out.push_back(code);
    if (is_point_code(code - 10)) deciding_codes(code - 10, out);
    if (is_point_code(code - 20)) {
        deciding_codes(code - 20, out);
        out.push_back(code - 10);   // the y between them, whatever its kind
    }
}

// The first group `code` read from the tags of `e` that decide it, as tags_to_list would read it
// from all of them. False when that cannot be told without them: a tag that does not read back
// would stop tags_to_list there (it keeps nothing after it).
bool first_group_alone(AcDbEntity* e, int code, resbuf*& out) {
    out = nullptr;
    std::vector<int> keep;
    deciding_codes(code, keep);
    if (is_point_code(code)) {
        keep.push_back(code + 10);
        keep.push_back(code + 20);
    }
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    AcDbDxfFiler f(e->database());
    f.host_keep_only(keep);
    host_detail::dxf_out_all(e, &f);
    // A refused value leaves the filer failed, and then no tag reads back: the list has none of
    // the entity's own groups.
    if (f.filerStatus() != Acad::eOk) return true;
    if (f.host_left_out_unreadable()) return false;
    const std::vector<DxfTag>& tags = f.tags();
    for (size_t i = 0; i < tags.size();) {
        size_t end = i + 1;   // past the tags of the group that tags[i] begins
        if (is_point_code(tags[i].code))
            for (int k = 1; k < 3 && end < tags.size() && tags[end].code == tags[i].code + 10 * k &&
                            tags[end].line == tags[end - 1].line + 1;
                 ++k)
                ++end;
        AcDbDxfFiler one(e->database());
        one.set_tags(std::vector<DxfTag>(tags.begin() + static_cast<std::ptrdiff_t>(i),
                                         tags.begin() + static_cast<std::ptrdiff_t>(end)),
                     /*hasSubclassMarkers=*/true);
        resbuf* rb = acutNewRb(0);
        if (one.readResBuf(rb) != Acad::eOk) {   // the whole list would end here
            std::free(rb);
            return false;
        }
        if (rb->restype == code) {
            if (is_angle_group(code)) rb->resval.rreal /= kDegPerRad;
            out = rb;
            return true;
        }
        acutRelRb(rb);
        i = end;
    }
    return true;
}

}  // namespace

resbuf* platform::host::entity_group(const ads_name name, int code) {
    AcDbEntity* e = entity_of(name);
    if (!e || e->isErased()) return nullptr;
    // Groups listed otherwise than from the entity's own tags in order (its name, type, owner and
    // handle first, a kept-as-read entity's records, a reference's completed scales, the extended
    // data) come from the whole list.
    if (code > 0 && code < 1000 && code != 5 && code != 330 && !AcDbProxyEntity::cast(e) &&
        !AcDbBlockReference::cast(e)) {
        resbuf* rb = nullptr;
        if (first_group_alone(e, code, rb)) return rb;
    }
    resbuf all_apps{};
    all_apps.restype = RTSTR;
    all_apps.resval.rstring = const_cast<ACHAR*>(L"*");
    resbuf* list = acdbEntGetX(name, &all_apps);
    resbuf* found = nullptr;
    for (resbuf** at = &list; *at; at = &(*at)->rbnext)
        if ((*at)->restype == code) {
            found = *at;
            *at = found->rbnext;
            found->rbnext = nullptr;
            break;
        }
    acutRelRb(list);
    return found;
}

int acdbEntMod(const resbuf* list) {
    if (!list || list->restype != -1) return RTERROR;
    AcDbEntity* e = entity_of(list->resval.rlname);
    if (!e || e->isErased() || AcDbProxyEntity::cast(e)) return RTERROR;
    AcDbDxfFiler f(e->database());
    const resbuf* xdata = nullptr;
    for (const resbuf* r = list->rbnext; r; r = r->rbnext) {
        if (r->restype == -3) { xdata = r->rbnext; break; }
        if (r->restype == 0 || r->restype == 5 || r->restype == 330 || r->restype < 0) continue;
        if (is_angle_group(r->restype)) {
            resbuf degrees = *r;
            degrees.rbnext = nullptr;
            degrees.resval.rreal = r->resval.rreal * kDegPerRad;
            if (f.writeResBuf(degrees) != Acad::eOk) return RTERROR;
            continue;
        }
        if (f.writeResBuf(*r) != Acad::eOk) return RTERROR;
    }
    // Check on a copy first, so that a refused list leaves the entity as it was.
    auto* probe = AcDbEntity::cast(e->isA()->create());
    if (!probe) return RTERROR;
    AcDbDxfFiler check(e->database());
    check.set_tags(f.tags(), true);
    Acad::ErrorStatus es = probe->dxfInFields(&check);
    delete probe;
    if (es != Acad::eOk) return RTERROR;
    Acad::ErrorStatus open = e->host_open(AcDb::kForWrite);
    if (open != Acad::eOk) return RTERROR;
    f.set_position(0);
    f.set_tags(f.tags(), true);
    es = e->dxfInFields(&f);
    if (es == Acad::eOk && xdata) es = e->setXData(xdata);
    e->close();
    return es == Acad::eOk ? RTNORM : RTERROR;
}

int acdbEntNext(const ads_name name, ads_name result) {
    // Callers walk with one name for both arguments: read it before the answer is cleared.
    ads_name given = {name ? name[0] : 0, name ? name[1] : 0};
    result[0] = result[1] = 0;
    AcDbEntity* e = given[0] ? entity_of(given) : nullptr;
    AcDbDatabase* db = e ? e->database() : acdbHostApplicationServices()->workingDatabase();
    if (!db) return RTERROR;
    auto give = [&](AcDbObjectId id) { acdbGetAdsName(result, id); return RTNORM; };
    // Into sub-entities.
    if (auto* seq = dynamic_cast<HostSequenceOwner*>(e)) {
        auto kids = seq->host_children();
        if (!kids.empty() && kids.front()->host_stub()) return give(kids.front()->objectId());
    }
    // Among siblings inside an owner, then past the owner.
    AcDbEntity* owner = e ? AcDbEntity::cast(e->ownerId().isValid() ? e->ownerId().stub()->object : nullptr) : nullptr;
    if (auto* seq = dynamic_cast<HostSequenceOwner*>(owner)) {
        auto kids = seq->host_children();
        for (size_t i = 0; i + 1 < kids.size(); ++i)
            if (kids[i] == e) return give(kids[i + 1]->objectId());
        e = owner;
    }
    AcDbObjectId space = e ? e->ownerId() : db->modelSpaceId();
    auto* btr = AcDbBlockTableRecord::cast(space.isValid() ? space.stub()->object : nullptr);
    if (!btr) return RTERROR;
    const auto& ids = btr->host_entities();
    size_t i = e ? place_of(ids, id_of(e)) + 1 : 0;
    for (; i < ids.size(); ++i)
        if (ids[i].isValid() && !ids[i].isErased()) return give(ids[i]);
    return RTERROR;
}

int acdbEntLast(ads_name result) {
    result[0] = result[1] = 0;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db) return RTERROR;
    AcDbObjectId ms = db->modelSpaceId();
    auto* btr = AcDbBlockTableRecord::cast(ms.isValid() ? ms.stub()->object : nullptr);
    if (!btr) return RTERROR;
    const auto& ids = btr->host_entities();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (it->isValid() && !it->isErased()) { acdbGetAdsName(result, *it); return RTNORM; }
    return RTERROR;
}

int acdbEntDel(const ads_name name) {
    AcDbEntity* e = entity_of(name);
    if (!e) return RTERROR;
    if (e->host_open(AcDb::kForWrite) != Acad::eOk) return RTERROR;
    Acad::ErrorStatus es = e->erase(!e->isErased());
    e->close();
    return es == Acad::eOk ? RTNORM : RTERROR;
}

int acdbEntUpd(const ads_name name) { return entity_of(name) ? RTNORM : RTERROR; }

// Ports and connections of the cable-tray entities: a move of a port is queued for the entity
// joined there and applied when the mover hands the queue on.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"

#include <cmath>
#include <vector>

namespace {

// A stored port counts as the point asked for when it lies within this distance of it, so a port
// is matched even when the point has been through rounding.
constexpr double kPortTolerance = 1e-6;  // drawing units within which a point is the port

// A move waiting for the entity `joined`: its port at `from` is to go to `to`.
struct QueuedMove {
    AcDbObjectId joined;
    AcGePoint3d from, to;
};

// One queue for the whole process, shared by every entity. QueueJoinedMove appends to it and
// PickInterfaceModifyMsgs empties it.
std::vector<QueuedMove>& queued_moves() {
    static std::vector<QueuedMove> moves;
    return moves;
}

// The key that holds the id of the entity joined at a port. For example, port "Start" gives
// "Link:Start".
std::string link_key(const std::string& port) { return "Link:" + port; }

}  // namespace

// Tries the ports in PortKeys order. The first point or vector port within tolerance of `from`
// gets `to` and keeps its type, so a vector stays a vector. Returns false when no port matches or
// the write is refused.
bool TDbMepEntity::MovePortAt(const AcGePoint3d& from, const AcGePoint3d& to) {
    for (const std::string& key : PortKeys()) {
        TNamedValue r;
        if (!store_.Get(key.c_str(), r, nullptr) || (r.nType != kNvPoint && r.nType != kNvVector)) continue;
        if (AcGePoint3d(r.ptVal[0], r.ptVal[1], r.ptVal[2]).distanceTo(from) > kPortTolerance) continue;
        return SetPoint(key.c_str(), to, r.nType == kNvVector) != 0;
    }
    return false;
}

// The working database stands in when the entity is not in a database, so an id read from a file
// can still be resolved from its handle.
AcDbObjectId TDbMepEntity::JoinedAt(const std::string& key) const {
    TNamedValue r;
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    // A missing link, or a value under the link key that is not an object id, gives the null id.
    if (!store_.Get(link_key(key).c_str(), r, db) || r.nType != kNvObjectId) return AcDbObjectId();
    return r.GetId();
}

// Returns 1 when a port of this entity is at `oldPt`, even when nothing is queued: no link, or a
// link to itself, queues no move. The entity's own port is left for the caller to move.
int TDbMepEntity::QueueJoinedMove(const AcGePoint3d& oldPt, const AcGePoint3d& newPt, std::string* port) {
    for (const std::string& key : PortKeys()) {
        AcGePoint3d p;
        if (!GetPoint(key.c_str(), p) || p.distanceTo(oldPt) > kPortTolerance) continue;
        if (AcDbObjectId joined = JoinedAt(key); !joined.isNull() && joined != objectId())
            queued_moves().push_back({joined, oldPt, newPt});
        if (port) *port = key;
        return 1;
    }
    return 0;
}

int TDbECabletry::MoveInterface(const AcGePoint3d& oldPt, const AcGePoint3d& newPt) {
    assertWriteEnabled();
    // A tray only queues the move for its neighbour; its own points stay as they are.
    return QueueJoinedMove(oldPt, newPt);
}

void TDbECabletry::Recompute() { assertWriteEnabled(); }

// ---- Fittings ----------------------------------------------------------------------------------

namespace {
constexpr int kElbow = 2, kReducer = 4;
}  // namespace

std::vector<std::string> TDbEFitting::PortKeys() const {
    // A reducer has the two ports Start and End; other fittings list four numbered ports, and
    // callers skip any that are not stored because GetPoint fails for them.
    if (GetInt("Runtime") == kReducer) return {"Start", "End"};
    return {"Port1", "Port2", "Port3", "Port4"};
}

int TDbEFitting::MoveInterface(const AcGePoint3d& oldPt, const AcGePoint3d& newPt) {
    assertWriteEnabled();
    std::string port;
    if (!QueueJoinedMove(oldPt, newPt, &port)) return 0;
    // The fitting moves its own port to the new point after queueing; a refused write is not
    // reported.
    SetPoint(port.c_str(), newPt);
    return 1;
}

void TDbEFitting::Recompute() { assertWriteEnabled(); }

// Works only on an elbow that has Mid but neither Port1 nor Port2. It sets both ports at d = L -
// B/2 from Mid along MajBr and MinBr; for example, L = 500 and B = 200 give d = 400. Missing map
// entries stay zero, which puts the ports at Mid.
void TDbEFitting::PrepareElbowMove() {
    assertWriteEnabled();
    AcGePoint3d mid, p;
    if (GetInt("Runtime") != kElbow || GetPoint("Port1", p) || GetPoint("Port2", p) || !GetPoint("Mid", mid)) return;
    TDbXDataMap map = GetDataMap();
    AcGeVector3d major, minor;
    double l = 0, b = 0;
    map.GetAt("MajBr", major);
    map.GetAt("MinBr", minor);
    map.GetAt("L", l);
    map.GetAt("B", b);
    double d = l - b * 0.5;
    SetPoint("Port1", mid - major * d);
    SetPoint("Port2", mid + minor * d);
}

// Takes an integer as it is, or a finite real of magnitude below 2^31-1 truncated toward zero, so
// 3.9 gives 3 and -3.9 gives -3. Any other type returns 0 and leaves `out` unchanged.
int TDbXDataMap::GetAt(const char* key, int& out) const {
    TNamedValue r;
    if (!owner_->GetNamedValue(key, r)) return 0;
    if (r.nType == kNvInteger) out = r.nVal;
    else if (r.nType == kNvReal && std::isfinite(r.dVal) && std::fabs(r.dVal) < 2147483647.0) out = static_cast<int>(r.dVal);
    else return 0;
    return 1;
}

int TDbXDataMap::GetAt(const char* key, double& out) const {
    TNamedValue r;
    if (!owner_->GetNamedValue(key, r)) return 0;
    if (r.nType == kNvReal) out = r.dVal;
    else if (r.nType == kNvInteger) out = r.nVal;
    else return 0;
    return 1;
}

int TDbXDataMap::GetAt(const char* key, AcGeVector3d& out) const {
    TNamedValue r;
    if (!owner_->GetNamedValue(key, r) || (r.nType != kNvPoint && r.nType != kNvVector)) return 0;
    out = AcGeVector3d(r.ptVal[0], r.ptVal[1], r.ptVal[2]);
    return 1;
}

// The queue is swapped out before any entity is opened. Moves for another database, and moves
// whose entity cannot be opened for write, are dropped rather than kept for a later call. Returns
// the number applied, which is also stored in msgs.moved_.
int PickInterfaceModifyMsgs(TInterfaceModifyMsgs& msgs, AcDbDatabase* db) {
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    std::vector<QueuedMove> moves;
    moves.swap(queued_moves());
    msgs.moved_ = 0;
    for (const QueuedMove& m : moves) {
        if (m.joined.database() != db) continue;
        TDbMepEntity* e = nullptr;
        if (acdbOpenObject(e, m.joined, AcDb::kForWrite) != Acad::eOk) continue;  // erased, gone or busy
        if (e->MovePortAt(m.from, m.to)) ++msgs.moved_;
        e->close();
    }
    return msgs.moved_;
}

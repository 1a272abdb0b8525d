// Ports and connections of the cable-tray entities: a move of a port is queued for the entity
// joined there and applied when the mover hands the queue on.
#include "mepcore/mep_entities.h"

#include "platform/host/dbdatabase.h"

#include <vector>

namespace {

constexpr double kPortTolerance = 1e-6;  // drawing units within which a point is the port

struct QueuedMove {
    AcDbObjectId joined;
    AcGePoint3d from, to;
};

std::vector<QueuedMove>& queued_moves() {
    static std::vector<QueuedMove> moves;
    return moves;
}

std::string link_key(const std::string& port) { return "Link:" + port; }

}  // namespace

bool TDbMepEntity::MovePortAt(const AcGePoint3d& from, const AcGePoint3d& to) {
    for (const std::string& key : PortKeys()) {
        TNamedValue r;
        if (!store_.Get(key.c_str(), r, nullptr) || (r.nType != kNvPoint && r.nType != kNvVector)) continue;
        if (AcGePoint3d(r.ptVal[0], r.ptVal[1], r.ptVal[2]).distanceTo(from) > kPortTolerance) continue;
        return SetPoint(key.c_str(), to, r.nType == kNvVector) != 0;
    }
    return false;
}

AcDbObjectId TDbMepEntity::JoinedAt(const std::string& key) const {
    TNamedValue r;
    AcDbDatabase* db = database() ? database() : acdbHostApplicationServices()->workingDatabase();
    if (!store_.Get(link_key(key).c_str(), r, db) || r.nType != kNvObjectId) return AcDbObjectId();
    return r.GetId();
}

int TDbECabletry::MoveInterface(const AcGePoint3d& oldPt, const AcGePoint3d& newPt) {
    assertWriteEnabled();
    for (const std::string& key : PortKeys()) {
        AcGePoint3d p;
        if (!GetPoint(key.c_str(), p) || p.distanceTo(oldPt) > kPortTolerance) continue;
        if (AcDbObjectId joined = JoinedAt(key); !joined.isNull() && joined != objectId())
            queued_moves().push_back({joined, oldPt, newPt});
        return 1;
    }
    return 0;
}

void TDbECabletry::Recompute() { assertWriteEnabled(); }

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

// Per-drawing records of the kernel, keyed by the database's serial so that a drawing opened at
// the address of a closed one starts afresh.
#include "nexcore/doc_data.h"

#include "nexcore/drawing.h"
#include "nexcore/kernel_globals.h"

#include "platform/host/dbdatabase.h"

#include <cstdint>
#include <map>
#include <memory>

namespace {
struct Slot {
    const AcDbDatabase* db = nullptr;
    std::unique_ptr<VeskoPerDocData> data;
};
std::map<std::uint64_t, Slot>& records() {
    static auto* r = new std::map<std::uint64_t, Slot>;  // outlives plug-ins' static destruction
    return *r;
}
}  // namespace

VeskoPerDocData* GetCurDocData() {
    AcDbDatabase* db = nexcore::current_database();
    if (!db) return nullptr;
    auto& all = records();
    auto found = all.find(db->host_serial());
    if (found != all.end()) return found->second.data.get();
    // A record for another serial at this address belonged to a drawing that is gone.
    std::erase_if(all, [db](const auto& entry) { return entry.second.db == db; });
    Slot& slot = all[db->host_serial()];
    slot.db = db;
    slot.data = std::make_unique<VeskoPerDocData>();
    return slot.data.get();
}

double VeskoPerDocData::GetMinWallLength() const {
    if (m_dMinWallLength > 0) return m_dMinWallLength;
    constexpr double kDefaultMinWallLengthMm = 20;
    return kDefaultMinWallLengthMm * (DocGetCurMeterUnitDraw() ? 0.001 : 1.0);
}

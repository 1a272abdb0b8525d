#pragma once
// The database's private state, shared by the database, object and DXF files of this module.
#include "platform/host/dbdatabase.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// One handle's slot: ids point here. `object` is null for a handle referenced but not (yet) loaded.
struct AcDbStub {
    AcDbDatabase* db = nullptr;
    std::uint64_t handle = 0;
    AcDbObject* object = nullptr;
    /// The plan box (x0, y0, x1, y1) of what the entity draws, kept by selections; it holds while
    /// `box_gen` equals the database's `graphics_gen` (0: nothing kept). See note_object_change.
    double box[4] = {0, 0, 0, 0};
    std::uint64_t box_gen = 0;
};

struct AcDbDatabase::Impl {
    AcDbDatabase* self = nullptr;
    std::unordered_map<std::uint64_t, AcDbStub*> stubs;   // into `slots`
    std::deque<AcDbStub> slots;     // every slot, in creation order; a deque never moves them
    std::vector<AcDbStub*> order;   // slots in creation order
    std::vector<AcDbStub*> proxies_read;   // the slots of the proxies loading made
    std::uint64_t next_handle = 1;
    /// Raised whenever something that entities draw from other than themselves changes (symbol
    /// table records, block contents): every kept plan box is then stale at once.
    std::uint64_t graphics_gen = 1;
    /// Raised by every write to an object of the drawing (open for write, its close, an object
    /// added): what is derived from the whole drawing holds while it stays. See host_change_count.
    std::uint64_t changes = 1;
    /// The largest handle a DXF file can hold (16 hex digits).
    static constexpr std::uint64_t kLastHandle = ~std::uint64_t{0};

    AcDbObjectId block_table, layer_table, style_table, ltype_table, appid_table;
    std::vector<AcDbObjectId> tables;    // every table in file order
    AcDbObjectId nod;                    // named object dictionary
    std::vector<HostHeaderVar> header;   // in file order
    std::vector<std::vector<DxfTag>> classes;   // CLASS records as read
    std::vector<AcDbObjectId> objects;   // OBJECTS section in file order, new ones appended
    std::vector<std::pair<std::string, std::vector<DxfTag>>> extra_sections;   // kept as read
    std::string source_version = "AC1024";
    std::string last_error;
    /// 32-bit numbers handed out for this drawing's slots (id32.h); dropped with the slots.
    std::unordered_map<const AcDbStub*, std::int32_t> id32;

    /// The slot of `handle`, made when missing.
    AcDbStub* stub_for(std::uint64_t handle);
    /// A slot with a fresh handle.
    AcDbStub* new_stub();
    /// Puts `obj` into `stub` (taking ownership).
    void attach(AcDbStub* stub, AcDbObject* obj);
    HostHeaderVar* header_var(const std::string& name);
    void clear();
};

/// Marks what a write to `obj` may change in the plan boxes selections keep: a model-space entity's
/// own box, the box of the model-space entity that owns an attribute or vertex, and every box for
/// symbol table records and block contents. Dictionaries draw nothing.
void note_object_change(AcDbObject* obj);

/// Resolves the table of `id`'s database by DXF table name ("LAYER"), null when absent.
AcDbSymbolTable* host_table_by_name(AcDbDatabase* db, const std::wstring& name, AcDb::OpenMode mode);
/// Text of the stored new-drawing template (R2010 DXF).
std::string_view host_new_drawing_template();

/// The name (group 2) of an object kept as read, empty for others.
std::wstring host_object_name(const AcDbObject* obj);

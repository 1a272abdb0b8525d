// CMaterialRecord: material library rows to CMaterialData and back.
#include "paintwork/library/material_record.h"

#include "dbf/dbf_exception.h"
#include "nexcore/acstring.h"
#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

enum class Kind { Text, Int, Real };

struct ColumnDef {
    const char* name;
    char type;
    std::uint16_t length;
    std::uint8_t decimals;
    Kind kind;
};

// Every column in file order; the numbering below follows this table.
constexpr ColumnDef kColumns[] = {
    {"class", 'C', 254, 0, Kind::Text}, {"type", 'N', 2, 0, Kind::Int},      {"item", 'C', 60, 0, Kind::Text},
    {"id", 'N', 8, 0, Kind::Int},       {"name", 'C', 60, 0, Kind::Text},    {"amb_r", 'N', 10, 6, Kind::Real},
    {"amb_g", 'N', 10, 6, Kind::Real},  {"amb_b", 'N', 10, 6, Kind::Real},   {"amb_f", 'N', 10, 6, Kind::Real},
    {"dif_r", 'N', 10, 6, Kind::Real},  {"dif_g", 'N', 10, 6, Kind::Real},   {"dif_b", 'N', 10, 6, Kind::Real},
    {"dif_f", 'N', 10, 6, Kind::Real},  {"spe_r", 'N', 10, 6, Kind::Real},   {"spe_g", 'N', 10, 6, Kind::Real},
    {"spe_b", 'N', 10, 6, Kind::Real},  {"spe_f", 'N', 10, 6, Kind::Real},   {"emi_r", 'N', 10, 6, Kind::Real},
    {"emi_g", 'N', 10, 6, Kind::Real},  {"emi_b", 'N', 10, 6, Kind::Real},   {"emi_f", 'N', 10, 6, Kind::Real},
    {"rough", 'N', 10, 6, Kind::Real},  {"transp", 'N', 10, 6, Kind::Real},  {"sample", 'N', 14, 4, Kind::Real},
    {"flags", 'N', 10, 0, Kind::Int},
    {"dif_file", 'C', 128, 0, Kind::Text}, {"dif_blend", 'N', 10, 6, Kind::Real}, {"dif_su", 'N', 14, 6, Kind::Real},
    {"dif_sv", 'N', 14, 6, Kind::Real},    {"dif_ou", 'N', 14, 6, Kind::Real},    {"dif_ov", 'N', 14, 6, Kind::Real},
    {"dif_flag", 'N', 6, 0, Kind::Int},
    {"spe_file", 'C', 128, 0, Kind::Text}, {"spe_blend", 'N', 10, 6, Kind::Real}, {"spe_su", 'N', 14, 6, Kind::Real},
    {"spe_sv", 'N', 14, 6, Kind::Real},    {"spe_ou", 'N', 14, 6, Kind::Real},    {"spe_ov", 'N', 14, 6, Kind::Real},
    {"spe_flag", 'N', 6, 0, Kind::Int},
    {"bum_file", 'C', 128, 0, Kind::Text}, {"bum_blend", 'N', 10, 6, Kind::Real}, {"bum_su", 'N', 14, 6, Kind::Real},
    {"bum_sv", 'N', 14, 6, Kind::Real},    {"bum_ou", 'N', 14, 6, Kind::Real},    {"bum_ov", 'N', 14, 6, Kind::Real},
    {"bum_flag", 'N', 6, 0, Kind::Int},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kClass = 0, kType = 1, kItem = 2, kId = 3, kName = 4, kFirstColour = 5, kRough = 21, kTransp = 22,
              kSample = 23, kFlags = 24, kFirstMap = 25, kMapColumns = 7;

// The float fields of the colour block, in column order.
float* colour_field(CMaterialData& m, int i) {
    // Maps i in 0..15 to the colour columns in table order. i / 4 picks ambient, diffuse, specular
    // or emission, and i % 4 picks r, g, b or the block's factor. For example, i = 6 gives
    // diffuse.b, which matches column kFirstColour + 6 = 11, "dif_b". Any i outside 0..15 indexes
    // past both arrays.
    TMaterialColor* colours[] = {&m.ambient, &m.diffuse, &m.specular, &m.emission};
    float* factors[] = {&m.ambient_factor, &m.diffuse_factor, &m.specular_factor, &m.emission_factor};
    TMaterialColor& c = *colours[i / 4];
    switch (i % 4) {
        case 0: return &c.r;
        case 1: return &c.g;
        case 2: return &c.b;
        default: return factors[i / 4];
    }
}

// Index 0 selects the diffuse map and 1 the specular map; any other value selects the bump map.
TMaterialMap& map_of(CMaterialData& m, int i) { return i == 0 ? m.dif_map : i == 1 ? m.spe_map : m.bum_map; }

// Copies the MFC exception's message and then deletes the exception, so callers must not touch e
// after this call. Messages longer than the 512-character buffer are cut short.
std::string message_of(CException* e) {
    wchar_t text[512] = {};
    e->GetErrorMessage(text, 512);
    e->Delete();
    return TACString(text).str();
}

}  // namespace

// Builds the DBFFieldInfo list from kColumns once. Because the vector is static, the returned span
// stays valid for the life of the program.
std::span<const DBFFieldInfo> MaterialLibraryColumns() {
    static const std::vector<DBFFieldInfo> infos = [] {
        std::vector<DBFFieldInfo> v;
        for (const auto& c : kColumns) v.push_back({c.name, c.type, c.length, c.decimals});
        return v;
    }();
    return infos;
}

CMaterialRecord::CMaterialRecord() = default;
// Closing here releases the holder's file whenever a record object is destroyed.
CMaterialRecord::~CMaterialRecord() { Close(); }

// Stores the message for later retrieval and returns FALSE, so callers can write "return
// fail(...)".
BOOL CMaterialRecord::fail(std::string message) {
    last_error_ = std::move(message);
    return FALSE;
}

// Any open table is closed first, so a record object only ever holds one file. A new file always
// gets the full column set, which bind_columns then finds in full.
BOOL CMaterialRecord::Create(const char* path) {
    Close();
    const auto columns = MaterialLibraryColumns();
    table_ = holder_.Create(TACString(path).Wide().c_str(), columns.data(), static_cast<int>(columns.size()));
    if (!table_) return fail(std::string(path ? path : "") + ": " + holder_.last_error());
    path_ = path;
    bind_columns();
    return TRUE;
}

BOOL CMaterialRecord::Open(const char* path, BOOL read_only) {
    Close();
    if (!path || !*path) return fail("no library file named");
    // The open mode must be set on the holder before Open reads it: 1 when read-only, 0 otherwise.
    holder_.m_nOpenMode = read_only ? 1 : 0;
    try {
        table_ = holder_.Open(TACString(path).Wide().c_str());
    } catch (CException* e) {
        // Closing the holder discards whatever the failed Open left behind, so the object is back
        // in its closed state.
        holder_.Close();
        table_ = nullptr;
        return fail(std::string(path) + ": " + message_of(e));
    }
    if (!table_) return fail(std::string(path) + ": " + (holder_.last_error().empty() ? "cannot be opened" : holder_.last_error()));
    path_ = path;
    bind_columns();
    // Only "class" and "name" are required. Other missing columns stay at -1, where reads fall
    // back to defaults and writes skip them.
    if (columns_[kClass] < 0 || columns_[kName] < 0) {
        Close();
        return fail(std::string(path) + ": not a material library (no \"class\" or \"name\" column)");
    }
    // Always returns TRUE. MoveFirst loads the first row if there is one, and an empty library
    // simply starts at EOF.
    return MoveFirst() || true;
}

// Clearing the bindings makes CategoryWidth return 0 and marks every later access as having no
// table.
void CMaterialRecord::Close() {
    holder_.Close();
    table_ = nullptr;
    columns_.clear();
    widths_.clear();
}

// columns_[i] holds the file's field index for kColumns[i], or -1 if that field is absent.
// widths_[i] takes the length declared in the opened file, which may differ from kColumns, and
// check_fits relies on it.
void CMaterialRecord::bind_columns() {
    columns_.assign(kColumnCount, -1);
    widths_.assign(kColumnCount, 0);
    const auto infos = table_->GetFieldInfos();
    for (int i = 0; i < kColumnCount; ++i) {
        columns_[i] = table_->FindField(kColumns[i].name);
        if (columns_[i] >= 0) widths_[i] = infos[columns_[i]].length;
    }
}

int CMaterialRecord::CategoryWidth() const { return widths_.empty() ? 0 : widths_[kClass]; }

// With no table open, the cursor counts as being at the end.
BOOL CMaterialRecord::IsEOF() const { return !table_ || table_->IsEOF(); }

BOOL CMaterialRecord::MoveFirst() {
    if (!table_) return FALSE;
    try {
        if (!table_->First(TRUE) || table_->IsEOF()) return FALSE;
        // In light mode only the category and type are decoded, which is cheaper for scanning a
        // whole library.
        read_row(!light_);
        return TRUE;
    } catch (CException* e) {
        return fail(message_of(e));
    }
}

BOOL CMaterialRecord::MoveNext() {
    if (!table_) return FALSE;
    try {
        if (!table_->Next(TRUE) || table_->IsEOF()) return FALSE;
        read_row(!light_);
        return TRUE;
    } catch (CException* e) {
        return fail(message_of(e));
    }
}

BOOL CMaterialRecord::GoTo(int row) {
    if (!table_ || row < 0 || row >= table_->GetRecordCount(FALSE)) return fail("row outside the library");
    try {
        table_->GoTo(row);
        read_row();
        return TRUE;
    } catch (CException* e) {
        return fail(message_of(e));
    }
}

// Starts from a fresh CMaterialData, so each absent column keeps that default: empty text, 0 for
// integers, and the constructor's value for reals. Table exceptions are not caught here; every
// caller catches them.
void CMaterialRecord::read_row(bool full) {
    CMaterialData m;
    auto text = [&](int c) {
        std::string t;
        if (columns_[c] >= 0) table_->GetFieldText(columns_[c], &t);
        return t;
    };
    auto integer = [&](int c, int fallback) {
        int v = fallback;
        if (columns_[c] >= 0) table_->GetFieldInt(columns_[c], &v);
        return v;
    };
    auto real = [&](int c, float fallback) {
        if (columns_[c] < 0) return fallback;
        double v = fallback;
        table_->GetFieldDouble(columns_[c], &v);
        return static_cast<float>(v);
    };
    m.category = text(kClass);
    // The type is normalised: 1 (a category row, as AppendCategory writes) stays 1, and any other
    // value becomes 0.
    type_ = integer(kType, 0) == 1 ? 1 : 0;
    // In a light read, item, name, colours and maps stay at their defaults. Only row and library
    // are filled in, so the record can still be located.
    if (!full) {
        m.row = table_->GetAbsolutePosition();
        m.library = path_;
        data_ = std::move(m);
        return;
    }
    m.item = text(kItem);
    m.id = integer(kId, 0);
    m.name = text(kName);
    // Each colour field passes its own default as the fallback, so a missing column leaves it
    // unchanged.
    for (int i = 0; i < 16; ++i) *colour_field(m, i) = real(kFirstColour + i, *colour_field(m, i));
    m.roughness = real(kRough, m.roughness);
    m.transparency = real(kTransp, m.transparency);
    m.sample_size = real(kSample, m.sample_size);
    m.flags = integer(kFlags, 0);
    for (int k = 0; k < 3; ++k) {
        TMaterialMap& map = map_of(m, k);
        // Each map occupies 7 consecutive columns: file, blend, su, sv, ou, ov, flag. For k = 1
        // that gives c = 25 + 7 = 32, "spe_file".
        const int c = kFirstMap + k * kMapColumns;
        map.file = text(c);
        map.blend = real(c + 1, map.blend);
        map.size_u = real(c + 2, map.size_u);
        map.size_v = real(c + 3, map.size_v);
        map.offset_u = real(c + 4, map.offset_u);
        map.offset_v = real(c + 5, map.offset_v);
        map.flags = integer(c + 6, 0);
    }
    m.row = table_->GetAbsolutePosition();
    m.library = path_;
    data_ = std::move(m);
}

// Compares the byte length against the opened file's width; a missing column always passes. For
// example, a 300-byte category against a 254-byte "class" column fails with a message naming both
// sizes.
BOOL CMaterialRecord::check_fits(int column, const std::string& text, const char* what) {
    if (columns_[column] < 0) return TRUE;
    if (static_cast<int>(text.size()) > widths_[column]) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s of %zu bytes does not fit the %d-byte column \"%s\"", what, text.size(),
                      widths_[column], kColumns[column].name);
        return fail(buf);
    }
    return TRUE;
}

// Every text is checked before BeginAppend or BeginEdit, so an oversized value never leaves a
// half-started row. Type 0 writes every bound column, while type 1 writes only class and type.
BOOL CMaterialRecord::write_row(bool append, int type) {
    if (!table_) return fail("no library open");
    CMaterialData& m = data_;
    if (!check_fits(kClass, m.category, "the category path") || !check_fits(kName, m.name, "the name") ||
        !check_fits(kItem, m.item, "the item") || !check_fits(kFirstMap, m.dif_map.file, "the diffuse map") ||
        !check_fits(kFirstMap + kMapColumns, m.spe_map.file, "the specular map") ||
        !check_fits(kFirstMap + 2 * kMapColumns, m.bum_map.file, "the bump map"))
        return FALSE;
    try {
        if (append) table_->BeginAppend();
        else table_->BeginEdit();
        auto set_text = [&](int c, const std::string& t) {
            if (columns_[c] >= 0) table_->SetFieldText(columns_[c], t.c_str());
        };
        auto set_int = [&](int c, int v) {
            if (columns_[c] >= 0) table_->SetFieldInt(columns_[c], v);
        };
        auto set_real = [&](int c, float v) {
            // The float is widened to double for the table.
            if (columns_[c] >= 0) table_->SetFieldDouble(columns_[c], v);
        };
        set_text(kClass, m.category);
        set_int(kType, type);
        if (type == 0) {
            set_text(kItem, m.item);
            set_int(kId, m.id);
            set_text(kName, m.name);
            for (int i = 0; i < 16; ++i) set_real(kFirstColour + i, *colour_field(m, i));
            set_real(kRough, m.roughness);
            set_real(kTransp, m.transparency);
            set_real(kSample, m.sample_size);
            set_int(kFlags, m.flags);
            for (int k = 0; k < 3; ++k) {
                const TMaterialMap& map = map_of(m, k);
                const int c = kFirstMap + k * kMapColumns;
                set_text(c, map.file);
                set_real(c + 1, map.blend);
                set_real(c + 2, map.size_u);
                set_real(c + 3, map.size_v);
                set_real(c + 4, map.offset_u);
                set_real(c + 5, map.offset_v);
                set_int(c + 6, map.flags);
            }
        }
        if (append) table_->EndAppend();
        else table_->EndEdit();
    } catch (CException* e) {
        // Abandons the pending append or edit before reporting; message_of deletes the exception.
        table_->CancelUpdate();
        return fail(message_of(e));
    }
    // After a successful write, data_ is only given its new row and library. Nothing is read back
    // from the table.
    type_ = type;
    m.row = table_->GetAbsolutePosition();
    m.library = path_;
    return TRUE;
}

// Writes the current data_ as a new material row at the end of the library.
BOOL CMaterialRecord::Append() { return write_row(true, 0); }

BOOL CMaterialRecord::AppendCategory(const char* path) {
    // data_ is reset so that only the category path is set, which means every other text passes
    // check_fits trivially. The previously loaded material is lost.
    data_ = CMaterialData();
    data_.category = path ? path : "";
    return write_row(true, 1);
}

// With read set, the current row is reloaded in full, ignoring light_. Otherwise data_ is written
// over the current row with type 0, whatever type the row held before.
BOOL CMaterialRecord::UpdateData(BOOL read) {
    if (!table_ || table_->IsEOF() || table_->GetAbsolutePosition() < 0) return fail("no current row");
    if (read) {
        try {
            read_row();
            return TRUE;
        } catch (CException* e) {
            return fail(message_of(e));
        }
    }
    return write_row(false, 0);
}

// Changes only the "class" field of the current row and leaves every other column as it was.
// data_.category is updated only after EndEdit succeeds.
BOOL CMaterialRecord::SetCategory(const char* path) {
    if (!table_ || table_->GetAbsolutePosition() < 0) return fail("no current row");
    const std::string text = path ? path : "";
    if (!check_fits(kClass, text, "the category path")) return FALSE;
    try {
        table_->BeginEdit();
        // This looks the field up by its name rather than through columns_, and passes the text as
        // a wide string.
        table_->SetFieldTextByName(L"class", TACString(text.c_str()).Wide().c_str());
        table_->EndEdit();
    } catch (CException* e) {
        table_->CancelUpdate();
        return fail(message_of(e));
    }
    data_.category = text;
    return TRUE;
}

// data_ still holds the values of the deleted row after this call.
BOOL CMaterialRecord::DeleteRow() {
    if (!table_ || table_->GetAbsolutePosition() < 0) return fail("no current row");
    try {
        table_->Delete();
    } catch (CException* e) {
        return fail(message_of(e));
    }
    return TRUE;
}

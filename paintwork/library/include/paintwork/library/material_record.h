#pragma once
// CMaterialRecord: a cursor over one material library file (*.QZK), a dBASE III table that other
// dBASE tools read. Each row is a material or a category row; the record turns rows into
// CMaterialData and back. Columns are looked up by name (any letter case), so a table another tool
// wrote with these columns in another order or width reads as well; a missing material column
// reads as the material's default.
//
//   class  C254  category path (levels joined with '\')      type  N2    1 on a category row
//   item   C60   standard item                                id    N8    material number
//   name   C60   material name
//   amb_r amb_g amb_b amb_f, dif_*, spe_*, emi_*  N10.6  colours (0..1) and their factors
//   rough transp N10.6, sample N14.4, flags N10
//   dif_file spe_file bum_file C128, *_blend N10.6, *_su *_sv *_ou *_ov N14.6, *_flag N6
#include "dbf/dbf_types.h"
#include "dbf/recordset.h"
#include "nexcore/material.h"

#include <array>
#include <span>
#include <string>
#include <vector>

/// The columns of a new material library, in file order.
std::span<const DBFFieldInfo> MaterialLibraryColumns();

class CMaterialRecord {
public:
    CMaterialRecord();
    ~CMaterialRecord();
    CMaterialRecord(const CMaterialRecord&) = delete;
    CMaterialRecord& operator=(const CMaterialRecord&) = delete;

    /// Makes a new empty library at `path` (ANSI), replacing a file there only once the new one is
    /// complete, and leaves it open. FALSE (last_error says why) when it cannot be written.
    BOOL Create(const char* path);
    /// Opens a library, read only when `read_only` is set. FALSE for a file that is missing, not
    /// writable (unless read only), not a sound table, or has no "name" or "class" column. The
    /// cursor stands on the first undeleted row.
    BOOL Open(const char* path, BOOL read_only = FALSE);
    void Close();
    BOOL IsOpen() const { return table_ != nullptr; }

    /// Moves to the first or next undeleted row and reads it into the record.
    BOOL MoveFirst();
    BOOL MoveNext();
    BOOL IsEOF() const;
    /// Moves to the row at `row` (deleted or not) and reads it; FALSE outside the table.
    BOOL GoTo(int row);
    /// With `light` set, moves read only the category, the type and the row index of a row (for
    /// walks that choose rows by category); UpdateData(TRUE) then reads the whole row.
    void SetLightMoves(bool light) { light_ = light; }
    /// 1 for a category row, 0 for a material (read from "type").
    int GetType() const { return type_; }

    /// The material of the current row, or the one to write.
    CMaterialData& Data() { return data_; }
    const CMaterialData& Data() const { return data_; }
    void SetData(const CMaterialData& data) { data_ = data; }

    /// Appends the record's material as a new row (type 0); its row index becomes the new row's.
    BOOL Append();
    /// Appends a category row: "class" = `path`, "type" = 1, nothing else.
    BOOL AppendCategory(const char* path);
    /// With `read` set, reads the current row into the record; else writes the record's material
    /// into the current row. Texts longer than their column are refused, never cut.
    BOOL UpdateData(BOOL read);
    /// Writes "class" of the current row alone.
    BOOL SetCategory(const char* path);
    /// Marks the current row deleted.
    BOOL DeleteRow();

    /// The width of the "class" column of the open file (0 when closed).
    int CategoryWidth() const;
    DbfTable* table() const { return table_; }
    const std::string& last_error() const { return last_error_; }

private:
    BOOL fail(std::string message);
    void bind_columns();
    void read_row(bool full = true);
    BOOL write_row(bool append, int type);
    BOOL check_fits(int column, const std::string& text, const char* what);

    DbfTableHolder holder_;
    DbfTable* table_ = nullptr;
    std::vector<int> columns_;  // column -> field index, -1 when the file lacks it
    std::vector<int> widths_;
    CMaterialData data_;
    int type_ = 0;
    bool light_ = false;
    std::string path_;
    std::string last_error_;
};

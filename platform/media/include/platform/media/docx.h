#pragma once
// Word documents as .docx packages, written without Word: a blank document or one opened from a
// .docx or .dotx package (a template becomes a new document), an insertion cursor that moves the
// way Word's selection does (typing, paragraph breaks, tables, bookmarks, lines down), tables with
// merges, widths, borders, shading and alignment, and saving through a temporary file.
//
// Numbers that choose a format are Word's own constants, so that automation callers pass theirs:
//   colour indexes   0 automatic, 1 black, 2 blue, 3 turquoise, 4 bright green, 5 pink, 6 red,
//                    7 yellow, 8 white, 9 dark blue, 10 teal, 11 green, 12 violet, 13 dark red,
//                    14 dark yellow, 15 grey 50 %, 16 grey 25 %
//   alignment        0 left, 1 centre, 2 right, 3 justified
//   underline        0 none, 1 single, 2 words, 3 double, 4 dotted, 6 thick
//   line styles      0 none, 1 single, 2 dotted, 3 small dashes, 4 dashes, 7 double
//   line spacing     0 single, 1 one and a half, 2 double, 3 at least, 4 exactly, 5 multiple
//   vertical align   0 top, 1 centre, 3 bottom
// Other values take the nearest plain form (single, left, top).
#include "platform/media/file_ops.h"
#include "platform/result.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::media {

/// Word's colour index as "RRGGBB"; empty for 0 (automatic) and for values outside 0..16.
std::string word_colour_rgb(int index);

/// Character formats; unset members leave the text's format as it is.
struct RunFormat {
    std::optional<std::wstring> font;   // Latin and East Asian font alike
    std::optional<double> size_pt;
    std::optional<bool> bold;
    std::optional<int> underline;
    std::optional<int> colour_index;
};

/// Paragraph formats; unset members leave the paragraph as it is.
struct ParagraphFormat {
    std::optional<int> alignment;
    std::optional<double> space_after_pt;
    std::optional<int> line_spacing_rule;
};

/// A block of cells of one table, rows and columns from 0, corners included.
struct CellBlock {
    int table = -1;
    int first_row = 0, first_column = 0, last_row = 0, last_column = 0;
};

/// One Word document. The cursor is always in a paragraph: at the end of the body's last one in a
/// new document.
class DocxDocument {
public:
    /// An empty A4 document (one empty paragraph).
    DocxDocument();
    DocxDocument(DocxDocument&&) noexcept;
    DocxDocument& operator=(DocxDocument&&) noexcept;
    ~DocxDocument();

    /// Reads a .docx or .dotx package. A template's main part becomes a document's; every other
    /// part is kept as read. Fails, naming the file, when it is no zip archive, lacks its main
    /// part, holds no WordprocessingML document or template (.doc, .dotm) or malformed XML; the
    /// cursor then stands at the end of the document.
    [[nodiscard]] static Result<DocxDocument> open(const std::string& path);
    /// True when the package read was a template.
    bool from_template() const;
    /// What open() left out, one message each naming the file and the part: parts whose names
    /// lead outside the package ("../../x", "/etc/x", "C:\\x"), never written into documents.
    const std::vector<std::string>& open_notes() const;

    // ---- The cursor ----
    /// To the end of the last paragraph of the body.
    void move_to_end();
    bool has_bookmark(std::wstring_view name) const;
    /// To the start of bookmark `name` (its content stays); false when there is none.
    bool move_to_bookmark(std::wstring_view name);
    /// `n` lines down from the cursor's line: a paragraph is one line, a table row is one line;
    /// moving stops at the last line of the body. In a table, to the first cell of the row.
    void move_down_lines(int n);
    /// Types `text` at the cursor in `format` (line feeds break lines, tabs are tabs).
    void type_text(std::wstring_view text, const RunFormat& format);
    /// Formats the cursor's paragraph.
    void format_paragraph(const ParagraphFormat& format);
    /// Ends the cursor's paragraph there: what follows the cursor moves into a new paragraph of
    /// the same format, and the cursor to its start.
    void new_paragraph();

    // ---- Tables ----
    /// A rows x columns table of empty cells before the cursor's paragraph (after a paragraph
    /// break when text stands before the cursor), columns `widths_pt` wide (missing widths are
    /// 72 pt), rows at least `min_row_height_pt` high (0: as their text). The cursor goes into
    /// the first cell. The table's number, or -1 for a count below 1.
    int add_table(int rows, int columns, std::span<const double> widths_pt, double min_row_height_pt);
    int table_rows(int table) const;
    int table_columns(int table) const;
    /// The block of merged cells that holds (row, column), or a single cell; table -1 outside.
    CellBlock block_at(int table, int row, int column) const;
    /// Line styles of the table's outer edges and of the lines between its cells; unset: as they are.
    void set_borders(int table, std::optional<int> outside_style, std::optional<int> inside_style);
    /// Merges the smallest block holding both corners and every merged block it touches into one
    /// cell, which keeps the text of all of them; false for a corner outside the table.
    bool merge_cells(const CellBlock& block);
    /// Character formats of every cell of the block: their text and what is typed there later.
    void format_cells(const CellBlock& block, const RunFormat& format);
    void format_cell_paragraphs(const CellBlock& block, const ParagraphFormat& format);
    /// The text of the cell (the merged cell) at (row, column) in the cell's character format.
    void set_cell_text(int table, int row, int column, std::wstring_view text);
    void shade_cells(const CellBlock& block, int colour_index);
    void align_cells_vertically(const CellBlock& block, int alignment);

    // ---- Output ----
    /// The package as zip bytes.
    [[nodiscard]] Result<std::vector<unsigned char>> package_bytes() const;
    /// Writes the package to `path` through a temporary file in its folder, renamed over it only
    /// when complete: on failure `path` is as before and the temporary file is gone. With
    /// `replace` false an existing `path` fails the save with code kFileExists.
    [[nodiscard]] Result<void> save(const std::string& path, FileOps& ops = system_file_ops(), bool replace = true) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::media

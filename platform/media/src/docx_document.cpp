// The document's content: the cursor and what is typed there, paragraph formats, tables with
// their merges and cell formats. Elements are written in the order the WordprocessingML schema
// gives them, which Word insists on.
#include "docx_internal.h"

#include "platform/strfmt.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::media {
namespace {

using pugi::xml_node;

// Child order of the property elements we write (a subset of the schema's sequences).
const std::vector<const char*> kRunOrder = {"rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike",
                                            "dstrike", "vanish", "color", "spacing", "w", "kern", "position", "sz",
                                            "szCs", "highlight", "u", "effect", "bdr", "shd", "vertAlign", "lang"};
// Plays the same part as kRunOrder for pPr children. Its "rPr" is the paragraph mark's character
// format, which format_cells places through this list, and "sectPr" ranks last so a section break
// stays the final child.
const std::vector<const char*> kParagraphOrder = {"pStyle", "keepNext", "keepLines", "pageBreakBefore", "widowControl",
                                                  "numPr", "pBdr", "shd", "tabs", "snapToGrid", "spacing", "ind",
                                                  "contextualSpacing", "jc", "textAlignment", "outlineLvl", "rPr", "sectPr"};
// Order for tcPr children. merge_cells, shade_cells and align_cells_vertically add tcW, gridSpan,
// vMerge, shd and vAlign through it, so a gridSpan made later still lands after tcW and before an
// existing vMerge.
const std::vector<const char*> kCellOrder = {"cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders",
                                             "shd", "noWrap", "tcMar", "textDirection", "tcFitText", "vAlign"};

// Indexed by a colour number from 1 to 16 and read only through word_colour_rgb; entry 0 is empty
// so that index maps to no colour.
const char* kPalette[17] = {"",       "000000", "0000FF", "00FFFF", "00FF00", "FF00FF", "FF0000", "FFFF00", "FFFFFF",
                            "000080", "008080", "008000", "800080", "800000", "808000", "808080", "C0C0C0"};

// Strips a namespace prefix so Tree::child can rank existing children whatever prefix the part
// uses: "w:sz" gives "sz", and a name without a colon comes back whole.
std::string local_name(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Points to twentieths of a point, rounded to the nearest: 10.5 pt gives 210 and 72 pt gives 1440.
int twips(double pt) { return static_cast<int>(std::lround(pt * 20)); }

// Maps an underline number to a w:u value; any number not listed, 1 included, gives "single".
const char* underline_value(int u) {
    switch (u) {
        case 0: return "none";
        case 2: return "words";
        case 3: return "double";
        case 4: return "dotted";
        case 6: return "thick";
        default: return "single";
    }
}

// Maps to w:jc values; 0 and any unlisted number give "left".
const char* alignment_value(int a) {
    switch (a) {
        case 1: return "center";
        case 2: return "right";
        case 3: return "both";
        default: return "left";
    }
}

// Maps to border w:val values for set_borders; numbers not listed give "single".
const char* line_style_value(int s) {
    switch (s) {
        case 0: return "none";
        case 2: return "dotted";
        case 3: return "dashSmallGap";
        case 4: return "dashed";
        case 7: return "double";
        default: return "single";
    }
}

}  // namespace

// Gives a palette RGB string for 1 to 16 and "" for anything else; every caller here writes "auto"
// in place of "".
std::string word_colour_rgb(int index) { return index >= 1 && index <= 16 ? kPalette[index] : ""; }

// ---- Helpers over the tree, bound to the document's prefix -------------------------------------

namespace {

// Binds the helpers to the prefix of the open part. It holds a reference, so it must not outlive
// the Impl whose w it was made from; each method makes one on the stack.
struct Tree {
    const std::string& w;
    // Qualified name for a local name, "w:" + "p" for example; with a default namespace the prefix
    // is empty and the name stays bare.
    std::string n(const char* local) const { return w + local; }
    // A null node never matches, so callers may pass parent(), first_child() or an empty cursor
    // without checking first.
    bool is(xml_node node, const char* local) const { return node && node.name() == n(local); }

    /// The child `local` of `parent`, made in schema position (by `order`) when missing.
    xml_node child(xml_node parent, const char* local, const std::vector<const char*>& order) const {
        // An existing child is reused as it is, so calling this twice never adds a duplicate.
        if (xml_node c = parent.child(n(local).c_str())) return c;
        // Position of a name in `order`; names not in the list rank after every listed one.
        auto rank = [&](const std::string& name) {
            for (std::size_t i = 0; i < order.size(); ++i)
                if (name == order[i]) return static_cast<int>(i);
            return static_cast<int>(order.size());
        };
        const int mine = rank(local);
        // Inserts before the first existing child that ranks after the new one. Example: rPr
        // holding b and sz, adding color (rank 11) stops at sz (rank 16) and lands between them.
        // Unlisted children rank last, so a listed element goes in front of them.
        for (xml_node c : parent.children())
            if (rank(local_name(c.name())) > mine) return parent.insert_child_before(n(local).c_str(), c);
        // Nothing ranks later, or the new name is itself unlisted, so it becomes the last child.
        return parent.append_child(n(local).c_str());
    }
    /// The first child `local` of `parent`, made as its first child when missing (pPr, rPr...).
    xml_node first(xml_node parent, const char* local) const {
        if (xml_node c = parent.child(n(local).c_str())) return c;
        // Prepended because pPr, rPr and tcPr must lead their parent in the schema.
        return parent.prepend_child(n(local).c_str());
    }
    // Sets the prefixed attribute, overwriting an existing value so the attribute never appears
    // twice.
    void set(xml_node node, const char* attribute, const std::string& value) const {
        std::string name = n(attribute);
        if (pugi::xml_attribute a = node.attribute(name.c_str())) a.set_value(value.c_str());
        else node.append_attribute(name.c_str()).set_value(value.c_str());
    }

    // Each optional field left unset leaves its XML untouched; a set field creates or updates its
    // element in schema order. Used on run properties and, from format_cells, on the paragraph
    // mark's properties.
    void apply(xml_node rpr, const RunFormat& f) const {
        if (f.font) {
            xml_node fonts = child(rpr, "rFonts", kRunOrder);
            const std::string font = platform::win::narrow(*f.font);
            // The same font goes to all four script slots. Theme font attributes are removed
            // because in WordprocessingML they take precedence over the named fonts.
            for (const char* a : {"ascii", "eastAsia", "hAnsi", "cs"}) set(fonts, a, font);
            for (const char* theme : {"asciiTheme", "eastAsiaTheme", "hAnsiTheme", "cstheme"}) fonts.remove_attribute(n(theme).c_str());
        }
        if (f.bold) {
            // An element without val means on, and val="0" turns bold off explicitly, overriding a
            // style that sets it. An earlier val is cleared first so that "on" leaves the bare
            // element.
            for (const char* b : {"b", "bCs"}) {
                xml_node e = child(rpr, b, kRunOrder);
                e.remove_attribute(n("val").c_str());
                if (!*f.bold) set(e, "val", "0");
            }
        }
        if (f.colour_index) {
            // An index outside the palette gives "" and so "auto". Theme colour attributes are
            // dropped because they would take precedence over val.
            const std::string rgb = word_colour_rgb(*f.colour_index);
            xml_node c = child(rpr, "color", kRunOrder);
            for (const char* theme : {"themeColor", "themeTint", "themeShade"}) c.remove_attribute(n(theme).c_str());
            set(c, "val", rgb.empty() ? "auto" : rgb);
        }
        // Sizes are in half-points, so 10.5 pt gives 21 and 12 pt gives 24. Zero or negative sizes
        // are ignored, and the complex-script size gets the same value.
        if (f.size_pt && *f.size_pt > 0) {
            const std::string half = std::to_string(std::lround(*f.size_pt * 2));
            set(child(rpr, "sz", kRunOrder), "val", half);
            set(child(rpr, "szCs", kRunOrder), "val", half);
        }
        if (f.underline) set(child(rpr, "u", kRunOrder), "val", underline_value(*f.underline));
    }

    void apply(xml_node ppr, const ParagraphFormat& f) const {
        // Space after is written in twips: 6 pt becomes after="120".
        if (f.space_after_pt) set(child(ppr, "spacing", kParagraphOrder), "after", std::to_string(twips(*f.space_after_pt)));
        if (f.line_spacing_rule) {
            xml_node s = child(ppr, "spacing", kParagraphOrder);
            const int rule = *f.line_spacing_rule;
            const char* current = s.attribute(n("line").c_str()).value();
            // With lineRule auto, line counts 240ths of a line, so rule 1 gives 360 (one and a
            // half lines), rule 2 gives 480 and rule 0 gives 240. Other rules keep an existing
            // line value, or 240 when there is none, and change only lineRule: 3 gives atLeast, 4
            // exact, any other auto.
            const std::string line = rule == 1 ? "360" : rule == 2 ? "480" : rule == 0 || !*current ? "240" : current;
            set(s, "line", line);
            set(s, "lineRule", rule == 3 ? "atLeast" : rule == 4 ? "exact" : "auto");
        }
        if (f.alignment) set(child(ppr, "jc", kParagraphOrder), "val", alignment_value(*f.alignment));
    }

    /// Paragraph properties of `p`, made when missing.
    xml_node ppr(xml_node p) const { return first(p, "pPr"); }
    /// The first content node of `p` (after its properties), or null.
    xml_node content_start(xml_node p) const {
        // Only a leading pPr is skipped. The result is the cursor's "start of paragraph" position,
        // and it is null for an empty paragraph.
        xml_node c = p.first_child();
        if (is(c, "pPr")) c = c.next_sibling();
        return c;
    }
    /// True when a run, field or other content of `p` stands before `at` (null: the end).
    bool has_content_before(xml_node p, xml_node at) const {
        // Bookmarks, proofing marks and permission ranges don't count as content, so a paragraph
        // holding only those is empty to add_table and merge_cells. With `at` null the whole
        // paragraph is scanned.
        for (xml_node c = content_start(p); c && c != at; c = c.next_sibling())
            if (!is(c, "bookmarkStart") && !is(c, "bookmarkEnd") && !is(c, "proofErr") && !is(c, "permStart") &&
                !is(c, "permEnd"))
                return true;
        return false;
    }
    /// Runs for `text` in the character format `rpr` (may be null), before `at` in `p`.
    void add_runs(xml_node p, xml_node at, std::wstring_view text, xml_node rpr) const {
        // All the text goes into one new run, placed before `at` or at the end. The caller's
        // `before` is left as it was, so more text typed at the same cursor follows this run.
        xml_node r = at ? p.insert_child_before(n("r").c_str(), at) : p.append_child(n("r").c_str());
        // The copied rPr becomes the run's first child, as the schema requires.
        if (rpr) r.append_copy(rpr);
        std::wstring piece;
        // Writes the pending characters as one w:t; xml:space="preserve" keeps leading and
        // trailing spaces that readers could otherwise drop.
        auto flush = [&] {
            if (piece.empty()) return;
            xml_node t = r.append_child(n("t").c_str());
            t.append_attribute("xml:space").set_value("preserve");
            t.text().set(platform::win::narrow(piece).c_str());
            piece.clear();
        };
        for (wchar_t c : text) {
            // Breaks and tabs are elements of their own, so the text before them is flushed first:
            // "a\tb" gives t "a", tab, t "b".
            if (c == L'\n' || c == L'\t') {
                flush();
                r.append_child(n(c == L'\n' ? "br" : "tab").c_str());
            } else if (c == L'\r') {
                // Carriage returns are dropped, so "\r\n" makes a single break.
                continue;
            } else if (static_cast<std::uint32_t>(c) < 0x20 || c == 0xFFFE || c == 0xFFFF ||
                       (c >= 0xD800 && c <= 0xDFFF) || static_cast<std::uint32_t>(c) > 0x10FFFF) {
                continue;   // no form in XML
            } else {
                piece += c;
            }
        }
        // Writes the piece left after the last break or tab.
        flush();
    }
};

}  // namespace

// ---- Construction ------------------------------------------------------------------------------

DocxDocument::DocxDocument() : impl_(std::make_unique<Impl>()) {
    // A new document is a blank package with the cursor at the end of its one empty paragraph;
    // open() starts from this and then replaces the parts.
    impl_->make_blank();
    move_to_end();
}
DocxDocument::DocxDocument(DocxDocument&&) noexcept = default;
DocxDocument& DocxDocument::operator=(DocxDocument&&) noexcept = default;
DocxDocument::~DocxDocument() = default;

bool DocxDocument::from_template() const { return impl_->from_template; }
// Messages open() collected about parts it left out; the list is empty for a blank document.
const std::vector<std::string>& DocxDocument::open_notes() const { return impl_->notes; }

// ---- The cursor --------------------------------------------------------------------------------

void DocxDocument::move_to_end() {
    // Puts the cursor at the end of the last body-level paragraph, looking past the trailing
    // sectPr.
    Impl& d = *impl_;
    Tree t{d.w};
    xml_node body = d.body();
    xml_node last;
    for (xml_node c = body.last_child(); c; c = c.previous_sibling())
        if (!t.is(c, "sectPr")) {
            last = c;
            break;
        }
    if (!t.is(last, "p")) {
        // A body that ends in a table (or is empty) gets the paragraph Word keeps after it.
        xml_node sect = body.child(t.n("sectPr").c_str());
        // Inserted in front of sectPr so the section properties stay the body's last child.
        last = sect ? body.insert_child_before(t.n("p").c_str(), sect) : body.append_child(t.n("p").c_str());
    }
    d.para = last;
    // A null `before` means the end of the paragraph.
    d.before = xml_node();
}

bool DocxDocument::has_bookmark(std::wstring_view name) const {
    const std::string want = platform::win::narrow(name);
    const std::string start = impl_->n("bookmarkStart");
    // The search walks the whole main part and stops at the first bookmarkStart whose name equals
    // the narrowed string exactly.
    return impl_->main.find_node([&](xml_node x) {
        return start == x.name() && want == x.attribute(impl_->n("name").c_str()).value();
    });
}

bool DocxDocument::move_to_bookmark(std::wstring_view name) {
    Impl& d = *impl_;
    Tree t{d.w};
    const std::string want = platform::win::narrow(name);
    xml_node mark = d.main.find_node([&](xml_node x) {
        return t.is(x, "bookmarkStart") && want == x.attribute(t.n("name").c_str()).value();
    });
    // An unknown name returns false and leaves the cursor where it was.
    if (!mark) return false;
    xml_node parent = mark.parent();
    // For a mark inside a paragraph the cursor goes right after it, so typed text follows the
    // mark.
    if (t.is(parent, "p")) {
        d.para = parent;
        d.before = mark.next_sibling();
        return true;
    }
    // A mark between blocks: the start of the next paragraph, made when the container has none.
    for (xml_node c = mark.next_sibling(); c; c = c.next_sibling())
        if (t.is(c, "p")) {
            d.para = c;
            d.before = t.content_start(c);
            return true;
        } else if (t.is(c, "tbl") || t.is(c, "sectPr")) {
            // A table or the section properties come before any paragraph, so a new empty
            // paragraph is made in front of them.
            d.para = parent.insert_child_before(t.n("p").c_str(), c);
            d.before = xml_node();
            return true;
        }
    // Only marks or other elements follow, so a new paragraph after the mark takes the cursor.
    d.para = parent.insert_child_after(t.n("p").c_str(), mark);
    d.before = xml_node();
    return true;
}

// Each step moves the cursor to the start of the next line down and lowers n by one. An n of zero
// or below does nothing, and the walk stops quietly at the last line.
void DocxDocument::move_down_lines(int n) {
    Impl& d = *impl_;
    Tree t{d.w};
    // The block the cursor stands in at the level of `container`: its paragraph, or the table
    // (and row) that holds it.
    while (n > 0) {
        xml_node block = d.para, row;
        // Walks up from the cursor's paragraph: `row` becomes the innermost row around it and
        // `block` the ancestor that sits directly in the body.
        for (xml_node up = d.para; up; up = up.parent()) {
            if (t.is(up, "tr") && !row) row = up;
            if (t.is(up.parent(), "body")) {
                block = up;
                break;
            }
        }
        // A cursor in a table moves to that table's next row, to the first paragraph found there
        // depth first, which is in the row's first cell.
        if (t.is(block, "tbl") && row) {
            xml_node next_row = row.next_sibling(t.n("tr").c_str());
            // Only rows of the body-level table count; a cursor in a nested table takes the
            // outer table's row.
            for (xml_node up = d.para; up && up != block; up = up.parent())
                if (t.is(up, "tr") && up.parent() == block) {
                    row = up;
                    next_row = row.next_sibling(t.n("tr").c_str());
                }
            if (next_row) {
                xml_node p = next_row.find_node([&](xml_node x) { return t.is(x, "p"); });
                if (p) {
                    d.para = p;
                    d.before = t.content_start(p);
                    --n;
                    continue;
                }
            }
        }
        // After a paragraph, or after a table's last row, the cursor goes to the next body-level
        // paragraph or table, skipping other elements; for a table it takes the first paragraph of
        // its first cell.
        xml_node next = block.next_sibling();
        while (next && !t.is(next, "p") && !t.is(next, "tbl")) next = next.next_sibling();
        if (!next) return;   // the last line
        xml_node p = t.is(next, "p") ? next : next.find_node([&](xml_node x) { return t.is(x, "p"); });
        if (!p) return;
        d.para = p;
        d.before = t.content_start(p);
        --n;
    }
}

// The format is built in a scratch document so the paragraph's own mark is not changed. The cursor
// stays before the same node, so text from successive calls reads in call order.
void DocxDocument::type_text(std::wstring_view text, const RunFormat& format) {
    Impl& d = *impl_;
    Tree t{d.w};
    pugi::xml_document scratch;
    xml_node rpr = scratch.append_child(t.n("rPr").c_str());
    // Typed text takes the format of the paragraph mark, then the one asked for.
    if (xml_node mark = d.para.child(t.n("pPr").c_str()).child(t.n("rPr").c_str()))
        for (xml_node c : mark.children()) rpr.append_copy(c);
    t.apply(rpr, format);
    // When the combined format is empty the runs get no rPr at all rather than an empty one.
    t.add_runs(d.para, d.before, text, rpr.first_child() ? rpr : xml_node());
}

void DocxDocument::format_paragraph(const ParagraphFormat& format) {
    Tree t{impl_->w};
    // Creates pPr if it is missing and writes into it; the cursor does not move.
    t.apply(t.ppr(impl_->para), format);
}

// Splits the cursor's paragraph at the cursor. Example: runs A and B with the cursor before B
// leave A in the first paragraph, move B into the new one and put the cursor before B. At the end
// of a paragraph the new one is empty.
void DocxDocument::new_paragraph() {
    Impl& d = *impl_;
    Tree t{d.w};
    // The new paragraph goes right after the old one in the same container, so this also works
    // inside table cells.
    xml_node next = d.para.parent().insert_child_after(t.n("p").c_str(), d.para);
    if (xml_node ppr = d.para.child(t.n("pPr").c_str())) {
        xml_node copy = next.append_copy(ppr);
        copy.remove_child(t.n("sectPr").c_str());   // a section break stays with the first half
    }
    // Everything from the cursor onward moves. `following` is read before the move because
    // append_move relinks the node.
    for (xml_node c = d.before; c;) {
        xml_node following = c.next_sibling();
        next.append_move(c);
        c = following;
    }
    d.para = next;
    // The cursor now stands at the start of the new paragraph, before the moved content, or at its
    // end if nothing moved.
    d.before = t.content_start(next);
}

// ---- Tables ------------------------------------------------------------------------------------

int DocxDocument::add_table(int rows, int columns, std::span<const double> widths_pt, double min_row_height_pt) {
    Impl& d = *impl_;
    Tree t{d.w};
    // Fewer than one row or column returns -1 and changes nothing.
    if (rows < 1 || columns < 1) return -1;
    // Content before the cursor is split off first, so the table lands between the two halves. At
    // the start of a paragraph no split happens and the whole paragraph follows the table.
    if (t.has_content_before(d.para, d.before)) new_paragraph();
    TableIndex index;
    // The table goes in front of the cursor's paragraph, so a paragraph always follows it, also
    // inside a cell.
    index.table = d.para.parent().insert_child_before(t.n("tbl").c_str(), d.para);
    xml_node props = index.table.append_child(t.n("tblPr").c_str());
    xml_node width = props.append_child(t.n("tblW").c_str());
    // A table width of 0 with type auto leaves the width to the columns, and the fixed layout
    // keeps them at the widths given.
    t.set(width, "w", "0");
    t.set(width, "type", "auto");
    t.set(props.append_child(t.n("tblLayout").c_str()), "type", "fixed");
    xml_node grid = index.table.append_child(t.n("tblGrid").c_str());
    for (int c = 0; c < columns; ++c) {
        // A missing width defaults to 72 pt (1440 twips), and a negative one becomes 0.
        index.widths_twips.push_back(twips(c < static_cast<int>(widths_pt.size()) ? std::max(0.0, widths_pt[c]) : 72.0));
        t.set(grid.append_child(t.n("gridCol").c_str()), "w", std::to_string(index.widths_twips.back()));
    }
    // Each grid slot starts as its own one-cell block; merge_cells rewrites the slots it covers.
    index.grid.assign(rows, std::vector<TableIndex::Slot>(columns));
    // The number returned is this table's place in `tables`, which holds only tables made through
    // add_table since the document was made or opened.
    const int table = static_cast<int>(d.tables.size());
    for (int r = 0; r < rows; ++r) {
        xml_node tr = index.table.append_child(t.n("tr").c_str());
        index.rows.push_back(tr);
        // trHeight with hRule atLeast lets the row grow past the minimum; 20 pt gives val 400.
        if (min_row_height_pt > 0) {
            xml_node h = tr.append_child(t.n("trPr").c_str()).append_child(t.n("trHeight").c_str());
            t.set(h, "val", std::to_string(twips(min_row_height_pt)));
            t.set(h, "hRule", "atLeast");
        }
        for (int c = 0; c < columns; ++c) {
            xml_node tc = tr.append_child(t.n("tc").c_str());
            xml_node w = tc.append_child(t.n("tcPr").c_str()).append_child(t.n("tcW").c_str());
            t.set(w, "w", std::to_string(index.widths_twips[c]));
            t.set(w, "type", "dxa");
            // Each cell gets its own empty paragraph because a w:tc must contain one.
            tc.append_child(t.n("p").c_str());
            index.grid[r][c] = {tc, CellBlock{table, r, c, r, c}};
        }
    }
    // The cursor moves into the first cell of the first row.
    d.para = index.rows[0].child(t.n("tc").c_str()).child(t.n("p").c_str());
    d.before = xml_node();
    d.tables.push_back(std::move(index));
    return table;
}

// A result of 0 also means "no such table"; the methods below test for it before indexing
// `tables`.
int DocxDocument::table_rows(int table) const {
    return table >= 0 && table < static_cast<int>(impl_->tables.size()) ? static_cast<int>(impl_->tables[table].rows.size()) : 0;
}

int DocxDocument::table_columns(int table) const {
    return table >= 0 && table < static_cast<int>(impl_->tables.size()) ? static_cast<int>(impl_->tables[table].widths_twips.size()) : 0;
}

// An out-of-range position gives a default CellBlock, which set_cell_text rejects by its table
// being below 0.
CellBlock DocxDocument::block_at(int table, int row, int column) const {
    if (row < 0 || column < 0 || row >= table_rows(table) || column >= table_columns(table)) return {};
    return impl_->tables[table].grid[row][column].block;
}

// Each style that is set writes its edges, and an unset one leaves those edges as they were. Style
// 0 writes "none" with size 0.
void DocxDocument::set_borders(int table, std::optional<int> outside_style, std::optional<int> inside_style) {
    if (table_rows(table) == 0) return;
    Impl& d = *impl_;
    Tree t{d.w};
    const std::vector<const char*> table_order = {"tblStyle", "tblpPr", "tblOverlap", "bidiVisual", "tblStyleRowBandSize",
                                                  "tblStyleColBandSize", "tblW", "jc", "tblCellSpacing", "tblInd",
                                                  "tblBorders", "shd", "tblLayout", "tblCellMar", "tblLook"};
    // tblBorders is made in its schema place, for example in front of the tblLayout that add_table
    // wrote.
    xml_node borders = t.child(d.tables[table].table.child(t.n("tblPr").c_str()), "tblBorders", table_order);
    const std::vector<const char*> edges = {"top", "left", "bottom", "right", "insideH", "insideV"};
    for (const char* edge : edges) {
        // Edges whose names start with 'i' (insideH, insideV) take the inside style, and the rest
        // take the outside one.
        const std::optional<int> chosen = edge[0] == 'i' ? inside_style : outside_style;
        if (!chosen) continue;
        const int style = *chosen;
        // The edge list doubles as the child order, since it lists the edges as the schema
        // sequences them.
        xml_node e = t.child(borders, edge, edges);
        t.set(e, "val", line_style_value(style));
        // sz counts eighths of a point, so 4 draws a half-point line.
        t.set(e, "sz", style == 0 ? "0" : "4");
        t.set(e, "space", "0");
        t.set(e, "color", "auto");
    }
}

// Merges the rectangle between the two corners, given in either order, widened to cover any merged
// block it cuts. Returns false only when a corner lies outside the table.
bool DocxDocument::merge_cells(const CellBlock& block) {
    Impl& d = *impl_;
    Tree t{d.w};
    const int rows = table_rows(block.table), columns = table_columns(block.table);
    auto inside = [&](int r, int c) { return r >= 0 && c >= 0 && r < rows && c < columns; };
    if (!inside(block.first_row, block.first_column) || !inside(block.last_row, block.last_column)) return false;
    TableIndex& tab = d.tables[block.table];
    int r0 = std::min(block.first_row, block.last_row), r1 = std::max(block.first_row, block.last_row);
    int c0 = std::min(block.first_column, block.last_column), c1 = std::max(block.first_column, block.last_column);
    // Grow until no merged block sticks out.
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const CellBlock& b = tab.grid[r][c].block;
                if (b.first_row < r0 || b.last_row > r1 || b.first_column < c0 || b.last_column > c1) {
                    r0 = std::min(r0, b.first_row), r1 = std::max(r1, b.last_row);
                    c0 = std::min(c0, b.first_column), c1 = std::max(c1, b.last_column);
                    grown = true;
                }
            }
    }
    // A single cell is already a block, so there is nothing to do.
    if (r0 == r1 && c0 == c1) return true;
    xml_node anchor = tab.grid[r0][c0].cell;
    int width = 0;
    // The merged width is the sum of its columns' grid widths, written into each row's surviving
    // cell.
    for (int c = c0; c <= c1; ++c) width += tab.widths_twips[c];
    // Paragraphs that hold anything move into the merged cell, as Word keeps the text of both.
    auto take_content = [&](xml_node from, bool keep_a_paragraph) {
        // Empty paragraphs stay behind. Before each paragraph moves in, a trailing empty paragraph
        // of the anchor is removed, so an anchor holding only its blank paragraph ends up with
        // just the moved text.
        for (xml_node p = from.child(t.n("p").c_str()); p;) {
            xml_node following = p.next_sibling(t.n("p").c_str());
            if (t.has_content_before(p, xml_node())) {
                xml_node last = anchor.last_child();
                if (t.is(last, "p") && !t.has_content_before(last, xml_node())) anchor.remove_child(last);
                anchor.append_move(p);
            }
            p = following;
        }
        // A vertical continuation cell stays in its row and must still hold a paragraph, while
        // deleted cells need none.
        if (keep_a_paragraph && !from.child(t.n("p").c_str())) from.append_child(t.n("p").c_str());
    };
    for (int r = r0; r <= r1; ++r) {
        // In each row the cell at the first column survives; cells further right in the block are
        // deleted once their text has moved to the anchor.
        xml_node keep = tab.grid[r][c0].cell;
        std::vector<xml_node> others;
        // Slots of an already merged cell share one node, so duplicates are skipped and the kept
        // cell itself is never removed.
        for (int c = c0 + 1; c <= c1; ++c)
            if (xml_node other = tab.grid[r][c].cell; other != keep && std::find(others.begin(), others.end(), other) == others.end())
                others.push_back(other);
        for (xml_node other : others) {
            take_content(other, /*keep_a_paragraph=*/false);
            other.parent().remove_child(other);
        }
        xml_node props = t.first(keep, "tcPr");
        xml_node w = t.child(props, "tcW", kCellOrder);
        t.set(w, "w", std::to_string(width));
        t.set(w, "type", "dxa");
        // gridSpan counts grid columns, so columns 1 to 3 give 3; a one-column block drops any old
        // span.
        if (c1 > c0) t.set(t.child(props, "gridSpan", kCellOrder), "val", std::to_string(c1 - c0 + 1));
        else props.remove_child(t.n("gridSpan").c_str());
        // An old vMerge goes first so the cell's role is set afresh. On rows after the first, a
        // vMerge without val marks a continuation of the restart above, and that cell's text moves
        // to the anchor.
        props.remove_child(t.n("vMerge").c_str());
        if (r1 > r0) {
            xml_node v = t.child(props, "vMerge", kCellOrder);
            if (r == r0) t.set(v, "val", "restart");
            else take_content(keep, /*keep_a_paragraph=*/true);
        }
        // Every slot of the block now points at its row's kept cell and carries the same block,
        // which block_at and anchors() read.
        for (int c = c0; c <= c1; ++c) tab.grid[r][c] = {keep, CellBlock{block.table, r0, c0, r1, c1}};
    }
    return true;
}

namespace {

/// The distinct anchor cells of the blocks that `block` touches.
std::vector<xml_node> anchors(const DocxDocument& doc, const TableIndex& tab, const CellBlock& block) {
    // Clamps the block to the table, so ends out of range are cut off rather than rejected. Each
    // slot yields the cell at its block's top-left corner, listed once.
    std::vector<xml_node> out;
    for (int r = std::max(0, block.first_row); r <= block.last_row && r < doc.table_rows(block.table); ++r)
        for (int c = std::max(0, block.first_column); c <= block.last_column && c < doc.table_columns(block.table); ++c) {
            const CellBlock& b = tab.grid[r][c].block;
            xml_node a = tab.grid[b.first_row][b.first_column].cell;
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        }
    return out;
}

}  // namespace

// Works on the anchor cell of each block touched and on every paragraph directly in it: the
// paragraph mark's rPr inside pPr and each direct run's rPr. Text typed into the cell later
// therefore takes the format too.
void DocxDocument::format_cells(const CellBlock& block, const RunFormat& format) {
    if (table_rows(block.table) == 0) return;
    Tree t{impl_->w};
    for (xml_node cell : anchors(*this, impl_->tables[block.table], block))
        for (xml_node p = cell.child(t.n("p").c_str()); p; p = p.next_sibling(t.n("p").c_str())) {
            t.apply(t.child(t.ppr(p), "rPr", kParagraphOrder), format);
            for (xml_node r = p.child(t.n("r").c_str()); r; r = r.next_sibling(t.n("r").c_str())) t.apply(t.first(r, "rPr"), format);
        }
}

// Same walk as format_cells, applying paragraph properties instead.
void DocxDocument::format_cell_paragraphs(const CellBlock& block, const ParagraphFormat& format) {
    if (table_rows(block.table) == 0) return;
    Tree t{impl_->w};
    for (xml_node cell : anchors(*this, impl_->tables[block.table], block))
        for (xml_node p = cell.child(t.n("p").c_str()); p; p = p.next_sibling(t.n("p").c_str())) t.apply(t.ppr(p), format);
}

// Replaces a cell's content with `text` as one paragraph, keeping the first paragraph's pPr and
// giving the new runs its mark's character format. A position inside a merged block writes to the
// block's anchor.
void DocxDocument::set_cell_text(int table, int row, int column, std::wstring_view text) {
    const CellBlock b = block_at(table, row, column);
    if (b.table < 0) return;
    Impl& d = *impl_;
    Tree t{d.w};
    xml_node cell = d.tables[table].grid[b.first_row][b.first_column].cell;
    xml_node p = cell.child(t.n("p").c_str());
    // Paragraphs after the first are deleted, and then everything in the first except its pPr.
    for (xml_node extra = p.next_sibling(t.n("p").c_str()); extra;) {
        xml_node following = extra.next_sibling(t.n("p").c_str());
        cell.remove_child(extra);
        extra = following;
    }
    for (xml_node c = t.content_start(p); c;) {
        xml_node following = c.next_sibling();
        p.remove_child(c);
        c = following;
    }
    xml_node mark = p.child(t.n("pPr").c_str()).child(t.n("rPr").c_str());
    // Keeps the cursor valid: if it was in a deleted paragraph of this cell it moves to the
    // remaining one, and in that paragraph it goes to the end because its old `before` node is
    // gone.
    if (d.para.parent() == cell && d.para != p) d.para = p;   // the cursor's paragraph went
    if (d.para == p) d.before = xml_node();
    t.add_runs(p, xml_node(), text, mark);
}

void DocxDocument::shade_cells(const CellBlock& block, int colour_index) {
    if (table_rows(block.table) == 0) return;
    Tree t{impl_->w};
    // An index outside 1–16 gives fill "auto"; the pattern is always "clear", so only the fill
    // shows.
    const std::string rgb = word_colour_rgb(colour_index);
    for (xml_node cell : anchors(*this, impl_->tables[block.table], block)) {
        xml_node shd = t.child(t.first(cell, "tcPr"), "shd", kCellOrder);
        t.set(shd, "val", "clear");
        t.set(shd, "color", "auto");
        t.set(shd, "fill", rgb.empty() ? "auto" : rgb);
    }
}

void DocxDocument::align_cells_vertically(const CellBlock& block, int alignment) {
    if (table_rows(block.table) == 0) return;
    Tree t{impl_->w};
    // 1 gives center, 3 bottom and any other number top; the value goes into each anchor cell's
    // tcPr.
    const char* value = alignment == 1 ? "center" : alignment == 3 ? "bottom" : "top";
    for (xml_node cell : anchors(*this, impl_->tables[block.table], block))
        t.set(t.child(t.first(cell, "tcPr"), "vAlign", kCellOrder), "val", value);
}

}  // namespace platform::media

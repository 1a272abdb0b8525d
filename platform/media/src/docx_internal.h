#pragma once
// What the document's files share: the package's parts, the main part's XML tree, the cursor and
// the index of the tables made in this session.
#include "platform/media/docx.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace platform::media {

inline constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kDocumentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr const char* kTemplateType = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

/// One file of the package, kept as read unless it is the main part or the content types.
struct Part {
    std::string name;
    std::string bytes;
};

/// A table made in this session: its rows' nodes and, for every grid position, the cell node of
/// that row and the merged block it belongs to.
struct TableIndex {
    pugi::xml_node table;
    std::vector<pugi::xml_node> rows;
    struct Slot {
        pugi::xml_node cell;     // the w:tc of this row that covers the position
        CellBlock block;
    };
    std::vector<std::vector<Slot>> grid;
    std::vector<int> widths_twips;
};

struct DocxDocument::Impl {
    std::vector<Part> parts;          // in package order
    std::string main_name = "word/document.xml";
    pugi::xml_document main;          // the main part
    pugi::xml_document types;         // [Content_Types].xml
    bool from_template = false;
    std::vector<std::string> notes;   // what open() left out of the package, one message each
    std::string w;                    // the WordprocessingML prefix with its colon ("w:"), or ""

    // The cursor: in paragraph `para`, before `before` (null: at its end).
    pugi::xml_node para, before;
    std::vector<TableIndex> tables;

    std::string n(const char* local) const { return w + local; }
    pugi::xml_node body() const { return main.document_element().child(n("body").c_str()); }

    /// Reads the prefix bound to the WordprocessingML namespace on the root element.
    void find_prefix();
    /// A blank package: content types, relationships, the main part and its styles.
    void make_blank();
};

}  // namespace platform::media

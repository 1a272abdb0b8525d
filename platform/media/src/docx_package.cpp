// The .docx package: reading a .docx or .dotx zip archive into parts, finding and parsing its main
// part, and writing the parts back as a zip archive built in memory.
#include "docx_internal.h"

#include "platform/strfmt.h"

#include <zip.h>

#include <cctype>
#include <cstring>
#include <sstream>

namespace platform::media {
namespace {

// A package larger than this when unpacked is refused rather than read into memory.
constexpr zip_uint64_t kMaxUnpacked = 512ull << 20;

// Content types of the blank package: defaults by extension for .rels and .xml, plus overrides
// naming the main part and the styles part.
const char* kBlankTypes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>)";

// Package relationships: the officeDocument link that open() follows to find the main part.
const char* kBlankRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";

// Relationships of the main part, which link only its styles part.
const char* kBlankDocumentRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

// Body text in 宋体 10.5 pt, as a Chinese Word document starts.
const char* kBlankStyles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" w:hAnsi="Times New Roman" w:cs="Times New Roman"/><w:kern w:val="2"/><w:sz w:val="21"/><w:szCs w:val="22"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/><w:pPr><w:widowControl w:val="0"/><w:jc w:val="both"/></w:pPr></w:style><w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style></w:styles>)";

// A4 with Word's Chinese default margins.
const char* kBlankDocument = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body><w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1800" w:bottom="1440" w:left="1800" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr></w:body></w:document>)";

// Parses `text` as the part `name` of `file`; the error names both and the offset.
Result<void> parse(pugi::xml_document& doc, const std::string& text, const std::string& file, const std::string& name) {
    // parse_ws_pcdata_single keeps whitespace-only text when it is an element's only child, so a
    // w:t holding just a space survives reading.
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!r)
        return fail(strf("cannot read the Word package %s: part %s is not well-formed XML (%s at byte %lld)", file.c_str(),
                         name.c_str(), r.description(), static_cast<long long>(r.offset)));
    return {};
}

std::string serialise(const pugi::xml_document& doc) {
    std::ostringstream out;
    // Raw output adds no indentation or line breaks between elements, so text content is written
    // back unchanged.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// Closes the archive on every way out.
struct Archive {
    zip_t* z = nullptr;
    // zip_discard closes without writing anything, which suits an archive opened read-only.
    ~Archive() { if (z) zip_discard(z); }
};

/// True for a part name that a program unpacking the package could take for a place outside its
/// folder: an absolute path (also with a drive letter or a backslash), or one with a ".." step.
bool leads_outside(const std::string& name) {
    // Empty names and names starting with a slash or backslash count as outside, as does a drive
    // letter: "/x", "\\x" and "C:x" are refused, while "word/document.xml" passes.
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of("/\\", start);
        // Each segment between slashes or backslashes is compared whole: "a/../b" and "..\\x" are
        // refused, but "a..b" and "..." are not.
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

/// The parts of the package at `path`; parts left out are named in `notes`.
Result<std::vector<Part>> read_parts(const std::string& path, std::vector<std::string>& notes) {
    int error = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency while opening; a failed open leaves
    // its code in `error`.
    Archive a{zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error)};
    if (!a.z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::string why = error == ZIP_ER_NOENT ? "no such file" : zip_error_strerror(&e);
        zip_error_fini(&e);
        // A missing file and a file that is not a zip get wording of their own; other codes keep
        // libzip's text.
        if (error == ZIP_ER_NOZIP) why = "not a zip archive (a .docx or .dotx package)";
        return fail(strf("cannot read the Word package %s: %s", path.c_str(), why.c_str()));
    }
    std::vector<Part> parts;
    zip_uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(a.z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Both the name and the size must be known, since the size bounds the buffer read below.
        if (zip_stat_index(a.z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return fail(strf("cannot read the Word package %s: entry %lld is damaged", path.c_str(), static_cast<long long>(i)));
        std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;   // a folder entry
        // Such a part is no part of a Word document; carried into the documents made from the
        // package it would be a trap for whoever unpacks them.
        if (leads_outside(name)) {
            notes.push_back(strf("%s: part \"%s\" left out: its name leads outside the package", path.c_str(),
                                 name.c_str()));
            continue;
        }
        // Sizes are the unpacked sizes and are checked before any reading. A single part and the
        // running total are both held to the limit, and only kept parts count.
        total += st.size;
        if (st.size > kMaxUnpacked || total > kMaxUnpacked)
            return fail(strf("cannot read the Word package %s: it unpacks to more than %llu MB", path.c_str(),
                             static_cast<unsigned long long>(kMaxUnpacked >> 20)));
        zip_file_t* f = zip_fopen_index(a.z, static_cast<zip_uint64_t>(i), 0);
        if (!f) return fail(strf("cannot read the Word package %s: part %s: %s", path.c_str(), name.c_str(), zip_strerror(a.z)));
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        // A zero-length part is not read, and any short read fails the whole open.
        zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), st.size);
        const bool ok = got == static_cast<zip_int64_t>(st.size);
        std::string why = ok ? "" : zip_file_strerror(f);
        zip_fclose(f);
        if (!ok) return fail(strf("cannot read the Word package %s: part %s: %s", path.c_str(), name.c_str(), why.c_str()));
        // Parts keep archive order, which package_bytes writes back.
        parts.push_back({std::move(name), std::move(bytes)});
    }
    return parts;
}

// Exact, case-sensitive match; the first part with that name wins.
Part* find_part(std::vector<Part>& parts, const std::string& name) {
    for (auto& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace

void DocxDocument::Impl::find_prefix() {
    // "w:" stays when the root binds the namespace to nothing.
    w = "w:";
    for (pugi::xml_attribute a : main.document_element().attributes()) {
        std::string name = a.name();
        // The first attribute whose value is the namespace decides: "xmlns" means a default
        // namespace and an empty prefix, and "xmlns:x" gives "x:".
        if (std::strcmp(a.value(), kWordNs) != 0) continue;
        if (name == "xmlns") w.clear();
        else if (name.rfind("xmlns:", 0) == 0) w = name.substr(6) + ":";
        return;
    }
}

void DocxDocument::Impl::make_blank() {
    // The main part's bytes are empty because package_bytes writes the parsed tree in their place;
    // the content types are likewise written from `types`.
    parts = {{"[Content_Types].xml", kBlankTypes},
             {"_rels/.rels", kBlankRels},
             {"word/document.xml", ""},
             {"word/_rels/document.xml.rels", kBlankDocumentRels},
             {"word/styles.xml", kBlankStyles}};
    main_name = "word/document.xml";
    main.load_string(kBlankDocument);
    types.load_string(kBlankTypes);
    // Reads "w:" from the blank main part.
    find_prefix();
}

Result<DocxDocument> DocxDocument::open(const std::string& path) {
    std::vector<std::string> notes;
    auto parts = read_parts(path, notes);
    if (!parts) return fail(parts.error().message);
    // Starts from a blank document and its cursor, then replaces the parts; on any failure below
    // the document is dropped.
    DocxDocument doc;
    Impl& d = *doc.impl_;
    d.notes = std::move(notes);
    d.parts = std::move(*parts);
    // Table numbers refer only to tables made in this session, so none exist right after opening.
    d.tables.clear();

    Part* types = find_part(d.parts, "[Content_Types].xml");
    Part* rels = find_part(d.parts, "_rels/.rels");
    if (!types || !rels)
        return fail(strf("cannot read the Word package %s: it has no %s", path.c_str(),
                         types ? "_rels/.rels" : "[Content_Types].xml"));
    if (auto r = parse(d.types, types->bytes, path, types->name); !r) return fail(r.error().message);
    pugi::xml_document rel_doc;
    if (auto r = parse(rel_doc, rels->bytes, path, rels->name); !r) return fail(r.error().message);

    // The main part is the target of the package's officeDocument relationship.
    std::string target;
    for (pugi::xml_node r : rel_doc.document_element().children()) {
        std::string type = r.attribute("Type").value();
        // Matches any relationship type ending in "/officeDocument" (15 characters); the first
        // such relationship wins.
        if (type.size() > 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
            target = r.attribute("Target").value();
            break;
        }
    }
    while (!target.empty() && target[0] == '/') target.erase(0, 1);
    // Leading slashes are gone, so the target "/word/document.xml" matches the part name
    // "word/document.xml".
    Part* main = target.empty() ? nullptr : find_part(d.parts, target);
    if (!main) return fail(strf("cannot read the Word package %s: it names no main document part", path.c_str()));
    d.main_name = target;

    pugi::xml_node type_node;
    for (pugi::xml_node o : d.types.document_element().children())
        if (std::string(o.name()) == "Override" && o.attribute("PartName").value() == "/" + target) type_node = o;
    const std::string type = type_node.attribute("ContentType").value();
    // A template's main part is relabelled as a document so the saved package is a .docx;
    // from_template records the change.
    if (type == kTemplateType) {
        type_node.attribute("ContentType").set_value(kDocumentType);
        d.from_template = true;
    } else if (type != kDocumentType) {
        return fail(strf("cannot read the Word package %s: its main part is %s, not a Word document or template",
                         path.c_str(), type.empty() ? "of no known type" : type.c_str()));
    }
    if (auto r = parse(d.main, main->bytes, path, target); !r) return fail(r.error().message);
    // The prefix must be read before body() looks for "<prefix>body".
    d.find_prefix();
    if (!d.body()) return fail(strf("cannot read the Word package %s: part %s has no document body", path.c_str(), target.c_str()));
    // Also adds a final paragraph when the body ends in a table.
    doc.move_to_end();
    return doc;
}

// Builds the archive in an empty memory buffer. The main part and the content types are written
// from their trees, and every other part's bytes go in unchanged.
Result<std::vector<unsigned char>> DocxDocument::package_bytes() const {
    const Impl& d = *impl_;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory) return fail(strf("cannot make the Word package: %s", zip_error_strerror(&error)));
    zip_t* z = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (!z) {
        zip_source_free(memory);
        return fail(strf("cannot make the Word package: %s", zip_error_strerror(&error)));
    }
    // The extra reference lets `memory` outlive zip_close, which would otherwise free it, so it
    // can be read back below.
    zip_source_keep(memory);
    // The texts handed to libzip live until the archive is closed.
    std::vector<std::string> rewritten;
    // The main part and the content types are the strings added here; reserving two keeps their
    // buffers in place while libzip holds pointers to them.
    rewritten.reserve(2);
    bool ok = true;
    for (const Part& p : d.parts) {
        const std::string* bytes = &p.bytes;
        if (p.name == d.main_name) bytes = &rewritten.emplace_back(serialise(d.main));
        else if (p.name == "[Content_Types].xml") bytes = &rewritten.emplace_back(serialise(d.types));
        zip_source_t* s = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
        // ZIP_FL_OVERWRITE lets a later part with the same name replace an earlier one; names are
        // flagged as UTF-8.
        if (!s || zip_file_add(z, p.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (s) zip_source_free(s);
            ok = false;
            break;
        }
    }
    // The error text is taken before zip_discard frees the archive. When adding succeeded but
    // zip_close fails, zip_close's error is used instead.
    std::string why = ok ? "" : zip_strerror(z);
    // zip_close writes the finished archive into `memory`.
    if (!ok || zip_close(z) != 0) {
        if (ok) why = zip_strerror(z);
        zip_discard(z);
        zip_source_free(memory);
        return fail("cannot make the Word package: " + why);
    }
    std::vector<unsigned char> out;
    zip_stat_t st;
    // The archive is read back in one piece; a failed stat, open or short read fails the call.
    if (zip_source_stat(memory, &st) == 0 && zip_source_open(memory) == 0) {
        out.resize(static_cast<std::size_t>(st.size));
        zip_int64_t got = out.empty() ? 0 : zip_source_read(memory, out.data(), st.size);
        zip_source_close(memory);
        if (got != static_cast<zip_int64_t>(st.size)) out.clear(), ok = false;
    } else {
        ok = false;
    }
    // Drops the reference that zip_source_keep added.
    zip_source_free(memory);
    if (!ok) return fail("cannot make the Word package: the archive in memory cannot be read back");
    return out;
}

Result<void> DocxDocument::save(const std::string& path, FileOps& ops, bool replace) const {
    // Packaging errors get the path in front; the writing itself goes to write_file_replacing with
    // the given ops and replace flag.
    auto bytes = package_bytes();
    if (!bytes) return fail(strf("cannot write %s: %s", path.c_str(), bytes.error().message.c_str()));
    return write_file_replacing(path, *bytes, ops, replace);
}

}  // namespace platform::media

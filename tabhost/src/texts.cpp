// The writers of result texts and the field-list reader (libxml2, no DTD, entities or network).
#include "tabhost/texts.h"

#include "tablink/column_length.h"
#include "tablink/value_table.h"

#include "platform/win/codepage.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace tabhost {

namespace {

// Judges each wchar_t alone: controls other than tab, line feed and carriage return, surrogate
// values, values past U+10FFFF and noncharacters cannot stand in XML text, so they are written as
// escapes.
bool needs_escape(std::uint32_t c) {
    if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return true;  // surrogates: no characters of their own
    if (c > 0x10FFFF) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;   // noncharacters
    // The low 16 bits decide for every plane, e.g. 0x1FFFF & 0xFFFE gives 0xFFFE (escaped), while
    // 0xFFFD & 0xFFFE gives 0xFFFC (kept).
    return (c & 0xFFFE) == 0xFFFE;                 // U+xFFFE and U+xFFFF
}

// Writes an uppercase hex reference, e.g. 0x1F as "&#x1F;"; at most 8 digits plus "&#x;" fit the
// 16-character buffer.
void append_escape(std::wstring& out, std::uint32_t c) {
    wchar_t digits[16];
    std::swprintf(digits, std::size(digits), L"&#x%X;", c);
    out += digits;
}

// A result of -1 ends the run of digits in unescape_text.
int hex_digit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

/// `value` inside CDATA; each "]]>" in it ends one section after "]]" and opens the next before ">".
/// The texts grow in a std::wstring, whose appends are amortised: a CString would copy the whole
/// text at each append, quadratic in the number of values.
void append_cdata(std::wstring& out, const CString& value) {
    out += L"<![CDATA[";
    // Escaping comes first because CDATA carries no references; text_of undoes the escapes on
    // reading.
    std::wstring escaped = escape_text(std::wstring_view(value.GetString(), static_cast<std::size_t>(value.GetLength())));
    std::wstring_view v(escaped);
    // Example: "a]]>b" gives "a]]", then "]]><![CDATA[", then ">b", so no section holds "]]>" and
    // the parsed content is "a]]>b" again.
    for (std::size_t at = 0;;) {
        std::size_t end = v.find(L"]]>", at);
        if (end == std::wstring_view::npos) {
            out += v.substr(at);
            break;
        }
        out += v.substr(at, end + 2 - at);
        out += L"]]><![CDATA[";
        at = end + 2;
    }
    out += L"]]>";
}

void append_element(std::wstring& out, const wchar_t* name, const CString& value) {
    out += L"<";
    out += name;
    out += L">";
    append_cdata(out, value);
    out += L"</";
    out += name;
    out += L">";
}

void append_array(std::wstring& out, const CStringArray& array, const wchar_t* element) {
    // An empty array writes no element at all, so an empty row of a value table leaves no Record.
    if (array.GetSize() == 0) return;
    out += L"<";
    out += element;
    out += L">";
    for (INT_PTR i = 0; i < array.GetSize(); ++i) append_element(out, L"Item", array[i]);
    out += L"</";
    out += element;
    out += L">";
}

CString to_cstring(const std::wstring& text) { return CString(text.c_str(), static_cast<int>(text.size())); }

/// The text content of `node` (CDATA sections included) as a wide string.
CString text_of(xmlNode* node) {
    // libxml2 joins the text and CDATA of all descendants into a buffer that must be released with
    // xmlFree, done below once it is copied.
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) return CString();
    // unescape_text turns back the references that escape_text wrote.
    CString text(unescape_text(platform::win::widen(reinterpret_cast<const char*>(content))).c_str());
    xmlFree(content);
    return text;
}

// Depth first and in document order, every element named Field is collected, nested ones included;
// the depth of recursion follows the nesting of the document.
void collect_fields(xmlNode* node, std::vector<xmlNode*>& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("Field")) == 0) out.push_back(node);
        collect_fields(node->children, out);
    }
}

// Lets unique_ptr free the document on each of XmlToFields' returns.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

// A literal '&' before "#x" is escaped too, so "&#x41;" becomes "&#x26;#x41;" and unescape_text
// gives back "&#x41;", not "A".
std::wstring escape_text(std::wstring_view value) {
    std::wstring out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto c = static_cast<std::uint32_t>(value[i]);
        // substr clamps at the end of the view, so a '&' in the last position compares "" and is
        // kept.
        if (needs_escape(c) || (c == L'&' && value.substr(i + 1, 2) == L"#x")) append_escape(out, c);
        else out += value[i];
    }
    return out;
}

// Only "&#x", one to eight hex digits and ';' is replaced; "&#x;" or a ninth digit leaves the '&'
// and the rest as they are.
std::wstring unescape_text(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && text.substr(i + 1, 2) == L"#x") {
            std::uint32_t code = 0;
            std::size_t j = i + 3, digits = 0;
            for (; j < text.size() && digits < 8 && hex_digit(text[j]) >= 0; ++j, ++digits)
                code = code * 16 + static_cast<std::uint32_t>(hex_digit(text[j]));
            if (digits > 0 && j < text.size() && text[j] == L';') {
                out += static_cast<wchar_t>(code);
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Counts each wchar_t as one code point, e.g. L"aé€" gives 1 + 2 + 3 = 6 bytes; fits compares this
// against the result limit.
std::size_t utf8_size(std::wstring_view text) {
    std::size_t n = 0;
    for (wchar_t w : text) {
        auto c = static_cast<std::uint32_t>(w);
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return n;
}

CString ArrayToXml(const CStringArray& array, const wchar_t* element) {
    std::wstring out;
    append_array(out, array, element);
    return to_cstring(out);
}

CString ListToXml(const CStringList& list) {
    // An empty list, like an empty array, map or table, gives "".
    if (list.IsEmpty()) return CString();
    std::wstring out = L"<CStringList>";
    for (POSITION p = list.GetHeadPosition(); p;) append_element(out, L"Item", list.GetNext(p));
    out += L"</CStringList>";
    return to_cstring(out);
}

CString MapToXml(const CMapStringToString& map) {
    if (map.IsEmpty()) return CString();
    std::wstring out = L"<CMapStringToString>";
    // The ids number the entries 0, 1, 2... in the order the map hands them out.
    int n = 0;
    for (POSITION p = map.GetStartPosition(); p;) {
        CString key, value;
        map.GetNextAssoc(p, key, value);
        out += L"<Item id=\"" + std::to_wstring(n++) + L"\"><Key>";
        append_cdata(out, key);
        out += L"</Key><Value>";
        append_cdata(out, value);
        out += L"</Value></Item>";
    }
    out += L"</CMapStringToString>";
    return to_cstring(out);
}

CString ValueTableToXml(const CZAFValueTable& table) {
    CStringArray heading;
    table.GetLableRecord(heading);
    // Without headings the text is "" however many rows the table has.
    if (heading.GetSize() == 0) return CString();
    std::wstring out = L"<Table>";
    append_array(out, heading, L"LableI");
    CStringArray values;
    for (int i = 0; i < table.GetTableLogicSize(); ++i) {
        table.GetValueRecord(i, values);
        append_array(out, values, L"Record");
    }
    out += L"</Table>";
    return to_cstring(out);
}

CString FieldsToXml(const CZAFTableFieldArray& fields) {
    if (fields.GetSize() == 0) return CString();
    std::wstring out = L"<Table>";
    // The five children are written in the order Name, Type, Size, AllowNull, PKey, the positions
    // XmlToFields reads them by.
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const CZAFTableField& f = fields[i];
        out += L"<Field>";
        append_element(out, L"Name", f.m_strName);
        append_element(out, L"Type", f.m_strType);
        append_element(out, L"Size", CString(std::to_wstring(f.m_nSize).c_str()));
        append_element(out, L"AllowNull", f.m_bAllowNull ? L"TRUE" : L"FALSE");
        append_element(out, L"PKey", f.m_bPrimaryKey ? L"TRUE" : L"FALSE");
        out += L"</Field>";
    }
    out += L"</Table>";
    return to_cstring(out);
}

// Returns 0 with `refusal` untouched when there is no text, it does not parse, it has a document
// type or it holds no Field; returns 0 with `refusal` set when a size is refused; on 1, appends to
// `fields` rather than replacing them.
int XmlToFields(CZAFTableFieldArray& fields, const wchar_t* text, std::string* refusal) {
    if (!text) return 0;
    std::string bytes = platform::win::narrow(text);
    if (bytes.empty()) return 0;
    // Blanks between elements are dropped, as indentation is no child; nothing outside the text is read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "fields.xml", "UTF-8", options));
    if (!doc) return 0;
    if (doc->intSubset || doc->extSubset) return 0;  // a document type might declare entities: refused
    std::vector<xmlNode*> found;
    collect_fields(xmlDocGetRootElement(doc.get()), found);
    if (found.empty()) return 0;
    CZAFTableFieldArray read;  // handed out only when every size reads
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::vector<xmlNode*> children;
        for (xmlNode* c = found[i]->children; c; c = c->next)
            if (c->type != XML_TEXT_NODE || !xmlIsBlankNode(c)) children.push_back(c);  // indentation is no child
        // Any other non-blank node, a comment included, counts, so a Field without exactly five
        // children is skipped without a refusal; if all are skipped, 1 is returned with nothing
        // appended.
        if (children.size() != 5) continue;
        CZAFTableField f;
        f.m_strName = text_of(children[0]);
        f.m_strType = text_of(children[1]);
        auto size = tablink::column_length(text_of(children[2]).GetString());
        // Fields are numbered from 1 in document order, skipped ones included, e.g. a size of "-1"
        // in the second gives "Field 2: the column length -1 is negative".
        if (!size || *size < 0) {
            if (refusal)
                *refusal = "Field " + std::to_string(i + 1) + ": " +
                           (size ? "the column length " + std::to_string(*size) + " is negative"
                                 : size.error().message);
            return 0;
        }
        f.m_nSize = *size;
        // Only the exact text "TRUE" sets the flag; "true" or "1" gives 0.
        f.m_bAllowNull = text_of(children[3]) == L"TRUE" ? 1 : 0;
        f.m_bPrimaryKey = text_of(children[4]) == L"TRUE" ? 1 : 0;
        read.Add(f);
    }
    // Appended only here, so a refused size leaves `fields` as the caller passed it.
    fields.Append(read);
    return 1;
}

}  // namespace tabhost

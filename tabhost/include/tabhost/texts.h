#pragma once
// The result texts of tabhost: collections handed to clients as one string in an XML-like form
// (no declaration, no white space between elements, every value inside a CDATA section), and the
// reader of field lists. Every writer gives "" for an empty container. A value holding "]]>" is
// split over two CDATA sections ("]]]]><![CDATA[>"), so the text stays well-formed and reads back
// as the value. Characters that XML 1.0 cannot hold are written as escapes (escape_text), so every
// text parses and can travel on the bus.
#include "platform/mfc/afx.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/map.h"

#include "tablink/ado_server.h"

#include <string>
#include <string_view>

class CZAFValueTable;

namespace tabhost {

/// `value` with each character that XML 1.0 cannot hold (U+0000 to U+001F but tab, line feed and
/// carriage return; surrogates; above U+10FFFF) or that the bus refuses in a string (the
/// noncharacters U+FDD0 to U+FDEF and U+xFFFE, U+xFFFF of every plane) written as "&#xH;", H the
/// code in upper-case hexadecimal; so is each '&' that starts "&#x" in the value ("&#x26;#x"), so
/// that unescape_text gives the value back. Values without these characters are unchanged.
std::wstring escape_text(std::wstring_view value);
/// The reverse of escape_text: every "&#xH;" (1 to 8 hexadecimal digits) becomes the character
/// U+H; anything else is kept.
std::wstring unescape_text(std::wstring_view text);
/// The bytes `text` takes in UTF-8.
std::size_t utf8_size(std::wstring_view text);

/// "<N><Item><![CDATA[v]]></Item>...</N>" with N = `element`.
CString ArrayToXml(const CStringArray& array, const wchar_t* element);
/// "<CStringList><Item>...</Item>...</CStringList>", head to tail.
CString ListToXml(const CStringList& list);
/// "<CMapStringToString><Item id="n"><Key>..</Key><Value>..</Value></Item>...</CMapStringToString>"
/// in the map's iteration order, n counted from 0.
CString MapToXml(const CMapStringToString& map);
/// "<Table>" heading row I as "LableI", each record as "Record", "</Table>"; "" when heading row I
/// has no value, whatever the records.
CString ValueTableToXml(const CZAFValueTable& table);
/// "<Table><Field><Name>..</Name><Type>..</Type><Size>..</Size><AllowNull>TRUE|FALSE</AllowNull>
/// <PKey>TRUE|FALSE</PKey></Field>...</Table>".
CString FieldsToXml(const CZAFTableFieldArray& fields);
/// Appends one field for each element named Field (anywhere, in document order) that has exactly
/// five child nodes, taken by position: name, type, size (a whole decimal number from 0 to the
/// largest int, blanks around it allowed; blanks only: 0), allow null and primary key ("TRUE"
/// exactly, else 0); escapes in the texts are undone. 1 when the text parses and holds a Field
/// element; 0 for a null or malformed text, one without Field, or one with a size that is no such
/// number (then `refusal`, when given, says which Field and why, on one line); on 0 `fields` is as
/// it was. No DTD is loaded, no entity substituted and nothing fetched from the network.
int XmlToFields(CZAFTableFieldArray& fields, const wchar_t* text, std::string* refusal = nullptr);

}  // namespace tabhost

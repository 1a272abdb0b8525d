// The result texts against the forms written out by hand, the field-list reader on odd inputs, and
// values holding the end of a CDATA section or characters XML 1.0 cannot hold read back by Python's
// XML parser.
#include <gtest/gtest.h>

#include "tabhost/texts.h"
#include "tablink/value_table.h"

#include "platform/win/codepage.h"
#include "test_databases.h"

#include <string>

namespace {

using platform::ado::testing::run;

// Builds a CStringArray holding the given literals in the order given, so each expected text can
// list its items in that same order.
CStringArray strings(std::initializer_list<const wchar_t*> values) {
    CStringArray a;
    for (const wchar_t* v : values) a.Add(v);
    return a;
}

// Compares each writer's output character for character, so any change to tags, attribute order or
// CDATA wrapping in the writers fails here.
TEST(Texts, WritersGiveTheExactForms) {
    EXPECT_EQ(tabhost::ArrayToXml(strings({L"a", L"b"}), L"CStringArray"),
              L"<CStringArray><Item><![CDATA[a]]></Item><Item><![CDATA[b]]></Item></CStringArray>");
    CStringList list;
    list.AddTail(L"x");
    // A non-ASCII item checks that the list writer puts wide characters into the CDATA section as
    // they are, with no escaping.
    list.AddTail(L"名称");
    EXPECT_EQ(tabhost::ListToXml(list),
              L"<CStringList><Item><![CDATA[x]]></Item><Item><![CDATA[名称]]></Item></CStringList>");
    CMapStringToString map(10);
    map.SetAt(L"k", L"v");
    // The map writer numbers each item with an id attribute; with one entry the only id is "0".
    EXPECT_EQ(tabhost::MapToXml(map), L"<CMapStringToString><Item id=\"0\"><Key><![CDATA[k]]></Key><Value><![CDATA[v]]>"
                                      L"</Value></Item></CMapStringToString>");
    CZAFValueTable table;
    table.AddValueRecord(strings({L"1", L"x"}));
    // A value table gives "" until its heading row is set, even though it already holds a record.
    EXPECT_EQ(tabhost::ValueTableToXml(table), L"");  // records, but no heading row I
    table.SetLableRecord(strings({L"ID", L"NAME"}));
    // Once the heading row is set, the same record is written after it inside a Record element.
    EXPECT_EQ(tabhost::ValueTableToXml(table),
              L"<Table><LableI><Item><![CDATA[ID]]></Item><Item><![CDATA[NAME]]></Item></LableI><Record><Item><![CDATA[1]]>"
              L"</Item><Item><![CDATA[x]]></Item></Record></Table>");
    CZAFTableFieldArray fields;
    CZAFTableField id;
    id.m_strName = L"ID";
    id.m_strType = L"int";
    id.m_nSize = 4;
    id.m_bAllowNull = 0;
    id.m_bPrimaryKey = 1;
    fields.Add(id);
    // Size is written as decimal text, and the two flags as the words TRUE and FALSE, each inside
    // its own CDATA section.
    EXPECT_EQ(tabhost::FieldsToXml(fields),
              L"<Table><Field><Name><![CDATA[ID]]></Name><Type><![CDATA[int]]></Type><Size><![CDATA[4]]></Size>"
              L"<AllowNull><![CDATA[FALSE]]></AllowNull><PKey><![CDATA[TRUE]]></PKey></Field></Table>");
    // Every writer gives "" for an empty container.
    EXPECT_EQ(tabhost::ArrayToXml(CStringArray(), L"CStringArray"), L"");
    // Each empty container is built in place, so these checks depend only on the writer and not on
    // any state left by the lines above.
    EXPECT_EQ(tabhost::ListToXml(CStringList()), L"");
    EXPECT_EQ(tabhost::MapToXml(CMapStringToString(10)), L"");
    EXPECT_EQ(tabhost::ValueTableToXml(CZAFValueTable()), L"");
    EXPECT_EQ(tabhost::FieldsToXml(CZAFTableFieldArray()), L"");
}

TEST(Texts, ValueEndingCdataStaysWellFormedForAPeerParser) {
    // Each "]]>" in the value must be split across two CDATA sections, because "]]>" would
    // otherwise end the section early.
    const wchar_t* odd = L"a]]>b]]]>]]>";
    CString text = tabhost::ArrayToXml(strings({odd, L"<&>"}), L"CStringArray");
    // Worked trace: the sections hold "a]]", ">b]]]", ">]]" and ">", which join to "a]]>b]]]>]]>";
    // the second item "<&>" needs no split.
    EXPECT_EQ(text, L"<CStringArray><Item><![CDATA[a]]]]><![CDATA[>b]]]]]><![CDATA[>]]]]><![CDATA[>]]></Item>"
                    L"<Item><![CDATA[<&>]]></Item></CStringArray>");
    // The text is narrowed and fed to python3 on stdin; ElementTree joins adjacent CDATA sections,
    // so each Item's text should be the original value.
    auto python = run({"/usr/bin/python3", "-c",
                       "import sys, xml.etree.ElementTree as E\n"
                       "print('|'.join(i.text for i in E.fromstring(sys.stdin.read()).iter('Item')), end='')\n"},
                      platform::win::narrow(text.GetString()));
    // A nonzero status means Python could not parse the text; its output is printed to show why.
    ASSERT_EQ(python.status, 0) << python.out;
    EXPECT_EQ(python.out, "a]]>b]]]>]]>|<&>");
}

TEST(Texts, CharactersXmlCannotHoldAreEscaped) {
    struct Case {
        const char* what;
        std::wstring value;
        std::wstring escaped;
    };
    // The cases show that only "&#x" (lower-case x) is treated as the start of an escape. "&#",
    // "&x" and "&#X1;" are left as they are.
    const Case cases[] = {
        {"empty", L"", L""},
        {"plain text and the three blanks XML holds", L"日照 a\tb\nc\rd<&>", L"日照 a\tb\nc\rd<&>"},
        {"controls", std::wstring(L"a\x01" L"b\x1F") + L'\0', L"a&#x1;b&#x1F;&#x0;"},
        {"U+FFFE, U+FFFF and the noncharacters of other planes", L"\uFFFE\uFFFF\U0001FFFE\U0010FFFF",
         L"&#xFFFE;&#xFFFF;&#x1FFFE;&#x10FFFF;"},
        {"noncharacters U+FDD0 to U+FDEF, not their neighbours", L"\uFDCF\uFDD0\uFDEF\uFDF0", L"\uFDCF&#xFDD0;&#xFDEF;\uFDF0"},
        {"a lone surrogate and a code above U+10FFFF", std::wstring{wchar_t(0xD800), wchar_t(0x110000)},
         L"&#xD800;&#x110000;"},
        {"an ampersand that starts an escape, and only that one", L"&#x41; & &# &x &#X1;", L"&#x26;#x41; & &# &x &#X1;"},
        {"characters outside the BMP are kept", L"\U0001F600\U00020000", L"\U0001F600\U00020000"},
    };
    // Each case is checked both ways: escape_text must give the expected form, and unescape_text
    // must turn that form back into the value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tabhost::escape_text(c.value), c.escaped);
        EXPECT_EQ(tabhost::unescape_text(c.escaped), c.value);
    }
    // Texts that were not written by escape_text keep what is not an escape.
    EXPECT_EQ(tabhost::unescape_text(L"&#x;&#xG;&#x41&#x123456789;&#x42;"), L"&#x;&#xG;&#x41&#x123456789;B");

    // Every writer escapes; Python's parser reads the text, its own unescaping gives the values back.
    const std::wstring values[] = {L"a\x01" L"b", L"\uFFFE", L"&#x41;]]>", L"\uFDD0\x0B"};
    CStringArray array;
    // Each CString is built from a pointer and a length, so the whole wstring is copied whatever
    // characters it holds.
    for (const auto& v : values) array.Add(CString(v.c_str(), static_cast<int>(v.size())));
    CString text = tabhost::ArrayToXml(array, L"CStringArray");
    // The regex undoes the escapes in a single pass after parsing. "&#x26;#x41;]]>" becomes
    // "&#x41;]]>" and is not reduced further to "A", which shows that escaping the ampersand keeps
    // a literal escape intact.
    auto python = run({"/usr/bin/python3", "-c",
                       "import re, sys, xml.etree.ElementTree as E\n"
                       "u = lambda t: re.sub(r'&#x([0-9A-F]+);', lambda m: chr(int(m.group(1), 16)), t)\n"
                       "print(ascii([u(i.text) for i in E.fromstring(sys.stdin.read()).iter('Item')]), end='')\n"},
                      platform::win::narrow(text.GetString()));
    ASSERT_EQ(python.status, 0) << python.out;
    EXPECT_EQ(python.out, "['a\\x01b', '\\ufffe', '&#x41;]]>', '\\ufdd0\\x0b']");

    // Field lists read their escapes back.
    CZAFTableFieldArray fields;
    CZAFTableField odd;
    odd.m_strName = L"a\x02" L"b&#x41;";
    odd.m_strType = L"int";
    fields.Add(odd);
    CZAFTableFieldArray back;
    // A value written by FieldsToXml is read back and compared, so a round trip through text loses
    // nothing.
    ASSERT_EQ(tabhost::XmlToFields(back, tabhost::FieldsToXml(fields).GetString()), 1);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0].m_strName, odd.m_strName);
}

TEST(Texts, FieldListReader) {
    const std::wstring id_text = L"<Table><Field><Name><![CDATA[ID]]></Name><Type><![CDATA[int]]></Type><Size><![CDATA[4]]>"
                                 L"</Size><AllowNull><![CDATA[FALSE]]></AllowNull><PKey><![CDATA[TRUE]]></PKey></Field></Table>";
    // Fields left out of a case take their defaults of empty texts and zeros; only the cases that
    // add no field rely on these.
    struct Case {
        const char* what;
        std::wstring text;
        int result;
        int fields;  // added
        const wchar_t* name = L"";
        const wchar_t* type = L"";
        int size = 0, allow_null = 0, key = 0;
    };
    // These cases show that the reader takes a Field's five children by position, not by name.
    // Only the exact text TRUE counts as true, Fields without five children are skipped, and any
    // text with a DOCTYPE is refused.
    const Case cases[] = {
        {"the written form reads back", id_text, 1, 1, L"ID", L"int", 4, 0, 1},
        {"lower-case true is false; names of the children do not count; indentation is no child",
         L"<r>\n  <Field>\n    <a>名</a>\n    <b>varchar</b>\n    <c> 12 </c>\n    <d>true</d>\n    <e>TRUE</e>\n  "
         L"</Field>\n</r>",
         1, 1, L"名", L"varchar", 12, 0, 1},
        {"an empty size is 0", L"<Field><a>n</a><b>t</b><c/><d>TRUE</d><e>FALSE</e></Field>", 1, 1, L"n", L"t", 0, 1,
         0},
        {"a four-child Field is skipped, the next one read",
         L"<T><Field><a>x</a><b>int</b><c>4</c><d>TRUE</d></Field><X><Field><a>y</a><b>int</b><c>2</c><d>TRUE</d>"
         L"<e>TRUE</e></Field></X></T>",
         1, 1, L"y", L"int", 2, 1, 1},
        {"only four-child Fields: no field, but 1", L"<Field><a/><b/><c/><d/></Field>", 1, 0},
        {"no Field element", L"<Table><Item>x</Item></Table>", 0, 0},
        {"empty text", L"", 0, 0},
        {"not well-formed", L"<Table><Field><Name>ID</Name></Table>", 0, 0},
        {"a document type is refused (no entities expand)",
         L"<!DOCTYPE Table [<!ENTITY e \"eeeeeeeeee\">]><Table><Field><a>&e;</a><b/><c/><d/><e/></Field></Table>", 0, 0},
        {"an outside entity is never fetched",
         L"<!DOCTYPE T SYSTEM \"http://127.0.0.1:9/x.dtd\"><T><Field><a/><b/><c/><d/><e/></Field></T>", 0, 0},
    };
    // Every case starts from an array that already holds one field, so the checks can tell
    // appending apart from replacing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZAFTableFieldArray fields;
        CZAFTableField kept;
        kept.m_strName = L"kept";
        fields.Add(kept);  // the reader appends; a failure leaves the array as it was
        EXPECT_EQ(tabhost::XmlToFields(fields, c.text.c_str()), c.result);
        ASSERT_EQ(fields.GetSize(), 1 + c.fields);
        EXPECT_EQ(fields[0].m_strName, L"kept");
        // When no field is added, only the count and the kept first field are checked.
        if (c.fields == 0) continue;
        EXPECT_EQ(fields[1].m_strName, c.name);
        EXPECT_EQ(fields[1].m_strType, c.type);
        EXPECT_EQ(fields[1].m_nSize, c.size);
        EXPECT_EQ(fields[1].m_bAllowNull, c.allow_null);
        EXPECT_EQ(fields[1].m_bPrimaryKey, c.key);
    }
    CZAFTableFieldArray none;
    // A null text is refused with 0, and nothing is read.
    EXPECT_EQ(tabhost::XmlToFields(none, nullptr), 0);
}

// A size is a column length: a whole decimal number from 0 to the largest int. Any other size
// refuses the whole text with one line naming the Field and the text, and adds no field, so that no
// length wraps or is made up on the way to CREATE TABLE.
TEST(Texts, FieldListSizesAreRefusedUnlessWholeNumbersWithinInt) {
    // The first Field is always valid, and the size under test goes in the second. That is why
    // every refusal names "Field 2".
    auto one = [](const std::wstring& size) {
        return L"<Table><Field><Name>ok</Name><Type>int</Type><Size>4</Size><AllowNull>TRUE</AllowNull><PKey>FALSE"
               L"</PKey></Field><Field><Name>c</Name><Type>varchar</Type><Size>" +
               size + L"</Size><AllowNull>TRUE</AllowNull><PKey>FALSE</PKey></Field></Table>";
    };
    struct Case {
        std::wstring size;
        int read;       // the size read, when refusal is empty
        // The refusal's wording differs by case. A negative size is given unquoted, while other
        // texts are quoted with their leading blank removed.
        std::string refusal;
    } cases[] = {
        {L"10", 10, ""},
        {L"0", 0, ""},
        {L"2147483647", 2147483647, ""},
        {L"99999999999999999999", 0, "Field 2: the column length \"99999999999999999999\" is out of range"},
        {L"4294967296", 0, "Field 2: the column length \"4294967296\" is out of range"},
        {L"2147483648", 0, "Field 2: the column length \"2147483648\" is out of range"},
        {L"-5", 0, "Field 2: the column length -5 is negative"},
        {L"abc", 0, "Field 2: the column length \"abc\" is not a whole decimal number"},
        {L"x9", 0, "Field 2: the column length \"x9\" is not a whole decimal number"},
        {L" -12abc", 0, "Field 2: the column length \"-12abc\" is not a whole decimal number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.size));
        CZAFTableFieldArray fields;
        std::string refusal;
        // The third argument receives the refusal line; it stays empty when the whole text is
        // accepted.
        int result = tabhost::XmlToFields(fields, one(c.size).c_str(), &refusal);
        EXPECT_EQ(refusal, c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fields.GetSize(), 0);  // the good first Field is not kept either
            continue;
        }
        EXPECT_EQ(result, 1);
        ASSERT_EQ(fields.GetSize(), 2);
        // The accepted size is read exactly, up to and including the largest int, 2147483647.
        EXPECT_EQ(fields[1].m_nSize, c.read);
    }
}

}  // namespace

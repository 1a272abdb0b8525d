// The field-list reader of tabhost, as clients' texts reach CreateOLEDBTable: any text reads or is
// refused without harm, and the fields it reads are written and read back to the same fields.
#include "tabhost/texts.h"

#include "platform/win/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool same(const CZAFTableField& a, const CZAFTableField& b) {
    return a.m_strName == b.m_strName && a.m_strType == b.m_strType && a.m_nSize == b.m_nSize &&
           a.m_bAllowNull == b.m_bAllowNull && a.m_bPrimaryKey == b.m_bPrimaryKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text = platform::win::widen(std::string_view(reinterpret_cast<const char*>(data), size));
    CZAFTableFieldArray fields;
    if (!tabhost::XmlToFields(fields, text.c_str()) || fields.GetSize() == 0) return 0;
    CString written = tabhost::FieldsToXml(fields);
    CZAFTableFieldArray back;
    if (tabhost::XmlToFields(back, written.GetString()) != 1 || back.GetSize() != fields.GetSize()) std::abort();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        if (!same(fields[i], back[i])) std::abort();
    return 0;
}

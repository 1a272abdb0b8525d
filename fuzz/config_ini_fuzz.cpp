// config.ini as TWDict reads it: bytes decoded as the file reader does (UTF-8, else GBK), then
// the INI text; a few typed reads of what came out.
#include "fuzz_support.h"
#include "nexcore/wdict.h"
#include "platform/win/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::as_text(data, size);
    auto utf8 = platform::win::from_utf8(bytes);
    const std::wstring text = utf8 ? *utf8 : platform::win::decode_lossy(bytes, platform::win::Encoding::Gbk);
    TWDict dict;
    dict.ReadText(text, L"fuzz.ini");
    if (const TWDict* section = dict.FindDict(L"分析/高级设置")) {
        double d = 0;
        int i = 0;
        bool b = false;
        (void)section->GetValue(L"x", d);
        (void)section->GetValue(L"x", i);
        (void)section->GetValue(L"x", b);
    }
    return 0;
}

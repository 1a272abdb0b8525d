// The registry file (.reg text) as RegDocument::parse reads it; a document read is written back.
#include "fuzz_support.h"
#include "platform/win/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = platform::win::RegDocument::parse(fuzz::as_text(data, size), "fuzz.reg");
    if (doc) (void)doc->serialize();
    return 0;
}

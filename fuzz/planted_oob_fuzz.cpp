// Test-only target for `scripts/fuzz --self-test`: reads one byte past a heap buffer when the
// input starts with "OOB", which the fuzzer finds within seconds and AddressSanitizer reports.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 3 && data[0] == 'O' && data[1] == 'O' && data[2] == 'B') {
        auto copy = std::make_unique<std::uint8_t[]>(size);
        std::memcpy(copy.get(), data, size);
        volatile std::uint8_t past = copy[size];
        (void)past;
    }
    return 0;
}

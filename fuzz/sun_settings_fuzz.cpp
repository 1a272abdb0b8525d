// sunSet.dat as the plug-in loads it at start-up: the file is the input, found on the support path
// of a private folder (a damaged one is reported and kept there as sunSet.dat.bad).
#include "fuzz_support.h"
#include "insolar/shell/sun_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::fs::path settings = fuzz::scratch() / "support" / "sunSet.dat";
    fuzz::write_file(settings, fuzz::as_text(data, size));
    LoadSunSettings();
    return 0;
}

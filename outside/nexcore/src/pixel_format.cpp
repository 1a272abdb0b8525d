#include "nexcore/pixel_format.h"

#include <tuple>

int CPixelFormatMask::ComparePixelMask(const CPixelFormatMask* a, const CPixelFormatMask* b) {
    // Larger counts rank first, so the key of each is its negation; the index breaks ties upward.
    const auto key = [](const CPixelFormatMask* m) {
        return std::tuple(-m->m_nDepthBits, -m->m_nAccumBits, -m->m_nStencilBits, -m->m_nColorBits, m->m_nIndex);
    };
    const auto ka = key(a), kb = key(b);
    return ka < kb ? -1 : kb < ka ? 1 : 0;
}

namespace VskExport {
int IsWindowsNT() { return 1; }
}  // namespace VskExport

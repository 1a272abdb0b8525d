#pragma once
// OpenGL pixel-format candidates as the kernel ranks them, and the question the Windows-family
// code paths of the plug-ins ask.

/// One pixel format offered by a device context, with the bit counts the ranking looks at.
class CPixelFormatMask {
public:
    CPixelFormatMask() = default;
    CPixelFormatMask(int index, int color_bits, int accum_bits, int depth_bits, int stencil_bits)
        : m_nIndex(index), m_nColorBits(color_bits), m_nAccumBits(accum_bits), m_nDepthBits(depth_bits),
          m_nStencilBits(stencil_bits) {}
    virtual ~CPixelFormatMask() = default;

    /// Order for TDPtrList::QuickSort (> 0: `a` ranks after `b`): the deeper depth buffer first,
    /// then the larger accumulation buffer, then more stencil bits, then more colour bits, then the
    /// lower index. 0 only for equal bit counts and index.
    static int ComparePixelMask(const CPixelFormatMask* a, const CPixelFormatMask* b);

    int m_nIndex = 0;
    int m_nColorBits = 0;
    int m_nAccumBits = 0;
    int m_nDepthBits = 0;
    int m_nStencilBits = 0;
};

namespace VskExport {
/// Non-zero on the NT family of Windows, whose window DCs stay valid between paints. Always 1 here.
int IsWindowsNT();
}  // namespace VskExport

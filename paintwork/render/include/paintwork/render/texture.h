#pragma once
// Texture images of the material plug-in: a bottom-up pixel buffer of 24 or 32 bits a pixel in the
// layout of a Windows DIB (blue, green, red[, alpha]; rows padded to 4 bytes), as OpenGL and DIB
// painting take it. Textures load from BMP and RAW files themselves, from TGA with their own
// reader, and from every other format through the imaging kit; they save as BMP and RAW.
#include "platform/mfc/object.h"
#include "platform/mfc/ui/gdi.h"

#include "nexcore/acstring.h"

#include <memory>

namespace platform::media { class FileOps; }

class CTexture : public CObject {
public:
    CTexture();
    ~CTexture() override;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    /// Releases the pixels; width, height and bit depth become 0.
    void Free();
    /// A buffer of height x stride bytes for the given size, replacing what the texture held. On
    /// failure (no memory, or a size whose buffer cannot be addressed) the message box
    /// "CTexture::Alloc : Insufisant memory" and 0; else 1 with the header updated.
    int Alloc(unsigned int width, unsigned int height, unsigned int bit_depth);

    /// Loads `file_name` (ANSI text) by its extension: ".bmp" and ".raw" (with the given size and bit
    /// depth, which nothing else uses) by our own readers, ".jpg" and ".gif" through JPEG, every other
    /// extension through the imaging kit and, for ".tga" when the kit fails, our TGA reader. Non-zero
    /// on success; a failed load leaves the texture empty. The file name is kept in every case.
    int LoadFile(const char* file_name, int width = -1, int height = -1, int bit_depth = -1);
    /// Saves by the name's last four characters: ".bmp" or ".raw" (letters in any case); any other
    /// name shows "CTexture::SaveFile : invalid file redirection : NAME" and gives 0. The file is
    /// written through a temporary file renamed over the old one when complete; `ops` is the seam
    /// tests fail steps of.
    int SaveFile(const char* file_name);
    int SaveFile(const char* file_name, platform::media::FileOps& ops);

    /// Scales each side to a power of two up to 2^n: sides above 2^n become 2^n, others the nearer
    /// power of two (a tie goes up); 1 when nothing needed to change or the scaling succeeded, 0 for
    /// an empty texture or when memory runs out. Sets the current GL context's unpack alignment to 4.
    int FitToPowerOfTwo(int n);
    /// Exchanges the first and third byte of every pixel; 0 when the texture is not valid.
    int SwapRB();
    /// Turns every pixel grey: the first three bytes become (B + G + R + 1) / 3, the average rounded
    /// to nearest, so grey stays grey and white stays 255; a fourth byte is kept. 0 when not valid.
    int MakeGrey();
    /// A copy of the pixel buffer (height x stride bytes) the caller frees with delete[]; null when
    /// empty or out of memory.
    unsigned char* ClonePixels() const;
    /// Bit depth 24 or 32 and non-zero width, height and pixels.
    int IsValid() const;
    /// Recomputes the stride and fills the 40-byte header from the size and bit depth.
    void UpdateBitmapHeader();
    /// Smooth scaling into `target` (new_height rows of Stride(new_width) bytes): each byte a
    /// bilinear mix of the four neighbouring source pixels, rounded to nearest. 0 when not valid.
    int Resample(unsigned int new_width, unsigned int new_height, unsigned char* target) const;

    /// Bytes of a row: width x bytes a pixel, padded to a multiple of 4.
    static long long Stride(long long width, unsigned int bit_depth) { return (width * (bit_depth / 8) + 3) / 4 * 4; }

    unsigned int GetWidth() const { return m_nWidth; }
    unsigned int GetHeight() const { return m_nHeight; }
    unsigned int GetDepth() const { return m_nDepth; }
    int GetStride() const { return m_nStride; }
    unsigned char* GetData() const { return m_pData.get(); }
    const char* GetFileName() const { return m_strFileName.c_str(); }
    const BITMAPINFOHEADER& GetBitmapHeader() const { return m_Header; }

protected:
    /// Names the file the pixels stand for (copies of a texture keep their source's name).
    void SetFileName(const char* file_name) { m_strFileName = file_name; }
    int LoadBMP(const char* file_name);
    int LoadJPG(const char* file_name);
    int LoadGIF(const char* file_name);
    int LoadTGA(const char* file_name);
    int LoadRAW(const char* file_name, int width, int height, int bit_depth);
    /// A DIB from the imaging kit (or the JPEG reader) taken as the texture: 1 plane, 24 or 32 bits.
    int TakeDib(const BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]> bits, unsigned long size);
    int SaveBMP(const char* file_name, platform::media::FileOps& ops);
    int SaveRAW(const char* file_name, platform::media::FileOps& ops);

private:
    std::unique_ptr<unsigned char[]> m_pData;
    unsigned int m_nWidth = 0;
    unsigned int m_nHeight = 0;
    unsigned int m_nDepth = 0;
    TACString m_strFileName;
    BITMAPINFOHEADER m_Header{};
    int m_nStride = 0;
};

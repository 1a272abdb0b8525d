#pragma once
// TGA files read by the material plug-in itself: true colour and grey, plain and run-length, of 8,
// 16, 24 or 32 bits a pixel (colour-mapped files are left to the imaging kit).
#include <cstdlib>
#include <memory>

class CTgaImage {
public:
    /// Pixel formats.
    enum { TGA_RGB = 1, TGA_RGBA = 2, TGA_GREY = 3 };

    CTgaImage() = default;
    virtual ~CTgaImage() = default;
    CTgaImage(const CTgaImage&) = delete;
    CTgaImage& operator=(const CTgaImage&) = delete;

    /// Reads `file_name` (ANSI text). Rows come out bottom-up (a file stored top-down is turned);
    /// true-colour pixels in red, green, blue[, alpha] order. False, with nothing held, for a file
    /// that cannot be opened, a colour map, an image type other than 2, 3, 10 and 11, a bit depth
    /// other than 8, 16, 24 and 32, alpha bits other than 0 and 8, pixels past the end of the file
    /// and run-length packets that end early.
    bool Load(const char* file_name);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    int GetAlphaBits() const { return m_nAlphaBits; }
    int GetFormat() const { return m_nFormat; }
    const unsigned char* GetPixels() const { return m_pPixels.get(); }
    bool IsLoaded() const { return m_bLoaded; }

private:
    struct FreeDeleter { void operator()(unsigned char* p) const { std::free(p); } };
    void Release();

    std::unique_ptr<unsigned char, FreeDeleter> m_pPixels;
    bool m_bLoaded = false;
    int m_nBitsPerPixel = 0;
    int m_nAlphaBits = 0;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nFormat = 0;
};

#pragma once
// Drawing surfaces that paint a picture (an image file or a bitmap) into a rectangle of a device
// context and keep it, so that a repaint needs neither the file nor the bitmap again.
#include "platform/mfc/ui/gdi.h"

#include <string>
#include <vector>

/// A rectangle of a device context with a background colour and one kept picture: a 24-bit DIB
/// (blue, green, red; rows bottom-up, padded to 4 bytes). The surface does not own the DC.
class TImageDrawDC {
public:
    TImageDrawDC() = default;
    virtual ~TImageDrawDC() = default;
    TImageDrawDC(const TImageDrawDC&) = delete;
    TImageDrawDC& operator=(const TImageDrawDC&) = delete;

    /// Binds the surface to `dc` and the rectangle `rect` of it, with the background colour `back`.
    void InitDC(HDC dc, const RECT& rect, COLORREF back = RGB(192, 192, 192));
    /// Binds another DC (null: none; painting then does nothing until a DC is bound again).
    void SetDC(HDC dc) { m_hDC = dc; }
    HDC GetDC() const { return m_hDC; }
    void SetBackColor(COLORREF back) { m_crBack = back; }
    COLORREF GetBackColor() const { return m_crBack; }
    const CRect& GetRect() const { return m_rect; }

    /// Reads the image file `file_name` (ANSI text) through the imaging kit, keeps it as the
    /// picture and paints it. An unreadable or unknown file clears the picture, paints the
    /// background alone and gives FALSE. The picture is decoded for the bound rectangle: a JPEG
    /// that the rectangle shows at half its size or less is kept at a reduced size (1/2, 1/4 or
    /// 1/8) still at least as large as it is shown; GetImageSize gives the file's size all the same.
    BOOL PaintImage(const char* file_name);
    /// Keeps a copy of the pixels of `bitmap` (any bitmap, a DIB section too) as the picture.
    /// FALSE, the picture unchanged, for a handle that is not a live bitmap.
    BOOL Bitmap2Dib(HBITMAP bitmap);
    /// Paints the background over the rectangle and the picture on it, centred, at its own size
    /// when it fits and scaled down to fit (proportions kept) when not; a picture of the
    /// rectangle's size is copied pixel for pixel. FALSE without a DC or a picture (the background
    /// is painted still when there is a DC).
    BOOL PaintDIB();
    /// Paints the kept picture again (the background alone when there is none).
    BOOL Redraw() { return PaintDIB(); }
    /// The size of the kept picture as its file or bitmap has it (a JPEG decoded reduced for the
    /// rectangle counts at its whole size); FALSE (and `size` unchanged) when there is none.
    BOOL GetImageSize(CSize& size) const;
    /// Drops the kept picture.
    void FreeImage();

    /// A drawing of rectangle outlines in drawing units (y up), each in a colour index of the
    /// host's palette (1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 white).
    struct Shape {
        double x, y, width, height;
        int colour;
    };
    /// Empties the drawing.
    void ResetShapes() { m_shapes.clear(); }
    /// Adds the outline of the rectangle from (x, y) of `width` by `height` (negative sizes extend
    /// left or down).
    void AddRect(double x, double y, double width, double height, int colour);
    const std::vector<Shape>& GetShapes() const { return m_shapes; }
    /// Paints the background and the drawing fitted into the rectangle (proportions kept, a
    /// margin of 4 pixels, centred). FALSE without a DC; an empty drawing paints the background.
    BOOL PaintShapes();

    /// The kept picture: its header (biWidth 0 when none) and its rows.
    const BITMAPINFOHEADER& GetDibHeader() const { return m_header; }
    const std::vector<unsigned char>& GetDibBits() const { return m_bits; }

protected:
    /// Where a picture of `image` pixels goes inside `area`.
    virtual CRect PlaceImage(const CRect& area, CSize image) const;
    /// Reads `file_name` into the kept picture, decoded for the bound rectangle; false (picture
    /// cleared) when it cannot.
    bool LoadPicture(const char* file_name);
    /// Whether the kept picture has pixels enough to be painted into `area`: it was decoded at its
    /// whole size, or at a reduced one no smaller than `area` shows it.
    bool KeptPictureServes(const CRect& area) const;
    /// Reads `file_name` again for the bound rectangle; when it cannot, the kept picture stays.
    void RefreshPicture(const char* file_name);

private:
    HDC m_hDC = nullptr;
    CRect m_rect;
    COLORREF m_crBack = RGB(192, 192, 192);
    BITMAPINFOHEADER m_header{};
    std::vector<unsigned char> m_bits;
    CSize m_size{0, 0};   // the picture's own size; the header's may be smaller (decoded reduced)
    std::vector<Shape> m_shapes;
};

/// A surface that loads its image file itself and paints it fitted into the rectangle: scaled up
/// or down to the largest size that fits, proportions kept. The thumbnail grid and the texture
/// dialog draw their images through it.
class TImageDrawDCEx : public TImageDrawDC {
public:
    /// Binds `dc` and `rect`, loads `file_name` unless it is the file already kept, and paints it.
    /// FALSE when the file cannot be read (the background is painted).
    BOOL DrawImage(HDC dc, const RECT& rect, const char* file_name);
    const char* GetFileName() const { return m_file.c_str(); }

protected:
    CRect PlaceImage(const CRect& area, CSize image) const override;

private:
    std::string m_file;
};

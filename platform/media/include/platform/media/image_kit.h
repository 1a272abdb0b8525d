#pragma once
// The imaging kit: image files of many formats decoded into packed device-independent bitmaps,
// copied into global memory handles, and saved as JPEG. The formats are known by the numeric type
// codes that the material plug-in stores and passes around; the decoders are Debian's image
// libraries (libjpeg-turbo, libpng, libtiff, giflib, libmng, OpenJPEG) and our own readers for the
// small formats (BMP, TGA, PCX, PNM, Sun raster).
//
// Every file is untrusted: sizes from headers are checked against the file length and against our
// limits, with overflow-checked products, before anything is allocated or read.
#include "platform/media/bmp.h"
#include "platform/result.h"
#include "platform/win/win_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::media {

/// Image type codes of the kit.
enum ImageType : int {
    kImageUnknown = 0,
    kImageBmp = 1,
    kImageGif = 2,
    kImageJpg = 3,
    kImagePng = 4,
    kImageIco = 5,   ///< refused
    kImageTif = 6,
    kImageTga = 7,
    kImagePcx = 8,
    kImageWbmp = 9,  ///< refused
    kImageWmf = 10,  ///< refused
    kImageJp2 = 11,  ///< JPEG 2000 file (JP2 boxes)
    kImageJpc = 12,  ///< JPEG 2000 code stream (J2K)
    kImagePgx = 13,  ///< refused
    kImagePnm = 14,  ///< PBM, PGM and PPM, plain and binary
    kImageRas = 15,  ///< Sun raster
    kImageMng = 17,  ///< the first frame
    kImageSka = 18,  ///< refused
    kImageRaw = 19,  ///< headerless: no decoder (the caller knows the size)
};

/// Largest number of pixels of an image the kit decodes (8192 x 8192).
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;
/// Largest number of pixels a compressed file may claim for each byte it holds: a stream that
/// promises more is a decompression bomb or a lie, and is refused before its pixels are allocated.
inline constexpr std::int64_t kMaxPixelsPerByte = 8192;

/// The type code of `path`'s extension, compared without regard to case: ".bmp" 1, ".gif" 2,
/// ".jpg" 3, ".png" 4, ".ico" 5, ".tif" 6, ".pcx" 8, ".wbmp" 9, ".wmf" 10, ".jp2" 11, ".jpc" 12,
/// ".pgx" 13, ".pnm" 14, ".ras" 15, ".mng" 17, ".ska" 18, ".raw" 19; any other (".tga" too, ".jpeg"
/// too) gives 0.
int image_type_from_extension(std::string_view path);

/// Decodes the image in `file` as format `type` into a packed DIB: a 40-byte header, no colour
/// table, rows bottom-up, 24 bits a pixel (blue, green, red) or 32 (blue, green, red, alpha) when
/// the image has an alpha channel. Grey and palette images are expanded. Fails, naming the format
/// and what is wrong, for type 0, the refused types, RAW, a damaged or truncated file and an image
/// beyond the limits above.
[[nodiscard]] Result<PackedDib> decode_image(std::span<const unsigned char> file, int type);

/// Reads the file at `path` (a UTF-8 path) and decodes it as `type`.
[[nodiscard]] Result<PackedDib> load_image_file(const std::string& path, int type);

/// A picture decoded to be shown within a box, and the size of the picture in the file.
struct FittedDib {
    PackedDib dib;
    int file_width = 0;
    int file_height = 0;
};

/// As decode_image, for a picture that will be shown shrunk into a box of `box_width` x
/// `box_height` pixels, proportions kept (thumbnails). A JPEG whose fitted size is at most half of
/// its own is decoded by the library's scaled inverse DCT at 1/2, 1/4 or 1/8 of its size: the
/// smallest of these still at least as wide and as high as the fitted picture, so that it is only
/// ever shrunk further. Its pixels then differ slightly from a full decode shrunk. Other formats, a
/// JPEG that the box shows at more than half its size, and a box of no area decode at full size.
[[nodiscard]] Result<FittedDib> decode_image_to_fit(std::span<const unsigned char> file, int type, int box_width,
                                                   int box_height);

/// Reads the file at `path` (a UTF-8 path) and decodes it as `type` for a box, as decode_image_to_fit.
[[nodiscard]] Result<FittedDib> load_image_file_to_fit(const std::string& path, int type, int box_width,
                                                      int box_height);

/// A moveable global memory block holding `dib.bytes`; nullptr when the DIB is empty or memory
/// runs out. The caller frees it with GlobalFree.
HGLOBAL copy_to_handle(const PackedDib& dib);

/// Encodes a 24- or 32-bit packed DIB as JPEG at `quality` (0 to 100, clamped; fractions are
/// rounded) and writes it to `path` (UTF-8) through a temporary file renamed over it when complete.
[[nodiscard]] Result<void> save_jpeg(const PackedDib& dib, const std::string& path, float quality);

}  // namespace platform::media

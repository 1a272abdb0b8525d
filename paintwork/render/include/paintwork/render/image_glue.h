#pragma once
// The material plug-in's calls into the imaging kit (platform/media): type codes by extension,
// images as global memory handles holding packed DIBs, DIB bits taken out of such handles, and
// conversion to JPEG. Paths are ANSI (GBK) texts.
#include "platform/mfc/ui/gdi.h"
#include "platform/win/win_types.h"

#include <memory>

/// The kit's type code of the path's extension (without regard to case); 0 for none.
int ImageTypeFromExtension(const char* path);
/// The image at `path` decoded as `type` in a moveable global block holding a packed DIB; null for
/// type 0 and when the kit cannot read the file. The caller frees it with GlobalFree.
HGLOBAL LoadImageToHandle(const char* path, int type);
/// Copies the 40-byte header of the DIB in `handle` into `header` and its pixels (after the header
/// and the colour table) into a new zeroed buffer in `bits`. Returns the number of pixel bytes;
/// 0 for no handle, a header not of 40 bytes, an image size smaller than the rows the header
/// describes, a block too short for its header, colour table and rows, or no memory.
unsigned long DibHandleToBits(HGLOBAL handle, BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]>& bits);
/// DibHandleToBits of the JPEG at `path` (the handle is freed afterwards).
unsigned long LoadJpegAsDib(const char* path, BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]>& bits);
/// DibHandleToBits of the image at `path`, typed by its extension (the handle is freed afterwards).
unsigned long LoadImageAsDib(const char* path, BITMAPINFOHEADER& header, std::unique_ptr<unsigned char[]>& bits);
/// Reads `source` as `type` and saves it as a JPEG of `quality` (0 to 100) at `target`. 0 for type
/// 0; else 1, also when the source could not be read or the JPEG not saved (the caller's read of
/// the target finds out).
int ConvertToJpeg(const char* source, const char* target, int type, float quality);

#pragma once
// The command TImgGrey: a greyscale copy of an image file, saved as NAME_grey.bmp beside it.
#include "nexcore/acstring.h"

namespace platform::media { class FileOps; }

/// The command: asks for an image file, and when it loads writes its grey copy. Reports nothing.
void TImgGrey();

namespace paintwork::render {
/// The grey copy's name for `image`: drive, folder and name of the path followed by "_grey.bmp".
TACString grey_copy_name(const char* image);
/// Loads `image` and writes its grey copy through `ops`; 1 when written.
int write_grey_copy(const char* image, platform::media::FileOps& ops);
}  // namespace paintwork::render

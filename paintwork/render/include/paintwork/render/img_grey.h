#pragma once
// The command TImgGrey: a greyscale copy of an image file, saved as NAME_grey.bmp beside it.
#include "nexcore/acstring.h"

namespace platform::media { class FileOps; }

/// The command: asks for an image file, and when it loads writes its grey copy.
void TImgGrey();

namespace paintwork::render {
/// The grey copy's name for `image`: drive, folder and name of the path followed by "_grey.bmp".
TACString grey_copy_name(const char* image);
/// Loads `image` and writes its grey copy (24 bits, whatever the image's depth) through `ops`; 1 when
/// written. An image that does not load is reported on the command line, naming the file and why,
/// and nothing is written.
int write_grey_copy(const char* image, platform::media::FileOps& ops);
}  // namespace paintwork::render

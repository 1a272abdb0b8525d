// The command TImgGrey: a greyscale copy of an image file, written as a 24-bit NAME_grey.bmp in the
// image's folder through a temporary file, so that an older copy is replaced only by a complete one.
// An image that does not load is reported on the command line with its name and why.
#include "paintwork/render/img_grey.h"

#include "paintwork/render/texture.h"
#include "render_internal.h"

#include "nexcore/files.h"
#include "platform/host/aced.h"
#include "platform/media/file_ops.h"
#include "platform/media/image_kit.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"
#include "platform/win/crt.h"

#include <cstring>
#include <string>

namespace paintwork::render {

TACString grey_copy_name(const char* image) {
    TSplitpathOperator parts(image ? image : "");
    TACString name(parts.Drive());
    name += parts.Dir();
    name += parts.FileName();
    name += "_grey.bmp";
    return name;
}

namespace {

/// The imaging kit's format for the file the texture loader read `image` as: the kit's by extension,
/// and for ".tga", which the kit's table lacks, the TGA decoder the loader falls back on.
int kit_type_of(const char* image) {
    if (const int type = platform::media::image_type_from_extension(image)) return type;
    return _stricmp(TSplitpathOperator(image).Ext(), ".tga") == 0 ? platform::media::kImageTga : platform::media::kImageUnknown;
}

/// Why `image` gave no texture: the file cannot be read, the kit's account of what is wrong with it,
/// or, for a picture the kit decodes, its colours (a texture takes 24-bit BMP and true-colour TGA).
std::wstring why_not_loaded(const char* image) {
    const auto bytes = read_file(image);
    if (!bytes) return L"文件无法打开";
    const int type = kit_type_of(image);
    if (type == platform::media::kImageUnknown) return L"不是可读的图像格式";
    if (auto dib = platform::media::decode_image(*bytes, type); !dib) return TACString(dib.error().message.c_str()).Wide();
    return L"不支持此图像的颜色格式";
}

/// The grey bytes of a 32-bit texture in a new 24-bit one: the copy is written without alpha.
bool without_alpha(const CTexture& from, CTexture& to) {
    if (!to.Alloc(from.GetWidth(), from.GetHeight(), 24)) return false;
    for (unsigned y = 0; y < from.GetHeight(); ++y) {
        const unsigned char* s = from.GetData() + static_cast<std::size_t>(y) * from.GetStride();
        unsigned char* d = to.GetData() + static_cast<std::size_t>(y) * to.GetStride();
        for (unsigned x = 0; x < from.GetWidth(); ++x, s += 4, d += 3) std::memcpy(d, s, 3);
    }
    return true;
}

}  // namespace

int write_grey_copy(const char* image, platform::media::FileOps& ops) {
    CTexture texture;
    if (!texture.LoadFile(image, -1, -1, -1)) {
        acutPrintf(L"\n无法读取图像文件: %ls (%ls)，未生成灰度图。", TACString(image).Wide().c_str(), why_not_loaded(image).c_str());
        return 0;
    }
    texture.MakeGrey();
    if (texture.GetDepth() == 24) return texture.SaveFile(grey_copy_name(image).c_str(), ops);
    CTexture grey;
    return without_alpha(texture, grey) ? grey.SaveFile(grey_copy_name(image).c_str(), ops) : 0;
}

}  // namespace paintwork::render

void TImgGrey() {
    static const wchar_t kFilter[] =
        L"所有图形文件(*.bmp;*.jpg;*.tga;*.tif;*.png;*.pcx;*.gif)|*.bmp;*.jpg;*.tga;*.tif;*.png;*.pcx;*.gif|"
        L"Windows BMP文件(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|TGA(*.tga)|*.tga|TIFF(*.tif)|*.tif|PNG(*.png)|*.png|"
        L"PCX(*.pcx)|*.pcx|GIF(*.gif)|*.gif|所有文件(*.*)|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, kFilter,
                       AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return;
    const TACString path(dialog.GetPathName().GetString());
    paintwork::render::write_grey_copy(path.c_str(), platform::media::system_file_ops());
}

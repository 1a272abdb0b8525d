// The command TImgGrey: a greyscale copy of an image file, written as NAME_grey.bmp in the image's
// folder through a temporary file, so that an older copy is replaced only by a complete one.
#include "paintwork/render/img_grey.h"

#include "paintwork/render/texture.h"

#include "nexcore/files.h"
#include "platform/media/file_ops.h"
#include "platform/mfc/ui/common_dialogs.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

namespace paintwork::render {

TACString grey_copy_name(const char* image) {
    TSplitpathOperator parts(image ? image : "");
    TACString name(parts.Drive());
    name += parts.Dir();
    name += parts.FileName();
    name += "_grey.bmp";
    return name;
}

int write_grey_copy(const char* image, platform::media::FileOps& ops) {
    CTexture texture;
    if (!texture.LoadFile(image, -1, -1, -1)) return 0;
    texture.MakeGrey();
    return texture.SaveFile(grey_copy_name(image).c_str(), ops);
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

// The helpers the material dialogs share.
#include "paintwork/library/dialog_utilities.h"

#include "nexcore/files.h"
#include "nexcore/resource_scope.h"
#include "paintwork/library/image_library_dialog.h"
#include "paintwork/render/texture_folders.h"

#include <utility>

std::string GetFileBaseName(const char* path) {
    TSplitpathOperator parts(path ? path : "");
    return parts.FileName();
}

int PickTextureImage(std::string& file_name) {
    TResourceScope resources;
    CImageManDlg dialog;
    TACString found;
    if (!file_name.empty() && FindTextureFile(file_name.c_str(), found)) dialog.SetInitialImage(found.c_str());
    if (dialog.DoModal() != IDOK) return 0;
    file_name = dialog.GetSelectedImage();
    return 1;
}

void SortStringArrayNoCase(CStringArray& texts) {
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (INT_PTR i = 1; i < texts.GetSize(); ++i) {
            const TACString a(static_cast<LPCTSTR>(texts[i - 1])), b(static_cast<LPCTSTR>(texts[i]));
            if (nexcore::compare_ansi(a.c_str(), b.c_str(), /*no_case=*/true) > 0) {
                CString keep = texts[i - 1];
                texts[i - 1] = texts[i];
                texts[i] = keep;
                exchanged = true;
            }
        }
    }
}

// The helpers the material dialogs share.
#include "paintwork/library/dialog_utilities.h"

#include "nexcore/files.h"
#include "nexcore/resource_scope.h"
#include "paintwork/library/image_library_dialog.h"
#include "paintwork/render/texture_folders.h"
#include "platform/mfc/ui/wnd.h"

#include <algorithm>

#include <utility>

std::string GetFileBaseName(const char* path) {
    // A null path is taken as empty.
    TSplitpathOperator parts(path ? path : "");
    return parts.FileName();
}

// Returns 1 and puts the chosen image into `file_name` only on OK; on cancel it returns 0 and
// leaves `file_name` as it was. The current name is preselected only when FindTextureFile resolves
// it.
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
    // Only a strictly greater pair is exchanged, so equal texts keep their order; passes repeat
    // until one exchanges nothing.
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

// The page grows by dx and dy, the status bar moves down and widens, the scroll bar moves right
// and grows taller, and the list and line only grow taller. Missing controls are skipped, and a
// size never falls below 1.
void LayoutLibraryPanes(CWnd& dialog, UINT page, UINT scroll_bar, UINT status, UINT list, UINT line, int dx, int dy) {
    auto shift = [&](UINT id, int move_x, int move_y, int grow_x, int grow_y) {
        CWnd* w = dialog.GetDlgItem(static_cast<int>(id));
        if (!w) return;
        CRect r;
        w->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        w->MoveWindow(r.left + move_x, r.top + move_y, std::max(r.Width() + grow_x, 1), std::max(r.Height() + grow_y, 1));
    };
    shift(page, 0, 0, dx, dy);
    shift(status, 0, dy, dx, 0);
    shift(scroll_bar, dx, 0, 0, dy);
    shift(list, 0, 0, 0, dy);
    shift(line, 0, 0, 0, dy);
}

void TrackPluginMenu(CWnd& owner, UINT menu, int popup, int x, int y) {
    TResourceScope resources;
    CMenu loaded;
    // No menu is shown when loading fails or the popup index does not exist; commands go to
    // `owner`.
    if (!loaded.LoadMenu(menu)) return;
    if (CMenu* sub = loaded.GetSubMenu(popup)) sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, &owner);
}

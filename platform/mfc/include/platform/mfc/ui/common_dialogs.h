#pragma once
// Message boxes and the file, folder and colour choosers. Headless: each prints its question and
// takes its answer from the current script reader.
#include "platform/mfc/ui/dialog.h"

/// Shows a message box: prints caption, text and buttons, then takes the next line when it is one
/// of @OK @YES @NO @CANCEL @RETRY @ABORT @IGNORE naming a button of the box; any other line is left
/// for what follows and the default button answers (MB_DEFBUTTON2/3 choose the second or third).
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT string_id, UINT type = MB_OK, UINT help_id = 0);
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
inline int MessageBoxW(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    return MessageBox(owner, text, caption, type);
}

/// Open or save file dialog. DoModal prints title, filter and default name and reads a path (or
/// @CANCEL). An empty line takes the default file name when there is one. In open mode with
/// OFN_FILEMUSTEXIST a missing file is invalid input; the default extension is added to a name
/// without one. In save mode with OFN_OVERWRITEPROMPT an existing file is named in a message box
/// asking whether to replace it (default No): @YES takes it, @NO reads a path again.
class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL open_dialog, LPCTSTR default_ext = nullptr, LPCTSTR file_name = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const { return path_; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    struct {
        DWORD Flags = 0;
        LPCTSTR lpstrTitle = nullptr;
        LPCTSTR lpstrInitialDir = nullptr;
        LPCTSTR lpstrFilter = nullptr;
        DWORD nFilterIndex = 1;
    } m_ofn;

private:
    bool open_;
    CString default_ext_;
    CString file_name_;
    CString filter_;
    CString path_;
};

/// The RGB colour dialog: reads "r,g,b" (0-255 each) or @CANCEL.
class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return colour_; }
    struct {
        DWORD Flags = 0;
        COLORREF rgbResult = 0;
    } m_cc;

private:
    COLORREF colour_;
};

/// The host's colour dialog over colour indexes: reads an index (0 ByBlock and 256 ByLayer when
/// meta colours are allowed, else 1-255) or @CANCEL. true and `colour` set when one was chosen.
bool acedSetColorDialog(int& colour, bool allow_meta_colours, int current_layer_colour);

// ---- folder chooser
struct ITEMIDLIST_tag;
using LPITEMIDLIST = ITEMIDLIST_tag*;
using PIDLIST_ABSOLUTE = LPITEMIDLIST;
using LPCITEMIDLIST = const ITEMIDLIST_tag*;
struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr;
    LPWSTR pszDisplayName = nullptr;
    LPCWSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    void* lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};
using BROWSEINFO = BROWSEINFOW;
/// Prints the title and reads a folder path (or @CANCEL); a path that is no folder is invalid
/// input. The result is freed with ILFree (or CoTaskMemFree).
LPITEMIDLIST SHBrowseForFolder(BROWSEINFOW* info);
/// Writes the folder path (at most MAX_PATH characters with the terminator) into `path`.
BOOL SHGetPathFromIDList(LPCITEMIDLIST item, LPWSTR path);
void ILFree(LPITEMIDLIST item);

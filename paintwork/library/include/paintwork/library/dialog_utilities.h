#pragma once
// Small helpers the material dialogs share: a file's base name, picking a texture image in the
// image library, and sorting names without regard to case.
#include "platform/mfc/collections.h"

#include <string>

/// The file name of `path` without its folder and extension ("/maps/oak.jpg" gives "oak").
std::string GetFileBaseName(const char* path);

/// Lets the user pick an image in the image library, with the plug-in's resources current. When
/// `file_name` is not empty and the texture search finds it, the library starts on that image.
/// 1 with the chosen file's full name in `file_name` when the user confirms, else 0 and
/// `file_name` unchanged.
int PickTextureImage(std::string& file_name);

/// Sorts `texts` ascending without regard to case (compared in the ANSI code page, double-byte
/// characters whole), by passes over neighbouring pairs until a pass exchanges nothing.
void SortStringArrayNoCase(CStringArray& texts);

class CWnd;

/// The library dialogs' panes after their client area changed by dx, dy: the page grows by both,
/// its scroll bar moves right and grows down, the status line moves down and grows right, the list
/// and the vertical splitter line grow down (no control shrinks below one pixel).
void LayoutLibraryPanes(CWnd& dialog, UINT page, UINT scroll_bar, UINT status, UINT list, UINT line, int dx, int dy);

/// Shows popup `popup` of the plug-in's menu `menu` at a screen point; its commands go to `owner`.
void TrackPluginMenu(CWnd& owner, UINT menu, int popup, int x, int y);

// Fonts, bitmaps and image lists: sizes and resource ids only.
#include "platform/mfc/ui/gdi.h"

#include "platform/mfc/ui/resources.h"

BOOL CFont::CreatePointFont(int point_size_tenths, const wchar_t* face_name, CDC*) {
    height = point_size_tenths;
    face = face_name ? face_name : L"";
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    const ui::BitmapTemplate* b = ui::find_bitmap(id);
    if (!b) return FALSE;
    width = b->width;
    height = b->height;
    resource_id = id;
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int w, int h, UINT, UINT, const void*) {
    width = w;
    height = h;
    return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
    cx_ = cx;
    cy_ = cy;
    count_ = 0;
    (void)initial;
    return TRUE;
}

BOOL CImageList::Create(UINT bitmap_id, int cx, int, COLORREF) {
    const ui::BitmapTemplate* b = ui::find_bitmap(bitmap_id);
    if (!b || cx <= 0) return FALSE;
    cx_ = cx;
    cy_ = b->height;
    count_ = b->width / cx;
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF) {
    if (!bitmap || cx_ <= 0) return -1;
    int first = count_;
    count_ += std::max(1, bitmap->width / cx_);
    return first;
}

// GDI objects: the registry of live handles, pens, fonts, bitmaps, image lists, stock objects and
// system colours.
#include "platform/mfc/ui/gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "gdi_internal.h"
#include "platform/mfc/ui/resources.h"

namespace ui::gdi {
namespace {

// Sets of addresses: objects and dcs hold every live CGdiObject and CDC, and adopted and
// adopted_dcs hold those the registry owns and deletes through the release functions.
struct Registry {
    std::mutex mutex;
    std::unordered_set<const void*> objects;
    std::unordered_set<const void*> dcs;
    std::unordered_set<const void*> adopted;
    std::unordered_set<const void*> adopted_dcs;
};
Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: objects may outlive static destruction
    return *r;
}

}  // namespace

void register_object(const void* p) {
    std::lock_guard lock(registry().mutex);
    registry().objects.insert(p);
}
// Dropping the address from adopted as well keeps a destroyed object from being deleted again by a
// later release_adopted.
void unregister_object(const void* p) {
    std::lock_guard lock(registry().mutex);
    registry().objects.erase(p);
    registry().adopted.erase(p);
}
bool is_live(const void* p) {
    std::lock_guard lock(registry().mutex);
    return p && registry().objects.count(p);
}
void register_dc(const CDC* dc) {
    std::lock_guard lock(registry().mutex);
    registry().dcs.insert(dc);
}
void unregister_dc(const CDC* dc) {
    std::lock_guard lock(registry().mutex);
    registry().dcs.erase(dc);
}
bool is_live_dc(const void* p) {
    std::lock_guard lock(registry().mutex);
    return p && registry().dcs.count(p);
}
void adopt(CGdiObject* obj) {
    std::lock_guard lock(registry().mutex);
    registry().adopted.insert(obj);
}
bool is_adopted(const void* p) {
    std::lock_guard lock(registry().mutex);
    return registry().adopted.count(p) != 0;
}
// Only an address still in adopted is deleted, so a second release of the same handle returns
// false. The delete runs after the lock is released because the CGdiObject destructor calls
// unregister_object, which locks the same non-recursive mutex.
bool release_adopted(void* p) {
    {
        std::lock_guard lock(registry().mutex);
        if (!registry().adopted.erase(p)) return false;
    }
    delete static_cast<CGdiObject*>(p);
    return true;
}

void adopt_dc(CDC* dc) {
    std::lock_guard lock(registry().mutex);
    registry().adopted_dcs.insert(dc);
}
bool release_adopted_dc(CDC* dc) {
    {
        std::lock_guard lock(registry().mutex);
        if (!registry().adopted_dcs.erase(dc)) return false;
    }
    delete dc;
    return true;
}

}  // namespace ui::gdi

using namespace ui::gdi;

CGdiObject::CGdiObject() { register_object(this); }
// A copy is a separate address and registers as its own live object.
CGdiObject::CGdiObject(const CGdiObject& other) : CObject(other) { register_object(this); }
CGdiObject::~CGdiObject() { unregister_object(this); }
// A handle is the object's own address. Any address not currently registered, null included, gives
// nullptr instead of a cast.
CGdiObject* CGdiObject::from_handle(HGDIOBJ handle) {
    return is_live(handle) ? static_cast<CGdiObject*>(handle) : nullptr;
}

BOOL CPen::CreatePen(int s, int w, COLORREF c) {
    // Only these four styles are accepted. A width of 0 or below becomes 1.
    if (s != PS_SOLID && s != PS_DASH && s != PS_DOT && s != PS_NULL) return FALSE;
    style = s;
    width = std::max(1, w);
    colour = c;
    return TRUE;
}

BOOL CFont::CreatePointFont(int point_size_tenths, const wchar_t* face_name, CDC*) {
    if (point_size_tenths <= 0) return FALSE;
    height = point_size_tenths;
    face = face_name ? face_name : L"";
    // 96 pixels an inch, 72 points an inch.
    pixel_height = std::max(1, (point_size_tenths * 96 + 360) / 720);
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) {
    if (!lf) return FALSE;
    // The sign of lfHeight is dropped for the pixel size, so -16 and 16 both give 16 pixels, and 0
    // gives 12. height keeps the signed value.
    long h = lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight;
    if (h > kMaxBitmapSide) return FALSE;
    pixel_height = h == 0 ? 12 : static_cast<int>(h);
    height = lf->lfHeight;
    weight = lf->lfWeight ? lf->lfWeight : FW_NORMAL;
    // wcsnlen stops at LF_FACESIZE, so a face name without a terminator is still read within the
    // array.
    face.assign(lf->lfFaceName, wcsnlen(lf->lfFaceName, LF_FACESIZE));
    return TRUE;
}

int CFont::GetLogFont(LOGFONTW* lf) const {
    if (!lf) return 0;
    *lf = LOGFONTW{};
    // The pixel height is reported as a negative lfHeight.
    lf->lfHeight = -pixel_height;
    lf->lfWeight = weight;
    std::wcsncpy(lf->lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return sizeof(LOGFONTW);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    // If creation fails, the unique_ptr frees the font. On success the registry owns it until
    // DeleteObject or release_adopted deletes it.
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(lf)) return nullptr;
    CFont* raw = font.release();
    adopt(raw);
    return *raw;
}

bool CBitmap::allocate(int w, int h) {
    // Sizes outside side_in_range leave the bitmap untouched. A successful call drops any DIB
    // section and fills every pixel with 0xFFFFFF.
    if (!side_in_range(w) || !side_in_range(h)) return false;
    width = w;
    height = h;
    pixels.assign(static_cast<std::size_t>(w) * h, 0xFFFFFF);
    dib_section = false;
    dib_bits.reset();
    return true;
}

CBitmap* CBitmap::FromHandle(HBITMAP h) { return dynamic_cast<CBitmap*>(CGdiObject::from_handle(h)); }

namespace {

// Leaves from with no pixels and zero size, so GetObject reports nothing for it afterwards.
void move_pixels(CBitmap& from, CBitmap& to) {
    to.width = from.width;
    to.height = from.height;
    to.resource_id = from.resource_id;
    to.pixels = std::move(from.pixels);
    to.dib_bits = std::move(from.dib_bits);
    to.dib_header = from.dib_header;
    to.dib_section = from.dib_section;
    from.pixels.clear();
    from.width = from.height = 0;
    from.dib_section = false;
}

}  // namespace

BOOL CBitmap::Attach(HBITMAP h) {
    CBitmap* other = FromHandle(h);
    // Only an adopted bitmap can be attached. Its pixels replace this bitmap's own, and the
    // emptied donor is deleted, so the handle no longer resolves.
    if (!other || other == this || !ui::gdi::is_adopted(other)) return FALSE;
    move_pixels(*other, *this);
    release_adopted(other);
    return TRUE;
}

HBITMAP CBitmap::Detach() {
    // An empty bitmap gives nullptr. Otherwise the pixels move into a new adopted bitmap, and this
    // one is left empty until it is loaded or created again.
    if (pixels.empty()) return nullptr;
    auto* out = new CBitmap;
    move_pixels(*this, *out);
    adopt(out);
    return *out;
}

// Only the pixel data is dropped: the object stays registered and keeps resource_id.
BOOL CBitmap::DeleteObject() {
    pixels.clear();
    dib_bits.reset();
    dib_section = false;
    width = height = 0;
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    const ui::BitmapTemplate* b = ui::find_bitmap(id);
    if (!b) return FALSE;
    if (!allocate(b->width, b->height)) {  // a template without a size keeps no pixels
        width = b->width;
        height = b->height;
    } else if (b->pixels.size() == pixels.size()) {
        pixels = b->pixels;
    }
    resource_id = id;
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits_per_pixel, const void* bits) {
    // A planes value of 0 or 1 is accepted. With bits null the bitmap stays white.
    if (planes > 1 || !bit_count_listed(static_cast<int>(bits_per_pixel)) || !allocate(w, h)) return FALSE;
    if (!bits) return TRUE;
    // Device-dependent rows: top-down, padded to 16 bits, monochrome 0 = black.
    BITMAPINFOHEADER hd;
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    // A negative height marks the rows as top-down in the BITMAPINFOHEADER layout.
    hd.biHeight = -h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bits_per_pixel);
    // The source stride is rounded up to 16 bits: a width of 10 at 1 bit a pixel takes (10 + 15) /
    // 16 * 2 = 2 bytes a row.
    long stride = (w * static_cast<long>(bits_per_pixel) + 15) / 16 * 2;
    long dib = dib_stride(w, hd.biBitCount);
    std::vector<BYTE> rows(static_cast<std::size_t>(dib) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + y * dib, static_cast<const BYTE*>(bits) + y * stride, stride);
    const auto& pal = bits_per_pixel < 16 ? palette(hd.biBitCount) : std::vector<RGBQUAD>{};
    dib_to_pixels(rows.data(), hd, pal.data(), pal.size(), *this, 0, h);
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
    // The DC must still be registered as live.
    if (!dc || !CDC::FromHandle(dc->GetSafeHdc())) return FALSE;
    if (!allocate(w, h)) return FALSE;
    std::fill(pixels.begin(), pixels.end(), 0);  // new compatible bitmaps are black
    return TRUE;
}

int CBitmap::GetObject(int size, void* out) const {
    // A buffer smaller than BITMAP, a null out or a bitmap without pixels gives 0.
    if (!out || size < static_cast<int>(sizeof(BITMAP)) || pixels.empty()) return 0;
    BITMAP bm;
    bm.bmWidth = width;
    bm.bmHeight = height;
    bm.bmPlanes = 1;
    if (dib_section) {
        bm.bmBitsPixel = dib_header.biBitCount;
        bm.bmWidthBytes = dib_stride(width, dib_header.biBitCount);
        bm.bmBits = dib_bits.get();
    } else {
        // Without a DIB section the stored pixels are reported as 32 bits, 4 bytes a pixel.
        bm.bmBitsPixel = 32;
        bm.bmWidthBytes = width * 4;
    }
    std::memcpy(out, &bm, sizeof bm);
    return sizeof bm;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
    auto bm = std::make_unique<CBitmap>();
    if (!bm->CreateBitmap(width, height, planes, bits_per_pixel, bits)) return nullptr;
    CBitmap* raw = bm.release();
    adopt(raw);
    return *raw;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    CDC* d = CDC::FromHandle(dc);
    auto bm = std::make_unique<CBitmap>();
    if (!d || !bm->CreateCompatibleBitmap(d, width, height)) return nullptr;
    CBitmap* raw = bm.release();
    adopt(raw);
    return *raw;
}

// Unregistered handles give FALSE. Adopted objects are deleted. A bitmap the caller owns is
// emptied but kept, and any other type the caller owns is left alone while still returning TRUE.
BOOL DeleteObject(HGDIOBJ obj) {
    if (!CGdiObject::from_handle(obj)) return FALSE;
    if (release_adopted(obj)) return TRUE;
    if (auto* bm = dynamic_cast<CBitmap*>(static_cast<CGdiObject*>(obj))) bm->DeleteObject();
    return TRUE;
}

// Only bitmaps and fonts are described. A null, unknown or other handle gives 0 through the failed
// dynamic_cast.
int GetObject(HGDIOBJ obj, int size, void* out) {
    CGdiObject* o = CGdiObject::from_handle(obj);
    if (auto* bm = dynamic_cast<CBitmap*>(o)) return bm->GetObject(size, out);
    if (auto* font = dynamic_cast<CFont*>(o)) {
        if (!out || size < static_cast<int>(sizeof(LOGFONTW))) return 0;
        return font->GetLogFont(static_cast<LOGFONTW*>(out));
    }
    return 0;
}

namespace {

CFont& gui_font() {
    // Built once and never destroyed, so the stock handle stays registered for the whole run.
    static CFont* f = [] {
        auto* font = new CFont;
        font->face = L"WenQuanYi Micro Hei";
        font->pixel_height = 12;
        font->height = -12;
        return font;
    }();
    return *f;
}

struct SysColour {
    int index;
    COLORREF colour;
};
constexpr SysColour kSysColours[] = {
    {COLOR_SCROLLBAR, RGB(200, 200, 200)},     {COLOR_BACKGROUND, RGB(0, 0, 0)},
    {COLOR_WINDOW, RGB(255, 255, 255)},        {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},          {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_BTNFACE, RGB(240, 240, 240)},
    {COLOR_BTNSHADOW, RGB(160, 160, 160)},     {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},             {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, RGB(105, 105, 105)},    {COLOR_3DLIGHT, RGB(227, 227, 227)},
    {COLOR_INFOTEXT, RGB(0, 0, 0)},            {COLOR_INFOBK, RGB(255, 255, 225)},
};

}  // namespace

// An index that is not in the table gives 0.
COLORREF GetSysColor(int index) {
    for (const SysColour& s : kSysColours)
        if (s.index == index) return s.colour;
    return 0;
}

HBRUSH GetSysColorBrush(int index) {
    // The brushes match kSysColours by position, so entry i carries colour i. They are never
    // freed, and an unknown index gives nullptr.
    static CBrush* brushes = [] {
        auto* b = new CBrush[std::size(kSysColours)];
        for (std::size_t i = 0; i < std::size(kSysColours); ++i) b[i].colour = kSysColours[i].colour;
        return b;
    }();
    for (std::size_t i = 0; i < std::size(kSysColours); ++i)
        if (kSysColours[i].index == index) return brushes[i];
    return nullptr;
}

// DEFAULT_GUI_FONT is the only stock object. Every other index gives nullptr.
HGDIOBJ GetStockObject(int index) { return index == DEFAULT_GUI_FONT ? gui_font().GetSafeHandle() : nullptr; }

BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT win_ini) {
    (void)param;
    (void)win_ini;
    if (action != SPI_GETNONCLIENTMETRICS || !out) return FALSE;
    auto* m = static_cast<NONCLIENTMETRICSW*>(out);
    // cbSize must match exactly. The struct is then cleared, so cbSize has to be set again.
    if (m->cbSize != sizeof(NONCLIENTMETRICSW)) return FALSE;
    *m = NONCLIENTMETRICSW{};
    m->cbSize = sizeof(NONCLIENTMETRICSW);
    m->iBorderWidth = 1;
    m->iScrollWidth = m->iScrollHeight = 17;
    m->iCaptionWidth = m->iCaptionHeight = 22;
    m->iSmCaptionWidth = m->iSmCaptionHeight = 22;
    m->iMenuWidth = m->iMenuHeight = 19;
    // All five fonts are copies of the stock GUI font's LOGFONTW.
    for (LOGFONTW* lf : {&m->lfCaptionFont, &m->lfSmCaptionFont, &m->lfMenuFont, &m->lfStatusFont, &m->lfMessageFont})
        gui_font().GetLogFont(lf);
    return TRUE;
}

// The image count starts at 0 and the initial capacity is ignored.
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
    // Whole cells only: a 64-pixel-wide strip with cx 16 gives 4 images, and any leftover columns
    // are dropped. The image height comes from the bitmap.
    count_ = b->width / cx;
    return TRUE;
}

// Returns the index of the first added image, or -1 without a cell width. A bitmap narrower than
// one cell still counts as one image: with cx 16, a 40-wide bitmap adds 2 and a 10-wide one adds
// 1.
int CImageList::Add(CBitmap* bitmap, COLORREF) {
    if (!bitmap || cx_ <= 0) return -1;
    int first = count_;
    count_ += std::max(1, bitmap->width / cx_);
    return first;
}

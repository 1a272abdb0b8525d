// Tooltips of toolbar buttons from the strings of a module's resource table.
#include "insolar/shell/ui/toolbar_tips.h"

#include "platform/mfc/ui/controls.h"
#include "platform/mfc/ui/resources.h"
#include "platform/mfc/ui/ui_types.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace insolar::shell {

namespace {
/// A tooltip notification's own buffer: 80 characters, the terminator included.
constexpr int kTipChars = 80;
}  // namespace

BOOL tooltip_from_module(ui::ResourceModule& module, NMHDR* hdr, LRESULT* result) {
    const bool wide = hdr->code == TTN_NEEDTEXTW;
    const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW*>(hdr)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(hdr)->uFlags;
    const UINT_PTR id = hdr->idFrom;
    if ((flags & TTF_IDISHWND) || id == 0) return FALSE;   // a tool named by its window, or none
    CString tip;
    {
        ui::ResourceScope resources(module);
        if (!tip.LoadString(static_cast<UINT>(id))) return FALSE;
    }
    std::wstring text(static_cast<const wchar_t*>(tip));
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
        const size_t n = std::min<size_t>(text.size(), kTipChars - 1);
        std::wmemcpy(info->szText, text.data(), n);
        info->szText[n] = L'\0';
        info->lpszText = info->szText;
    } else {
        // The narrow form in the ANSI code page, cut before a character that would not fit.
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(hdr);
        std::string bytes;
        for (wchar_t ch : text) {
            auto one = platform::win::to_gbk(std::wstring_view(&ch, 1));
            if (!one || bytes.size() + one->size() > kTipChars - 1) break;
            bytes += *one;
        }
        std::memcpy(info->szText, bytes.data(), bytes.size());
        info->szText[bytes.size()] = '\0';
        info->lpszText = info->szText;
    }
    if (result) *result = 0;
    return TRUE;
}

void add_check_group_buttons(CToolBarCtrl& bar, UINT bitmap_id, const UINT* ids, int count) {
    const int first = bar.AddBitmap(count, bitmap_id);
    std::vector<TBBUTTON> buttons(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        buttons[k].iBitmap = first + k;
        buttons[k].idCommand = static_cast<int>(ids[k]);
        buttons[k].fsState = TBSTATE_ENABLED;
        buttons[k].fsStyle = TBSTYLE_CHECKGROUP;
    }
    bar.AddButtons(count, buttons.data());
}

}  // namespace insolar::shell

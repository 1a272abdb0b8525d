// The flat toolbar: buttons from a list of command ids and tool tips from the plug-in's strings.
#include "paintwork/library/flat_toolbar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/resources.h"
#include "platform/win/codepage.h"

namespace {
/// Buttons and their images are 16 pixels square.
constexpr int kButtonSide = 16;
/// The tool-tip request's text buffer holds 80 characters with the terminating zero.
constexpr int kTipBuffer = 80;
}  // namespace

BEGIN_MESSAGE_MAP(CFlatToolBar, CToolBarCtrl)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CFlatToolBar::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CFlatToolBar::OnToolTipText)
END_MESSAGE_MAP()

BOOL CFlatToolBar::CreateButtons(const UINT* ids, int count, UINT control_id, CWnd* parent) {
    const DWORD style = WS_CHILD | WS_VISIBLE | CCS_TOP | CCS_ADJUSTABLE | TBSTYLE_TOOLTIPS;
    if (!Create(style, CRect(0, 0, 0, 0), parent, control_id)) return FALSE;
    std::vector<TBBUTTON> buttons;
    int images = 0;
    for (int i = 0; ids && i < count; ++i) {
        TBBUTTON b;
        if (ids[i] == 0) {
            b.fsStyle = TBSTYLE_SEP;
        } else {
            b.idCommand = static_cast<int>(ids[i]);
            b.iBitmap = images++;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        buttons.push_back(b);
    }
    if (!buttons.empty()) AddButtons(static_cast<int>(buttons.size()), buttons.data());
    SetButtonSize(CSize(kButtonSide, kButtonSide));
    SetBitmapSize(CSize(kButtonSide, kButtonSide));
    SetStyle(GetStyle() | TBSTYLE_FLAT);
    AddBitmap(images, control_id);
    return TRUE;
}

void CFlatToolBar::AddButtonStyle(UINT id, BYTE style) {
    if (style == TBSTYLE_DROPDOWN) SetExtendedStyle(GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    TBBUTTONINFO info;
    info.dwMask = TBIF_STYLE;
    if (!GetButtonInfo(static_cast<int>(id), &info)) return;
    info.fsStyle = static_cast<BYTE>(info.fsStyle | style);
    SetButtonInfo(static_cast<int>(id), &info);
}

BOOL CFlatToolBar::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    const bool wide = header->code == TTN_NEEDTEXTW;
    const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(header)->uFlags;
    // A tool that is a window (not a command) is left to its owner.
    if (flags & TTF_IDISHWND) return FALSE;
    const UINT id = static_cast<UINT>(header->idFrom);
    if (id == 0) return TRUE;
    std::wstring text;
    {
        TResourceScope scope;   // the plug-in's strings, restored on every way out
        if (const std::wstring* s = ui::find_string(id)) text = *s;
    }
    // The string is read in the ANSI code page, as the narrow request gets it.
    std::string ansi(static_cast<size_t>(std::max(
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr), 0)), '\0');
    if (!ansi.empty())
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), ansi.data(), static_cast<int>(ansi.size()),
                            nullptr, nullptr);
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        std::wstring back(ansi.size(), L'\0');
        int n = ansi.empty() ? 0
                             : MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), back.data(),
                                                   static_cast<int>(back.size()));
        back.resize(static_cast<size_t>(std::max(n, 0)));
        const size_t keep = std::min<size_t>(back.size(), kTipBuffer - 1);
        std::copy_n(back.begin(), keep, info->szText);
        info->szText[keep] = L'\0';
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        // At most 79 bytes; a double-byte character that would be cut in half is left out whole.
        size_t keep = 0;
        while (keep < ansi.size()) {
            const size_t step = (static_cast<unsigned char>(ansi[keep]) >= 0x81 && keep + 1 < ansi.size()) ? 2 : 1;
            if (keep + step > kTipBuffer - 1) break;
            keep += step;
        }
        std::copy_n(ansi.begin(), keep, info->szText);
        info->szText[keep] = '\0';
    }
    if (header->hwndFrom) ::SetWindowPos(header->hwndFrom, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

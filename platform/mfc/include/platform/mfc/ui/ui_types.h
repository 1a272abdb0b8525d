/*
 * Defines the Windows API's message numbers, notification codes, style bits and message structures
 * under their usual names, so ported dialog code builds unchanged and values it stores or compares
 * mean what they did. Each group is a set of constants, and the structures at the end carry the
 * notifications named above them. A control learns of events through WM_COMMAND codes (button,
 * edit, list, combo) or through WM_NOTIFY codes whose NMHDR heads a larger structure. Several
 * groups reuse the same small numbers, so a value is only meaningful together with the message and
 * the control class it came with.
 */
#pragma once
// Window messages, notification codes, styles and the structures they carry, as ported dialog code
// spells them. Only what our dialogs and controls use; the numbers are those of the Windows API so
// that values stored or compared by ported code keep their meaning.
#include "platform/mfc/date_time.h"
#include "platform/mfc/win_types.h"

// ---- window messages
inline constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                      WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                      WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
                      WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_ERASEBKGND = 0x0014,
                      WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
                      WM_NOTIFY = 0x004E, WM_CONTEXTMENU = 0x007B, WM_NCDESTROY = 0x0082, WM_KEYDOWN = 0x0100,
                      WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111,
                      WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                      WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
                      WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
                      WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200,
                      WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                      WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
                      WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A,
                      WM_MOUSELAST = 0x020E, WM_USER = 0x0400, WM_APP = 0x8000;
// WM_QUIT, WM_CANCELMODE and WM_CAPTURECHANGED sit outside the sorted list above but keep their
// API numbers.
inline constexpr UINT WM_QUIT = 0x0012, WM_CANCELMODE = 0x001F, WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027, WM_QUERYDRAGICON = 0x0037, WM_GETICON = 0x007F,
                      WM_SETICON = 0x0080;
/// WM_SETICON and WM_GETICON: which of the window's two icons.
inline constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1;
/// Commands of a window's standard system menu (WM_SYSCOMMAND); the system uses the lowest four
/// bits of the value itself, so commands that programs add keep them clear.
inline constexpr UINT SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                      SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
// ---- message queues (PeekMessage) and mouse-key flags of mouse messages
inline constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001;

// ---- control ids of the standard buttons and message-box answers
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
                     IDCLOSE = 8, IDHELP = 9;
// Equals the default id of a ControlTemplate, so a control added without an id gets the same id as
// a static that code never addresses.
inline constexpr int IDC_STATIC = -1;

// ---- window styles
inline constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                       WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
                       WS_CLIPCHILDREN = 0x02000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                       WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                       WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                       WS_TABSTOP = 0x00010000;
// Extended styles go in a separate style word: WS_EX_TOPMOST has the value 0x0008 of ES_UPPERCASE,
// so OR-ing it into a WS_* style would set an unrelated control bit.
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_TOPMOST = 0x00000008;
/// WM_SIZE kinds.
inline constexpr UINT SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// SW_HIDE is 0, so a zeroed show command hides the window.
inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_SHOWNA = 8;
// Flags combine by OR: SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER gives 0x0007 and leaves only
// visibility and activation to change.
inline constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
                      SWP_NOACTIVATE = 0x0010, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
// GetWindow relations: GW_CHILD gives the first child, and repeating GW_HWNDNEXT from it walks the
// siblings in order.
inline constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
                      GW_CHILD = 5;

// ---- static, button, edit
inline constexpr DWORD SS_LEFT = 0x0000, SS_CENTER = 0x0001, SS_RIGHT = 0x0002, SS_BITMAP = 0x000E,
                       SS_NOTIFY = 0x0100;
// Static controls send these only when created with SS_NOTIFY.
inline constexpr UINT STN_CLICKED = 0, STN_DBLCLK = 1;
// The button kind lives in the low four bits and is read with BS_TYPEMASK: BS_AUTOCHECKBOX |
// BS_NOTIFY is 0x4003, and 0x4003 & 0xF gives 3, an auto check box.
inline constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                       BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
                       BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_PUSHLIKE = 0x1000,
                       BS_NOTIFY = 0x4000;
// WM_COMMAND carries the code in the high word of wParam and the control id in the low word, so a
// click of control 1001 has wParam 1001 because BN_CLICKED is 0.
inline constexpr UINT BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;
inline constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
                      BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
// BM_GETCHECK answers one of these; BST_INDETERMINATE comes only from the three-state button
// kinds.
inline constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2;
// ES_LEFT is 0, so left alignment is what a style without ES_CENTER or ES_RIGHT gets.
inline constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
                       ES_UPPERCASE = 0x0008, ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020,
                       ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080, ES_NOHIDESEL = 0x0100,
                       ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
// EM_LIMITTEXT and EM_SETLIMITTEXT share 0x00C5, so a switch on messages can list only one of
// them.
inline constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
                      EM_SETRECTNP = 0x00B4, EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8,
                      EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB,
                      EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5,
                      EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
                      EM_SETREADONLY = 0x00CF, EM_GETLIMITTEXT = 0x00D5;
// Arrive like button codes: EN_CHANGE from control 1002 (0x3EA) gives wParam 0x030003EA.
inline constexpr UINT EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
                      EN_MAXTEXT = 0x0501;

// ---- list box and combo box
inline constexpr int LB_ERR = -1, LB_ERRSPACE = -2, CB_ERR = -1, CB_ERRSPACE = -2;
// List boxes send LBN_* codes only with LBS_NOTIFY; LBS_MULTIPLESEL and LBS_EXTENDEDSEL choose
// between two multiple-selection behaviours.
inline constexpr DWORD LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_MULTIPLESEL = 0x0008,
                       LBS_OWNERDRAWFIXED = 0x0010, LBS_OWNERDRAWVARIABLE = 0x0020, LBS_HASSTRINGS = 0x0040,
                       LBS_EXTENDEDSEL = 0x0800;
// LBN_SELCHANGE and CBN_SELCHANGE are both 1, so a WM_COMMAND handler must know from the id
// whether the sender is a list box or a combo box.
inline constexpr UINT LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
// The combo kind is the low two bits, and CBS_DROPDOWNLIST (3) contains the CBS_DROPDOWN bit: test
// (style & 3) == CBS_DROPDOWNLIST, since style & CBS_DROPDOWN gives 2 for a drop-down list too.
inline constexpr DWORD CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003,
                       CBS_AUTOHSCROLL = 0x0040, CBS_SORT = 0x0100, CBS_HASSTRINGS = 0x0200;
// Combo-box codes share WM_COMMAND with the list-box codes, and their numbers overlap from 1
// upwards.
inline constexpr UINT CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4,
                      CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
                      CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// Drag-list cursor answers of CDragListBox::Dragging.
inline constexpr UINT DL_STOPCURSOR = 1, DL_COPYCURSOR = 2, DL_MOVECURSOR = 3;

// ---- common-control notifications (WM_NOTIFY codes)
inline constexpr UINT NM_CLICK = 0u - 2u, NM_DBLCLK = 0u - 3u, NM_RETURN = 0u - 4u, NM_RCLICK = 0u - 5u,
                      NM_RDBLCLK = 0u - 6u, NM_SETFOCUS = 0u - 7u, NM_KILLFOCUS = 0u - 8u,
                      NM_CUSTOMDRAW = 0u - 12u;
// Like the NM_* codes, each is a small negative number wrapped into UINT by unsigned arithmetic:
// 0u - 101u is UINT's maximum minus 100. NMHDR::code holds these, so compare them as UINT.
inline constexpr UINT LVN_ITEMCHANGING = 0u - 100u, LVN_ITEMCHANGED = 0u - 101u, LVN_DELETEITEM = 0u - 103u,
                      LVN_COLUMNCLICK = 0u - 108u, LVN_BEGINDRAG = 0u - 109u, LVN_KEYDOWN = 0u - 155u,
                      LVN_BEGINLABELEDIT = 0u - 175u, LVN_ENDLABELEDIT = 0u - 176u;
// Selection, expansion, drag and delete codes carry NMTREEVIEW, the display-info and label-edit
// codes carry NMTVDISPINFO, and TVN_KEYDOWN carries NMTVKEYDOWN.
inline constexpr UINT TVN_KEYDOWN = 0u - 412u, TVN_SELCHANGING = 0u - 450u, TVN_SELCHANGED = 0u - 451u,
                      TVN_GETDISPINFO = 0u - 452u, TVN_ITEMEXPANDING = 0u - 454u, TVN_ITEMEXPANDED = 0u - 455u,
                      TVN_BEGINDRAG = 0u - 456u, TVN_BEGINRDRAG = 0u - 457u, TVN_DELETEITEM = 0u - 458u,
                      TVN_BEGINLABELEDIT = 0u - 459u, TVN_ENDLABELEDIT = 0u - 460u;
// TTN_NEEDTEXT and TTN_GETDISPINFO both name the wide code, whose data is NMTTDISPINFOW; only
// TTN_NEEDTEXTA brings the narrow NMTTDISPINFOA.
inline constexpr UINT TTN_NEEDTEXTA = 0u - 520u, TTN_SHOW = 0u - 521u, TTN_POP = 0u - 522u,
                      TTN_NEEDTEXTW = 0u - 530u, TTN_NEEDTEXT = TTN_NEEDTEXTW, TTN_GETDISPINFO = TTN_NEEDTEXTW;
// Tab codes; the selection code ending in -ING comes before the change and the plain one after it.
inline constexpr UINT TCN_KEYDOWN = 0u - 550u, TCN_SELCHANGE = 0u - 551u, TCN_SELCHANGING = 0u - 552u;
// Carries NMTOOLBAR and is answered with a TBDDRET_* value.
inline constexpr UINT TBN_DROPDOWN = 0u - 710u;
// Carries NMUPDOWN: iPos is the position before the step and iDelta the proposed step.
inline constexpr UINT UDN_DELTAPOS = 0u - 722u;
// DTN_DATETIMECHANGE carries NMDATETIMECHANGE, whose dwFlags is GDT_VALID or GDT_NONE.
inline constexpr UINT DTN_CLOSEUP = 0u - 753u, DTN_DROPDOWN = 0u - 754u, DTN_DATETIMECHANGE = 0u - 759u;

// ---- scroll codes (WM_HSCROLL / WM_VSCROLL of spins and sliders)
inline constexpr UINT SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                      SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;

// ---- scroll-bar controls
inline constexpr DWORD SBS_HORZ = 0x0000, SBS_VERT = 0x0001;
/// Which bar ShowScrollBar and the scroll-info calls mean: the control itself.
inline constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
// fMask picks which SCROLLINFO fields are set or read: SIF_ALL is 0x17 (1 | 2 | 4 | 0x10) and
// leaves out SIF_DISABLENOSCROLL.
inline constexpr UINT SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004, SIF_DISABLENOSCROLL = 0x0008,
                      SIF_TRACKPOS = 0x0010, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// EnableScrollBar arguments: ESB_DISABLE_BOTH (3) disables both arrows.
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000, ESB_DISABLE_BOTH = 0x0003;
// Default member values let a caller set only fMask and the fields it names.
struct SCROLLINFO {
    // Preset to the structure's size, as the API expects of callers.
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    // Unsigned page size; nPos runs from nMin to nMax.
    UINT nPage = 0;
    int nPos = 0;
    // The position while the thumb is dragged, read with SIF_TRACKPOS.
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;
// Same numbers as SB_THUMBPOSITION, SB_THUMBTRACK and SB_ENDSCROLL, so a slider's scroll code
// compares equal to either set.
inline constexpr UINT TB_THUMBPOSITION = 4, TB_THUMBTRACK = 5, TB_ENDTRACK = 8;

// ---- virtual keys
inline constexpr UINT VK_LBUTTON = 0x01, VK_RBUTTON = 0x02;
// VK_MENU is the Alt key; function keys are consecutive, so F12 is VK_F1 + 11 = 0x7B.
inline constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                      VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                      VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                      VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_APPS = 0x5D, VK_F1 = 0x70,
                      VK_F2 = 0x71, VK_F12 = 0x7B;

// ---- mouse: button and modifier flags of mouse messages, one wheel notch, the client hit test
inline constexpr UINT MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                      MK_MBUTTON = 0x0010;
// One wheel notch; a delta of 240 is two notches up and -120 one notch down.
inline constexpr int WHEEL_DELTA = 120;
// The WM_SETCURSOR hit-test code for the client area.
inline constexpr UINT HTCLIENT = 1;

// ---- spin (up-down), slider, progress
inline constexpr DWORD UDS_WRAP = 0x0001, UDS_SETBUDDYINT = 0x0002, UDS_ALIGNRIGHT = 0x0004,
                       UDS_ALIGNLEFT = 0x0008, UDS_AUTOBUDDY = 0x0010, UDS_ARROWKEYS = 0x0020,
                       UDS_HORZ = 0x0040, UDS_NOTHOUSANDS = 0x0080;
// Up-down messages are offsets from WM_USER: UDM_SETPOS is 0x0400 + 103 = 0x0467. The *32 forms
// take full int ranges, the plain ones 16-bit values.
inline constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102, UDM_SETPOS = WM_USER + 103,
                      UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106,
                      UDM_SETRANGE32 = WM_USER + 111, UDM_GETRANGE32 = WM_USER + 112,
                      UDM_SETPOS32 = WM_USER + 113, UDM_GETPOS32 = WM_USER + 114;
// TBS_HORZ is 0, so a slider is horizontal unless TBS_VERT is set.
inline constexpr DWORD TBS_HORZ = 0x0000, TBS_AUTOTICKS = 0x0001, TBS_VERT = 0x0002;

// ---- tooltips
// Progress bar messages.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
                      PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
                      PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8;
// RedrawWindow flags.
inline constexpr UINT RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004,
                      RDW_VALIDATE = 0x0008, RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020,
                      RDW_NOCHILDREN = 0x0040, RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100,
                      RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400, RDW_NOFRAME = 0x0800;
// TTM_ACTIVATE is WM_USER + 1 as PBM_SETRANGE is, so a WM_USER-based message means something only
// with the class of the window it is sent to.
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3, TTM_RELAYEVENT = WM_USER + 7,
                      TTM_GETDELAYTIME = WM_USER + 21, TTM_SETMAXTIPWIDTH = WM_USER + 24,
                      TTM_GETMAXTIPWIDTH = WM_USER + 25;
// The delay TTM_SETDELAYTIME sets or TTM_GETDELAYTIME reads.
inline constexpr int TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
// TTF_IDISHWND makes TOOLINFO::uId a window handle instead of an application id.
inline constexpr UINT TTF_IDISHWND = 0x0001, TTF_SUBCLASS = 0x0010;

// ---- toolbar
inline constexpr BYTE TBSTYLE_BUTTON = 0x00, TBSTYLE_SEP = 0x01, TBSTYLE_CHECK = 0x02, TBSTYLE_GROUP = 0x04,
                      TBSTYLE_CHECKGROUP = 0x06, TBSTYLE_DROPDOWN = 0x08, BTNS_BUTTON = 0x00, BTNS_SEP = 0x01,
                      BTNS_CHECK = 0x02, BTNS_GROUP = 0x04, BTNS_CHECKGROUP = 0x06, BTNS_DROPDOWN = 0x08;
// TBSTYLE_EX_DRAWDDARROWS belongs in the toolbar's extended style; its value 0x0001 is CCS_TOP in
// the window style.
inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100, TBSTYLE_WRAPABLE = 0x0200, TBSTYLE_FLAT = 0x0800,
                       TBSTYLE_LIST = 0x1000, TBSTYLE_EX_DRAWDDARROWS = 0x0001;
// CCS_BOTTOM (3) contains the bits of CCS_TOP and CCS_NOMOVEY, so test the placement by equality
// after masking with 3.
inline constexpr DWORD CCS_TOP = 0x0001, CCS_NOMOVEY = 0x0002, CCS_BOTTOM = 0x0003, CCS_NORESIZE = 0x0004,
                       CCS_ADJUSTABLE = 0x0020, CCS_NODIVIDER = 0x0040;
// A button's state byte; a button without TBSTATE_ENABLED is disabled.
inline constexpr BYTE TBSTATE_CHECKED = 0x01, TBSTATE_PRESSED = 0x02, TBSTATE_ENABLED = 0x04,
                      TBSTATE_HIDDEN = 0x08;
// Both take a TBBUTTONINFO whose dwMask names the fields to set or read.
inline constexpr UINT TB_GETBUTTONINFO = WM_USER + 63, TB_SETBUTTONINFO = WM_USER + 64;
// TBIF_* masks select TBBUTTONINFO fields; TBIF_COMMAND makes idCommand one of them.
inline constexpr DWORD TBIF_IMAGE = 0x01, TBIF_TEXT = 0x02, TBIF_STATE = 0x04, TBIF_STYLE = 0x08,
                       TBIF_LPARAM = 0x10, TBIF_COMMAND = 0x20, TBIF_SIZE = 0x40;

// ---- tree control
inline constexpr DWORD TVS_HASBUTTONS = 0x0001, TVS_HASLINES = 0x0002, TVS_LINESATROOT = 0x0004,
                       TVS_EDITLABELS = 0x0008, TVS_SHOWSELALWAYS = 0x0020;
// TVITEM::mask names the fields that are valid; TVIF_HANDLE says hItem identifies the item.
inline constexpr UINT TVIF_TEXT = 0x0001, TVIF_IMAGE = 0x0002, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008,
                      TVIF_HANDLE = 0x0010, TVIF_SELECTEDIMAGE = 0x0020, TVIF_CHILDREN = 0x0040;
// State bits apply only where stateMask has them set too.
inline constexpr UINT TVIS_SELECTED = 0x0002, TVIS_DROPHILITED = 0x0008, TVIS_BOLD = 0x0010,
                      TVIS_EXPANDED = 0x0020;
// TVE_TOGGLE (3) is TVE_COLLAPSE | TVE_EXPAND.
inline constexpr UINT TVE_COLLAPSE = 0x0001, TVE_EXPAND = 0x0002, TVE_TOGGLE = 0x0003;
// GetNextItem relations; TVGN_CARET is the selected item.
inline constexpr UINT TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3,
                      TVGN_CHILD = 0x4, TVGN_FIRSTVISIBLE = 0x5, TVGN_DROPHILITE = 0x8, TVGN_CARET = 0x9;
// The cause of a selection change as given in NMTREEVIEW::action.
inline constexpr UINT TVC_UNKNOWN = 0x0, TVC_BYMOUSE = 0x1, TVC_BYKEYBOARD = 0x2;
// TVHT_ONITEM (0x46) spans the icon and label bits and a further bit, so hit & TVHT_ONITEM is
// non-zero anywhere on an item.
inline constexpr UINT TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004,
                      TVHT_ONITEM = 0x0046;
// Image list slots of a tree: the normal images or the state images.
inline constexpr int TVSIL_NORMAL = 0, TVSIL_STATE = 2;
// Special insertion places; never dereferenced.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
// TVI_FIRST, TVI_LAST and TVI_SORT go in TVINSERTSTRUCT::hInsertAfter and each lies one above the
// previous marker; they are compared, never followed.
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD));

// ---- list control
inline constexpr DWORD LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003,
                       LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008, LVS_EDITLABELS = 0x0200;
// Extended list-view styles go in the control's extended style; LVS_EX_CHECKBOXES has the value of
// LVS_SINGLESEL in the window style.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001, LVS_EX_CHECKBOXES = 0x0004, LVS_EX_FULLROWSELECT = 0x0020;
// Item states, matched through stateMask as in the tree control.
inline constexpr UINT LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002;
// GetNextItem flags: LVNI_ALL (0) walks every item, LVNI_SELECTED only selected ones.
inline constexpr UINT LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002;
// LVITEM::mask fields, with numbers that match the TVIF_* ones.
inline constexpr UINT LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008;
// Column alignment for LVCOLUMN::fmt.
inline constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2;
// Image list slots of a list control.
inline constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1;

// ---- tab control
inline constexpr UINT TCIF_TEXT = 0x0001, TCIF_IMAGE = 0x0002, TCIF_PARAM = 0x0008;

// ---- date-time picker
inline constexpr DWORD GDT_ERROR = 0xFFFFFFFF, GDT_VALID = 0, GDT_NONE = 1;
// DTS_TIMEFORMAT (9) includes the DTS_UPDOWN bit, so a time picker is also an up-down picker.
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000, DTS_UPDOWN = 0x0001, DTS_SHOWNONE = 0x0002,
                       DTS_TIMEFORMAT = 0x0009;

// ---- colour kinds of WM_CTLCOLOR
inline constexpr UINT CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3,
                      CTLCOLOR_DLG = 4, CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6;

// ---- menus
inline constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_BYCOMMAND = 0x0000, MF_GRAYED = 0x0001,
                      MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
                      MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800, MF_UNCHECKED = 0x0000;
// With TPM_RETURNCMD the menu call returns the chosen id instead of sending WM_COMMAND;
// TPM_NONOTIFY holds back the menu notifications.
inline constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_NONOTIFY = 0x0080,
                      TPM_RETURNCMD = 0x0100;

// ---- message boxes
inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                      MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
                      MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
                      MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
                      MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x000,
                      MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
                      MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
                      MB_TOPMOST = 0x40000;

// ---- file, folder and colour choosers
inline constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                       OFN_NOCHANGEDIR = 0x8, OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800,
                       OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000, OFN_EXPLORER = 0x80000;
// Colour chooser flags: CC_RGBINIT starts it at the colour passed in.
inline constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4, CC_ANYCOLOR = 0x100;
// BIF_USENEWUI (0x50) is BIF_NEWDIALOGSTYLE | BIF_EDITBOX.
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x1, BIF_DONTGOBELOWDOMAIN = 0x2, BIF_EDITBOX = 0x10,
                      BIF_NEWDIALOGSTYLE = 0x40, BIF_USENEWUI = 0x50;

// ---- structures
struct MSG {
    // The window the message is for; null for a message posted to the thread.
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Time the message was queued, with pt the cursor position at that time.
    DWORD time = 0;
    POINT pt;
};
using LPMSG = MSG*;

// Heads every notification structure below, so a handler casts LPNMHDR to the structure its code
// calls for.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    // One of the NM_, LVN_, TVN_ and similar codes above.
    UINT code = 0;
};
using LPNMHDR = NMHDR*;

// DTN_DATETIMECHANGE data; st is meaningless when dwFlags is GDT_NONE.
struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags = 0;
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

// UDN_DELTAPOS data: iPos + iDelta is the position the up-down control is about to take.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
using LPNMUPDOWN = NMUPDOWN*;
using NM_UPDOWN = NMUPDOWN;

// Only the fields named in mask are read or filled.
struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    // Text buffer of cchTextMax characters when the item is read.
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
using TVITEM = TVITEMW;
using LPTVITEM = TVITEMW*;

// hParent may be TVI_ROOT and hInsertAfter one of the TVI_FIRST, TVI_LAST and TVI_SORT markers.
struct TVINSERTSTRUCTW {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMW item;
};
using TVINSERTSTRUCT = TVINSERTSTRUCTW;

// itemOld and itemNew are the items before and after a selection change; action gives its cause.
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action = 0;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
using NMTREEVIEW = NMTREEVIEWW;
using LPNMTREEVIEW = NMTREEVIEWW*;
using NM_TREEVIEW = NMTREEVIEWW;

// Item to fill or edited label, according to the TVN code.
struct NMTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
};
using NMTVDISPINFO = NMTVDISPINFOW;
using TV_DISPINFO = NMTVDISPINFOW;

// The key pressed in a tree; wVKey is a VK_* value.
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

// iSubItem 0 is the item itself; higher values are its report columns.
struct LVITEMW {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};
using LVITEM = LVITEMW;

// iItem is -1 for a change that applies to every item; uChanged names the LVIF_* fields that
// changed.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// Item to fill or edited label of a list control.
struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};
using NMLVDISPINFO = NMLVDISPINFOW;
using LV_DISPINFO = NMLVDISPINFOW;
using NM_LISTVIEW = NMLISTVIEW;

// Same layout as NMLISTVIEW plus the modifier keys held at the click.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

// The key pressed in a list control.
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

// iImage defaults to -1, a tab without an image.
struct TCITEMW {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};
using TCITEM = TCITEMW;

// One toolbar button; iString indexes the toolbar's strings or holds a string pointer.
struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    // Padding with no meaning; zeroed.
    BYTE bReserved[6] = {};
    DWORD_PTR dwData = 0;
    INT_PTR iString = 0;
};
using LPTBBUTTON = TBBUTTON*;

// cbSize is preset; dwMask (TBIF_*) selects the fields used.
struct TBBUTTONINFOW {
    UINT cbSize = sizeof(TBBUTTONINFOW);
    DWORD dwMask = 0;
    int idCommand = 0;
    int iImage = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    // Button width in pixels when TBIF_SIZE is set.
    WORD cx = 0;
    DWORD_PTR lParam = 0;
    LPWSTR pszText = nullptr;
    int cchText = 0;
};
using TBBUTTONINFO = TBBUTTONINFOW;

/// TBN_DROPDOWN: the button whose drop-down arrow was pressed, and its rectangle (client
/// coordinates of the toolbar). The answer TBDDRET_DEFAULT says the menu was shown.
struct NMTOOLBARW {
    // Which button's drop-down arrow was pressed, by command id.
    NMHDR hdr;
    int iItem = 0;
    TBBUTTON tbButton;
    int cchText = 0;
    LPWSTR pszText = nullptr;
    RECT rcButton{};
};
using NMTOOLBAR = NMTOOLBARW;
// TBDDRET_DEFAULT (0) is also what a handler returns by doing nothing.
inline constexpr LRESULT TBDDRET_DEFAULT = 0, TBDDRET_NODEFAULT = 1, TBDDRET_TREATPRESSED = 2;

// A tool of a tooltip control; uId is a window handle when uFlags has TTF_IDISHWND.
struct TOOLINFOW {
    UINT cbSize = sizeof(TOOLINFOW);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    // The tool's area in client coordinates of hwnd.
    RECT rect;
    HINSTANCE hinst = nullptr;
    LPWSTR lpszText = nullptr;
    LPARAM lParam = 0;
    void* lpReserved = nullptr;
};
using TOOLINFO = TOOLINFOW;

// The wide answer to TTN_NEEDTEXTW: text longer than 79 characters does not fit szText and goes
// through lpszText.
struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText = nullptr;
    WCHAR szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
// The narrow form for TTN_NEEDTEXTA, with the same 80-character buffer.
struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText = nullptr;
    char szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using TOOLTIPTEXTW = NMTTDISPINFOW;
using TOOLTIPTEXTA = NMTTDISPINFOA;
using NMTTDISPINFO = NMTTDISPINFOW;

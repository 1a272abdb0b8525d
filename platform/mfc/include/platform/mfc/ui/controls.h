#pragma once
// The standard controls with the operations ported dialogs call. Each class adds operations only;
// its state lives in the window, so a dialog item fetched as CWnd* may be used as the control type.
#include "platform/mfc/ui/wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetSel(int start, int end, BOOL no_scroll = FALSE);
    void SetSel(DWORD selection, BOOL no_scroll = FALSE);
    void ReplaceSel(LPCTSTR text, BOOL can_undo = FALSE);
    void Clear();
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    void SetLimitText(UINT max);
    void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL read_only = TRUE);
    int LineLength(int line = -1) const;
    int GetLineCount() const;
    void GetRect(LPRECT rect) const;
    void SetRect(LPCRECT rect);
    void SetRectNP(LPCRECT rect);
    BOOL CanUndo() const { return FALSE; }
    BOOL Undo() { return FALSE; }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    /// Selects item `index` (-1 clears) and shows its text; sends no notification. CB_ERR when out of range.
    int SetCurSel(int index);
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetLBText(int index, LPTSTR buffer) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindString(int start_after, LPCTSTR prefix) const;
    int FindStringExact(int start_after, LPCTSTR text) const;
    int SelectString(int start_after, LPCTSTR prefix);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    BOOL LimitText(int max);
    DWORD GetEditSel() const;
    BOOL SetEditSel(int start, int end);
    int SetDroppedWidth(UINT width) { (void)width; return 0; }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int max_items, LPINT items) const;
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetText(int index, LPTSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int start_after, LPCTSTR prefix) const;
    int FindStringExact(int start_after, LPCTSTR text) const;
    int SelectString(int start_after, LPCTSTR prefix);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* p) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(p)); }
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetItemHeight(int index) const;
    int GetItemRect(int index, LPRECT rect) const;
    /// The item under a client point; `outside` is set when the point is below the last item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
};

/// A list box whose items the user reorders by dragging. The driver runs a drag as
/// BeginDrag, Dragging and Dropped with screen points over the items involved.
class CDragListBox : public CListBox {
    DECLARE_DYNAMIC(CDragListBox)
public:
    CDragListBox() = default;
    /// The item under a screen point, or -1.
    int ItemFromPt(CPoint point, BOOL auto_scroll = TRUE) const;
    virtual BOOL BeginDrag(CPoint point);
    virtual void CancelDrag(CPoint point);
    virtual UINT Dragging(CPoint point);
    virtual void Dropped(int source_index, CPoint point);
    /// Marks the insertion point before item `index` (-1 removes the mark).
    virtual void DrawInsert(int index);
    int insert_mark() const { return m_nLast; }

protected:
    int m_nLast = -1;
};

namespace ui {
/// Height of one list row (list boxes, list and tree controls) in the headless layout, in pixels.
inline constexpr int kListRowHeight = 10;
}  // namespace ui

/// CListCtrl::HitTest answers.
inline constexpr UINT LVHT_NOWHERE = 0x0001, LVHT_ONITEM = 0x000E;
/// Fields of LVCOLUMN::mask.
inline constexpr UINT LVCF_FMT = 0x01, LVCF_WIDTH = 0x02, LVCF_TEXT = 0x04;
struct LVCOLUMNW {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};
using LVCOLUMN = LVCOLUMNW;

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertColumn(int index, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int sub_item = -1);
    BOOL DeleteColumn(int index);
    int GetColumnCount() const;
    int GetColumnWidth(int index) const;
    BOOL SetColumnWidth(int index, int width);
    /// Changes the format, width and heading of a column as `column->mask` says.
    BOOL SetColumn(int index, const LVCOLUMN* column);
    int GetItemCount() const;
    int InsertItem(int index, LPCTSTR text);
    int InsertItem(int index, LPCTSTR text, int image);
    int InsertItem(const LVITEM* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL SetItemText(int index, int sub_item, LPCTSTR text);
    CString GetItemText(int index, int sub_item) const;
    int GetItemText(int index, int sub_item, LPTSTR buffer, int max) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItem(const LVITEM* item);
    BOOL GetItem(LVITEM* item) const;
    int GetNextItem(int start, int flags) const;
    int GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int index);
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL EnsureVisible(int index, BOOL partial_ok) { (void)index; (void)partial_ok; return TRUE; }
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD style);
    CImageList* SetImageList(CImageList* list, int which);
    BOOL GetCheck(int index) const;
    BOOL SetCheck(int index, BOOL check = TRUE);
    /// The row under client point `point`, -1 for none. Rows are the driver's rows: each
    /// ui::kListRowHeight pixels high from the client top; `flags` gets LVHT_ONITEM or LVHT_NOWHERE.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    /// ROW as the driver numbers rows ("3" or "#3", from 0): the middle of the row's left part.
    std::optional<CPoint> ui_locate(const std::wstring& where) const override;
    /// Starts editing the label of row `item` (LVN_BEGINLABELEDIT, which may refuse); returns the
    /// label's edit control, or nullptr. The edit ends with LVN_ENDLABELEDIT (Enter, Escape, or the
    /// driver's `@ID=text`).
    CEdit* EditLabel(int item);
    CEdit* GetEditControl() const;
};

class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR text, int image, int selected_image, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selected_image) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selected_image);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItem(TVITEM* item) const;
    BOOL SetItem(TVITEM* item);
    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    UINT GetCount() const;
    HTREEITEM GetSelectedItem() const;
    /// Selects `item` (nullptr clears), sending TVN_SELCHANGING and TVN_SELCHANGED.
    BOOL SelectItem(HTREEITEM item);
    BOOL Select(HTREEITEM item, UINT code);
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const;
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL text_only) const;
    CImageList* SetImageList(CImageList* list, int which);
    CImageList* GetImageList(int which) const;
    CImageList* CreateDragImage(HTREEITEM item);
    /// Starts label editing (TVN_BEGINLABELEDIT); returns the label's edit control, or nullptr.
    CEdit* EditLabel(HTREEITEM item);
    CEdit* GetEditControl() const;
    BOOL SortChildren(HTREEITEM item);
    /// The middle of the item at PATH ("a/b", as `@ID:expand=` takes it), its ancestors expanded.
    std::optional<CPoint> ui_locate(const std::wstring& where) const override;
};

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    /// GDT_VALID with the time, or GDT_NONE when a DTS_SHOWNONE picker holds no date.
    DWORD GetTime(LPSYSTEMTIME time) const;
    BOOL SetTime(const SYSTEMTIME* time);
    /// The date with the time of day of the picker; FALSE (and nothing set) when it holds none.
    BOOL GetTime(CTime& time) const;
    BOOL SetTime(const CTime& time);
    BOOL GetTime(COleDateTime& time) const;
    BOOL SetTime(const COleDateTime& time);
    BOOL SetRange(const SYSTEMTIME* min, const SYSTEMTIME* max);
    BOOL SetFormat(LPCTSTR format);
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    DWORD GetRange() const;
    int SetPos(int pos);
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32(BOOL* error = nullptr) const;
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    int SetBase(int base) { (void)base; return 10; }
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int lower, int upper, BOOL redraw = FALSE);
    void GetRange(int& lower, int& upper) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetTicFreq(int freq) { (void)freq; }
    int SetPageSize(int size) { (void)size; return 0; }
};

/// A scroll-bar control (SBS_VERT: vertical). It reports the user's scrolling to its parent as
/// WM_VSCROLL or WM_HSCROLL (line, page and thumb codes, then SB_ENDSCROLL) and, as on Windows,
/// does not move its own thumb: the parent sets the new position.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    /// Sets what `info->fMask` names: SIF_RANGE (nMin..nMax), SIF_PAGE (nPage, at most the range's
    /// length), SIF_POS (nPos, kept within nMin..nMax - nPage + 1). With SIF_DISABLENOSCROLL a bar
    /// whose page holds the whole range is disabled, and enabled again when it no longer does.
    /// Returns the position.
    int SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    /// Fills what `mask` names (SIF_ALL by default); FALSE for a control that is gone.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const;
    void SetScrollRange(int min, int max, BOOL redraw = TRUE);
    void GetScrollRange(LPINT min, LPINT max) const;
    /// The largest position the thumb can take: nMax - nPage + 1 (nMax without a page).
    int GetScrollLimit() const;
    void ShowScrollBar(BOOL show = TRUE);
    /// ESB_DISABLE_BOTH disables the bar, ESB_ENABLE_BOTH enables it.
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    LONG InsertItem(int index, LPCTSTR text);
    LONG InsertItem(int index, TCITEM* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL GetItem(int index, TCITEM* item) const;
    BOOL SetItem(int index, TCITEM* item);
    int GetCurSel() const;
    int SetCurSel(int index);
};

class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL AddButtons(int count, LPTBBUTTON buttons);
    BOOL InsertButton(int index, LPTBBUTTON button);
    BOOL DeleteButton(int index);
    int GetButtonCount() const;
    BOOL GetButton(int index, LPTBBUTTON button) const;
    int CommandToIndex(UINT command) const;
    BOOL SetBitmapSize(CSize size);
    BOOL SetButtonSize(CSize size);
    /// Adds `count` images from bitmap resource `bitmap_id`; the index of the first, or -1.
    int AddBitmap(int count, UINT bitmap_id);
    int AddBitmap(int count, CBitmap* bitmap);
    BOOL CheckButton(int command, BOOL check = TRUE);
    BOOL IsButtonChecked(int command) const;
    BOOL EnableButton(int command, BOOL enable = TRUE);
    BOOL IsButtonEnabled(int command) const;
    BOOL PressButton(int command, BOOL press = TRUE);
    BOOL HideButton(int command, BOOL hide = TRUE);
    BOOL SetState(int command, UINT state);
    int GetState(int command) const;
    BOOL GetButtonInfo(int command, TBBUTTONINFO* info) const;
    BOOL SetButtonInfo(int command, TBBUTTONINFO* info);
    DWORD GetStyle() const { return CWnd::GetStyle(); }
    void SetStyle(DWORD style);
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    void AutoSize() {}
    class CToolTipCtrl* GetToolTips() const;
};

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    /// Registers a tool for window `wnd` with `text`; FALSE when `wnd` is no window.
    BOOL AddTool(CWnd* wnd, LPCTSTR text = nullptr, LPCRECT rect = nullptr, UINT_PTR tool_id = 0);
    BOOL AddTool(CWnd* wnd, UINT text_id, LPCRECT rect = nullptr, UINT_PTR tool_id = 0);
    void DelTool(CWnd* wnd, UINT_PTR tool_id = 0);
    void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR tool_id = 0);
    void GetText(CString& text, CWnd* wnd, UINT_PTR tool_id = 0) const;
    BOOL GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR tool_id = 0) const;
    int GetToolCount() const;
    void Activate(BOOL activate);
    void RelayEvent(LPMSG msg);
    int SetMaxTipWidth(int width);
    int GetMaxTipWidth() const;
    void SetDelayTime(UINT delay_ms);
    void SetDelayTime(DWORD kind, int delay_ms);
    int GetDelayTime(DWORD kind) const;
};

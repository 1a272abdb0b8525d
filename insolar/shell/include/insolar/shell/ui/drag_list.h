#pragma once
// The list of building-group names in the window and point table dialogs: the user orders groups by
// dragging, removes one by dropping it outside the list (or with Delete), and moves one into a
// partner list (existing ↔ proposed buildings) by dragging or from the context menu. The list
// always ends with one empty line, which stays last; owners read the list without it.
#include "platform/mfc/ui/controls.h"

class CMyListBox : public CDragListBox {
public:
    // Menus and their commands, and the cursors shown while dragging out of the list.
    static constexpr UINT kPlainMenu = 1012, kToExistingMenu = 1013, kToProposedMenu = 1014;
    static constexpr UINT kDeleteCmd = 32777, kMoveUpCmd = 32779, kMoveDownCmd = 32780, kMoveToPartnerCmd = 32783;
    static constexpr UINT kDeleteCursor = 1045, kPartnerCursor = 1048;

    CMyListBox() = default;
    ~CMyListBox() override = default;

    /// Empties the list and adds the empty last line.
    void ResetList();
    /// Inserts `text` just before the empty last line.
    void InsertBeforeLast(LPCTSTR text);
    /// True when the screen point lies inside the list's window.
    BOOL IsPointInside(CPoint screen_point) const;

    BOOL BeginDrag(CPoint point) override;
    UINT Dragging(CPoint point) override;
    void Dropped(int source_index, CPoint point) override;

    /// Items cannot be deleted (Delete key, "删除", drop outside).
    bool KeepItems = false;
    /// The list items can be moved into.
    CMyListBox* Partner = nullptr;
    bool IsDragging = false;
    /// 0 existing-building groups, 1 proposed-building groups, else a plain list.
    int Role = -1;

protected:
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnDelete();
    afx_msg void OnUpdateDelete(CCmdUI* cmd);
    afx_msg void OnMoveUp();
    afx_msg void OnUpdateMoveUp(CCmdUI* cmd);
    afx_msg void OnMoveDown();
    afx_msg void OnUpdateMoveDown(CCmdUI* cmd);
    afx_msg void OnMoveToPartner();
    afx_msg void OnUpdateMoveToPartner(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    /// The selected index when it is a real item (not the empty last line), else -1.
    int selected_real_item() const;
    /// Takes item `from` out and puts it back at `to`, keeping its data, and selects it.
    void move_item(int from, int to);
};

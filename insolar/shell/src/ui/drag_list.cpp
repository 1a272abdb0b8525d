// The drag list of building groups: drags within the list, into the partner list and out of it,
// the Delete key and the context menu.
#include "insolar/shell/ui/drag_list.h"

#include "insolar/shell/ui/ui_resources.h"
#include "nexcore/resource_scope.h"
#include "platform/mfc/ui/resources.h"

// Each menu command pairs with an update handler that enables it only when the action can apply to
// the current selection.
BEGIN_MESSAGE_MAP(CMyListBox, CDragListBox)
    ON_WM_CONTEXTMENU()
    ON_WM_KEYDOWN()
    ON_WM_RBUTTONDOWN()
    ON_COMMAND(CMyListBox::kDeleteCmd, &CMyListBox::OnDelete)
    ON_UPDATE_COMMAND_UI(CMyListBox::kDeleteCmd, &CMyListBox::OnUpdateDelete)
    ON_COMMAND(CMyListBox::kMoveUpCmd, &CMyListBox::OnMoveUp)
    ON_UPDATE_COMMAND_UI(CMyListBox::kMoveUpCmd, &CMyListBox::OnUpdateMoveUp)
    ON_COMMAND(CMyListBox::kMoveDownCmd, &CMyListBox::OnMoveDown)
    ON_UPDATE_COMMAND_UI(CMyListBox::kMoveDownCmd, &CMyListBox::OnUpdateMoveDown)
    ON_COMMAND(CMyListBox::kMoveToPartnerCmd, &CMyListBox::OnMoveToPartner)
    ON_UPDATE_COMMAND_UI(CMyListBox::kMoveToPartnerCmd, &CMyListBox::OnUpdateMoveToPartner)
END_MESSAGE_MAP()

void CMyListBox::ResetList() {
    // ResetList leaves only a blank last row; real items always come before it, at indices below
    // GetCount() - 1.
    ResetContent();
    AddString(L"");
}

// With only the blank row present this inserts at 0; with 3 real items at 3, just above the blank.
void CMyListBox::InsertBeforeLast(LPCTSTR text) { InsertString(GetCount() - 1, text); }

BOOL CMyListBox::IsPointInside(CPoint screen_point) const {
    CRect rect;
    GetWindowRect(&rect);
    return rect.PtInRect(screen_point);
}

// Returns -1 for no selection and for the blank last row: with 3 real items and the blank,
// selection 3 gives -1.
int CMyListBox::selected_real_item() const {
    const int sel = GetCurSel();
    return sel >= 0 && sel < GetCount() - 1 ? sel : -1;
}

// Item data travels with the text. Deleting first shifts later items up, so moving 1 to 2 places
// the item after the one that was at 2.
void CMyListBox::move_item(int from, int to) {
    CString text;
    GetText(from, text);
    const DWORD_PTR data = GetItemData(from);
    DeleteString(static_cast<UINT>(from));
    const int at = InsertString(to, text);
    SetItemData(at, data);
    SetCurSel(at);
}

BOOL CMyListBox::BeginDrag(CPoint point) {
    // The blank last row cannot be dragged.
    if (GetCurSel() == GetCount() - 1) return FALSE;
    IsDragging = true;
    return CDragListBox::BeginDrag(point);
}

UINT CMyListBox::Dragging(CPoint point) {
    TResourceScope resources;
    // Over its own list the base class reorders; over the partner the insertion mark moves there
    // and the partner cursor id is returned; elsewhere, if items may be removed, the delete cursor
    // shows that dropping deletes.
    if (IsPointInside(point)) return CDragListBox::Dragging(point);
    if (Partner && Partner->IsPointInside(point)) {
        DrawInsert(-1);
        Partner->DrawInsert(Partner->ItemFromPt(point, FALSE));
        SetCursor(LoadCursor(AfxGetResourceHandle(), kPartnerCursor));
        return kPartnerCursor;
    }
    if (!KeepItems) {
        DrawInsert(-1);
        SetCursor(LoadCursor(AfxGetResourceHandle(), kDeleteCursor));
        return kDeleteCursor;
    }
    return CDragListBox::Dragging(point);
}

void CMyListBox::Dropped(int source_index, CPoint point) {
    IsDragging = false;
    // A drop from the blank row or an invalid index only clears the insertion mark.
    if (source_index < 0 || source_index >= GetCount() - 1) {
        DrawInsert(-1);
        return;
    }
    if (IsPointInside(point)) {
        CDragListBox::Dropped(source_index, point);
        return;
    }
    if (Partner && Partner->IsPointInside(point)) {
        // The own drag is cancelled before the item moves; a drop beside the partner's rows lands
        // just above its blank row, and the selection follows the text into the partner.
        CancelDrag(point);
        Partner->DrawInsert(-1);
        CString text;
        GetText(source_index, text);
        int at = Partner->ItemFromPt(point, FALSE);
        if (at < 0) at = Partner->GetCount() - 1;
        at = Partner->InsertString(at, text);
        Partner->SetCurSel(at);
        DeleteString(static_cast<UINT>(source_index));
        SetCurSel(-1);
        return;
    }
    DrawInsert(-1);
    // Dropped outside both lists the item is deleted unless KeepItems is set; otherwise nothing
    // changes.
    if (!KeepItems) DeleteString(static_cast<UINT>(source_index));
}

void CMyListBox::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // The base handles the key first; Delete then removes the selected real item, never the blank
    // row, unless KeepItems is set.
    CDragListBox::OnKeyDown(key, repeat, flags);
    if (key != VK_DELETE || KeepItems) return;
    const int sel = selected_real_item();
    if (sel >= 0) DeleteString(static_cast<UINT>(sel));
}

void CMyListBox::OnRButtonDown(UINT flags, CPoint point) {
    BOOL outside = TRUE;
    const UINT index = ItemFromPoint(point, outside);
    // Right-click selects the item under the pointer so the context menu acts on it; a click below
    // the items keeps the current selection.
    if (!outside) SetCurSel(static_cast<int>(index));
    CDragListBox::OnRButtonDown(flags, point);
}

void CMyListBox::OnContextMenu(CWnd* wnd, CPoint point) {
    (void)wnd;
    if (point.x == -1 && point.y == -1) {
        // Opened from the keyboard: just inside the list's top left corner.
        CRect client;
        GetClientRect(&client);
        point = CPoint(client.left, client.top);
        ClientToScreen(&point);
        point.Offset(5, 5);
    }
    // Roles 0 and 1 each pick their own menu, any other value the plain one.
    const UINT menu_id = Role == 0 ? kToProposedMenu : Role == 1 ? kToExistingMenu : kPlainMenu;
    TResourceScope resources;
    CMenu menu;
    if (!menu.LoadMenu(menu_id)) return;
    // The list box owns the popup, so the chosen command reaches the handlers in this list's
    // message map.
    if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CMyListBox::OnDelete() {
    if (KeepItems) return;
    const int sel = selected_real_item();
    if (sel >= 0) DeleteString(static_cast<UINT>(sel));
}
void CMyListBox::OnUpdateDelete(CCmdUI* cmd) { cmd->Enable(!KeepItems && selected_real_item() >= 0); }

void CMyListBox::OnMoveUp() {
    const int sel = selected_real_item();
    if (sel > 0) move_item(sel, sel - 1);
}
void CMyListBox::OnUpdateMoveUp(CCmdUI* cmd) { cmd->Enable(selected_real_item() > 0); }

void CMyListBox::OnMoveDown() {
    const int sel = GetCurSel();
    // Stops below GetCount() - 2 so neither the last real item nor the blank row moves down: with
    // 3 real items, rows 0 and 1 qualify.
    if (sel >= 0 && sel < GetCount() - 2) move_item(sel, sel + 1);
}
void CMyListBox::OnUpdateMoveDown(CCmdUI* cmd) {
    const int sel = GetCurSel();
    cmd->Enable(sel >= 0 && sel < GetCount() - 2);
}

void CMyListBox::OnMoveToPartner() {
    const int sel = selected_real_item();
    if (!Partner || sel < 0) return;
    CString text;
    GetText(sel, text);
    DeleteString(static_cast<UINT>(sel));
    // The item lands after the partner's real items, just above its blank row.
    Partner->InsertBeforeLast(text);
}
void CMyListBox::OnUpdateMoveToPartner(CCmdUI* cmd) { cmd->Enable(Partner && selected_real_item() >= 0); }

namespace insolar::shell {

void add_drag_list_resources(ui::ResourceModule& module) {
    // Each menu is one untitled popup holding the items, since OnContextMenu shows sub menu 0 of
    // the menu it loads.
    auto popup = [](std::vector<ui::MenuItemTemplate> items) {
        ui::MenuItemTemplate p;
        p.text = L"";
        p.popup = std::move(items);
        return std::vector<ui::MenuItemTemplate>{p};
    };
    module.add_menu(1012, popup({{32777, L"删除", {}, 0}, {32779, L"上移", {}, 0}, {32780, L"下移", {}, 0}}));
    module.add_menu(1013, popup({{32783, L"移入已建组", {}, 0}}));
    module.add_menu(1014, popup({{32783, L"移入拟建组", {}, 0}}));
}

}  // namespace insolar::shell

// The component-group render bar: its controls and layout, the groups gathered from the drawing's
// "VSK_GROUPNAME" records, new and extended groups, a swatch dropped on a group, detaching and
// dissolving a group, and the command and LISP functions over it.
#include "paintwork/render/render_block_bar.h"

#include "render_bars_internal.h"
#include "nexcore/guards.h"
#include "nexcore/selection.h"
#include "nexcore/wcstring.h"
#include "paintwork/render/drawing_materials.h"
#include "paintwork/render/render_client.h"
#include "paintwork/render/render_layer_bar.h"
#include "platform/host/aced.h"
#include "platform/host/render_api.h"
#include "platform/host/rxentry.h"
#include "platform/host/ssget.h"

#include <string>
#include <vector>

using namespace paintwork::render;

namespace {

// Turns a list cell's text into a TACString for the group and material helpers.
TACString narrow_text(const CString& text) { return TACString(text.GetString()); }

/// An attach (type 3, flags 0x800A: attached colour, selection set and name) or detach (type 5,
/// flags 0x0A) request for the entities of `set`; the render module's status.
int send_set_request(int type, const TACString& material, const TPickEntSet& set) {
    AvRmatParam request;
    request.request_type = type;
    // The selection set name has two parts, and both are copied so the request names the same set.
    request.selection_set[0] = set.Name()[0];
    request.selection_set[1] = set.Name()[1];
    if (type == 3) {
        // Only an attach carries a material name.
        request.name = wide_copy(material);
        request.flags = kAvAttachedColor | kAvSelectionSet | kAvName;
    } else {
        request.flags = kAvSelectionSet | kAvName;
    }
    return SendRenderRequest(&request);
}

// Gives the group bar only while its window exists, so the LISP functions do nothing for a
// destroyed bar.
CRenderBlockBar* block_bar() {
    CRenderBlockBar* bar = render_bars().block;
    return bar && ::IsWindow(bar->GetSafeHwnd()) ? bar : nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CRenderBlockBar, CAcUiDockControlBar)

BEGIN_MESSAGE_MAP(CRenderBlockBar, CRenderDockBar)
    ON_COMMAND(kNewGroup, &CRenderBlockBar::OnNewGroup)
    ON_COMMAND(kAddEntities, &CRenderBlockBar::OnAddEntities)
    ON_COMMAND(kDetachMaterial, &CRenderBlockBar::OnDetachMaterial)
    ON_COMMAND(kDeleteGroup, &CRenderBlockBar::OnDeleteGroup)
    ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CRenderBlockBar::OnKeepFocus)
    ON_NOTIFY(NM_DBLCLK, kList, &CRenderBlockBar::OnListDblClk)
END_MESSAGE_MAP()

CRenderBlockBar::CRenderBlockBar() : CRenderDockBar(kToolbar, kList, kPage, kSplitter) { m_page.SetSnapshotSwitch(0); }

// The list is single-select, so SelectedGroup and the row commands see one row. Filling is left to
// the posted refresh.
void CRenderBlockBar::SetupControls() {
    ListDrawingMaterials(m_names);
    static const UINT kButtons[] = {kPrevPage, kNextPage, kLayout, 0, kSphere, kCube, 0, kNewGroup, kClose};
    CreateSharedControls(kButtons, static_cast<int>(std::size(kButtons)));
    m_list.ModifyStyle(0, LVS_SINGLESEL);
    LayOutAndAddColumns(L"构件", 50, 80);
    // The groups and the page are filled by the posted call, inside a command.
    PostBarCommand(RefreshExpression());
}

// The first layout for the initial width of 200: page 0 to 100, splitter at 101, list from 104 and
// 96 wide.
void CRenderBlockBar::StartLayout(int cx, int cy) {
    m_toolbar.MoveWindow(0, 0, cx, 20);
    m_list.MoveWindow(104, 32, 96, cy - 32);
    m_page.MoveWindow(0, 30, 100, cy - 32);
    m_splitter.MoveWindow(101, 30, 2, cy - 32);
}

// Only the list's vertical place is fixed here: it stays at y 32 and takes the full height, while
// its left edge and width come from the shared layout.
void CRenderBlockBar::LayoutOwnControls(int, int cy, int, bool) {
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    m_list.MoveWindow(list.left, 32, list.Width(), cy - 32);
}

// Gathers every entity through the "X" selection. An entity with no group, and any repeat of a
// group already gathered, is skipped, so the first entity found sets a group's material.
void CRenderBlockBar::ResetGroups() {
    m_groups.Reset();
    TPickEntSet all;
    if (all.Get(L"X") == RTNORM) {
        for (int i = 0; i < all.Length(); ++i) {
            TACString group, material;
            if (!GetGroupName(all[i].ObjectId(), group, material) || group.IsEmpty() || FindGroup(group)) continue;
            m_groups.Append(new TGroupMaterial{group, material});
        }
    }
    ShowGroupRows();
    // The page is drawn afresh while it reloads; a hidden bar keeps its picture again afterwards.
    m_page.SetSnapshotSwitch(0);
    ReloadMaterials();
    m_page.SetSnapshotSwitch(IsWindowVisible() ? 0 : 1);
}

// One row per group in gathering order: the group in column 0 and its material in column 1.
void CRenderBlockBar::ShowGroupRows() {
    m_list.DeleteAllItems();
    int row = 0;
    m_groups.ForEachItem([&](const TGroupMaterial* pair) {
        const int at = m_list.InsertItem(row++, pair->group.Wide().c_str());
        m_list.SetItemText(at, 1, pair->material.Wide().c_str());
    });
}

// Exact name match; null when no group has it.
TGroupMaterial* CRenderBlockBar::FindGroup(const TACString& group) {
    for (int i = 0; i < m_groups.Length(); ++i)
        if (TGroupMaterial* pair = m_groups[i]; pair && pair->group == group) return pair;
    return nullptr;
}

TACString CRenderBlockBar::NewGroupName() const {
    TACStringList names;
    m_groups.ForEachItem([&](const TGroupMaterial* pair) { names.AddString(pair->group); });
    // The current group names are passed along with the first and base names used to make a new
    // group name.
    return NewUniqueName(names, TACString(kFirstGroupName), TACString(kGroupBaseName));
}

void CRenderBlockBar::MarkMembers(const TPickEntSet& set, const char* group, const char* material) {
    for (int i = 0; i < set.Length(); ++i) SetGroupName(set[i].ObjectId(), group, material);
}

// The implied "I" selection comes first. If there is none, the user is prompted, and an empty
// answer or cancel ends the call.
void CRenderBlockBar::PickEntities(const char* group) {
    const TACString g(group);
    TPickEntSet picked;
    if (picked.Get(L"I") != RTNORM || !picked) {
        if (SelectEntities(L"\n请选择实体<退出>", picked) != RTNORM || !picked) return;
    }
    TACString material;
    m_groups.ForEachItem([&](const TGroupMaterial* pair) {
        // The material comes from the first group whose name compares equal; a new group has none.
        if (material.IsEmpty() && nexcore::compare_ansi(pair->group, g, true) == 0) material = pair->material;
    });
    const int r = send_set_request(3, material, picked);
    // The entities are marked when the attach succeeds or when there was no material to attach.
    // The whole list is then rebuilt from the drawing.
    if (r == 0 || material.IsEmpty()) MarkMembers(picked, g, material);
    ResetGroups();
}

void CRenderBlockBar::DetachGroupMaterial(const char* group) {
    TPickEntSet members;
    // A group without entities has nothing to detach.
    if (SelectGroupEntities(group, members) == 0) return;
    if (const int r = send_set_request(5, TACString(), members)) print_detach_error(r);
}

// The drop attaches only when a single swatch is selected and the drop row still exists. The
// entity marks, the row's material cell and the group record all change only after the attach
// succeeds.
void CRenderBlockBar::CompleteDrop() {
    const int index = SelectedIndex();
    if (index >= 0 && m_nDropRow >= 0 && m_nDropRow < m_list.GetItemCount()) {
        const TACString group = narrow_text(m_list.GetItemText(m_nDropRow, 0));
        const TACString material(m_page.GetMaterialAt(index)->name);
        TPickEntSet members;
        SelectGroupEntities(group, members);
        if (!!members && send_set_request(3, material, members) == 0) {
            MarkMembers(members, group, material);
            m_list.SetItemText(m_nDropRow, 1, material.Wide().c_str());
            if (TGroupMaterial* pair = FindGroup(group)) pair->material = material;
        }
    }
    // The drop row is cleared on every path, so a later release cannot reuse it.
    m_nDropRow = -1;
}

// Queues the bar's store call with the replaced name and the pick's library, so
// StoreSwatchMaterial runs inside a command.
void CRenderBlockBar::AfterInsert(const TACString& old_name, const TACString& library) {
    post_call(StoreFunction(), {old_name.Wide(), library.Wide()});
}

TACString CRenderBlockBar::SelectedGroup() const {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 ? narrow_text(m_list.GetItemText(row, 0)) : TACString();
}

// Popup 2 is the group menu; no selected row shows no menu.
int CRenderBlockBar::ListPopup() const { return SelectedGroup().IsEmpty() ? -1 : 2; }

// The focus goes to the drawing first, so the posted pick prompts there.
void CRenderBlockBar::OnNewGroup() {
    focus_drawing();
    post_call(L"IPickEnt", {NewGroupName().Wide()});
}

void CRenderBlockBar::OnAddEntities() {
    const TACString group = SelectedGroup();
    if (group.IsEmpty()) return;
    focus_drawing();
    post_call(L"IPickEnt", {group.Wide()});
}

// The material cell is cleared at once; the detach itself runs later through the posted call.
void CRenderBlockBar::OnDetachMaterial() {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    const CString group = m_list.GetItemText(row, 0);
    m_list.SetItemText(row, 1, L"");
    post_call(L"TDetachBlkMat", {std::wstring_view(group.GetString())});
}

// Removes the group's record from each member under a document lock. No detach request is sent, so
// materials already attached to the entities stay attached.
void CRenderBlockBar::OnDeleteGroup() {
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    const TACString group = narrow_text(m_list.GetItemText(row, 0));
    TPickEntSet members;
    SelectGroupEntities(group, members);
    {
        TDocLockScope lock;
        for (int i = 0; i < members.Length(); ++i) {
            TEntitySet member = members[i];
            TEntitySet::AssignAppName(kGroupNameApp);
            member.RemoveXData(kGroupNameApp);
        }
    }
    for (int i = 0; i < m_groups.Length(); ++i)
        if (const TGroupMaterial* pair = m_groups[i]; pair && pair->group == group) {
            // Only the first record with that name is removed; gathering never stores a name
            // twice.
            m_groups.Remove(i);
            break;
        }
    ShowGroupRows();
}

// Answers the host's keep-focus query with 0, so the bar does not hold the focus.
LRESULT CRenderBlockBar::OnKeepFocus(WPARAM, LPARAM) { return 0; }

// Double-clicking a row makes the group's entities the pick-first selection, or clears that
// selection when the group has no entities. The row's material swatch is then selected.
void CRenderBlockBar::OnListDblClk(NMHDR* header, LRESULT* result) {
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row < 0 || row >= m_list.GetItemCount()) return;
    TPickEntSet members;
    SelectGroupEntities(narrow_text(m_list.GetItemText(row, 0)), members);
    if (!!members) acedSSSetFirst(members.Name(), nullptr);
    else acedSSSetFirst(nullptr, nullptr);
    SelectSwatchOf(narrow_text(m_list.GetItemText(row, 1)));
}

// ---- command and LISP functions

void TMkBlk3d() { CRenderDockBar::CreateOrShow(render_bars().block, render_bars().layer, CRenderBlockBar::kCaption, CRenderBlockBar::kControlId); }

namespace {

/// Runs `work` on the group bar with the call's text arguments when the bar exists and the call
/// gave at least `count` texts; the call returns nothing.
template <class F>
void with_bar_and_texts(size_t count, F&& work) {
    // Nothing is done without the group bar or enough texts, but the call always returns nothing
    // to LISP.
    const std::vector<TACString> args = text_arguments();
    if (CRenderBlockBar* bar = block_bar(); bar && args.size() >= count) {
        BeginRenderRequests();
        work(*bar, args);
    }
    acedRetVoid();
}

}  // namespace

void TBlkInsMat() {
    // The first text is the old material name and the second is the library.
    with_bar_and_texts(2, [](CRenderBlockBar& bar, const std::vector<TACString>& args) { bar.StoreSwatchMaterial(args[0], args[1]); });
}

void TDetachBlkMat() {
    // The text is the group whose entities lose their material.
    with_bar_and_texts(1, [](CRenderBlockBar& bar, const std::vector<TACString>& args) { bar.DetachGroupMaterial(args[0]); });
}

void IPickEnt() {
    // The text is the group to add entities to, whether new or existing.
    with_bar_and_texts(1, [](CRenderBlockBar& bar, const std::vector<TACString>& args) { bar.PickEntities(args[0]); });
}

void C_ResetGroupName() {
    // Rebuilds the groups and the page from the drawing when the bar exists.
    if (CRenderBlockBar* bar = block_bar()) bar->ResetGroups();
}

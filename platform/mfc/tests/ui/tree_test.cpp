// Trees and lists under the driver: selecting by path, renaming labels, dragging items and
// locating items for drags that other controls end over them.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

namespace {

// Dialog template id shared by the TreeDialog constructor and the template built in run.
constexpr UINT kTreeDialog = 6000;

/// A category tree: labels are renamed by the owner's rules, items are moved by dragging.
class CategoryTree : public CTreeCtrl {
public:
    std::vector<std::string> log;
    // The item whose drag began; null when no drag is under way.
    HTREEITEM dragged = nullptr;
    HTREEITEM target = nullptr;

    afx_msg void OnEndEdit(NMHDR* hdr, LRESULT* result) {
        auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
        *result = FALSE;  // the text is set here, never taken by the control
        // A null text means the edit was cancelled.
        if (!info->item.pszText) {
            log.push_back("cancelled");
            return;
        }
        CString text;
        // The new text is read from the edit control, not from the notification.
        GetEditControl()->GetWindowText(text);
        if (text.IsEmpty()) {
            log.push_back("again");
            // An empty text reopens the edit on the same item, so the next answer edits it again.
            EditLabel(info->item.hItem);
            return;
        }
        SetItemText(info->item.hItem, text);
        log.push_back("renamed " + platform::win::narrow(text.str()));
    }
    afx_msg void OnBeginDrag(NMHDR* hdr, LRESULT*) {
        dragged = reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem;
        // Capture keeps the mouse moves and the button release going to the tree for the whole
        // drag.
        SetCapture();
    }
    afx_msg void OnMouseMove(UINT flags, CPoint point) {
        // Bit 1 is MK_LBUTTON: the target follows the mouse only while the left button is held.
        if (dragged && (flags & 1)) target = HitTest(point);
    }
    afx_msg void OnLButtonUp(UINT, CPoint) {
        if (!dragged) return;
        ReleaseCapture();
        // Dropping onto nothing or onto the dragged item itself changes nothing; a move copies
        // only the label under the target and deletes the original.
        if (target && target != dragged) {
            InsertItem(GetItemText(dragged), target);
            DeleteItem(dragged);
            log.push_back("moved under " + platform::win::narrow(GetItemText(target).str()));
        }
        // Clearing both ends the drag, so a later button release does nothing.
        dragged = target = nullptr;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CategoryTree, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, &CategoryTree::OnEndEdit)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAG, &CategoryTree::OnBeginDrag)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

/// A list of names renamed by the owner's rules: a locked row refuses the edit, an empty text keeps
/// it open, a text with "!" is taken by the list itself (TRUE), any other is set by the owner.
class NameList : public CListCtrl {
public:
    std::vector<std::string> log;
    // -1 locks no row, since row indexes start at 0.
    int locked = -1;

    afx_msg void OnBeginEdit(NMHDR* hdr, LRESULT* result) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
        *result = info->item.iItem == locked;  // non-zero refuses
        log.push_back("begin " + std::to_string(info->item.iItem) + (*result ? " refused" : ""));
    }
    afx_msg void OnEndEdit(NMHDR* hdr, LRESULT* result) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
        *result = FALSE;
        if (!info->item.pszText) {
            log.push_back("cancelled");
            return;
        }
        CString text;
        GetEditControl()->GetWindowText(text);
        const std::string name = platform::win::narrow(text.str());
        if (name.empty()) {
            log.push_back("again");
            // Reopens the edit on the same row, which logs another "begin".
            EditLabel(info->item.iItem);
        } else if (name.find('!') != std::string::npos) {
            log.push_back("taken " + name);
            *result = TRUE;
        } else {
            SetItemText(info->item.iItem, 0, text);
            log.push_back("renamed " + name);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NameList, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &NameList::OnBeginEdit)
    ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &NameList::OnEndEdit)
END_MESSAGE_MAP()

class TreeDialog : public CDialog {
public:
    TreeDialog() : CDialog(kTreeDialog) {}
    CategoryTree tree;
    NameList list;
    // Created without LVS_EDITLABELS, so F2 starts no edit on it.
    CListCtrl plain;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    // Filled in OnOK; `missing` stays empty when the path names no item.
    std::optional<CPoint> located, missing;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        HTREEITEM lib = tree.InsertItem(L"lib");
        tree.InsertItem(L"A", lib);
        HTREEITEM c = tree.InsertItem(L"C", lib);
        tree.InsertItem(L"D", c);
        // Each name goes at the end, giving rows 0, 1 and 2 for a, b and c.
        for (const wchar_t* name : {L"a", L"b", L"c"}) list.InsertItem(list.GetItemCount(), name);
        plain.InsertItem(0, L"p");
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override {
        // Attaches the members to the template's controls by id, so the reflected notifications
        // reach the handlers above.
        DDX_Control(dx, 1002, tree);
        DDX_Control(dx, 6006, list);
        DDX_Control(dx, 6007, plain);
    }
    // The controls are gone once DoModal returns, so their state is copied out here first.
    void OnOK() override {
        located = tree.ui_locate(L"lib/C/D");
        missing = tree.ui_locate(L"lib/X");
        for (int i = 0; i < list.GetItemCount(); ++i) names.push_back(platform::win::narrow(list.GetItemText(i, 0).str()));
        names.push_back(platform::win::narrow(plain.GetItemText(0, 0).str()));
        collect(tree.GetRootItem(), "");
        CDialog::OnOK();
    }
    // Walks depth first, joining labels with "/", so each parent's path comes before its
    // children's.
    void collect(HTREEITEM item, const std::string& prefix) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            std::string path = prefix + platform::win::narrow(tree.GetItemText(item).str());
            paths.push_back(path);
            collect(tree.GetChildItem(item), path + "/");
        }
    }
};

std::pair<bool, std::string> run(TreeDialog& d, const std::string& script) {
    // Built on the first run only and shared by every later run.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("tree_test");
        ui::DialogTemplate t;
        t.id = kTreeDialog;
        t.caption = L"材质管理";
        ui::ControlTemplate tree;
        tree.id = 1002;
        tree.kind = ui::ControlKind::TreeCtrl;
        tree.style = TVS_EDITLABELS;
        ui::ControlTemplate list;
        list.id = 6006;
        list.kind = ui::ControlKind::ListCtrl;
        list.style = LVS_REPORT | LVS_EDITLABELS;
        // Copied from the list, then given its own id and a style without label editing.
        ui::ControlTemplate plain = list;
        plain.id = 6007;
        plain.style = LVS_REPORT;
        t.controls = {tree, list, plain};
        m->add_dialog(t);
        return m;
    }();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "tree.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(*module);
    // True only when the dialog closed through OK; a stopped script never reaches @OK.
    bool ok = d.DoModal() == IDOK;
    return {ok, reader.failure()};
}

TEST(TreeDriver, LabelsAreRenamedThroughTheOwnersRules) {
    TreeDialog d;
    // Traced: select lib/A, F2 opens an edit, the empty answer logs "again" and reopens it, "B"
    // renames it; then lib/C is selected, edited and cancelled by Escape. While an edit is open,
    // an answer fills the edit box instead of selecting.
    auto [ok, failure] = run(d, "@1002=lib/A\n@1002:key=F2\n@1002=\n@1002=B\n@1002=lib/C\n@1002:key=F2\n@1002:key=Escape\n@OK\n");
    ASSERT_TRUE(ok) << failure;
    EXPECT_EQ(d.tree.log, (std::vector<std::string>{"again", "renamed B", "cancelled"}));
    EXPECT_EQ(d.paths, (std::vector<std::string>{"lib", "lib/B", "lib/C", "lib/C/D"}));
}

TEST(TreeDriver, ItemsAreDraggedOntoOthers) {
    TreeDialog d;
    // A is dropped onto D, so the log names D and A's path moves under lib/C/D.
    auto [ok, failure] = run(d, "@1002:drag=lib/A,lib/C/D\n@OK\n");
    ASSERT_TRUE(ok) << failure;
    EXPECT_EQ(d.tree.log, std::vector<std::string>{"moved under D"});
    EXPECT_EQ(d.paths, (std::vector<std::string>{"lib", "lib/C", "lib/C/D", "lib/C/D/A"}));
    TreeDialog bad;
    auto [ok2, failure2] = run(bad, "@1002:drag=lib/X,lib\n");
    EXPECT_FALSE(ok2);
    EXPECT_NE(failure2.find("tree.scr:1: tree 1002 has no item \"lib/X\""), std::string::npos) << failure2;
}

TEST(TreeDriver, ItemsAreLocatedForDragsFromOtherControls) {
    TreeDialog d;
    auto [ok, failure] = run(d, "@OK\n");
    ASSERT_TRUE(ok) << failure;
    // lib, A, C and D are the visible rows once the branch down to D is open.
    ASSERT_TRUE(d.located.has_value());
    EXPECT_EQ(d.located->x, 20);
    EXPECT_EQ(d.located->y, 35);
    // A path with no item gives no point.
    EXPECT_FALSE(d.missing.has_value());
}

TEST(ListDriver, LabelsAreEditedOnTheSelectedRowThroughTheOwnersRules) {
    TreeDialog d;
    d.list.locked = 2;
    // Traced: "b" selects row 1, F2 begins an edit, the empty answer reopens it, and "bee" renames
    // it; row 0 is then cancelled; row 2 is locked, so no edit opens and "c" selects; row 0 is
    // then given "ay!", which the list takes itself; the plain list starts no edit, so "p"
    // selects.
    auto [ok, failure] = run(d,
                             "@6006=b\n@6006:key=F2\n@6006=\n@6006=bee\n"    // empty: edited again, then renamed
                             "@6006=a\n@6006:key=F2\n@6006:key=Escape\n"     // cancelled
                             "@6006=c\n@6006:key=F2\n@6006=c\n"              // locked: no edit, so @6006=c selects
                             "@6006=a\n@6006:key=F2\n@6006=ay!\n"            // taken by the list itself
                             "@6007=p\n@6007:key=F2\n@6007=p\n@OK\n");      // no label editing: selects
    ASSERT_TRUE(ok) << failure;
    EXPECT_EQ(d.list.log, (std::vector<std::string>{"begin 1", "again", "begin 1", "renamed bee", "begin 0", "cancelled",
                                                    "begin 2 refused", "begin 0", "taken ay!"}));
    EXPECT_EQ(d.names, (std::vector<std::string>{"ay!", "bee", "c", "p"}));
}

}  // namespace

// Trees under the driver: selecting by path, renaming labels and dragging items.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/mfc/ui/dialog.h"
#include "platform/mfc/ui/driver.h"
#include "platform/win/codepage.h"

namespace {

constexpr UINT kTreeDialog = 6000;

/// A category tree: labels are renamed by the owner's rules, items are moved by dragging.
class CategoryTree : public CTreeCtrl {
public:
    std::vector<std::string> log;
    HTREEITEM dragged = nullptr;
    HTREEITEM target = nullptr;

    afx_msg void OnEndEdit(NMHDR* hdr, LRESULT* result) {
        auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
        *result = FALSE;  // the text is set here, never taken by the control
        if (!info->item.pszText) {
            log.push_back("cancelled");
            return;
        }
        CString text;
        GetEditControl()->GetWindowText(text);
        if (text.IsEmpty()) {
            log.push_back("again");
            EditLabel(info->item.hItem);
            return;
        }
        SetItemText(info->item.hItem, text);
        log.push_back("renamed " + platform::win::narrow(text.str()));
    }
    afx_msg void OnBeginDrag(NMHDR* hdr, LRESULT*) {
        dragged = reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem;
        SetCapture();
    }
    afx_msg void OnMouseMove(UINT flags, CPoint point) {
        if (dragged && (flags & 1)) target = HitTest(point);
    }
    afx_msg void OnLButtonUp(UINT, CPoint) {
        if (!dragged) return;
        ReleaseCapture();
        if (target && target != dragged) {
            InsertItem(GetItemText(dragged), target);
            DeleteItem(dragged);
            log.push_back("moved under " + platform::win::narrow(GetItemText(target).str()));
        }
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

class TreeDialog : public CDialog {
public:
    TreeDialog() : CDialog(kTreeDialog) {}
    CategoryTree tree;
    std::vector<std::string> paths;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        HTREEITEM lib = tree.InsertItem(L"lib");
        tree.InsertItem(L"A", lib);
        HTREEITEM c = tree.InsertItem(L"C", lib);
        tree.InsertItem(L"D", c);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1002, tree); }
    void OnOK() override {
        collect(tree.GetRootItem(), "");
        CDialog::OnOK();
    }
    void collect(HTREEITEM item, const std::string& prefix) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            std::string path = prefix + platform::win::narrow(tree.GetItemText(item).str());
            paths.push_back(path);
            collect(tree.GetChildItem(item), path + "/");
        }
    }
};

std::pair<bool, std::string> run(TreeDialog& d, const std::string& script) {
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("tree_test");
        ui::DialogTemplate t;
        t.id = kTreeDialog;
        t.caption = L"材质管理";
        ui::ControlTemplate tree;
        tree.id = 1002;
        tree.kind = ui::ControlKind::TreeCtrl;
        tree.style = TVS_EDITLABELS;
        t.controls = {tree};
        m->add_dialog(t);
        return m;
    }();
    std::istringstream in(script);
    std::ostringstream out;
    ui::ScriptReader reader(in, false, "tree.scr", &out);
    ui::ReaderScope scope(reader);
    ui::ResourceScope resources(*module);
    bool ok = d.DoModal() == IDOK;
    return {ok, reader.failure()};
}

TEST(TreeDriver, LabelsAreRenamedThroughTheOwnersRules) {
    TreeDialog d;
    auto [ok, failure] = run(d, "@1002=lib/A\n@1002:key=F2\n@1002=\n@1002=B\n@1002=lib/C\n@1002:key=F2\n@1002:key=Escape\n@OK\n");
    ASSERT_TRUE(ok) << failure;
    EXPECT_EQ(d.tree.log, (std::vector<std::string>{"again", "renamed B", "cancelled"}));
    EXPECT_EQ(d.paths, (std::vector<std::string>{"lib", "lib/B", "lib/C", "lib/C/D"}));
}

TEST(TreeDriver, ItemsAreDraggedOntoOthers) {
    TreeDialog d;
    auto [ok, failure] = run(d, "@1002:drag=lib/A,lib/C/D\n@OK\n");
    ASSERT_TRUE(ok) << failure;
    EXPECT_EQ(d.tree.log, std::vector<std::string>{"moved under D"});
    EXPECT_EQ(d.paths, (std::vector<std::string>{"lib", "lib/C", "lib/C/D", "lib/C/D/A"}));
    TreeDialog bad;
    auto [ok2, failure2] = run(bad, "@1002:drag=lib/X,lib\n");
    EXPECT_FALSE(ok2);
    EXPECT_NE(failure2.find("tree.scr:1: tree 1002 has no item \"lib/X\""), std::string::npos) << failure2;
}

}  // namespace

// The drag list of building groups in a host dialog driven by script: drags within a list, into the
// partner list and out of any list, the Delete key and the context menu commands with their enabling.
#include "insolar/shell/ui/drag_list.h"

#include "place_test_util.h"

#include <vector>

using namespace place_test;

namespace {

// The template id of the host dialog and the control ids of its three lists.
constexpr UINT kListDialog = 9202;
constexpr int kPlain = 1301, kExisting = 1302, kProposed = 1303;

/// Remembers what the last drag answered.
class ProbeList : public CMyListBox {
public:
    // 0 until a drag happens; after that, the cursor code the base Dragging returned for the last
    // point.
    UINT last_answer = 0;
    UINT Dragging(CPoint point) override { return last_answer = CMyListBox::Dragging(point); }
};

using Items = std::vector<std::wstring>;

class ListHost : public CDialog {
public:
    ListHost() : CDialog(kListDialog) {}
    ProbeList plain, existing, proposed;
    Items plain_items, existing_items, proposed_items;

protected:
    // DDX_Control subclasses each list control, so the probe objects receive its messages.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, kPlain, plain);
        DDX_Control(dx, kExisting, existing);
        DDX_Control(dx, kProposed, proposed);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The existing and proposed lists are each other's partner, so items move between them;
        // the plain list has none.
        existing.Partner = &proposed;
        proposed.Partner = &existing;
        existing.Role = 0;
        proposed.Role = 1;
        // The cases show that the two approval lists set here keep an item dropped outside or hit
        // by Delete, while the plain list loses it.
        existing.KeepItems = proposed.KeepItems = true;
        fill(plain, {L"A", L"B", L"C"});
        fill(existing, {L"X", L"Y"});
        fill(proposed, {L"P", L"Q"});
        return TRUE;
    }
    void OnOK() override {
        // Read before the base OnOK ends the dialog and its controls.
        plain_items = read(plain);
        existing_items = read(existing);
        proposed_items = read(proposed);
        CDialog::OnOK();
    }

private:
    static void fill(CMyListBox& list, std::initializer_list<const wchar_t*> items) {
        // ResetList leaves only the empty line, and each InsertBeforeLast puts the item just above
        // it, keeping the given order: A, B, C, then the empty line.
        list.ResetList();
        for (const wchar_t* item : items) list.InsertBeforeLast(item);
    }
    /// The items, the empty last line included, so that a test sees it stays last.
    static Items read(CMyListBox& list) {
        Items out;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            out.push_back(text.str());
        }
        return out;
    }
};

ui::ResourceModule& list_resources() {
    // Built once by the lambda and kept for the whole process.
    static ui::ResourceModule* module = [] {
        auto* m = new ui::ResourceModule("drag_list_test");
        ui::DialogTemplate t;
        t.id = kListDialog;
        t.caption = L"分组";
        // A control id of -1 is used for each static label.
        auto add = [&](int id, ui::ControlKind kind, const wchar_t* text, int x = 0, int y = 0, int cx = 0, int cy = 0) {
            ui::ControlTemplate c;
            c.id = id;
            c.kind = kind;
            c.text = text;
            // LBS_NOTIFY is set on list boxes only, so they report selection changes to the host.
            c.style = kind == ui::ControlKind::ListBox ? LBS_NOTIFY : 0;
            c.x = x, c.y = y, c.cx = cx, c.cy = cy;
            t.controls.push_back(c);
        };
        using K = ui::ControlKind;
        add(-1, K::Static, L"分组:", 10, 2, 60, 8);
        add(kPlain, K::ListBox, L"", 10, 12, 80, 120);
        add(-1, K::Static, L"已建组:", 100, 2, 60, 8);
        add(kExisting, K::ListBox, L"", 100, 12, 80, 120);
        add(-1, K::Static, L"拟建组:", 190, 2, 60, 8);
        add(kProposed, K::ListBox, L"", 190, 12, 80, 120);
        add(IDOK, K::Button, L"确定", 10, 140, 50, 14);
        add(IDCANCEL, K::Button, L"取消", 70, 140, 50, 14);
        m->add_dialog(t);
        return m;
    }();
    return *module;
}

const Items kPlainStart = {L"A", L"B", L"C", L""};
const Items kExistingStart = {L"X", L"Y", L""};
const Items kProposedStart = {L"P", L"Q", L""};

TEST(DragList, ScriptedDragsDropsKeysAndMenus) {
    struct Case {
        const char* name;
        const char* script;
        // The defaults are the start contents and no answer check, so a case names only what
        // changes.
        Items plain = kPlainStart;
        Items existing = kExistingStart;
        Items proposed = kProposedStart;
        int answer_list = 0;  // the list whose last drag answer is checked (0 none)
        UINT answer = 0;
    };
    // As the cases show, drag=0,2 takes item 0 and drops it before item 2, so A, B, C becomes B,
    // A, C. drop=0,1303,1 moves item 0 of 1302 before item 1 of 1303, making P, X, Q.
    const Case cases[] = {
        {"drag within the list", "@1301:drag=0,2\n", {L"B", L"A", L"C", L""}, kExistingStart, kProposedStart, kPlain, DL_MOVECURSOR},
        {"a drop onto the empty line ends the real items", "@1301:drag=0,3\n", {L"B", L"C", L"A", L""}},
        {"a drop onto the item itself or the next one changes nothing", "@1301:drag=1,2\n", kPlainStart},
        {"the empty last line is not dragged", "@1301:drag=3,0\n", kPlainStart},
        {"dropped outside, a group goes", "@1301:dropout=1\n", {L"A", L"C", L""}, kExistingStart, kProposedStart, kPlain,
         CMyListBox::kDeleteCursor},
        {"dropped outside an approval list, it stays", "@1302:dropout=0\n", kPlainStart, kExistingStart, kProposedStart,
         kExisting, DL_STOPCURSOR},
        {"dropped onto a partner item", "@1302:drop=0,1303,1\n", kPlainStart, {L"Y", L""}, {L"P", L"X", L"Q", L""}, kExisting,
         CMyListBox::kPartnerCursor},
        {"dropped below the partner's items", "@1303:drop=1,1302,3\n", kPlainStart, {L"X", L"Y", L"Q", L""}, {L"P", L""}},
        {"Delete removes the selected group", "@1301=#1\n@1301:key=Delete\n", {L"A", L"C", L""}},
        {"Delete leaves the empty line", "@1301=#3\n@1301:key=Delete\n", kPlainStart},
        {"Delete in an approval list does nothing", "@1302=#0\n@1302:key=Delete\n", kPlainStart},
        {"上移", "@1301=#1\n@1301:menu=32779\n", {L"B", L"A", L"C", L""}},
        {"下移", "@1301=#1\n@1301:menu=32780\n", {L"A", L"C", L"B", L""}},
        {"删除", "@1301=#2\n@1301:menu=32777\n", {L"A", L"B", L""}},
        {"移入拟建组", "@1302=#1\n@1302:menu=32783\n", kPlainStart, {L"X", L""}, {L"P", L"Q", L"Y", L""}},
        {"移入已建组", "@1303=#0\n@1303:menu=32783\n", kPlainStart, {L"X", L"Y", L"P", L""}, {L"Q", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListHost host;
        // The added newline presses Enter after the commands, so OnOK records the lists.
        Outcome r = run_dialog(host, std::string(c.script) + "\n", &list_resources());
        ASSERT_FALSE(r.stopped) << r.out;
        ASSERT_EQ(r.code, IDOK) << r.out;
        EXPECT_EQ(host.plain_items, c.plain);
        EXPECT_EQ(host.existing_items, c.existing);
        EXPECT_EQ(host.proposed_items, c.proposed);
        if (c.answer_list == kPlain) {
            EXPECT_EQ(host.plain.last_answer, c.answer);
        } else if (c.answer_list == kExisting) {
            EXPECT_EQ(host.existing.last_answer, c.answer);
        }
        // After each case, no list is still in its dragging state.
        EXPECT_FALSE(host.plain.IsDragging || host.existing.IsDragging || host.proposed.IsDragging);
    }
}

TEST(DragList, MenuCommandsThatDoNotApplyAreDisabled) {
    // Each command here does not apply to the selection. The run is expected to stop at it rather
    // than reach the end, and no Enter is added.
    const char* scripts[] = {
        "@1301=#0\n@1301:menu=32779\n",  // 上移 on the first group
        "@1301=#2\n@1301:menu=32780\n",  // 下移 on the last group
        "@1301=#3\n@1301:menu=32777\n",  // 删除 on the empty line
        "@1301=#3\n@1301:menu=32780\n",
        "@1302=#2\n@1302:menu=32783\n",  // nothing real to move
        "@1302=#0\n@1302:menu=32777\n",  // an approval list's menu has no 删除
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ListHost host;
        Outcome r = run_dialog(host, script, &list_resources());
        EXPECT_TRUE(r.stopped) << r.out;
    }
}

}  // namespace

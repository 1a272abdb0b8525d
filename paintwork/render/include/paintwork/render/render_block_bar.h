#pragma once
// The component-group render bar: the drawing's render materials as swatches and its component
// groups (entities marked with the same "VSK_GROUPNAME" group) with the material of each. A new
// group is made by picking its entities; a swatch dropped on a group attaches that material to all
// of its entities; a group can be extended, stripped of its material or dissolved.
#include "paintwork/render/render_bars.h"

class TPickEntSet;

class CRenderBlockBar : public CRenderDockBar {
    DECLARE_DYNAMIC(CRenderBlockBar)
public:
    enum : UINT { kControlId = 2004, kToolbar = 1016, kList = 1010, kPage = 1011, kSplitter = 1012 };
    /// The bar's caption.
    static constexpr const wchar_t* kCaption = L"砚衡图块渲染";
    /// The name of the first new group, and the word that numbers the next ones.
    static constexpr const wchar_t* kFirstGroupName = L"新构件1";
    static constexpr const wchar_t* kGroupBaseName = L"新构件";

    /// The page keeps no snapshot from the start.
    CRenderBlockBar();

    /// Rebuilds the groups from the drawing (one row per group in the order met, with the material
    /// of the first of its entities met) and reloads the materials (LISP C:ResetGroupName).
    void ResetGroups();
    /// Puts the pick-first entities, or those the user selects, into `group` and gives them the
    /// group's material (LISP IPickEnt). A cancelled or empty selection changes nothing; a refused
    /// attachment marks no entity, except for a group without material.
    void PickEntities(const char* group);
    /// Detaches the material of every entity of `group`; their group records keep its name (LISP
    /// TDetachBlkMat).
    void DetachGroupMaterial(const char* group);
    /// Shows the group pairs as rows.
    void ShowGroupRows();
    /// The name a new group gets: the next in the numbered series of the groups' names.
    TACString NewGroupName() const;

    void CompleteDrop() override;
    const char* RefreshExpression() const override { return "(C:ResetGroupName)\n"; }

protected:
    void SetupControls() override;
    void StartLayout(int cx, int cy) override;
    void LayoutOwnControls(int cx, int cy, int dW, bool halves) override;
    const wchar_t* StoreFunction() const override { return L"TBlkInsMat"; }
    void AfterInsert(const TACString& old_name, const TACString& library) override;
    int ListPopup() const override;

    afx_msg void OnNewGroup();
    afx_msg void OnAddEntities();
    afx_msg void OnDetachMaterial();
    afx_msg void OnDeleteGroup();
    afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
    afx_msg void OnListDblClk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    /// The group name of the selected row ("" when no row is selected).
    TACString SelectedGroup() const;
    /// The pair of `group` (exact comparison), or null.
    TGroupMaterial* FindGroup(const TACString& group);
    /// Marks every entity of `set` as a member of `group` with `material`.
    static void MarkMembers(const TPickEntSet& set, const char* group, const char* material);
};

/// Creates or shows the component-group bar.
void TMkBlk3d();
/// LISP functions of the component-group bar (arguments read with acedGetArgs, nothing returned).
void TBlkInsMat();
void TDetachBlkMat();
void IPickEnt();
/// Command-form LISP function: rebuilds the groups and reloads the materials.
void C_ResetGroupName();

#pragma once
// The layer render bar: the drawing's render materials as swatches and its layers with the
// material attached to each; a swatch dropped on a layer row attaches that material to the layer.
// In block mode the list shows the component groups inside one picked block reference instead, and
// a drop gives the group's entities in the block definition that material. The bar also edits and
// inserts materials and saves its page as a material library.
#include "nexcore/selection.h"
#include "paintwork/render/render_bars.h"

class CRenderLayerBar : public CRenderDockBar {
    DECLARE_DYNAMIC(CRenderLayerBar)
public:
    enum : UINT { kControlId = 2005, kToolbar = 1017, kList = 1006, kPage = 1007, kSplitter = 1008, kFilter = 1009 };
    /// The bar's caption.
    static constexpr const wchar_t* kCaption = L"砚衡渲染";

    CRenderLayerBar();

    /// Reloads the page from the drawing's materials (one empty swatch at the end), then shows
    /// the group rows (block mode) or the layers matching the filter text.
    void Reload();
    /// Rebuilds the layer list with `pattern` (nothing in block mode): an empty pattern lists every
    /// layer, one without a trailing "*" gets one; rows sorted by name, each with its material.
    void ResetLayerList(const char* pattern);
    /// Posts TResetLayer with the filter edit's text.
    void ApplyFilterText();
    /// Stores the selected swatch's material in the drawing (LISP TInsMat).
    void StoreSelectedMaterial(const char* old_name, const char* library);
    /// Detaches the material of `layer` (LISP TDetachMat; nothing in block mode).
    void DetachLayerMaterial(const char* layer);
    /// Picks a block reference and lists its component groups (LISP C:PickBlk).
    void PickBlock();
    /// Shows the group pairs as rows (block mode).
    void ShowGroupRows();
    /// Leaves block mode and lists the layers again (command 32834).
    void ShowLayers();

    void CompleteDrop() override;
    void ForgetDrawing() override;
    const char* RefreshExpression() const override { return "(C:RESETMAT)\n"; }

    int InBlockMode() const { return m_bBlockMode; }
    CEdit& FilterEdit() { return m_filter; }
    const TEntitySet& PickedBlock() const { return m_block; }

protected:
    void SetupControls() override;
    void StartLayout(int cx, int cy) override;
    void LayoutOwnControls(int cx, int cy, int dW, bool halves) override;
    const wchar_t* StoreFunction() const override { return L"TInsMat"; }
    void AfterInsert(const TACString& old_name, const TACString& library) override;
    int ListPopup() const override;

    afx_msg void OnSaveLibrary();
    afx_msg void OnDetachMaterial();
    afx_msg void OnEditBlock();
    afx_msg void OnEditLayers();
    afx_msg void OnFilterKillFocus();
    afx_msg LRESULT OnApplyFilter(WPARAM, LPARAM);
    afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
    afx_msg void OnListDblClk(NMHDR* header, LRESULT* result);
    BOOL PreTranslateMessage(MSG* msg) override;
    DECLARE_MESSAGE_MAP()

private:
    /// Heads the list's first column with `heading`; with `top` 0 or more the list also runs from
    /// there to the bottom of the bar.
    void ShowListAs(const wchar_t* heading, int top);
    void LayerDrop();
    void GroupDrop();

    CEdit m_filter;
    int m_bBlockMode = 0;
    TEntitySet m_block;
};

/// Creates or shows the layer bar.
void TMaterial();
/// LISP functions of the layer bar (arguments read with acedGetArgs, nothing returned).
void TInsMat();
void TDetachMat();
void TResetLayer();
/// Command-form LISP functions.
void C_PickBlk();
void C_RESETMAT();
void C_DragAttachMat();
/// Reloads the layer bar and rebuilds the block bar's groups, each when it exists.
void startupReset();

namespace paintwork::render {
/// Saves the materials of `page` as the library `path` (ANSI), in page order, leaving out swatches
/// without a name. The library is written to a temporary file beside the target that replaces it
/// only when complete; 1 on success, else 0 with the message in `error` and any old file unchanged.
int save_page_library(const CMaterialSwatchWnd& page, const char* path, std::string& error);
}  // namespace paintwork::render

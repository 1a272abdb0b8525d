#pragma once
// The flat toolbar of the image library and the render dock bars: 16 x 16 buttons made from a list
// of command ids, images from the bitmap named by the toolbar's id, and tool tips from the
// plug-in's string table.
#include "platform/mfc/ui/controls.h"

class CFlatToolBar : public CToolBarCtrl {
public:
    /// Creates the toolbar under `parent` with id `control_id` and one button per entry of `ids`:
    /// 0 is a separator, any other id an enabled button whose image counts the buttons before it.
    /// The bitmap resource `control_id` gives the images. FALSE when the window cannot be made.
    BOOL CreateButtons(const UINT* ids, int count, UINT control_id, CWnd* parent);
    /// Adds style bits to the button of command `id`; the drop-down style (8) also makes the
    /// toolbar draw drop-down arrows.
    void AddButtonStyle(UINT id, BYTE style);

protected:
    /// The tool tip of a command: its string in the plug-in's string table, whole, at most 79
    /// characters, empty when missing.
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

#pragma once
// The graphics preview control: a framed window that shows blocks of a drawing through a view of
// its own (camera, target, up direction, field), drawn with the host's worldDraw into the
// window's picture. Dialogs use it for small charts and previews.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/dbid.h"
#include "platform/host/gegeom.h"
#include "platform/mfc/ui/controls.h"

/// What a view draws from: the blocks added with it.
class AcGsModel {
public:
    virtual ~AcGsModel() = default;
};

/// A view of the graphics system: a camera looking from `position` at `target` with `upVector`
/// up, showing at least `fieldWidth` x `fieldHeight` drawing units around the target (the field
/// fills the picture in the direction where it is tighter; the other way shows more). Only
/// parallel projection draws; a perspective view draws as a parallel one.
class AcGsView {
public:
    enum Projection { kParallel = 0, kPerspective = 1 };

    void setView(const AcGePoint3d& position, const AcGePoint3d& target, const AcGeVector3d& upVector,
                 double fieldWidth, double fieldHeight, Projection projection = kParallel);
    AcGePoint3d position() const { return position_; }
    AcGePoint3d target() const { return target_; }
    AcGeVector3d upVector() const { return up_; }
    double fieldWidth() const { return field_width_; }
    double fieldHeight() const { return field_height_; }
    bool isPerspective() const { return projection_ == kPerspective; }

    /// Shows the block `block` (a block table record of any database) in the view; what it holds
    /// is read when the view is drawn, so the block may still be open when added. False for a
    /// null id.
    bool add(AcDbObjectId block, AcGsModel* model);
    /// Removes every block from the view.
    void eraseAll();
    /// The blocks shown, in the order added.
    const std::vector<AcDbObjectId>& blocks() const { return blocks_; }
    /// Narrows the field by `factor` (> 1 zooms in) about the target; other factors change nothing.
    void zoom(double factor);
    /// Moves camera and target by (dx, dy) along the view's right and up directions.
    void pan(double dx, double dy);

    /// Where a drawing point lands on a picture of `width` x `height` pixels: the view's right
    /// and up coordinates of the point from the target, times the scale, from the picture's
    /// middle (y down). The scale is min(width / fieldWidth, height / fieldHeight).
    double scale_for(int width, int height) const;
    /// The view's right and up unit directions (x and y of the picture).
    AcGeVector3d right_direction() const;
    AcGeVector3d up_direction() const;

private:
    AcGePoint3d position_{0, 0, 1}, target_;
    AcGeVector3d up_{0, 1, 0};
    double field_width_ = 1, field_height_ = 1;
    Projection projection_ = kParallel;
    std::vector<AcDbObjectId> blocks_;
};

/// The preview control. Bind it to a static frame with SubclassDlgItem; `init` makes its view
/// and model, `clearAll` drops them with what they showed. It paints the view's blocks on white
/// in the plot's colours. The driver zooms it with `@ID:wheel=DELTA` (120 a notch, positive in)
/// and pans it with `@ID:ldrag=x0,y0,x1,y1` (pixels).
class CGsPreviewCtrl : public CStatic {
public:
    /// `style`: the frame style bits the dialog gives it (kept; they change nothing here).
    explicit CGsPreviewCtrl(int style = 0);
    ~CGsPreviewCtrl() override;

    /// Makes a fresh view (parallel, looking down at the origin) and, when `createModel`, a
    /// model; whatever the control showed before is dropped. True when the view exists.
    bool init(bool createModel = true);
    /// Drops the view and the model; the control then paints its empty background.
    void clearAll();
    AcGsView* view() const { return view_.get(); }
    AcGsModel* model() const { return model_.get(); }

    const char* ui_kind() const override { return "preview"; }
    Result<void> ui_action(const std::wstring& action, const std::wstring& args) override;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int style_;
    std::unique_ptr<AcGsView> view_;
    std::unique_ptr<AcGsModel> model_;
};

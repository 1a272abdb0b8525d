#pragma once
// The view of the sun scene dialog: a render window that owns a sun scene filled from the whole
// drawing's building model (entity nodes with planar faces, window rectangles of sunlight-window
// blocks, extruded buildings, obstructions) on a large ground disc, scaled to metres.
#include "insolar/reflection/render_wnd.h"
#include "insolar/reflection/sun_render.h"

class TEntitySet;

class CSunSample2 : public CRenderWnd {
public:
    /// Lengths in millimetres; a metre drawing takes a thousandth of them in its own units.
    static constexpr double kGroundRadiusMm = 10'000'000;   // the ground disc's radius
    static constexpr double kWindowOffsetMm = 200;          // window rectangles stand this far in front of their block

    CSunSample2() = default;
    ~CSunSample2() override;

    /// Empties the scene and fills it again from the drawing: the ground disc first, then one node
    /// per model entity that gives faces; the whole scaled to metres; layers and face lists made.
    void BuildScene();
    /// The node of one model entity, in drawing units, on the render layer of its drawing layer:
    /// a visible sunlight-window block gives its window rectangle, an extruded building its sides
    /// and caps, an obstruction its faces, anything else the faces of its model. Null when it gives
    /// no face. `u` is 0.001 in a metre drawing, else 1.
    static TRenderEntity* MakeNode(const TEntitySet& entity, double u);
    /// Eye and target in scene units.
    void SetEyeAndTarget(const TADSGePoint3d& eye, const TADSGePoint3d& target);
    /// Drawing units to scene units: 0.001 in a millimetre drawing, 1 in a metre drawing.
    static double SceneScale();

    TSunRender Scene;

protected:
    /// Builds the scene and binds it when the dialog attaches the view to its control.
    void PreSubclassWindow() override;
    DECLARE_MESSAGE_MAP()
};

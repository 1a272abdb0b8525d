#pragma once
// TQueryInfo: the hover query. While the cursor moves, a tip beside it lists the sunlight data and
// the basic properties of the object under it; a click on a text, a ray or a polyline carrying
// sunlight data turns that list into a leader note placed with two drags (TComposingEdJig).
#include "nexcore/drawing.h"
#include "nexcore/symb_jig.h"
#include "nexcore/tdptrlist.h"

#include "platform/host/dbmain.h"

#include <string>
#include <vector>

class TDbSymbComposing;

/// The command (second command table, flags 0). Ends at the first input that is neither a cursor
/// move nor a pick; OSMODE and the drawing's query switch are restored on every way out.
void TQueryInfo();

/// Drags a leader note: mode 2 moves its turn point, mode 1 sets its text line's length from the
/// turn point. OSMODE is held at 0 while it drags.
class TComposingEdJig : public TSymbEdJig {
public:
    static constexpr int kTurnPoint = 2, kTextLine = 1;

    /// `note` is edited, not owned.
    explicit TComposingEdJig(TDbSymbComposing* note) : m_pNote(note) {}
    /// Runs the drag from the note's start point (mode 2) or from the end of its text line
    /// (mode 1): RTNORM when a point was picked, the host's status otherwise.
    int DoIt(int* keyword = nullptr) override;
    bool update() override;
    AcDbEntity* entity() const override;

    int m_nMode = kTurnPoint;

protected:
    /// A rubber band from the turn point (mode 1) or from the start point.
    DragStatus AcquirePickPoint(AcGePoint3d& point) override;

private:
    TDbSymbComposing* m_pNote;
};

namespace insolar::reports {

/// The name the tip gives colour index `index`: "随块" (0), "红色(1)" ... "白色(7)", "随层"
/// (256), any other index as its number.
std::wstring color_name(int index);

/// Of `ids`, the entity whose nearest snap point (each given the cursor's z) lies nearest
/// `cursor` (world); a later entity wins only when strictly nearer. Entities that do not open
/// are passed over; when none gives a snap point, the first of `ids` (null for an empty list).
AcDbObjectId nearest_snap_entity(const std::vector<AcDbObjectId>& ids, const AcGePoint3d& cursor,
                                 const AcGeMatrix3d& viewXform);

/// Appends the tip's rows for `entity`: its sunlight units, a kernel entity's own tips and its
/// print scale ("比例"), then "DXF类型", "图层", "颜色" and "线型".
void collect_query_rows(AcDbEntity& entity, TDPtrList<TObjInfoUnit>& rows);

/// The note text of `units`: each name, ":" and its value, joined by ";".
std::wstring note_text(TDPtrList<TObjInfoUnit>& units);

}  // namespace insolar::reports

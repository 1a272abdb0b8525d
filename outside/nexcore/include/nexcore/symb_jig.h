#pragma once
// TSymbEdJig: the base of the kernel's and plug-ins' jigs. The base sampler follows the cursor
// into the drag point; derived jigs override sampler, update and entity.
#include "platform/host/edjig.h"

#include <string>

class TSymbEdJig : public AcEdJig {
public:
    TSymbEdJig() = default;
    ~TSymbEdJig() override = default;

    void SetPrompt(const wchar_t* prompt);
    /// Blank-separated keywords offered during the drag.
    void SetKeyword(const wchar_t* keywords);
    /// Runs the drag. RTNORM when a point was picked (GetPickPoint), RTNONE for Enter (when the
    /// jig's controls accept it), RTKWORD for a keyword (its position in the list, from 0, in
    /// `keyword`), RTCAN when cancelled.
    virtual int DoIt(int* keyword = nullptr);
    /// The point the drag reached.
    const AcGePoint3d& GetPickPoint() const { return m_ptPick; }
    /// True when the last sample moved the point.
    bool IsPosChanged() const { return m_bPosChanged; }

    DragStatus sampler() override;
    bool update() override { return true; }
    AcDbEntity* entity() const override { return nullptr; }

protected:
    /// Where the sampler gets the cursor; a derived jig may draw its rubber band from a point.
    virtual DragStatus AcquirePickPoint(AcGePoint3d& point) { return acquirePoint(point); }

    AcGePoint3d m_ptPick;
    bool m_bPosChanged = false;
    bool m_bFirstSample = true;   // the first sample counts as a change even at the same point
};

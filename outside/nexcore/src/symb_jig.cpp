// The kernel's jig base.
#include "nexcore/symb_jig.h"

#include "platform/host/acstatus.h"

void TSymbEdJig::SetPrompt(const wchar_t* prompt) { setDispPrompt(L"%s", prompt ? prompt : L""); }

void TSymbEdJig::SetKeyword(const wchar_t* keywords) { setKeywordList(keywords); }

// Reports kNoChange when the new point equals the previous one, so the drag updates only on
// movement; the first sample after DoIt always counts as changed.
AcEdJig::DragStatus TSymbEdJig::sampler() {
    AcGePoint3d p;
    DragStatus st = AcquirePickPoint(p);
    m_bPosChanged = false;
    if (st == kNormal && (m_bFirstSample || p != m_ptPick)) {
        m_ptPick = p;
        m_bPosChanged = true;
        m_bFirstSample = false;
    } else if (st == kNormal) {
        st = kNoChange;
    }
    return st;
}

int TSymbEdJig::DoIt(int* keyword) {
    // Makes the first sample count even if it matches the m_ptPick left over from an earlier drag.
    m_bFirstSample = true;
    DragStatus st = drag();
    if (st >= kKW1 && st <= kKW9) {
        // The keyword index is zero-based: kKW1 gives 0 and kKW3 gives 2.
        if (keyword) *keyword = static_cast<int>(st) - static_cast<int>(kKW1);
        return RTKWORD;
    }
    switch (st) {
    case kNormal: return RTNORM;
    case kNull: return RTNONE;
    case kCancel: return RTCAN;
    default: return RTERROR;
    }
}

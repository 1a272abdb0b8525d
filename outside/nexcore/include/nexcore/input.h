#pragma once
// Input wrappers of the kernel over the host's editor: arming the next input, yes/no questions,
// points and distances with a shown default, and lengths written with the drawing's precision.
// Every call answers the host's status (RTNORM, RTNONE, RTCAN, RTKWORD, RTERROR).
#include "nexcore/wcstring.h"

#include "platform/host/gegeom.h"

namespace VskExport {
/// Arms the next host input with `flags` (acedInitGet bits) and blank-separated `keywords`.
int InitGetBegin(int flags, const wchar_t* keywords = nullptr);
/// Clears what InitGetBegin armed, so that it cannot reach a later input. `reserved` is 0.
int InitLocalMsg(int reserved = 0);
/// Asks `prompt` followed by " [是(Y)/否(N)]<Y>:" (or <N>, after `def`) and answers 1 for yes,
/// 0 for no (Enter gives `def`, 1 or 0), RTCAN when cancelled.
int YesNoQuestion(const wchar_t* prompt, int def);
/// A point from the user (with `base`, relative input and distances start there). The point is
/// written only on RTNORM.
int GetPickPoint(const wchar_t* prompt, AcGePoint3d& point, const AcGePoint3d* base = nullptr);
}  // namespace VskExport

/// `value` written with LUPREC decimal places (fixed notation); 4 places when LUPREC cannot be
/// read as an integer, and at most 16.
TWCString FormatLinearValue(double value);

/// Prints `prompt` "<" value ">:" on the command line and reads a distance under `flags`
/// (acedInitGet bits: 4 refuses negative values). RTNORM replaces `value`; with any other status
/// (Enter, cancel, an error) `value` keeps the default that came in.
int GetDistWithDefault(const wchar_t* prompt, double& value, int flags = 0);

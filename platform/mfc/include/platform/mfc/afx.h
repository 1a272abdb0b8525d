#pragma once
// The core of the MFC stand-in in one include: basic Windows types, CString, CObject and the
// run-time class macros.
#include "platform/mfc/win_types.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

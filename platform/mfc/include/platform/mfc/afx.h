#pragma once
// The core of the MFC stand-in in one include: basic Windows types, CString, CObject and the
// run-time class macros.
#include "platform/mfc/win_types.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/date_time.h"
#include "platform/mfc/file.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/map.h"
#include "platform/mfc/variant.h"

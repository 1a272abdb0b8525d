#pragma once
// The basic Windows types (from platform/win) plus the framework's own basics: POSITION for walking
// collections and the ASSERT/VERIFY/TRACE macros.
#include "platform/win/win_types.h"

#include <cassert>

// Position in a list or map, opaque to callers.
struct PositionTag;
using POSITION = PositionTag*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

#ifndef ASSERT
#define ASSERT(cond) assert(cond)
#endif
#ifndef VERIFY
#define VERIFY(cond) ((void)(cond))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
#ifndef UNUSED_ALWAYS
#define UNUSED_ALWAYS(x) ((void)(x))
#endif

#pragma once
// The calling thread's last error code, as Windows calls report their failures.
#include "platform/win/win_types.h"

/// The code the last failing call on this thread set; 0 when none has.
DWORD GetLastError();
void SetLastError(DWORD code);

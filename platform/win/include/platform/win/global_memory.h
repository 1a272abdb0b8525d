#pragma once
// Global memory blocks as ported code hands them around: packed bitmaps, clipboard-style buffers.
// A moveable block is known by a handle and reached through GlobalLock; a fixed block's handle is
// its own address, as on Windows. Handles that are not live blocks of ours are refused, so a block
// freed twice or a stray pointer is an error rather than a crash.
#include "platform/win/win_types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

/// A new block of `bytes` (zero-filled with GMEM_ZEROINIT); nullptr when memory runs out or `bytes`
/// is beyond what one block may hold. A block of 0 bytes is a valid, empty block.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
/// The block's memory, counting one more lock; nullptr for a handle that is no live block.
LPVOID GlobalLock(HGLOBAL block);
/// Counts one lock less. TRUE while the block is still locked afterwards, FALSE when it is now
/// unlocked (or `block` is no live block; see GetLastError: 0 when simply unlocked).
BOOL GlobalUnlock(HGLOBAL block);
/// Frees the block. nullptr on success, `block` itself when it is no live block.
HGLOBAL GlobalFree(HGLOBAL block);
/// Size of the block in bytes, 0 for a handle that is no live block.
SIZE_T GlobalSize(HGLOBAL block);
/// The handle of the block whose memory begins at `memory` (what GlobalLock returned); nullptr
/// when it is none.
HGLOBAL GlobalHandle(LPCVOID memory);

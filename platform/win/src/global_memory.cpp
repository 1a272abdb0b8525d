// Global memory blocks: each block is a header followed by its bytes; a table of live blocks lets
// every call refuse a handle that is not one of ours.
#include "platform/win/global_memory.h"

#include "platform/win/last_error.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr DWORD kErrorInvalidHandle = 6;  // ERROR_INVALID_HANDLE
constexpr DWORD kErrorNotLocked = 158;    // ERROR_NOT_LOCKED
/// Largest block: what a 32-bit size field of the file formats that carry these blocks can hold.
constexpr SIZE_T kMaxBlock = SIZE_T{1} << 32;

struct Block {
    SIZE_T size = 0;
    unsigned locks = 0;
    bool fixed = false;
    alignas(std::max_align_t) unsigned char bytes[1];
};

std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}
/// Live blocks by handle: a moveable block's handle is its header, a fixed block's its bytes.
std::unordered_map<const void*, Block*>& table() {
    static auto* t = new std::unordered_map<const void*, Block*>;
    return *t;
}

Block* find(const void* handle) {
    auto it = table().find(handle);
    return it == table().end() ? nullptr : it->second;
}

const void* handle_of(Block* b) { return b->fixed ? static_cast<const void*>(b->bytes) : b; }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kMaxBlock) return nullptr;
    void* raw = std::malloc(offsetof(Block, bytes) + (bytes ? bytes : 1));
    if (!raw) return nullptr;
    Block* b = new (raw) Block;
    b->size = bytes;
    b->fixed = !(flags & GMEM_MOVEABLE);
    if (flags & GMEM_ZEROINIT) std::memset(b->bytes, 0, bytes);
    std::lock_guard lock(table_mutex());
    table()[handle_of(b)] = b;
    return const_cast<void*>(handle_of(b));
}

LPVOID GlobalLock(HGLOBAL block) {
    std::lock_guard lock(table_mutex());
    Block* b = find(block);
    if (!b) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    if (!b->fixed) ++b->locks;
    return b->bytes;
}

BOOL GlobalUnlock(HGLOBAL block) {
    std::lock_guard lock(table_mutex());
    Block* b = find(block);
    if (!b) {
        SetLastError(kErrorInvalidHandle);
        return FALSE;
    }
    if (b->fixed) return TRUE;  // a fixed block is never moved, so it counts as always locked
    if (b->locks == 0) {
        SetLastError(kErrorNotLocked);
        return FALSE;
    }
    --b->locks;
    SetLastError(0);
    return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    Block* b = nullptr;
    {
        std::lock_guard lock(table_mutex());
        b = find(block);
        if (!b) {
            SetLastError(kErrorInvalidHandle);
            return block;
        }
        table().erase(block);
    }
    b->~Block();
    std::free(b);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
    std::lock_guard lock(table_mutex());
    Block* b = find(block);
    return b ? b->size : 0;
}

HGLOBAL GlobalHandle(LPCVOID memory) {
    if (!memory) return nullptr;
    std::lock_guard lock(table_mutex());
    if (Block* b = find(memory); b && b->fixed) return const_cast<void*>(memory);
    auto* header = reinterpret_cast<const Block*>(static_cast<const unsigned char*>(memory) - offsetof(Block, bytes));
    // Only a pointer that is the bytes of a live moveable block; the address is compared, never read.
    Block* b = find(header);
    return b && !b->fixed && b->bytes == memory ? static_cast<HGLOBAL>(b) : nullptr;
}

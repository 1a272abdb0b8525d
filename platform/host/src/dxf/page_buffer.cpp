// Large transient buffers of the DXF reader, and reading a whole file into one.
#include "dxf_internal.h"

#include "platform/host/memory_policy.h"

#include <cerrno>
#include <cstdint>
#include <malloc.h>
#include <new>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <utility>

namespace platform::host {

PageBuffer::PageBuffer(size_t size) : size_(size) {
    if (size == 0) return;
    // MAP_POPULATE makes every page present in this one call: touching them one by one costs a
    // page fault each 4 KiB, which took about half the time of loading a large drawing.
    if (size < kLargeFrom) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(p);
        return;
    }
    // Large buffers in 2 MiB pages where the system lends them: filling them page by page of
    // 4 KiB spent most of its time in address translation.
    data_ = static_cast<char*>(allocate_large_array(size, /*zero_filled=*/false));   // read over at once
    if (!data_) throw std::bad_alloc();
    large_ = true;
    if (::madvise(data_, size, MADV_POPULATE_WRITE) != 0) {
        // Older kernels: fault the pages in now, one write each.
        for (size_t i = 0; i < size; i += 4096) data_[i] = 0;
    }
}

void PageBuffer::release() noexcept {
    if (!data_) return;
    if (large_) free_large_array(data_, size_);
    else ::munmap(data_, size_);
}

PageBuffer::~PageBuffer() { release(); }

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      large_(std::exchange(other.large_, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        large_ = std::exchange(other.large_, false);
    }
    return *this;
}

HeapGrowth::HeapGrowth(size_t step) : brk_(static_cast<char*>(::sbrk(0))) {
    ::mallopt(M_TOP_PAD, static_cast<int>(step));
}

HeapGrowth::~HeapGrowth() { ::mallopt(M_TOP_PAD, static_cast<int>(current_top_pad())); }

void HeapGrowth::populate() {
    char* now = static_cast<char*>(::sbrk(0));
    if (now == reinterpret_cast<char*>(-1)) return;
    if (now > brk_) {
        // Pages already touched stay as they are; a range no longer mapped is left alone.
        auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        auto from = reinterpret_cast<std::uintptr_t>(brk_) & ~(page - 1);
        (void)::madvise(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(now) - from, MADV_HUGEPAGE);
        (void)::madvise(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(now) - from, MADV_POPULATE_WRITE);
    }
    brk_ = now;
}

bool FileText::read(std::FILE* f) {
    struct stat st {};
    long at = std::ftell(f);
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size > at) {
        size_t want = static_cast<size_t>(st.st_size - at);
        pages_ = PageBuffer(want);
        size_ = std::fread(pages_.data(), 1, want, f);
        if (size_ < want) return std::ferror(f) == 0;   // shorter than it said: it shrank
    }
    // What is left: a file that grew while read, or one without a size (a pipe).
    std::string rest;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) rest.append(buf, n);
    if (!rest.empty()) {
        rest.insert(0, pages_.data() ? pages_.data() : "", size_);
        pages_ = PageBuffer();
        size_ = 0;
        other_ = std::move(rest);
    }
    return std::ferror(f) == 0;
}

}  // namespace platform::host

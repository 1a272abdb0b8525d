// Global memory blocks: lock counting of moveable blocks, fixed blocks addressed by their handle,
// and handles that are not live blocks refused rather than followed.
#include "platform/win/global_memory.h"
#include "platform/win/last_error.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GlobalMemory, MoveableBlocksCountTheirLocksAndZeroFillOnRequest) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 1000u);
    // GMEM_ZEROINIT is checked byte by byte. The loop reports the first nonzero index.
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
    std::memset(p, 0xAB, 1000);
    EXPECT_NE(static_cast<void*>(p), h) << "a moveable block is reached through its handle";
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalLock(h), p) << "a second lock gives the same bytes";
    // Two locks were taken. The first unlock returns true because one lock is still held. The
    // second returns false with last error 0, and a third unlock on a count of zero sets an error.
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), 0u) << "unlocked, no error";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_NE(GetLastError(), 0u) << "unlocking an unlocked block is an error";
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 16);
    ASSERT_NE(h, nullptr);
    // A GPTR block is fixed and zero-filled. Locking it returns the handle itself, and byte 15,
    // the last of 16, reads 0.
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(static_cast<unsigned char*>(h)[15], 0);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, DeadAndForeignHandlesAreRefused) {
    int local = 0;
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalFree(h), nullptr);
    // The freed handle, the address of a stack variable and null are each refused by every call.
    // GlobalFree returns its argument when it fails, and nullptr only on success.
    for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&local), static_cast<HGLOBAL>(nullptr)}) {
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFree(bad), bad) << "freeing twice hands the handle back";
    }
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    // A zero-byte moveable block still gets a non-null handle, and its size reads back as 0.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr) << "an empty block is still a block";
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

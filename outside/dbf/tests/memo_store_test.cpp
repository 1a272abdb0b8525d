// Memo block layouts over an in-memory file: placement, reuse of free space, and damaged files.
#include "dbf/memo_store.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace dbf;

namespace {

// Copies four bytes in the host's byte order with no bounds check, so the caller keeps at + 4
// inside the buffer; get32 below reads them back the same way.
void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
std::uint32_t get32(const std::vector<unsigned char>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

/// An empty memo file of `kind` with `block` bytes a block: the header fills block 0.
MemoryIo fresh(MemoKind kind, std::uint32_t block) {
    // Block 0 is always the header. dBASE kinds with 64: a 64-byte file, next block 1 at offset 0
    // and the size little-endian at bytes 20–21; a size of 0 gives a 512-byte file with zeros
    // there. FoxPro with 64: 512 bytes, byte 3 set to 512 / 64 = 8 (only the low byte of the field
    // at 0–3) and the size big-endian at bytes 6–7. SMT: always 512 bytes, size at 4 and next
    // block 512 / 64 = 8 at 0.
    MemoryIo io;
    switch (kind) {
        case MemoKind::Dbase3:
        case MemoKind::Dbase4:
            io.bytes.assign(block ? block : 512, 0);
            put32(io.bytes, 0, 1);
            io.bytes[20] = static_cast<unsigned char>(block & 0xFF);
            io.bytes[21] = static_cast<unsigned char>(block >> 8);
            break;
        case MemoKind::FoxPro:
            io.bytes.assign(std::max<std::uint32_t>(block, 512), 0);
            io.bytes[3] = static_cast<unsigned char>(io.bytes.size() / block);
            io.bytes[6] = static_cast<unsigned char>(block >> 8);
            io.bytes[7] = static_cast<unsigned char>(block & 0xFF);
            break;
        case MemoKind::Smt:
            io.bytes.assign(512, 0);
            put32(io.bytes, 4, block);
            put32(io.bytes, 0, static_cast<std::uint32_t>(512 / block));
            break;
    }
    return io;
}

std::uint32_t store(MemoStore& s, MemoryIo& io, std::uint32_t block, const std::string& text, std::uint32_t old_len = 0) {
    // write takes the block by reference and sets it to where the memo went, so returning the
    // parameter hands back the new place; old_len is the length last stored at that block.
    auto r = s.write(io, block, old_len, text);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    return block;
}

}  // namespace

TEST(MemoStore, EveryKindReadsBackWhatItWrote) {
    for (MemoKind k : {MemoKind::Dbase3, MemoKind::Dbase4, MemoKind::FoxPro, MemoKind::Smt}) {
        SCOPED_TRACE(static_cast<int>(k));
        MemoryIo io = fresh(k, 64);
        auto s = MemoStore::make(k);
        ASSERT_TRUE(s->open(io).has_value());
        const std::string a(100, 'a'), b = "short", c(300, 'c');
        // Both start from block 0, meaning no memo yet, so each is placed anew and the two must
        // land on different blocks.
        const auto ba = store(*s, io, 0, a), bb = store(*s, io, 0, b);
        EXPECT_NE(ba, bb);
        EXPECT_EQ(*s->read(io, ba, 100), a);
        EXPECT_EQ(*s->read(io, bb, 5), b);
        // Passing 100 as the old length tells the store what ba held before; 300 characters no
        // longer fit there.
        const auto bc = store(*s, io, ba, c, 100);  // grows: moves
        EXPECT_EQ(*s->read(io, bc, 300), c);
        EXPECT_EQ(*s->read(io, bb, 5), b);
        // Empty text stores nothing, and the block comes back as 0, the same as for no memo at
        // all.
        EXPECT_EQ(store(*s, io, bb, "", 5), 0u);
    }
}

TEST(MemoStore, Dbase3RewritesInPlaceOnlyWhatFits) {
    MemoryIo io = fresh(MemoKind::Dbase3, 0);  // block size 0 means 512
    // fresh already made 512 bytes for a zero size, so the file stays exactly one header block.
    io.bytes.resize(512);
    auto s = MemoStore::make(MemoKind::Dbase3);
    ASSERT_TRUE(s->open(io).has_value());
    EXPECT_EQ(s->block_size(), 512u);
    const auto first = store(*s, io, 0, std::string(511, 'x'));
    const auto second = store(*s, io, 0, "next");
    EXPECT_EQ(second, first + 1);  // 511 characters and the terminator fill one block
    // 400 characters still fit the single block, so the memo is rewritten where it was.
    EXPECT_EQ(store(*s, io, first, std::string(400, 'y')), first);
    const auto moved = store(*s, io, first, std::string(600, 'z'));
    // The 600 characters go past the end, after second, rather than into first's block.
    EXPECT_EQ(moved, second + 1);
    EXPECT_EQ(*s->read(io, second, 0), "next");  // not overwritten
}

TEST(MemoStore, Dbase4ShrinkingMemoMovesAndLeavesFreeBlocks) {
    MemoryIo io = fresh(MemoKind::Dbase4, 64);
    auto s = MemoStore::make(MemoKind::Dbase4);
    ASSERT_TRUE(s->open(io).has_value());
    const auto b = store(*s, io, 0, std::string(150, 'x'));  // 158 bytes: 3 blocks
    const auto after = store(*s, io, 0, "after");
    EXPECT_EQ(after, b + 3);
    // Even with old_len left at 0, the store treats the old run as three blocks: "tiny" plus its
    // 8-byte header needs one block, goes into the last of them, b + 2, and the two in front
    // become free.
    const auto moved = store(*s, io, b, "tiny");
    EXPECT_EQ(moved, b + 2);
    EXPECT_EQ(get32(io.bytes, 0), b);  // the free chain starts at b ...
    EXPECT_EQ(get32(io.bytes, b * 64 + 4), 2u);  // ... with two blocks
    // 100 characters plus the 8-byte header need 108 bytes, two blocks, exactly the size of the
    // free run at b.
    EXPECT_EQ(store(*s, io, 0, std::string(100, 'r')), b);  // taken whole by the next memo
    EXPECT_EQ(*s->read(io, after, 0), "after");
    EXPECT_EQ(*s->read(io, moved, 0), "tiny");
}

TEST(MemoStore, FoxProBlocksAndOpenChecks) {
    MemoryIo io = fresh(MemoKind::FoxPro, 64);
    auto s = MemoStore::make(MemoKind::FoxPro);
    ASSERT_TRUE(s->open(io).has_value());
    const auto a = store(*s, io, 0, std::string(60, 'a'));  // 8 + 60 bytes: two blocks
    EXPECT_EQ(store(*s, io, 0, "b"), a + 2);
    // 56 + 8 = 64 bytes, one block, and this shorter FoxPro memo stays at a instead of moving as
    // the dBASE IV one did.
    EXPECT_EQ(store(*s, io, a, std::string(56, 'c')), a);  // still fits two blocks

    for (MemoKind k : {MemoKind::Dbase4, MemoKind::FoxPro, MemoKind::Smt}) {
        MemoryIo zero = fresh(k, 64);
        // Clears the block-size field of every kind at once: bytes 20–21 for dBASE, 6–7 for FoxPro
        // and offset 4 for SMT, and each open must refuse the zero. dBASE III is left out because
        // 0 there reads as 512.
        zero.bytes[20] = zero.bytes[21] = zero.bytes[6] = zero.bytes[7] = 0;
        put32(zero.bytes, 4, 0);
        EXPECT_FALSE(MemoStore::make(k)->open(zero).has_value()) << static_cast<int>(k);
    }
    MemoryIo short_header;
    // Seven bytes stop just short of the block size at bytes 6–7.
    short_header.bytes.assign(7, 0);
    EXPECT_FALSE(MemoStore::make(MemoKind::FoxPro)->open(short_header).has_value());
}

TEST(MemoStore, SmtFreeRunsMergeAndAreReused) {
    MemoryIo io = fresh(MemoKind::Smt, 64);
    auto s = MemoStore::make(MemoKind::Smt);
    ASSERT_TRUE(s->open(io).has_value());
    const auto a = store(*s, io, 0, std::string(64, 'a'));
    const auto b = store(*s, io, 0, std::string(64, 'b'));
    const auto c = store(*s, io, 0, std::string(64, 'c'));
    EXPECT_EQ(store(*s, io, b, "", 64), 0u);  // frees {1, b}
    EXPECT_EQ(store(*s, io, a, "", 64), 0u);  // directly before it: merges into {2, a}
    // Byte 18 counts the free runs, and the entry from byte 20 holds a run's length, then its
    // first block at 22: here one run of two blocks starting at a.
    EXPECT_EQ(io.bytes[18], 1);
    EXPECT_EQ(io.bytes[20], 2);
    EXPECT_EQ(get32(io.bytes, 22), a);
    EXPECT_EQ(store(*s, io, 0, std::string(128, 'd')), a);  // taken whole
    // Taking the whole run removes it, so the count drops back to zero.
    EXPECT_EQ(io.bytes[18], 0);
    EXPECT_EQ(*s->read(io, c, 64), std::string(64, 'c'));
}

TEST(MemoStore, DamagedFilesGiveErrorsNotOverReads) {
    // Stored lengths pointing past the end of the file.
    MemoryIo fpt = fresh(MemoKind::FoxPro, 64);
    auto f = MemoStore::make(MemoKind::FoxPro);
    ASSERT_TRUE(f->open(fpt).has_value());
    const auto blk = store(*f, fpt, 0, "hello");
    fpt.bytes[blk * 64 + 4] = 0x7F;  // length 0x7F000005
    // Length 0 asks for the stored length, which now runs far past the file, so the read fails
    // with a message instead of copying.
    auto r = f->read(fpt, blk, 0);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message.find("past the end"), std::string::npos);

    MemoryIo dbt = fresh(MemoKind::Dbase4, 64);
    auto d = MemoStore::make(MemoKind::Dbase4);
    ASSERT_TRUE(d->open(dbt).has_value());
    const auto b4 = store(*d, dbt, 0, "hello");
    // A length near the top of the 32-bit range is refused as well.
    put32(dbt.bytes, b4 * 64 + 4, 0xFFFFFFF0u);
    EXPECT_FALSE(d->read(dbt, b4, 0).has_value());
    put32(dbt.bytes, b4 * 64 + 4, 3);  // shorter than its own header
    EXPECT_FALSE(d->read(dbt, b4, 0).has_value());
    // Block 1000 lies far beyond the file.
    EXPECT_FALSE(d->read(dbt, 1000, 0).has_value());

    MemoryIo smt = fresh(MemoKind::Smt, 64);
    auto m = MemoStore::make(MemoKind::Smt);
    ASSERT_TRUE(m->open(smt).has_value());
    // SMT reads take an explicit length: one running past the end of the file fails, and so does a
    // length of 0.
    EXPECT_FALSE(m->read(smt, 1, 100000).has_value());
    EXPECT_FALSE(m->read(smt, 1, 0).has_value());

    // A free chain that points to itself ends the search instead of looping.
    MemoryIo loop = fresh(MemoKind::Dbase4, 64);
    // Four 64-byte blocks: the header's free chain starts at block 2, whose own next pointer is 2
    // again with a length of 1. The 100-character memo needs two blocks, so no free run fits and
    // the search has to stop on the repeat and place the memo elsewhere.
    loop.bytes.resize(64 * 4, 0);
    put32(loop.bytes, 0, 2);
    put32(loop.bytes, 2 * 64, 2);
    put32(loop.bytes, 2 * 64 + 4, 1);
    auto l = MemoStore::make(MemoKind::Dbase4);
    ASSERT_TRUE(l->open(loop).has_value());
    const auto placed = store(*l, loop, 0, std::string(100, 'q'));
    EXPECT_EQ(*l->read(loop, placed, 0), std::string(100, 'q'));
}

TEST(MemoStore, FailedWritesAreReported) {
    for (MemoKind k : {MemoKind::Dbase3, MemoKind::Dbase4, MemoKind::FoxPro, MemoKind::Smt}) {
        SCOPED_TRACE(static_cast<int>(k));
        MemoryIo io = fresh(k, 64);
        auto s = MemoStore::make(k);
        ASSERT_TRUE(s->open(io).has_value());
        // No write is allowed to succeed, so the first write to the in-memory file fails.
        io.fail_write_after = 0;
        std::uint32_t block = 0;
        EXPECT_FALSE(s->write(io, block, 0, "text").has_value());
        // A failed write leaves the caller's block as it was.
        EXPECT_EQ(block, 0u);
    }
}

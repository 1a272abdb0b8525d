#pragma once
// The allocation of the face-pair matrix, replaceable so that tests can make it fail.
#include <cstddef>

/// Returns `bytes` new bytes (freed with delete[]), or null when they cannot be had.
using PairMatrixAllocator = unsigned char* (*)(std::size_t bytes);
/// Replaces the allocation; null restores the default, which refuses more than the machine's
/// physical memory and otherwise asks operator new without throwing.
void set_pair_matrix_allocator(PairMatrixAllocator allocate);

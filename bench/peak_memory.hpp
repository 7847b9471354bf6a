// What the benchmark reports about memory: the heap the code under test holds
// at its peak (every operator new of the process is counted), and the
// process's peak resident memory.
#pragma once

#include <cstddef>

namespace zorb_bench {

// Bytes allocated with operator new and not yet freed.
std::size_t heap_in_use();
// The most heap_in_use() has been since the last reset_heap_peak().
std::size_t heap_peak();
void reset_heap_peak();

// Peak resident memory of the process so far, in KiB (0 when unknown).
std::size_t process_peak_kib();

}  // namespace zorb_bench

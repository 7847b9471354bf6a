// What the benchmark reads of its own process: the heap the code under test
// holds at its peak (every operator new of the process is counted), the
// peak resident memory, and the CPU time used.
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

// CPU time the process has used (user and system), in seconds: unlike the
// wall clock, it does not count the time other processes on a shared
// machine take.
double process_cpu_seconds();

}  // namespace zorb_bench

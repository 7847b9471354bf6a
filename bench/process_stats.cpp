/*
 * Replaces the global operator new and delete, so that each of the replaced forms passes through
 * allocate and release, which keep the bytes in use and their highest value in atomics.
 * heap_in_use, heap_peak and reset_heap_peak read and restart those counters. process_peak_kib and
 * process_cpu_seconds ask the operating system for the process's peak resident memory and CPU
 * time, and return 0 when the query fails.
 */
#include "process_stats.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <time.h>
#endif

namespace zorb_bench {

namespace {

std::atomic<std::size_t> in_use{0};
// Only allocate raises this; reset_heap_peak lowers it to the current in_use to start a new
// measurement.
std::atomic<std::size_t> peak{0};

// Each block carries its size in front, so that a delete without a size
// knows what it gives back. 16 bytes keep the block's alignment.
constexpr std::size_t header = 16;

// Returns null instead of throwing, so both the throwing and the nothrow forms of new can share
// it.
void* allocate(std::size_t size) noexcept {
    void* block = std::malloc(size + header);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = in_use += size;
    std::size_t seen = peak.load();
    // Retries until the peak is at least now; a failed compare_exchange_weak reloads seen, so a
    // larger value stored by another thread also ends the loop.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(block) + header;
}

// Reads back the size stored in front of the block, so every form of delete, sized or not,
// subtracts exactly what allocate added.
void release(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - header;
    in_use -= *static_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

std::size_t heap_in_use() { return in_use.load(); }
std::size_t heap_peak() { return peak.load(); }
void reset_heap_peak() { peak = in_use.load(); }

std::size_t process_peak_kib() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize / 1024;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<std::size_t>(usage.ru_maxrss);  // KiB on Linux
#endif
}

double process_cpu_seconds() {
#if defined(_WIN32)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // FILETIME counts 100-nanosecond units; kernel and user time together give the process's CPU
    // seconds.
    return (ticks(kernel) + ticks(user)) * 100e-9;
#else
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

}  // namespace zorb_bench

void* operator new(std::size_t size) {
    if (void* p = zorb_bench::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = zorb_bench::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return zorb_bench::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return zorb_bench::allocate(size); }
void operator delete(void* p) noexcept { zorb_bench::release(p); }
void operator delete[](void* p) noexcept { zorb_bench::release(p); }
void operator delete(void* p, std::size_t) noexcept { zorb_bench::release(p); }
void operator delete[](void* p, std::size_t) noexcept { zorb_bench::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { zorb_bench::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { zorb_bench::release(p); }

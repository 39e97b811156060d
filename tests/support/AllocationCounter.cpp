/*
 * Counts heap allocations per thread by replacing the global operator new and delete forms. On
 * glibc builds without address or thread sanitizer it also replaces malloc, calloc, realloc and
 * the aligned allocators, each forwarding to glibc's internal __libc_ functions. Every replacement
 * calls noteAllocation, which adds to a thread_local total only while at least one
 * AllocationCounter on that thread is alive. A counter records that total when constructed, and
 * getCount returns the growth since then, so allocations on other threads never appear. Frees are
 * not counted.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // A depth rather than a flag, so nested counters on one thread keep counting until the
    // outermost one is destroyed; an inner counter's allocations also appear in the outer one's
    // count.
    thread_local int countingDepth = 0;
    thread_local std::int64_t allocationsOnThisThread = 0;

    void noteAllocation() noexcept
    {
        if (countingDepth > 0)
            ++allocationsOnThisThread;
    }
}

// The running total never resets, so each counter stores where it started and getCount reports a
// difference.
AllocationCounter::AllocationCounter() noexcept : start (allocationsOnThisThread)
{
    ++countingDepth;
}

AllocationCounter::~AllocationCounter()
{
    --countingDepth;
}

std::int64_t AllocationCounter::getCount() const noexcept
{
    return allocationsOnThisThread - start;
}

//==============================================================================
// The sanitizers interpose malloc themselves; replacing it under them would hide memory from them.
#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__) && ! defined (__has_feature)
 #define GATE_COUNT_MALLOC 1
#elif defined (__has_feature)
 #if ! __has_feature (address_sanitizer) && ! __has_feature (thread_sanitizer)
  // Reached only where __has_feature exists and reports neither sanitizer.
  #define GATE_COUNT_MALLOC 1
 #endif
#endif

#if GATE_COUNT_MALLOC && defined (__GLIBC__)
// Declares glibc's internal allocator functions so the replacements reach the real allocator
// without calling back into themselves.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}
#endif

void* operator new (std::size_t size)
{
    noteAllocation();
    // A zero-byte request still takes one byte, so the result is a distinct non-null pointer as
    // operator new requires.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // Array forms forward to the scalar forms, which do the counting.
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* p = nullptr;
    const auto a = static_cast<std::size_t> (alignment);
    // posix_memalign rejects alignments below sizeof (void*), so smaller requests are raised to
    // it.
    if (posix_memalign (&p, a < sizeof (void*) ? sizeof (void*) : a, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

// Every form releases with free, which matches memory obtained from malloc and from posix_memalign
// alike.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#pragma once

#include <cstdint>

/** Counts heap allocations made by the current thread while a scope is open.

    The test binary that links AllocationCounter.cpp replaces the global allocation functions (and,
    without sanitizers, malloc and its relatives), so allocations inside JUCE count too.
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::int64_t getCount() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::int64_t start;
};

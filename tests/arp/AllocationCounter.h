#pragma once

#include <cstddef>

namespace zt::test
{

// Counts this thread's heap allocations while an instance is alive, so a test can show that a
// steady-state block allocates nothing: the global operator new, and also malloc, calloc,
// realloc and the aligned forms (the framework's MIDI buffers and arrays allocate through
// them). Under a sanitizer, which owns malloc itself, only operator new is counted.
class CountAllocations
{
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

    std::size_t count() const;
    // Whether malloc and its relatives are counted too (not under a sanitizer).
    static bool seesMalloc();

private:
    std::size_t startCount;
};

// Counts the mutex locks this thread takes (pthread_mutex_lock and trylock: every std::mutex and
// every juce::CriticalSection) while an instance is alive. Not available under a sanitizer,
// which intercepts the same functions; `available()` says whether the count means anything.
class CountLocks
{
public:
    CountLocks();
    ~CountLocks();
    CountLocks(const CountLocks&) = delete;
    CountLocks& operator=(const CountLocks&) = delete;

    std::size_t count() const;
    static bool available();

private:
    std::size_t startCount;
};

} // namespace zt::test

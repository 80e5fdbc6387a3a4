#pragma once

#include <cstddef>

namespace zt::test
{

// Counts the global operator new calls made by this thread while an instance is alive, so a
// test can show that a steady-state block allocates nothing. (The framework's MIDI buffers
// allocate through malloc and are not seen here; the arpeggiator reserves them up front.)
class CountAllocations
{
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

    std::size_t count() const;

private:
    std::size_t startCount;
};

} // namespace zt::test

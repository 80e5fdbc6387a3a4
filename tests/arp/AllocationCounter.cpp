#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so that allocations of other threads never disturb a measurement.
thread_local int countingDepth = 0;
thread_local std::size_t allocationCount = 0;

void* allocate(std::size_t size)
{
    if (countingDepth > 0)
        ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// The test program's global allocation functions: the standard behaviour, plus a count.
void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace zt::test
{

CountAllocations::CountAllocations() : startCount(allocationCount)
{
    ++countingDepth;
}

CountAllocations::~CountAllocations()
{
    --countingDepth;
}

std::size_t CountAllocations::count() const
{
    return allocationCount - startCount;
}

} // namespace zt::test

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// A sanitizer replaces malloc and the pthread functions itself; a second replacement here would
// bypass it. Under one, only operator new is counted and the lock count is unavailable.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZO_SANITIZED_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZO_SANITIZED_RUNTIME 1
#endif
#endif

#if !defined(ZO_SANITIZED_RUNTIME) && defined(__GLIBC__)
#define ZO_COUNT_C_RUNTIME 1
#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace
{
// Per thread, so that other threads never disturb a measurement. Plain integers in static
// thread storage: reading them allocates nothing, even from inside malloc.
thread_local int countingDepth = 0;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;

inline void noteAllocation()
{
    if (countingDepth > 0)
        ++allocationCount;
}

void* allocate(std::size_t size)
{
    noteAllocation();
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

#if ZO_COUNT_C_RUNTIME
namespace
{
// The mutex functions below are counted and forwarded to the C library's. The library's own
// internal locking does not come through them, so resolving the originals cannot recurse.
using MutexFunction = int (*)(pthread_mutex_t*);

// Resolved on first use, without a guarded static (whose guard might itself lock); two threads
// racing here store the same address.
int forward(std::atomic<MutexFunction>& function, const char* name, pthread_mutex_t* mutex)
{
    auto f = function.load(std::memory_order_relaxed);
    if (f == nullptr)
    {
        f = reinterpret_cast<MutexFunction>(dlsym(RTLD_NEXT, name));
        function.store(f, std::memory_order_relaxed);
    }
    if (countingDepth > 0)
        ++lockCount;
    return f(mutex);
}

std::atomic<MutexFunction> originalLock { nullptr };
std::atomic<MutexFunction> originalTryLock { nullptr };

} // namespace

// The C allocation functions of this program, forwarded to the C library's own. (operator new
// above calls malloc too, so a `new` counts twice; any count above zero is a fault all the same.)
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *result = p;
        return 0;
    }

    void free(void* p) noexcept
    {
        __libc_free(p);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        return forward(originalLock, "pthread_mutex_lock", mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept
    {
        return forward(originalTryLock, "pthread_mutex_trylock", mutex);
    }
}
#endif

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

bool CountAllocations::seesMalloc()
{
    return CountLocks::available();
}

CountLocks::CountLocks() : startCount(lockCount)
{
    ++countingDepth;
}

CountLocks::~CountLocks()
{
    --countingDepth;
}

std::size_t CountLocks::count() const
{
    return lockCount - startCount;
}

bool CountLocks::available()
{
#if ZO_COUNT_C_RUNTIME
    return true;
#else
    return false;
#endif
}

} // namespace zt::test

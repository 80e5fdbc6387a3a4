#include "fx/DcBlocker.h"

#include "common/Lanes.h"

ZT_LANES_KERNELS

namespace zt
{

namespace
{
// The OR of every sample's bits; inlined into both entry points, so compiled for each one's
// instruction set.
inline __attribute__((always_inline)) bool noBitSet(const float* x, int count) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t b;
        std::memcpy(&b, x + i, sizeof b);
        bits |= b;
    }
    return bits == 0;
}

bool noBitSetNarrow(const float* x, int count) noexcept
{
    return noBitSet(x, count);
}

ZT_LANES_AVX2 bool noBitSetWide(const float* x, int count) noexcept
{
    return noBitSet(x, count);
}
} // namespace

bool DcBlocker::allPositiveZero(const float* x, int count, bool wide) noexcept
{
    return wide ? noBitSetWide(x, count) : noBitSetNarrow(x, count);
}

bool DcBlocker::wideCheckAvailable() noexcept
{
    return cpuHasAvx2();
}

} // namespace zt

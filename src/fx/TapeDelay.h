#pragma once

#include "fx/FxShared.h"

namespace zt
{

// Pass-through stand-in with the stage interface of FxShared.h, so the chain builds and runs
// until the real stage replaces this file.
class TapeDelay
{
public:
    void prepare (double) noexcept {}
    void reset() noexcept {}
    void beginBlock (const FxSettings&) noexcept {}
    void process (double*, double*, int) noexcept {}
};

} // namespace zt

#pragma once

#include <stdexcept>
#include <string>

namespace zt::render
{

// Bad input or an output that cannot be written. The renderer prints the message as its one line
// of complaint and exits with status 2, so the text names what is wrong and, where it helps,
// what would be accepted instead.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace zt::render

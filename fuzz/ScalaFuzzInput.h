#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How one fuzz input holds a Scala scale and, optionally, its keyboard mapping: the scale's text,
// then a zero byte and the mapping's text. Shared by the fuzzer and the seed writer.
namespace zo::fuzz
{

struct ScalaInput
{
    std::string_view scale;
    std::string_view map;
    bool hasMap = false;
};

inline ScalaInput splitScalaInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto zero = all.find('\0');
    if (zero == std::string_view::npos)
        return { all, {}, false };
    return { all.substr(0, zero), all.substr(zero + 1), true };
}

} // namespace zo::fuzz

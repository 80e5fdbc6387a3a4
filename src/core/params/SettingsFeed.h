#pragma once

#include "common/ArpSettings.h"
#include "engine/EngineSettings.h"
#include "fx/FxShared.h"

#include <cmath>
#include <type_traits>

// How a parameter's raw value reaches the settings records the audio thread reads each block.
// Every row of the parameter table names the field (or fields) it writes; a block then copies all
// values by one loop over the table.
namespace zt::params
{

// How a raw value is read: rounded to the nearest integer (halves away from zero) for indices and
// whole numbers, as a switch that is on above one half, or as it is.
inline int rounded(float raw) noexcept
{
    return (int) std::lround(raw);
}
inline bool isOn(float raw) noexcept
{
    return raw > 0.5f;
}

template <class Field>
Field readAs(float raw) noexcept
{
    if constexpr (std::is_same_v<Field, bool>)
        return isOn(raw);
    else if constexpr (std::is_same_v<Field, int>)
        return rounded(raw);
    else
        return raw;
}

// The writers a parameter feeds, at most one per record; none for a parameter the processor reads
// itself (hold, which it combines with the pedal).
struct Feed
{
    void (*engine)(EngineSettings&, float raw) noexcept = nullptr;
    void (*arp)(ArpSettings&, float raw) noexcept = nullptr;
    void (*fx)(FxSettings&, float raw) noexcept = nullptr;
};

namespace detail
{
template <class Member>
struct MemberOf;

template <class Record, class Field>
struct MemberOf<Field Record::*>
{
    using RecordType = Record;
    using FieldType = Field;
};

template <auto member>
void write(typename MemberOf<decltype(member)>::RecordType& record, float raw) noexcept
{
    record.*member = readAs<typename MemberOf<decltype(member)>::FieldType>(raw);
}
} // namespace detail

// The feed of a field that takes the value as it is read: to<&EngineSettings::fc>().
template <auto member>
constexpr Feed to() noexcept
{
    using Record = typename detail::MemberOf<decltype(member)>::RecordType;
    Feed feed;
    if constexpr (std::is_same_v<Record, EngineSettings>)
        feed.engine = &detail::write<member>;
    else if constexpr (std::is_same_v<Record, ArpSettings>)
        feed.arp = &detail::write<member>;
    else
        feed.fx = &detail::write<member>;
    return feed;
}

// A parameter that feeds two records (the panel tempo drives the arpeggiator and the delay).
constexpr Feed both(Feed a, Feed b) noexcept
{
    return { a.engine ? a.engine : b.engine, a.arp ? a.arp : b.arp, a.fx ? a.fx : b.fx };
}

constexpr Feed readByProcessor() noexcept
{
    return {};
}

} // namespace zt::params

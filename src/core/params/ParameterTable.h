#pragma once

#include "ChoiceNames.h"
#include "SettingsFeed.h"
#include "ValueText.h"

#include <string_view>
#include <vector>

// Every host parameter of the instrument in one table: identifier, host name, kind, range,
// default, display law and the settings field it feeds. The host parameters, the per-block
// settings, the panel's value texts, the renderer's listing and the LV2 units are all built from
// it. Identifiers and their order are what saved states, host automation and controller
// mappings refer to: rows are only ever appended.
namespace zt::params
{

enum class Kind
{
    continuous, // a float over [start, end], optionally in steps of `interval`
    toggle,     // a switch, on above one half
    choice,     // an index into `choices`
    integer     // whole numbers from start to end
};

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, defaultValue;
    const Law* law;
    Feed feed;
    float interval = 0.0f;
    // A positive centre skews the range so that this value sits at mid-travel.
    float centre = 0.0f;
    Names choices {};
    // The engine keeps this value per key, so a host may modulate it key by key (CLAP's
    // polyphonic modulation) as well as as a whole.
    bool perKey = false;

    // The skew of the host's range: 1 (linear) unless a centre is given.
    float skew() const noexcept;
    bool isStepped() const noexcept { return kind != Kind::continuous || interval > 0.0f; }
};

// Every row in host order.
const std::vector<Row>& table();

// The row of an identifier, or nullptr.
const Row* find(std::string_view id);

// The LV2 unit of a row's raw value ("db", "s", "bpm"), or nullptr when the value a host sends is
// a position or an index rather than a quantity in a unit.
const char* lv2Unit(const Row& row);

} // namespace zt::params

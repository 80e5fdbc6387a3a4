#pragma once

#include "RenderOptions.h"

#include "temperament/Temperaments.h"

#include <optional>
#include <string>

namespace zt::render
{

// The tuning --temperament asks for: a built-in temperament by its name (moved to
// --temperament-root), or a Scala file. Nothing when the option is not given. Throws RenderError
// for an unknown name or a file the instrument refuses, naming the line at fault.
std::optional<temperament::Cents> temperamentToApply(const RenderOptions& options);

// The built-in temperaments' names for --help, comma-separated.
std::string builtinTemperamentNames();

} // namespace zt::render

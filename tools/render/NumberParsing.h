#pragma once

#include <string>

namespace zt::render
{

// Strict number reading for command-line values: the whole text must be the number (no trailing
// characters, no empty text), and the result must be finite. `what` names the value in the
// error message, e.g. "--rate".
double parseNumber(const std::string& text, const std::string& what);
long long parseWholeNumber(const std::string& text, const std::string& what);

} // namespace zt::render

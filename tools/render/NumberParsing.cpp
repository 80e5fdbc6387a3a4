#include "NumberParsing.h"

#include "RenderError.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zt::render
{

namespace
{
// The C conversions skip leading blanks and stop quietly at the first character they cannot
// use; a command-line value is only a number when every character of it was consumed.
bool isWholeText(const std::string& text, const char* end)
{
    return !text.empty() && !std::isspace(static_cast<unsigned char>(text.front())) && end == text.c_str() + text.size()
           && errno != ERANGE;
}
} // namespace

double parseNumber(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);

    // strtod also accepts "inf" and "nan": neither is a usable setting.
    if (!isWholeText(text, end) || !std::isfinite(value))
        throw RenderError("bad number '" + text + "' for " + what);
    return value;
}

long long parseWholeNumber(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);

    if (!isWholeText(text, end))
        throw RenderError("bad whole number '" + text + "' for " + what);
    return value;
}

} // namespace zt::render

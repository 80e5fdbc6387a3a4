#pragma once

#include <string>

namespace zo::standalone
{

// Why the standalone app cannot open a window here, in a few words for the user ("DISPLAY is not
// set ..."); empty when an X display can be opened. The framework's own start-up does not cope
// with a missing display: it logs assertions and then crashes, so the app asks first.
std::string displayProblem();

} // namespace zo::standalone

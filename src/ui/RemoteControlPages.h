#pragma once

#include <array>
#include <string>
#include <vector>

// The pages of eight controls that a hardware controller or a host's device panel shows (CLAP's
// remote controls). They follow the panel: its modules in their order, each control in the
// module's own order (of a modulation slot, its amount). A module with more than eight controls takes as many pages as it needs;
// neighbouring small modules of the same panel row share a page while they fit.
namespace remote_pages
{

constexpr int controlsPerPage = 8;

struct Page
{
    std::string section; // the panel row's first module on the page
    std::string name;    // the modules on the page, joined by " + "; "1/2", "2/2" for a split module
    std::array<std::string, controlsPerPage> ids {}; // parameter identifiers; empty slots stay ""
};

// Built once from the panel layout.
const std::vector<Page>& pages();

} // namespace remote_pages

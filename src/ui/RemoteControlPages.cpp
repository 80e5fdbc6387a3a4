#include "RemoteControlPages.h"

#include "PanelLayout.h"

namespace remote_pages
{

namespace
{

// The parameters a module's controls move, in the module's order; displays move none. A
// modulation slot gives its amount, a knob beside the module's other knobs; its source is a
// choice made once, on the panel.
std::vector<std::string> moduleParameters(const panel_layout::Module& module)
{
    using panel_layout::Kind;
    std::vector<std::string> ids;
    for (const auto& control : module.controls)
    {
        switch (control.kind)
        {
            case Kind::knobRow:
                for (const auto& knob : control.row)
                    ids.emplace_back(knob.id);
                break;
            case Kind::modSlot: ids.emplace_back(control.amountId); break;
            case Kind::scope:
            case Kind::keyboard:
            case Kind::arpInfo:
            case Kind::delayInfo: break;
            case Kind::knob:
            case Kind::smallKnob:
            case Kind::combo:
            case Kind::toggle:
            case Kind::effectOn:
            case Kind::fader: ids.emplace_back(control.id); break;
        }
    }
    return ids;
}

std::vector<Page> build()
{
    std::vector<Page> result;
    Page open;
    int openCount = 0, openChain = -1;
    const auto flush = [&]
    {
        if (openCount > 0)
            result.push_back(open);
        open = {};
        openCount = 0;
    };

    for (const auto& module : panel_layout::modules())
    {
        const auto ids = moduleParameters(module);
        const int n = (int) ids.size();
        if (n == 0)
            continue;
        if (n > controlsPerPage)
        {
            flush();
            const int parts = (n + controlsPerPage - 1) / controlsPerPage;
            for (int part = 0; part < parts; ++part)
            {
                Page page;
                page.section = module.title;
                page.name = std::string(module.title) + " " + std::to_string(part + 1) + "/" + std::to_string(parts);
                for (int i = 0; i < controlsPerPage && part * controlsPerPage + i < n; ++i)
                    page.ids[(size_t) i] = ids[(size_t) (part * controlsPerPage + i)];
                result.push_back(page);
            }
            openChain = -1;
            continue;
        }
        // Small modules share a page with their neighbours in the same row while they fit.
        if (openCount + n > controlsPerPage || module.chain != openChain)
            flush();
        if (openCount == 0)
        {
            open.section = module.title;
            open.name = module.title;
        }
        else
        {
            open.name += std::string(" + ") + module.title;
        }
        for (const auto& id : ids)
            open.ids[(size_t) openCount++] = id;
        openChain = module.chain;
    }
    flush();
    return result;
}

} // namespace

const std::vector<Page>& pages()
{
    static const std::vector<Page> table = build();
    return table;
}

} // namespace remote_pages

/*
 * Resolves the temperament option to a tuning. Built-in names are tried first, so one wins over a
 * file of the same name; other text is taken as a path from the working directory. Failures are
 * thrown as RenderError.
 */
#include "TemperamentOption.h"

#include "RenderError.h"

#include "plugin/TemperamentFiles.h"

#include <juce_core/juce_core.h>

namespace zt::render
{

std::optional<temperament::Cents> temperamentToApply(const RenderOptions& options)
{
    if (options.temperament.empty())
        return std::nullopt;
    // Without a root the temperament stays on 0, which is C.
    if (const auto* builtin = temperament::findBuiltin(options.temperament))
        return temperament::onRoot(temperament::deviations(builtin->which), options.temperamentRoot.value_or(0));

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.temperament);
    if (!file.existsAsFile())
        throw RenderError("--temperament " + options.temperament + " is neither a temperament ("
                          + builtinTemperamentNames() + ") nor a file");
    if (options.temperamentRoot)
        throw RenderError(
            "--temperament-root moves a built-in temperament; a Scala file places its degree 0 with a .kbm");
    const auto imported = importScala(file, temperament::Language::english);
    // An import without a tuning explains itself in problem, which becomes the error text.
    if (!imported.tuning)
        throw RenderError("--temperament " + imported.problem.toStdString());
    return imported.tuning;
}

std::string builtinTemperamentNames()
{
    std::string names;
    // Built from the same table that findBuiltin serves, so messages follow its contents.
    for (const auto& builtin : temperament::builtins())
        names += (names.empty() ? "" : ", ") + std::string(builtin.id);
    return names;
}

} // namespace zt::render

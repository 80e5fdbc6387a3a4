/*
 * Carries one twelve-note tuning between the plugin's trim parameters and Scala files on disk.
 * Import parses a scale, then an optional mapping beside it, and combines the two into a tuning;
 * it stops at the first problem and returns it worded in the requested language. Export writes the
 * pair. Neither touches the parameters, which are read by trimTuning and set by applyTrimTuning.
 */
#include "TemperamentFiles.h"

namespace zt
{

namespace
{
// Scala files are a few hundred bytes; anything this large is not one.
constexpr juce::int64 largestScalaFile = 1 << 20;

juce::String trimId(int pitchClass)
{
    return "t" + juce::String(pitchClass);
}

bool readText(const juce::File& file, std::string& text)
{
    // A file of exactly 1,048,576 bytes still passes. The size is checked before loading, so a
    // huge file picked by mistake is never read into memory.
    if (!file.existsAsFile() || file.getSize() > largestScalaFile)
        return false;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return false;
    // Taking the length from the block keeps a zero byte in the file from cutting the text short.
    text.assign(static_cast<const char*>(bytes.getData()), bytes.getSize());
    return true;
}

juce::String unreadable(const juce::File& file, temperament::Language language)
{
    return file.getFileName()
           + (language == temperament::Language::italian ? ": file illeggibile" : ": cannot be read");
}

juce::String unwritable(const juce::File& file, temperament::Language language)
{
    return file.getFileName()
           + (language == temperament::Language::italian ? ": scrittura non riuscita" : ": cannot be written");
}

juce::String refusal(const juce::File& scale, const juce::File& map, const temperament::ScalaProblem& problem,
                     temperament::Language language)
{
    const auto& file = problem.file == temperament::ScalaFileKind::scale ? scale : map;
    return file.getFileName() + ", " + juce::String(temperament::describe(problem, language));
}
} // namespace

temperament::Cents trimTuning(juce::AudioProcessorValueTreeState& parameters)
{
    // Starts at zero, so a pitch class whose parameter is not found stays at 0 cents.
    temperament::Cents tuning {};
    for (int p = 0; p < temperament::pitchClasses; ++p)
        if (auto* value = parameters.getRawParameterValue(trimId(p)))
            tuning[(size_t) p] = temperament::centsFor(value->load());
    return tuning;
}

void applyTrimTuning(juce::AudioProcessorValueTreeState& parameters, const temperament::Cents& tuning)
{
    for (int p = 0; p < temperament::pitchClasses; ++p)
        if (auto* trim = parameters.getParameter(trimId(p)))
        {
            trim->beginChangeGesture();
            // trimFor's result is in the parameter's own range, while the host call expects 0 to
            // 1, hence the conversion.
            trim->setValueNotifyingHost(trim->convertTo0to1((float) temperament::trimFor(tuning[(size_t) p])));
            trim->endChangeGesture();
        }
}

ScalaImport importScala(const juce::File& scale, temperament::Language language)
{
    ScalaImport result;
    std::string scaleText;
    if (!readText(scale, scaleText))
    {
        result.problem = unreadable(scale, language);
        return result;
    }
    const auto parsedScale = temperament::parseScale(scaleText);
    if (!parsedScale.ok())
    {
        result.problem = refusal(scale, {}, *parsedScale.problem, language);
        return result;
    }

    std::optional<temperament::KeyboardMap> map;
    // "Just.scl" looks for "Just.kbm". A missing mapping is accepted, but one that exists and
    // cannot be read or parsed refuses the whole import.
    const auto mapFile = scale.withFileExtension("kbm");
    if (mapFile.existsAsFile())
    {
        std::string mapText;
        if (!readText(mapFile, mapText))
        {
            result.problem = unreadable(mapFile, language);
            return result;
        }
        const auto parsedMap = temperament::parseKeyboardMap(mapText);
        if (!parsedMap.ok())
        {
            result.problem = refusal(scale, mapFile, *parsedMap.problem, language);
            return result;
        }
        map = parsedMap.value;
        result.keyboardMap = mapFile;
    }

    const auto tuning = temperament::tuningOf(parsedScale.value, map ? &*map : nullptr);
    if (!tuning.ok())
    {
        result.problem = refusal(scale, mapFile, *tuning.problem, language);
        return result;
    }
    // Set only here, so every earlier return leaves the tuning absent. keyboardMap may already be
    // filled when tuningOf refuses, so it does not tell success.
    result.tuning = tuning.value;
    return result;
}

juce::String exportScala(const juce::File& scale, const temperament::Cents& tuning, temperament::Language language)
{
    const auto mapFile = scale.withFileExtension("kbm");
    const auto description = "ZO-3100: " + scale.getFileNameWithoutExtension();
    // Both files are written as UTF-8 without a byte order mark, with bare line feeds on every
    // platform.
    if (!scale.replaceWithText(temperament::scaleText(tuning, description.toStdString()), false, false, "\n"))
        return unwritable(scale, language);
    if (!mapFile.replaceWithText(temperament::keyboardMapText(tuning), false, false, "\n"))
        return unwritable(mapFile, language);
    return {};
}

} // namespace zt

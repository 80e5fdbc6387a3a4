#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Finds the built plug-in on disk in one format, as a host's scan would, and opens instances of
// it. The format object lives as long as the loader, as a host keeps it.
namespace zotest
{

enum class Format { VST3, LV2 };

inline std::string formatName(Format f) { return f == Format::VST3 ? "VST3" : "LV2"; }

struct PluginLoader
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::PluginDescription> description;

    explicit PluginLoader(Format f)
    {
        juce::String fileOrIdentifier;
        if (f == Format::VST3)
        {
            format = std::make_unique<juce::VST3PluginFormat>();
            // The binary sits in <bundle>/Contents/x86_64-linux; the host is given the bundle.
            fileOrIdentifier = juce::File(ZO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
        }
        else
        {
            format = std::make_unique<juce::LV2PluginFormat>();
            // JUCE's LV2 host ignores LV2_PATH: scan the bundle's folder with the instance that loads it.
            const juce::FileSearchPath path(juce::File(ZO_LV2_BUNDLE).getParentDirectory().getFullPathName());
            for (const auto& id : format->searchPathsForPlugins(path, true, false))
                if (id.contains(ZO_LV2_URI))
                    fileOrIdentifier = id;
        }
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile(types, fileOrIdentifier);
        if (!types.isEmpty())
            description = std::make_unique<juce::PluginDescription>(*types[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> open(double sampleRate, int blockSize) const
    {
        if (description == nullptr)
            return nullptr;
        juce::String error;
        auto instance = format->createInstanceFromDescription(*description, sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << "could not instantiate: " << error;
        return instance;
    }
};

} // namespace zotest

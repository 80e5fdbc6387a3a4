#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points the user's home (and with it the application-data directory) at a fresh temporary
// folder for the lifetime of the object, so tests never read or write the real default mapping
// file. Create it before any processor: the constructor loads the default mappings. The folder
// name is unique, since CTest runs many test processes side by side.
class TemporaryHome
{
public:
    TemporaryHome()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("zo3100-home-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        if (const char* home = std::getenv("HOME"))
        {
            hadHome = true;
            previousHome = home;
        }
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (hadHome)
            ::setenv("HOME", previousHome.toRawUTF8(), 1);
        else
            ::unsetenv("HOME");
        folder.deleteRecursively();
    }

    const juce::File& path() const { return folder; }

private:
    juce::File folder;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE(TemporaryHome)
};

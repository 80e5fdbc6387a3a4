// The standalone app's application: the framework's standalone window around the instrument,
// opened at a size that fits the screen (the size last used, at most), with Ctrl+Q to quit.
#include "ui/PluginEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{

// Kept in the app's own settings file beside the audio and MIDI setup, never in the plug-in state.
const char* const widthKey = "editorWidth";
const char* const heightKey = "editorHeight";

class StandaloneApp : public juce::JUCEApplication, private juce::KeyListener
{
public:
    StandaloneApp()
    {
        // The same settings file the framework's own standalone app keeps.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        settings.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        window = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            settings.getUserSettings(), false);
        fitToScreen();
        window->addKeyListener(this);
        window->setVisible(true);
    }

    void shutdown() override
    {
        if (auto* editor = activeEditor())
        {
            settings.getUserSettings()->setValue(widthKey, editor->getWidth());
            settings.getUserSettings()->setValue(heightKey, editor->getHeight());
        }
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // An open menu or prompt closes first; then the app asks again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::AudioProcessorEditor* activeEditor() const
    {
        auto* processor = window != nullptr ? window->getAudioProcessor() : nullptr;
        return processor != nullptr ? processor->getActiveEditor() : nullptr;
    }

    // The window as large as the screen's free area allows (the title bar, the system's panels
    // and the window's frame included), at most the size last used, and wholly on that screen.
    void fitToScreen()
    {
        auto* editor = activeEditor();
        if (editor == nullptr)
            return;
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds());
        if (display == nullptr)
            return;
        const auto screen = display->userArea;
        auto frame = juce::BorderSize<int>();
        if (auto* peer = window->getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                frame = *size;
        const int chromeWidth = window->getWidth() - editor->getWidth() + frame.getLeftAndRight();
        const int chromeHeight = window->getHeight() - editor->getHeight() + frame.getTopAndBottom();

        auto* stored = settings.getUserSettings();
        const juce::Point<int> largest { stored->getIntValue(widthKey, ZTEditor::initialWidth),
                                         stored->getIntValue(heightKey, ZTEditor::initialHeight) };
        const auto size = ZTEditor::sizeFitting(screen.withTrimmedRight(chromeWidth).withTrimmedBottom(chromeHeight),
                                                { juce::jmin(largest.x, ZTEditor::maxWidth),
                                                  juce::jmin(largest.y, ZTEditor::maxHeight) });
        editor->setSize(size.x, size.y);

        auto bounds = window->getBounds();
        bounds.setPosition(juce::jlimit(screen.getX(), juce::jmax(screen.getX(), screen.getRight() - bounds.getWidth()), bounds.getX()),
                           juce::jlimit(screen.getY() + frame.getTop(),
                                        juce::jmax(screen.getY() + frame.getTop(), screen.getBottom() - bounds.getHeight() - frame.getBottom()),
                                        bounds.getY()));
        window->setBounds(bounds);
    }

    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key == juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0))
        {
            systemRequestedQuit();
            return true;
        }
        return false;
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};

} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}

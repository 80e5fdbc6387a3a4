#include "StandaloneApp.h"

#include "JackMidiInput.h"
#include "ui/Panel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace zo::standalone
{

namespace
{
    // Matches the JACK device type's "system" device (the server's own ports). JUCE lists ALSA
    // first and would open ALSA beside a running JACK server; naming JACK's device makes a fresh
    // app start on JACK. Saved device settings always win over this.
    constexpr const char* jackSystemDevice = "system";

    const char* const noDeviceMessage = "Nessun dispositivo audio aperto: scegline uno in Options > Audio/MIDI Settings";

    // Follows the audio device: the JACK MIDI input lives while a device runs (its collector is
    // reset for the device's rate then), and the panel's status line says when none is open.
    class DeviceWatch : private juce::ChangeListener
    {
    public:
        explicit DeviceWatch(juce::StandalonePluginHolder& holderToWatch) : holder(holderToWatch)
        {
            holder.deviceManager.addChangeListener(this);
            update();
        }

        ~DeviceWatch() override
        {
            holder.deviceManager.removeChangeListener(this);
            midi.reset();
            Panel::setStandingMessage({});
        }

    private:
        void changeListenerCallback(juce::ChangeBroadcaster*) override { update(); }

        void update()
        {
            auto* device = holder.deviceManager.getCurrentAudioDevice();
            const bool running = device != nullptr && device->isPlaying();
            Panel::setStandingMessage(running ? juce::String() : juce::String(noDeviceMessage));
            if (! running)
                midi.reset();
            else if (midi == nullptr)
                midi = JackMidiInput::open(holder.player.getMidiMessageCollector());
        }

        juce::StandalonePluginHolder& holder;
        std::unique_ptr<JackMidiInput> midi;
    };

    class Application : public juce::JUCEApplication
    {
    public:
        Application()
        {
            // Where the framework's own standalone app keeps its settings, so they carry over.
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
            options.folderName = "~/.config";
            settings.setStorageParameters(options);
        }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted(const juce::String&) override {}

        void initialise(const juce::String&) override
        {
            const juce::String preferredDevice = JackMidiInput::serverIsRunning() ? jackSystemDevice : "";
            window = std::make_unique<juce::StandaloneFilterWindow>(
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                settings.getUserSettings(), false, preferredDevice);
            watch = std::make_unique<DeviceWatch>(*window->pluginHolder);
            window->setVisible(true);
        }

        void shutdown() override
        {
            watch.reset();
            window.reset();
            settings.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->pluginHolder->savePluginState();
            quit();
        }

    private:
        juce::ApplicationProperties settings;
        std::unique_ptr<juce::StandaloneFilterWindow> window;
        std::unique_ptr<DeviceWatch> watch;
    };
} // namespace

juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}

} // namespace zo::standalone

#include "StandaloneApp.h"

#include "JackDevice.h"
#include "ui/Panel.h"
#include "ui/PluginEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>

namespace zo::standalone
{

namespace
{
// The key under which the framework's standalone holder keeps the device settings, and a
// setting that names no device: the holder opens its device as it is made, before the app
// can add its JACK type, so it is made with this in place and opens nothing.
constexpr const char* audioSetupKey = "audioSetup";
constexpr const char* noDeviceSetup =
    "<DEVICESETUP deviceType=\"\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>";

const char* const noDeviceMessage = "Nessun dispositivo audio aperto: scegline uno in Options > Audio/MIDI Settings";

// Makes the framework's standalone window with the app's JACK device type in place of the
// framework's: the window is made opening no device, the type is added, and only then are
// the saved device settings applied. JUCE lists ALSA first and would open ALSA beside a
// running JACK server: a fresh app (no saved settings) asks for JACK's device when a server
// answers, so it starts on JACK.
std::unique_ptr<juce::StandaloneFilterWindow> makeWindow(const juce::String& name, juce::PropertiesFile& settings)
{
    const bool hadKey = settings.containsKey(audioSetupKey);
    const bool hadSetup = settings.getXmlValue(audioSetupKey) != nullptr;
    const juce::String savedSetup = settings.getValue(audioSetupKey);
    settings.setValue(audioSetupKey, juce::String(noDeviceSetup));
    auto window = std::make_unique<juce::StandaloneFilterWindow>(
        name, juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        &settings, false);
    if (hadKey)
        settings.setValue(audioSetupKey, savedSetup);
    else
        settings.removeValue(audioSetupKey);

    auto& holder = *window->pluginHolder;
    auto jack = createJackDeviceType(name, holder.player.getMidiMessageCollector());
    const juce::String preferredDevice = jack->getDeviceNames()[0]; // empty without a server
    holder.deviceManager.addAudioDeviceType(std::move(jack));
    holder.reloadAudioDeviceState(false, preferredDevice, nullptr);
    // The device manager would save the stand-in setting as if chosen: with nothing saved it
    // forgets it (keeping the device it opened), so a fresh app stays fresh until the user
    // picks a device, as the framework's own app does.
    if (!hadSetup)
        holder.deviceManager.initialiseWithDefaultDevices(0, holder.getNumOutputChannels());
    return window;
}

// Shows on the panel's status line when no audio device is open.
class DeviceWatch : private juce::ChangeListener
{
public:
    explicit DeviceWatch(juce::AudioDeviceManager& managerToWatch) : manager(managerToWatch)
    {
        manager.addChangeListener(this);
        update();
    }

    ~DeviceWatch() override
    {
        manager.removeChangeListener(this);
        Panel::setStandingMessage({});
    }

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override { update(); }

    void update()
    {
        auto* device = manager.getCurrentAudioDevice();
        const bool running = device != nullptr && device->isPlaying();
        Panel::setStandingMessage(running ? juce::String() : juce::String(noDeviceMessage));
    }

    juce::AudioDeviceManager& manager;
};

// A desktop ending its session (or a terminal's Ctrl-C) stops the app with a signal: it
// then quits as if its window were closed, saving its state and leaving JACK properly, where
// the default would end it on the spot. The handler only raises a flag; a timer acts on it.
volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void onStopSignal(int)
{
    stopSignalled = 1;
}

class StopSignalWatch : private juce::Timer
{
public:
    StopSignalWatch()
    {
        std::signal(SIGTERM, onStopSignal);
        std::signal(SIGINT, onStopSignal);
        startTimer(100);
    }

private:
    void timerCallback() override
    {
        if (stopSignalled != 0)
        {
            stopTimer();
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        }
    }
};

// The window's size is kept in the app's own settings file, beside the audio and MIDI
// setup, never in the plug-in state.
const char* const widthKey = "editorWidth";
const char* const heightKey = "editorHeight";

class Application : public juce::JUCEApplication, private juce::KeyListener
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
        window = makeWindow(getApplicationName(), *settings.getUserSettings());
        watch = std::make_unique<DeviceWatch>(window->pluginHolder->deviceManager);
        fitToScreen();
        window->addKeyListener(this);
        window->setVisible(true);
        stopSignals = std::make_unique<StopSignalWatch>();
    }

    void shutdown() override
    {
        stopSignals.reset();
        watch.reset();
        if (auto* editor = activeEditor())
        {
            settings.getUserSettings()->setValue(widthKey, editor->getWidth());
            settings.getUserSettings()->setValue(heightKey, editor->getHeight());
        }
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
    juce::AudioProcessorEditor* activeEditor() const
    {
        auto* processor = window != nullptr ? window->getAudioProcessor() : nullptr;
        return processor != nullptr ? processor->getActiveEditor() : nullptr;
    }

    // The window as large as the screen's free area allows (its title bar and frame
    // included), at most the size last used, and wholly on that screen.
    void fitToScreen()
    {
        auto* editor = activeEditor();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds());
        if (editor == nullptr || display == nullptr)
            return;
        const auto screen = display->userArea;
        auto frame = juce::BorderSize<int>();
        if (auto* peer = window->getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                frame = *size;
        const int chromeWidth = window->getWidth() - editor->getWidth() + frame.getLeftAndRight();
        const int chromeHeight = window->getHeight() - editor->getHeight() + frame.getTopAndBottom();

        auto* stored = settings.getUserSettings();
        const juce::Point<int> largest {
            juce::jmin(ZTEditor::maxWidth, stored->getIntValue(widthKey, ZTEditor::initialWidth)),
            juce::jmin(ZTEditor::maxHeight, stored->getIntValue(heightKey, ZTEditor::initialHeight))
        };
        const auto size =
            ZTEditor::sizeFitting(screen.withTrimmedRight(chromeWidth).withTrimmedBottom(chromeHeight), largest);
        editor->setSize(size.x, size.y);

        auto bounds = window->getBounds();
        const int top = screen.getY() + frame.getTop();
        bounds.setPosition(juce::jlimit(screen.getX(), juce::jmax(screen.getX(), screen.getRight() - bounds.getWidth()),
                                        bounds.getX()),
                           juce::jlimit(top,
                                        juce::jmax(top, screen.getBottom() - bounds.getHeight() - frame.getBottom()),
                                        bounds.getY()));
        window->setBounds(bounds);
    }

    // Ctrl+Q quits, as in the desktop's other applications.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0))
            return false;
        systemRequestedQuit();
        return true;
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<DeviceWatch> watch;
    std::unique_ptr<StopSignalWatch> stopSignals;
};
} // namespace

juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}

} // namespace zo::standalone

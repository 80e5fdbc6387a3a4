// zo3100-editor-shot: draws the editor at its initial size, as a host opens it, into a PNG.
// A chord is held for a moment first, so the keyboard's LEDs and the scope show the sound.
//
//   zo3100-editor-shot docs/editor.png
#include "ui/PluginEditor.h"

#include <iostream>
#include <memory>

namespace
{

void playChord(ZTProcessor& proc, double seconds)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 512;
    proc.prepareToPlay(sampleRate, block);
    for (const int note : { 48, 55, 60, 64, 67, 71 })
        proc.keyboardState.noteOn(1, note, 1.0f);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < (int) (seconds * sampleRate); done += block)
    {
        buffer.clear();
        midi.clear();
        proc.processBlock(buffer, midi);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zo3100-editor-shot OUT.png\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    auto proc = std::make_unique<ZTProcessor>();
    proc->setCurrentProgram(0);
    playChord(*proc, 0.6);

    std::unique_ptr<juce::AudioProcessorEditor> editor(proc->createEditorIfNeeded());
    auto* zt = dynamic_cast<ZTEditor*>(editor.get());
    zt->getPanel().refreshNow();
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    proc->editorBeingDeleted(editor.get());
    editor.reset();

    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream))
    {
        std::cerr << "zo3100-editor-shot: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}

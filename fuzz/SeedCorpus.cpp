// zo_fuzz_seeds DIR: writes the fuzzers' starting corpora, made by the instrument itself, into
// DIR/state (saved states), DIR/mapping (default mapping files), DIR/midi (MIDI files) and
// DIR/scala (Scala scales, some with a keyboard mapping after a zero byte).
#include "FuzzSupport.h"

#include "mapping/MappingFile.h"
#include "temperament/ScalaFile.h"

#include <iostream>

namespace
{

void writeStates(ZTProcessor& proc, const juce::File& folder)
{
    auto save = [&](const juce::String& name)
    {
        folder.getChildFile(name + ".state")
            .replaceWithData(zo::fuzz::stateOf(proc).getData(), zo::fuzz::stateOf(proc).getSize());
    };
    save("default");
    proc.applyGeneralMidiMap();
    proc.setCurrentProgram(7);
    save("program7-gm-map");
    proc.clearMappings();
    proc.armLearn(proc.controllerTable.indexOf("peak"));
    proc.controllerTable.handleController(3, 21, 64);
    proc.setCurrentProgram(30);
    save("program30-one-learnt");
}

void writeMappings(ZTProcessor& proc, const juce::File& folder)
{
    proc.clearMappings();
    zt::saveMappingFile(folder.getChildFile("empty.xml"), proc.controllerTable);
    proc.applyGeneralMidiMap();
    zt::saveMappingFile(folder.getChildFile("general-midi.xml"), proc.controllerTable);
    proc.startSequence(zt::ControllerTable::quickMapKnobs());
    for (int step = 0; step < 8; ++step)
        proc.controllerTable.handleController(15, 100 + step, 10 * step);
    zt::saveMappingFile(folder.getChildFile("quick-map-channel16.xml"), proc.controllerTable);
}

void writeMidiFiles(const juce::File& folder)
{
    // A chord with pedal, wheel and bend under a tempo change; and two tracks in SMPTE time.
    juce::MidiMessageSequence song;
    song.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0);
    for (int note : { 48, 52, 55 })
    {
        song.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
        song.addEvent(juce::MidiMessage::noteOff(1, note), 960);
    }
    song.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 120);
    song.addEvent(juce::MidiMessage::pitchWheel(2, 12000), 240);
    song.addEvent(juce::MidiMessage::tempoMetaEvent(250000), 480);
    song.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 1000);
    song.addEvent(juce::MidiMessage::endOfTrack(), 1200);
    song.updateMatchedPairs();

    juce::MidiFile beats;
    beats.setTicksPerQuarterNote(480);
    beats.addTrack(song);
    juce::MidiFile twoTracks;
    twoTracks.setTicksPerQuarterNote(96);
    twoTracks.addTrack(song);
    twoTracks.addTrack(song);

    auto write = [&](const juce::MidiFile& file, const char* name, bool smpte)
    {
        juce::MemoryOutputStream out;
        file.writeTo(out);
        juce::MemoryBlock bytes = out.getMemoryBlock();
        // The header's division as SMPTE time, 25 frames of 40 ticks (the framework's own
        // setter shifts a negative number, which the sanitizers rightly reject).
        if (smpte && bytes.getSize() > 13)
        {
            bytes[12] = (char) (juce::uint8) 0xE7;
            bytes[13] = 40;
        }
        folder.getChildFile(name).replaceWithData(bytes.getData(), bytes.getSize());
    };
    write(beats, "chord.mid", false);
    write(twoTracks, "smpte-two-tracks.mid", true);
}

// The instrument's own exports, with and without their mapping, and a scale written in ratios.
void writeScalaFiles(const juce::File& folder)
{
    using namespace zt::temperament;
    auto write = [&](const char* name, const std::string& text)
    { folder.getChildFile(name).replaceWithData(text.data(), text.size()); };
    const auto werckmeister = deviations(Builtin::werckmeisterIII);
    write("equal.scl", scaleText({}, "equabile"));
    write("werckmeister-with-map", scaleText(werckmeister, "Werckmeister III") + '\0' + keyboardMapText(werckmeister));
    write("just-ratios.scl",
          "! just\n5-limit\n 12\n!\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n");
    write("full-map-on-d",
          scaleText({}, "mappa") + '\0' + "12\n0\n127\n62\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zo_fuzz_seeds DIR\n";
        return 2;
    }
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    for (const char* sub : { "state", "mapping", "midi", "scala" })
        root.getChildFile(sub).createDirectory();

    const auto home = zo::fuzz::fuzzHome();
    {
        juce::ScopedJuceInitialiser_GUI framework;
        ZTProcessor proc;
        proc.prepareToPlay(48000.0, 256);
        writeStates(proc, root.getChildFile("state"));
        writeMappings(proc, root.getChildFile("mapping"));
        writeMidiFiles(root.getChildFile("midi"));
        writeScalaFiles(root.getChildFile("scala"));
    }
    home.deleteRecursively();
    return 0;
}

// zo3100-make-example-song: writes examples/song.mid, the short piece the README plays with
// zo3100-render --midi. The notes are written out below, so the file can be made again byte for
// byte (a test checks that the shipped file is exactly what this program writes).
//
// Nine bars at 96 bpm, 22.5 s: a slow pad progression, one chord a bar played twice through
// (Am add9, Fmaj7, Cmaj7/E, G6sus4), a melody above it from the third bar to the end, the
// sustain pedal over the last chord, and the mod wheel drawn up and back once. All notes lie on
// the instrument's keyboard (C2..B5); velocities vary as a player's would, although the
// instrument does not use them.
//
// Plain C++ without the framework: a standard MIDI file is a few chunks of bytes.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr int ticksPerQuarter = 480;
constexpr int bar = 4 * ticksPerQuarter;
constexpr int beatsPerMinute = 96;

struct Event
{
    int tick;
    std::vector<std::uint8_t> bytes;
};

void bigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void variableLength(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

// One track chunk: the events sorted by time (stable, so a note-off written before a note-on at
// the same tick stays first), each with its delta time, then the end-of-track event.
std::vector<std::uint8_t> trackChunk(std::vector<Event> events, int endTick)
{
    for (std::size_t i = 1; i < events.size(); ++i)
        for (std::size_t j = i; j > 0 && events[j].tick < events[j - 1].tick; --j)
            std::swap(events[j], events[j - 1]);

    std::vector<std::uint8_t> body;
    int now = 0;
    for (const auto& event : events)
    {
        variableLength(body, static_cast<std::uint32_t>(event.tick - now));
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
        now = event.tick;
    }
    variableLength(body, static_cast<std::uint32_t>(endTick - now));
    body.insert(body.end(), { 0xff, 0x2f, 0x00 });

    std::vector<std::uint8_t> chunk { 'M', 'T', 'r', 'k' };
    bigEndian(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<Event> metaEvent(std::uint8_t type, const std::string& text)
{
    std::vector<std::uint8_t> bytes { 0xff, type, static_cast<std::uint8_t>(text.size()) };
    bytes.insert(bytes.end(), text.begin(), text.end());
    return { { 0, bytes } };
}

void note(std::vector<Event>& events, int start, int length, int key, int velocity)
{
    events.push_back({ start, { 0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity) } });
    events.push_back({ start + length, { 0x80, static_cast<std::uint8_t>(key), 0 } });
}

void controller(std::vector<Event>& events, int tick, int number, int value)
{
    events.push_back({ tick, { 0xb0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value) } });
}

std::vector<std::uint8_t> song()
{
    // Tempo and time signature.
    auto conductor = metaEvent(0x03, "ZO-3100 example");
    const std::uint32_t microsecondsPerQuarter = 60000000 / beatsPerMinute;
    conductor.push_back({ 0,
                          { 0xff, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                            static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                            static_cast<std::uint8_t>(microsecondsPerQuarter) } });
    conductor.push_back({ 0, { 0xff, 0x58, 0x04, 4, 2, 24, 8 } });

    // The pad: one chord a bar through eight bars, the last one held by the pedal into the
    // melody's final bar.
    auto pad = metaEvent(0x03, "Pad");
    const std::vector<std::vector<int>> chords {
        { 45, 52, 59, 60, 64 }, // Am add9: A2 E3 B3 C4 E4
        { 41, 48, 57, 64 },     // Fmaj7: F2 C3 A3 E4
        { 40, 47, 55, 60, 71 }, // Cmaj7 over E: E2 B2 G3 C4 B4
        { 43, 50, 60, 62, 64 }, // G6sus4: G2 D3 C4 D4 E4
    };
    for (int b = 0; b < 8; ++b)
        for (const int key : chords[static_cast<std::size_t>(b % 4)])
            note(pad, b * bar, bar - ticksPerQuarter / 8, key, 72 + 4 * (b % 2));
    controller(pad, 7 * bar - 60, 64, 127);
    controller(pad, 8 * bar + 2 * ticksPerQuarter, 64, 0);

    // The mod wheel, up over bars 3 and 4 and back over 5 and 6.
    for (int step = 0; step <= 16; ++step)
    {
        controller(pad, 2 * bar + step * (bar / 8), 1, step * 6);
        controller(pad, 4 * bar + step * (bar / 8), 1, 96 - step * 6);
    }

    // The melody, from bar 3: pairs of (key, length in eighths); 0 is a rest.
    auto melody = metaEvent(0x03, "Melody");
    const int phrase[][2] = { { 76, 3 }, { 74, 1 }, { 72, 2 }, { 71, 2 }, { 72, 4 }, { 0, 2 }, { 67, 2 },
                              { 69, 3 }, { 71, 1 }, { 72, 2 }, { 74, 2 }, { 76, 6 }, { 0, 2 }, { 79, 3 },
                              { 77, 1 }, { 76, 2 }, { 74, 2 }, { 72, 4 }, { 71, 4 }, { 72, 8 } };
    int tick = 2 * bar;
    for (const auto& [key, eighths] : phrase)
    {
        const int length = eighths * ticksPerQuarter / 2;
        if (key != 0)
            note(melody, tick, length - ticksPerQuarter / 16, key, 88);
        tick += length;
    }

    const int end = 8 * bar + bar;
    std::vector<std::uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3 };
    bigEndian(file, ticksPerQuarter, 2);
    for (auto* track : { &conductor, &pad, &melody })
    {
        const auto chunk = trackChunk(*track, end);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zo3100-make-example-song OUT.mid\n");
        return 2;
    }
    const auto bytes = song();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "zo3100-make-example-song: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Side-by-side cost of LV2 instruments at their default sounds: ZO-3100 and the synthesizers a
// Linux musician would pick instead, each loaded by URI in this offline host, the same cases run
// for each, interleaved in rounds on one core, `run` alone timed with the thread's CPU clock.
//
//   LV2_PATH=build/ZO3100_artefacts/Release/LV2:/usr/lib/lv2 build/bench/zo_peer_bench [options] [plug-in ...]
//
// A plug-in is `URI` or `label=URI`, optionally followed by `,symbol=value` control settings, e.g.
//   "ZO hall=https://zo3100.example.org/plugins/zo3100,revMix=0.3"
// With none given: ZO-3100 as it starts (ensemble on, hall off), with the hall added, with the
// ensemble off, and every known peer that is installed (synthv1, zynaddsubfx). Any other LV2 instrument is added by naming its URI.
//
// Options: --rounds N (11), --core C (default: the least busy allowed core, chosen at start),
//          --seconds S measured per case (3), --block B (512), --quick (3 rounds, 1 s),
//          --only TEXT (just the cases whose name contains TEXT).
// Printed: per case the median percent of one core, the spread (lowest to highest round), the
// voices that sound, and the ratio of the first plug-in's median to each other one's.

#include "Lv2Instance.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ZO_LV2_URI
#define ZO_LV2_URI "https://zo3100.example.org/plugins/zo3100"
#endif

using namespace peerbench;

namespace
{

struct PeerPlugin
{
    std::string label, uri;
    std::map<std::string, float> controls;
};

struct Case
{
    const char* name;
    int notes; // held during the measurement; 0: idle
    double rate;
    double quietSeconds; // idle: seconds of silence after a short chord before measuring; < 0: fresh
};

const Case cases[] = {
    { "idle, fresh", 0, 48000.0, -1.0 },
    { "idle, 5 s after playing", 0, 48000.0, 5.0 },
    { "idle, 30 s after playing", 0, 48000.0, 30.0 },
    { "1 note", 1, 48000.0, 0.0 },
    { "6 notes", 6, 48000.0, 0.0 },
    { "12 notes", 12, 48000.0, 0.0 },
    { "24 notes", 24, 48000.0, 0.0 },
    { "48 notes", 48, 48000.0, 0.0 },
    { "12 notes at 96 kHz", 12, 96000.0, 0.0 },
};

// `count` keys spread evenly over the instrument's four octaves, C2 (36) to B5 (83), so chords
// mix low and high keys; 1 note is C4.
std::vector<int> chordOf(int count)
{
    if (count == 1)
        return { 60 };
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(36 + i * 48 / count);
    return notes;
}

constexpr double settleSeconds = 0.5; // after the note-ons, before measuring

struct Measurement
{
    double percent = 0.0;
    bool sounds = false, finite = true;
};

Measurement measure(Host& host, const PeerPlugin& plugin, const Case& c, double seconds, int block)
{
    Instance instance(host, plugin.uri, c.rate, block, plugin.controls);
    if (c.notes > 0)
    {
        instance.queueNotes(chordOf(c.notes), true);
        instance.run(settleSeconds);
    }
    else if (c.quietSeconds >= 0.0)
    {
        const auto chord = chordOf(4);
        instance.queueNotes(chord, true);
        instance.run(1.0);
        instance.queueNotes(chord, false);
        instance.run(c.quietSeconds);
    }
    const RunCost cost = instance.run(seconds);
    Measurement m;
    m.percent = 100.0 * cost.cpuSeconds / seconds;
    m.sounds = cost.peak > 1e-4f;
    m.finite = cost.finite;
    return m;
}

// Amplitude of the component at `hz` (Goertzel over the whole record).
double amplitudeAt(const std::vector<float>& x, double hz, double rate)
{
    const double w = 2.0 * M_PI * hz / rate, coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x)
    {
        const double s0 = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / (double) x.size();
}

double noteHz(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

std::vector<float> heldRecord(Host& host, const PeerPlugin& plugin, const std::vector<int>& notes, double rate,
                              int block)
{
    Instance instance(host, plugin.uri, rate, block, plugin.controls);
    instance.queueNotes(notes, true);
    instance.run(settleSeconds);
    std::vector<float> record;
    instance.run(1.0, &record);
    return record;
}

// Keys of the chord whose fundamental sounds within 20 dB of the same key played alone. An
// estimate: a stolen key can count when a sounding lower key has a harmonic on its pitch.
int soundingVoices(Host& host, const PeerPlugin& plugin, const Case& c, int block, std::map<int, double>& alone)
{
    if (c.notes == 0)
        return 0;
    const auto notes = chordOf(c.notes);
    const auto chord = heldRecord(host, plugin, notes, c.rate, block);
    int voices = 0;
    for (int note : notes)
    {
        if (alone.count(note) == 0)
            alone[note] = amplitudeAt(heldRecord(host, plugin, { note }, 48000.0, block), noteHz(note), 48000.0);
        if (amplitudeAt(chord, noteHz(note), c.rate) >= 0.1 * alone[note])
            ++voices;
    }
    return voices;
}

// The allowed core that was least busy over a short look at /proc/stat.
int quietestCore()
{
    const auto idleTimes = []
    {
        std::map<int, std::pair<long long, long long>> times; // core: idle, total
        std::ifstream stat("/proc/stat");
        std::string line;
        while (std::getline(stat, line))
        {
            int core = -1;
            if (std::sscanf(line.c_str(), "cpu%d", &core) != 1)
                continue;
            std::istringstream fields(line.substr(line.find(' ')));
            long long value = 0, total = 0, idle = 0;
            for (int i = 0; fields >> value; ++i)
            {
                total += value;
                if (i == 3 || i == 4)
                    idle += value;
            }
            times[core] = { idle, total };
        }
        return times;
    };
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    const auto before = idleTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto after = idleTimes();
    int best = -1;
    double bestIdle = -1.0;
    for (const auto& [core, t] : after)
    {
        if (!CPU_ISSET(core, &allowed) || before.count(core) == 0)
            continue;
        const auto& b = before.at(core);
        const double span = (double) (t.second - b.second);
        const double idle = span > 0 ? (double) (t.first - b.first) / span : 0.0;
        if (idle > bestIdle)
        {
            bestIdle = idle;
            best = core;
        }
    }
    return best;
}

PeerPlugin parsePeer(const std::string& text)
{
    PeerPlugin plugin;
    std::string head = text.substr(0, text.find(','));
    const auto equals = head.find('=');
    // A label never contains ':', a URI always does.
    if (equals != std::string::npos && head.substr(0, equals).find(':') == std::string::npos)
    {
        plugin.label = head.substr(0, equals);
        plugin.uri = head.substr(equals + 1);
    }
    else
        plugin.uri = plugin.label = head;
    for (std::size_t at = text.find(','); at != std::string::npos;)
    {
        const auto next = text.find(',', at + 1);
        const std::string setting = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const auto eq = setting.find('=');
        if (eq != std::string::npos)
            plugin.controls[setting.substr(0, eq)] = std::stof(setting.substr(eq + 1));
        at = next;
    }
    return plugin;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string fixed(double x, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, x);
    return text;
}

// Three significant digits, as the table reads best.
std::string percentText(double x)
{
    return fixed(x, x < 0.1 ? 4 : x < 1.0 ? 3 : x < 10.0 ? 2 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 11, core = -1, block = 512;
    double seconds = 3.0;
    std::string only;
    std::vector<PeerPlugin> peers;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const auto value = [&]
        {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a value");
            return std::string(argv[++i]);
        };
        if (a == "--rounds")
            rounds = std::stoi(value());
        else if (a == "--core")
            core = std::stoi(value());
        else if (a == "--seconds")
            seconds = std::stod(value());
        else if (a == "--block")
            block = std::stoi(value());
        else if (a == "--only")
            only = value();
        else if (a == "--quick")
        {
            rounds = 3;
            seconds = 1.0;
        }
        else if (a.rfind("--", 0) == 0)
        {
            std::cerr << "unknown option " << a << "\n";
            return 2;
        }
        else
            peers.push_back(parsePeer(a));
    }

    // synthv1 starts a Qt application even without its editor: no display is needed for that.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Host host;
    if (peers.empty())
    {
        const std::string zo = ZO_LV2_URI;
        for (const std::string& s :
             { "ZO-3100=" + zo, "ZO-3100 +hall=" + zo + ",revMix=0.3", "ZO-3100 no ensemble=" + zo + ",ensOn=0",
               std::string("synthv1=http://synthv1.sourceforge.net/lv2"),
               std::string("zynaddsubfx=http://zynaddsubfx.sourceforge.net") })
        {
            PeerPlugin plugin = parsePeer(s);
            if (host.plugin(plugin.uri) != nullptr)
                peers.push_back(plugin);
            else
                std::cerr << "not found, left out: " << plugin.label << " (" << plugin.uri << ")\n";
        }
    }
    if (peers.empty())
    {
        std::cerr << "no plug-in to measure\n";
        return 1;
    }

    if (core < 0)
        core = quietestCore();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::cerr << "could not pin to core " << core << "\n";
    std::cerr << "core " << core << ", " << rounds << " rounds of " << seconds << " s per case, blocks of " << block
              << "\n";

    std::vector<Case> chosen;
    for (const Case& c : cases)
        if (std::string(c.name).find(only) != std::string::npos)
            chosen.push_back(c);
    const std::size_t caseCount = chosen.size();
    std::vector<std::vector<std::vector<double>>> percent(caseCount, std::vector<std::vector<double>>(peers.size()));
    std::vector<std::vector<std::string>> faults(caseCount, std::vector<std::string>(peers.size()));
    for (int r = 0; r < rounds; ++r)
    {
        std::cerr << "round " << r + 1 << "/" << rounds << "\n";
        for (std::size_t c = 0; c < caseCount; ++c)
            for (std::size_t j = 0; j < peers.size(); ++j)
            {
                // Each round starts with another plug-in, so none is always first after another's run.
                const std::size_t p = (j + (std::size_t) r) % peers.size();
                const Measurement m = measure(host, peers[p], chosen[c], seconds, block);
                percent[c][p].push_back(m.percent);
                if (!m.finite)
                    faults[c][p] = " NON-FINITE";
                else if (chosen[c].notes > 0 && !m.sounds)
                    faults[c][p] = " SILENT";
            }
    }

    std::vector<std::map<int, double>> alone(peers.size());
    std::printf("\nPercent of one core (median of %d rounds; lowest to highest in brackets; voices sounding), "
                "%d-sample blocks, %g s measured per case, core %d\n\n",
                rounds, block, seconds, core);
    std::printf("| Case |");
    for (const auto& s : peers)
        std::printf(" %s |", s.label.c_str());
    for (std::size_t p = 1; p < peers.size(); ++p)
        std::printf(" %s / %s |", peers[0].label.c_str(), peers[p].label.c_str());
    std::printf("\n|---|");
    for (std::size_t p = 1; p < 2 * peers.size(); ++p)
        std::printf("---|");
    std::printf("\n");
    for (std::size_t c = 0; c < caseCount; ++c)
    {
        std::printf("| %s |", chosen[c].name);
        std::vector<double> medians;
        for (std::size_t p = 0; p < peers.size(); ++p)
        {
            const auto& v = percent[c][p];
            medians.push_back(median(v));
            std::printf(" %s (%s to %s)", percentText(medians.back()).c_str(),
                        percentText(*std::min_element(v.begin(), v.end())).c_str(),
                        percentText(*std::max_element(v.begin(), v.end())).c_str());
            if (chosen[c].notes > 0)
            {
                const int voices = soundingVoices(host, peers[p], chosen[c], block, alone[p]);
                std::printf(", %d %s", voices, voices == 1 ? "voice" : "voices");
            }
            std::printf("%s |", faults[c][p].c_str());
        }
        for (std::size_t p = 1; p < peers.size(); ++p)
            std::printf(" %s |", fixed(medians[0] / medians[p], 2).c_str());
        std::printf("\n");
    }
    return 0;
}

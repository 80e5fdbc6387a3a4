/*
 * Fills in the fixed geometry that the panel's builders read: one table of modules with their
 * controls, and one set of title bar rectangles. Small helper functions each make a Control of one
 * kind, makeModules() gathers them into modules, and modules() and titleBar() build their table on
 * the first call and then hand out the same constant object. Positions are absolute in the design
 * space, not relative to a module's frame. Two kinds leave their place open: an effect's ON switch
 * and the knobs of an effects row are placed from the module's frame by effectOnBounds() and
 * rowKnobBounds().
 */
#include "PanelLayout.h"

namespace panel_layout
{

namespace
{

using R = juce::Rectangle<int>;

// The identifier and label are kept as bare pointers, not copied, so they must outlive the table.
// String literals do.
Control knob(const char* id, const char* label, R bounds)
{
    return { Kind::knob, id, label, bounds };
}
Control smallKnob(const char* id, const char* label, R bounds)
{
    return { Kind::smallKnob, id, label, bounds };
}
Control combo(const char* id, const char* label, R bounds)
{
    return { Kind::combo, id, label, bounds };
}
Control toggle(const char* id, const char* caption, R bounds)
{
    return { Kind::toggle, id, caption, bounds };
}
// Bounds stay empty here, because effectOnBounds() derives the place from the module's frame.
// Moving an effect module therefore moves its switch too.
Control effectOn(const char* id)
{
    return { Kind::effectOn, id, "ON" };
}
// One slot carries two parameters: the source selector goes in id and the amount in amountId. The
// amount comes second in the arguments but after the bounds in Control, so swapping the two
// strings would still compile and bind each half to the other's parameter.
Control modSlot(const char* sourceId, const char* amountId, const char* label, R bounds)
{
    return { Kind::modSlot, sourceId, label, bounds, amountId };
}
// The x of 0 is only a filler: rowKnobBounds() works out each knob's x. Width and height are those
// of one knob, not of the whole row.
Control knobRow(int y, int width, int height, std::vector<RowKnob> knobs)
{
    return { Kind::knobRow, "", "", { 0, y, width, height }, "", std::move(knobs) };
}
// For parts bound to no parameter, such as the scope or the keyboard; identifier and label stay
// empty.
Control display(Kind kind, R bounds)
{
    return { kind, "", "", bounds };
}

// The twelve pitch-class trims of the temperament, two rows of six small knobs.
std::vector<Control> temperamentKnobs()
{
    // names and ids run in parallel, so entry i of both must mean the same pitch class, and each
    // needs the twelve entries the loop reads.
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* const ids[] = { "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11" };
    std::vector<Control> knobs;
    // The column is i % 6 at a 40-pixel pitch, and the row changes at i = 6. G, with i = 7, lands
    // at x = 674 + 40 = 714, y = 460. The last column ends at 914, inside the module's right edge
    // of 922.
    for (int i = 0; i < 12; ++i)
        knobs.push_back(smallKnob(ids[i], names[i], { 674 + 40 * (i % 6), i < 6 ? 390 : 460, 40, 54 }));
    return knobs;
}

// The order of the push_back calls matters: a chain arrow joins a module to the one before it in
// the same chain, so moving an entry changes which frames are connected.
std::vector<Module> makeModules()
{
    // The frames of every row span x = 16 to 1344, with gaps of 10 pixels between neighbours and
    // 12 between rows. Widening one module means shifting those to its right, and their controls
    // as well, since control positions do not follow the frame.
    std::vector<Module> m;

    // Top row: the signal path of the instrument, left to right.
    m.push_back({ "SIGNAL GENERATORS",
                  "12 master + divisori",
                  1,
                  { 16, 80, 214, 262 },
                  "",
                  { combo("wave", "FORMA D'ONDA", { 26, 132, 194, 24 }), knob("pw", "PULSE W", { 29, 164, 58, 70 }),
                    knob("oct", "OCTAVE", { 93, 164, 58, 70 }), knob("tune", "TUNE", { 157, 164, 58, 70 }),
                    modSlot("pm1s", "pm1a", "FREQ MOD 1", { 26, 244, 194, 30 }),
                    modSlot("pm2s", "pm2a", "FREQ MOD 2", { 26, 276, 194, 30 }),
                    modSlot("pwms", "pwma", "PWM MOD", { 26, 308, 194, 30 }) } });
    m.push_back(
        { "DYNAMIC LP FILTERS",
          "KORG-35 per tasto",
          1,
          { 240, 80, 176, 262 },
          "",
          { knob("fc", "CUTOFF", { 260, 118, 58, 70 }), knob("peak", "PEAK", { 338, 118, 58, 70 }),
            smallKnob("egInt", "EG INT", { 246, 196, 52, 62 }), smallKnob("fbal", "U/L BAL", { 302, 196, 52, 62 }),
            smallKnob("prsCut", "PRESS", { 358, 196, 52, 62 }),
            modSlot("cm1s", "cm1a", "CUT MOD 1", { 250, 276, 156, 30 }),
            modSlot("cm2s", "cm2a", "CUT MOD 2", { 250, 308, 156, 30 }) } });
    // The four envelope knobs stand edge to edge, 52 pixels wide at a 52-pixel pitch, from 432 to
    // 640 in a frame that ends at 646. A wider knob would overlap its neighbour.
    m.push_back(
        { "ENVELOPE MODIFIERS",
          "48 inviluppi indipendenti",
          1,
          { 426, 80, 220, 262 },
          "",
          { knob("atk", "ATTACK", { 432, 120, 52, 66 }), knob("dec", "DECAY", { 484, 120, 52, 66 }),
            knob("sus", "SUSTAIN", { 536, 120, 52, 66 }), knob("rel", "RELEASE", { 588, 120, 52, 66 }),
            knob("kbal", "LOWER  <>  UPPER", { 438, 204, 110, 70 }), toggle("hold", "HOLD", { 558, 226, 76, 26 }) } });
    // Each column, 73 pixels apart, is one resonator: its frequency above, its peak level below.
    m.push_back({ "RESONATORS",
                  "3 picchi a vactrol",
                  1,
                  { 656, 80, 232, 262 },
                  "",
                  { knob("r1f", "FREQ 1", { 670, 118, 56, 68 }), knob("r1l", "PEAK 1", { 670, 192, 56, 68 }),
                    knob("r2f", "FREQ 2", { 743, 118, 56, 68 }), knob("r2l", "PEAK 2", { 743, 192, 56, 68 }),
                    knob("r3f", "FREQ 3", { 816, 118, 56, 68 }), knob("r3l", "PEAK 3", { 816, 192, 56, 68 }),
                    modSlot("rm1s", "rm1a", "RES MOD 1", { 666, 276, 212, 30 }),
                    modSlot("rm2s", "rm2a", "RES MOD 2", { 666, 308, 212, 30 }) } });
    m.push_back({ "AMP MOD",
                  "",
                  1,
                  { 898, 80, 96, 262 },
                  "",
                  { knob("amD", "DEPTH", { 917, 120, 58, 70 }), combo("amSrc", "SORGENTE", { 906, 226, 80, 24 }) } });
    m.push_back({ "ENSEMBLE",
                  "2 x BBD",
                  1,
                  { 1004, 80, 120, 262 },
                  "",
                  { toggle("ensOn", "ON", { 1016, 118, 96, 24 }), knob("ensI", "INTENSITY", { 1035, 148, 58, 70 }),
                    knob("ensS", "SPEED", { 1035, 222, 58, 70 }), toggle("ensSt", "STEREO", { 1016, 308, 96, 24 }) } });
    m.push_back(
        { "VCA / OUTPUT",
          "",
          1,
          { 1134, 80, 210, 262 },
          "",
          { knob("vca1", "VCA 1", { 1162, 116, 58, 66 }), knob("vol", "VOLUME", { 1257, 116, 58, 66 }),
            modSlot("v1s", "v1a", "VCA1 MOD", { 1144, 184, 190, 30 }),
            smallKnob("warm", "CALORE", { 1152, 220, 46, 58 }), smallKnob("revMix", "SALA", { 1215, 220, 46, 58 }),
            smallKnob("revSize", "AMPIEZZA", { 1278, 220, 46, 58 }), display(Kind::scope, { 1144, 284, 190, 48 }) } });

    // Middle row: modulation sources and the instrument's services, not a signal path.
    m.push_back({ "MG 1", "4 forme", 0, { 16, 354, 96, 180 }, "", { knob("mg1f", "FREQ", { 35, 406, 58, 70 }) } });
    m.push_back({ "MG 2",
                  "con ritardo",
                  0,
                  { 122, 354, 130, 180 },
                  "",
                  { knob("mg2f", "FREQ", { 130, 406, 58, 70 }), knob("mg2d", "DELAY", { 186, 406, 58, 70 }) } });
    // A combo's label is drawn just above its bounds, so the space between the knob, which ends at
    // 462, and the box at 490 has to stay free.
    m.push_back({ "SAMPLE & HOLD",
                  "",
                  0,
                  { 262, 354, 130, 180 },
                  "",
                  { knob("shf", "CLOCK", { 298, 392, 58, 70 }), combo("shSrc", "INGRESSO", { 272, 490, 110, 24 }) } });
    m.push_back({ "GENERAL EG",
                  "D / A / R",
                  0,
                  { 402, 354, 180, 180 },
                  "",
                  { knob("gegD", "DELAY", { 410, 394, 52, 66 }), knob("gegA", "ATTACK", { 466, 394, 52, 66 }),
                    knob("gegR", "RELEASE", { 522, 394, 52, 66 }), toggle("gegAuto", "AUTO", { 448, 480, 88, 26 }) } });
    // The single fader is written out as a Control, with an empty label.
    m.push_back({ "WHEEL", "", 0, { 592, 354, 64, 180 }, "", { { Kind::fader, "wheel", "", { 606, 394, 36, 126 } } } });
    m.push_back({ "TEMPERAMENT", "12 master", 0, { 666, 354, 256, 180 }, "", temperamentKnobs() });
    m.push_back(
        { "SERVICE",
          "",
          0,
          { 932, 354, 116, 180 },
          "",
          { knob("drift", "DRIFT", { 961, 390, 58, 70 }), combo("grain", "GRADINI DIVISORE", { 942, 490, 96, 24 }) } });
    // The tempo line sits at y = 359, level with the module's title, and starts at x = 1184 to
    // leave the left part of that strip to the title.
    m.push_back(
        { "ARPEGGIATORE",
          "",
          0,
          { 1058, 354, 286, 180 },
          "",
          { toggle("arpOn", "ON", { 1068, 390, 70, 24 }), toggle("arpLatch", "LATCH", { 1146, 390, 84, 24 }),
            combo("arpMode", "MODO", { 1068, 434, 130, 24 }), combo("arpRate", "VALORE", { 1208, 434, 126, 24 }),
            smallKnob("arpOct", "OTTAVE", { 1078, 468, 46, 58 }), smallKnob("arpGate", "GATE", { 1144, 468, 46, 58 }),
            smallKnob("arpSwing", "SWING", { 1210, 468, 46, 58 }), smallKnob("arpBpm", "TEMPO", { 1276, 468, 46, 58 }),
            display(Kind::arpInfo, { 1184, 359, 150, 16 }) } });

    // Effects row: the added effect chain, in processing order.
    m.push_back({ "EQ",
                  "",
                  2,
                  { 16, 546, 366, 172 },
                  "Airwindows Baxandall2 + Parametric",
                  { effectOn("fxEqOn"), knobRow(586, 54, 72,
                                                { { "fxEqBass", "BASS" },
                                                  { "fxEqLmG", "LOW MID" },
                                                  { "fxEqLmF", "FREQ" },
                                                  { "fxEqHmG", "HIGH MID" },
                                                  { "fxEqHmF", "FREQ" },
                                                  { "fxEqTreb", "TREBLE" } }) } });
    // With three knobs in a 214-pixel frame the step is (214 - 12) / 3 = 67, which puts them at x
    // = 403, 470 and 537.
    m.push_back(
        { "COMPRESSORE",
          "",
          2,
          { 392, 546, 214, 172 },
          "Airwindows ButterComp2",
          { effectOn("fxCmpOn"),
            knobRow(586, 56, 72, { { "fxCmpAmt", "COMPRESS" }, { "fxCmpOut", "OUTPUT" }, { "fxCmpMix", "MIX" } }) } });
    // This row starts 4 pixels higher than those of the other effects and is 2 pixels shorter. It
    // ends at 652, which leaves room for the sync controls at 660.
    m.push_back({ "DELAY A NASTRO",
                  "",
                  2,
                  { 616, 546, 392, 172 },
                  "Airwindows TapeDelay2",
                  { effectOn("fxDlyOn"),
                    knobRow(582, 54, 70,
                            { { "fxDlyTime", "TIME" },
                              { "fxDlyRegen", "REGEN" },
                              { "fxDlyFreq", "FREQ" },
                              { "fxDlyReso", "RESO" },
                              { "fxDlyFlut", "FLUTTER" },
                              { "fxDlyMix", "MIX" } }),
                    toggle("fxDlySync", "SYNC", { 628, 660, 80, 24 }), combo("fxDlyRate", "", { 716, 660, 90, 24 }),
                    display(Kind::delayInfo, { 814, 660, 182, 24 }) } });
    m.push_back({ "RIVERBERO",
                  "",
                  2,
                  { 1018, 546, 326, 172 },
                  "Airwindows Galactic",
                  { effectOn("fxRevOn"), knobRow(586, 54, 72,
                                                 { { "fxRevRepl", "REPLACE" },
                                                   { "fxRevBright", "BRIGHT" },
                                                   { "fxRevDet", "DETUNE" },
                                                   { "fxRevBig", "SIZE" },
                                                   { "fxRevMix", "MIX" } }) } });

    // Chain 0 keeps the arrows away from the keyboard, although it follows the effects in the
    // table.
    m.push_back({ "KEYBOARD",
                  "48 tasti   LOWER C2-B3  |  UPPER C4-B5",
                  0,
                  { 16, 730, 1328, 136 },
                  "",
                  { display(Kind::keyboard, { 26, 762, 1308, 94 }) } });
    return m;
}

} // namespace

const TitleBar& titleBar()
{
    // The lambda runs once, on the first call. Many rectangles are computed from ones set earlier,
    // so the order of the assignments must hold: programBox before controllerButton, then
    // leftwards to slotA.
    static const TitleBar bar = []
    {
        TitleBar b;
        b.name = { 16, 12, 200, 44 };
        b.subtitle = { 186, 18, 300, 16 };
        b.model = { 186, 36, 360, 16 };
        b.programBox = { 1008, 20, 230, 28 };
        // Starts at 1008 - 90 = 918 and is 84 wide, so it ends 6 pixels before the selector.
        b.programLabel = { b.programBox.getX() - 90, b.programBox.getY(), 84, b.programBox.getHeight() };
        b.panicButton = { 1248, 20, 96, 28 };
        // The controller button keeps its distance from the program box; undo and redo sit just
        // left of it, and A/B compare left of them, up to the logo.
        b.controllerButton = { b.programBox.getX() - 222, 20, 122, 28 };
        // From here each x is the right-hand neighbour's x minus the button's own width and a gap.
        // The controller button starts at 786, so redo starts at 750, and undo at 718.
        b.redoButton = { b.controllerButton.getX() - 36, 20, 28, 28 };
        b.undoButton = { b.redoButton.getX() - 32, 20, 28, 28 };
        b.copySlots = { b.undoButton.getX() - 54, 20, 48, 28 };
        b.slotB = { b.copySlots.getX() - 26, 20, 24, 28 };
        // A and B touch: the offset of 24 equals the width of A, with no gap.
        b.slotA = { b.slotB.getX() - 24, 20, 24, 28 };
        // The status line takes the free row between the title bar (whose lowest element, the
        // logo, ends at 56) and the modules (from 80), as wide as the modules.
        // "<" and ">" step through the sounds from under the program box's right end, at the
        // end of the status row.
        b.stepForward = { designWidth - 16 - 30, 56, 30, 22 };
        b.stepBack = { b.stepForward.getX() - 34, 56, 30, 22 };
        // The width is 1280 - 24 = 1256 from x = 16, so the text ends at 1272, 8 pixels short of
        // "<".
        b.learnLabel = { 16, 58, b.stepBack.getX() - 24, 20 };
        return b;
    }();
    return bar;
}

const std::vector<Module>& modules()
{
    // The table is never changed after it is built, so references and pointers into it stay valid
    // while the program runs.
    static const std::vector<Module> table = makeModules();
    return table;
}

juce::Rectangle<int> effectOnBounds(juce::Rectangle<int> module)
{
    // For the EQ frame, { 16, 546, 366, 172 }, this gives x = 382 - 66 = 316 and y = 549, leaving
    // 6 pixels to the right edge.
    return { module.getRight() - 66, module.getY() + 3, 60, 20 };
}

juce::Rectangle<int> rowKnobBounds(juce::Rectangle<int> module, int i, int n, int y, int width, int height)
{
    // Six pixels are kept free at each side and the rest is split evenly. n must not be 0, and the
    // integer division leaves any remainder at the right.
    const int step = (module.getWidth() - 12) / n;
    // Centres the knob in its step. For the EQ row, step is 354 / 6 = 59 and offset (59 - 54) / 2
    // + 6 = 8, so knob 0 is at x = 24 and knob 5 at 319.
    const int offset = (step - width) / 2 + 6;
    return { module.getX() + offset + i * step, y, width, height };
}

} // namespace panel_layout

/*
 * Runs the renderer in-process with --temperament and checks the tuning that ends up in the state
 * it saves. The accepted cases load that state into a new processor and compare its trims, in
 * cents, with a tuning computed directly from the temperament library. The refused cases look at
 * the exit status, the single line of complaint and the absence of a state file. A last test
 * compares the help text with the library's own list of temperaments.
 */
#include "render/FactoryPrograms.h"
#include "render/RendererApp.h"

#include "RenderTestSupport.h"

#include "plugin/PluginProcessor.h"
#include "plugin/TemperamentFiles.h"
#include "temperament/ScalaFile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zt::render
{
namespace
{

using testing::lineCount;
using testing::TemporaryFolder;
using namespace zt::temperament;

struct Run
{
    int status;
    std::string err;
};

// The standard output is dropped, because these tests judge a run by its status, its complaints
// and the saved state.
Run run(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const int status = runRenderer(arguments, out, err, {});
    return { status, err.str() };
}

// The trims of a state saved by the renderer.
Cents savedTrims(const std::string& path)
{
    // Reading the trims back through a processor tests what the plugin would restore, not just
    // what the file contains.
    ZTProcessor processor;
    const auto block = readStateFile(path);
    processor.setStateInformation(block.getData(), (int) block.getSize());
    return trimTuning(processor.apvts);
}

// A trim's float holds a deviation to a few millionths of a cent.
constexpr double floatCents = 1e-5;

TEST(RenderTemperament, ABuiltinOnARootOrAScalaFileSetsTheTrims)
{
    TemporaryFolder folder;
    const auto state = folder.path("tuned.state");

    // Eb lies three semitones above C, hence the 3 given to onRoot below. The runs in this test
    // save to the same path, so each status is asserted before the trims are read: a failed run
    // would leave the previous state to be compared.
    ASSERT_EQ(run({ "--temperament", "werckmeister3", "--temperament-root", "Eb", "--save-state", state }).status,
              exitSuccess);
    EXPECT_TRUE(sameTuning(savedTrims(state), onRoot(deviations(Builtin::werckmeisterIII), 3), floatCents));

    // A program keeps the temperament, so it may come first; a later --set still wins.
    ASSERT_EQ(run({ "--program", "nebbia", "--temperament", "Mesotonico 1/4 di comma", "--set", "t0=0.5",
                    "--save-state", state })
                  .status,
              exitSuccess);
    auto expected = deviations(Builtin::quarterCommaMeantone);
    // The test takes t0=0.5 as 25 cents on the first note, replacing what the temperament put
    // there; the other notes keep their meantone values.
    expected[0] = 25.0;
    EXPECT_TRUE(sameTuning(savedTrims(state), expected, floatCents));

    // A Scala file with its mapping beside it: the instrument's own export of a tuning off A.
    Cents offA = deviations(Builtin::vallotti);
    // An equal shift of all notes changes no interval, so the scale file alone cannot carry it:
    // the 7.5 cents come back only if the mapping's reference pitch is read too.
    for (auto& cents : offA)
        cents += 7.5;
    ASSERT_TRUE(exportScala(folder.file("vallotti.scl"), offA, Language::english).isEmpty());
    ASSERT_EQ(run({ "--temperament", folder.path("vallotti.scl"), "--save-state", state }).status, exitSuccess);
    EXPECT_TRUE(sameTuning(savedTrims(state), offA, floatCents));
}

TEST(RenderTemperament, BadTemperamentsAreOneLineOfComplaint)
{
    TemporaryFolder folder;
    folder.file("seven.scl").replaceWithText("seven\n7\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n2/1\n");
    const auto state = folder.path("x.state");
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* messagePart;
    };
    // The "root for a file" case uses the seven-note file, which is refused by itself, so its
    // message also fixes that the misplaced root is reported first. D4 is refused because a root
    // is a note name without an octave.
    const Case cases[] = {
        { "unknown name",
          { "--temperament", "werckmeister", "--save-state", state },
          "neither a temperament (equal, pythagorean" },
        { "refused file",
          { "--temperament", folder.path("seven.scl"), "--save-state", state },
          "seven.scl, line 2: the scale has 7 degrees" },
        { "root for a file",
          { "--temperament", folder.path("seven.scl"), "--temperament-root", "D", "--save-state", state },
          "a Scala file places its degree 0" },
        { "root alone", { "--temperament-root", "D", "--save-state", state }, "give --temperament NAME as well" },
        { "bad root",
          { "--temperament", "just", "--temperament-root", "H", "--save-state", state },
          "H is no note name" },
        { "root with an octave",
          { "--temperament", "just", "--temperament-root", "D4", "--save-state", state },
          "D4 is no note name" },
    };
    for (const auto& c : cases)
    {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, exitBadInput) << c.name;
        EXPECT_EQ(lineCount(result.err), 1) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << c.name << ": " << result.err;
        // The folder is shared by the cases, so a state written by one of them would also fail
        // those after it.
        EXPECT_FALSE(folder.file("x.state").exists()) << c.name;
    }
}

TEST(RenderTemperament, HelpNamesTheOptionAndEveryBuiltin)
{
    std::ostringstream out, err;
    ASSERT_EQ(runRenderer({ "--help" }, out, err, {}), exitSuccess);
    EXPECT_NE(out.str().find("--temperament NAME|FILE"), std::string::npos);
    // The names come from the library's list, so a temperament added there without a mention in
    // the help fails here.
    for (const auto& builtin : builtins())
        EXPECT_NE(out.str().find(builtin.id), std::string::npos) << builtin.id;
}

} // namespace
} // namespace zt::render

/*
 * Checks that stepping by one through the factory programs and then the user sounds forms a single
 * ring, closed in both directions, using a table of start points passed to ui::stepFrom.
 */
#include "ui/SoundStepping.h"

#include <gtest/gtest.h>

namespace
{

TEST(SoundStepping, FactorySoundsThenUserSoundsAndRoundAgain)
{
    const juce::StringArray user { "Alba", "Basso 2", "Basso 10" };
    struct Case
    {
        const char* name;
        int program;
        // Empty means a factory program is current. A name found in the list outranks program:
        // "Basso 10" with program 3 steps on to 0, not 4.
        const char* currentUser;
        int direction;
        bool expectUser;
        int expectProgram;
        const char* expectName;
    };
    const Case cases[] = {
        { "next factory sound", 0, "", 1, false, 1, "" },
        { "last factory sound to the first user sound", 42, "", 1, true, 0, "Alba" },
        { "within the user sounds", 42, "Alba", 1, true, 0, "Basso 2" },
        { "last user sound wraps to the first program", 3, "Basso 10", 1, false, 0, "" },
        { "back from the first program wraps to the last user sound", 0, "", -1, true, 0, "Basso 10" },
        { "back from the first user sound to the last program", 7, "Alba", -1, false, 42, "" },
        { "a user name no longer in the folder counts as its program", 5, "Gone", 1, false, 6, "" },
    };
    for (const auto& c : cases)
    {
        const auto step = ui::stepFrom(43, user, c.program, c.currentUser, c.direction);
        EXPECT_EQ(step.userSound, c.expectUser) << c.name;
        // Only the field that fits the kind of sound is compared, so the 0 or "" in the other
        // column is a filler.
        if (c.expectUser)
            EXPECT_EQ(step.name, juce::String(c.expectName)) << c.name;
        else
            EXPECT_EQ(step.program, c.expectProgram) << c.name;
    }
    // Without user sounds the factory bank wraps on itself.
    EXPECT_EQ(ui::stepFrom(43, {}, 0, "", -1).program, 42);
    // 42 is the last of 43 programs, and with no user sound to enter, the step up lands on 0.
    EXPECT_EQ(ui::stepFrom(43, {}, 42, "", 1).program, 0);
}

} // namespace

/*
 * Runs answerCommandLine over a table of argument lists and checks whether it returns an answer
 * with exit code and output, or nothing, which means the app goes on to start.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using tarnix::standalone::answerCommandLine;

namespace
{
bool noDisplay() { return false; }
bool aDisplay() { return true; }
} // namespace

TEST (StandaloneCommandLine, AnswersBeforeJuceStartsAndStartsOnlyWithADisplay)
{
    const struct
    {
        std::vector<const char*> arguments;
        bool (*display)();
        int exitCode; // -1: the app starts
        const char* inText;
        const char* inError;
    } cases[] = {
        { { "tarnix", "--help" }, noDisplay, 0, "Usage: tarnix [--help] [--version]", "" },
        { { "tarnix", "-h" }, noDisplay, 0, "Usage:", "" },
        { { "tarnix", "--version" }, noDisplay, 0, "Tarnix 1.2.3\n", "" },
        { { "tarnix", "--bogus" }, aDisplay, 2, "", "tarnix: unknown option --bogus (see tarnix --help)\n" },
        { { "tarnix" }, noDisplay, 1, "", "tarnix: needs a graphical session" },
        { { "tarnix" }, aDisplay, -1, "", "" },
        { { "tarnix", "session.file" }, aDisplay, -1, "", "" },
    };

    for (const auto& c : cases)
    {
        // The help and version rows pass noDisplay, so they hold only if those options are
        // answered without a graphical session.
        const auto answer = answerCommandLine ((int) c.arguments.size(), c.arguments.data(), "1.2.3", c.display);
        SCOPED_TRACE (c.arguments.back());

        if (c.exitCode < 0)
        {
            EXPECT_FALSE (answer.has_value());
            continue;
        }

        // Stops the test here, since the lines below dereference the optional.
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->exitCode, c.exitCode);
        // Searching backwards from position 0 can match only at the start, so "Usage:" accepts a
        // longer help text.
        EXPECT_EQ (answer->text.rfind (c.inText, 0), 0u) << answer->text;
        EXPECT_EQ (answer->error.rfind (c.inError, 0), 0u) << answer->error;
        EXPECT_LE (std::count (answer->error.begin(), answer->error.end(), '\n'), 1);
    }
}

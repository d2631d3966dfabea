/*
 * Checks how an argument list, program name first, is sorted into starting the clock with at most
 * one command, or ending at once with a text and an exit status. Accepted and refused lines are
 * tables of cases, each given to a fresh CommandLine whose answers are then compared. Help and
 * version are checked directly, since they end at once too but with success.
 */
#include "CommandLine.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Equal only to another empty optional, so a case can expect that no command was given.
const std::optional<InstanceCommand> None;

// Adds the program's prefix and the closing hint, so that each refusal is compared as the whole
// output, down to the last newline.
QString Error(const QString& line)
{
    return QStringLiteral("horalia: ") + line + QStringLiteral("\nTry 'horalia --help' for more information.\n");
}

} // namespace

// What starts the clock, and with which command for it: a fault here has a
// keyboard shortcut do nothing, or the wrong thing.
TEST(CommandLineTest, StartsWithAtMostOneCommand)
{
    struct Case {
        QStringList arguments;
        std::optional<InstanceCommand> command;
    };
    // A repeated option counts once: two --say still give Say, while two different commands are
    // refused in the next test.
    const Case cases[] = {
        {{"horalia"}, None},
        {{"horalia", "--say"}, InstanceCommand::Say},
        {{"horalia", "--show"}, InstanceCommand::Show},
        {{"horalia", "--quit"}, InstanceCommand::Quit},
        {{"horalia", "--say", "--say"}, InstanceCommand::Say},
    };
    for (const Case& c : cases) {
        const CommandLine line(c.arguments);
        EXPECT_FALSE(line.EndsAtOnce()) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.Command(), c.command) << c.arguments.join(' ').toStdString();
    }
}

// A wrong command line ends with status 2 and says what was wrong, naming
// it as typed, and the program by its name rather than its path.
TEST(CommandLineTest, RefusesWhatItDoesNotKnowWithStatusTwo)
{
    struct Case {
        QStringList arguments;
        QString output;
    };
    const Case cases[] = {
        {{"horalia", "--frob"}, Error("unrecognized option '--frob'")},
        {{"/usr/lib/horalia/horalia", "-x"}, Error("unrecognized option '-x'")},
        {{"horalia", "--say", "now"}, Error("unexpected argument 'now'")},
        {{"horalia", "--say=3"}, Error("unexpected value after '--say'")},
        {{"horalia", "--say", "--quit"}, Error("--say and --quit cannot be used together")},
    };
    for (const Case& c : cases) {
        const CommandLine line(c.arguments);
        EXPECT_TRUE(line.EndsAtOnce()) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.ExitStatus(), 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.Output().toStdString(), c.output.toStdString());
        EXPECT_EQ(line.Command(), None) << "a refused command line touches no clock";
    }
}

TEST(CommandLineTest, HelpAndVersionEndAtOnceWithStatusZero)
{
    for (const char* option : {"--help", "-h"}) {
        const CommandLine help({"/usr/bin/horalia", option});
        EXPECT_TRUE(help.EndsAtOnce());
        EXPECT_EQ(help.ExitStatus(), 0);
        EXPECT_TRUE(help.Output().startsWith("Usage: horalia [options]\n")) << help.Output().toStdString();
        // Only the presence of these options is checked, so the help can be reworded or reordered
        // freely.
        for (const char* listed : {"--say", "--show", "--quit", "--version"})
            EXPECT_TRUE(help.Output().contains(listed)) << listed;
    }
    const CommandLine version({"horalia", "--version"});
    EXPECT_TRUE(version.EndsAtOnce());
    EXPECT_EQ(version.ExitStatus(), 0);
    // The number is matched by its shape, so a new version needs no change here: 1.2.3 passes, 1.2
    // does not.
    EXPECT_TRUE(QRegularExpression("^horalia \\d+\\.\\d+\\.\\d+\n$").match(version.Output()).hasMatch())
        << version.Output().toStdString();
}

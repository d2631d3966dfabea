/*
 * Turns the argument list into one of two results: text to print with an exit status, or a start
 * with an optional command for the clock. The constructor does all the work and the accessors
 * report what it stored. Checks run in a fixed order, with errors first, then help, the version
 * and the commands, and the first that applies settles the result. Refuse is the common way out
 * for every error.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int WrongCommandLine = 2;

struct SCommandOption {
    InstanceCommand Command;
    const char* Name;
    const char* Description;
};

// Both the parser's options and the search for the given command run over this table, so a new row
// is enough to have a command accepted and listed in the help.
const SCommandOption CommandOptions[] = {
    {InstanceCommand::Say, "say", "Say the time now. Without a running clock, start one and say it once it is up."},
    {InstanceCommand::Show, "show", "Show the clock's window."},
    {InstanceCommand::Quit, "quit", "Make the running clock exit, saving its settings."},
};

QString OptionAsTyped(const QString& name)
{
    // Gives "-x" for the name "x" and "--foo" for "foo", since the parser reports names without
    // dashes.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "Unexpected value after '--say'." as the tail of "horalia: ...".
QString AsClause(QString sentence)
{
    sentence.remove(QRegularExpression(QStringLiteral("\\.$")));
    // An empty sentence has no first character to change.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toLower();
    return sentence;
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments)
{
    const QString programName = arguments.isEmpty() ? QStringLiteral("horalia") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Horalia, a talking clock: it speaks the time in Russian.\n"
                       "While a clock runs, a second start hands its option to that clock and ends."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const SCommandOption& option : CommandOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.Name), QString::fromLatin1(option.Description)));

    // parse() only reports a failure, whereas process() would print and exit by itself, before the
    // caller could read Output().
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            Refuse(programName, QStringLiteral("unrecognized option '%1'").arg(OptionAsTyped(unknown.first())));
        else
            Refuse(programName, AsClause(parser.errorText()));
        return;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Refuse(programName, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
        return;
    }
    // Tested before the version and the commands, so "--help --say --quit" prints the help and is
    // no error.
    if (parser.isSet(help)) {
        FEndsAtOnce = true;
        // The parser would name the program by its path, or by a placeholder
        // before the application object exists.
        FOutput = QStringLiteral("Usage: %1 [options]\n").arg(programName) + parser.helpText().section(QLatin1Char('\n'), 1);
        return;
    }
    if (parser.isSet(version)) {
        FEndsAtOnce = true;
        FOutput = QStringLiteral("%1 %2\n").arg(programName, QStringLiteral(HORALIA_VERSION));
        return;
    }
    QStringList given;
    for (const SCommandOption& option : CommandOptions) {
        if (parser.isSet(QString::fromLatin1(option.Name))) {
            given.append(OptionAsTyped(QString::fromLatin1(option.Name)));
            // With several commands the last row of the table wins for the moment; the check below
            // then refuses them and clears it.
            FCommand = option.Command;
        }
    }
    // "--quit --say" is refused as "--say and --quit", in table order. A repeated "--say" counts
    // once and is accepted.
    if (given.size() > 1)
        Refuse(programName, QStringLiteral("%1 cannot be used together").arg(given.join(QStringLiteral(" and "))));
}

void CommandLine::Refuse(const QString& programName, const QString& message)
{
    FEndsAtOnce = true;
    FExitStatus = WrongCommandLine;
    FCommand.reset();
    // Both values go in with one arg() call, so a "%1" inside the user's own text is not replaced
    // in turn.
    FOutput = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(programName, message);
}

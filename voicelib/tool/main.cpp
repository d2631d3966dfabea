// horalia-voicelib: the voice library's names, a check of a library folder,
// and the Playlist an announcement expands to.
#include "Dtunit.h"
#include "FileSystem.h"
#include "LibraryCheck.h"
#include "VoiceFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

const char Usage[] =
    "usage: horalia-voicelib files\n"
    "       horalia-voicelib check [DIR]\n"
    "       horalia-voicelib phrase MOMENT TOKEN...\n"
    "\n"
    "files   prints every file name the program asks for in the voice library\n"
    "check   checks DIR (default: the voicelib folder beside this program): every\n"
    "        file present, decodable and in one sample format; exit 0 only then\n"
    "phrase  prints the Playlist for MOMENT (dd.mm.yyyy hh:nn:ss) and the tokens\n"
    "        TODAY NOW YEAR MONTH DAY WEEKDAY HOUR MINUTE or file paths\n";

void PrintLine(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// The year range is fixed when the program is built. Files and Check share this list, so what the
// one prints is exactly what the other looks for.
QStringList LibraryNames()
{
    return VoiceFiles::AllNames(HORALIA_VOICE_FIRST_YEAR, HORALIA_VOICE_LAST_YEAR);
}

int Files()
{
    for (const QString& name : LibraryNames())
        PrintLine(stdout, name);
    return 0;
}

int Check(const QString& folder)
{
    // Without this test a mistyped folder would be reported as a long list of missing files.
    if (!QFileInfo(folder).isDir()) {
        PrintLine(stderr, QStringLiteral("%1: not a folder").arg(folder));
        return 1;
    }
    const LibraryCheck::Result result = LibraryCheck::Run(folder, LibraryNames());
    // Problems go to standard output and the closing summary of a failed check to standard error,
    // so the list can be piped on its own.
    for (const QString& problem : result.problems)
        PrintLine(stdout, problem);
    if (result.ok()) {
        PrintLine(stdout, QStringLiteral("%1: %2 files, complete, all %3")
                              .arg(folder).arg(result.checked).arg(result.format));
        return 0;
    }
    PrintLine(stderr, QStringLiteral("%1: %2 problem(s) in %3 files%4")
                          .arg(folder)
                          .arg(result.problems.size())
                          .arg(result.checked)
                          .arg(result.format.isEmpty() ? QString()
                                                       : QStringLiteral("; most are ") + result.format));
    return 1;
}

int Phrase(const QStringList& tokens)
{
    // ExpandTokens gets a copy that it may change, so the message below can still quote the moment
    // as typed. main passes at least one token, which first() relies on.
    QStringList list = tokens;
    QString playlist;
    if (!ExpandTokens(list, playlist)) {
        PrintLine(stderr, QStringLiteral("'%1' is not a moment in the layout dd.mm.yyyy hh:nn:ss")
                              .arg(tokens.first()));
        return 1;
    }
    PrintLine(stdout, playlist);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value() gives an empty string when there are no arguments, which falls through to the usage
    // text.
    const QString command = args.value(0);

    if (command == QLatin1String("files") && args.size() == 1)
        return Files();
    if (command == QLatin1String("check") && args.size() <= 2) {
        const QString folder = args.size() == 2
            ? args[1]
            : FileSystem::ExtractFilePath(FileSystem::ExeName()) + VoiceFiles::FolderName();
        return Check(folder);
    }
    // MOMENT contains a space and must arrive as one quoted argument: after mid(1) it is the first
    // token.
    if (command == QLatin1String("phrase") && args.size() >= 2)
        return Phrase(args.mid(1));

    // Exit code 2 marks a command line that fits no command, 1 a command that failed: "files x"
    // ends here.
    std::fputs(Usage, stderr);
    return 2;
}

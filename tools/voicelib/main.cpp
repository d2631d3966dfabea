// horalia-voicelib: the voice library's names, a check of the library as the
// clock plays it, the user's own recordings put in or taken out, and the
// Playlist an announcement expands to.
#include "CPlayer.h"
#include "Dtunit.h"
#include "FileSystem.h"
#include "LibraryCheck.h"
#include "VoiceFiles.h"
#include "VoiceInstaller.h"
#include "VoiceLayers.h"
#include "WordSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Goes to stdout with exit 0 for --help, and to stderr with exit 2 when the arguments fit no form
// or phrase is left without tokens. main spells the accepted forms out again in its chain of
// tests, so a new option has to be added in both places.
const char Usage[] = "usage: horalia-voicelib files\n"
                     "       horalia-voicelib check [DIR]\n"
                     "       horalia-voicelib install [--trim] DIR\n"
                     "       horalia-voicelib uninstall [--yes]\n"
                     "       horalia-voicelib phrase MOMENT TOKEN... [--play] [--wav FILE]\n"
                     "       horalia-voicelib --help\n"
                     "\n"
                     "files      prints every file name the program asks for in the voice library\n"
                     "check      checks the library as the clock plays it (your own recordings in\n"
                     "           $XDG_DATA_HOME/horalia/voicelib, then $XDG_DATA_DIRS/horalia/voicelib,\n"
                     "           over the voicelib folder beside this program), or only DIR: every\n"
                     "           file present, decodable and in one sample format; exit 0 only then\n"
                     "install    copies the WAV files of DIR whose names the clock asks for into\n"
                     "           your own folder; files that do not decode are skipped; --trim\n"
                     "           shortens the silence at each word's ends, fades its edges and sets\n"
                     "           its level to the library's in the copies (your files stay as they are)\n"
                     "uninstall  removes your own folder after asking (--yes: without asking)\n"
                     "phrase     prints the Playlist for MOMENT (dd.mm.yyyy hh:nn:ss) and the tokens\n"
                     "           TODAY NOW YEAR MONTH DAY WEEKDAY HOUR MINUTE or file paths; --play\n"
                     "           plays it as the clock does, --wav FILE writes it joined into FILE\n";

// Written as UTF-8 whatever the locale. fputs takes no format string, so a percent sign in a file
// name prints as it stands.
void PrintLine(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// files prints this list and check starts from it, so the names shown to the user are the names
// tested. The year range decides how many year recordings a complete library needs.
QStringList LibraryNames()
{
    return VoiceFiles::AllNames(HORALIA_VOICE_FIRST_YEAR, HORALIA_VOICE_LAST_YEAR);
}

// The two parts are joined without a separator, so ExtractFilePath has to return the folder with
// its trailing slash.
QString InstalledLibrary()
{
    return FileSystem::ExtractFilePath(FileSystem::ExeName()) + VoiceFiles::FolderName();
}

int Files()
{
    for (const QString& name : LibraryNames())
        PrintLine(stdout, name);
    return 0;
}

// folders: the layers over the library, which comes last.
int Check(const QStringList& folders)
{
    // With a single DIR the list has one entry, which is then both the library and the whole
    // search. The layers in front of it may be missing, but without the library there is nothing
    // to check against, so that ends the run with 1.
    const QString library = folders.last();
    if (!QFileInfo(library).isDir()) {
        PrintLine(stderr, QStringLiteral("%1: not a folder").arg(library));
        return 1;
    }
    VoiceLayers layers(folders);
    // The place names are optional: checked where a layer holds them.
    QStringList names = LibraryNames();
    for (const QString& place : VoiceFiles::PlaceNames())
        if (!layers.Find(place).path.isEmpty())
            names << place;
    // The result is printed in a fixed order: origins, problems, edges, then one line of summary.
    // The details go to stdout in either case, while the summary of a failed check goes to stderr.
    const LibraryCheck::Result result = LibraryCheck::Run(layers, names);
    for (const QString& origin : result.origins)
        PrintLine(stdout, origin);
    for (const QString& problem : result.problems)
        PrintLine(stdout, problem);
    for (const QString& edge : result.edges)
        PrintLine(stdout, QStringLiteral("edge: ") + edge);
    if (!result.edges.isEmpty())
        PrintLine(stdout, QStringLiteral("%1 edge(s) that click or pause when joined: install --trim fixes them")
                              .arg(result.edges.size()));
    // With no origins the summary names the library alone. With three of them it reads "LIBRARY
    // with 3 file(s) from the folders above", which points back to the origin lines just printed.
    const QString what =
        result.origins.isEmpty()
            ? library
            : QStringLiteral("%1 with %2 file(s) from the folders above").arg(library).arg(result.origins.size());
    if (result.ok()) {
        PrintLine(stdout,
                  QStringLiteral("%1: %2 files, complete, all %3").arg(what).arg(result.checked).arg(result.format));
        return 0;
    }
    // The last placeholder is filled with an empty string when no format was found, so the
    // sentence then ends after the file count.
    PrintLine(stderr, QStringLiteral("%1: %2 problem(s) in %3 files%4")
                          .arg(what)
                          .arg(result.problems.size())
                          .arg(result.checked)
                          .arg(result.format.isEmpty() ? QString() : QStringLiteral("; most are ") + result.format));
    return 1;
}

int Install(const QString& source, bool trim)
{
    if (!QFileInfo(source).isDir()) {
        PrintLine(stderr, QStringLiteral("%1: not a folder").arg(source));
        return 1;
    }
    const QString layer = VoiceLayers::UserFolder();
    // The library's folder goes along as well as source and target, since --trim sets the level of
    // the copies to the library's.
    const VoiceInstaller::Outcome outcome = VoiceInstaller::Install(source, layer, InstalledLibrary(), trim);
    for (const QString& name : outcome.installed)
        PrintLine(stdout, QStringLiteral("installed: ") + name);
    for (const QString& file : outcome.skipped)
        PrintLine(stdout, QStringLiteral("skipped: ") + file);
    for (const QString& note : outcome.notes)
        PrintLine(stdout, QStringLiteral("note: ") + note);
    for (const QString& change : outcome.changes)
        PrintLine(stdout, QStringLiteral("trimmed: ") + change);
    // Looked at after the four lists are printed, so whatever the outcome did report is shown even
    // when it also carries an error.
    if (!outcome.error.isEmpty()) {
        PrintLine(stderr, outcome.error);
        return 1;
    }
    PrintLine(stdout, QStringLiteral("%1 file(s) installed into %2, %3 skipped")
                          .arg(outcome.installed.size())
                          .arg(layer)
                          .arg(outcome.skipped.size()));
    // Success needs both halves: five installed and one skipped gives 1, and so does a folder in
    // which nothing was installed. A script can therefore rely on 0 meaning that files went in and
    // none was skipped.
    return outcome.skipped.isEmpty() && !outcome.installed.isEmpty() ? 0 : 1;
}

bool Confirmed(const QString& question)
{
    std::fputs((question + QStringLiteral(" [y/N] ")).toUtf8().constData(), stdout);
    // The question ends without a newline, so a line-buffered stdout would hold it back while the
    // program already waits for the answer.
    std::fflush(stdout);
    // At the end of input readLine gives a null string, which fails both comparisons below. A
    // closed or empty stdin thus counts as no.
    const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
    // An answer that did not come from a terminal was not echoed.
    if (!::isatty(STDIN_FILENO))
        std::fputc('\n', stdout);
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

int Uninstall(bool askFirst)
{
    const QString layer = VoiceLayers::UserFolder();
    // Its path() is the parent folder, which the rmdir at the end is given. rmdir refuses a folder
    // that still holds something, and that refusal is an expected outcome, so its result is not
    // looked at.
    const QFileInfo info(layer);
    // Having nothing to remove counts as success, so running uninstall twice gives 0 both times. A
    // declined question gives 1 instead, because the folder is still there.
    if (!info.isDir()) {
        PrintLine(stdout, QStringLiteral("no voice of your own in %1").arg(layer));
        return 0;
    }
    // A link to a folder of the user's own: the link goes, the recordings stay.
    if (info.isSymLink()) {
        if (askFirst
            && !Confirmed(
                QStringLiteral("Remove the link %1 (to %2; the files there stay)?").arg(layer, info.symLinkTarget()))) {
            PrintLine(stdout, QStringLiteral("nothing removed"));
            return 1;
        }
        // QFile::remove unlinks the link itself and does not follow it. The recursive removal in
        // the other branch is for a real folder, whose contents are to go.
        if (!QFile::remove(layer)) {
            PrintLine(stderr, QStringLiteral("%1: could not remove the link").arg(layer));
            return 1;
        }
    } else {
        int files = 0;
        // Hidden and System widen the count to dot files and to entries such as broken links,
        // which the recursive removal takes as well. Without them the question would name too
        // small a number.
        for (QDirIterator it(layer, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++files;
        if (askFirst && !Confirmed(QStringLiteral("Remove %1 and the %2 file(s) in it?").arg(layer).arg(files))) {
            PrintLine(stdout, QStringLiteral("nothing removed"));
            return 1;
        }
        // The removal may stop part of the way, with some files already gone, hence the wording of
        // the message. The parent folder is then left alone.
        if (!QDir(layer).removeRecursively()) {
            PrintLine(stderr, QStringLiteral("%1: could not remove everything in it").arg(layer));
            return 1;
        }
    }
    // The program's folder goes too once nothing else is in it.
    QDir().rmdir(info.path());
    PrintLine(stdout, QStringLiteral("removed %1").arg(layer));
    return 0;
}

// The files of a Playlist as the player finds them, one after the other in
// one recording; a file in another format than the first is left out, as it
// would not join.
int WritePhrase(const QString& playlist, const QString& wave)
{
    // Its rate of 0 marks that no word has set the format yet.
    WordSound joined;
    for (const QString& entry : playlist.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Goes through the same layers as the clock, so a recording of the user's own takes the
        // place of the library's here too.
        const QString path = CurrentVoiceLayers().PlayableFile(entry);
        if (path.isEmpty()) {
            PrintLine(stderr, QStringLiteral("left out: %1 (no such file)").arg(entry));
            continue;
        }
        QString error;
        const std::optional<WordSound> word = WordSound::Load(path, error);
        if (!word) {
            PrintLine(stderr, QStringLiteral("left out: %1 (%2)").arg(entry, error));
            continue;
        }
        // The first word that loads decides the format, not the first entry of the Playlist. If
        // that word is 22050 Hz mono, a later one at 44100 Hz or in stereo is left out.
        if (joined.rate == 0) {
            joined.rate = word->rate;
            joined.channels = word->channels;
        }
        if (word->rate != joined.rate || word->channels != joined.channels) {
            PrintLine(stderr, QStringLiteral("left out: %1 (another sample format)").arg(path));
            continue;
        }
        // The samples are appended as they are, with no resampling, which is right only because
        // rate and channels have just been found equal.
        joined.samples.insert(joined.samples.end(), word->samples.begin(), word->samples.end());
    }
    QString error;
    // Entries left out do not fail the command by themselves: with one word of four readable the
    // file is written and the result is 0. Failure is kept for a phrase with no samples at all.
    if (joined.samples.empty()) {
        PrintLine(stderr, QStringLiteral("no file of the phrase could be read"));
        return 1;
    }
    if (!joined.Save(wave, SF_FORMAT_PCM_16, error)) {
        PrintLine(stderr, QStringLiteral("%1: %2").arg(wave, error));
        return 1;
    }
    PrintLine(stdout, QStringLiteral("wrote %1 (%2 s)").arg(wave).arg(joined.Seconds(), 0, 'f', 2));
    return 0;
}

// Through the clock's own player, so it sounds as an announcement does.
void PlayPhrase(const QString& playlist)
{
    CPlayer player;
    player.Play(playlist);
    // The player is a local object and would be destroyed on return, so the function waits here
    // until playback has ended. The sleep of 20 ms keeps the loop from using up a processor.
    while (player.Playing())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int Phrase(QStringList tokens)
{
    bool play = false;
    QString wave;
    // The options may stand anywhere among the tokens. i stays put after a removal, because the
    // next token has moved into its place: in HOUR --play MINUTE, removing index 1 brings MINUTE
    // to index 1.
    for (qsizetype i = 0; i < tokens.size();) {
        if (tokens[i] == QLatin1String("--play")) {
            play = true;
            tokens.removeAt(i);
        } else if (tokens[i] == QLatin1String("--wav") && i + 1 < tokens.size()) {
            // Made absolute now, while the current folder is still the user's. After the
            // setCurrent below a relative name would land in the program's folder.
            wave = QFileInfo(tokens[i + 1]).absoluteFilePath();
            tokens.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (tokens.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // ExpandTokens works on a copy, so the message below can quote the first token as it was
    // typed.
    QStringList list = tokens;
    QString playlist;
    if (!ExpandTokens(list, playlist)) {
        PrintLine(stderr, QStringLiteral("'%1' is not a moment in the layout dd.mm.yyyy hh:nn:ss")
                              .arg(tokens.first()));
        return 1;
    }
    PrintLine(stdout, playlist);
    // The library's entries are found from the program's folder, as the clock finds them.
    QDir::setCurrent(FileSystem::ExtractFilePath(FileSystem::ExeName()));
    // Written before it is played, and a failed write ends the command without playing.
    if (!wave.isEmpty() && WritePhrase(playlist, wave) != 0)
        return 1;
    if (play)
        PlayPhrase(playlist);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments. That matches no command, so the
    // call falls through to the usage text and exit 2.
    const QString command = args.value(0);

    if ((command == QLatin1String("--help") || command == QLatin1String("-h")) && args.size() == 1) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == QLatin1String("files") && args.size() == 1)
        return Files();
    // The library is appended last, the place from which Check reads it. The user's and the
    // system's folders before it take precedence.
    if (command == QLatin1String("check") && args.size() == 1)
        return Check(VoiceLayers::LayerFolders() << InstalledLibrary());
    if (command == QLatin1String("check") && args.size() == 2)
        return Check({args[1]});
    if (command == QLatin1String("install") && args.size() == 2)
        return Install(args[1], false);
    if (command == QLatin1String("install") && args.size() == 3 && args[1] == QLatin1String("--trim"))
        return Install(args[2], true);
    if (command == QLatin1String("uninstall") && args.size() == 1)
        return Uninstall(true);
    if (command == QLatin1String("uninstall") && args.size() == 2 && args[1] == QLatin1String("--yes"))
        return Uninstall(false);
    if (command == QLatin1String("phrase") && args.size() >= 2)
        return Phrase(args.mid(1));

    std::fputs(Usage, stderr);
    return 2;
}

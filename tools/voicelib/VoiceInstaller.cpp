/*
 * Installs a folder of recordings into a voice layer in three passes. The first opens and decodes
 * the entries whose names are wanted and settles which spelling of a name wins. The second writes
 * each chosen file, copied or trimmed, to a staged file in the layer and decodes that again. The
 * third renames the staged files into place. The descriptors opened in the first pass are the ones
 * read in the second, so the paths are not looked up again. An error before the third pass returns
 * early, and the staged files go with their objects.
 */
#include "VoiceInstaller.h"

#include "SampleFormat.h"
#include "StagedFile.h"
#include "VoiceFiles.h"
#include "VoiceLayers.h"
#include "WordEdges.h"
#include "WordShaper.h"
#include "WordSound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As the library's words are made: no word's peak above this.
constexpr double HighestPeakDb = -1;
// Used for trimming when no word of the installed library could be measured.
constexpr double LevelWithoutLibrary = -20;

// A file of the user's folder, opened once, without waiting (a FIFO would wait
// for a writer), and checked on what was opened: whatever its name comes to
// mean later, what is copied is what was checked.
class SourceFile {
public:
    explicit SourceFile(const QString& path)
        : FDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat status;
        if (FDescriptor < 0)
            FError = QString::fromLocal8Bit(std::strerror(errno));
        else if (::fstat(FDescriptor, &status) != 0 || !S_ISREG(status.st_mode))
            FError = QStringLiteral("not a regular file");
    }
    ~SourceFile()
    {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Judged by the error and not by the descriptor: a folder opens well enough but is refused as
    // no regular file.
    bool isOpen() const { return FError.isEmpty(); }
    const QString& error() const { return FError; }
    int descriptor() const { return FDescriptor; }

private:
    int FDescriptor;
    QString FError;
};

struct Candidate {
    QString name;   // as the library spells it
    QString source; // the file in the user's folder
    // Shared because a Candidate is copied between containers while a SourceFile cannot be; the
    // descriptor stays open until the last copy goes, at the end of Install.
    std::shared_ptr<SourceFile> file;
    SampleFormat format;
};

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file's bytes copied into the staged file, which is then sealed. Written
// unbuffered, so that a full disk is told as the system tells it.
bool Stage(const SourceFile& source, StagedFile& staged, QString& error)
{
    std::vector<char> buffer(1 << 16);
    // Reads by offset, since decoding may have moved the descriptor's own position.
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(source.descriptor(), buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = SystemError();
            return false;
        }
        if (got == 0)
            break;
        offset += got;
        // write may take only part of the buffer, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(staged.descriptor(), buffer.data() + done, size_t(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = SystemError();
                return false;
            }
            done += n;
        }
    }
    return staged.seal(error);
}

// The words' common level: the median RMS of the library's spoken words, in dBFS.
double LibraryLevel(const QString& library)
{
    std::vector<double> levels;
    for (const QString& file : QDir(library).entryList({QStringLiteral("*.wav")}, QDir::Files)) {
        if (file.startsWith(QLatin1String("bell")))
            continue;
        QString error;
        if (const std::optional<WordSound> sound = WordSound::Load(library + QLatin1Char('/') + file, error))
            levels.push_back(WordEdges::Measure(*sound).rmsDb);
    }
    if (levels.empty())
        return LevelWithoutLibrary;
    std::sort(levels.begin(), levels.end());
    // With an even count this is the upper of the two middle values: of -24, -21, -19 and -18 it
    // takes -19.
    return levels[levels.size() / 2];
}

// The file trimmed, faded and levelled, in 16 bits, staged as Stage does.
bool StageTrimmed(const SourceFile& source, StagedFile& staged, double level, QString& change, QString& error)
{
    std::optional<WordSound> sound = WordSound::Load(source.descriptor(), error);
    if (!sound)
        return false;
    const WordShaper::Trimmed trimmed = WordShaper::TrimSilence(*sound);
    // Measured after the trim, so that the level is that of the sound that stays.
    const WordEdges edges = WordEdges::Measure(*sound);
    // Never so loud that it clips.
    const double gain = std::min(level - edges.rmsDb, HighestPeakDb - edges.peakDb);
    // For a level of -20, a word at -26 dBFS with its peak at -4 wants 6 dB but gets 3, which
    // brings its peak to -1.
    WordShaper::ApplyGain(*sound, gain);
    const WordShaper::Fades fades = WordShaper::FadeUntilSmooth(*sound);
    if (!sound->Save(staged.descriptor(), SF_FORMAT_PCM_16, error) || !staged.seal(error))
        return false;
    change = QStringLiteral("%1 ms of silence cut at the start and %2 ms at the end, faded in over %3 ms and out "
                            "over %4 ms, %5 dB %6 (the library's level is %7 dBFS)")
                 .arg(qRound(trimmed.leading * 1000))
                 .arg(qRound(trimmed.trailing * 1000))
                 .arg(qRound(fades.in * 1000))
                 .arg(qRound(fades.out * 1000))
                 .arg(std::abs(gain), 0, 'f', 1)
                 .arg(gain >= 0 ? QStringLiteral("louder") : QStringLiteral("quieter"))
                 .arg(level, 0, 'f', 1);
    // A shortfall below 0.05 dB would be shown as 0.0, so it goes unmentioned; the word that got 3
    // dB instead of 6 is noted as 3.0 dB below.
    if (gain < level - edges.rmsDb - 0.05)
        change += QStringLiteral("; kept %1 dB below the library's level, as louder would clip")
                      .arg(level - edges.rmsDb - gain, 0, 'f', 1);
    return true;
}

// A rename changes the folder and not the file, so the new names are sure to be on the disk only
// when the folder itself is synced. A failure here is ignored, as the files are already in place.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Another spelling of an installed name would be found before it by the
// chimes, which are asked for upper-cased.
void RemoveOtherSpellings(const QString& layer, const QStringList& names)
{
    for (const QString& entry : QDir(layer).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The names are lower case, so with un.wav installed, UN.wav goes and un.wav stays; files
        // whose name was not installed in this run are not touched.
        if (!names.contains(entry) && names.contains(entry.toLower()))
            QFile::remove(layer + QLatin1Char('/') + entry);
    }
}

QString FormatNote(const Candidate& candidate, VoiceLayers& installed)
{
    const QString installedFile = installed.Find(candidate.name).path;
    QString error;
    const std::optional<SampleFormat> theirs =
        installedFile.isEmpty() ? std::nullopt : SampleFormat::Decode(installedFile, error);
    // No installed file, or one that does not decode, leaves nothing to compare with and gives no
    // note.
    if (!theirs || *theirs == candidate.format)
        return QString();
    return QStringLiteral("%1 is %2, the installed one %3: it plays with a short break around it")
        .arg(candidate.name, candidate.format.Describe(), theirs->Describe());
}

} // namespace

VoiceInstaller::Outcome VoiceInstaller::Install(const QString& source, const QString& layer,
                                                const QString& installedLibrary, bool trim)
{
    Outcome outcome;
    // Sorted, so that of two spellings of one name the same one always wins.
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QMap<QString, std::vector<Candidate>> spellings; // by the library's name
    for (const QFileInfo& entry : entries) {
        const QString file = entry.fileName();
        QString error;
        // Declared ahead of the chain because its conditions fill them in. Each test relies on the
        // ones before it: a file is opened only if its name is wanted, and decoded only if it
        // opened.
        std::optional<SampleFormat> format;
        std::shared_ptr<SourceFile> opened;
        if (entry.isDir())
            outcome.skipped << QStringLiteral("%1 (a folder)").arg(file);
        else if (!VoiceFiles::IsLibraryName(file))
            outcome.skipped << QStringLiteral("%1 (not a name the clock asks for)").arg(file);
        else if (!(opened = std::make_shared<SourceFile>(entry.filePath()))->isOpen())
            outcome.skipped << QStringLiteral("%1 (cannot decode: %2)").arg(file, opened->error());
        else if (!(format = SampleFormat::Decode(opened->descriptor(), error)))
            outcome.skipped << QStringLiteral("%1 (cannot decode: %2)").arg(file, error);
        else if (!format->IsWav())
            outcome.skipped << QStringLiteral("%1 (not a WAV file but %2)").arg(file, format->Container());
        else
            spellings[file.toLower()].push_back({file.toLower(), entry.filePath(), opened, *format});
    }
    // Of two spellings of one name, the library's own wins, else the first.
    QList<Candidate> candidates;
    for (const std::vector<Candidate>& files : spellings) {
        // At most one file carries the exact lower-case name, so of UN.wav, Un.wav and un.wav the
        // last is chosen wherever it stands.
        size_t chosen = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            if (QFileInfo(files[i].source).fileName() == files[i].name)
                chosen = i;
        }
        candidates << files[chosen];
        for (size_t i = 0; i < files.size(); ++i) {
            if (i != chosen)
                outcome.skipped << QStringLiteral("%1 (another spelling of %2)")
                                       .arg(QFileInfo(files[i].source).fileName(), files[i].name);
        }
    }
    // Nothing to install is no error: any reasons are in skipped, and the layer's folder is not
    // made.
    if (candidates.isEmpty())
        return outcome;

    if (!QDir().mkpath(layer)) {
        outcome.error = QStringLiteral("cannot make the folder %1").arg(layer);
        return outcome;
    }
    StagedFile::removeStale(layer);
    const double level = trim ? LibraryLevel(installedLibrary) : 0;
    // Owned here, so that each early return below destroys them all and removes what was staged;
    // the voice files already in the layer stay as they were.
    std::vector<std::unique_ptr<StagedFile>> staged;
    for (Candidate& candidate : candidates) {
        staged.push_back(std::make_unique<StagedFile>(layer, candidate.name));
        QString error;
        if (!staged.back()->isOpen()) {
            outcome.error = QStringLiteral("cannot copy %1: %2").arg(candidate.source, staged.back()->error());
            return outcome;
        }
        if (trim) {
            QString change;
            if (!StageTrimmed(*candidate.file, *staged.back(), level, change, error)) {
                outcome.error = QStringLiteral("cannot trim %1: %2").arg(candidate.source, error);
                return outcome;
            }
            outcome.changes << QStringLiteral("%1: %2").arg(candidate.name, change);
        } else if (!Stage(*candidate.file, *staged.back(), error)) {
            outcome.error = QStringLiteral("cannot copy %1: %2").arg(candidate.source, error);
            return outcome;
        }
        // What lands in the layer must be what was checked, even if the source changed meanwhile.
        const std::optional<SampleFormat> copied = SampleFormat::Decode(staged.back()->descriptor(), error);
        // Trimming saves 16-bit samples, so the encoding may differ from the source's; only a
        // plain copy has to match it in full.
        if (!copied || copied->rate != candidate.format.rate || copied->channels != candidate.format.channels
            || (!trim && *copied != candidate.format)) {
            outcome.error = QStringLiteral("%1 changed while it was copied").arg(candidate.source);
            return outcome;
        }
        candidate.format = *copied;
    }

    // Holds the library alone, so that FormatNote compares with the library's file and not with
    // one just put into the layer.
    VoiceLayers installed({installedLibrary});
    QStringList names;
    int index = 0;
    for (const Candidate& candidate : candidates) {
        StagedFile& file = *staged[index++];
        const QString target = layer + QLatin1Char('/') + candidate.name;
        QString error;
        if (!file.putInPlace(error)) {
            outcome.error = QStringLiteral("cannot put %1 in place: %2").arg(target, error);
            // Leaves the loop and not the function: the files renamed so far stay, and still need
            // the folder synced and their other spellings removed.
            break;
        }
        names << candidate.name;
        const QString spelling = QFileInfo(candidate.source).fileName();
        outcome.installed << candidate.name
                                 + (spelling != candidate.name ? QStringLiteral(" (from %1)").arg(spelling)
                                                               : QString());
        const QString note = FormatNote(candidate, installed);
        if (!note.isEmpty())
            outcome.notes << note;
    }
    SyncFolder(layer);
    // Comes last and gets just the names now in place, so that an old spelling goes only once its
    // successor is there.
    RemoveOtherSpellings(layer, names);
    return outcome;
}

#include "VoiceInstaller.h"

#include "SampleFormat.h"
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
#include <QTemporaryFile>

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
constexpr double kHighestPeakDb = -1;
constexpr double kLevelWithoutLibrary = -20;

struct Candidate {
    QString name;   // as the library spells it
    QString source; // the file in the user's folder
    SampleFormat format;
};

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A staged file as a new file of the user's would be (the umask's mode, not
// the temporary file's 0600), on the disk, closed.
bool Seal(QTemporaryFile& staged, QString& error)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(staged.handle(), 0666 & ~mask) != 0 || ::fsync(staged.handle()) != 0) {
        error = SystemError();
        return false;
    }
    staged.close();
    return true;
}

// The file's bytes in a temporary file beside its place, on the disk. Written
// unbuffered, so that a full disk is told as the system tells it.
bool Stage(const QString& source, QTemporaryFile& staged, QString& error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        error = input.errorString();
        return false;
    }
    if (!staged.open()) {
        error = staged.errorString();
        return false;
    }
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 16);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            error = input.errorString();
            return false;
        }
        for (qint64 done = 0; done < chunk.size();) {
            const ssize_t n = ::write(staged.handle(), chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = SystemError();
                return false;
            }
            done += n;
        }
    }
    return Seal(staged, error);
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
        return kLevelWithoutLibrary;
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() / 2];
}

// The file trimmed, faded and levelled, in 16 bits, staged as Stage does.
bool StageTrimmed(const QString& source, QTemporaryFile& staged, double level, QString& change, QString& error)
{
    std::optional<WordSound> sound = WordSound::Load(source, error);
    if (!sound)
        return false;
    const WordShaper::Trimmed trimmed = WordShaper::TrimSilence(*sound);
    const WordEdges edges = WordEdges::Measure(*sound);
    // Never so loud that it clips.
    const double gain = std::min(level - edges.rmsDb, kHighestPeakDb - edges.peakDb);
    WordShaper::ApplyGain(*sound, gain);
    const WordShaper::Fades fades = WordShaper::FadeUntilSmooth(*sound);
    if (!staged.open()) {
        error = staged.errorString();
        return false;
    }
    if (!sound->Save(staged.fileName(), SF_FORMAT_PCM_16, error))
        return false;
    if (!Seal(staged, error))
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
    if (gain < level - edges.rmsDb - 0.05)
        change += QStringLiteral("; kept %1 dB below the library's level, as louder would clip")
                      .arg(level - edges.rmsDb - gain, 0, 'f', 1);
    return true;
}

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
        std::optional<SampleFormat> format;
        if (entry.isDir())
            outcome.skipped << QStringLiteral("%1 (a folder)").arg(file);
        else if (!VoiceFiles::IsLibraryName(file))
            outcome.skipped << QStringLiteral("%1 (not a name the clock asks for)").arg(file);
        else if (!(format = SampleFormat::Decode(entry.filePath(), error)))
            outcome.skipped << QStringLiteral("%1 (cannot decode: %2)").arg(file, error);
        else if (!format->IsWav())
            outcome.skipped << QStringLiteral("%1 (not a WAV file but %2)").arg(file, format->Container());
        else
            spellings[file.toLower()].push_back({file.toLower(), entry.filePath(), *format});
    }
    // Of two spellings of one name, the library's own wins, else the first.
    QList<Candidate> candidates;
    for (const std::vector<Candidate>& files : spellings) {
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
    if (candidates.isEmpty())
        return outcome;

    if (!QDir().mkpath(layer)) {
        outcome.error = QStringLiteral("cannot make the folder %1").arg(layer);
        return outcome;
    }
    const double level = trim ? LibraryLevel(installedLibrary) : 0;
    std::vector<std::unique_ptr<QTemporaryFile>> staged;
    for (Candidate& candidate : candidates) {
        staged.push_back(std::make_unique<QTemporaryFile>(layer + QStringLiteral("/.") + candidate.name
                                                          + QStringLiteral(".XXXXXX")));
        QString error;
        if (trim) {
            QString change;
            if (!StageTrimmed(candidate.source, *staged.back(), level, change, error)) {
                outcome.error = QStringLiteral("cannot trim %1: %2").arg(candidate.source, error);
                return outcome;
            }
            outcome.changes << QStringLiteral("%1: %2").arg(candidate.name, change);
        } else if (!Stage(candidate.source, *staged.back(), error)) {
            outcome.error = QStringLiteral("cannot copy %1: %2").arg(candidate.source, error);
            return outcome;
        }
        // What lands in the layer must be what was checked, even if the source changed meanwhile.
        const std::optional<SampleFormat> copied = SampleFormat::Decode(staged.back()->fileName(), error);
        if (!copied || copied->rate != candidate.format.rate || copied->channels != candidate.format.channels
            || (!trim && *copied != candidate.format)) {
            outcome.error = QStringLiteral("%1 changed while it was copied").arg(candidate.source);
            return outcome;
        }
        candidate.format = *copied;
    }

    VoiceLayers installed({installedLibrary});
    QStringList names;
    int index = 0;
    for (const Candidate& candidate : candidates) {
        QTemporaryFile& file = *staged[index++];
        const QString target = layer + QLatin1Char('/') + candidate.name;
        if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
            outcome.error =
                QStringLiteral("cannot put %1 in place: %2").arg(target, QString::fromLocal8Bit(strerror(errno)));
            break;
        }
        file.setAutoRemove(false);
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
    RemoveOtherSpellings(layer, names);
    return outcome;
}

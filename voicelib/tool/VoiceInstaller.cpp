/*
 * Copies a user's recordings into a layer folder in stages, so that a failure before the first
 * rename leaves the files already there untouched. Install sorts the source entries into skipped
 * ones and candidates, settles on one spelling per name, copies every candidate to a temporary
 * file in the layer, and only then renames them into place one by one. Afterwards it syncs the
 * folder and deletes other spellings of what it installed. Unsuitable source files go to skipped;
 * a failed copy or rename ends up in error.
 */
#include "VoiceInstaller.h"

#include "SampleFormat.h"
#include "VoiceFiles.h"
#include "VoiceLayers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Candidate {
    QString name;   // as the library spells it
    QString source; // the file in the user's folder
    SampleFormat format;
};

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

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
        // write() may take less than it is given: if 40000 of 65536 bytes go out, the next round
        // offers the other 25536. A zero result counts as failure, since the loop would otherwise
        // not advance.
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
    // The mask can be read only by setting it, so it is put straight back. A temporary file starts
    // out private to its owner; with a mask of 022 the new mode is 0644, like that of a file
    // created normally.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Synced before Install renames it, so that after a crash the final name does not stand for
    // data that was never written.
    if (::fchmod(staged.handle(), 0666 & ~mask) != 0 || ::fsync(staged.handle()) != 0) {
        error = SystemError();
        return false;
    }
    staged.close();
    return true;
}

void SyncFolder(const QString& folder)
{
    // Syncing the folder puts the renames themselves on the disk. It is best effort: a failure is
    // not reported.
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
        // With c14.wav installed, C14.WAV goes and c14.wav stays; files whose names were not
        // installed in this run are left alone.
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
    // No note when the installed library lacks the name or its file does not decode, as there is
    // nothing to compare.
    if (!theirs || *theirs == candidate.format)
        return QString();
    return QStringLiteral("%1 is %2, the installed one %3: it plays with a short break around it")
        .arg(candidate.name, candidate.format.Describe(), theirs->Describe());
}

} // namespace

VoiceInstaller::Outcome VoiceInstaller::Install(const QString& source, const QString& layer,
                                                const QString& installedLibrary)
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
        // The order matters: only what passes the folder and name tests is decoded, and the last
        // two branches rely on format having been set by the one before them.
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
            // Without an all-lower-case spelling, index 0 stays: the first in sorted order.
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
    std::vector<std::unique_ptr<QTemporaryFile>> staged;
    for (const Candidate& candidate : candidates) {
        // Made in the layer itself, because rename() cannot cross file systems.
        staged.push_back(std::make_unique<QTemporaryFile>(layer + QStringLiteral("/.") + candidate.name
                                                          + QStringLiteral(".XXXXXX")));
        QString error;
        if (!Stage(candidate.source, *staged.back(), error)) {
            outcome.error = QStringLiteral("cannot copy %1: %2").arg(candidate.source, error);
            // Returning here destroys the staged files, and each QTemporaryFile deletes its own.
            return outcome;
        }
        // What lands in the layer must be what was checked, even if the source changed meanwhile.
        const std::optional<SampleFormat> copied = SampleFormat::Decode(staged.back()->fileName(), error);
        if (!copied || *copied != candidate.format) {
            outcome.error = QStringLiteral("%1 changed while it was copied").arg(candidate.source);
            return outcome;
        }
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
        // The layer owns this file now. Those not renamed after a failure keep their auto-removal
        // and vanish on return.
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
    // Also reached after a failed rename, so that the files already in place are synced; names
    // holds just those.
    SyncFolder(layer);
    RemoveOtherSpellings(layer, names);
    return outcome;
}

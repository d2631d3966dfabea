/*
 * Lays out two copies of the built program in one temporary folder and supplies the paths,
 * settings file and environment to run them with. MakeCopies has to succeed before settings are
 * written or a copy is run.
 */
#include "TwoClockCopies.h"

#include <QDir>
#include <QFile>

bool TwoClockCopies::MakeCopies()
{
    if (!FFolder.isValid())
        return false;
    const QString built = qEnvironmentVariable("HORALIA_RUNTIME_DIR") + QStringLiteral("/horalia");
    for (const char* copy : {"clock", "other"}) {
        // The folder comes first because QFile::copy makes none; it also refuses an existing
        // target, so a second call returns false.
        if (!QDir().mkpath(FFolder.filePath(QStringLiteral("%1/voicelib").arg(copy)))
            || !QFile::copy(built, Program(copy)))
            return false;
        QFile::setPermissions(Program(copy), QFile::permissions(built));
    }
    const QString runtime = FFolder.filePath(QStringLiteral("runtime"));
    // Owner-only access (0700), as a user's runtime folder has.
    return QDir().mkdir(runtime)
           && QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TwoClockCopies::StopClock()
{
    if (FClock.state() != QProcess::NotRunning) {
        FClock.kill();
        // Lets the killed process end before the destructor goes on to delete FFolder with its
        // files.
        FClock.waitForFinished();
    }
}

QString TwoClockCopies::Program(const char* copy) const
{
    return FFolder.filePath(QStringLiteral("%1/horalia").arg(copy));
}

QString TwoClockCopies::IniPath() const
{
    return FFolder.filePath(QStringLiteral("clock/horalia.ini"));
}

bool TwoClockCopies::WriteIni(const QByteArray& bytes) const
{
    QFile file(IniPath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QProcessEnvironment TwoClockCopies::CopiesEnvironment(const QString& busAddress) const
{
    return ClockEnvironment(FFolder.path(), busAddress);
}

SRun TwoClockCopies::RunLater(const QStringList& arguments, const QProcessEnvironment& environment) const
{
    return RunToEnd(Program("other"), arguments, environment);
}

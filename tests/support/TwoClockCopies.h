#pragma once

#include "ProgramRun.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The built program twice in a folder of the test's own, as a portable copy
// and an installed one: "clock", which the test starts and keeps running
// (FClock), and "other", run to its end later; each with a voice library
// folder, and a runtime folder both share, as one user's session has.
class TwoClockCopies {
protected:
    ~TwoClockCopies() { StopClock(); }

    // False when the folder or a copy could not be made.
    bool MakeCopies();
    void StopClock();

    QString Program(const char* copy) const;
    QString IniPath() const; // the running clock's settings
    bool WriteIni(const QByteArray& bytes) const;
    // ClockEnvironment for this folder: the session bus at busAddress, or none.
    QProcessEnvironment CopiesEnvironment(const QString& busAddress) const;
    // A later start from the other copy, run to its end.
    SRun RunLater(const QStringList& arguments, const QProcessEnvironment& environment) const;

    QTemporaryDir FFolder;
    QProcess FClock;
};

#pragma once

#include "Clock.h"
#include "DateTime.h"
#include "RecordingSoundService.h"
#include "RecordingSpeechService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Each test runs the clock in a fresh temporary folder that stands for the
// executable's, with its own autostart folder, a fixed clock and the
// recording sound; no window.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // 19.12.2026 14:05:30 unless a test sets another moment.
    TDateTime Now = DateTime::EncodeDateTime(2026, 12, 19, 14, 5, 30);

    QString ProgramFolder() const { return FFolder.path(); }
    QString IniPath() const { return FFolder.filePath(QStringLiteral("horalia.ini")); }
    QString AutostartPath() const;

    // Writes horalia.ini as Windows-1251 with CR LF from lines of text.
    void WriteIni(const QStringList& lines) const;
    void WriteIniBytes(const QByteArray& bytes) const;
    bool IniExists() const;
    // The value of a key in the [settings] section as the file holds it.
    QString IniValue(const QString& key) const;
    QByteArray IniBytes() const;
    // Creates an empty file (and its folders) below the program folder.
    void Touch(const QString& relativePath) const;

    // The clock made anew (the one before gone first) and started.
    Clock& StartClock();
    // Made anew only, for what starts it (the window).
    Clock& NewClock();
    // What the clock is made of: a test may give a stand-in that records.
    std::function<std::unique_ptr<Clock>(const QString& programFolder)> MakeClock;
    std::unique_ptr<Clock> FClock;
    Clock& Model() const { return *FClock; }
    // The model's own signals while it runs.
    QStringList Popups;
    QStringList AutostartFailures;

    // The clock's wake-up at the test's moment.
    void TickAt(TDateTime moment);

    RecordingSoundService Sound;   // every file ends at once
    RecordingSpeechService Speech; // answers at once; no screen reader speaks

private:
    QTemporaryDir FFolder;
    QTemporaryDir FConfigHome;
    QString FStartFolder;
};

#pragma once

#include "Clock.h"
#include "DateTime.h"
#include "RecordingSoundService.h"
#include "SoundService.h"
#include "TfrmMain.h"
#include "WidgetTestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class FilenameEdit;
class MaskEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// Runs a handler from the event loop, as the program runs its handlers: an
// exception it raises ends in the application's standard error box.
void RunHandler(const std::function<void()>& handler);

// Each test runs the main window in a fresh temporary folder that stands
// for the executable's, with its own autostart folder, a fixed clock and the
// recording sound.
class MainWindowTest : public ::testing::Test {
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
    bool IniExists() const;
    // The value of a key in the [settings] section as the file holds it.
    QString IniValue(const QString& key) const;
    QByteArray IniBytes() const;
    // Creates an empty file (and its folders) below the program folder.
    void Touch(const QString& relativePath) const;

    // The clock and its window, made anew (the ones before gone first).
    TfrmMain& Start();
    // What Start makes the clock of: a test may give a stand-in that records.
    std::function<std::unique_ptr<Clock>(const QString& programFolder)> MakeClock;
    std::unique_ptr<Clock> FClock;
    std::unique_ptr<TfrmMain> Form;
    Clock& Model() const { return *FClock; }

    // The started window's controls, by their names on the form.
    template <class Type>
    Type* Control(const char* name) const
    {
        return Child<Type>(*Form, QString::fromLatin1(name));
    }
    QComboBox* cbo(int number) const;
    QTabWidget* ctrlPages() const;
    QComboBox* cboConstant() const;
    QCheckBox* chkAlarm() const;
    MaskEdit* txtAlarm() const;
    FilenameEdit* txtAlarmFile() const;
    QPushButton* Button1() const;
    QPushButton* btnSay() const;
    QPushButton* btnExit() const;
    QListWidget* lstEvents() const;
    MaskEdit* txtEvent() const;
    QLineEdit* txtDesc() const;
    FilenameEdit* txtFile() const;
    QCheckBox* chkAutostart() const;
    QCheckBox* chkPopups() const;
    FilenameEdit* txtWelcome() const;
    QAction* mnuActivate() const;
    QAction* mnuExit() const;
    QAction* mnuAdd() const;
    QAction* mnuPlay() const;
    QAction* mnuDel() const;
    // The texts of the reminder popups open now, oldest first.
    QStringList PopupTexts() const;

    RecordingSoundService Sound; // every file ends at once
    MessageBoxCatcher Boxes;

private:
    QTemporaryDir FFolder;
    QTemporaryDir FConfigHome;
    QString FStartFolder;
};

#pragma once

#include "ClockShell.h"
#include "ModelFixture.h"
#include "TfrmMain.h"
#include "WidgetTestSupport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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
// Runs the event loop until the program asks it to end; -1 when it does not
// within the time-out.
int RunUntilExit(std::function<void()> action);

// The clock of ModelTest (its folder, clock and recording sound) with its
// shell and main window.
class MainWindowTest : public ModelTest {
protected:
    void TearDown() override;

    // The clock and its shell made anew (the ones before gone first) and
    // started, and its window. Under the offscreen platform there is no
    // notification area: a clock that starts in the tray stands minimised.
    TfrmMain& Start();
    // The shell, the window and the clock gone.
    void Stop();
    std::unique_ptr<ClockShell> FShell;
    ClockShell& Shell() const { return *FShell; }
    TfrmMain* Form = nullptr;

    // The started window's controls, by their names on the form.
    template <class Type>
    Type* Control(const char* name) const
    {
        return Child<Type>(*Form, QString::fromLatin1(name));
    }
    QComboBox* cbo(int number) const;
    QAction* mnuActivate() const { return &FShell->mnuActivate; }
    QAction* mnuExit() const { return &FShell->mnuExit; }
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
    QAction* mnuAdd() const;
    QAction* mnuPlay() const;
    QAction* mnuDel() const;
    // The texts of the reminder popups open now, oldest first.
    QStringList PopupTexts() const;
    // The texts of the reminder list's items, in list order.
    QStringList ListTexts() const;

    MessageBoxCatcher Boxes;
};

#pragma once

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
// main window.
class MainWindowTest : public ModelTest {
protected:
    void TearDown() override;

    // The clock and its window, made anew (the ones before gone first).
    TfrmMain& Start();
    std::unique_ptr<TfrmMain> Form;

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
    // The texts of the reminder list's items, in list order.
    QStringList ListTexts() const;

    MessageBoxCatcher Boxes;
};

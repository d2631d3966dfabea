/*
 * Builds a clock with its shell and main window for a test, tears them down, and runs code inside
 * the event loop. Start() sets Form, and the control getters look their widgets up through Form on
 * each call, so they work only between Start() and Stop(). A widget pointer kept from before a
 * restart belongs to a window that is gone.
 */
#include "MainWindowFixture.h"

#include "FilenameEdit.h"
#include "MaskEdit.h"
#include "Panel.h"
#include "eventunit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

void RunHandler(const std::function<void()>& handler)
{
    // Set before the handler runs, so the wait below ends even when the handler throws. The loop
    // cannot return before the timer has fired, so the captured references stay valid.
    bool done = false;
    QTimer::singleShot(0, [&] {
        done = true;
        handler();
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void MainWindowTest::TearDown()
{
    // The shell and clock go first, while the base fixture they were made from still stands.
    Stop();
    ModelTest::TearDown();
}

int RunUntilExit(std::function<void()> action)
{
    // Queued rather than called, because an exit requested before exec() has started would have no
    // effect.
    QTimer::singleShot(0, action);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

TfrmMain& MainWindowTest::Start()
{
    Stop();
    FShell = std::make_unique<ClockShell>(NewClock());
    FShell->Start();
    // In the tray, the window stands minimised once the session bus has said
    // that no status notifier host shows the icon.
    if (!FShell->Window()) {
        // EXPECT and not ASSERT, as ASSERT returns without a value and cannot stand in a function
        // that returns a reference.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FShell->Window() != nullptr; }, 5000));
    }
    Form = FShell->Window();
    return *Form;
}

void MainWindowTest::Stop()
{
    // Form points at the shell's window, so it is cleared first; the shell then goes before the
    // clock it was built on.
    Form = nullptr;
    FShell.reset();
    FClock.reset();
}

QComboBox* MainWindowTest::cbo(int number) const
{
    return Child<QComboBox>(*Form, QStringLiteral("cbo%1").arg(number));
}

QTabWidget* MainWindowTest::ctrlPages() const
{
    return Control<QTabWidget>("ctrlPages");
}

QComboBox* MainWindowTest::cboConstant() const
{
    return Control<QComboBox>("cboConstant");
}

QCheckBox* MainWindowTest::chkAlarm() const
{
    return Control<QCheckBox>("chkAlarm");
}

MaskEdit* MainWindowTest::txtAlarm() const
{
    return Control<MaskEdit>("txtAlarm");
}

FilenameEdit* MainWindowTest::txtAlarmFile() const
{
    return Control<FilenameEdit>("txtAlarmFile");
}

QPushButton* MainWindowTest::Button1() const
{
    return Control<QPushButton>("Button1");
}

QPushButton* MainWindowTest::btnSay() const
{
    return Control<QPushButton>("btnSay");
}

QPushButton* MainWindowTest::btnExit() const
{
    return Control<QPushButton>("btnExit");
}

QListWidget* MainWindowTest::lstEvents() const
{
    return Control<QListWidget>("lstEvents");
}

MaskEdit* MainWindowTest::txtEvent() const
{
    return Control<MaskEdit>("txtEvent");
}

QLineEdit* MainWindowTest::txtDesc() const
{
    return Control<QLineEdit>("txtDesc");
}

FilenameEdit* MainWindowTest::txtFile() const
{
    return Control<FilenameEdit>("txtFile");
}

QCheckBox* MainWindowTest::chkAutostart() const
{
    return Control<QCheckBox>("chkAutostart");
}

QCheckBox* MainWindowTest::chkPopups() const
{
    return Control<QCheckBox>("chkPopups");
}

FilenameEdit* MainWindowTest::txtWelcome() const
{
    return Control<FilenameEdit>("txtWelcome");
}

QAction* MainWindowTest::mnuAdd() const
{
    return Control<QAction>("mnuAdd");
}

QAction* MainWindowTest::mnuPlay() const
{
    return Control<QAction>("mnuPlay");
}

QAction* MainWindowTest::mnuDel() const
{
    return Control<QAction>("mnuDel");
}

QStringList MainWindowTest::ListTexts() const
{
    QStringList texts;
    for (int row = 0; row < lstEvents()->count(); ++row)
        texts.append(lstEvents()->item(row)->text());
    return texts;
}

QStringList MainWindowTest::PopupTexts() const
{
    QStringList texts;
    for (const TfrmEvent* popup : FShell->OpenPopups())
        texts << Child<Panel>(*popup, "pnlText")->caption();
    return texts;
}

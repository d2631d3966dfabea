#include "MainWindowFixture.h"

#include "FilenameEdit.h"
#include "MaskEdit.h"
#include "MemIniFile.h"
#include "Panel.h"
#include "TextCodec.h"
#include "eventunit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

void RunHandler(const std::function<void()>& handler)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        done = true;
        handler();
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(FFolder.isValid());
    ASSERT_TRUE(FConfigHome.isValid());
    qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
    FStartFolder = QDir::currentPath();
    DateTime::SetClock([this] { return Now; });
    Sound.SetEndingAtOnce();
    SetSoundService(&Sound);
}

void MainWindowTest::TearDown()
{
    Form.reset();
    FClock.reset();
    SetSoundService(nullptr);
    DateTime::SetClock({});
    QDir::setCurrent(FStartFolder);
}

QString MainWindowTest::AutostartPath() const
{
    return FConfigHome.filePath(QStringLiteral("autostart/Horalia.desktop"));
}

void MainWindowTest::WriteIni(const QStringList& lines) const
{
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TextCodec::ToCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

bool MainWindowTest::IniExists() const
{
    return QFileInfo::exists(IniPath());
}

QString MainWindowTest::IniValue(const QString& key) const
{
    return TMemIniFile(IniPath()).ReadString(QStringLiteral("settings"), key, QStringLiteral("<missing>"));
}

QByteArray MainWindowTest::IniBytes() const
{
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void MainWindowTest::Touch(const QString& relativePath) const
{
    const QString path = FFolder.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TfrmMain& MainWindowTest::Start()
{
    Form.reset();
    FClock.reset();
    FClock = MakeClock ? MakeClock(ProgramFolder()) : std::make_unique<Clock>(ProgramFolder());
    Form = std::make_unique<TfrmMain>(*FClock);
    return *Form;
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

QAction* MainWindowTest::mnuActivate() const
{
    return Control<QAction>("mnuActivate");
}

QAction* MainWindowTest::mnuExit() const
{
    return Control<QAction>("mnuExit");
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

QStringList MainWindowTest::PopupTexts() const
{
    QStringList texts;
    for (const TfrmEvent* popup : Form->findChildren<TfrmEvent*>(Qt::FindDirectChildrenOnly))
        if (popup->isVisible())
            texts << Child<Panel>(*popup, "pnlText")->caption();
    return texts;
}

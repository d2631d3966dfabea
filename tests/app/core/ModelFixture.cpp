/*
 * Gives each test its own folders, time source and recording sound, and takes them away again.
 * SetUp installs these before a test makes its clock through NewClock or StartClock; TickAt then
 * moves the time and wakes that clock by hand. The time source and sound service are global, so
 * TearDown must unset them before the fixture goes.
 */
#include "ModelFixture.h"

#include "MemIniFile.h"
#include "SoundService.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void ModelTest::SetUp()
{
    ASSERT_TRUE(FFolder.isValid());
    ASSERT_TRUE(FConfigHome.isValid());
    qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
    FStartFolder = QDir::currentPath();
    // Reads Now at each call, so changing the member is enough to move the time.
    DateTime::SetClock([this] { return Now; });
    Sound.SetEndingAtOnce();
    SetSoundService(&Sound);
}

void ModelTest::TearDown()
{
    // The clock goes first, while the sound and time it was given are still in place.
    FClock.reset();
    SetSoundService(nullptr);
    DateTime::SetClock({});
    QDir::setCurrent(FStartFolder);
}

QString ModelTest::AutostartPath() const
{
    return FConfigHome.filePath(QStringLiteral("autostart/Horalia.desktop"));
}

void ModelTest::WriteIni(const QStringList& lines) const
{
    WriteIniBytes(TextCodec::ToCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

void ModelTest::WriteIniBytes(const QByteArray& bytes) const
{
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool ModelTest::IniExists() const
{
    return QFileInfo::exists(IniPath());
}

QString ModelTest::IniValue(const QString& key) const
{
    // The default tells an absent key from one with an empty value.
    return TMemIniFile(IniPath()).ReadString(QStringLiteral("settings"), key, QStringLiteral("<missing>"));
}

QByteArray ModelTest::IniBytes() const
{
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ModelTest::Touch(const QString& relativePath) const
{
    const QString path = FFolder.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

Clock& ModelTest::StartClock()
{
    NewClock().Start();
    FClock->PlayWelcome();
    return *FClock;
}

Clock& ModelTest::NewClock()
{
    // Assignment alone would build the new clock while the old one still lived.
    FClock.reset();
    FClock = MakeClock ? MakeClock(ProgramFolder()) : std::make_unique<Clock>(ProgramFolder());
    QObject::connect(FClock.get(), &Clock::popupRequested, [this](const QString& text) { Popups << text; });
    QObject::connect(FClock.get(), &Clock::autostartFailed,
                     [this](const QString& message) { AutostartFailures << message; });
    return *FClock;
}

void ModelTest::TickAt(TDateTime moment)
{
    // Set before the wake-up, which would otherwise see the earlier moment.
    Now = moment;
    FClock->TimerTimer();
}

#include "ZoneWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <vector>

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "zone_watcher_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// How often the watcher spoke up in the event loop after the change.
int ChangesAfter(ZoneWatcher& watcher, const std::function<void()>& change)
{
    int changes = 0;
    const QMetaObject::Connection connection = QObject::connect(&watcher, &ZoneWatcher::changed, [&] { ++changes; });
    change();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QObject::disconnect(connection);
    return changes;
}

} // namespace

// The ways a zone is changed, one after another on the same watcher, and
// the rest of the folder changing: catches a watcher that loses the link
// once it has been replaced or removed, one that misses a file that was
// missing at first, and one that wakes for every file of the folder.
TEST(ZoneWatcher, HearsEveryWayTheZoneIsChangedAndNothingElse)
{
    App();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray link = QFile::encodeName(folder.filePath(QStringLiteral("localtime")));
    // In a folder of its own, so that the folder watched while it is missing
    // does not stand in for the link's own watch.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("names")));
    const QByteArray name = QFile::encodeName(folder.filePath(QStringLiteral("names/timezone")));
    const QByteArray staged = QFile::encodeName(folder.filePath(QStringLiteral("localtime.new")));
    ASSERT_EQ(::symlink("/usr/share/zoneinfo/Europe/Berlin", link.constData()), 0);
    ZoneWatcher watcher({QFile::decodeName(link), QFile::decodeName(name)});

    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool heard;
    };
    const std::vector<Step> steps = {
        {"relinked by a rename over it",
         [&] {
             ASSERT_EQ(::symlink("/usr/share/zoneinfo/Europe/Moscow", staged.constData()), 0);
             ASSERT_EQ(::rename(staged.constData(), link.constData()), 0);
         },
         true},
        {"relinked again, by removing and linking anew",
         [&] {
             ASSERT_EQ(::unlink(link.constData()), 0);
             ASSERT_EQ(::symlink("/usr/share/zoneinfo/Europe/London", link.constData()), 0);
         },
         true},
        {"the zone's name written, where there was no file", [&] { write(QFile::decodeName(name), "Europe/London\n"); },
         true},
        {"written again", [&] { write(QFile::decodeName(name), "Europe/Berlin\n"); }, true},
        {"another file of the folder", [&] { write(folder.filePath(QStringLiteral("hosts")), "x"); }, false},
        {"the link relinked once more",
         [&] {
             ASSERT_EQ(::symlink("/usr/share/zoneinfo/Europe/Berlin", staged.constData()), 0);
             ASSERT_EQ(::rename(staged.constData(), link.constData()), 0);
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int changes = ChangesAfter(watcher, step.change);
        if (step.heard)
            EXPECT_GE(changes, 1);
        else
            EXPECT_EQ(changes, 0);
    }
}

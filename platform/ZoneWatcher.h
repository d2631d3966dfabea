#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSocketNotifier;

// Tells when the files that name the system's time zone change: written,
// relinked (the usual way to change the zone), removed or created. Only
// these files are watched, not their folder, so that the rest of /etc
// changing never wakes the program; a folder is watched only while a file
// is missing, until it is there again. Runs on the thread that owns it.
class ZoneWatcher : public QObject {
    Q_OBJECT
public:
    static QStringList systemZoneFiles(); // /etc/localtime and /etc/timezone

    explicit ZoneWatcher(const QStringList& paths = systemZoneFiles(), QObject* parent = nullptr);
    ~ZoneWatcher() override;

signals:
    void changed();

private:
    struct Watched {
        QString path;
        QString folder;
        QString name;
        int wd = -1;
    };
    // Watches the file, or its folder while it is missing; true when the file is watched.
    bool watch(Watched& file);
    void releaseFolders();
    void onEvents();

    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::vector<Watched> FFiles;
    QHash<QString, int> FFolders; // folder -> watch, while a file in it is missing
};

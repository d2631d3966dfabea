/*
 * Turns inotify events on a few named files into a single changed() signal. A file has its own
 * watch, or -1 in wd while it is missing, and then a watch on its folder, kept in FFolders, tells
 * when it is back. onEvents() empties the queue, moves files between these two states through
 * watch(), and drops folder watches no longer needed before it signals.
 */
#include "ZoneWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The link itself rather than the zone file it names: relinking it is the change.
constexpr uint32_t FileEvents = IN_DONT_FOLLOW | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// A file comes back either created in place or renamed into the folder, as an atomic replacement
// does.
constexpr uint32_t FolderEvents = IN_ONLYDIR | IN_CREATE | IN_MOVED_TO;

} // namespace

QStringList ZoneWatcher::systemZoneFiles()
{
    return {QStringLiteral("/etc/localtime"), QStringLiteral("/etc/timezone")};
}

ZoneWatcher::ZoneWatcher(const QStringList& paths, QObject* parent)
    : QObject(parent)
{
    FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0)
        return;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        FFiles.push_back({path, info.path(), info.fileName(), -1});
    }
    for (Watched& file : FFiles)
        watch(file);
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &ZoneWatcher::onEvents);
}

ZoneWatcher::~ZoneWatcher()
{
    // The notifier goes before the descriptor is closed, so that it never polls a closed or reused
    // number.
    FNotifier.reset();
    if (FFd >= 0)
        ::close(FFd);
}

bool ZoneWatcher::watch(Watched& file)
{
    file.wd = ::inotify_add_watch(FFd, QFile::encodeName(file.path).constData(), FileEvents);
    if (file.wd >= 0)
        return true;
    if (!FFolders.contains(file.folder)) {
        const int folder = ::inotify_add_watch(FFd, QFile::encodeName(file.folder).constData(), FolderEvents);
        if (folder >= 0)
            FFolders.insert(file.folder, folder);
    }
    return false;
}

// A folder stays watched only while a file in it is missing.
void ZoneWatcher::releaseFolders()
{
    for (auto it = FFolders.begin(); it != FFolders.end();) {
        // One missing file is enough: with /etc/localtime present and /etc/timezone absent, /etc
        // stays watched.
        const bool missing = std::any_of(FFiles.begin(), FFiles.end(),
                                         [&](const Watched& file) { return file.folder == it.key() && file.wd < 0; });
        if (missing) {
            ++it;
        } else {
            ::inotify_rm_watch(FFd, it.value());
            it = FFolders.erase(it);
        }
    }
}

void ZoneWatcher::onEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool zoneChanged = false;
    for (;;) {
        const ssize_t got = ::read(FFd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The name takes len bytes after the fixed part, padding included, so the next event
            // starts past both.
            at += ssize_t(sizeof(inotify_event) + event->len);
            for (Watched& file : FFiles) {
                if (file.wd >= 0 && event->wd == file.wd) {
                    zoneChanged = zoneChanged || !(event->mask & IN_IGNORED);
                    // Gone (relinked over, removed, moved away): watched again
                    // under its name, or through its folder until it is back.
                    if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                        // A moved file would keep its watch under the new name, so it is removed
                        // here; on IN_IGNORED the kernel has dropped it already.
                        if (!(event->mask & IN_IGNORED))
                            ::inotify_rm_watch(FFd, file.wd);
                        file.wd = -1;
                        watch(file);
                    }
                } else if (file.wd < 0 && event->len > 0 && FFolders.value(file.folder, -1) == event->wd
                           && QFile::decodeName(event->name) == file.name && watch(file)) {
                    zoneChanged = true;
                }
            }
        }
    }
    // Only once the queue is empty, since folder events still waiting are matched through
    // FFolders.
    releaseFolders();
    if (zoneChanged)
        emit changed();
}

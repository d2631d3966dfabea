#pragma once

#include "TrayDBusTypes.h"

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVector>

class QAction;
class QMenu;

// A menu offered to the desktop over com.canonical.dbusmenu, so that a
// status-notifier host draws it in its own style: the entries are the
// menu's actions (a flat menu), a checkable one with its check mark, and
// choosing one triggers its action.
//
// The calls are answered on a thread of the exporter's own from a copy of
// the entries, so that a flood of them (thousands of ids in a call, or
// thousands of calls) never holds the window's thread; a call that names
// more entries than MaxIdsPerCall is refused at once. Only a click reaches
// the window's thread, and a flood of clicks on one entry as one.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The menu has a handful of entries and properties; more in one call is no host's question.
    static constexpr int MaxIdsPerCall = 64;

    // Made on the window's thread, without a parent: it moves to its own.
    DBusMenuExporter();
    ~DBusMenuExporter() override;

    // On the window's thread.
    void setMenu(QMenu* menu);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const DBusMenuEventList& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);

private:
    // An entry as the host sees it, copied from its action.
    struct Entry {
        QString label;
        bool separator = false;
        bool enabled = true;
        bool visible = true;
        bool checkable = false;
        bool checked = false;
    };

    // On the window's thread: the entries copied anew, and the hosts told.
    void changed();
    // Entry n (from 1) is the menu's action n - 1; 0 is the menu itself.
    bool exists(int id) const;
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names) const;
    bool perform(const DBusMenuEvent& event);
    // Refuses a call that names more than MaxIdsPerCall; true then.
    bool refusedAsTooLarge(qsizetype count);

    QPointer<QMenu> FMenu; // the window's thread only
    QObject FWindowSide;   // lives on the window's thread: clicks are carried out there
    QThread FThread;

    mutable QMutex FMutex; // guards what follows
    QVector<Entry> FEntries;
    uint FRevision = 1;
    bool FRightToLeft = false;
    QSet<int> FClicksPending;
};

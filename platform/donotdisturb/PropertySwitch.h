#pragma once

#include "DoNotDisturbSwitch.h"

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <functional>

class QDBusMessage;

// A switch that the notification server shows as a property of one of its
// objects and announces with PropertiesChanged, with the new value or only
// the word that it changed: Plasma's Inhibited, dunst's paused, mako's modes.
class PropertySwitch : public DoNotDisturbSwitch {
    Q_OBJECT

public:
    struct Property {
        QString path;
        QString interface;
        QString name;
    };
    // Whether a value of the property means "keep quiet".
    using Reading = std::function<bool(const QVariant&)>;

    // owner is the server's unique name: changes from any other sender are
    // not its, and a new server is a new switch.
    PropertySwitch(const QDBusConnection& bus, const QString& owner, Property property, Reading reading,
                   QObject* parent = nullptr);

    // The server answered a question for the property, or announced it.
    bool hasAnswered() const { return FAnswered; }

    // Asks for the property's value again.
    void ask();

signals:
    // The server does not have the property (an older version of it).
    void missing();

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void take(const QVariant& value);

    QDBusConnection FBus;
    QString FOwner;
    Property FProperty;
    Reading FReading;
    bool FAnswered = false;
};

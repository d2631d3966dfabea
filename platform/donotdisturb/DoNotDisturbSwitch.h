#pragma once

#include <QObject>

// One desktop's "do not disturb" switch as far as it has answered: off until
// it has said otherwise, and off again when it stops answering.
class DoNotDisturbSwitch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isOn() const { return FOn; }

    // The clock is about to speak: a switch whose changes nobody hears of asks now.
    virtual void aboutToSpeak() {}

signals:
    void changed();

protected:
    void setOn(bool on);

private:
    bool FOn = false;
};

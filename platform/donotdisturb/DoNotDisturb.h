#pragma once

#include <QObject>

// Whether the desktop asks programs to keep quiet now (its "do not disturb"
// switch), with word when that changes. The program reads it through
// CurrentDoNotDisturb(); tests put a stand-in there.
class DoNotDisturb : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isOn() const = 0;

    // The clock will speak in a second or so. A desktop that tells nobody
    // when its switch changes is asked now, so that its answer is in by then.
    virtual void aboutToSpeak() {}

signals:
    void changed(bool on);
};

// The desktop's switch in use: one that is never on (a desktop without such
// a switch) unless replaced.
DoNotDisturb& CurrentDoNotDisturb();
// nullptr puts the switch that is never on back. Not owned: the caller
// outlives the replacement.
void SetDoNotDisturb(DoNotDisturb* replacement);

#pragma once

#include "ui_eventunit.h"

#include <QString>
#include <QWidget>

// The reminder popup: one line of text and an "OK" button. Closing it only
// hides it; its owner destroys it.
class TfrmEvent : public QWidget, public Ui::TfrmEvent {
    Q_OBJECT

public:
    explicit TfrmEvent(QWidget* owner);

    void btnOKClick();
};

// The popup created last; null until the first one.
extern TfrmEvent* frmEvent;

// Opens a new popup owned by owner with the text and returns at once: every
// reminder and every alarm gets a window of its own, the newest on top.
TfrmEvent* ShowEventPopup(QWidget* owner, const QString& text);

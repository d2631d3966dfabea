#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmEvent;
}

// The reminder popup: one line of text and an "OK" button. Closing it hides
// it and releases it: a clock that runs for weeks would otherwise keep every
// popup it ever showed until exit.
class TfrmEvent : public QWidget {
    Q_OBJECT

public:
    explicit TfrmEvent(QWidget* owner);
    ~TfrmEvent() override;

    void btnOKClick();
    void SetText(const QString& text);

private:
    const std::unique_ptr<Ui::TfrmEvent> FUi;
};

// The popup created last while it is open; null before the first one and once it has closed.
extern TfrmEvent* frmEvent;

// Opens a new popup owned by owner with the text and returns at once: every
// reminder and every alarm gets a window of its own, the newest on top. It is
// a top-level window of its own: showing it leaves the owner where it is,
// minimised or hidden.
TfrmEvent* ShowEventPopup(QWidget* owner, const QString& text);

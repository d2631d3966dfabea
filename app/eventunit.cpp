#include "eventunit.h"
#include "ui_eventunit.h"

#include "AccessibleRole.h"
#include "Panel.h"
#include "WindowPlacement.h"

#include <QPushButton>
#include <QWindow>

TfrmEvent* frmEvent = nullptr;

// A normal window, not a tool window: X11 ties every tool window to another
// (WM_TRANSIENT_FOR), and a desktop then hides it while that one is
// minimised, or restores that one with it.
TfrmEvent::TfrmEvent(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TfrmEvent>())
{
    // Read out as an alert when it opens, its text as its name.
    SetAccessibleRole(*this, QAccessible::AlertMessage);
    FUi->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
    // Centred on the desktop, so that every popup opens at the same place;
    // before the window exists, so that the position is the frame's.
    CenterOnScreen(*this);
    // The owner frees the popup; the window does not hang from the owner's,
    // which a Wayland desktop would otherwise take as its parent.
    winId();
    windowHandle()->setTransientParent(nullptr);
    connect(FUi->btnOK, &QPushButton::clicked, this, &TfrmEvent::btnOKClick);
}

TfrmEvent::~TfrmEvent()
{
    if (frmEvent == this)
        frmEvent = nullptr;
}

void TfrmEvent::btnOKClick()
{
    close();
}

void TfrmEvent::SetText(const QString& text)
{
    FUi->pnlText->setCaption(text);
    setAccessibleName(text);
    setAccessibleDescription(text);
}

TfrmEvent* ShowEventPopup(QWidget* owner, const QString& text)
{
    frmEvent = new TfrmEvent(owner);
    frmEvent->SetText(text);
    frmEvent->setVisible(true);
    frmEvent->raise();
    return frmEvent;
}

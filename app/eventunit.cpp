#include "eventunit.h"
#include "ui_eventunit.h"

#include "Panel.h"
#include "WindowPlacement.h"

#include <QPushButton>

TfrmEvent* frmEvent = nullptr;

TfrmEvent::TfrmEvent(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TfrmEvent>())
{
    FUi->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
    // Centred on the desktop, so that every popup opens at the same place.
    CenterOnScreen(*this);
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
}

TfrmEvent* ShowEventPopup(QWidget* owner, const QString& text)
{
    frmEvent = new TfrmEvent(owner);
    frmEvent->SetText(text);
    frmEvent->setVisible(true);
    return frmEvent;
}

#include "AboutUnit.h"
#include "ui_AboutUnit.h"

#include "DesktopServices.h"
#include "ShadowLabel.h"

#include <QFont>

TfrmAbout* frmAbout = nullptr;

namespace {

// Designer stores fonts in points; the form's title fonts are pixel heights.
QFont titleFont(const QFont& base, int pixelHeight)
{
    QFont font = base;
    font.setFamily(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(true);
    return font;
}

// The labels size themselves to their text, so an address longer than the
// one the form was drawn with is not cut off.
void fitWidth(QLabel* label)
{
    label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
}

QString mailTarget(const QString& address)
{
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=Horalia");
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TfrmAbout>())
{
    FUi->setupUi(this);
    setFixedSize(size());
    // First in the tab order, though made after the links it comes before.
    FUi->btnOK->setFocus();

    FUi->lblTeam->setFont(titleFont(font(), 37));
    FUi->lblCompany->setFont(titleFont(font(), 19));
    FUi->lblCompany->setText(CompanyName());
    FUi->lblCompanyWeb->setText(CompanyWeb());
    FUi->lblCompanyMail->setText(QStringLiteral("E-Mail: ") + CompanyMail());
    FUi->lblTeamWeb->setText(ProjectWeb());
    FUi->lblTeamMail->setText(QStringLiteral("E-mail: ") + ProjectMail());

    connectLink(FUi->lblCompanyWeb, &TfrmAbout::lblCompanyWebClick);
    connectLink(FUi->lblCompanyMail, &TfrmAbout::lblCompanyMailClick);
    connectLink(FUi->lblTeamWeb, &TfrmAbout::lblTeamWebClick);
    connectLink(FUi->lblTeamMail, &TfrmAbout::lblTeamMailClick);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::connectLink(ShadowLabel* label, void (TfrmAbout::*onClick)(ShadowLabel*))
{
    fitWidth(label);
    connect(label, &ShadowLabel::clicked, this, [this, label, onClick] { (this->*onClick)(label); });
    connect(label, &ShadowLabel::mouseEntered, this, [this, label] { lblCompanyWebMouseEnter(label); });
    connect(label, &ShadowLabel::mouseLeft, this, [this, label] { lblCompanyWebMouseLeave(label); });
}

QString TfrmAbout::CompanyName()
{
    return QStringLiteral(HORALIA_COMPANY_NAME);
}

QString TfrmAbout::CompanyWeb()
{
    return QStringLiteral(HORALIA_COMPANY_WEB);
}

QString TfrmAbout::CompanyMail()
{
    return QStringLiteral(HORALIA_COMPANY_MAIL);
}

QString TfrmAbout::ProjectWeb()
{
    return QStringLiteral(HORALIA_PROJECT_WEB);
}

QString TfrmAbout::ProjectMail()
{
    return QStringLiteral(HORALIA_PROJECT_MAIL);
}

void TfrmAbout::lblCompanyWebClick(ShadowLabel* Sender)
{
    CurrentDesktopServices().openUrl(Sender->text());
}

void TfrmAbout::lblCompanyMailClick(ShadowLabel*)
{
    CurrentDesktopServices().openUrl(mailTarget(CompanyMail()));
}

void TfrmAbout::lblTeamWebClick(ShadowLabel* Sender)
{
    CurrentDesktopServices().openUrl(Sender->text());
}

void TfrmAbout::lblTeamMailClick(ShadowLabel*)
{
    CurrentDesktopServices().openUrl(mailTarget(ProjectMail()));
}

void TfrmAbout::lblCompanyWebMouseEnter(ShadowLabel* Sender)
{
    Sender->setShadowSize(1);
}

void TfrmAbout::lblCompanyWebMouseLeave(ShadowLabel* Sender)
{
    Sender->setShadowSize(0);
}

/*
 * Fills the about window and turns four of its labels into links. The constructor looks up both
 * document paths once, sets the captions, then hands each link label to connectLink, which hides
 * it when there is no target and ties its signals to the handlers. A click passes a stored path or
 * an address set at build time to the desktop services as a URL string.
 */
#include "AboutUnit.h"
#include "ui_AboutUnit.h"

#include "DesktopServices.h"
#include "FileSystem.h"
#include "ShadowLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QUrl>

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

// The labels size themselves to their text, so a caption longer than the
// one the form was drawn with is not cut off.
void fitWidth(QLabel* label)
{
    // Measures the label as it is now, so font and text have to be set first. Drawn 120 wide with
    // a hint of 150 it becomes 150; with a hint of 90 it stays at 120.
    label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
}

QString mailTarget(const QString& address)
{
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=Horalia");
}

QString fileTarget(const QString& path)
{
    return QUrl::fromLocalFile(path).toString();
}

QString folderOrRunning(const QString& programFolder)
{
    return programFolder.isEmpty() ? FileSystem::ExtractFilePath(FileSystem::ExeName()) : programFolder;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner, const QString& programFolder)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::TfrmAbout>())
    , FReadme(DocumentPath(folderOrRunning(programFolder), QStringLiteral("README.md")))
    , FLicense(DocumentPath(folderOrRunning(programFolder), QStringLiteral("LICENSE")))
{
    FUi->setupUi(this);
    setFixedSize(size());
    // First in the tab order, though made after the links it comes before.
    FUi->btnOK->setFocus();

    FUi->lblTeam->setFont(titleFont(font(), 37));
    FUi->lblCompany->setFont(titleFont(font(), 19));
    FUi->lblCompany->setText(Makers() + QStringLiteral("\nВерсия ") + Version());
    FUi->lblCompanyWeb->setText(QStringLiteral("Описание программы"));
    FUi->lblCompanyMail->setText(QStringLiteral("Лицензия: GNU GPL 3 или новее"));
    FUi->lblTeamWeb->setText(ProjectWeb());
    FUi->lblTeamMail->setText(QStringLiteral("E-mail: ") + ProjectMail());

    // These calls follow the setText calls above because connectLink fits each label to the
    // caption it has by then.
    connectLink(FUi->lblCompanyWeb, !FReadme.isEmpty(), &TfrmAbout::lblCompanyWebClick);
    connectLink(FUi->lblCompanyMail, !FLicense.isEmpty(), &TfrmAbout::lblCompanyMailClick);
    connectLink(FUi->lblTeamWeb, !ProjectWeb().isEmpty(), &TfrmAbout::lblTeamWebClick);
    connectLink(FUi->lblTeamMail, !ProjectMail().isEmpty(), &TfrmAbout::lblTeamMailClick);
    // The rule parts the documents from the project's addresses.
    FUi->Bevel3->setVisible(!ProjectWeb().isEmpty() || !ProjectMail().isEmpty());
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::connectLink(ShadowLabel* label, bool shown, void (TfrmAbout::*onClick)(ShadowLabel*))
{
    // A link to nothing is not offered, neither shown nor reached with Tab.
    label->setVisible(shown);
    if (!shown)
        label->setFocusPolicy(Qt::NoFocus);
    fitWidth(label);
    // The lambda passes the label on as the sender. With this as context, the connection ends with
    // the dialog.
    connect(label, &ShadowLabel::clicked, this, [this, label, onClick] { (this->*onClick)(label); });
    // One pair of hover handlers serves all four links; the captured label tells them which one to
    // change.
    connect(label, &ShadowLabel::mouseEntered, this, [this, label] { lblCompanyWebMouseEnter(label); });
    connect(label, &ShadowLabel::mouseLeft, this, [this, label] { lblCompanyWebMouseLeave(label); });
}

QString TfrmAbout::Makers()
{
    return QStringLiteral("Разработчики Horalia");
}

QString TfrmAbout::Version()
{
    // The macro has to expand to a string literal, since QStringLiteral builds its data at compile
    // time.
    return QStringLiteral(HORALIA_VERSION);
}

QString TfrmAbout::ProjectWeb()
{
    return QStringLiteral(HORALIA_REPOSITORY_URL);
}

QString TfrmAbout::ProjectMail()
{
    return QStringLiteral(HORALIA_CONTACT_MAIL);
}

QString TfrmAbout::DocumentPath(const QString& programFolder, const QString& name)
{
    const QDir folder(programFolder);
    // The order matters: a copy beside the program wins. For /usr/lib/horalia and LICENSE the
    // second candidate is /usr/lib/horalia/../../share/doc/horalia/LICENSE, which cleanPath
    // shortens to /usr/share/doc/horalia/LICENSE. A directory of that name is passed over.
    for (const QString& candidate :
         {folder.filePath(name), folder.filePath(QStringLiteral("../../share/doc/horalia/") + name)}) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
    return {};
}

void TfrmAbout::lblCompanyWebClick(ShadowLabel*)
{
    CurrentDesktopServices().openUrl(fileTarget(FReadme));
}

void TfrmAbout::lblCompanyMailClick(ShadowLabel*)
{
    CurrentDesktopServices().openUrl(fileTarget(FLicense));
}

void TfrmAbout::lblTeamWebClick(ShadowLabel* Sender)
{
    // The caption is the target here, so any text added to this label would end up in the URL.
    CurrentDesktopServices().openUrl(Sender->text());
}

void TfrmAbout::lblTeamMailClick(ShadowLabel*)
{
    // Built from the address itself, because the label's caption carries a prefix before it.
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

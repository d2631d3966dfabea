#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class ShadowLabel;

namespace Ui {
class TfrmAbout;
}

// The about window: the makers of the program and their web and mail links.
// Shown modally by the main window and destroyed when it closes.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* owner);
    ~TfrmAbout() override;

    // What the packager set at build time; placeholders otherwise.
    static QString CompanyName();
    static QString CompanyWeb();
    static QString CompanyMail();
    static QString ProjectWeb();
    static QString ProjectMail();

    void lblCompanyWebClick(ShadowLabel* Sender);
    void lblCompanyMailClick(ShadowLabel* Sender);
    void lblTeamWebClick(ShadowLabel* Sender);
    void lblTeamMailClick(ShadowLabel* Sender);
    void lblCompanyWebMouseEnter(ShadowLabel* Sender);
    void lblCompanyWebMouseLeave(ShadowLabel* Sender);

private:
    void connectLink(ShadowLabel* label, void (TfrmAbout::*onClick)(ShadowLabel*));

    const std::unique_ptr<Ui::TfrmAbout> FUi;
};

// The about window while it is open, otherwise null.
extern TfrmAbout* frmAbout;

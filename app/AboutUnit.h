#pragma once

#include "ui_AboutUnit.h"

#include <QDialog>
#include <QString>

class ShadowLabel;

// The about window: the makers of the program and their web and mail links.
// Shown modally by the main window and destroyed when it closes.
class TfrmAbout : public QDialog, public Ui::TfrmAbout {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* owner);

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
};

// The about window while it is open, otherwise null.
extern TfrmAbout* frmAbout;

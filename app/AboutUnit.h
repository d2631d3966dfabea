#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class ShadowLabel;

namespace Ui {
class TfrmAbout;
}

// The about window: who made the program, its version and licence, with
// links to its README and licence text and, where the build names them, to
// the project's web and mail addresses. Shown modally by the main window and
// destroyed when it closes.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    // programFolder: where the executable lies (empty: the running one's);
    // the documents are looked for from there.
    explicit TfrmAbout(QWidget* owner, const QString& programFolder = QString());
    ~TfrmAbout() override;

    static QString Makers();
    static QString Version();
    // The project's addresses as the build set them; empty when it has none.
    static QString ProjectWeb();
    static QString ProjectMail();

    // The document name ("README.md", "LICENSE") of a program in programFolder:
    // beside it (the build tree, a portable copy), else in the doc folder of
    // the install (PREFIX/share/doc/horalia for PREFIX/lib/horalia); empty
    // when neither has it.
    static QString DocumentPath(const QString& programFolder, const QString& name);

    void lblCompanyWebClick(ShadowLabel* Sender);
    void lblCompanyMailClick(ShadowLabel* Sender);
    void lblTeamWebClick(ShadowLabel* Sender);
    void lblTeamMailClick(ShadowLabel* Sender);
    void lblCompanyWebMouseEnter(ShadowLabel* Sender);
    void lblCompanyWebMouseLeave(ShadowLabel* Sender);

private:
    void connectLink(ShadowLabel* label, bool shown, void (TfrmAbout::*onClick)(ShadowLabel*));

    const std::unique_ptr<Ui::TfrmAbout> FUi;
    const QString FReadme;
    const QString FLicense;
};

// The about window while it is open, otherwise null.
extern TfrmAbout* frmAbout;

#include "ExitQuestion.h"

#include "Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

bool ConfirmExitWithoutSaving(QWidget* parent)
{
    // Nobody is there to answer at the end of a session: the error has gone
    // to the standard error, and the program ends.
    if (!Application::dialogsAllowed())
        return true;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("Настройки не сохранены. Выйти без сохранения?"), QMessageBox::NoButton, parent);
    QPushButton* exit = box.addButton(QStringLiteral("Выйти"), QMessageBox::AcceptRole);
    QPushButton* stay = box.addButton(QStringLiteral("Остаться"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == exit;
}

/*
 * Puts the question in a modal box and waits for the answer.
 */
#include "ExitQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

bool ConfirmExitWithoutSaving(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("Настройки не сохранены. Выйти без сохранения?"), QMessageBox::NoButton, parent);
    QPushButton* exit = box.addButton(QStringLiteral("Выход"), QMessageBox::AcceptRole);
    QPushButton* stay = box.addButton(QStringLiteral("Нет"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    // Compared by button, so closing the box counts as staying: that reports the escape button.
    return box.clickedButton() == exit;
}

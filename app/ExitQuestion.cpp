#include "ExitQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

bool ConfirmExitWithoutSaving(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("Настройки не сохранены. Выйти без сохранения?"), QMessageBox::NoButton, parent);
    QPushButton* exit = box.addButton(QStringLiteral("Выйти"), QMessageBox::AcceptRole);
    QPushButton* stay = box.addButton(QStringLiteral("Остаться"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == exit;
}

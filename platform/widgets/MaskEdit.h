#pragma once

#include <QLineEdit>
#include <QString>

// The masked edit of the time fields, edit mask "!90:00;1;_": an optional
// hour digit held as a leading blank, a required hour digit, the literal ":"
// and two required minute digits. Unfilled positions show as "_" and read
// as blanks, so the empty field reads "  :  " and a one-digit hour " 7:30".
// Leaving the field after a change with a required digit missing reports
// the invalid input and takes the focus back; Escape abandons the change.
class MaskEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MaskEdit(QWidget* parent = nullptr);

    // The text with the ":" and with blanks for unfilled positions. These
    // hide QLineEdit's text() and setText(), which drop the blanks.
    QString text() const;
    void setText(const QString& text);

    // The message shown when leaving the field with a required digit missing.
    static QString invalidInputMessage();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportInvalidInput();

    QString FTextOnEntry;
};

#pragma once

#include <QLineEdit>
#include <QString>

// The masked edit of the time fields, edit mask "!90:00;1;_": an optional
// hour digit held as a leading blank, a required hour digit, the literal ":"
// and two required minute digits. Unfilled positions show as "_" and read
// as blanks, so the empty field reads "  :  " and a one-digit hour " 7:30".
// Leaving the field after a change with a required digit missing, or with
// an hour or minute out of range, reports the invalid input and takes the
// focus back; leaving it with a one-digit hour writes the hour's 0 ("07:30").
// Escape abandons the change.
class MaskEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MaskEdit(QWidget* parent = nullptr);

    // The text with the ":" and with blanks for unfilled positions. These
    // hide QLineEdit's text() and setText(), which drop the blanks; a time
    // given with a one-digit hour is set as TimeMask::Normalized() gives it.
    QString text() const;
    void setText(const QString& text);

    // text, normalised, is a time of day (TimeMask::IsTimeOfDay).
    bool hasValidTime() const;

    // The message shown when leaving the field with a required digit missing.
    static QString invalidInputMessage();

    // Reports the invalid input and takes the focus back, once the event
    // being handled is done, as leaving the field after such a change does;
    // for an action elsewhere that would take the field's text away. A
    // report already on its way is not made twice.
    void refuseInvalidInput();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportInvalidInput();

    QString FTextOnEntry;
    bool FReportPending = false;
};

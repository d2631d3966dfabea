#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

class QImage;
class QRect;

// Answers every modal message box that opens while it lives: records its
// icon and text and presses its OK button, so that a test can go on.
class MessageBoxAnswerer : public QObject {
public:
    MessageBoxAnswerer();

    int count() const { return FCount; }
    QString lastText() const { return FLastText; }
    QMessageBox::Icon lastIcon() const { return FLastIcon; }

private:
    void answer();

    QTimer FPoll;
    int FCount = 0;
    QString FLastText;
    QMessageBox::Icon FLastIcon = QMessageBox::NoIcon;
};

// The bounding box of the pixels of an image that have exactly this colour.
QRect PixelsOfColor(const QImage& image, const QColor& color);

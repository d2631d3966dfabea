#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <stdexcept>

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

// The control of a window that has this object name (the form's name for
// it) and type. A missing one throws, which fails the test with its name.
template <class Control>
Control* Child(const QObject& window, const QString& name)
{
    auto* control = window.findChild<Control*>(name);
    if (!control)
        throw std::logic_error("no control named " + name.toStdString() + " in " + window.objectName().toStdString());
    return control;
}

// The bounding box of the pixels of an image that have exactly this colour.
QRect PixelsOfColor(const QImage& image, const QColor& color);

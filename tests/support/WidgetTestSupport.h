#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <stdexcept>
#include <vector>

class QImage;
class QRect;

// Closes every message box that opens, as a user pressing OK would (or the
// button captioned Answer, where a box has one), and remembers what it said.
class MessageBoxCatcher : public QObject {
public:
    struct Box {
        QString Caption;
        QString Text;
        QMessageBox::Icon Icon;
        QWidget* Parent;
        int ButtonCount;
    };

    MessageBoxCatcher();
    std::vector<Box> Boxes;
    QString Answer;

private:
    void Poll();
    QTimer FTimer;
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

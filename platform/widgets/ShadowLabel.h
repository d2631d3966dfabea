#pragma once

#include <QColor>
#include <QLabel>

// A label that draws a copy of its text in the shadow colour, offset by the
// shadow width towards the upper left, beneath the text itself. It reports
// clicks and the mouse entering and leaving it, so that it can serve as a
// link; given a focus policy, it is reached with Tab and clicked with Enter
// or Space.
class ShadowLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int shadowSize READ shadowSize WRITE setShadowSize)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)

public:
    explicit ShadowLabel(QWidget* parent = nullptr);

    int shadowSize() const { return FShadowSize; }
    void setShadowSize(int size);

    // The button-highlight colour unless set.
    QColor shadowColor() const;
    void setShadowColor(const QColor& color);

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FShadowSize = 1;
    QColor FShadowColor;
    bool FPressed = false;
};

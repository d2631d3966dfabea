#pragma once

#include <QColor>
#include <QLabel>

// A label that draws a copy of its text in the shadow colour, offset by the
// shadow width towards the upper left, beneath the text itself.
class ShadowLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int shadowSize READ shadowSize WRITE SetShadowSize)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)

public:
    explicit ShadowLabel(QWidget* parent = nullptr);

    int shadowSize() const { return FShadowSize; }
    void SetShadowSize(int size);

    // The button-highlight colour unless set.
    QColor shadowColor() const;
    void setShadowColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FShadowSize = 1;
    QColor FShadowColor;
};

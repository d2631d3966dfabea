#pragma once

#include <QString>
#include <QWidget>

// A panel with an outer and an inner bevel and an optional caption, drawn on
// one line, centred, and cut off at the bevels when it does not fit.
class Panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)

public:
    enum Bevel { None, Lowered, Raised };
    Q_ENUM(Bevel)

    explicit Panel(QWidget* parent = nullptr);

    QString caption() const { return FCaption; }
    void setCaption(const QString& caption);

    // The outer bevel is raised and the inner one absent unless set.
    Bevel bevelOuter() const { return FBevelOuter; }
    void setBevelOuter(Bevel bevel);
    Bevel bevelInner() const { return FBevelInner; }
    void setBevelInner(Bevel bevel);

    // The area inside the bevels.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    Bevel FBevelOuter = Raised;
    Bevel FBevelInner = None;
};

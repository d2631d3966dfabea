#include "Panel.h"
#include "eventunit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

// Catches popups that reuse one window, open elsewhere than the desktop's
// centre, lose their text, hang from the owner's window (a desktop hides
// them with it), or are kept (not released) once "OK" or the close box has
// hidden them.
TEST(EventPopup, EachPopupIsANewWindowThatOkReleases)
{
    QPointer<TfrmEvent> first;
    QPointer<TfrmEvent> second;
    {
        QWidget owner;
        first = ShowEventPopup(&owner, QStringLiteral("Позвонить маме"));
        second = ShowEventPopup(&owner, QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!"));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.data(), second.data());
        EXPECT_EQ(frmEvent, second.data());
        EXPECT_TRUE(first->isVisible() && second->isVisible());
        EXPECT_FALSE(owner.isVisible()) << "the main window may stay in the tray";
        EXPECT_EQ(Child<Panel>(*first, "pnlText")->caption(), QStringLiteral("Позвонить маме"));
        EXPECT_EQ(Child<Panel>(*second, "pnlText")->caption(), QStringLiteral("ЗВЕНИТ БУДИЛЬНИК!!!"));
        EXPECT_EQ(second->windowTitle(), QStringLiteral("Событие Horalia"));
        EXPECT_EQ(second->size(), QSize(375, 99));
        EXPECT_EQ(second->minimumSize(), second->maximumSize());
        EXPECT_EQ(second->windowType(), Qt::Window);
        EXPECT_EQ(second->windowHandle()->transientParent(), nullptr);
        EXPECT_EQ(second->parentWidget(), &owner) << "the owner frees it";
        EXPECT_EQ(first->pos(), second->pos());
        // Placed by its frame, the frame's corner where the centred client's would be.
        QRect centred(QPoint(), second->size());
        centred.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        EXPECT_EQ(second->frameGeometry().topLeft(), centred.topLeft());
        EXPECT_FALSE(Child<QPushButton>(*second, "btnOK")->isDefault());

        QTest::mouseClick(Child<QPushButton>(*second, "btnOK"), Qt::LeftButton);
        EXPECT_FALSE(second && second->isVisible());
        EXPECT_TRUE(first->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(second) << "released once hidden";
        EXPECT_EQ(frmEvent, nullptr) << "no pointer to a released popup";
    }
    EXPECT_FALSE(first) << "an open popup goes with its owner";
}

// Catches a long text wrapped or shifted to one side, or drawn over the
// panel's bevels, and a short one off centre.
TEST(EventPopup, TextIsOneCentredLineCutAtBothSides)
{
    QWidget owner;
    TfrmEvent* popup = ShowEventPopup(&owner, QString());
    Panel* text = Child<Panel>(*popup, "pnlText");
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    text->setPalette(palette);
    QFont font = text->font();
    font.setStyleStrategy(QFont::NoAntialias);
    text->setFont(font);
    const QRect inside = text->captionRect();

    text->setCaption(QString(80, u'Ж'));
    QRect drawn = PixelsOfColor(text->grab().toImage().convertToFormat(QImage::Format_RGB32), Qt::black);
    EXPECT_TRUE(inside.contains(drawn)) << "nothing over the bevels";
    EXPECT_LE(drawn.left() - inside.left(), 2);
    EXPECT_LE(inside.right() - drawn.right(), 2);
    EXPECT_LE(drawn.height(), text->fontMetrics().height()) << "one line";

    text->setCaption(QStringLiteral("Ж"));
    drawn = PixelsOfColor(text->grab().toImage().convertToFormat(QImage::Format_RGB32), Qt::black);
    EXPECT_LE(std::abs(drawn.center().x() - inside.center().x()), 1);
    EXPECT_LE(std::abs(drawn.center().y() - inside.center().y()), 2);
}

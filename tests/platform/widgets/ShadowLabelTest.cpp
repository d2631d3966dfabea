/*
 * Draws a label with black text and a red shadow on white, finds each by its exact colour in the
 * grabbed image and compares the two rectangles, for shadow widths 1 and 3 and then 0.
 */
#include "ShadowLabel.h"

#include <QImage>
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

QImage Render(ShadowLabel& label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Catches a shadow drawn in the wrong place, at the wrong distance, over the
// text, or still drawn at width 0.
TEST(ShadowLabel, ShadowIsTheTextShiftedUpLeftByItsWidth)
{
    ShadowLabel label;
    QFont font = label.font();
    font.setPixelSize(30);
    // Smoothed edges would blend the colours, and those pixels would match neither black nor red.
    font.setStyleStrategy(QFont::NoAntialias);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setText(QStringLiteral("Hm"));
    label.setGeometry(0, 0, 120, 50);
    label.setAlignment(Qt::AlignCenter);
    label.setShadowColor(Qt::red);

    EXPECT_EQ(label.shadowSize(), 1);
    for (int width : {1, 3}) {
        label.setShadowSize(width);
        const QImage image = Render(label);
        const QRect text = PixelsOfColor(image, Qt::black);
        const QRect shadow = PixelsOfColor(image, Qt::red);
        ASSERT_FALSE(text.isEmpty());
        ASSERT_FALSE(shadow.isEmpty()) << width;
        // At width 3, text starting at (40, 12) needs a shadow starting at (37, 9).
        EXPECT_EQ(shadow.topLeft(), text.topLeft() - QPoint(width, width)) << width;
        // Not an equality, because text drawn over the shadow may hide its rightmost pixels.
        EXPECT_LE(shadow.right(), text.right() - width) << width;
    }
    label.setShadowSize(0);
    EXPECT_TRUE(PixelsOfColor(Render(label), Qt::red).isEmpty());
}

/*
 * Gives widget tests one application object for the whole run, a timer-driven catcher that answers
 * message boxes, and a search for coloured pixels. The catcher works while a modal box blocks the
 * calling test, because the box's own event loop still delivers the timer's ticks to Poll.
 */
#include "WidgetTestSupport.h"

#include "Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// Every test of the windows runs inside the program's own application object.
class TestApplication : public testing::Environment {
public:
    void SetUp() override
    {
        // Static, because Qt keeps a reference to argc and uses argv for as long as the
        // application lives.
        static int argc = 1;
        static char name[] = "horalia-test";
        static char* argv[] = {name, nullptr};
        FApplication = std::make_unique<Application>(argc, argv);
        // The main window hides into the tray; that must not end the test's loop.
        FApplication->setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { FApplication.reset(); }

private:
    std::unique_ptr<Application> FApplication;
};

// Registered during static initialisation, so SetUp runs before the first test; GoogleTest owns
// and deletes the object.
[[maybe_unused]] testing::Environment* const testApplication =
    testing::AddGlobalTestEnvironment(new TestApplication);

} // namespace

MessageBoxCatcher::MessageBoxCatcher()
{
    connect(&FTimer, &QTimer::timeout, this, &MessageBoxCatcher::Poll);
    FTimer.start(5);
}

void MessageBoxCatcher::Poll()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || !box->isVisible())
            continue;
        // Recorded before answering, since closing may destroy the box.
        Boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget(),
                         static_cast<int>(box->buttons().size())});
        const QList<QAbstractButton*> buttons = box->buttons();
        const auto answer = std::find_if(buttons.begin(), buttons.end(),
                                         [&](const QAbstractButton* button) { return button->text() == Answer; });
        if (answer != buttons.end())
            (*answer)->click();
        else
            box->done(QMessageBox::Ok);
    }
}

QRect PixelsOfColor(const QImage& image, const QColor& color)
{
    // Starts null, and uniting with a null rectangle yields the other one, so no match returns a
    // null QRect. Matches at (2,3) and (5,4) give x 2, y 3, width 4, height 2.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == color.rgb())
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

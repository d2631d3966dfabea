/*
 * Runs the window tests inside one Application set up by a googletest environment, and gives them
 * a timer that answers message boxes and a search of an image for a colour.
 */
#include "WidgetTestSupport.h"

#include "Application.h"

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every test of the windows runs inside the program's own application object.
class TestApplication : public testing::Environment {
public:
    void SetUp() override
    {
        // Static because Qt keeps referring to argc and argv after SetUp returns.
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

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// environment.
[[maybe_unused]] testing::Environment* const testApplication =
    testing::AddGlobalTestEnvironment(new TestApplication);

} // namespace

MessageBoxAnswerer::MessageBoxAnswerer()
{
    connect(&FPoll, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
    // A modal box blocks the test in its own event loop, where this timer still fires.
    FPoll.start(10);
}

void MessageBoxAnswerer::answer()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    ++FCount;
    FLastText = box->text();
    FLastIcon = box->icon();
    box->button(QMessageBox::Ok)->click();
}

QRect PixelsOfColor(const QImage& image, const QColor& color)
{
    // Starts null, so no match returns a null rectangle; matches at (2,3) and (5,4) give QRect(2,
    // 3, 4, 2).
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // rgb() leaves out the alpha, so transparency does not affect a match.
            if (image.pixelColor(x, y).rgb() == color.rgb())
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

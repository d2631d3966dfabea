#include "Application.h"
#include "Exception.h"
#include "WidgetTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

// Catches an exception in a handler ending the program or vanishing without
// the error box, for the program's own exceptions and the library's, raised
// from a button's click and from a handler that takes the signal's argument.
TEST(Application, ExceptionInAGuardedHandlerShowsTheErrorBoxAndTheProgramGoesOn)
{
    MessageBoxCatcher boxes;
    QPushButton failing(QStringLiteral("fail"));
    QPushButton working(QStringLiteral("work"));
    int worked = 0;
    QObject::connect(&failing, &QPushButton::clicked, Application::guarded([] {
        throw EFileError(QStringLiteral("Не удалось записать файл horalia.ini"));
    }));
    QObject::connect(&working, &QPushButton::clicked, [&worked] { ++worked; });
    failing.show();
    working.show();

    QTest::mouseClick(&failing, Qt::LeftButton);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Не удалось записать файл horalia.ini"));
    EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);

    QTest::mouseClick(&working, Qt::LeftButton);
    QTest::mouseClick(&failing, Qt::LeftButton);
    QTest::mouseClick(&working, Qt::LeftButton);
    EXPECT_EQ(worked, 2);
    ASSERT_EQ(boxes.Boxes.size(), 2u);

    QComboBox choice;
    choice.addItems({"a", "b"});
    int seen = -1;
    QObject::connect(&choice, &QComboBox::currentIndexChanged, Application::guarded([&seen](int index) {
        seen = index;
        throw std::out_of_range("index out of range");
    }));
    choice.setCurrentIndex(1);
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    EXPECT_EQ(boxes.Boxes.back().Text, QStringLiteral("index out of range"));
}

// Catches an exception that no handler caught ending the program: the event
// dispatch shows it, and the timer that raised it goes on ticking.
TEST(Application, EventDispatchCatchesWhatNoHandlerCaught)
{
    MessageBoxCatcher boxes;
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] {
        if (++ticks == 1)
            throw EConvertError(QStringLiteral("'25:61' is not a valid time"));
    });
    tick.start(5);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, 2000)) << "the timer went on ticking";
    tick.stop();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("'25:61' is not a valid time"));
    EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
}

// Asked before the application object exists, it decides between a start
// and "no display": a wrong yes aborts the start inside Qt, a wrong no
// refuses a desktop that is there.
TEST(Application, DisplayAvailableFollowsThePlatformQtWouldChoose)
{
    const QByteArray display = qgetenv("HORALIA_TEST_DISPLAY");
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
    struct Case {
        const char* platform;
        QByteArray x11;
        const char* wayland;
        bool available;
    };
    std::vector<Case> cases = {
        {"offscreen", "", "", true}, {"xcb", "", "", false},
        {"xcb", ":9999", "", false}, {"wayland", "", "no-such-compositor", false},
        {"", "", "", false},
    };
    if (!display.isEmpty()) {
        cases.push_back({"xcb", display, "", true});
        cases.push_back({"wayland;xcb", display, "no-such-compositor", true});
        cases.push_back({"", display, "", true});
    }
    for (const Case& c : cases) {
        qputenv("QT_QPA_PLATFORM", c.platform);
        qputenv("DISPLAY", c.x11);
        if (*c.wayland)
            qputenv("WAYLAND_DISPLAY", c.wayland);
        else
            qunsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(Application::displayAvailable(), c.available)
            << c.platform << " " << c.x11.constData() << " " << c.wayland;
    }
    qputenv("QT_QPA_PLATFORM", saved[0]);
    qputenv("DISPLAY", saved[1]);
    if (saved[2].isNull())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", saved[2]);
}

#include "Application.h"
#include "Exception.h"
#include "WidgetTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

// Catches an exception in a handler ending the program or vanishing without
// the error box, for the program's own exceptions and the library's, raised
// from a button's click and from a timer's tick.
TEST(Application, ExceptionInAHandlerShowsTheErrorBoxAndTheProgramGoesOn)
{
    MessageBoxAnswerer answerer;
    QPushButton failing(QStringLiteral("fail"));
    QPushButton working(QStringLiteral("work"));
    int worked = 0;
    QObject::connect(&failing, &QPushButton::clicked, [] {
        throw EFileError(QStringLiteral("Не удалось записать файл horalia.ini"));
    });
    QObject::connect(&working, &QPushButton::clicked, [&worked] { ++worked; });
    failing.show();
    working.show();

    QTest::mouseClick(&failing, Qt::LeftButton);
    EXPECT_EQ(answerer.count(), 1);
    EXPECT_EQ(answerer.lastText(), QStringLiteral("Не удалось записать файл horalia.ini"));
    EXPECT_EQ(answerer.lastIcon(), QMessageBox::Critical);

    QTest::mouseClick(&working, Qt::LeftButton);
    QTest::mouseClick(&failing, Qt::LeftButton);
    QTest::mouseClick(&working, Qt::LeftButton);
    EXPECT_EQ(worked, 2);
    EXPECT_EQ(answerer.count(), 2);

    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] {
        if (++ticks == 1)
            throw std::runtime_error("out of range");
    });
    tick.start(5);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, 2000)) << "the timer went on ticking";
    tick.stop();
    EXPECT_EQ(answerer.count(), 3);
    EXPECT_EQ(answerer.lastText(), QStringLiteral("out of range"));
}
